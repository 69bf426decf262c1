// File names, the switch to a new day or part, the clean-up of old files and
// the viewer.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "logfile/testing/log_files.h"
#include "platform/whole_file.h"

using namespace logfile_testing;

namespace {

class LogNaming : public LogFolderTest {
 protected:
  // A fresh log each time, so the name shows only what SetFileMode derives from the folder's
  // contents.
  std::string NameAfterSetFileMode(unsigned dateMode = 7) {
    TestLog log;
    EXPECT_EQ(log.SetFileMode(".\\Log", "Q_", ".wqz", dateMode, 30), 1);
    return log.GetFileName();
  }
  std::vector<std::string> FilesInLogFolder() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(LogFolder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(LogNaming, NameIsTheAbsoluteFolderPrefixDateAndExtension) {
  // On 5 March 2026 modes 7, 6, 1 and 0 give the full date, year and month, day alone, and no
  // date.
  EXPECT_EQ(NameAfterSetFileMode(), PathOf("Q_20260305.wqz"));
  EXPECT_TRUE(std::filesystem::is_directory(LogFolder()));
  EXPECT_EQ(NameAfterSetFileMode(6), PathOf("Q_202603.wqz"));
  EXPECT_EQ(NameAfterSetFileMode(1), PathOf("Q_05.wqz"));
  EXPECT_EQ(NameAfterSetFileMode(0), PathOf("Q_.wqz"));

  TestLog absolute;
  // An absolute folder is used as given, and its missing parents a and b are created.
  ASSERT_EQ(absolute.SetFileMode((folder_ + "/a/b/").c_str(), "", ".log", 7, 0), 1);
  EXPECT_EQ(absolute.GetFileName(), folder_ + "/a/b/20260305.log");
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/a/b"));
}

TEST_F(LogNaming, TheDaysHighestExistingPartIsContinued) {
  struct Case {
    std::vector<std::string> files;
    std::string name;
  };
  // No files gives the plain name; parts 000 and 003 give 003; a plain file, part 012 and another
  // day's 500 give 012.
  const Case cases[] = {
      {{}, "Q_20260305.wqz"},
      {{"Q_20260305-000.wqz", "Q_20260305-003.wqz"}, "Q_20260305-003.wqz"},
      {{"Q_20260305.wqz", "Q_20260305-012.wqz", "Q_20260304-500.wqz"}, "Q_20260305-012.wqz"},
      // Not a part number: too few or many digits, letters, a missing dash.
      {{"Q_20260305-3.wqz", "Q_20260305-0042.wqz", "Q_20260305-04x.wqz", "Q_20260305007.wqz"}, "Q_20260305.wqz"},
      // The extension is cut where it first occurs.
      {{"Q_20260305-007.wqz.bak.wqz"}, "Q_20260305-007.wqz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(LogFolder());
    for (const std::string& file : c.files) Touch(file);
    EXPECT_EQ(NameAfterSetFileMode(), PathOf(c.name));
  }
  std::filesystem::remove_all(LogFolder());
  // A directory with a part name is skipped, so the plain name is kept.
  std::filesystem::create_directories(PathOf("Q_20260305-009.wqz"));  // folders do not count
  EXPECT_EQ(NameAfterSetFileMode(), PathOf("Q_20260305.wqz"));
}

TEST_F(LogNaming, OverlongSettingsAreRefused) {
  TestLog log;
  // One character over each limit is refused; exactly at the limits is accepted.
  EXPECT_EQ(log.SetFileMode(std::string(260, 'd').c_str(), "Q_", ".wqz", 7, 30), 0);
  EXPECT_EQ(log.SetFileMode(".\\Log", std::string(50, 'p').c_str(), ".wqz", 7, 30), 0);
  EXPECT_EQ(log.SetFileMode(".\\Log", "Q_", std::string(20, 'e').c_str(), 7, 30), 0);
  EXPECT_EQ(log.SetFileMode(".\\Log", std::string(49, 'p').c_str(), std::string(19, 'e').c_str(), 7, 30), 1);
}

TEST_F(LogNaming, NewSettingsOnTheSameDayNameANewFile) {
  TestLog log;
  ASSERT_EQ(log.SetFileMode(".\\Log", "Q_", ".wqz", 7, 30), 1);
  // Changed settings clear the date part, so the name is computed afresh for the new folder and
  // prefix.
  ASSERT_EQ(log.SetFileMode(".\\Other", "R_", ".wqz", 7, 30), 1);
  EXPECT_EQ(log.GetFileName(), folder_ + "/Other/R_20260305.wqz");
}

TEST_F(LogNaming, NewDaySwitchesAtTheNextWrite) {
  // One second before midnight; the 20 ms advance reaches the next day, and the next write notices
  // it through CheckFileName.
  SetNow(At(2026, 3, 5, 23, 59, 59), 5000990);
  TestLog log;
  OpenWriter(log);
  log.WriteLog(0, "before midnight");
  Advance(At(2026, 3, 6, 0, 0, 0), 20);
  log.WriteLog(0, "after midnight");
  EXPECT_EQ(log.GetFileName(), PathOf("Q_20260306.wqz"));
  log.CloseLogFile();

  // The record written on opening stays in the old day's file, and the one written on closing goes
  // to the new one.
  EXPECT_EQ(TextsReadBack(PathOf("Q_20260305.wqz")), (std::vector<std::string>{"启动日志。", "before midnight"}));
  EXPECT_EQ(TextsReadBack(PathOf("Q_20260306.wqz")), (std::vector<std::string>{"after midnight", "关闭日志。"}));
  const std::vector<std::uint8_t> next = ReadBytes(PathOf("Q_20260306.wqz"));
  EXPECT_EQ(next.size(), 10240u);
  EXPECT_EQ(KeyOf(next), KeyOf(ReadBytes(PathOf("Q_20260305.wqz"))));  // the key stays with the object
}

TEST_F(LogNaming, SwitchToAnExistingFileGoesOnWithItsRecords) {
  SetNow(At(2026, 3, 6), 7000000);
  {
    // This session closes at the end of its scope, leaving the 6th with the opening record, "kept"
    // and the closing record.
    TestLog earlier;  // another session already wrote the 6th
    OpenWriter(earlier);
    earlier.WriteLog(0, "kept");
  }
  SetNow(At(2026, 3, 5, 23, 59, 59), 5000990);
  TestLog log;
  OpenWriter(log);
  // Settings made before the switch must still hold after it: application 9 writes, and WriteData
  // stays disabled.
  ASSERT_EQ(log.AddAppName(9, "会话"), 1);
  ASSERT_EQ(log.EnableWrite(11, 0), 1);
  Advance(At(2026, 3, 6, 0, 0, 0), 20);
  ASSERT_EQ(log.WriteLog(0, "continued"), 1);
  EXPECT_EQ(log.GetFileName(), PathOf("Q_20260306.wqz"));
  EXPECT_EQ(log.WriteLog(9, "own application"), 1);
  EXPECT_EQ(log.WriteData("off", 3), 1);  // still disabled: not written
  log.CloseLogFile();

  // The existing file's three records come first; the switch itself adds no opening record.
  EXPECT_EQ(
      TextsReadBack(PathOf("Q_20260306.wqz")),
      (std::vector<std::string>{"启动日志。", "kept", "关闭日志。", "continued", "own application", "关闭日志。"}));
  EXPECT_TRUE(messages_.empty());
}

// The day's file is damaged: it is set aside with its bytes and the day
// goes on in a new one, without a box that would stop the writer.
TEST_F(LogNaming, SwitchToADamagedFileSetsItAsideAndGoesOnInANewOne) {
  Touch("Q_20260306.wqz");
  // 600 bytes of one repeated value, which no sound log file holds.
  WriteBytes(PathOf("Q_20260306.wqz"), std::vector<std::uint8_t>(600, 0x55));
  SetNow(At(2026, 3, 5, 23, 59, 59), 5000990);
  TestLog log;
  OpenWriter(log);
  Advance(At(2026, 3, 6, 0, 0, 0), 20);
  EXPECT_EQ(log.WriteLog(0, "written"), 1);
  log.CloseLogFile();
  EXPECT_TRUE(messages_.empty());
  // The set-aside file keeps exactly the damaged bytes, while the new file has only this session's
  // records after the switch.
  EXPECT_EQ(ReadBytes(SetAsideOf(PathOf("Q_20260306.wqz"))), std::vector<std::uint8_t>(600, 0x55));
  EXPECT_EQ(TextsReadBack(PathOf("Q_20260306.wqz")), (std::vector<std::string>{"written", "关闭日志。"}));
  EXPECT_EQ(TextsReadBack(PathOf("Q_20260305.wqz")), std::vector<std::string>{"启动日志。"});
}

// With a roll-over size of 20000, two 9000-byte records take the file to 20480 bytes, so the third
// write moves on: no part goes to 000, 041 to 042, and 999 stays.
TEST_F(LogNaming, FileBeyondTheRollOverSizeGoesOnInTheNextPart) {
  struct Case {
    std::string existing;  // the day's highest part before opening
    std::string first;
    std::string next;
  };
  const Case cases[] = {
      {"", "Q_20260305.wqz", "Q_20260305-000.wqz"},
      {"Q_20260305-041.wqz", "Q_20260305-041.wqz", "Q_20260305-042.wqz"},
      {"Q_20260305-999.wqz", "Q_20260305-999.wqz", "Q_20260305-999.wqz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::filesystem::remove_all(LogFolder());
    if (!c.existing.empty()) Touch(c.existing);
    TestLog log;
    // Set before opening, so the open takes this size.
    log.SetRollOverSize(20000);
    OpenWriter(log);
    ASSERT_EQ(log.GetFileName(), PathOf(c.first));
    const std::string block(9000, 'b');
    log.WriteLog(0, "%s", block.c_str());
    log.WriteLog(0, "%s", block.c_str());  // the file grows to 20480 bytes
    EXPECT_EQ(log.GetFileName(), PathOf(c.first));
    log.WriteLog(0, "next");
    EXPECT_EQ(log.GetFileName(), PathOf(c.next));
    const st_LogHead head = log.Head();
    log.CloseLogFile();
    if (c.first != c.next) {
      // The head is read before closing: the new part holds only "next", one record, in a file of
      // 10240 bytes.
      EXPECT_EQ(head.recordCount, 1u);
      EXPECT_EQ(head.fileSize, 10240u);
      EXPECT_EQ(TextsReadBack(PathOf(c.next)), (std::vector<std::string>{"next", "关闭日志。"}));
      // The first part keeps the opening record and the two blocks; the closing record goes to the
      // new part.
      EXPECT_EQ(TextsReadBack(PathOf(c.first)).size(), 3u);
    } else {
      // Part 999 keeps everything: opening record, two blocks, "next" and closing record.
      EXPECT_EQ(TextsReadBack(PathOf(c.first)).size(), 5u);
    }
  }
}

// A folder bound makes small parts only while it lasts.
TEST_F(LogNaming, ABoundLiftedRestoresThePartSizeChosen) {
  TestLog log;
  log.SetRollOverSize(20000);
  // An 8 MB limit makes parts of an eighth; lifting it brings back 20000, so the three writes move
  // on to part 000.
  ASSERT_EQ(log.SetFolderLimit(8u << 20), 1);  // parts of 1 MB
  ASSERT_EQ(log.SetFolderLimit(0), 1);
  OpenWriter(log);
  const std::string block(9000, 'b');
  log.WriteLog(0, "%s", block.c_str());
  log.WriteLog(0, "%s", block.c_str());
  log.WriteLog(0, "next");
  EXPECT_EQ(log.GetFileName(), PathOf("Q_20260305-000.wqz"));
  log.CloseLogFile();
}

TEST_F(LogNaming, FilesOlderThanTheDaysToKeepAreDeleted) {
  SetNow(At(2026, 3, 31));
  // 31 March minus 30 days puts the cut on 1 March; the older files go, the cut day itself stays.
  const std::vector<std::string> old = {"Q_20260228.wqz", "Q_20260228-004.wqz", "Q_20251231.wqz"};
  const std::vector<std::string> kept = {"Q_20260301.wqz",    // the cut-off day itself
                                         "Q_2026030x.wqz",    // a letter among the digits
                                         "Q_1_20200101.wqz",  // another instance's files
                                         "R_20200101.wqz",   "Q_20200101.txt", "Q_2020.wqz"};
  for (const std::string& name : old) Touch(name);
  for (const std::string& name : kept) Touch(name);
  // A directory that matches the pattern is skipped.
  std::filesystem::create_directories(PathOf("Q_20200102.wqz"));

  TestLog log;
  OpenWriter(log);  // creating the day's file cleans up

  std::vector<std::string> expected = kept;
  expected.push_back("Q_20200102.wqz");
  expected.push_back("Q_20260331.wqz");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesInLogFolder(), expected);
}

TEST_F(LogNaming, CleanUpNeedsAFullDateAndAWriter) {
  SetNow(At(2026, 3, 31));
  Touch("Q_20200101.wqz");
  TestLog log;
  // With 0 days, opening deletes nothing, and a closed log refuses the clean-up.
  ASSERT_EQ(log.SetFileMode(".\\Log", "Q_", ".wqz", 7, 0), 1);  // keeps every file when it opens
  EXPECT_EQ(log.DeleteOutOfDateFiles(30), 0);                   // not open
  ASSERT_EQ(log.OpenLogFile(""), 1);
  EXPECT_EQ(log.DeleteOutOfDateFiles(0), 0);
  EXPECT_TRUE(std::filesystem::exists(PathOf("Q_20200101.wqz")));

  TestLog monthly;
  // Month-only dates give no day to compare, so the clean-up refuses with 0 and keeps the file.
  ASSERT_EQ(monthly.SetFileMode(".\\Log", "M_", ".wqz", 6, 30), 1);
  Touch("M_20200101.wqz");
  ASSERT_EQ(monthly.OpenLogFile(""), 1);
  EXPECT_EQ(monthly.DeleteOutOfDateFiles(30), 0);
  EXPECT_TRUE(std::filesystem::exists(PathOf("M_20200101.wqz")));
  // The daily log is still open to write, so an explicit 30 days deletes the 2020 file.
  EXPECT_EQ(log.DeleteOutOfDateFiles(30), 1);
  EXPECT_FALSE(std::filesystem::exists(PathOf("Q_20200101.wqz")));
}

TEST_F(LogNaming, ViewerFromTheProgramFolderGetsTheFileName) {
  const std::string viewer = folder_ + "/scrivane";
  // The script writes its first argument to a temporary file and renames it, so ".args" appears
  // only when complete.
  std::ofstream(viewer) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
  ::chmod(viewer.c_str(), 0755);
  TestLog log;
  OpenWriter(log);
  ASSERT_EQ(log.ViewLogFile(), 1);
  // Bounded wait for the started program to finish.
  for (int i = 0; i < 500 && !std::filesystem::exists(viewer + ".args"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream args(viewer + ".args");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(args), {}), log.GetFileName());
}

TEST_F(LogNaming, ViewerThatCannotBeStartedIsReported) {
  // An empty search path, with no viewer in the program folder either, leaves the bare name
  // nowhere to be found.
  const std::string emptyPath = folder_ + "/empty";
  std::filesystem::create_directories(emptyPath);
  const std::string savedPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", emptyPath.c_str(), 1);
  TestLog log;
  OpenWriter(log);
  EXPECT_EQ(log.ViewLogFile(), 0);
  ::setenv("PATH", savedPath.c_str(), 1);
  // The message carries the command line with the file name in quotes.
  EXPECT_EQ(messages_, std::vector<std::string>{"执行命令失败: scrivane \"" + log.GetFileName() + "\""});
}

}  // namespace

namespace {

// However the day's file is damaged, the next start sets it aside as it is,
// says which file went where, and writes the day in a new file.
TEST_F(LogNaming, ADamagedFileOfTheDayIsSetAsideAndToldAndANewOneStarted) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    const char* told;  // what the note says of the file
  };
  // Turns fixed content into a damage that overwrites the file with it.
  const auto bytes = [](std::vector<std::uint8_t> content) {
    return [content](const std::string& path) { WriteBytes(path, content); };
  };
  std::vector<std::uint8_t> random(4096);
  // A fixed seed gives the same bytes on every run.
  std::mt19937 generator(41);
  for (std::uint8_t& byte : random) byte = static_cast<std::uint8_t>(generator());
  const Case cases[] = {
      {"cut", [](const std::string& path) { std::filesystem::resize_file(path, 580); }, "已损坏"},
      {"cut in its head", [](const std::string& path) { std::filesystem::resize_file(path, 300); }, "已损坏"},
      {"zeroed head",
       [](const std::string& path) {
         std::vector<std::uint8_t> file = ReadBytes(path);
         std::fill_n(file.begin(), 560, 0);
         WriteBytes(path, file);
       },
       "已损坏"},
      {"random bytes", bytes(random), "已损坏"},
      {"a folder",
       [](const std::string& path) {
         std::filesystem::remove(path);
         std::filesystem::create_directory(path);
       },
       "不是普通文件"},
      {"a FIFO",
       [](const std::string& path) {
         std::filesystem::remove(path);
         ::mkfifo(path.c_str(), 0600);
       },
       "不是普通文件"},
      // The owner's permissions bind no one running as root.
      {"read-only", [](const std::string& path) { ::chmod(path.c_str(), S_IRUSR); }, "无法打开（文件是只读的）"},
      {"unreadable", [](const std::string& path) { ::chmod(path.c_str(), S_IWUSR); }, "无法打开（文件不可读）"},
  };
  int second = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Permission cases cannot fail for root, so they are skipped.
    if (std::string_view(c.told).starts_with("无法打开") && ::geteuid() == 0) continue;
    // A new second per case gives each its own set-aside name and note.
    SetNow(At(2026, 3, 5, 10, 0, ++second));  // each its own aside name and note
    std::string path;
    {
      TestLog log;
      OpenWriter(log);
      log.WriteLog(0, "before the damage");
      path = log.GetFileName();
      log.CloseLogFile();
    }
    c.damage(path);
    std::vector<std::string> notes;
    // Only notes that mention this case's file are kept.
    platform::SetFileNoteListener([&](std::string_view text) {
      if (text.find(path) != std::string_view::npos) notes.emplace_back(text);
    });
    messages_.clear();
    TestLog log;
    OpenWriter(log);
    EXPECT_EQ(log.WriteLog(0, "after"), 1);
    log.CloseLogFile();
    platform::SetFileNoteListener({});
    const std::string aside = SetAsideOf(path);
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(notes.size(), 1u);
    // The note names the file followed by the case's text, and also the place it was set aside.
    EXPECT_NE(notes[0].find(path + " " + c.told), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(aside), std::string::npos);
    // "before the damage" survives only in the set-aside file; the new file starts with an opening
    // record of its own.
    EXPECT_EQ(TextsReadBack(path), (std::vector<std::string>{"启动日志。", "after", "关闭日志。"}));
    // Both files go, so the next case finds no file of the day.
    std::filesystem::remove_all(aside);
    std::filesystem::remove(path);
  }
}

// Another writer's file is no damaged file: it stays where it is.
TEST_F(LogNaming, AFileHeldByAnotherWriterIsNotSetAside) {
  TestLog first;
  OpenWriter(first);
  TestLog second;
  ASSERT_EQ(second.SetFileMode(".\\Log", "Q_", ".wqz", 7, 30), 1);
  // The first writer's flock refuses the second open, and the held file stays where it is.
  EXPECT_EQ(second.OpenLogFile(""), 0);
  EXPECT_EQ(SetAsideOf(first.GetFileName()), "");
  first.CloseLogFile();
}

// A failure of the moment (here no free file handle) fails the open and
// leaves the day's sound file where it is, whole.
TEST_F(LogNaming, AFileThatCannotBeOpenedForAMomentIsNotSetAside) {
  std::string path;
  {
    TestLog log;
    OpenWriter(log);
    log.WriteLog(0, "kept");
    path = log.GetFileName();
    log.CloseLogFile();
  }
  TestLog log;
  ASSERT_EQ(log.SetFileMode(".\\Log", "Q_", ".wqz", 7, 30), 1);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // The descriptor limit is lowered to 256 and then used up on /dev/null, so the log's own open
  // fails for want of a descriptor.
  low.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  const int opened = log.OpenLogFile("");
  // Descriptors and the limit are given back before any assertion can end the test early.
  for (const int fd : held) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(SetAsideOf(path), "");
  // The earlier file is whole, with its opening record, "kept" and its closing record.
  EXPECT_EQ(TextsReadBack(path), (std::vector<std::string>{"启动日志。", "kept", "关闭日志。"}));
}

}  // namespace
