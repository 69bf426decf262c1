#include "ui/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/whole_file.h"
#include "temp_config_home.h"

namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  ui::testing::TempConfigHome home_;
  const std::filesystem::path& folder_ = home_.Folder();
};

TEST_F(RegistryStoreTest, TheKeyPathIsAFileUnderTheConfigurationFolder) {
  ui::RegistryStore store("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(store.FilePath(), (folder_ / "Tolvane/Brennark/Quentara.ini").string());
  EXPECT_EQ(store.GetInt("Settings", "ApplicationLook", -1), -1);
  ASSERT_TRUE(store.SetInt("Settings", "ApplicationLook", 32849));
  ASSERT_TRUE(store.SetString("Settings", "Layout", "行情|委托"));
  ui::RegistryStore again("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(again.GetInt("Settings", "ApplicationLook", -1), 32849);
  EXPECT_EQ(again.GetString("Settings", "Layout", ""), "行情|委托");
}

TEST_F(RegistryStoreTest, ImportTakesStringsAndDwordsBelowTheKeyOnly) {
  const std::string path = WriteFile("Quentara.reg",
                                     "Windows Registry Editor Version 5.00\r\n"
                                     "\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Tolvane\\Brennark\\Quentara\\Settings]\r\n"
                                     "\"ApplicationLook\"=dword:00008050\r\n"
                                     "\"OneNoteTabs\"=dword:00000001\r\n"
                                     "\"Title\"=\"a \\\"quoted\\\" \\\\ text\"\r\n"
                                     "\"Blob\"=hex:01,02\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Tolvane\\Brennark\\Quentara\\Settings\\Grids]\r\n"
                                     "\"Width\"=dword:0000000a\r\n"
                                     "[HKEY_CURRENT_USER\\Software\\Other\\Program]\r\n"
                                     "\"ApplicationLook\"=dword:00000001\r\n");
  ui::RegistryStore store("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(ui::ImportRegistryFile(path, store), 4);
  EXPECT_EQ(store.GetInt("Settings", "ApplicationLook", -1), 32848);
  EXPECT_EQ(store.GetInt("Settings", "OneNoteTabs", -1), 1);
  EXPECT_EQ(store.GetString("Settings", "Title", ""), "a \"quoted\" \\ text");
  EXPECT_EQ(store.GetString("Settings", "Blob", "none"), "none");
  EXPECT_EQ(store.GetInt("Settings\\Grids", "Width", -1), 10);
}

TEST_F(RegistryStoreTest, AUtf16FileImportsAndAMissingFileIsReported) {
  const std::string ascii =
      "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Tolvane\\Brennark\\Quentara\\Settings]\r\n"
      "\"OneNoteTabs\"=dword:00000000\r\n";
  std::string utf16 = "\xFF\xFE";
  for (const char c : ascii) {
    utf16 += c;
    utf16 += '\0';
  }
  ui::RegistryStore store("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(ui::ImportRegistryFile(WriteFile("wide.reg", utf16), store), 1);
  EXPECT_EQ(store.GetInt("Settings", "OneNoteTabs", -1), 0);
  EXPECT_EQ(ui::ImportRegistryFile((folder_ / "missing.reg").string(), store), -1);
}

// A folder or a FIFO where the registry file to import should be: the
// import is skipped, told to the user, and nothing throws or waits.
TEST_F(RegistryStoreTest, AnImportFromAFolderOrAFifoIsSkippedAndTold) {
  std::filesystem::create_directory(folder_ / "folder.reg");
  ::mkfifo((folder_ / "fifo.reg").c_str(), 0600);
  std::vector<std::string> notes;
  platform::SetFileNoteListener([&](std::string_view text) {
    if (text.find(folder_.string()) != std::string_view::npos) notes.emplace_back(text);
  });
  ui::RegistryStore store("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(ui::ImportRegistryFile((folder_ / "folder.reg").string(), store), -1);
  EXPECT_EQ(ui::ImportRegistryFile((folder_ / "fifo.reg").string(), store), -1);
  platform::SetFileNoteListener({});
  EXPECT_EQ(notes.size(), 2u);
}

// A registry file the user made read-only, or a folder in its place, is
// left as it is, and the user is told that the settings cannot be saved.
TEST_F(RegistryStoreTest, ARegistryFileThatTakesNoWritingIsLeftAsItIsAndSaysSo) {
  ui::RegistryStore store("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(store.SavingFault(), "");
  ASSERT_TRUE(store.SetInt("Settings", "ApplicationLook", 1));
  EXPECT_EQ(store.SavingFault(), "");
  std::filesystem::permissions(store.FilePath(), std::filesystem::perms::owner_read);
  EXPECT_NE(store.SavingFault().find(store.FilePath()), std::string::npos);
  EXPECT_FALSE(store.SetInt("Settings", "ApplicationLook", 2));
  EXPECT_EQ(store.GetInt("Settings", "ApplicationLook", -1), 1);

  std::filesystem::remove(store.FilePath());
  std::filesystem::create_directory(store.FilePath());
  EXPECT_NE(store.SavingFault().find(store.FilePath()), std::string::npos);
  EXPECT_FALSE(store.SetInt("Settings", "ApplicationLook", 2));
  EXPECT_EQ(store.GetInt("Settings", "ApplicationLook", -1), -1);
}

// The file is kept within its bound: one found past it, at the start or in
// the place of the file later, is set aside whole with a note naming it, and
// the values go to a fresh file; a value that would take the file past it is
// refused, the file left as it was, and the user told once.
TEST_F(RegistryStoreTest, AFilePastItsBoundIsSetAsideAndNoWriteTakesItPast) {
  std::vector<std::string> notes;
  platform::SetFileNoteListener([&](std::string_view text) { notes.emplace_back(text); });
  ui::RegistryStore store("Tolvane\\Brennark\\Quentara");
  std::filesystem::create_directories(std::filesystem::path(store.FilePath()).parent_path());
  const std::string large = "[Junk]\nk=" + std::string(ui::kRegistryFileMaxBytes, 'x') + "\n";
  const auto asides = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(store.FilePath()).parent_path())) {
      if (entry.path().filename().string().starts_with("Quentara.ini.damaged-")) found.push_back(entry.path());
    }
    return found;
  };

  std::ofstream(store.FilePath(), std::ios::binary) << large;
  store.CheckFile();
  EXPECT_FALSE(std::filesystem::exists(store.FilePath()));
  ASSERT_EQ(asides().size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(asides()[0]), large.size());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("窗口布局文件 " + store.FilePath() + " 过大"), std::string::npos) << notes[0];
  std::filesystem::remove(asides()[0]);

  // Put in its place while the program runs: the next value sets it aside.
  std::ofstream(store.FilePath(), std::ios::binary) << large;
  ASSERT_TRUE(store.SetString("Settings", "Layout", "abc"));
  EXPECT_EQ(asides().size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(store.FilePath()), std::string("[Settings]\nLayout=abc\n").size());
  EXPECT_EQ(notes.size(), 2u);

  EXPECT_FALSE(store.SetString("Settings", "Layout", std::string(ui::kRegistryFileMaxBytes, 'y')));
  EXPECT_EQ(store.GetString("Settings", "Layout", ""), "abc");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NE(notes[2].find("未保存"), std::string::npos) << notes[2];
  platform::SetFileNoteListener({});
}

// Random bytes where the layout belongs: set aside, named, and the layout
// read as the default one.
TEST_F(RegistryStoreTest, AFileOfRandomBytesIsSetAsideAndNamed) {
  std::vector<std::string> notes;
  platform::SetFileNoteListener([&](std::string_view text) { notes.emplace_back(text); });
  ui::RegistryStore store("Tolvane\\Brennark\\Quentara");
  std::filesystem::create_directories(std::filesystem::path(store.FilePath()).parent_path());
  std::ofstream(store.FilePath(), std::ios::binary) << "[Settings]\nApplicationLook=32849\n\x8F\x02\xC4";
  store.CheckFile();
  platform::SetFileNoteListener({});
  EXPECT_EQ(store.GetInt("Settings", "ApplicationLook", -1), -1);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("窗口布局文件 " + store.FilePath() + " 已损坏"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("已改名为"), std::string::npos) << notes[0];
}

}  // namespace
