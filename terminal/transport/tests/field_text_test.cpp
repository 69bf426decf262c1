/*
 * Tests the field and text helpers. GetSeparatedField reads the n-th '|'-closed field of a line
 * into a caller's buffer and is checked against platform::FieldValue. BoundedFieldText is checked
 * against what CopyFieldText leaves, and AppendField output is read back field by field. Each
 * buffer call goes through GuardedBuffer, so a write past the given size fails the case.
 * CreateDirectoryPath runs inside a temporary program folder, with a file-note listener that
 * collects what the user would be told.
 */
#include "transport/field_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/separated_fields.h"
#include "platform/testing/temporary_folder.h"
#include "platform/whole_file.h"

namespace {

using transport::CopyTextBounded;
using transport::CreateDirectoryPath;
using transport::GetSeparatedField;

// A buffer with guard bytes behind its usable part, to see writes past it.
struct GuardedBuffer {
  static constexpr char kGuard = '#';
  // Holds size usable bytes followed by eight guard bytes, all '#'; byte 0 is set to '\0' so
  // Text() reads empty when the callee writes nothing, as with a size of 0.
  explicit GuardedBuffer(std::size_t size) : size(size), bytes(size + 8, kGuard) { bytes[0] = '\0'; }
  char* data() { return bytes.data(); }
  // Stops at the first NUL, so it shows only the text the callee terminated, not any guard bytes.
  std::string Text() const { return bytes.c_str(); }
  // Searches from offset size on, so the terminator must also land inside the buffer: with size 4,
  // "abc" plus '\0' fills bytes 0..3 and bytes 4..11 must stay '#'.
  bool GuardIntact() const { return bytes.find_first_not_of(kGuard, size) == std::string::npos; }

  std::size_t size;
  std::string bytes;
};

// Runs one extraction and also checks that the buffer itself is returned and that nothing was
// written past bufferSize.
std::string Field(int n, std::string_view text, std::size_t bufferSize = 64) {
  GuardedBuffer buffer(bufferSize);
  const char* result = GetSeparatedField(n, text, buffer.data(), bufferSize);
  EXPECT_EQ(result, buffer.data());
  EXPECT_TRUE(buffer.GuardIntact()) << "wrote past a buffer of " << bufferSize << " bytes";
  return buffer.Text();
}

}  // namespace

// Fields count from 1 and exist only once their closing '|' is seen: "abc|def" has no field 2, and
// 0 or -1 give "". A stored \x01 reads back as '|', as in "x\x01y|". Both readers must agree on
// every case.
TEST(SeparatedField, GetSeparatedFieldReadsClosedFieldsOnly) {
  struct Case {
    std::string_view text;
    int n;
    std::string_view field;
  };
  const Case cases[] = {
      // clang-format off
      {"abc|def|", 1, "abc"}, {"abc|def|", 2, "def"},   {"abc|def|", 3, ""},
      {"abc|def", 2, ""},     {"abc|def", 1, "abc"},    {"x\x01y|", 1, "x|y"},
      {"abc|def|", 0, ""},    {"abc|def|", -1, ""},     {"a||c|", 2, ""},
      {"a||c|", 3, "c"},      {"|", 1, ""},             {"", 1, ""},
      {"R|1.2.3.4|7|5010|a||b|", 6, ""}, {"R|1.2.3.4|7|5010|a||b|", 7, "b"},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Field(c.n, c.text), c.field) << c.text << " field " << c.n;
    EXPECT_EQ(platform::FieldValue(c.text, c.n), c.field) << c.text << " field " << c.n;
  }
}

// Size counts the terminator, so size 4 leaves room for three bytes of text. Field(1, "中文|", 4)
// yields "中" because each character here takes two bytes, and 文 would need a fourth. With size 5,
// four bytes fit both. A size of 0 writes no byte at all.
TEST(SeparatedField, GetSeparatedFieldCutsALongFieldToTheBufferOnACharacterBoundary) {
  EXPECT_EQ(Field(2, "x|abcdef|", 4), "abc");
  EXPECT_EQ(Field(2, "x|abc|", 4), "abc");
  EXPECT_EQ(Field(1, "中文|", 4), "中");  // never the lead byte of 文 alone
  EXPECT_EQ(Field(1, "中文|", 5), "中文");
  EXPECT_EQ(Field(1, "a中|", 3), "a");
  EXPECT_EQ(Field(1, "abc|", 1), "");
  char untouched = '#';
  GetSeparatedField(1, "abc|", &untouched, 0);
  EXPECT_EQ(untouched, '#');
}

TEST(SeparatedField, BoundedFieldTextIsWhatTheBufferCopyReadsBack) {
  const std::string_view fields[] = {
      "abcdef", "中文", "a中", "x\x01y", "\x81\x01\xD6\xD0", std::string_view("ab\0cd", 5), ""};
  // For every size from 1 to 8, including a field with an embedded NUL, the string form must equal
  // what the buffer copy leaves.
  for (const std::string_view field : fields) {
    for (std::size_t size = 1; size <= 8; ++size) {
      GuardedBuffer buffer(size);
      transport::CopyFieldText(field, buffer.data(), size);
      EXPECT_EQ(transport::BoundedFieldText(field, size), buffer.Text()) << field << " in " << size;
    }
  }
  EXPECT_EQ(transport::BoundedFieldText("abc", 0), "");
}

TEST(SeparatedField, AppendedValuesReadBackUnchanged) {
  // 0x81 0x7C is one GBK character whose second byte is the separator.
  const std::string values[] = {"plain", "", "a|b", "\x81\x7C\xD6\xD0", "中文"};
  // Starts with "R|" so the five values become fields 2 to 6, hence n + 2 below.
  std::string line = "R|";
  for (const std::string& value : values) platform::AppendField(line, value);
  // AppendField closes each value with '|' and stores a '|' inside a value as \x01, including the
  // separator byte inside the two-byte character. Reading then restores it.
  EXPECT_EQ(line,
            "R|plain||a\x01"
            "b|\x81\x01\xD6\xD0|中文|");
  for (int n = 0; n < 5; ++n) EXPECT_EQ(Field(n + 2, line), values[n]) << "field " << n + 2;
}

TEST(TextHelpers, CopyTextBoundedCutsOnACharacterBoundary) {
  struct Case {
    const char* source;
    std::size_t size;
    std::string_view result;
  };
  const Case cases[] = {
      {"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"abc", 1, ""},   {"中文", 4, "中"},
      {"中文", 5, "中文"},  {"a中", 3, "a"},   {nullptr, 4, ""},
  };
  for (const Case& c : cases) {
    GuardedBuffer destination(c.size);
    // Every case must return the destination pointer; a null source leaves an empty string.
    EXPECT_EQ(CopyTextBounded(c.source, destination.data(), c.size), destination.data());
    EXPECT_EQ(destination.Text(), c.result) << (c.source ? c.source : "(null)") << " in " << c.size;
    EXPECT_TRUE(destination.GuardIntact());
  }
  char untouched = '#';
  // Size 0 touches nothing; a null destination is returned as null.
  CopyTextBounded("abc", &untouched, 0);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(CopyTextBounded("abc", nullptr, 4), nullptr);
}

// Every folder of the path is made, relative paths in the program's folder;
// whatever stands in a folder's place is kept under a ".damaged" name, with
// a note to the user, and the folder made where it stood.
TEST(TextHelpers, CreateDirectoryPathSetsAsideWhatStandsWhereAFolderBelongs) {
  namespace fs = std::filesystem;
  // Which kind of entry the case puts at entry before the call.
  enum class InTheWay { kNothing, kFolder, kFile, kFifo };
  struct Case {
    const char* path;  // asked for, in the program's folder
    const char* entry;
    InTheWay inTheWay;
    bool made;
  };
  const std::string longName(240, 'f');
  for (const Case& c : {
           Case{"\\a\\b/c", "a", InTheWay::kNothing, true},
           Case{"\\a\\b\\", "a/b", InTheWay::kFolder, true},
           Case{"\\Log", "Log", InTheWay::kFile, true},
           Case{"\\Config\\Common", "Config", InTheWay::kFile, true},
           Case{"\\Config\\Common", "Config/Common", InTheWay::kFile, true},
           Case{"\\pipe\\inner", "pipe", InTheWay::kFifo, true},
           // Its ".damaged" name would be too long to make: the file stays.
           Case{nullptr, nullptr, InTheWay::kFile, false},
       }) {
    const platform_testing::TemporaryFolder temporary("backend");
    // A null path in a case stands for the long-name case, built here from longName.
    const std::string path = c.path != nullptr ? c.path : "\\" + longName + "\\inner";
    const std::string entry = temporary.PathOf(c.entry != nullptr ? c.entry : longName);
    SCOPED_TRACE(path);
    // Parents of entry are made first, so a blocking file can sit below a real folder, as in
    // "Config/Common".
    fs::create_directories(fs::path(entry).parent_path());
    if (c.inTheWay == InTheWay::kFolder) fs::create_directory(entry);
    if (c.inTheWay == InTheWay::kFile) std::ofstream(entry) << "the user's";
    if (c.inTheWay == InTheWay::kFifo) {
      ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    }
    std::vector<std::string> notes;
    platform::SetFileNoteListener([&](std::string_view text) { notes.emplace_back(text); });
    // The program folder and listener are set only around the call and reset right after, so later
    // cases start from neither.
    platform::SetProgramFolder(temporary.Path());
    const bool made = transport::CreateDirectoryPath(path);
    platform::SetProgramFolder("");
    platform::SetFileNoteListener({});

    EXPECT_EQ(made, c.made);
    std::vector<std::string> aside;
    // Counts names in entry's folder that start with its name plus ".damaged", since the set-aside
    // name may carry more after the suffix.
    for (const auto& found : fs::directory_iterator(fs::path(entry).parent_path())) {
      if (found.path().filename().string().starts_with(fs::path(entry).filename().string() + ".damaged"))
        aside.push_back(found.path().string());
    }
    if (c.inTheWay == InTheWay::kNothing || c.inTheWay == InTheWay::kFolder) {
      EXPECT_TRUE(aside.empty());
      EXPECT_TRUE(notes.empty());
    } else if (c.made) {
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(fs::is_fifo(aside[0]), c.inTheWay == InTheWay::kFifo);
      if (c.inTheWay == InTheWay::kFile) {
        std::ifstream kept(aside[0]);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's");
      }
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find(aside[0]), std::string::npos) << notes[0];
    } else {
      // When the folder could not be made, the file stays in place and the one note names it.
      EXPECT_TRUE(aside.empty());
      EXPECT_TRUE(fs::is_regular_file(entry));
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find(entry), std::string::npos) << notes[0];
    }
    // In every case, entry ends up a folder exactly when the call reported success.
    EXPECT_EQ(fs::is_directory(entry), c.made);
  }
}

TEST(TextHelpers, CreateDirectoryPathReportsAFolderItCannotMake) {
  const platform_testing::TemporaryFolder temporary("backend");
  const std::string& folder = temporary.Path();
  // A 300-character name segment cannot be made, and an empty path is refused.
  EXPECT_FALSE(CreateDirectoryPath(folder + "/" + std::string(300, 'n') + "/inner"));
  EXPECT_FALSE(CreateDirectoryPath(""));
}
