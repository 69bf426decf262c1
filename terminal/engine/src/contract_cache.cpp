// The contract cache file: its head, its lines, and reading and writing it.
#include "engine/contract_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "engine/answer_fields.h"
#include "platform/atomic_file.h"
#include "platform/checksum.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/little_endian.h"
#include "platform/separated_fields.h"
#include "platform/whole_file.h"
#include "transport/field_text.h"

namespace engine {
namespace {

constexpr char kLineEnd = '\n';
constexpr char kSumMark = '#';
constexpr std::size_t kSumLineSize = 1 + platform::kChecksumDigits + 1;
// The part of the head that names what the file was written for.
constexpr std::size_t kKeySize = offsetof(ContractCacheHead, lineCount);

// A text into a fixed field of the head: cut to the field, zero-padded. The
// tag is cut on a character boundary, as every stored text is.
template <std::size_t Width>
void PutText(char (&field)[Width], std::string_view text, std::size_t length) {
  std::memset(field, 0, Width);
  std::memcpy(field, text.data(), length);
}

ContractCacheHead HeadFor(const ContractCacheKey& key, std::uint32_t lineCount) {
  ContractCacheHead head{};
  PutText(head.tradingDate, key.tradingDate, std::min(key.tradingDate.size(), sizeof head.tradingDate));
  PutText(head.tag, key.tag, platform::GbkFitLength(key.tag, sizeof head.tag));
  platform::StoreLittleEndian(head.lineCount, lineCount);
  return head;
}

// A line the file can hold and give back unchanged.
bool Storable(std::string_view line) {
  return line.size() <= kMaxContractCacheLineLength && line.find(kLineEnd) == std::string_view::npos &&
         line.find('\0') == std::string_view::npos;
}

// The sum over the head and the lines: a row damaged on the disk, one byte
// or a whole line, no longer matches the line written after the last one.
std::string SumLine(std::string_view bytes) { return kSumMark + platform::ChecksumText(bytes) + kLineEnd; }

// An answer line is a line of separated fields, the status line as well.
bool IsAnswerLine(std::string_view line) {
  return Storable(line) && line.find(platform::kFieldSeparator) != std::string_view::npos;
}

// What the user is told the file is.
constexpr std::string_view kCacheTitle = "合约缓存文件";

// A sound file of another day's contracts (or another back end's): passed
// over in silence, not a damaged one.
bool WrittenForAnotherKey(std::string_view bytes, const ContractCacheKey& key) {
  if (bytes.size() < sizeof(ContractCacheHead) + kSumLineSize) return false;
  const std::string_view summed = bytes.substr(0, bytes.size() - kSumLineSize);
  const ContractCacheHead expected = HeadFor(key, 0);
  return bytes.substr(summed.size()) == SumLine(summed) && std::memcmp(bytes.data(), &expected, kKeySize) != 0;
}

// A file that is no regular file is left as it is; any other that cannot
// be used is set aside. The contracts come from the back end either way.
void TellUnusable(const std::string& path, const platform::WholeFile& file) {
  if (file.fault == platform::FileFault::kNotRegular) {
    platform::NoteFileFault(platform::FileFaultText(path, file.fault, file.size, kCacheTitle) +
                            "合约从后台下载，不写入该文件。");
    return;
  }
  std::string damage = "已损坏（校验不符或格式不对）";
  if (file.fault == platform::FileFault::kTooLarge) damage = "过大（" + std::to_string(file.size) + " 字节）";
  if (file.fault == platform::FileFault::kUnreadable) damage = "无法读取（没有权限或读取出错）";
  platform::SetAsideAndTell(path, kCacheTitle, damage, "合约已从后台重新下载");
}

}  // namespace

std::string ContractCachePath() { return platform::ResolvePath(".\\Config\\Common\\ContractTable.dat"); }

std::optional<std::string> EncodeContractCache(const ContractCacheKey& key, const transport::CxDataSetView& answer) {
  const std::uint32_t count = answer.GetCount();
  // A file without the status line would never read back.
  if (key.tradingDate.empty() || count == 0) return std::nullopt;
  const ContractCacheHead head = HeadFor(key, count);
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  for (std::uint32_t index = 0; index < count; ++index) {
    // Only what the reader takes back: a cache it would refuse is not written.
    const std::string_view line = AnswerLineAt(answer, index);
    if (!IsAnswerLine(line)) return std::nullopt;
    bytes.append(line);
    bytes.push_back(kLineEnd);
  }
  bytes += SumLine(bytes);
  if (bytes.size() > kMaxContractCacheFileSize) return std::nullopt;
  return bytes;
}

std::optional<transport::CxDataSet> DecodeContractCache(std::string_view bytes, const ContractCacheKey& key) {
  if (key.tradingDate.empty() || bytes.size() < sizeof(ContractCacheHead) + kSumLineSize ||
      bytes.size() > kMaxContractCacheFileSize) {
    return std::nullopt;
  }
  const std::string_view summed = bytes.substr(0, bytes.size() - kSumLineSize);
  if (bytes.substr(summed.size()) != SumLine(summed)) return std::nullopt;
  ContractCacheHead head;
  std::memcpy(&head, bytes.data(), sizeof head);
  const ContractCacheHead expected = HeadFor(key, 0);
  if (std::memcmp(&head, &expected, kKeySize) != 0) return std::nullopt;
  const std::uint32_t count = platform::LoadLittleEndian<std::uint32_t>(head.lineCount);
  // Every answer starts with its status line.
  if (count == 0) return std::nullopt;

  std::string_view rest = summed.substr(sizeof head);
  transport::CxDataSet lines;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::size_t end = rest.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    if (!IsAnswerLine(line) || !lines.AddText(line)) return std::nullopt;
    rest.remove_prefix(end + 1);
  }
  if (!rest.empty()) return std::nullopt;
  return lines;
}

std::optional<transport::CxDataSet> ReadContractCache(const std::string& path, const ContractCacheKey& key) {
  const platform::WholeFile file = platform::ReadWholeFile(path, kMaxContractCacheFileSize);
  if (file.fault == platform::FileFault::kMissing || key.tradingDate.empty()) return std::nullopt;
  std::optional<transport::CxDataSet> lines = file.Read() ? DecodeContractCache(file.bytes, key) : std::nullopt;
  if (!lines && !(file.Read() && WrittenForAnotherKey(file.bytes, key))) TellUnusable(path, file);
  return lines;
}

bool WriteContractCache(const std::string& path, const ContractCacheKey& key, const transport::CxDataSetView& answer) {
  if (platform::OpenableFault(path) == platform::FileFault::kNotRegular) return false;
  const std::optional<std::string> bytes = EncodeContractCache(key, answer);
  // The cache's own folders: whatever else stands in their place goes.
  return bytes && transport::CreateDirectoryPath(std::filesystem::path(path).parent_path().string()) &&
         platform::WriteFileAtomically(path, *bytes);
}

}  // namespace engine
