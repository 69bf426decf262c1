/*
 * Tests the settings-file functions: reading strings and integers, writing, deleting keys and
 * sections, replacing whole sections and checking a file before it is loaded. The fixture gives
 * each test a fresh temporary folder holding settings.ini. Its Put writes raw bytes and Contents
 * reads them back raw, so CR, NUL and GBK bytes compare byte for byte. Most tests loop over a
 * table of cases, rewriting the file each time. Some fork children, change the umask, the program
 * folder or the file note listener, and set them back.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/testing/temporary_folder.h"

namespace {

using namespace std::string_literals;

class IniFileTest : public ::testing::Test {
 protected:
  // Binary mode, so "\r\n" and NUL bytes are written exactly as given.
  void Put(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Declared first because folder_ and path_ are initialised from it.
  const platform_testing::TemporaryFolder temporary_{"ini"};
  const std::string folder_ = temporary_.Path();
  const std::string path_ = temporary_.PathOf("settings.ini");
};

struct ReadCase {
  const char* what;
  std::string file;
  const char* section;
  const char* key;
  std::string expected;  // "<default>" when the default comes back
};

TEST_F(IniFileTest, ReadsStringsWithDefaultsAcrossWellFormedAndMalformedFiles) {
  // A 1 MiB line checks that line length has no fixed bound.
  const std::string longLine(1 << 20, 'x');
  // Names fold only ASCII case: a GBK trail byte 0x41 is not taken as 0x61, and a trail byte 0x5D
  // does not close a header. The first matching section and the first matching key win. Values
  // lose their surrounding blanks, and the "s" literals keep NUL bytes in the data.
  const ReadCase cases[] = {
      {"names ignore ASCII case", "[Login]\nSaveUser=1\n", "LOGIN", "saveuser", "1"},
      {"missing key", "[Login]\nSaveUser=1\n", "Login", "Other", "<default>"},
      {"missing section", "[Login]\nSaveUser=1\n", "Proxy", "SaveUser", "<default>"},
      {"present and empty", "[Login]\nSaveUser=\n", "Login", "SaveUser", ""},
      {"only blanks after =", "[Login]\nSaveUser = \t\n", "Login", "SaveUser", ""},
      {"blanks around key and value", "[Login]\n  SaveUser  =  a b  \n", "Login", "SaveUser", "a b"},
      {"GBK section, key and value", "[委托参数]\n价格档位=一二三\n", "委托参数", "价格档位", "一二三"},
      {"second GBK byte 0x41 is not 0x61", "[s]\n\x81\x41=1\n", "s", "\x81\x61", "<default>"},
      {"second GBK byte 0x5D is no closing bracket", "[\x81\x5D]\nk=1\n", "\x81\x5D", "k", "1"},
      {"first of two sections", "[s]\nk=1\n[S]\nk=2\nj=3\n", "s", "j", "<default>"},
      {"first of two keys", "[s]\nk=1\nK=2\n", "s", "k", "1"},
      {"key before any section", "k=1\n[s]\n", "s", "k", "<default>"},
      {"key of the next section", "[s]\n[t]\nk=1\n", "s", "k", "<default>"},
      {"comment line", "[s]\n;k=1\n  ; k=2\n", "s", "k", "<default>"},
      {"header with a note after it", "[s] ; note\nk=1\n", "s", "k", "1"},
      {"CRLF line endings", "[s]\r\nk=v\r\n", "s", "k", "v"},
      {"last line without a line break", "[s]\nk=v", "s", "k", "v"},
      {"value with = inside", "[s]\nk=a=b\n", "s", "k", "a=b"},
      {"unclosed header is passed over", "[s]\n[broken\nk=1\n", "s", "k", "1"},
      {"line without =", "[s]\ngarbage\nk=1\n", "s", "k", "1"},
      {"empty key", "[s]\n=v\nk=1\n", "s", "k", "1"},
      {"NUL bytes in a line", "[s]\nbad\0line\nk=1\n"s, "s", "k", "1"},
      {"NUL bytes in a value", "[s]\nk=a\0b\n"s, "s", "k", "a\0b"s},
      {"very long line", "[s]\n" + longLine + "\nk=1\n", "s", "k", "1"},
      {"very long value", "[s]\nk=" + longLine + "\n", "s", "k", longLine},
      {"truncated header", "[s", "s", "k", "<default>"},
      {"truncated key", "[s]\nk", "s", "k", "<default>"},
      {"empty file", "", "s", "k", "<default>"},
  };
  for (const ReadCase& c : cases) {
    Put(c.file);
    EXPECT_EQ(platform::ReadIniString(path_, c.section, c.key, "<default>"), c.expected) << c.what;
  }
  // A missing file and a folder at the path both give the default.
  EXPECT_EQ(platform::ReadIniString(folder_ + "/missing.ini", "s", "k", "<default>"), "<default>");
  EXPECT_EQ(platform::ReadIniString(folder_, "s", "k", "<default>"), "<default>") << "a folder";
}

// Leading digits are read and the rest ignored, so "12abc" gives 12 and "0x10" gives 0. A sign
// with no digits, "+-1" and a value past the int range all give the default. Names are matched as
// "S" and "N" against "[s]" and "n".
TEST_F(IniFileTest, ReadsIntegersFromLeadingDigitsAndGivesTheDefaultForNonNumbers) {
  struct Case {
    const char* line;
    int expected;
  };
  const Case cases[] = {
      {"n=12abc", 12},
      {"n=-3", -3},
      {"n=+7", 7},
      {"n=  42  ", 42},
      {"n=0x10", 0},
      {"n=2147483647", INT_MAX},
      {"n=-2147483648", INT_MIN},
      {"n=", -99},
      {"n=abc", -99},
      {"n=-", -99},
      {"n=+-1", -99},
      {"n=99999999999", -99},
      {"other=5", -99},
  };
  for (const Case& c : cases) {
    Put("[s]\n"s + c.line + "\n");
    EXPECT_EQ(platform::ReadIniInt(path_, "S", "N", -99), c.expected) << c.line;
  }
}

struct WriteCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST_F(IniFileTest, WritesChangeOnlyTheirKeyAndKeepTheRestByteForByte) {
  // An existing line is edited in place, keeping the blanks around its value. A new key goes after
  // the section's last key, before the blank line and comment that lead into the next section. New
  // lines take the file's own line endings; an empty file gets "\n".
  const WriteCase cases[] = {
      {"value replaced in place", ";top\r\n[A]\r\nk = old \r\n\r\n[B]\r\nk=b\r\n", "A", "k", "new",
       ";top\r\n[A]\r\nk = new \r\n\r\n[B]\r\nk=b\r\n"},
      {"file's spelling of the names kept", "[Login]\nSaveUser=0\n", "LOGIN", "saveuser", "1", "[Login]\nSaveUser=1\n"},
      {"only the first of two keys", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
      {"new key after the section's last key", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "A", "z", "3",
       "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
      {"new key under a bare header", "[A]\n[B]\n", "A", "k", "v", "[A]\nk=v\n[B]\n"},
      {"new key after a last line without a break", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"new section at the end", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
      {"new lines end as the file's do", "[A]\r\nx=1\r\n", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"GBK names and value", "", "委托参数", "价格档位", "一二三", "[委托参数]\n价格档位=一二三\n"},
      {"empty value", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
      {"malformed lines kept", "[A]\nbad\0line\n[broken\nx=1\n"s, "A", "x", "2", "[A]\nbad\0line\n[broken\nx=2\n"s},
  };
  for (const WriteCase& c : cases) {
    Put(c.before);
    EXPECT_TRUE(platform::WriteIniString(path_, c.section, c.key, c.value)) << c.what;
    EXPECT_EQ(Contents(), c.after) << c.what;
    // Each write must also read back as written.
    EXPECT_EQ(platform::ReadIniString(path_, c.section, c.key, "<default>"), c.value) << c.what;
  }
}

TEST_F(IniFileTest, WriteCreatesTheFileButNotItsFolder) {
  EXPECT_TRUE(platform::WriteIniString(path_, "Login", "SaveUser", "1"));
  EXPECT_EQ(Contents(), "[Login]\nSaveUser=1\n");

  const std::string nested = folder_ + "/Config/Configs.ini";
  // A file whose folder is missing is not written, and the folder is not made.
  EXPECT_FALSE(platform::WriteIniString(nested, "Login", "SaveUser", "1"));
  EXPECT_FALSE(platform::PathExists(folder_ + "/Config"));
}

TEST_F(IniFileTest, PathsResolveAgainstTheProgramFolder) {
  platform::SetProgramFolder(folder_);
  ASSERT_TRUE(platform::MakeDirectory(folder_ + "/Config"));
  // A Windows-style relative path is taken from the program folder, for writing and reading alike.
  EXPECT_TRUE(platform::WriteIniString("\\Config\\Configs.ini", "Login", "SaveUser", "1"));
  EXPECT_EQ(platform::ReadIniString(folder_ + "/Config/Configs.ini", "Login", "SaveUser", ""), "1");
  EXPECT_EQ(platform::ReadIniInt(".\\Config\\Configs.ini", "Login", "SaveUser", 0), 1);
  platform::SetProgramFolder("");
}

TEST_F(IniFileTest, RefusesWritesThatWouldNotReadBackAndLeavesTheFileAlone) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // Refused: an empty section, or one holding "]", a leading blank or a line break. Also an empty
  // key, or one holding "=", starting with ";" or "[", or ending in a blank or CR. Also a value
  // holding CR or LF. Every refusal leaves the file as it was.
  const Case cases[] = {
      // clang-format off
      {"", "k", "v"},   {"A]", "k", "v"}, {" A", "k", "v"}, {"A\n", "k", "v"}, {"A", "", "v"},    {"A", "k=1", "v"},
      {"A", ";k", "v"}, {"A", "[k", "v"}, {"A", "k ", "v"}, {"A", "k\r", "v"}, {"A", "k", "v\n"}, {"A", "k", "v\r"},
      // clang-format on
      // A lone GBK lead byte at the end would take the header's "]" as its
      // second half.
      {"A\xB4", "k", "v"},
  };
  const std::string before = "[A]\nk=old\n";
  for (const Case& c : cases) {
    Put(before);
    EXPECT_FALSE(platform::WriteIniString(path_, c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(Contents(), before);
  }
}

TEST_F(IniFileTest, WriteFailsWithoutHarmWhenTheFileCannotBeRead) {
  ASSERT_TRUE(platform::MakeDirectory(path_));
  // The path is a folder, so the write fails and the folder is still there.
  EXPECT_FALSE(platform::WriteIniString(path_, "A", "k", "v"));
  EXPECT_TRUE(platform::IsDirectory(path_));
}

TEST_F(IniFileTest, WriteKeepsPermissionsAndLeavesNoTemporaryFile) {
  Put("[A]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  EXPECT_TRUE(platform::WriteIniString(path_, "A", "k", "2"));
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Only settings.ini is left, so the write's temporary file was renamed or removed.
  const auto entries = platform::ListDirectory(folder_, "*");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "settings.ini");
}

TEST_F(IniFileTest, AFileWrittenForTheFirstTimeIsTheOwnersAlone) {
  EXPECT_TRUE(platform::WriteIniString(path_, "Proxy", "UserPwd", "secret"));
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // A file made by its first write has mode 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A process that is gone: a child that has ended and been waited for.
pid_t DeadProcess() {
  // The child ends at once with _exit, skipping the test framework's exit handlers; the parent
  // then reaps it, so the pid no longer belongs to a running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(IniFileTest, AWriteRemovesTheTemporaryFilesOfWritersThatDiedAndNoOtherFile) {
  Put("[A]\nk=1\n");
  const std::string dead = std::to_string(DeadProcess());
  const std::vector<std::string> stale = {"settings.ini." + dead + ".0.tmp", "settings.ini." + dead + ".17.tmp"};
  // Kept: names whose pid still runs or is this process, another file's names, and names of any
  // other shape.
  const std::vector<std::string> kept = {
      "settings.ini." + std::to_string(::getppid()) + ".3.tmp",  // its writer still runs
      "settings.ini." + std::to_string(::getpid()) + ".99.tmp",  // this process's own
      "other.ini." + dead + ".0.tmp",                            // another file's
      "settings.ini." + dead + ".tmp",                           // not a temporary name
      "settings.ini.x." + dead + ".0.tmp",
      "settings.ini." + dead + ".0.tmp.bak",
  };
  for (const std::string& name : stale) std::ofstream(folder_ + "/" + name) << "half";
  for (const std::string& name : kept) std::ofstream(folder_ + "/" + name) << "other";

  EXPECT_TRUE(platform::WriteIniString(path_, "A", "k", "2"));
  std::vector<std::string> names;
  for (const auto& entry : platform::ListDirectory(folder_, "*")) names.push_back(entry.name);
  std::vector<std::string> expected = kept;
  expected.push_back("settings.ini");
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  // Both lists are sorted so only the set of names is compared.
  EXPECT_EQ(names, expected);
}

TEST_F(IniFileTest, AWriteKilledMidwayLeavesATemporaryAsClosedAsItsTargetThatTheNextWriteRemoves) {
  Put("[A]\nk=1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  const mode_t mask = ::umask(022);  // a umask that leaves new files open to every reader
  // 32 MiB keeps each temporary file on disk long enough to be seen before it is renamed.
  const std::string contents(32 << 20, 'x');
  std::string leftover;
  // Killed while its temporary file is being written; a write that won the
  // race is tried again.
  for (int attempt = 0; attempt < 20 && leftover.empty(); ++attempt) {
    const pid_t writer = ::fork();
    if (writer == 0) {
      // The child writes in a loop until it is killed; it never reaches the test's own code again.
      for (;;) platform::WriteFileAtomically(path_, contents);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (leftover.empty() && std::chrono::steady_clock::now() < deadline)
      for (const auto& entry : platform::ListDirectory(folder_, "*.tmp")) leftover = entry.name;
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // If the temporary file was renamed before the kill landed, the race was lost and is tried
    // again, up to 20 times.
    if (!std::filesystem::exists(folder_ + "/" + leftover)) leftover.clear();
  }
  ::umask(mask);
  ASSERT_FALSE(leftover.empty()) << "no write was caught mid-way";

  struct stat info {};
  ASSERT_EQ(::stat((folder_ + "/" + leftover).c_str(), &info), 0);
  // Even with umask 022, the temporary file must carry the target's 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the secret being written was open to others";
  // The killed writer's pid is gone, so this write removes its leftover.
  EXPECT_TRUE(platform::WriteIniString(path_, "A", "k", "2"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/" + leftover));
  EXPECT_TRUE(platform::ListDirectory(folder_, "*.tmp").empty());
}

TEST_F(IniFileTest, DeletesKeysAndSectionsKeepingTheRest) {
  const std::string before = ";top\n[A]\nx=1\n; note\ny=2\n\n[B]\nz=3\n[C]\nw=4";
  Put(before);
  // Names match regardless of case, and the comment after the deleted key stays.
  EXPECT_TRUE(platform::DeleteIniKey(path_, "a", "X"));
  EXPECT_EQ(Contents(), ";top\n[A]\n; note\ny=2\n\n[B]\nz=3\n[C]\nw=4");
  EXPECT_TRUE(platform::DeleteIniKey(path_, "A", "missing"));
  // The header and its keys go, up to the next header; the blank line before them belongs to [A]
  // and stays.
  EXPECT_TRUE(platform::DeleteIniSection(path_, "b"));
  EXPECT_EQ(Contents(), ";top\n[A]\n; note\ny=2\n\n[C]\nw=4");
  EXPECT_TRUE(platform::DeleteIniSection(path_, "C"));
  // The last section, whose last line had no line break, goes entirely.
  EXPECT_EQ(Contents(), ";top\n[A]\n; note\ny=2\n\n");
  EXPECT_TRUE(platform::DeleteIniSection(path_, "missing"));
  // Deleting from a missing file succeeds and creates nothing.
  EXPECT_TRUE(platform::DeleteIniKey(folder_ + "/missing.ini", "A", "x"));
  EXPECT_FALSE(platform::PathExists(folder_ + "/missing.ini")) << "nothing to delete creates no file";
}

TEST_F(IniFileTest, ConcurrentWritesToOneFileKeepEveryKey) {
  constexpr int kKeysPerThread = 40;
  std::vector<std::thread> writers;
  // Four threads write 40 keys each, two threads per section, 160 keys in all. Every key reading
  // back shows that no write was lost to another's read, change and write.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([this, t] {
      for (int i = 0; i < kKeysPerThread; ++i) {
        platform::WriteIniString(path_, "S" + std::to_string(t % 2), "k" + std::to_string(t) + "_" + std::to_string(i),
                                 std::to_string(i));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < kKeysPerThread; ++i) {
      const std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
      EXPECT_EQ(platform::ReadIniInt(path_, "S" + std::to_string(t % 2), key, -1), i) << key;
    }
  }
}

// A whole section in one replacement: the other sections stay byte for
// byte, the section holds exactly the keys given, and a key that would not
// read back leaves the file as it was.
TEST_F(IniFileTest, ASectionIsWrittenWholeInOneReplacement) {
  Put("; head\r\n[Keep]\r\na=1\r\n[Variety]\r\nold=x\r\n[Tail]\r\nb=2\r\n");
  // The old section is removed and a new one appended at the end, spelled as given ("variety"). It
  // uses the file's CRLF endings and lists its keys in the order given.
  ASSERT_TRUE(platform::WriteIniSection(path_, "variety", {{"cu2701", "1|2"}, {"m2705", "3"}}));
  EXPECT_EQ(Contents(), "; head\r\n[Keep]\r\na=1\r\n[Tail]\r\nb=2\r\n[variety]\r\ncu2701=1|2\r\nm2705=3\r\n");
  EXPECT_EQ(platform::ReadIniString(path_, "Variety", "old", "gone"), "gone");
  EXPECT_EQ(platform::ReadIniString(path_, "Variety", "m2705", ""), "3");

  const std::string before = Contents();
  // A key with "=", or a value with a line break, refuses the whole section and leaves the file
  // unchanged.
  EXPECT_FALSE(platform::WriteIniSection(path_, "variety", {{"ok", "1"}, {"bad=key", "2"}}));
  EXPECT_FALSE(platform::WriteIniSection(path_, "variety", {{"ok", "line\nbreak"}}));
  EXPECT_EQ(Contents(), before);
  // No keys removes the section.
  ASSERT_TRUE(platform::WriteIniSection(path_, "variety", {}));
  EXPECT_EQ(Contents(), "; head\r\n[Keep]\r\na=1\r\n[Tail]\r\nb=2\r\n");
  const std::string absent = folder_ + "/absent.ini";
  ASSERT_TRUE(platform::WriteIniSection(absent, "variety", {}));
  // Writing no keys to a missing file creates nothing.
  EXPECT_FALSE(platform::PathExists(absent));
}

// A settings file is checked before it is loaded: one past its bound or of
// bytes that no text holds is set aside whole and named to the user; its
// keys read as defaults, and the next write makes a fresh file. A file that
// reads as text stays as it is, whatever lines it holds.
TEST_F(IniFileTest, AFileOfNoTextOrPastItsBoundIsSetAsideAndNamed) {
  const struct {
    const char* what;
    std::string file;
    std::size_t maxBytes;
    // The "0x01" case names the tenth byte, counting from one: the eight bytes of "[s]\nk=1\n",
    // then 0x93, then 0x01, which no GBK pair holds.
    const char* told;  // part of the note; "" when the file is usable
  } cases[] = {
      {"settings", "[s]\r\nk=1\r\n", 64, ""},
      {"lines that are neither keys nor headers", "[s]\ngarbage\n[broken\nk=1\n", 64, ""},
      {"GBK text", "[委托参数]\n价格档位=一二三\n", 64, ""},
      {"random bytes", "[s]\nk=1\n\x93\x01\xFE", 64, "第 10 个字节是 0x01"},
      {"a zero byte", "[s]\nk=a\0b\n"s, 64, "0x00"},
      {"past its bound", "[s]\nk=" + std::string(100, 'x') + "\n", 64, "过大"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied so set-aside copies from an earlier case are not counted again.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    Put(c.file);
    std::vector<std::string> notes;
    platform::SetFileNoteListener([&](std::string_view text) { notes.emplace_back(text); });
    const std::string note = platform::CheckIniFile(path_, "设置文件", c.maxBytes);
    // The listener is cleared so notes from later tests go to stderr, not to this vector.
    platform::SetFileNoteListener({});
    const std::vector<platform::DirectoryEntry> entries = platform::ListDirectory(folder_, "settings.ini.damaged-*");
    // A usable file gives no note, stays byte for byte as it was and is not set aside.
    if (*c.told == '\0') {
      EXPECT_EQ(note, "");
      EXPECT_TRUE(notes.empty());
      EXPECT_EQ(Contents(), c.file);
      EXPECT_TRUE(entries.empty());
      continue;
    }
    ASSERT_EQ(notes.size(), 1u);
    // The returned note and the one told to the listener are the same single text.
    EXPECT_EQ(note, notes[0]);
    EXPECT_NE(notes[0].find("设置文件 " + path_), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(c.told), std::string::npos) << notes[0];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(notes[0].find(entries[0].name), std::string::npos) << "where it went";
    std::ifstream aside(folder_ + "/" + entries[0].name, std::ios::binary);
    // The set-aside copy holds the original bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.file);
    // With the file moved aside, keys read as defaults. The next write then makes a fresh file
    // with "\n" line endings.
    EXPECT_EQ(platform::ReadIniString(path_, "s", "k", "<default>"), "<default>");
    ASSERT_TRUE(platform::WriteIniString(path_, "s", "k", "2"));
    EXPECT_EQ(Contents(), "[s]\nk=2\n");
  }
  // A missing file is not a fault here: no note and no text.
  EXPECT_EQ(platform::CheckIniFile(folder_ + "/missing.ini", "设置文件"), "");
}

}  // namespace
