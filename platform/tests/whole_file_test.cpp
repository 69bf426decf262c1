/*
 * Checks how whole-file reads and the ini lookups built on them handle each kind of path: a
 * regular file, a missing one, a folder, a FIFO, an unreadable file and one past the size bound.
 * Each case sets up a fresh temporary folder, makes the path, then checks the reported FileFault,
 * the ini default that comes back and the note or fault text. Further tests cover setting a
 * damaged file aside under a new name, and many threads reading one settings file while another
 * thread rewrites it.
 */
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/testing/temporary_folder.h"

namespace {

using platform::FileFault;

// The kinds of path Make can create; each FaultCase pairs one of them with the FileFault a read
// must report.
enum class Kind { kRegular, kMissing, kFolder, kFifo, kUnreadable };

// One parameter of the fault suite; `name` is the instance's test name and the label in the
// blocked message.
struct FaultCase {
  const char* name;
  Kind kind;
  FileFault fault;
};

// Creates `path` as the given kind. kMissing creates nothing. kUnreadable first writes the same
// content as kRegular, then drops every permission, so only the permission bits can make that read
// fail.
void Make(const std::string& path, Kind kind) {
  switch (kind) {
    case Kind::kRegular:
    case Kind::kUnreadable:
      std::ofstream(path) << "[A]\nkey=value\n";
      if (kind == Kind::kUnreadable) ::chmod(path.c_str(), 0);
      break;
    case Kind::kMissing: break;
    case Kind::kFolder: ::mkdir(path.c_str(), 0700); break;
    case Kind::kFifo: ::mkfifo(path.c_str(), 0600); break;
  }
}

class WholeFileFaults : public ::testing::TestWithParam<FaultCase> {};

// Neither a read nor an ini lookup may wait on a FIFO, and every fault comes
// back as a fault: the lookup gives its default.
TEST_P(WholeFileFaults, ReadsOnlyRegularFilesAndNeverBlocks) {
  const FaultCase& c = GetParam();
  // Permission bits do not stop the superuser, so the unreadable case would read fine and cannot
  // be tested there.
  if (c.kind == Kind::kUnreadable && ::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  const platform_testing::TemporaryFolder folder("whole");
  const std::string path = folder.PathOf("settings.ini");
  Make(path, c.kind);
  // The read runs on a thread of its own so that an open that blocks on the FIFO shows up as the
  // wait_for time-out below and not as a hung test.
  auto read = std::async(std::launch::async, [&] {
    return std::make_pair(platform::ReadWholeFile(path), platform::ReadIniString(path, "A", "key", "default"));
  });
  ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked on " << c.name;
  const auto [file, value] = read.get();
  EXPECT_EQ(file.fault, c.fault);
  // The lookup gives the stored "value" only for FileFault::kNone; every other fault must fall
  // back to the given default.
  EXPECT_EQ(value, c.fault == FileFault::kNone ? "value" : "default");
  // The fault text is empty exactly when there is no fault.
  EXPECT_EQ(platform::FileFaultText(path, c.fault).empty(), c.fault == FileFault::kNone);
}

// The name generator names each instance by its case, e.g.
// Kinds/WholeFileFaults.ReadsOnlyRegularFilesAndNeverBlocks/fifo.
INSTANTIATE_TEST_SUITE_P(Kinds, WholeFileFaults,
                         ::testing::Values(FaultCase{"regular", Kind::kRegular, FileFault::kNone},
                                           FaultCase{"missing", Kind::kMissing, FileFault::kMissing},
                                           FaultCase{"folder", Kind::kFolder, FileFault::kNotRegular},
                                           FaultCase{"fifo", Kind::kFifo, FileFault::kNotRegular},
                                           FaultCase{"unreadable", Kind::kUnreadable, FileFault::kUnreadable}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WholeFile, ANonRegularSettingsFileIsToldOnceAndNoWriteReplacesIt) {
  const platform_testing::TemporaryFolder folder("whole");
  const std::string path = folder.PathOf("fifo.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::vector<std::string> notes;
  // The listener keeps only notes that name this test's path, so notes about other files do not
  // change the count.
  platform::SetFileNoteListener([&](std::string_view text) {
    if (text.find(path) != std::string_view::npos) notes.emplace_back(text);
  });
  // Three reads of the same FIFO: the count of 1 below shows the note is given once and not on
  // every read.
  for (int i = 0; i < 3; ++i) platform::ReadIniInt(path, "A", "key", 0);
  EXPECT_FALSE(platform::WriteIniString(path, "A", "key", "1"));
  // The listener is cleared while `notes`, which the lambda captures by reference, still exists.
  platform::SetFileNoteListener({});
  EXPECT_EQ(notes.size(), 1u);
  // The path must still be a FIFO: the refused write did not put a regular file in its place.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A sparse file of gigabytes costs nothing on disk: the reader refuses it by
// its size, without reading or reserving it, and the note names file and size.
TEST(WholeFile, AFilePastTheBoundIsRefusedUnread) {
  const platform_testing::TemporaryFolder folder("whole");
  const std::string path = folder.PathOf("huge.ini");
  std::ofstream(path) << "[A]\nkey=value\n";
  // The content "[A]\nkey=value\n" is 4 + 10 = 14 bytes, so a bound of 14 is accepted and a bound
  // of 13 refused: a file of exactly the bound still reads.
  EXPECT_EQ(platform::ReadWholeFile(path, 14).fault, FileFault::kNone);  // exactly the bound

  const platform::WholeFile small = platform::ReadWholeFile(path, 13);
  EXPECT_EQ(small.fault, FileFault::kTooLarge);
  EXPECT_TRUE(small.bytes.empty());

  // 8 << 30 = 8589934592 bytes; truncate extends the file sparsely, so the test uses no disk
  // space.
  const std::uint64_t hugeSize = std::uint64_t{8} << 30;
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(hugeSize)), 0);
  platform::WholeFile huge;
  ASSERT_NO_THROW(huge = platform::ReadWholeFile(path));
  EXPECT_EQ(huge.fault, FileFault::kTooLarge);
  // The size is still reported when the file is refused, which lets the fault text below name it.
  EXPECT_EQ(huge.size, hugeSize);
  EXPECT_TRUE(huge.bytes.empty());
  const std::string text = platform::FileFaultText(path, huge.fault, huge.size);
  EXPECT_NE(text.find(path), std::string::npos);
  EXPECT_NE(text.find(std::to_string(hugeSize)), std::string::npos);
  EXPECT_EQ(platform::ReadIniString(path, "A", "key", "default"), "default");
}

TEST(WholeFile, ADamagedFileIsSetAsideUnderANameThatSaysSo) {
  const platform_testing::TemporaryFolder folder("whole");
  const std::string path = folder.PathOf("groups.dat");
  std::vector<std::string> asides;
  // Each round writes new content and sets it aside, so two set-asides can happen within the same
  // second.
  for (int i = 0; i < 2; ++i) {
    std::ofstream(path) << "damaged " << i;
    asides.push_back(platform::SetAsideDamagedFile(path));
    ASSERT_FALSE(asides.back().empty());
    EXPECT_NE(asides.back().find("groups.dat.damaged-"), std::string::npos);
    EXPECT_FALSE(platform::PathExists(path));
  }
  EXPECT_NE(asides[0], asides[1]);  // the second of the same second keeps the first
  std::ifstream first(asides[0]);
  std::string text;
  std::getline(first, text);
  EXPECT_EQ(text, "damaged 0");
  // A path that does not exist gives an empty name.
  EXPECT_EQ(platform::SetAsideDamagedFile(folder.PathOf("absent")), "");
}

// Readers of one settings file on several threads while a writer changes
// it: each reads a value the file held, never a torn one.
TEST(WholeFile, SettingsReadOnManyThreadsWhileOneWrites) {
  const platform_testing::TemporaryFolder folder("whole");
  const std::string path = folder.PathOf("shared.ini");
  ASSERT_TRUE(platform::WriteIniString(path, "A", "key", "0"));
  std::atomic<bool> torn = false;
  std::vector<std::thread> readers;
  for (int thread = 0; thread < 4; ++thread) {
    readers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // Section and key are read as "a" and "KEY" while written as "A" and "key"; the -1 default
        // would mark the read as torn, so the lookup must match them regardless of case.
        const int value = platform::ReadIniInt(path, "a", "KEY", -1);
        // Any value outside 0..50 counts as torn, the -1 default of a failed read included.
        if (value < 0 || value > 50) torn = true;
      }
    });
  }
  // The writer runs on the test's own thread while the four readers loop.
  for (int value = 1; value <= 50; ++value)
    ASSERT_TRUE(platform::WriteIniString(path, "A", "key", std::to_string(value)));
  for (std::thread& reader : readers) reader.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(platform::ReadIniInt(path, "A", "key", -1), 50);
}

}  // namespace
