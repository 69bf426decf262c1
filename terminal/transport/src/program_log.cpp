#include "transport/program_log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/separated_fields.h"
#include "platform/system_error.h"
#include "platform/whole_file.h"
#include "protocol/push_codes.h"
#include "transport/field_text.h"
#include "transport/system_settings.h"

namespace transport {
namespace {

constexpr const char* kProgramName = "Quentara";
constexpr const char* kLogFolder = ".\\Log";
constexpr const char* kLogExtension = ".wqz";
constexpr unsigned kYearMonthDay = 7;
constexpr int kDaysToKeep = 30;
// Far more instances than one desktop runs; beyond it numbering gives up.
constexpr int kMaxInstances = 1000;
// Lines held before they are written at once, whatever the interval.
constexpr int kHeldBytes = 256 * 1024;
// The log's settings in the system settings file: the bound of the Log
// folder, and the quote pushes logged whole each second (the rest are
// counted).
constexpr const char* kSettingsSection = "Log";
constexpr int kDefaultFolderLimitMegabytes = 1024;
constexpr int kDefaultQuoteLinesPerSecond = 200;
// What a password becomes in a log line.
constexpr std::string_view kPasswordMask = "********";

struct PasswordFields {
  long function;
  std::array<int, 3> fields;  // 0 where unused
};

// Password fields of requests beyond field 8, by function number.
constexpr PasswordFields kExtraRequestPasswordFields[] = {
    {5013, {9, 0, 0}}, {5014, {9, 0, 0}}, {5301, {9, 0, 0}}, {5050, {11, 12, 0}}, {5137, {11, 0, 0}},
};

// Password fields of the status lines of answers, by function number: the
// quote gateway's password in the quote server list, and the three parts of
// the monitoring centre key's password.
constexpr PasswordFields kAnswerPasswordFields[] = {
    {5451, {7, 0, 0}},
    {5406, {8, 9, 10}},
};

// Replaces field n of the line that starts at `lineStart` in `text` by the
// mask: up to its closing separator, or to the end of the text when it has
// none. Nothing when there is no field n.
void MaskField(std::string& text, std::size_t lineStart, int n) {
  const std::size_t inLine = platform::FieldStart(std::string_view(text).substr(lineStart), n);
  if (inLine == std::string_view::npos) return;
  const std::size_t start = lineStart + inLine;
  const std::size_t end = std::min(text.find(platform::kFieldSeparator, start), text.size());
  text.replace(start, end - start, kPasswordMask);
}

// Masks the fields that the table names for `function`.
template <std::size_t N>
void MaskListedFields(std::string& text, std::size_t lineStart, long function, const PasswordFields (&table)[N]) {
  for (const PasswordFields& entry : table) {
    if (entry.function != function) continue;
    for (const int field : entry.fields)
      if (field > 0) MaskField(text, lineStart, field);
  }
}

std::string LockFileName(const std::string& folder, int instance) {
  return folder + "/" + kProgramName + "_" + std::to_string(instance) + ".lock";
}

// The request of a communication line: where its "R|" starts, and its
// field 4 read as a number (0 for an answer).
struct Request {
  std::size_t start;
  long function;
};

// A line that starts as a quote push, "R|" and a field 4 of exactly the
// quote's code: what RequestOf makes of it, told without copying the field.
bool StartsAsQuotePush(std::string_view line) {
  constexpr std::string_view kQuoteCode = "15001|";
  static_assert(kQuoteCode.substr(0, 5) == "15001" && protocol::push_code::kQuote == 15001);
  if (!line.starts_with("R|")) return false;
  const std::size_t start = platform::FieldStart(line, 4);
  return start != std::string_view::npos && line.substr(start).starts_with(kQuoteCode);
}

std::optional<Request> RequestOf(std::string_view line) {
  // Nearly every line logged is a quote push.
  if (StartsAsQuotePush(line)) return Request{0, protocol::push_code::kQuote};
  const std::size_t start = line.find("R|");
  if (start == std::string_view::npos) return std::nullopt;
  char code[32];
  GetSeparatedField(4, line.substr(start), code, sizeof code);
  return Request{start, std::strtol(code, nullptr, 10)};
}

// Requests and pushes carry passwords; answers (see MaskAnswerPasswordFields)
// and quote pushes, the most of all lines, carry none.
bool CarriesPasswords(const Request& request) {
  return request.function != 0 && request.function != protocol::push_code::kQuote;
}

void MaskRequest(std::string_view line, const Request& request, std::string& masked) {
  masked.assign(line);
  MaskField(masked, request.start, 8);
  MaskListedFields(masked, request.start, request.function, kExtraRequestPasswordFields);
}

}  // namespace

void MaskPasswordFields(std::string_view line, std::string& masked) {
  const std::optional<Request> request = RequestOf(line);
  if (request && CarriesPasswords(*request)) {
    MaskRequest(line, *request, masked);
  } else {
    masked.assign(line);
  }
}

std::string MaskPasswordFields(std::string_view line) {
  std::string masked;
  MaskPasswordFields(line, masked);
  return masked;
}

std::string MaskAnswerPasswordFields(int function, std::string_view statusLine) {
  std::string masked(statusLine);
  MaskListedFields(masked, 0, function, kAnswerPasswordFields);
  return masked;
}

std::string AcquireInstancePrefix(const std::string& lockFolder, platform::InstanceLock& lock) {
  for (int instance = 0; instance < kMaxInstances; ++instance) {
    if (!lock.TryAcquire(LockFileName(lockFolder, instance))) continue;
    return instance == 0 ? std::string(kProgramName) + "_"
                         : std::string(kProgramName) + "_" + std::to_string(instance) + "_";
  }
  return std::string(kProgramName) + "_";
}

bool QuotePushBudget::Take(std::chrono::steady_clock::time_point now, std::string& summary) {
  std::lock_guard lock(mutex_);
  if (now - secondStart_ >= std::chrono::seconds(1)) {
    if (skipped_ > 0) summary = "行情推送：上一段时间另有 " + std::to_string(skipped_) + " 条未逐条记入日志。";
    secondStart_ = now;
    taken_ = 0;
    skipped_ = 0;
  }
  if (taken_ < perSecond_) {
    ++taken_;
    return true;
  }
  ++skipped_;
  return false;
}

void QuotePushBudget::SetPerSecond(int lines) {
  std::lock_guard lock(mutex_);
  perSecond_ = std::max(lines, 0);
}

bool ProgramLog::Open() {
  const std::string folder = platform::ResolvePath(kLogFolder);
  CreateDirectoryPath(folder);
  const std::string prefix = AcquireInstancePrefix(folder, instance_);
  const int limitMegabytes =
      platform::ReadIniInt(kSystemSettingsFile, kSettingsSection, "FolderLimitMB", kDefaultFolderLimitMegabytes);
  quotePushes_.SetPerSecond(
      platform::ReadIniInt(kSystemSettingsFile, kSettingsSection, "QuoteLinesPerSecond", kDefaultQuoteLinesPerSecond));
  const std::uint64_t limitBytes = limitMegabytes > 0 ? static_cast<std::uint64_t>(limitMegabytes) << 20 : 0;
  if (log_.SetFileMode(kLogFolder, prefix.c_str(), kLogExtension, kYearMonthDay, kDaysToKeep) != 1 ||
      log_.SetFolderLimit(limitBytes) != 1 || log_.OpenLogFile("") != 1) {
    return false;
  }
  log_.HoldWrites(kHeldBytes, [this] { flushWanted_.Set(); });
  flusher_.Start([this](platform::Event& stop) {
    while (platform::WaitForAny({&stop, &flushWanted_}, kFlushInterval) != 0) {
      log_.FlushSaveFileHead();
      TellWriteFailure();
    }
  });
  open_ = true;
  return true;
}

void ProgramLog::Close() {
  open_ = false;
  flusher_.Stop();
  log_.CloseLogFile();
  instance_.Release();
}

void ProgramLog::WriteLine(int type, const char* text) {
  if (text != nullptr) WriteLine(type, std::string_view(text));
}

void ProgramLog::WriteLine(int type, std::string_view text) { WriteLines(type, {&text, 1}); }

void ProgramLog::WriteLines(int type, std::span<const std::string_view> lines) {
  if (type == kLogNothing || !IsOpen()) return;
  if (type != kLogCommunication) {
    log_.WriteTexts(0, lines);
    TellWriteFailure();
    return;
  }
  // Each thread masks into buffers of its own, kept from call to call; the
  // deque keeps each masked copy in place while more are added.
  thread_local std::deque<std::string> masked;
  thread_local std::vector<std::string_view> written;
  thread_local std::string quoteSummary;
  written.clear();
  std::size_t maskedCount = 0;
  const auto now = std::chrono::steady_clock::now();
  for (const std::string_view line : lines) {
    const std::optional<Request> request = RequestOf(line);
    // A flood of quotes would fill the disk: past the budget they are
    // counted; orders, fills and requests are always written whole.
    if (request && request->function == protocol::push_code::kQuote) {
      quoteSummary.clear();
      const bool whole = quotePushes_.Take(now, quoteSummary);
      if (!quoteSummary.empty()) {
        if (maskedCount == masked.size()) masked.emplace_back();
        masked[maskedCount++] = quoteSummary;
        written.push_back(masked[maskedCount - 1]);
      }
      if (whole) written.push_back(line);
      continue;
    }
    if (!request || !CarriesPasswords(*request)) {
      written.push_back(line);
      continue;
    }
    if (maskedCount == masked.size()) masked.emplace_back();
    std::string& copy = masked[maskedCount++];
    MaskRequest(line, *request, copy);
    written.push_back(copy);
  }
  if (!written.empty()) log_.WriteTexts(0, written);
  TellWriteFailure();
}

void ProgramLog::Flush() {
  log_.FlushSaveFileHead();
  TellWriteFailure();
}

void ProgramLog::TellWriteFailure() {
  const int error = log_.LastWriteError();
  if (error == 0) {
    // Written again: a later failure is told again.
    if (failureTold_.load(std::memory_order_relaxed)) failureTold_.store(false, std::memory_order_relaxed);
    return;
  }
  if (failureTold_.exchange(true)) return;
  platform::NoteFileFault(
      "日志文件 " + FileName() + " 无法写入（" + platform::SystemErrorText(error) + "），交易照常进行，日志暂停记录。",
      platform::Told::kEachTime);
}

bool ProgramLogFile::WriteAt(logfile::LogFileHandle& file, std::uint64_t offset, const void* data, std::size_t size) {
  errno = 0;
  const bool written = CLog::WriteAt(file, offset, data, size);
  lastWriteError_.store(written ? 0 : (errno != 0 ? errno : EIO), std::memory_order_relaxed);
  return written;
}

ProgramLog& TheProgramLog() {
  static ProgramLog log;
  return log;
}

bool OpenProgramLog() { return TheProgramLog().Open(); }

void CloseProgramLog() { TheProgramLog().Close(); }

void WriteLogLine(int type, const char* text) { TheProgramLog().WriteLine(type, text); }

void WriteLogLines(int type, std::span<const std::string_view> lines) { TheProgramLog().WriteLines(type, lines); }

void WriteAnswerLine(int function, std::string_view line) {
  ProgramLog& log = TheProgramLog();
  if (!log.IsOpen()) return;
  if (std::ranges::none_of(kAnswerPasswordFields,
                           [function](const PasswordFields& entry) { return entry.function == function; })) {
    log.WriteLine(kLogCommunication, line);
    return;
  }
  log.WriteLine(kLogCommunication, MaskAnswerPasswordFields(function, line));
}

}  // namespace transport
