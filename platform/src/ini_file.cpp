#include "platform/ini_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "ini_text.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/whole_file.h"

namespace platform {
namespace {

// Held from reading a file to replacing it.
std::mutex editMutex;

// The file's bytes; "" for a file that does not exist; nothing when it
// exists but cannot be read whole (told to the user once).
std::optional<std::string> ReadFileText(const std::string& path) {
  WholeFile file = ReadWholeFile(path);
  if (file.fault == FileFault::kMissing) return std::string();
  if (!file.Read()) {
    NoteFileFault(FileFaultText(path, file.fault, file.size));
    return std::nullopt;
  }
  return std::move(file.bytes);
}

// What tells one state of a file from another: a replacement (every write
// here renames a new file over the old) changes the inode, an edit in place
// the size or the times.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  constexpr std::int64_t kNanoseconds = 1'000'000'000;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec * kNanoseconds + info.st_mtim.tv_nsec,
                      info.st_ctim.tv_sec * kNanoseconds + info.st_ctim.tv_nsec};
}

// A file read once for as long as it stays as it was: its text, where each
// section lies in it, and each section's keys by folded name once asked.
class IniEntry {
 public:
  IniEntry(FileIdentity identity, std::string text)
      : identity_(identity), text_(std::move(text)), sections_(ini_text::SectionBodies(text_)) {}
  IniEntry(const IniEntry&) = delete;  // the sections look into text_
  IniEntry& operator=(const IniEntry&) = delete;

  const FileIdentity& Identity() const { return identity_; }

  std::optional<std::string> Find(std::string_view section, std::string_view key) const {
    const std::string folded = ini_text::FoldedName(section);
    const auto body = sections_.find(folded);
    if (body == sections_.end()) return std::nullopt;
    std::lock_guard lock(keysMutex_);
    const auto [entry, made] = keys_.try_emplace(folded);
    auto& keys = entry->second;
    if (made) {
      ini_text::ForEachKeyIn(body->second, [&keys](std::string_view name, std::string_view value) {
        keys.try_emplace(ini_text::FoldedName(name), value);
      });
    }
    const auto found = keys.find(ini_text::FoldedName(key));
    if (found == keys.end()) return std::nullopt;
    return std::string(found->second);
  }

 private:
  const FileIdentity identity_;
  const std::string text_;
  const std::unordered_map<std::string, std::string_view> sections_;
  mutable std::mutex keysMutex_;  // guards keys_
  mutable std::unordered_map<std::string, std::unordered_map<std::string, std::string_view>> keys_;
};

// Files read once for as long as they stay as they were: a settings area
// reads dozens of keys, the variety settings one per contract, and each
// read of a large file would cost a read of all of it. Only the sections
// asked for are indexed: a large file costs one pass over its lines.
class IniCache {
 public:
  std::optional<std::string> Find(const std::string& path, std::string_view section, std::string_view key) {
    const std::shared_ptr<const IniEntry> entry = EntryOf(path);
    return entry ? entry->Find(section, key) : std::nullopt;
  }

 private:
  static constexpr std::size_t kFilesKept = 32;

  std::shared_ptr<const IniEntry> EntryOf(const std::string& path) {
    const std::optional<FileIdentity> identity = IdentityOf(path);
    if (!identity) return nullptr;
    {
      std::lock_guard lock(mutex_);
      const auto found = entries_.find(path);
      if (found != entries_.end() && found->second->Identity() == *identity) return found->second;
    }
    // Read outside the lock: other files' readers need not wait.
    std::optional<std::string> text = ReadFileText(path);
    if (!text) return nullptr;
    auto entry = std::make_shared<const IniEntry>(*identity, std::move(*text));
    // A file replaced while it was read is read again next time.
    if (IdentityOf(path) != identity) return entry;
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kFilesKept) entries_.clear();
    entries_[path] = entry;
    return entry;
  }

  std::mutex mutex_;  // guards entries_
  std::unordered_map<std::string, std::shared_ptr<const IniEntry>> entries_;
};

IniCache& TheIniCache() {
  static IniCache cache;
  return cache;
}

std::optional<std::string> ReadIniValue(std::string_view path, std::string_view section, std::string_view key) {
  return TheIniCache().Find(ResolvePath(path), section, key);
}

std::optional<int> LeadingInteger(std::string_view text) {
  const bool hasSign = !text.empty() && (text.front() == '+' || text.front() == '-');
  std::size_t digitsEnd = hasSign ? 1 : 0;
  while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') ++digitsEnd;
  if (digitsEnd == (hasSign ? 1u : 0u)) return std::nullopt;
  // from_chars takes a "-" but no "+".
  const std::size_t numberBegin = text.front() == '+' ? 1 : 0;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + numberBegin, text.data() + digitsEnd, value);
  if (error != std::errc{}) return std::nullopt;
  return value;
}

// The first byte of the text that no text holds: a zero byte or a control
// character other than tab, line feed and carriage return.
std::optional<std::size_t> FirstNonTextByte(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return at;
  }
  return std::nullopt;
}

// Why a settings file read whole, or refused as too large, is no settings
// file; "" for one that is.
std::string DamageOf(const WholeFile& file, std::size_t maxBytes) {
  if (file.fault == FileFault::kTooLarge) {
    return "过大（" + std::to_string(file.size) + " 字节，超过 " + std::to_string(maxBytes) + " 字节）";
  }
  const std::optional<std::size_t> at = FirstNonTextByte(file.bytes);
  if (!at) return {};
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(file.bytes[*at]));
  return "已损坏（第 " + std::to_string(*at + 1) + " 个字节是 " + byte + "，不是文本）";
}

// Replaces the file with `edit` of its text, unless the edit refuses or
// changes nothing.
template <typename Edit>
bool EditFile(std::string_view path, Edit edit) {
  const std::string resolved = ResolvePath(path);
  std::lock_guard lock(editMutex);
  const std::optional<std::string> text = ReadFileText(resolved);
  if (!text) return false;
  const std::optional<std::string> edited = edit(*text);
  if (!edited) return false;
  return *edited == *text || WriteFileAtomically(resolved, *edited);
}

}  // namespace

std::string CheckIniFile(const std::string& path, std::string_view title, std::size_t maxBytes) {
  const WholeFile file = ReadWholeFile(path, maxBytes);
  if (file.fault == FileFault::kMissing) return {};
  if (!file.Read() && file.fault != FileFault::kTooLarge) {
    // As the readers of its keys tell it: told once.
    std::string note = FileFaultText(path, file.fault, file.size);
    NoteFileFault(note);
    return note;
  }
  const std::string damage = DamageOf(file, maxBytes);
  if (damage.empty()) return {};
  std::lock_guard lock(editMutex);
  return SetAsideAndTell(path, title, damage, "其中的设置恢复为默认值");
}

std::string ReadIniString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue) {
  return ReadIniValue(path, section, key).value_or(std::string(defaultValue));
}

int ReadIniInt(std::string_view path, std::string_view section, std::string_view key, int defaultValue) {
  const std::optional<std::string> value = ReadIniValue(path, section, key);
  return value ? LeadingInteger(*value).value_or(defaultValue) : defaultValue;
}

bool WriteIniString(std::string_view path, std::string_view section, std::string_view key, std::string_view value) {
  return EditFile(path, [&](std::string_view text) { return ini_text::WithValue(text, section, key, value); });
}

bool DeleteIniKey(std::string_view path, std::string_view section, std::string_view key) {
  return EditFile(path, [&](std::string_view text) { return ini_text::WithValue(text, section, key, std::nullopt); });
}

bool WriteIniSection(std::string_view path, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>>& keys) {
  return EditFile(path, [&](std::string_view text) { return ini_text::WithSection(text, section, keys); });
}

bool DeleteIniSection(std::string_view path, std::string_view section) {
  return EditFile(
      path, [&](std::string_view text) { return std::optional<std::string>(ini_text::WithoutSection(text, section)); });
}

}  // namespace platform
