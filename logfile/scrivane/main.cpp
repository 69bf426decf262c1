// scrivane: prints the records of a log file, one a line: time stamp,
// application id and text; pack records as their name and data in hex.
// The text is printed in the terminal's own encoding (UTF-8 on a UTF-8
// terminal) unless "--encoding gbk" or "--encoding utf-8" asks for one.
// It reads regular files only: a FIFO, a folder or a device is refused with
// a message, never waited on.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "logfile/log.h"
#include "terminal_text.h"

namespace {

constexpr const char* kUsage = "usage: scrivane [--encoding gbk|utf-8] LOGFILE\n";

std::string RecordLine(short type, const char* timeText, const char* data, short length) {
  char head[64];
  std::snprintf(head, sizeof head, "%s %5d ", timeText, type);
  std::string line = head;
  if (!logfile::IsPackRecordType(type)) {
    line.append(data, static_cast<std::size_t>(length));
    return line;
  }
  const int nameLength = length < logfile::kPackNameSize ? length : logfile::kPackNameSize;
  line += '[';
  const std::string_view name(data, static_cast<std::size_t>(nameLength));
  line += name.substr(0, name.find('\0'));
  line += ']';
  for (int i = logfile::kPackNameSize; i < length; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(data[i]));
    line += byte;
  }
  return line;
}

// Why the path is no log file to read: "" for a regular file. Nothing is
// opened to tell: opening a FIFO waits for a writer.
std::string WhyUnreadable(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file; scrivane reads log files only";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<scrivane::TextEncoding> encoding;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--encoding" && i + 1 < argc) {
      encoding = scrivane::EncodingNamed(argv[++i]);
      if (!encoding) {
        std::fprintf(stderr, "scrivane: unknown encoding '%s'\n%s", argv[i], kUsage);
        return 2;
      }
    } else if (path == nullptr && !argument.empty() && !argument.starts_with("--")) {
      path = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (path == nullptr) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const scrivane::TextEncoding shown = encoding.value_or(scrivane::TerminalEncoding());
  if (const std::string why = WhyUnreadable(path); !why.empty()) {
    std::fprintf(stderr, "scrivane: %s: %s\n", path, why.c_str());
    return 1;
  }
  CLog log;
  if (!log.OpenLogFile(path)) return 1;
  std::uint32_t position = 0;
  short type = 0;
  short length = 0;
  char timeText[logfile::kTimeTextSize];
  static char data[logfile::kReadBufferSize];
  while (log.GetNextLog(position, type, timeText, data, length)) {
    const std::string line = scrivane::FromGbk(RecordLine(type, timeText, data, length), shown) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
