// CLog: the file name from directory, prefix, date and part number, the
// switch to a new file, the clean-up of old files and the viewer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "log_file_handle.h"
#include "log_scope.h"
#include "logfile/bn_time.h"
#include "logfile/log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// SetFileMode refuses any setting longer than these; the tests show 260, 50 and 20 characters
// refused and 49 and 19 accepted.
constexpr std::size_t kMaxDirectoryLength = 259;
constexpr std::size_t kMaxPrefixLength = 49;
constexpr std::size_t kMaxExtensionLength = 19;
// Each set bit of dateMode adds its field to the date part, always in year, month, day order: 7
// gives yyyymmdd, 6 gives yyyymm, 1 gives dd and 0 gives no date at all.
constexpr unsigned kYearFlag = 4;
constexpr unsigned kMonthFlag = 2;
constexpr unsigned kDayFlag = 1;
constexpr unsigned kFullDate = kYearFlag | kMonthFlag | kDayFlag;
// The last part number; ComputeFileName does not count beyond it.
constexpr int kLastPart = 999;
constexpr std::size_t kDateLength = 8;  // yyyymmdd
// The program ViewLogFile starts, taken from the program folder when it is there and can run.
constexpr const char* kViewerName = "scrivane";

// On 5 March 2026, mode 6 appends "2026" and "03" for "202603", and mode 1 gives "05".
std::string DatePart(unsigned dateMode, int year, int month, int day) {
  std::string part;
  const auto append = [&part](const char* format, int value) {
    char text[16];
    // snprintf returns the number of characters it wrote, which 16 bytes hold for any int, so
    // exactly the formatted field is appended.
    part.append(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, format, value)));
  };
  if (dateMode & kYearFlag) append("%04d", year);
  if (dateMode & kMonthFlag) append("%02d", month);
  if (dateMode & kDayFlag) append("%02d", day);
  return part;
}

// Empty text passes as all digits.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part number of a file name: a last "-" followed by exactly three
// digits where the name ends, once the extension is cut off at its first
// occurrence.
std::optional<int> PartNumber(std::string_view fileName, std::string_view extension) {
  // Without the extension in the name, find gives npos and the whole name is kept;
  // "-007.wqz.bak.wqz" is cut at its first ".wqz" to "-007", part 7.
  if (!extension.empty()) fileName = fileName.substr(0, fileName.find(extension));
  const std::size_t dash = fileName.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = fileName.substr(dash + 1);
  // "-3", "-0042" and "-04x" are refused here, and a name with no dash was refused above.
  if (digits.size() != 3 || !AllDigits(digits)) return std::nullopt;
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

std::string PartSuffix(int part) {
  // Room for any int, though parts run from 1 to 999.
  char suffix[16];
  // Part 0 gives "-000" and part 42 gives "-042".
  std::snprintf(suffix, sizeof suffix, "-%03d", part);
  return suffix;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int CLog::SetFileMode(const char* directory, const char* prefix, const char* extension, unsigned dateMode,
                      int daysToKeep) {
  Scope scope(*this);
  // Date mode and days to keep are stored even when the call is then refused for an overlong
  // setting.
  dateMode_ = dateMode;
  daysToKeep_ = daysToKeep;
  // A null pointer counts as empty text.
  const std::string_view directoryText = directory ? directory : "";
  const std::string_view prefixText = prefix ? prefix : "";
  const std::string_view extensionText = extension ? extension : "";
  if (directoryText.size() > kMaxDirectoryLength || prefixText.size() > kMaxPrefixLength ||
      extensionText.size() > kMaxExtensionLength) {
    // A refused call leaves the folder, prefix, extension and file name as they were.
    return 0;
  }
  // New settings name a new file even on the same day.
  if (directoryText != directory_ || prefixText != prefix_ || extensionText != extension_) datePart_.clear();
  directory_ = directoryText;
  prefix_ = prefixText;
  extension_ = extensionText;
  // When the settings changed, the cleared date part sends ComputeFileName into its full search.
  ComputeFileName();
  return 1;
}

// Records the day the name was made, which CheckFileNameFor compares against. A changed date part,
// or none at all, resolves and creates the folder and continues the day's highest part; an
// unchanged one only moves an open file past the roll-over size to its next part.
void CLog::ComputeFileName() {
  const CBNTime::Fields today = GetBNTime().Current();
  namedYear_ = today.year;
  namedMonth_ = today.month;
  namedDay_ = today.day;
  const std::string datePart = DatePart(dateMode_, today.year, today.month, today.day);
  std::string folder = directory_;
  // With no date part this branch runs on every call and skips the part search, so the name stays
  // prefix plus extension.
  if (datePart != datePart_ || datePart.empty()) {
    // A new day, or no date at all: continue the day's highest part.
    datePart_ = datePart;
    GetFullPath(folder);
    MakePath(folder);
    const std::string stem = prefix_ + datePart_;
    std::optional<int> highest;
    if (!datePart_.empty()) {
      // The pattern lists only files of this day's stem; "Q_20260305-012.wqz" leaves "-012.wqz"
      // after the stem, part 12, while another day's "Q_20260304-500.wqz" is never listed.
      for (const platform::DirectoryEntry& entry : platform::ListDirectory(folder, stem + "*" + extension_)) {
        if (entry.isDirectory || entry.name.size() < stem.size()) continue;
        const std::optional<int> part = PartNumber(std::string_view(entry.name).substr(stem.size()), extension_);
        if (part && (!highest || *part > *highest)) highest = part;
      }
    }
    // With no part found the name is the plain "Q_20260305.wqz"; otherwise the highest existing
    // part is taken up again, however large it already is.
    fileName_ = folder + stem + (highest ? PartSuffix(*highest) : "") + extension_;
    return;
  }
  // fileSize is the open file's size as kept in its head.
  if (!file_ || head_.fileSize <= rollOverSize_) return;
  // Part 999 is never left: that file keeps growing.
  const std::optional<int> part = PartNumber(BaseName(fileName_), extension_);
  // The day's first file, which carries no part, goes on in part 0: "Q_20260305.wqz" becomes
  // "-000", "-041" becomes "-042", and "-999" stays "-999".
  const int next = part ? std::min(*part + 1, kLastPart) : 0;
  GetFullPath(folder);
  fileName_ = folder + prefix_ + datePart_ + PartSuffix(next) + extension_;
}

void CLog::SetRollOverSize(std::uint32_t bytes) {
  Scope scope(*this);
  // The chosen size is kept apart so that SetFolderLimit(0) can bring it back.
  chosenRollOverSize_ = bytes;
  rollOverSize_ = bytes;
}

int CLog::CheckFileName() {
  Scope scope(*this);
  return CheckFileNameFor(GetBNTime().Current());
}

// Called for each record written. After the quick check, the name is computed again; only a
// changed name with a file open leads to the switch below, and 0 comes back only when the new file
// cannot be opened.
int CLog::CheckFileNameFor(const CBNTime::Fields& today) {
  // Every record asks: on the day the name was made, a dated file below its
  // size limit keeps its name.
  if (file_ && !datePart_.empty() && today.day == namedDay_ && today.month == namedMonth_ && today.year == namedYear_ &&
      head_.fileSize <= rollOverSize_) {
    return 1;
  }
  const std::string previous = fileName_;
  ComputeFileName();
  if (fileName_ == previous || !file_) return 1;
  // The old file's head is saved before its handle is released.
  SaveFileHead(1);
  file_.reset();
  ++epoch_;  // what settles later belongs to the old file
  // A file of the new name that is already there is continued, not reset.
  if (!OpenToWrite(true)) {
    // A failed switch leaves the log closed and reports 0 to the writer.
    file_.reset();
    mode_ = kClosed;
    return 0;
  }
  return 1;
}

void CLog::TidyFolder() {
  // Old files go first, so the size limit is weighed against what remains.
  DeleteOutOfDateFiles(daysToKeep_);
  KeepFolderUnderLimit();
}

int CLog::SetFolderLimit(std::uint64_t bytes) {
  Scope scope(*this);
  folderLimit_ = bytes;
  constexpr std::uint64_t kSmallestPart = 64 * 1024;
  constexpr std::uint64_t kLargestPart = 2000000000;
  // Parts are an eighth of the folder limit, kept between 64 KB and 2000000000 bytes: 8 MB gives 1
  // MB parts, 100 KB gives 12800 raised to 65536; a limit of 0 restores the size chosen.
  rollOverSize_ =
      bytes > 0 ? static_cast<std::uint32_t>(std::clamp(bytes / 8, kSmallestPart, kLargestPart)) : chosenRollOverSize_;
  return 1;
}

void CLog::KeepFolderUnderLimit() {
  // Only an open writer with a limit deletes anything.
  if (folderLimit_ == 0 || mode_ != kWriting) return;
  std::string folder = directory_;
  GetFullPath(folder);
  struct Dated {
    std::string path;
    std::uint64_t size;
    std::int64_t modified;
  };
  std::vector<Dated> ours;
  std::uint64_t total = 0;
  // The total counts every file with the extension, other prefixes and the open file included,
  // though only this log's dated files may be removed.
  for (const platform::DirectoryEntry& entry : platform::ListDirectory(folder, "*" + extension_)) {
    struct stat info {};
    const std::string path = folder + entry.name;
    if (entry.isDirectory || ::stat(path.c_str(), &info) != 0) continue;
    total += static_cast<std::uint64_t>(info.st_size);
    const bool dated = entry.name.size() >= prefix_.size() + kDateLength && entry.name.starts_with(prefix_) &&
                       AllDigits(std::string_view(entry.name).substr(prefix_.size(), kDateLength));
    // A dated name is the prefix followed by eight digits; the file being written is never
    // removed, so the total can stay above the limit.
    if (dated && path != fileName_) {
      ours.push_back({path, static_cast<std::uint64_t>(info.st_size),
                      info.st_mtim.tv_sec * std::int64_t{1'000'000'000} + info.st_mtim.tv_nsec});
    }
  }
  // Oldest first; of one moment, the name that sorts first (a day's first
  // part before its next).
  std::sort(ours.begin(), ours.end(), [](const Dated& a, const Dated& b) {
    return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
  });
  for (const Dated& file : ours) {
    if (total <= folderLimit_) break;
    // A file that cannot be removed leaves the total as it was, and the next file is tried.
    if (platform::RemoveFile(file.path)) total -= file.size;
  }
}

int CLog::DeleteOutOfDateFiles(int days) {
  Scope scope(*this);
  // Returns 0, deleting nothing, unless days is positive, the date is full and the log is open to
  // write.
  if (days <= 0 || dateMode_ != kFullDate || mode_ != kWriting) return 0;
  const platform::LocalTime now = platform::LocalNow();
  // On 31 March 2026 with 30 days, the cut is 1 March, "20260301"; only dates sorting strictly
  // before it are removed, so the cut day itself stays.
  const platform::CivilDate cut = platform::AddDays({now.year, now.month, now.day}, -days);
  char cutOff[16];
  // Zero-padded to eight digits, dates compare as text the way they compare as numbers.
  std::snprintf(cutOff, sizeof cutOff, "%08d", cut.year * 10000 + cut.month * 100 + cut.day);
  std::string folder = directory_;
  GetFullPath(folder);
  for (const platform::DirectoryEntry& entry :
       platform::ListDirectory(folder, prefix_ + std::string(kDateLength, '?') + "*" + extension_)) {
    if (entry.isDirectory || entry.name.size() < prefix_.size() + kDateLength) continue;
    // Another instance's prefix that extends ours puts no date here.
    const std::string_view date = std::string_view(entry.name).substr(prefix_.size(), kDateLength);
    // For "Q_1_20200101.wqz" the eight characters are "1_202001", not all digits, so it is kept.
    if (AllDigits(date) && date < std::string_view(cutOff)) platform::RemoveFile(folder + entry.name);
  }
  return 1;
}

std::string CLog::GetFileName() const {
  Scope scope(*this);
  return fileName_;
}

int CLog::ViewLogFile() {
  Scope scope(*this);
  const std::string beside = platform::ProgramFolder() + "/" + kViewerName;
  // The program beside the executable is used only when it is a regular file that may be run;
  // otherwise the bare name is left to StartProcess to find.
  const std::string program =
      platform::IsRegularFile(beside) && ::access(beside.c_str(), X_OK) == 0 ? beside : kViewerName;
  if (platform::StartProcess({program, fileName_})) return 1;
  const std::string commandLine = program + " \"" + fileName_ + "\"";
  // 64 bytes beyond the command line leave room for the fixed text of the message.
  std::vector<char> message(commandLine.size() + 64);
  std::snprintf(message.data(), message.size(), "执行命令失败: %s", commandLine.c_str());
  // The tests see this message arrive at the platform message handler.
  Raise(message.data());
  return 0;
}

void CLog::AddSlash(std::string& path) {
  // An empty path becomes "./"; a path ending in either slash gets no second one.
  if (path.empty()) path = ".";
  if (path.back() != '/' && path.back() != '\\') path += '/';
}

// Returns 0 when ResolvePath yields nothing; on success the path ends with "/".
int CLog::GetFullPath(std::string& path) {
  AddSlash(path);
  path = platform::ResolvePath(path);
  if (path.empty()) return 0;
  if (path.back() != '/') path += '/';
  return 1;
}

int CLog::MakePath(std::string path) {
  if (!GetFullPath(path)) return 0;
  // Searching from index 1 skips the root's slash; each missing ancestor is created in turn, and
  // only the final check tells whether the whole path exists.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (!platform::IsDirectory(folder)) platform::MakeDirectory(folder);
  }
  return platform::IsDirectory(path) ? 1 : 0;
}
