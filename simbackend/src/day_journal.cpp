/*
 * Stores each change set as one text line: records joined by a record separator, fields by '|',
 * with special bytes escaped as '%' and two hex digits, then a tab and a checksum of the body.
 * Open locks the file against a second process, decodes every line, trims a cut tail and seeks to
 * the end. Append and AppendUnsynced then write whole lines under mutex_, and a failed write is
 * rolled back by truncation. SetAside moves the file aside and goes on in a fresh one under the
 * same path and lock, seeded with the carried records.
 */
#include "day_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/checksum.h"

namespace simbackend {
namespace {

constexpr char kRecordSeparator = '\x1e';
constexpr char kFieldSeparator = '|';
constexpr char kChecksumSeparator = '\t';
constexpr char kEscape = '%';

// Every byte that could split a field, a record or a line, or be read as an escape, is escaped, so
// each separator and line break seen while decoding is structural.
bool NeedsEscape(char c) {
  return c == kEscape || c == kFieldSeparator || c == kRecordSeparator || c == kChecksumSeparator || c == '\n' ||
         c == '\r';
}

// Returns -1 for a non-hex digit so Unescape refuses the line; lower case is accepted even though
// AppendEscaped writes upper case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Each escaped byte becomes '%' and two upper-case hex digits, high nibble first: '|' (0x7C)
// becomes "%7C" and '%' becomes "%25".
void AppendEscaped(std::string& out, std::string_view field) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (const char c : field) {
    if (!NeedsEscape(c)) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += kEscape;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
}

// Fails on a '%' without two hex digits after it, so a line cut or damaged inside an escape is
// refused rather than misread.
bool Unescape(std::string_view text, std::string& field) {
  field.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      field += text[i];
      continue;
    }
    // The escape needs text[i+1] and text[i+2]: with a size of 5 and '%' at 3, i+2 is 5, which is
    // past the end.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    field += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// Reads to end of file in 64 KiB chunks and retries reads a signal interrupted; on failure errno
// is left for the caller's message.
bool ReadAll(int descriptor, std::string& bytes) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

// A short write only advances the view, so the loop ends only when every byte is out or a call
// fails.
bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// Two back ends on one folder would write over each other's lines.
bool Hold(int descriptor, const std::string& path, std::string& error) {
  // Non-blocking, so a second back end fails at once with a message instead of waiting; the lock
  // lasts while the descriptor stays open.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
  error = errno == EWOULDBLOCK ? "the journal " + path + " is in use by another back end"
                               : "cannot lock the journal " + path + ": " + std::strerror(errno);
  return false;
}

// A file just created (or renamed) is found after a crash only once its
// folder's entry reaches the disk.
bool SyncFolderOf(const std::string& path, std::string& error) {
  // Open builds every path as folder + "/" + name, so the folder is everything before the last
  // '/'.
  const std::string folder = path.substr(0, path.rfind('/'));
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
  if (!synced) error = "cannot sync the folder " + folder + ": " + std::strerror(errno);
  if (descriptor >= 0) ::close(descriptor);
  return synced;
}

}  // namespace

// Every record goes to replay even after one fails; count_if counts the false answers, and nothing
// is logged when all fit or no log is given.
void ReplayRecords(const std::vector<JournalRecord>& records, const std::function<bool(const JournalRecord&)>& replay,
                   const std::function<void(const std::string&)>& log, const std::string& what) {
  const auto skipped =
      std::count_if(records.begin(), records.end(), [&](const JournalRecord& record) { return !replay(record); });
  if (skipped > 0 && log)
    log("simbackend: " + std::to_string(skipped) + " journal records of " + what + " do not fit, skipped");
}

std::string DayJournal::FileName(const std::string& tradingDay) { return "day-" + tradingDay + ".journal"; }

// Records are joined by kRecordSeparator and fields by '|' after escaping, then a tab and the
// body's checksum: {{"A","x|y"}} gives "A|x%7Cy", a tab, its checksum and '\n'.
std::string DayJournal::EncodeLine(const std::vector<JournalRecord>& records) {
  std::string body;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (r > 0) body += kRecordSeparator;
    for (std::size_t f = 0; f < records[r].size(); ++f) {
      if (f > 0) body += kFieldSeparator;
      AppendEscaped(body, records[r][f]);
    }
  }
  return body + kChecksumSeparator + platform::ChecksumText(body) + '\n';
}

bool DayJournal::DecodeLine(std::string_view line, std::vector<JournalRecord>& records) {
  records.clear();
  // Without its final line break, the line was cut during its write.
  if (line.empty() || line.back() != '\n') return false;
  line.remove_suffix(1);
  // The tab is escaped inside the body, so the last tab is the checksum's separator; the checksum
  // must be exactly kChecksumDigits long.
  const std::size_t separator = line.rfind(kChecksumSeparator);
  if (separator == std::string_view::npos || line.size() - separator - 1 != platform::kChecksumDigits) return false;
  const std::string_view body = line.substr(0, separator);
  if (body.empty() || platform::ChecksumText(body) != line.substr(separator + 1)) return false;
  std::size_t start = 0;
  // With <=, a trailing separator yields a last empty record or field: the body "A|" decodes to
  // the one record {"A",""}.
  while (start <= body.size()) {
    const std::size_t end = std::min(body.find(kRecordSeparator, start), body.size());
    const std::string_view recordText = body.substr(start, end - start);
    JournalRecord record;
    std::size_t fieldStart = 0;
    while (fieldStart <= recordText.size()) {
      const std::size_t fieldEnd = std::min(recordText.find(kFieldSeparator, fieldStart), recordText.size());
      std::string field;
      // One bad escape in any field refuses the whole line; records may then be partly filled, and
      // callers go by the false result.
      if (!Unescape(recordText.substr(fieldStart, fieldEnd - fieldStart), field)) return false;
      record.push_back(std::move(field));
      fieldStart = fieldEnd + 1;
    }
    records.push_back(std::move(record));
    start = end + 1;
  }
  return true;
}

// Every failure returns null; journal owns the descriptor from the moment it is built, so each
// early return closes it and drops the lock.
std::unique_ptr<DayJournal> DayJournal::Open(const std::string& folder, const std::string& tradingDay, bool sync,
                                             const Log& log, const Take& takes, std::vector<JournalRecord>& records,
                                             std::string& error) {
  const std::string path = folder + "/" + FileName(tradingDay);
  // Checked before open creates the file, so only a new file has its folder synced.
  const bool created = ::access(path.c_str(), F_OK) != 0;
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    error = "cannot open the journal " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<DayJournal> journal(new DayJournal(descriptor, path, sync, log));
  // The lock is taken before reading, so a second back end never reads a file the first is still
  // writing.
  if (!Hold(descriptor, path, error) || (created && !SyncFolderOf(path, error))) return nullptr;
  std::string bytes;
  if (!ReadAll(descriptor, bytes)) {
    error = "cannot read the journal " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  std::size_t start = 0;
  std::size_t lineNumber = 0;
  // Lines are split at '\n'; escaping keeps that byte out of bodies, so every split falls between
  // change sets.
  while (start < bytes.size()) {
    ++lineNumber;
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      // A kill within the last write: its change set never answered.
      say("simbackend: the journal's last line " + std::to_string(lineNumber) + " is cut (" +
          std::to_string(bytes.size() - start) + " bytes), skipped");
      // Cutting the file at the partial line's start makes the next append begin a line of its own
      // instead of joining the partial bytes.
      if (::ftruncate(descriptor, static_cast<off_t>(start)) != 0) {
        error = "cannot cut the journal " + path + ": " + std::strerror(errno);
        return nullptr;
      }
      break;
    }
    std::vector<JournalRecord> changeSet;
    if (DecodeLine(std::string_view(bytes).substr(start, end + 1 - start), changeSet)) {
      // Records that takes claims stay with it; the rest come out in file order.
      for (JournalRecord& record : changeSet)
        if (!takes || !takes(record)) records.push_back(std::move(record));
    } else {
      say("simbackend: the journal's line " + std::to_string(lineNumber) + " is damaged, skipped");
    }
    start = end + 1;
  }
  // Reading left the offset at the old end, which lies past a truncated file's new size; seeking
  // to the real end keeps the first append from leaving a gap.
  if (::lseek(descriptor, 0, SEEK_END) < 0) {
    error = "cannot append to the journal " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return journal;
}

DayJournal::DayJournal(int descriptor, std::string path, bool sync, Log log)
    : descriptor_(descriptor), path_(std::move(path)), sync_(sync), log_(std::move(log)) {}

DayJournal::~DayJournal() { ::close(descriptor_); }

namespace {
// Counts only Append's failures, per thread, so a caller can compare it around its own request
// without seeing other threads' failures.
thread_local std::uint64_t failuresOnThisThread = 0;
}  // namespace

std::uint64_t DayJournal::FailuresOnThisThread() { return failuresOnThisThread; }

bool DayJournal::Append(const std::vector<JournalRecord>& records) {
  std::lock_guard lock(mutex_);
  if (AppendLocked(records, sync_)) return true;
  ++failuresOnThisThread;
  return false;
}

// Never calls fdatasync, whatever sync_ says, and a failure is logged but never counted.
void DayJournal::AppendUnsynced(const std::vector<JournalRecord>& records) {
  std::lock_guard lock(mutex_);
  AppendLocked(records, false);
}

bool DayJournal::AppendLocked(const std::vector<JournalRecord>& records, bool sync) {
  // No records means no line at all.
  if (records.empty()) return true;
  const std::string line = EncodeLine(records);
  // The offset before writing is where the file is cut back to if the write or the sync fails.
  const off_t before = ::lseek(descriptor_, 0, SEEK_CUR);
  if (WriteAll(descriptor_, line) && (!sync || ::fdatasync(descriptor_) == 0)) {
    // failing_ turns false here, and the recovery is logged only when the attempt before this one
    // failed.
    if (std::exchange(failing_, false) && log_) log_("simbackend: the journal is written again");
    return true;
  }
  // errno is saved before ftruncate and lseek can change it, so the log names the write's own
  // failure.
  const int failure = errno;
  // A part of the line written would glue the next line to it.
  if (before >= 0 && ::ftruncate(descriptor_, before) == 0) ::lseek(descriptor_, before, SEEK_SET);
  // Once, not at every change that a full disk refuses.
  if (!std::exchange(failing_, true) && log_)
    log_(std::string("simbackend: cannot write the journal: ") + std::strerror(failure));
  return false;
}

bool DayJournal::SetAside(const std::vector<JournalRecord>& carried, std::string& error) {
  std::lock_guard lock(mutex_);
  // Takes the first free name: path.damaged, then path.damaged-2, -3 and so on.
  std::string aside = path_ + ".damaged";
  for (int copy = 2; ::access(aside.c_str(), F_OK) == 0; ++copy) aside = path_ + ".damaged-" + std::to_string(copy);
  if (::rename(path_.c_str(), aside.c_str()) != 0) {
    error = "cannot set the journal " + path_ + " aside: " + std::strerror(errno);
    return false;
  }
  // O_EXCL makes the open fail if a file appeared at the freed path in the meantime, instead of
  // reusing that file.
  const int fresh = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // On failure the old file is renamed back, and descriptor_ still holds it open and locked, so
  // the journal goes on in it.
  if (fresh < 0) {
    error = "cannot open a fresh journal " + path_ + ": " + std::strerror(errno);
    ::rename(aside.c_str(), path_.c_str());
    return false;
  }
  if (!Hold(fresh, path_, error)) {
    ::close(fresh);
    ::rename(aside.c_str(), path_.c_str());
    return false;
  }
  ::close(descriptor_);
  // The old descriptor closed just above, which dropped its lock; from here on, appends go to the
  // fresh file even if seeding it fails below.
  descriptor_ = fresh;
  if (log_) log_("simbackend: the journal is set aside as " + aside + "; a fresh one is begun");
  // carried becomes the fresh file's first line, synced when the journal syncs.
  if (!AppendLocked(carried, sync_)) {
    error = "cannot write the fresh journal " + path_;
    return false;
  }
  // The folder sync makes both the rename and the fresh file's entry survive a crash.
  return SyncFolderOf(path_, error);
}

}  // namespace simbackend
