// CLog: opening, closing, the head and the writing operations.
#include "logfile/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "log_file_handle.h"
#include "log_format.h"
#include "log_scope.h"
#include "logfile/bn_time.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/whole_file.h"

using namespace logfile;

namespace {

// Text records are cut to this many bytes. TextRecordLength first cuts the text to kMaxRecordData
// and then to this length, ending on a character boundary.
constexpr int kMaxTextLength = 10140;
// SaveHead counts every call in headSaveCount_. When nothing is held, an unforced save writes only
// when the count reaches a multiple of this. For example, the 10th and 20th calls write, and the
// 11th to 19th only clear lastSaveWrote_.
constexpr unsigned kHeadSaveInterval = 10;  // unforced saves per written head
// Offsets in the file are 32-bit. Both ResizeFile and WriteStamped refuse a growth step that would
// take fileSize past this value.
constexpr std::uint64_t kMaxFileOffset = std::numeric_limits<std::uint32_t>::max();
// MakeKey sets this many bytes of the key. Every later byte of the key field is left zero.
constexpr int kKeyLength = 11;

// Init writes these two values into the head. LoadHead compares them, through FieldText, to tell
// its own files from others.
constexpr std::string_view kCompany = "Brennark";
constexpr std::string_view kTitle = "Log file";

// These are the messages Raise stores. The first is used when no file opens. The second is used
// when a head fails LoadHead's soundness checks. The third is used when a sound head names another
// company or title.
constexpr const char* kCannotOpen = "无法打开日志文件！";
constexpr const char* kBadData = "日志文件数据错误！";
constexpr const char* kNotOurs = "不是布伦纳克公司的日志文件！";

// Init registers each entry through AddAppName. Id 1 is also the type WritePack uses, and 11 is
// the id WriteData uses.
struct DefaultApplication {
  short id;
  const char* name;
};
constexpr DefaultApplication kDefaultApplications[] = {
    {0, "日志系统日志"}, {1, "TRAVO包日志"}, {11, "日志系统数据日志"}};

// A fixed-size field need not end in a terminator. strnlen stops at `size`, so a full 3-byte field
// "abc" gives "abc".
std::string_view FieldText(const char* field, std::size_t size) {
  return std::string_view(field, ::strnlen(field, size));
}

// The bytes of a text that its record takes: cut to kMaxTextLength on a
// character boundary.
int TextRecordLength(std::string_view text) {
  // The text is first cut to kMaxRecordData, the limit of the record's length field. GbkFitLength
  // then finds the cut at kMaxTextLength.
  const std::string_view kept = text.substr(0, std::min<std::size_t>(text.size(), kMaxRecordData));
  return static_cast<int>(platform::GbkFitLength(kept, kMaxTextLength));
}

// Printable characters 32..121.
void MakeKey(char (&key)[kHeadTextSize]) {
  // Each of the first kKeyLength bytes is drawn from random_device, so every Init and every new
  // CLog gets a different key.
  std::random_device source;
  std::uniform_int_distribution<int> printable(32, 121);
  std::fill(std::begin(key), std::end(key), '\0');
  for (int i = 0; i < kKeyLength; ++i) key[i] = static_cast<char>(printable(source));
}

// The folder of a file's path, without its last "/".
std::string FolderOf(const std::string& path) {
  // For example, "log.txt" gives ".", "/log.txt" gives "/" and "a/b/log.txt" gives "a/b".
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Why no log file could be made at `path`, naming its folder.
std::string CannotCreateText(const std::string& path) {
  // The checks run in order: the folder is missing, it is no folder, or it is not writable and
  // searchable. When all of them pass, the first reason, a full disk or a write error, is kept.
  const std::string folder = FolderOf(path);
  struct stat info {};
  const char* why = "磁盘已满或写入出错";
  if (::stat(folder.c_str(), &info) != 0) {
    why = "文件夹不存在，也无法建立";
  } else if (!S_ISDIR(info.st_mode)) {
    why = "它不是文件夹";
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    why = "文件夹不可写";
  }
  return "无法在文件夹 " + folder + " 中创建日志文件（" + why + "）！";
}

// What keeps the day's file from being used, as the note about it says.
std::string UnusableText(bool opened, OpenRefusal refusal, const std::string& path) {
  // `opened` means the file opened but its head was refused. Otherwise the owner's write bit is
  // tested before the read bit. A failed stat, or both bits set, falls through to the last text.
  if (opened) return "已损坏";
  if (refusal == OpenRefusal::kNotRegular) return "不是普通文件（是文件夹或特殊文件）";
  struct stat info {};
  const bool stated = ::stat(path.c_str(), &info) == 0;
  if (stated && (info.st_mode & S_IWUSR) == 0) return "无法打开（文件是只读的）";
  if (stated && (info.st_mode & S_IRUSR) == 0) return "无法打开（文件不可读）";
  return "无法打开（没有读写权限）";
}

}  // namespace

// A Batch is the unit that moves from the held buffer to the disk. Its number fixes the order of
// disk writes, and its counts let Settle roll the head back.
struct CLog::Batch {
  std::shared_ptr<LogFileHandle> file;
  // Nothing to write without a number: such a batch waits for no other.
  std::optional<std::uint64_t> number;
  // This is compared with failedEpoch_ in WriteBatch and with epoch_ in Settle. A batch from a
  // closed file or a failed run is then neither written nor undone.
  std::uint64_t epoch = 0;
  // The records, from the file offset `start` on, and the head's counts
  // before them.
  std::vector<std::uint8_t> records;
  std::uint32_t start = 0;
  std::uint32_t countBefore = 0;
  std::uint32_t packsBefore = 0;
  std::optional<HeadBytes> head;  // scrambled
};

CLog::CLog() { Init(); }

// Closing writes a last record and a forced head before the handle is released.
CLog::~CLog() { CloseFile(); }

// Init resets everything to the closed state with a fresh key and every application enabled.
// AddAppName then re-registers the defaults. Its forced head save returns at once because file_ is
// already reset, so Init writes nothing to disk.
void CLog::Init() {
  Scope scope(*this);
  file_.reset();
  mode_ = kClosed;
  dateMode_ = 0;
  daysToKeep_ = 0;
  fileName_.clear();
  directory_.clear();
  prefix_.clear();
  datePart_.clear();
  extension_.clear();
  head_ = st_LogHead{};
  head_.version = kHeadVersionValue;
  kCompany.copy(head_.company, kCompany.size());
  kTitle.copy(head_.title, kTitle.size());
  MakeKey(head_.key);
  for (st_LogAppEntry& app : head_.apps) app.enabled = 1;
  head_.firstRecord = kFirstRecordOffset;
  head_.writePosition = kFirstRecordOffset;
  headSaveCount_ = 0;
  lastSaveWrote_ = false;
  held_.clear();
  holdLimit_ = 0;
  onFull_ = nullptr;
  flushAsked_ = false;
  ++epoch_;  // batches still on their way belong to a file no longer held
  growthUnwritten_ = false;
  namedYear_ = namedMonth_ = namedDay_ = 0;
  for (const DefaultApplication& app : kDefaultApplications) AddAppName(app.id, app.name);
}

// This returns 0 when a file is already open. With no name the mode is writing and the name
// already held is used. With no name held, OpenFile returns 0.
int CLog::OpenLogFile(const char* name) {
  Scope scope(*this);
  if (file_) return 0;
  if (name && *name) {
    fileName_ = name;
    mode_ = kReading;
  } else {
    mode_ = kWriting;
  }
  return OpenFile();
}

// Init throws away the applications and the key, so a reopened file starts from the defaults.
void CLog::CloseLogFile() {
  Scope scope(*this);
  CloseFile();
  Init();
}

// Writing opens, or creates, through OpenToWrite and then logs a starting record for application
// 0. Reading only needs the head. A head that fails makes Init drop the handle and all state.
int CLog::OpenFile() {
  Scope scope(*this);
  if (fileName_.empty() || file_) return 0;
  if (mode_ == kWriting) {
    if (!OpenToWrite(false)) {
      file_.reset();
      mode_ = kClosed;
      return 0;
    }
    WriteLog(0, "启动日志。");
    return 1;
  }
  file_ = LogFileHandle::OpenForReading(fileName_);
  if (!file_) {
    Raise(kCannotOpen);
    mode_ = kClosed;
    return 0;
  }
  if (!LoadHead(false)) {
    Init();
    return 0;
  }
  return 1;
}

void CLog::CloseFile() {
  Scope scope(*this);
  if (!file_) return;
  WriteLog(0, "关闭日志。");
  if (file_) SaveFileHead(1);  // the record may have gone to a new file that could not be opened
  file_.reset();
  mode_ = kClosed;
}

// The paths are tried in order. An empty file is started anew, and a file whose head loads is
// reused. An existing file that cannot be used is set aside and the call retried. Anything else
// fails with the reason left in pendingMessage_. `existed` is read before opening, so a file that
// OpenForWriting itself creates is not counted as existing.
bool CLog::OpenToWrite(bool keepApplications) {
  const bool existed = platform::PathExists(fileName_);
  logfile::OpenRefusal refusal = logfile::OpenRefusal::kNone;
  file_ = LogFileHandle::OpenForWriting(fileName_, refusal);
  // An empty file is one whose creation was cut short: it is made anew.
  if (file_ && file_->IsEmpty()) {
    if (!StartNewFile()) return false;
    TidyFolder();
    return true;
  }
  if (file_ && LoadHead(keepApplications)) {
    KeepFolderUnderLimit();
    return true;
  }
  const bool opened = file_ != nullptr;
  // Only a file that was already there is moved. That covers one that opened but whose head was
  // refused, and one refused as not regular or not openable. Other refusals leave it in place.
  const bool unusable = existed && (opened || refusal == logfile::OpenRefusal::kNotRegular ||
                                    refusal == logfile::OpenRefusal::kUnopenable);
  if (!opened) {
    if (existed) {
      Raise(kCannotOpen);
    } else {
      Raise(CannotCreateText(fileName_));
    }
  }
  file_.reset();
  if (!unusable) return false;
  const std::string unusableText = UnusableText(opened, refusal, fileName_);
  // Kept for whoever wants to look into it, out of the way of the day's log.
  const std::string aside = platform::SetAsideDamagedFile(fileName_);
  // When the file cannot be moved, the message raised above is kept and no new file is tried.
  if (aside.empty()) return false;
  pendingMessage_.clear();  // told as a note instead, with the file's name
  platform::NoteFileFault(
      "日志文件 " + fileName_ + " " + unusableText + "，已改名为 " + aside + "，新的日志文件已启动。",
      platform::Told::kEachTime);
  return OpenToWrite(keepApplications);
}

// The counts are reset before ResizeFile. With fileSize at 0, it writes kFileGrowth zeros from
// offset 0, which also covers the head area. The forced save then writes the head.
bool CLog::StartNewFile() {
  head_.firstRecord = kFirstRecordOffset;
  head_.writePosition = kFirstRecordOffset;
  head_.fileSize = 0;
  head_.recordCount = 0;
  head_.packCount = 0;
  if (ResizeFile() && SaveFileHead(1)) return true;
  Raise(CannotCreateText(fileName_));
  return false;
}

// On any refusal the head held before the call is restored, so a failed load changes nothing in
// memory. The file-size check applies only in writing mode; a reader takes a file that is still
// growing.
bool CLog::LoadHead(bool keepApplications) {
  const st_LogHead previous = head_;
  // A file being written holds every record its head counts: a shorter
  // one was cut.
  const bool sound = ReadFileHead() && head_.fileSize >= head_.writePosition &&
                     (mode_ != kWriting || file_->Size() >= head_.writePosition) &&
                     head_.firstRecord == kFirstRecordOffset && head_.writePosition >= kFirstRecordOffset &&
                     head_.version == kHeadVersionValue && head_.appCount <= kMaxApplications;
  const bool ours =
      sound && FieldText(head_.company, kHeadTextSize) == kCompany && FieldText(head_.title, kHeadTextSize) == kTitle;
  if (!ours) {
    Raise(sound ? kNotOurs : kBadData);
    head_ = previous;
    return false;
  }
  // The applications registered in memory replace those read from the file.
  if (keepApplications) {
    head_.appCount = previous.appCount;
    std::copy(std::begin(previous.apps), std::end(previous.apps), head_.apps);
  }
  return true;
}

// The enabled flags are set again after decoding, so every application read from the file starts
// out enabled. A failed or short read returns 0 and leaves head_ untouched.
int CLog::ReadFileHead() {
  Scope scope(*this);
  HeadBytes bytes;
  if (!file_ || !file_->ReadAt(0, bytes.data(), bytes.size())) return 0;
  UnscrambleHead(bytes);
  head_ = DecodeHead(bytes);
  for (st_LogAppEntry& app : head_.apps) app.enabled = 1;
  return 1;
}

int CLog::SaveFileHead(int force) {
  Scope scope(*this);
  return SaveHead(force != 0);
}

// In reading mode this returns 1 without writing. A save that is not due clears lastSaveWrote_, so
// the next FlushSaveFileHead writes the head.
int CLog::SaveHead(bool force) {
  if (!file_) return 0;
  if (mode_ != kWriting) return 1;
  ++headSaveCount_;
  // Held records are written with the head that counts them, not before.
  const bool due = force || (holdLimit_ == 0 && headSaveCount_ % kHeadSaveInterval == 0);
  if (!due) {
    lastSaveWrote_ = false;
    return 1;
  }
  return WriteHandedOver(true) ? 1 : 0;
}

// The batch is taken under the scope but written outside it. Settle, back under the scope, undoes
// the counts of records that failed. The call is skipped when the last save already wrote
// everything.
int CLog::FlushSaveFileHead() {
  Batch batch;
  {
    Scope scope(*this);
    if (lastSaveWrote_ || !file_ || mode_ != kWriting) return 1;
    ++headSaveCount_;
    batch = HandOver(true);
  }
  // Writers go on meanwhile; what they write is held for the next flush.
  const Written written = WriteBatch(batch);
  Scope scope(*this);
  Settle(batch, written);
  return 1;
}

// The zeros are written first and fileSize grows only afterwards. A failed write or a step past
// 32-bit offsets leaves the size unchanged. The head is not saved here.
int CLog::ResizeFile() {
  Scope scope(*this);
  static const std::uint8_t kZeros[kFileGrowth] = {};
  if (!file_ || head_.fileSize + std::uint64_t{kFileGrowth} > kMaxFileOffset) return 0;
  if (!WriteAt(*file_, head_.fileSize, kZeros, sizeof kZeros)) return 0;
  head_.fileSize += kFileGrowth;
  return 1;
}

bool CLog::WriteAt(LogFileHandle& file, std::uint64_t offset, const void* data, std::size_t size) {
  return file.WriteAt(offset, data, size);
}

// Only a missing file gives 0. A null buffer or a length that is not positive is left alone and
// still gives 1.
int CLog::Crypt(void* buffer, int length) const {
  Scope scope(*this);
  if (!file_) return 0;
  if (buffer && length > 0)
    XorWithKey(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(length), KeyText(head_));
  return 1;
}

// Unlike WriteRecord, this does not check the file's name first. WritePack calls CheckFileName
// before it.
int CLog::WriteToFile(short appId, const void* data, int length) {
  Scope scope(*this);
  return WriteStamped(appId, data, length, GetBNTime().Current());
}

// In writing mode this returns 0 only for a missing file or data, a head whose size is below its
// write position, or a file that cannot grow. Records are built in held_ and the head counts
// advance before anything reaches the disk.
int CLog::WriteStamped(short appId, const void* data, int length, const CBNTime::Fields& now) {
  if (!file_ || !data || length <= 0) return 0;
  if (mode_ != kWriting) return 1;
  if (head_.fileSize < head_.writePosition) return 0;
  // Cut before the length goes into the 16-bit field.
  const auto dataLength = static_cast<std::uint32_t>(std::min(length, kMaxRecordData));
  const auto recordSize = static_cast<std::uint32_t>(dataLength + kRecordHeadSize);
  // The free space must exceed the record, and the file never grows past
  // 32-bit offsets, so neither does the record.
  while (head_.fileSize - head_.writePosition <= recordSize) {
    if (head_.fileSize + std::uint64_t{kFileGrowth} > kMaxFileOffset) return 0;
    head_.fileSize += kFileGrowth;
    growthUnwritten_ = true;
  }

  // The first record after a handover sets where the batch starts and the counts that Settle
  // restores.
  if (held_.empty()) StartHolding();
  const std::size_t at = held_.size();
  held_.resize(at + recordSize);
  std::uint8_t* record = held_.data() + at;
  StoreU16(record + kRecordLength, static_cast<std::uint16_t>(dataLength + kRecordFixedLength));
  StoreU16(record + kRecordType, static_cast<std::uint16_t>(appId));
  char stamp[kTimeTextSize];
  FormatTimeStamp(stamp, now.month, now.day, now.hour, now.minute, now.second, now.msecond);
  std::memcpy(record + kRecordTime, stamp, kTimeTextSize);
  std::memcpy(record + kRecordHeadSize, data, dataLength);
  // The key restarts at each record's id field.
  const std::string_view key = KeyText(head_);
  // A KeyRun is cached and rebuilt only when the key changes. When its allocation fails, the same
  // bytes are scrambled through XorWithKey.
  if (!keyRun_ || keyRun_->Key() != key) keyRun_.reset(new (std::nothrow) KeyRun(key));
  if (keyRun_) {
    keyRun_->Apply(record + kRecordType, dataLength + kRecordFixedLength);
  } else {
    XorWithKey(record + kRecordType, dataLength + kRecordFixedLength, key);
  }

  // The counts advance now. If the batch's records fail later, Settle sets them back to the
  // batch's counts.
  ++head_.recordCount;
  head_.writePosition += recordSize;
  // Without holding, each record is written at once with no head. WriteRecordAt then makes the
  // unforced save.
  if (holdLimit_ == 0) return WriteHandedOver(false) ? 1 : 0;
  if (held_.size() < holdLimit_) return 1;
  // With a callback, onFull_ is called once per handover, through flushAsked_. Records go on being
  // held up to kHeldBeyondLimit times the limit, and past that a forced save writes them.
  if (onFull_ && held_.size() < kHeldBeyondLimit * holdLimit_) {
    if (!flushAsked_) onFull_();
    flushAsked_ = true;
    return 1;
  }
  return SaveHead(true);
}

void CLog::StartHolding() {
  heldStart_ = head_.writePosition;
  countBeforeHeld_ = head_.recordCount;
  packsBeforeHeld_ = head_.packCount;
}

// This moves held_ into a batch and numbers it. It also swaps in the spare buffer and, when asked,
// adds a scrambled copy of the head as it is now.
CLog::Batch CLog::HandOver(bool withHead) {
  Batch batch;
  batch.file = file_;
  batch.epoch = epoch_;
  // Growth with no held records still needs a start, which is the current write position.
  if (held_.empty() && growthUnwritten_) StartHolding();
  // Everything after the records up to the file's size is zeros.
  if (growthUnwritten_) held_.resize(held_.size() + (head_.fileSize - head_.writePosition));
  growthUnwritten_ = false;
  batch.start = heldStart_;
  batch.countBefore = countBeforeHeld_;
  batch.packsBefore = packsBeforeHeld_;
  // The next records go into the buffer of an earlier batch: held records
  // cost no allocation.
  batch.records.swap(held_);
  held_.swap(spare_);
  held_.reserve(batch.records.capacity());
  if (withHead) {
    batch.head = EncodeHead(head_);
    ScrambleHead(*batch.head, KeyText(head_));
    // Until the batch fails, nothing is held that the disk will not have.
    lastSaveWrote_ = true;
  }
  flushAsked_ = false;
  // Only a batch with records or a head gets a number. Numbers count up in HandOver order.
  if (!batch.records.empty() || batch.head) batch.number = nextBatch_++;
  return batch;
}

// Each batch waits until every batch with a lower number has been handled. Batches therefore reach
// the disk in handover order, even when written outside the scope. A dropped or failed batch still
// advances batchesWritten_, so later batches never wait forever.
CLog::Written CLog::WriteBatch(Batch& batch) {
  if (!batch.number) return Written::kAll;
  std::unique_lock lock(diskMutex_);
  diskTurn_.wait(lock, [&] { return batchesWritten_ == *batch.number; });
  Written written = Written::kAll;
  if (!batch.file || batch.epoch == failedEpoch_) {
    written = Written::kDropped;
  } else if (!batch.records.empty() && !WriteAt(*batch.file, batch.start, batch.records.data(), batch.records.size())) {
    written = Written::kNotRecords;
    // Later batches of this epoch are dropped, because their offsets follow records the disk
    // lacks. A failed head does not mark the epoch.
    failedEpoch_ = batch.epoch;
  } else if (batch.head && !WriteAt(*batch.file, 0, batch.head->data(), batch.head->size())) {
    written = Written::kNotHead;
  }
  ++batchesWritten_;
  lock.unlock();
  diskTurn_.notify_all();
  return written;
}

// The buffer with the larger capacity becomes the spare. After a record failure, the head goes
// back to the batch's counts and records held since then are discarded. A new epoch means that
// batches already handed over are dropped, not undone twice.
void CLog::Settle(Batch& batch, Written written) {
  if (spare_.capacity() < batch.records.capacity()) {
    batch.records.clear();
    spare_.swap(batch.records);
  }
  // A batch of an earlier file, or one placed after records that failed,
  // has nothing more to undo.
  if (batch.epoch != epoch_ || written == Written::kAll || written == Written::kDropped) return;
  lastSaveWrote_ = false;
  // The records are on disk; only the head must be written again, which the cleared lastSaveWrote_
  // brings about.
  if (written == Written::kNotHead) return;
  head_.writePosition = batch.start;
  head_.recordCount = batch.countBefore;
  head_.packCount = batch.packsBefore;
  held_.clear();
  // The zeros up to the file's size may be missing now.
  growthUnwritten_ = true;
  ++epoch_;
}

// This returns true only when records and head, if any, were all written.
bool CLog::WriteHandedOver(bool withHead) {
  Batch batch = HandOver(withHead);
  const Written written = WriteBatch(batch);
  Settle(batch, written);
  return written == Written::kAll;
}

// A negative size is refused. A size of 0 ends holding and writes what is held with a forced head.
// Both buffers are reserved for the most that can be held plus one record of the largest size,
// which is kHeldBeyondLimit times the limit when there is a callback.
int CLog::HoldWrites(int bytes, std::function<void()> onFull) {
  Scope scope(*this);
  if (bytes < 0) return 0;
  holdLimit_ = static_cast<std::size_t>(bytes);
  onFull_ = holdLimit_ > 0 ? std::move(onFull) : nullptr;
  flushAsked_ = false;
  if (holdLimit_ == 0 && !held_.empty()) SaveFileHead(1);
  // The buffers are kept between flushes: held records cost no allocation.
  const std::size_t most = (onFull_ ? kHeldBeyondLimit : 1) * holdLimit_ + kMaxRecordData + kRecordHeadSize;
  held_.reserve(most);
  spare_.reserve(most);
  return 1;
}

// No value means the write goes ahead. 0 is a failure: no file, a negative id, an unknown
// application, or a pack type where those are refused. 1 is a silent success for reading mode or a
// disabled application.
std::optional<int> CLog::WriteRefusal(short appId, bool refusePackTypes) const {
  if (!file_ || appId < 0 || (refusePackTypes && IsPackRecordType(appId))) return 0;
  if (mode_ != kWriting) return 1;
  const st_LogAppEntry* app = FindApplication(appId);
  if (!app) return 0;
  if (!app->enabled) return 1;
  return std::nullopt;
}

int CLog::WriteRecord(short appId, const void* data, int length) {
  // One reading of the clock names the file and stamps the record.
  return WriteRecordAt(appId, data, length, GetBNTime().Current());
}

int CLog::WriteRecordAt(short appId, const void* data, int length, const CBNTime::Fields& now) {
  CheckFileNameFor(now);
  if (!WriteStamped(appId, data, length, now)) return 0;
  SaveHead(false);
  return 1;
}

// The buffer has one byte more than kMaxRecordData for vsnprintf's terminator. `formatted` is the
// full length, so 20000 formatted bytes keep kMaxRecordData and are then cut on a character
// boundary.
int CLog::WriteLog(short appId, const char* format, ...) {
  Scope scope(*this);
  if (const auto refusal = WriteRefusal(appId, true)) return *refusal;
  if (!format) return 0;
  char text[kMaxRecordData + 1];
  va_list args;
  va_start(args, format);
  const int formatted = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (formatted < 0) return 0;
  const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(formatted), kMaxRecordData);
  return WriteRecord(appId, text, TextRecordLength({text, kept}));
}

int CLog::WriteText(short appId, const char* text, std::size_t length) {
  Scope scope(*this);
  if (const auto refusal = WriteRefusal(appId, true)) return *refusal;
  if (!text) return 0;
  return WriteRecord(appId, text, TextRecordLength({text, length}));
}

// One clock reading stamps every text. `written` holds the result of the last text only, and an
// empty span gives 1.
int CLog::WriteTexts(short appId, std::span<const std::string_view> texts) {
  Scope scope(*this);
  if (const auto refusal = WriteRefusal(appId, true)) return *refusal;
  const CBNTime::Fields now = GetBNTime().Current();
  int written = 1;
  for (const std::string_view text : texts) {
    written = text.data() == nullptr ? 0 : WriteRecordAt(appId, text.data(), TextRecordLength(text), now);
  }
  return written;
}

// Unlike the text writers, this accepts pack types.
int CLog::WriteRawLog(short appId, const void* data, int length) {
  Scope scope(*this);
  if (const auto refusal = WriteRefusal(appId, false)) return *refusal;
  return WriteRecord(appId, data, length);
}

int CLog::WriteData(const void* data, int length) { return WriteRawLog(11, data, length); }

// A pack record is the name, cut on a character boundary and zero-padded to kPackNameSize bytes,
// followed by the data. An application id 1 that is not registered is not refused here. packCount
// grows only once WriteToFile has taken the record.
int CLog::WritePack(const void* data, int length, const char* name) {
  constexpr short kPackType = 1;
  Scope scope(*this);
  if (!file_ || length < 0 || length > kMaxPackData || (length > 0 && !data)) return 0;
  const st_LogAppEntry* app = FindApplication(kPackType);
  if (mode_ != kWriting || (app && !app->enabled)) return 1;

  CheckFileName();
  std::vector<std::uint8_t> record(kPackNameSize + static_cast<std::size_t>(length), 0);
  const std::string_view packName = name ? name : "";
  std::memcpy(record.data(), packName.data(), platform::GbkFitLength(packName, kPackNameSize));
  if (length > 0) std::memcpy(record.data() + kPackNameSize, data, static_cast<std::size_t>(length));
  const int written = WriteToFile(kPackType, record.data(), static_cast<int>(record.size()));
  if (written) {
    ++head_.packCount;
    SaveFileHead(0);
  }
  return written;
}

// A known id with the same name is enabled again. A known id with another name gives 0. The name
// must fit with its terminator, so its length must be below kAppNameSize. A new entry is saved at
// once with a forced head.
int CLog::AddAppName(short appId, const char* name) {
  Scope scope(*this);
  if (appId < 0 || !name || std::strlen(name) >= kAppNameSize) return 0;
  if (st_LogAppEntry* app = FindApplication(appId)) {
    if (FieldText(app->name, kAppNameSize) != name) return 0;
    app->enabled = 1;
    return 1;
  }
  if (head_.appCount >= kMaxApplications) return 0;
  st_LogAppEntry& app = head_.apps[head_.appCount++];
  app = st_LogAppEntry{};
  app.id = static_cast<std::uint16_t>(appId);
  std::memcpy(app.name, name, std::strlen(name));
  app.enabled = 1;
  SaveFileHead(1);
  return 1;
}

// Ids below 1 are refused, so application 0 cannot be disabled. Unknown ids give 1 and change
// nothing.
int CLog::EnableWrite(short appId, int flag) {
  Scope scope(*this);
  if (appId < 1) return 0;
  if (st_LogAppEntry* app = FindApplication(appId)) app->enabled = flag != 0;
  return 1;
}

// The search is bounded by kMaxApplications even where appCount is larger, and it returns the
// first entry with the id.
const st_LogAppEntry* CLog::FindApplication(short appId) const {
  const auto* end = head_.apps + std::min<int>(head_.appCount, kMaxApplications);
  const auto* found = std::find_if(
      head_.apps, end, [appId](const st_LogAppEntry& app) { return app.id == static_cast<std::uint16_t>(appId); });
  return found == end ? nullptr : found;
}

st_LogAppEntry* CLog::FindApplication(short appId) {
  return const_cast<st_LogAppEntry*>(std::as_const(*this).FindApplication(appId));
}

// Only the latest message is kept; each call replaces the one before.
void CLog::Raise(std::string_view message) { pendingMessage_ = message; }
