// The registry in place of the desktop's: a key path such as
// "Tolvane\Brennark\Quentara" is one ini file under the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config), "Tolvane/Brennark/Quentara.ini",
// whose sections are the key's sub-keys ("Settings", "Settings\Grids", ...).
// Values are GBK texts; numbers are kept in decimal. No toolkit.
//
// The file holds the window layout and the grids' states, some kilobytes,
// and every value written replaces it whole: it is kept within
// kRegistryFileMaxBytes, so that no file put in its place can make the
// program's end wait on the disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// Far beyond what the program writes there.
inline constexpr std::size_t kRegistryFileMaxBytes = 1u << 20;
// What the user is told the file is.
inline constexpr std::string_view kRegistryFileTitle = "窗口布局文件";

class RegistryStore {
 public:
  explicit RegistryStore(std::string_view keyPath);

  // Sets a file aside that is past the bound or holds no text (random
  // bytes), telling the user which file and where it went; the layout is
  // then the default one. The program calls it before it reads the file.
  void CheckFile() const;

  int GetInt(std::string_view section, std::string_view name, int defaultValue) const;
  std::string GetString(std::string_view section, std::string_view name, std::string_view defaultValue) const;
  // False when the file could not be written, or would grow past the bound
  // (told to the user once). A file found past the bound is set aside first.
  bool SetInt(std::string_view section, std::string_view name, int value);
  bool SetString(std::string_view section, std::string_view name, std::string_view value);

  // Why settings cannot be saved to the file (it is read-only, a folder, a
  // special file); "" when they can. Such a file is left as it is.
  std::string SavingFault() const;

  const std::string& FilePath() const { return path_; }
  const std::string& KeyPath() const { return keyPath_; }

 private:
  std::string keyPath_;
  std::string path_;
};

// The user's configuration folder, without a trailing "/".
std::string UserConfigFolder();

// Imports a registry file of the desktop's registry editor ("REGEDIT4" or
// "Windows Registry Editor Version 5.00", in UTF-8, GBK or UTF-16 with its
// byte-order mark) into the store: only values below the store's key path
// (any hive, with or without "Software\") are taken, each sub-key becoming a
// section; string values and dwords (written in decimal) are taken, other
// kinds passed over. The number of values written, or -1 when the file
// cannot be read (a file that is there but is no regular file or cannot be
// read is told to the user; nothing throws).
int ImportRegistryFile(const std::string& path, RegistryStore& store);

}  // namespace ui
