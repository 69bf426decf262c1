/*
 * Keeps settings in an INI file under the user's config folder. The file path comes from the key
 * path, with backslashes turned into slashes. Reads and writes go through the platform INI
 * helpers, and every write is refused once the file would pass kRegistryFileMaxBytes.
 * ImportRegistryFile reads a registry export text, which may be UTF-16LE or UTF-8 with a mark. It
 * maps each key that lies below the store's key path to a section, and stores its quoted string
 * and dword values through SetString and SetInt.
 */
#include "ui/registry_store.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/whole_file.h"

namespace ui {
namespace {

std::string WithSlashes(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

// Creates each folder along the path of a file.
void MakeParentFolders(const std::string& filePath) {
  // The search starts at 1 so the leading root slash makes no empty folder. For
  // "/home/u/.config/A/B.ini" it makes "/home", "/home/u", "/home/u/.config" and
  // "/home/u/.config/A", but never the file itself.
  for (std::size_t slash = filePath.find('/', 1); slash != std::string::npos; slash = filePath.find('/', slash + 1)) {
    const std::string folder = filePath.substr(0, slash);
    if (!platform::IsDirectory(folder)) platform::MakeDirectory(folder);
  }
}

// The brackets, "=" and line breaks a new value may add besides its texts.
constexpr std::size_t kLineOverhead = 8;

// The file's size in bytes; 0 when it is missing or cannot be told.
std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// UTF-16LE with its byte-order mark becomes UTF-8-free ASCII/GBK bytes the
// way the rest reads them: characters below 0x80 kept, others dropped into
// "?" (the default layout file holds ASCII only).
std::string Narrow(const std::string& raw) {
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    std::string narrow;
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
      const unsigned value = static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8);
      narrow += value < 0x80 ? static_cast<char>(value) : '?';
    }
    return narrow;
  }
  // A UTF-8 byte-order mark is only cut off; the bytes after it are kept as they are.
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return raw.substr(3);
  return raw;
}

// A quoted registry text ("..." with \\ and \" escapes) from `at`; the
// position after its closing quote in `end`.
std::optional<std::string> ReadQuoted(std::string_view line, std::size_t at, std::size_t& end) {
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  std::string text;
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    // A backslash takes whatever character follows it literally. A backslash that ends the line is
    // kept as text, and then no closing quote is found.
    if (line[i] == '\\' && i + 1 < line.size()) {
      text += line[++i];
    } else if (line[i] == '"') {
      end = i + 1;
      return text;
    } else {
      text += line[i];
    }
  }
  return std::nullopt;
}

// The section a registry key maps to below `keyPath`, or nothing when the
// key lies outside it.
std::optional<std::string> SectionOf(std::string_view key, std::string_view keyPath) {
  const std::size_t hiveEnd = key.find('\\');
  if (hiveEnd == std::string_view::npos) return std::nullopt;
  std::string_view rest = key.substr(hiveEnd + 1);
  // "Software\\" is nine characters. With keyPath "A\\B", the key
  // "HKEY_CURRENT_USER\\Software\\A\\B\\Win" gives "Win", the key path itself gives "", and
  // "...\\A\\Bx" gives nothing, because the prefix must end at a backslash.
  if (StartsWithNoCase(rest, "Software\\")) rest.remove_prefix(9);
  if (!StartsWithNoCase(rest, keyPath)) return std::nullopt;
  rest.remove_prefix(keyPath.size());
  if (rest.empty()) return std::string();
  if (rest.front() != '\\') return std::nullopt;
  return std::string(rest.substr(1));
}

}  // namespace

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is an absolute path. With HOME unset as well, the result
  // is "/.config".
  if (xdg != nullptr && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

// For keyPath "A\\B", path_ is "<config folder>/A/B.ini".
RegistryStore::RegistryStore(std::string_view keyPath)
    : keyPath_(keyPath), path_(UserConfigFolder() + "/" + WithSlashes(keyPath) + ".ini") {}

void RegistryStore::CheckFile() const { platform::CheckIniFile(path_, kRegistryFileTitle, kRegistryFileMaxBytes); }

std::string RegistryStore::SavingFault() const {
  if (platform::IsWriteProtected(path_)) return "设置文件 " + path_ + " 是只读的，本次的设置无法保存。";
  const platform::FileFault fault = platform::OpenableFault(path_);
  // A missing file is no fault here, because the first write creates it.
  if (fault == platform::FileFault::kNone || fault == platform::FileFault::kMissing) return {};
  return platform::FileFaultText(path_, fault) + "本次的设置无法保存。";
}

int RegistryStore::GetInt(std::string_view section, std::string_view name, int defaultValue) const {
  return platform::ReadIniInt(path_, section, name, defaultValue);
}

std::string RegistryStore::GetString(std::string_view section, std::string_view name,
                                     std::string_view defaultValue) const {
  return platform::ReadIniString(path_, section, name, defaultValue);
}

bool RegistryStore::SetInt(std::string_view section, std::string_view name, int value) {
  return SetString(section, name, std::to_string(value));
}

bool RegistryStore::SetString(std::string_view section, std::string_view name, std::string_view value) {
  MakeParentFolders(path_);
  // A file put in its place since it was checked (another program, a copy)
  // is set aside rather than rewritten at every value.
  if (FileSize(path_) > kRegistryFileMaxBytes) CheckFile();
  // The whole new line is counted even when the value replaces an existing one. For a 1000-byte
  // file, section 10, name 5 and value 20, the test compares 1043 with the limit. The size is
  // measured again after CheckFile may have moved the file.
  if (FileSize(path_) + section.size() + name.size() + value.size() + kLineOverhead > kRegistryFileMaxBytes) {
    platform::NoteFileFault(std::string(kRegistryFileTitle) + " " + path_ + " 将超过 " +
                            std::to_string(kRegistryFileMaxBytes) + " 字节，其后的窗口设置未保存。");
    return false;
  }
  return platform::WriteIniString(path_, section, name, value);
}

int ImportRegistryFile(const std::string& path, RegistryStore& store) {
  const platform::WholeFile file = platform::ReadWholeFile(path);
  // The result is -1 for an unreadable file. The fault is reported unless the file simply does not
  // exist.
  if (!file.Read()) {
    if (file.fault != platform::FileFault::kMissing)
      platform::NoteFileFault(platform::FileFaultText(path, file.fault, file.size));
    return -1;
  }
  std::istringstream lines(Narrow(file.bytes));
  std::optional<std::string> section;
  int imported = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const std::size_t close = line.rfind(']');
      // A header without "]" clears the section, so the lines below it are skipped until the next
      // valid header.
      section = close == std::string::npos ? std::nullopt : SectionOf(line.substr(1, close - 1), store.KeyPath());
      continue;
    }
    // Values under the key path itself map to an empty section and are not imported.
    if (!section || section->empty()) continue;
    std::size_t end = 0;
    const std::optional<std::string> name = ReadQuoted(line, 0, end);
    if (!name || end >= line.size() || line[end] != '=') continue;
    const std::string_view value = std::string_view(line).substr(end + 1);
    // Only "name"="text" and "name"=dword:hex lines are taken; other value kinds are passed over.
    if (!value.empty() && value.front() == '"') {
      const std::optional<std::string> text = ReadQuoted(value, 0, end);
      if (text && store.SetString(*section, *name, *text)) ++imported;
    } else if (StartsWithNoCase(value, "dword:")) {
      const std::string digits(value.substr(6));
      char* stop = nullptr;
      // The digits must be non-empty and must all be hex. The 32-bit pattern is then kept, so
      // dword:ffffffff is stored as -1.
      const unsigned long number = std::strtoul(digits.c_str(), &stop, 16);
      if (stop != digits.c_str() && *stop == '\0' &&
          store.SetInt(*section, *name, static_cast<int>(static_cast<std::uint32_t>(number)))) {
        ++imported;
      }
    }
  }
  // Only values that were actually written are counted.
  return imported;
}

}  // namespace ui
