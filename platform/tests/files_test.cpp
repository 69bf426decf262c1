/*
 * Tests the file helpers: wildcard matching, directory listing, path resolution, the instance
 * lock, starting processes, GBK length and display, and owner-only permissions. Each test works in
 * a temporary folder of its own or under the test temp directory. Some change process-wide state,
 * such as the program folder and the umask, and set it back before they end.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/file_permissions.h"
#include "platform/gbk.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/testing/temporary_folder.h"

TEST(Files, MatchesPatternWithQuestionMarksAndStars) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // "?" takes exactly one character and "*" any run, even none, so "" matches "*" and "ac" fails
  // "a?c". Eight question marks need eight characters after "Q_", and "2026" gives only four.
  const Case cases[] = {
      {"Q_20260305.wqz", "Q_20260305*.wqz", true},
      {"Q_20260305-003.wqz", "Q_20260305*.wqz", true},
      {"Q_20260305.txt", "Q_20260305*.wqz", false},
      {"Q_20260305.wqz", "Q_????????*.wqz", true},
      {"Q_2026.wqz", "Q_????????*.wqz", false},
      {"abc", "*", true},
      {"", "*", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"a.b.c", "*.c", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

// Entries come back sorted by name, whatever order the files were made in. A folder that matches
// the pattern is listed and marked, and c.txt is left out.
TEST(Files, ListDirectoryMatchesAndMarksFolders) {
  const platform_testing::TemporaryFolder temporary("platform");
  const std::string& folder = temporary.Path();
  std::ofstream(folder + "/b.wqz") << "x";
  std::ofstream(folder + "/a.wqz") << "x";
  std::ofstream(folder + "/c.txt") << "x";
  ASSERT_TRUE(platform::MakeDirectory(folder + "/d.wqz"));
  const auto entries = platform::ListDirectory(folder, "*.wqz");
  // Three entries: a.wqz, b.wqz and the folder d.wqz.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.wqz");
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[2].name, "d.wqz");
  EXPECT_TRUE(entries[2].isDirectory);
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(platform::ListDirectory(folder + "/missing", "*").empty());
}

// Backslashes become slashes, and both ".\" and a leading "\" are taken from the program folder.
// ".." is collapsed, a trailing separator stays, and an absolute path is left as it is.
TEST(Files, ResolvePathTakesWindowsAndRelativePathsFromTheProgramFolder) {
  platform::SetProgramFolder("/opt/quentara/");
  EXPECT_EQ(platform::ResolvePath(".\\Log"), "/opt/quentara/Log");
  EXPECT_EQ(platform::ResolvePath(".\\Log\\"), "/opt/quentara/Log/");
  EXPECT_EQ(platform::ResolvePath("\\Config\\Configs.ini"), "/opt/quentara/Config/Configs.ini");
  EXPECT_EQ(platform::ResolvePath("Config/../Res/a.wav"), "/opt/quentara/Res/a.wav");
  EXPECT_EQ(platform::ResolvePath("/var/log/x"), "/var/log/x");
  // An empty folder restores the default, so later tests do not inherit the one set here.
  platform::SetProgramFolder("");
  EXPECT_NE(platform::ProgramFolder(), "/opt/quentara");
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases) {
  const platform_testing::TemporaryFolder temporary("platform");
  const std::string& folder = temporary.Path();
  const std::string path = folder + "/Quentara_0.lock";
  platform::InstanceLock first, second;
  ASSERT_TRUE(first.TryAcquire(path));
  // Two holders in one process: the second is refused while the first holds the lock.
  EXPECT_FALSE(second.TryAcquire(path));
  first.Release();
  EXPECT_TRUE(second.TryAcquire(path));
  // A missing parent folder makes TryAcquire fail; it does not create the folder.
  EXPECT_FALSE(platform::InstanceLock().TryAcquire(folder + "/missing/x.lock"));
}

TEST(Process, StartsAProgramWithItsArguments) {
  const platform_testing::TemporaryFolder temporary("platform");
  const std::string& folder = temporary.Path();
  const std::string target = folder + "/touched file";
  // The space in the file name checks that each argument reaches the program whole.
  ASSERT_TRUE(platform::StartProcess({"touch", target}));
  // Started on its own: it has run once the file is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!platform::PathExists(target) && std::chrono::steady_clock::now() < deadline) ::usleep(10000);
  EXPECT_TRUE(platform::PathExists(target));
  // A program that cannot be found and an empty argument list both return false.
  EXPECT_FALSE(platform::StartProcess({"no-such-program-anywhere"}));
  EXPECT_FALSE(platform::StartProcess({}));
}

// GbkFitLength gives the longest prefix of at most n bytes that ends on a character boundary. With
// n = 3, "ab" fits, but the next character needs bytes 3 and 4, so 2; with n = 5, the answer is 4.
TEST(Gbk, FitLengthNeverSplitsACharacter) {
  const std::string text = "ab委托";  // a, b, then two two-byte characters
  ASSERT_EQ(text.size(), 6u);
  EXPECT_EQ(platform::GbkFitLength(text, 10), 6u);
  EXPECT_EQ(platform::GbkFitLength(text, 4), 4u);
  EXPECT_EQ(platform::GbkFitLength(text, 3), 2u);
  EXPECT_EQ(platform::GbkFitLength(text, 5), 4u);
  EXPECT_EQ(platform::GbkFitLength(text, 0), 0u);
}

// Bytes that fit no GBK character, and control bytes, are shown as \xNN in upper-case hex. A cut
// keeps whole characters and adds "...": "ab委托" cut to 5 bytes shows "ab委..." (4 bytes kept).
TEST(Gbk, VisibleTextShowsStrayBytesAsEscapesAndCutsLongTexts) {
  const struct {
    std::string text;
    std::size_t maxBytes;
    std::string shown;
  } cases[] = {
      {"127.0.0.1", 64, "127.0.0.1"},
      {"网关A", 64, "网关A"},
      {"127.0.0.1\x81", 64, "127.0.0.1\\x81"},  // a lead byte with nothing after it
      {std::string("a\0b\x01\x7F", 5), 64, "a\\x00b\\x01\\x7F"},
      {"\x81\x7F", 64, "\\x81\\x7F"},  // no GBK pair ends in 0x7F
      {"abcdefgh", 4, "abcd..."},
      {"ab委托", 5, "ab委..."},  // the cut keeps whole characters
  };
  for (const auto& c : cases) EXPECT_EQ(platform::VisibleText(c.text, c.maxBytes), c.shown) << c.text;
}

namespace {

TEST(FilePermissions, ASecretFileIsTheOwnersAloneWhetherNewOrOld) {
  const std::string folder = ::testing::TempDir();
  for (const bool existed : {false, true}) {
    const std::string path = folder + "/secret_" + std::to_string(existed) + ".ini";
    ::unlink(path.c_str());
    if (existed) {
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
    ASSERT_TRUE(platform::RestrictToOwner(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << existed;
    ::unlink(path.c_str());
  }
  // A path under folders that do not exist makes it fail.
  EXPECT_FALSE(platform::RestrictToOwner(folder + "/no/such/folder/file.ini"));
}

// A file found open to others loses their permissions and keeps its
// owner's; a missing file stays missing and a FIFO is left as it is,
// and holds up no caller.
TEST(FilePermissions, AFileFoundOpenToOthersKeepsOnlyItsOwnersPermissions) {
  const std::string folder = ::testing::TempDir();
  const std::string path = folder + "/found_" + std::to_string(::getpid());
  // Group and other bits go and the owner's stay: 0644 becomes 0600, a read-only 0444 becomes
  // 0400, and 0600 stays as it is.
  for (const auto& [before, after] : {std::pair{0644u, 0600u}, std::pair{0444u, 0400u}, std::pair{0600u, 0600u}}) {
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chmod(path.c_str(), before), 0);
    EXPECT_TRUE(platform::KeepToOwner(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, after) << std::oct << before;
  }
  ::unlink(path.c_str());
  // A missing file counts as success and is not created.
  EXPECT_TRUE(platform::KeepToOwner(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  EXPECT_TRUE(platform::KeepToOwner(path));
  // RestrictToOwner fails on a FIFO with no reader instead of waiting for one.
  EXPECT_FALSE(platform::RestrictToOwner(path)) << "a FIFO without a reader holds nobody up";
  ::unlink(path.c_str());
}

}  // namespace

namespace {

// The program's folders and its instance lock files hold what is the
// user's alone: made readable by their owner only, whatever the umask.
TEST(OwnerOnly, FoldersAndInstanceLockFilesAreMadeForTheirOwnerAlone) {
  // With a umask of 0, the 0700 and 0600 checked below can only come from the code. The mask is
  // restored before the checks.
  const mode_t before = ::umask(0);
  const platform_testing::TemporaryFolder folder("owner");
  const std::string made = folder.PathOf("Log");
  ASSERT_TRUE(platform::MakeDirectory(made));
  // Made 0666, as an earlier run might have left it; TryAcquire must narrow it.
  const int old = ::open(folder.PathOf("Quentara_0.lock").c_str(), O_CREAT | O_WRONLY, 0666);  // an earlier run's
  ASSERT_GE(old, 0);
  ::close(old);
  platform::InstanceLock lock;
  ASSERT_TRUE(lock.TryAcquire(folder.PathOf("Quentara_0.lock")));
  ::umask(before);
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(folder.PathOf("Quentara_0.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
