#include "journal/day_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/checksum.h"
#include "platform/separated_fields.h"

namespace simbackend {
namespace {

constexpr char kRecordSeparator = '\x1e';
constexpr char kJournalFieldSeparator = '|';
constexpr char kChecksumSeparator = '\t';
constexpr char kEscape = '%';
constexpr std::string_view kFilePrefix = "day-";
constexpr std::string_view kFileSuffix = ".journal";

bool NeedsEscape(char c) {
  return c == kEscape || c == kJournalFieldSeparator || c == kRecordSeparator || c == kChecksumSeparator || c == '\n' ||
         c == '\r';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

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

bool Unescape(std::string_view text, std::string& field) {
  field.clear();
  for (std::size_t escape = text.find(kEscape); escape != std::string_view::npos; escape = text.find(kEscape)) {
    if (escape + 2 >= text.size()) return false;
    const int high = HexValue(text[escape + 1]);
    const int low = HexValue(text[escape + 2]);
    if (high < 0 || low < 0) return false;
    field.append(text.substr(0, escape));
    field += static_cast<char>(high * 16 + low);
    text.remove_prefix(escape + 3);
  }
  field.append(text);
  return true;
}

// Appends what the file gives next to `bytes`; false at its end, with
// `failed` set when it cannot be read.
bool ReadMore(int descriptor, std::string& bytes, bool& failed) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    failed = count < 0;
    return false;
  }
}

// Two back ends on one folder would write over each other's lines.
bool Hold(int descriptor, const std::string& path, std::string& error) {
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
  error = errno == EWOULDBLOCK ? "the journal " + path + " is in use by another back end"
                               : "cannot lock the journal " + path + ": " + std::strerror(errno);
  return false;
}

// A file just created (or renamed) is found after a crash only once its
// folder's entry reaches the disk.
bool SyncFolderOf(const std::string& path, std::string& error) {
  if (platform::SyncFolderOf(path)) return true;
  error = "cannot sync the folder of " + path + ": " + std::strerror(errno);
  return false;
}

// Shows `field` each field of a line's body as it stands (escaped), record
// by record, with its place in its record (the kind at 0); the last field of
// a record, and the last record, are those no separator closes. Stops,
// false, at the first field that `field` refuses.
template <typename Field>
bool ForEachJournalField(std::string_view body, const Field& field) {
  platform::FieldWalk records(body, kRecordSeparator);
  for (bool lastRecord = false; !lastRecord;) {
    const std::optional<std::string_view> closedRecord = records.Next();
    lastRecord = !closedRecord;
    platform::FieldWalk fields(closedRecord ? *closedRecord : records.Rest(), kJournalFieldSeparator);
    for (std::size_t place = 0;; ++place) {
      const std::optional<std::string_view> closed = fields.Next();
      if (!field(place, closed ? *closed : fields.Rest())) return false;
      if (!closed) break;
    }
  }
  return true;
}

// The mark of a line that does not read: what its bytes seem to hold.
JournalRecord DamageMark(std::string_view line) {
  JournalRecord mark{kDamagedLine, std::to_string(line.size())};
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // A field never holds the separator: a second one is a line break lost.
  const bool glued = std::count(line.begin(), line.end(), kChecksumSeparator) > 1;
  line = line.substr(0, line.rfind(kChecksumSeparator));
  // Each record's kind and first field, the latter empty for a record of
  // its kind alone.
  ForEachJournalField(line, [&](std::size_t place, std::string_view text) {
    if (place > 1) return true;
    if (place == 0) mark.insert(mark.end(), 2, std::string());
    std::string field;
    if (Unescape(text, field)) mark[mark.size() - 2 + place] = std::move(field);
    return true;
  });
  if (glued) mark.insert(mark.end(), 2, std::string());
  return mark;
}

// Whether the bytes are a whole line whose break alone was damaged.
bool IsLineWithoutItsBreak(std::string_view bytes) {
  std::vector<JournalRecord> records;
  return !bytes.empty() && DayJournal::DecodeLine(std::string(bytes.substr(0, bytes.size() - 1)) + '\n', records);
}

}  // namespace

void ReplayRecords(const std::vector<JournalRecord>& records, const std::function<bool(const JournalRecord&)>& replay,
                   const std::function<void(const std::string&)>& log, const std::string& what) {
  const auto skipped =
      std::count_if(records.begin(), records.end(), [&](const JournalRecord& record) { return !replay(record); });
  if (skipped > 0 && log)
    log("simbackend: " + std::to_string(skipped) + " journal records of " + what + " do not fit, skipped");
}

std::string DayJournal::FileName(const std::string& tradingDay) {
  return std::string(kFilePrefix) + tradingDay + std::string(kFileSuffix);
}

std::string DayJournal::DayOf(std::string_view fileName) {
  if (fileName.size() < kFilePrefix.size() + kFileSuffix.size() || !fileName.starts_with(kFilePrefix) ||
      !fileName.ends_with(kFileSuffix))
    return {};
  return std::string(fileName.substr(kFilePrefix.size(), fileName.size() - kFilePrefix.size() - kFileSuffix.size()));
}

bool DayJournal::Close(std::string& error) {
  std::lock_guard lock(mutex_);
  const std::string line = EncodeLine({{kDayClosed}});
  error = WriteLine(line, true);
  if (!error.empty()) return false;
  size_ += line.size();
  // A change after the closing line would reopen the day at the next start
  // (or be lost to it): whatever still moves, such as the market stepped
  // by hand, is refused from now on.
  sealed_ = "the trading day is closed";
  return true;
}

bool DayJournal::IsClosed(const std::string& folder, const std::string& tradingDay) {
  const std::string path = folder + "/" + FileName(tradingDay);
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  // The closing line is short: the end of the file holds it whole.
  constexpr off_t kTail = 256;
  struct stat status {};
  std::string tail(kTail, '\0');
  ssize_t count = -1;
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    const off_t from = std::max<off_t>(0, status.st_size - kTail);
    count = ::pread(descriptor, tail.data(), tail.size(), from);
  }
  ::close(descriptor);
  if (count <= 0) return false;
  tail.resize(static_cast<std::size_t>(count));
  const std::size_t lineStart = tail.rfind('\n', tail.size() - 2);
  std::vector<JournalRecord> records;
  return DecodeLine(std::string_view(tail).substr(lineStart == std::string::npos ? 0 : lineStart + 1), records) &&
         records.size() == 1 && records[0] == JournalRecord{kDayClosed};
}

std::string DayJournal::EncodeLine(const std::vector<JournalRecord>& records) {
  std::string body;
  for (std::size_t r = 0; r < records.size(); ++r) {
    if (r > 0) body += kRecordSeparator;
    for (std::size_t f = 0; f < records[r].size(); ++f) {
      if (f > 0) body += kJournalFieldSeparator;
      AppendEscaped(body, records[r][f]);
    }
  }
  return body + kChecksumSeparator + platform::ChecksumText(body) + '\n';
}

bool DayJournal::DecodeLine(std::string_view line, std::vector<JournalRecord>& records) {
  const auto refused = [&] {
    records.clear();
    return false;
  };
  if (line.empty() || line.back() != '\n') return refused();
  line.remove_suffix(1);
  const std::size_t separator = line.rfind(kChecksumSeparator);
  if (separator == std::string_view::npos || line.size() - separator - 1 != platform::kChecksumDigits) return refused();
  const std::string_view body = line.substr(0, separator);
  if (body.empty() || platform::ChecksumText(body) != line.substr(separator + 1)) return refused();
  // Into the records and fields there, whose storage a long replay reuses
  // from line to line.
  std::size_t count = 0;   // records read
  std::size_t fields = 0;  // of the record being read
  const bool read = ForEachJournalField(body, [&](std::size_t place, std::string_view text) {
    if (place == 0) {
      if (count > 0) records[count - 1].resize(fields);
      if (count == records.size()) records.emplace_back();
      ++count;
      fields = 0;
    }
    JournalRecord& record = records[count - 1];
    if (fields == record.size()) record.emplace_back();
    return Unescape(text, record[fields++]);
  });
  if (!read) return refused();
  records[count - 1].resize(fields);
  records.resize(count);
  return true;
}

std::unique_ptr<DayJournal> DayJournal::Open(const std::string& folder, const std::string& tradingDay, bool sync,
                                             const Log& log, const Take& takes, std::vector<JournalRecord>& records,
                                             std::string& error) {
  const std::string path = folder + "/" + FileName(tradingDay);
  const bool created = ::access(path.c_str(), F_OK) != 0;
  // Without waiting: a FIFO in its place would hold the start up.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    error = "cannot open the journal " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<DayJournal> journal(new DayJournal(descriptor, path, sync, log));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = "the journal " + path + " is not a regular file";
    return nullptr;
  }
  const std::string tooLarge = "the journal " + path + " is larger than " + std::to_string(kMaxBytes) + " bytes";
  if (static_cast<std::uintmax_t>(status.st_size) > kMaxBytes) {
    error = tooLarge;
    return nullptr;
  }
  if (!Hold(descriptor, path, error) || (created && !SyncFolderOf(path, error))) return nullptr;
  const auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  // What is left of a change set once `takes` took its records.
  const auto keep = [&](std::vector<JournalRecord>& changeSet) {
    for (JournalRecord& record : changeSet)
      if (!record.empty()) records.push_back(std::move(record));
  };
  const auto damaged = [&](std::string_view line, std::size_t lineNumber, const std::string& why) {
    say("simbackend: the journal's line " + std::to_string(lineNumber) + " is damaged (" + std::to_string(line.size()) +
        " bytes)" + why);
    ++journal->damagedLines_;
    std::vector<JournalRecord> mark = {DamageMark(line)};
    std::string ignored;
    if (takes) takes(mark, ignored);
    keep(mark);
  };
  std::vector<JournalRecord> changeSet;
  std::string refusal;
  const auto replay = [&](std::string_view line, std::size_t lineNumber) {
    if (!DecodeLine(line, changeSet)) return damaged(line, lineNumber, {});
    if (takes && !takes(changeSet, refusal)) {
      if (!refusal.empty()) {
        error = "the journal " + path + "'s line " + std::to_string(lineNumber) + " cannot be replayed: " + refusal;
        return;
      }
      return damaged(line, lineNumber, ": it would take the day back to an earlier state");
    }
    keep(changeSet);
  };
  // A line at a time, so that a long day's journal is never held whole.
  std::string bytes;        // from the start of the line being read
  std::size_t offset = 0;   // of `bytes` in the file
  std::size_t scanned = 0;  // of `bytes`, without a line break
  std::size_t lineNumber = 0;
  bool failed = false;
  for (bool more = true; more;) {
    more = ReadMore(descriptor, bytes, failed);
    if (offset + bytes.size() > kMaxBytes) {
      error = tooLarge;
      return nullptr;
    }
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n', scanned); end != std::string::npos; end = bytes.find('\n', start)) {
      replay(std::string_view(bytes).substr(start, end + 1 - start), ++lineNumber);
      if (!refusal.empty()) return nullptr;
      start = end + 1;
    }
    bytes.erase(0, start);
    offset += start;
    scanned = bytes.size();
  }
  if (failed) {
    error = "cannot read the journal " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (IsLineWithoutItsBreak(bytes)) {
    replay(bytes, ++lineNumber);
    if (!refusal.empty()) return nullptr;
    offset += bytes.size();
  } else if (!bytes.empty()) {
    // A kill within the last write: its change set was never told.
    say("simbackend: the journal's last line " + std::to_string(lineNumber + 1) + " is cut (" +
        std::to_string(bytes.size()) + " bytes), skipped");
    if (::ftruncate(descriptor, static_cast<off_t>(offset)) != 0) {
      error = "cannot cut the journal " + path + ": " + std::strerror(errno);
      return nullptr;
    }
  }
  journal->size_ = offset;
  if (::lseek(descriptor, static_cast<off_t>(journal->size_), SEEK_SET) < 0) {
    error = "cannot append to the journal " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return journal;
}

DayJournal::DayJournal(int descriptor, std::string path, bool sync, Log log)
    : descriptor_(descriptor), path_(std::move(path)), sync_(sync), log_(std::move(log)) {}

DayJournal::~DayJournal() { ::close(descriptor_); }

namespace {
thread_local std::uint64_t failuresOnThisThread = 0;
}  // namespace

std::uint64_t DayJournal::FailuresOnThisThread() { return failuresOnThisThread; }

bool DayJournal::Append(const std::vector<JournalRecord>& records) {
  if (records.empty()) return true;
  const std::string line = EncodeLine(records);
  std::lock_guard lock(mutex_);
  const std::string failure = WriteLine(line, sync_);
  if (failure.empty()) {
    size_ += line.size();
    if (std::exchange(failing_, false) && log_) log_("simbackend: the journal takes changes again");
    return true;
  }
  ++failuresOnThisThread;
  // Once, not at every change that a full disk refuses.
  if (!std::exchange(failing_, true) && log_)
    log_("simbackend: cannot write the journal: " + failure + "; every change it cannot take is refused");
  return false;
}

void DayJournal::Seal(const std::string& why) {
  std::lock_guard lock(mutex_);
  sealed_ = why;
}

std::string DayJournal::WriteLine(std::string_view line, bool sync) {
  if (!sealed_.empty()) return sealed_;
  if (std::string misplaced = Misplaced(); !misplaced.empty()) return misplaced;
  if (size_ + line.size() > kMaxBytes) return "it would grow past " + std::to_string(kMaxBytes) + " bytes";
  std::string failure;
  if (!platform::WriteAll(descriptor_, line) || (sync && ::fdatasync(descriptor_) != 0))
    failure = std::strerror(errno);
  else
    // Moved while it was written: a restart on the moved folder must not
    // find a change that was refused.
    failure = Misplaced();
  if (failure.empty()) return failure;
  // A part of the line written would glue the next line to it.
  if (::ftruncate(descriptor_, static_cast<off_t>(size_)) == 0)
    ::lseek(descriptor_, static_cast<off_t>(size_), SEEK_SET);
  return failure;
}

std::string DayJournal::Misplaced() const {
  struct stat written {};
  struct stat named {};
  if (::fstat(descriptor_, &written) != 0) return std::string("cannot tell which file it is: ") + std::strerror(errno);
  if (written.st_nlink == 0) return path_ + " was removed";
  if (::stat(path_.c_str(), &named) != 0)
    return path_ + " is gone (" + std::strerror(errno) + "): its folder was moved or removed";
  if (named.st_dev != written.st_dev || named.st_ino != written.st_ino)
    return path_ + " is another file now: the one written was moved away";
  return {};
}

bool DayJournal::SetAside(const std::vector<JournalRecord>& carried, std::string& error) {
  return BeginAfresh(carried, ".damaged", error);
}

bool DayJournal::Rewrite(const std::vector<JournalRecord>& carried, std::string& error) {
  return BeginAfresh(carried, ".old", error);
}

bool DayJournal::BeginAfresh(const std::vector<JournalRecord>& carried, const std::string& asideSuffix,
                             std::string& error) {
  std::lock_guard lock(mutex_);
  // The fresh journal is written whole beside the old one, which is then
  // kept under a second name before the fresh one takes its place.
  const std::string fresh = path_ + ".new";
  const int descriptor = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    error = "cannot write a fresh journal " + fresh + ": " + std::strerror(errno);
    return false;
  }
  std::string lines;
  for (std::size_t first = 0; first < carried.size(); first += kCarriedPerLine) {
    const auto begin = carried.begin() + static_cast<std::ptrdiff_t>(first);
    lines +=
        EncodeLine({begin, begin + static_cast<std::ptrdiff_t>(std::min(kCarriedPerLine, carried.size() - first))});
  }
  const auto fail = [&](const std::string& what) {
    if (error.empty()) error = what + ": " + std::strerror(errno);
    ::close(descriptor);
    ::unlink(fresh.c_str());
    return false;
  };
  if (lines.size() > kMaxBytes) {
    errno = EFBIG;
    return fail("the fresh journal " + fresh + " would be larger than " + std::to_string(kMaxBytes) + " bytes");
  }
  // Held before it is the journal, so that no other back end takes it then.
  if (!Hold(descriptor, fresh, error) || !platform::WriteAll(descriptor, lines) || ::fsync(descriptor) != 0)
    return fail("cannot write a fresh journal " + fresh);
  std::string aside = path_ + asideSuffix;
  for (int copy = 2; ::access(aside.c_str(), F_OK) == 0; ++copy)
    aside = path_ + asideSuffix + "-" + std::to_string(copy);
  if (::link(path_.c_str(), aside.c_str()) != 0) return fail("cannot keep the journal " + path_ + " as " + aside);
  if (!SyncFolderOf(path_, error) || ::rename(fresh.c_str(), path_.c_str()) != 0)
    return fail("cannot put the fresh journal in place of " + path_);
  ::close(descriptor_);
  descriptor_ = descriptor;
  size_ = lines.size();
  if (log_) log_("simbackend: the journal is set aside as " + aside + "; a fresh one is begun");
  return SyncFolderOf(path_, error);
}

}  // namespace simbackend
