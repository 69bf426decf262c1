/*
 * Turns a data file's text into DataRecords. Each line is cut at LF with a final CR dropped, and
 * blank and '#' lines are skipped. The rest is split at '|' while two-byte GBK characters are kept
 * whole: the first field becomes the key and the others the values. ReadRecordFile opens the file
 * without blocking, takes only regular files up to kMaxDataFileSize bytes and hands the text to
 * ParseRecords, which builds every message through LineError.
 */
#include "datafiles/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/gbk.h"

namespace simbackend {
namespace {

constexpr char kSeparator = '|';

constexpr bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits one line into its "|"-closed fields; an empty text on success,
// else what is wrong with the line.
std::string SplitLine(std::string_view line, std::vector<std::string>& fields) {
  std::string field;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const auto byte = static_cast<unsigned char>(line[at]);
    // The lead byte and the next byte, which must lie in the trail range 0x40 to 0xFE without
    // 0x7F, are taken as a pair, so a trail byte 0x7C ends no field.
    if (platform::IsGbkLeadByte(byte)) {
      if (at + 1 >= line.size() || !IsGbkTrailByte(static_cast<unsigned char>(line[at + 1])))
        return "broken GBK character";
      field.append(line.substr(at, 2));
      ++at;
    } else if (byte == kSeparator) {
      // Blanks around a value only line the columns up.
      fields.emplace_back(TrimBlanks(field));
      field.clear();
    } else if (byte < 0x20 && byte != '\t') {
      return "control byte " + std::to_string(byte) + " in the text";
    } else {
      field.push_back(static_cast<char>(byte));
    }
  }
  // Blanks after the last '|' are allowed. The caller passes text that is not blank, so success
  // means at least one '|' was met and fields holds the key.
  if (!TrimBlanks(field).empty()) return "the last field is not closed by '|'";
  return {};
}

}  // namespace

std::string LineError(std::string_view name, std::size_t line, std::string_view problem) {
  return std::string(name) + ", line " + std::to_string(line) + ": " + std::string(problem);
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (const char byte : text) shown.push_back(byte >= 0x20 && byte < 0x7F ? byte : '?');
  return shown;
}

bool ParseRecords(std::string_view name, std::string_view text, std::vector<DataRecord>& records, std::string& error) {
  // Records go to a local list and reach `records` only at the end, so a failed parse leaves the
  // caller's list as it was.
  std::vector<DataRecord> parsed;
  // Every physical line is counted, comments and blanks included, so record.line matches the line
  // number in the file.
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a '\n' the rest is the last line; a final '\n' adds no empty line, as the loop then
    // ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The limit applies before trimming and to comment lines too.
    if (line.size() > kMaxDataLineLength) {
      error = LineError(name, number, "longer than " + std::to_string(kMaxDataLineLength) + " bytes");
      return false;
    }
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.front() == '#') continue;
    std::vector<std::string> fields;
    if (const std::string problem = SplitLine(content, fields); !problem.empty()) {
      error = LineError(name, number, problem);
      return false;
    }
    DataRecord& record = parsed.emplace_back();
    record.line = number;
    // The key may be empty when the line starts with '|'.
    record.key = std::move(fields.front());
    record.values.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  }
  records = std::move(parsed);
  return true;
}

bool ReadRecordFile(const std::string& path, std::vector<DataRecord>& records, std::string& error) {
  // Without waiting: a FIFO in its place would hold the start up.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = path + ": cannot be opened";
    return false;
  }
  struct stat status {};
  const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  std::string text;
  char chunk[16384];
  ssize_t count = 0;
  // Reading stops at end of file, at a read error, or once the text passes the limit, so at most
  // one chunk beyond it is read; EINTR retries the read.
  while (regular && text.size() <= kMaxDataFileSize &&
         ((count = ::read(descriptor, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR)))
    if (count > 0) text.append(chunk, static_cast<std::size_t>(count));
  ::close(descriptor);
  if (!regular) {
    error = path + ": not a regular file";
    return false;
  }
  if (text.size() > kMaxDataFileSize) {
    error = path + ": larger than " + std::to_string(kMaxDataFileSize) + " bytes";
    return false;
  }
  // count is negative only when the loop stopped on a read error other than EINTR.
  if (count < 0) {
    error = path + ": cannot be read";
    return false;
  }
  return ParseRecords(path, text, records, error);
}

}  // namespace simbackend
