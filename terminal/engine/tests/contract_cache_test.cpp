/*
 * Checks the contract cache. EncodeContractCache turns a key (trading day and tag) and a back-end
 * answer into bytes. DecodeContractCache gives the lines back only for a matching key and an
 * intact file. WriteContractCache and ReadContractCache keep the file at ContractCachePath. The
 * byte tests pin down the layout: an 8-byte trading day, an 80-byte zero-padded tag, a 4-byte line
 * count stored lowest byte first, the lines each ending in a newline, and an 18-byte sum line that
 * starts with '#'. The file tests run in a fresh program folder for each test and also check the
 * single note the reader reports through the file note listener.
 */
#include "engine/contract_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/answer_fields.h"
#include "platform/files.h"
#include "platform/testing/program_folder_fixture.h"
#include "platform/whole_file.h"

namespace {

using engine::ContractCacheKey;

// The key every test encodes with unless it passes its own; its tag is shorter than the 80 bytes
// the file gives it, so it is stored with zero padding.
const ContractCacheKey kKey{"20261210", "SIM-CONTRACTS-7"};

// A status line, then two rows; the head of an encoded file counts all three, and the rows hold
// multi-byte text, so all lengths here are in bytes.
const std::vector<std::string> kAnswer{
    "A|||Y|2|",
    "A|addr|7|S|上期所|cu2701|铜2701|5|||2701|",
    "A|addr|7|D|大商所|m2705-C-3000|豆粕期权|10||||||||||||1|C|3000|",
};

// Builds an answer set by adding each text as one line, in order.
transport::CxDataSet AnswerOf(const std::vector<std::string>& lines) {
  transport::CxDataSet answer;
  for (const std::string& line : lines) answer.AddText(line);
  return answer;
}

// Reads every line back as text through AnswerLineAt, so a round trip compares plain strings.
std::vector<std::string> LinesOf(const transport::CxDataSet& lines) {
  std::vector<std::string> texts;
  for (std::uint32_t index = 0; index < lines.GetCount(); ++index) {
    texts.emplace_back(engine::AnswerLineAt(lines.View(), index));
  }
  return texts;
}

// Encodes with the defaults; a refused encode fails the test and yields an empty string, which the
// truncation test shows no decode accepts.
std::string Encoded(const ContractCacheKey& key = kKey, const std::vector<std::string>& lines = kAnswer) {
  const std::optional<std::string> bytes = engine::EncodeContractCache(key, AnswerOf(lines).View());
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or("");
}

// Gives nullopt where the decoder refuses the bytes for this key, else the decoded lines as text.
std::optional<std::vector<std::string>> Decoded(std::string_view bytes, const ContractCacheKey& key = kKey) {
  const std::optional<transport::CxDataSet> lines = engine::DecodeContractCache(bytes, key);
  if (!lines) return std::nullopt;
  return LinesOf(*lines);
}

TEST(ContractCache, TheFileHoldsTheHeadAndEveryLineOfTheAnswer) {
  const std::string bytes = Encoded();
  ASSERT_GE(bytes.size(), sizeof(engine::ContractCacheHead));
  EXPECT_EQ(bytes.substr(0, 8), "20261210");
  // The tag fills its 80-byte slot: 15 characters followed by 65 zero bytes.
  EXPECT_EQ(bytes.substr(8, 80), std::string("SIM-CONTRACTS-7") + std::string(65, '\0'));
  // Line count 3 as four bytes, lowest first, at offset 88 = 8 + 80; the lines start right after,
  // at 92.
  EXPECT_EQ(bytes.substr(88, 4), std::string("\x03\x00\x00\x00", 4));
  const std::string lines = kAnswer[0] + "\n" + kAnswer[1] + "\n" + kAnswer[2] + "\n";
  EXPECT_EQ(bytes.substr(92, lines.size()), lines);
  // After the lines comes a sum line of 18 bytes, the last thing in the file.
  EXPECT_EQ(bytes.size(), 92 + lines.size() + 18) << "the sum line last";
  EXPECT_EQ(bytes[92 + lines.size()], '#');

  EXPECT_EQ(Decoded(bytes), kAnswer);
}

TEST(ContractCache, AFileOfAnotherDayOrTagIsNoCache) {
  const std::string bytes = Encoded();
  // A key that differs only in the day, or only in the tag, decodes to nothing.
  EXPECT_EQ(Decoded(bytes, {"20261211", kKey.tag}), std::nullopt);
  EXPECT_EQ(Decoded(bytes, {kKey.tradingDate, "SIM-CONTRACTS-8"}), std::nullopt);
  // Without a trading day no file is any day's.
  EXPECT_EQ(Decoded(Encoded(), {"", kKey.tag}), std::nullopt);
  // An empty trading day is refused both ways: the encoder gives no bytes at all.
  EXPECT_EQ(engine::EncodeContractCache({"", kKey.tag}, AnswerOf(kAnswer).View()), std::nullopt);

  // A tag is compared in its first 80 bytes, as the file holds it.
  const std::string longTag(100, 'T');
  const std::string other = longTag.substr(0, 80) + "different tail";
  // Both tags agree in their first 80 bytes, which is all the file keeps, so the decode succeeds
  // even though they differ past that point.
  EXPECT_EQ(Decoded(Encoded({kKey.tradingDate, longTag}), {kKey.tradingDate, other}), kAnswer);
}

TEST(ContractCache, ATruncatedOrAlteredFileIsNoCache) {
  const std::string bytes = Encoded();
  // Every proper prefix, from empty up to one byte short, is refused, so a partly written file is
  // never read as a cache.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_EQ(Decoded(bytes.substr(0, length)), std::nullopt) << "cut at " << length;
  }

  // Rewrites the four count bytes at offset 88, lowest byte first, and leaves the rest of the file
  // as it was.
  const auto withCount = [&](std::uint32_t count) {
    std::string altered = bytes;
    for (std::size_t k = 0; k < 4; ++k) altered[88 + k] = static_cast<char>((count >> (8 * k)) & 0xFF);
    return altered;
  };
  EXPECT_EQ(Decoded(withCount(0)), std::nullopt) << "no status line";
  EXPECT_EQ(Decoded(withCount(2)), std::nullopt) << "a line more than counted";
  EXPECT_EQ(Decoded(withCount(4)), std::nullopt) << "a line less than counted";
  // A count far larger than the file could hold must be refused rather than trusted for a read.
  EXPECT_EQ(Decoded(withCount(0xFFFFFFFF)), std::nullopt);

  // A well-formed line added after the sum line is refused as well.
  EXPECT_EQ(Decoded(bytes + "A|||extra|\n"), std::nullopt);
  // A row changed in place, its size and count as they were: another tick,
  // a row overwritten with garbage, a row of blanks.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"|5|||2701|", "|6|||2701|"}, {"cu2701|铜2701", "xx\x01\x02\x03\x04\x05\x06\x07\x08\x09"}}) {
    std::string altered = bytes;
    // The replacement is cut to the length of the text it replaces; the changed bytes must then
    // fail against the sum line.
    altered.replace(altered.find(from), from.size(), to.substr(0, from.size()));
    EXPECT_EQ(Decoded(altered), std::nullopt) << to;
  }
  std::string zeroInLine = bytes;
  // Offset 100 is the newline after the 8-byte status line that starts at 92; it becomes a zero
  // byte.
  zeroInLine[100] = '\0';
  EXPECT_EQ(Decoded(zeroInLine), std::nullopt);
  const std::string longLine(engine::kMaxContractCacheLineLength + 1, 'x');
  // A head that counts one line, followed by a line one byte over the limit, which the reader
  // refuses on length.
  EXPECT_EQ(Decoded(withCount(1).substr(0, 92) + longLine + "\n"), std::nullopt);
}

TEST(ContractCache, LinesTheFileCouldNotGiveBackAreNotWritten) {
  // Exactly kMaxContractCacheLineLength bytes: two for the field-opening prefix and the rest
  // filler.
  const std::string longest = "A|" + std::string(engine::kMaxContractCacheLineLength - 2, 'x');
  EXPECT_EQ(Decoded(Encoded(kKey, {kAnswer[0], longest})), (std::vector<std::string>{kAnswer[0], longest}));
  // One byte over the limit could not be read back, so the encoder refuses the whole answer.
  EXPECT_EQ(engine::EncodeContractCache(kKey, AnswerOf({kAnswer[0], longest + "x"}).View()), std::nullopt);
  // A newline inside a line would split it in two on reading, so the answer is refused.
  EXPECT_EQ(engine::EncodeContractCache(kKey, AnswerOf({kAnswer[0], "A|\n|"}).View()), std::nullopt);
  // A line of no fields, which the reader refuses as a row.
  EXPECT_EQ(engine::EncodeContractCache(kKey, AnswerOf({kAnswer[0], "20261210SIM"}).View()), std::nullopt);
  // Not even the status line: the file would count as no cache.
  EXPECT_EQ(engine::EncodeContractCache(kKey, AnswerOf({}).View()), std::nullopt);
}

// Reading and writing the file in a fresh folder of each test.
class ContractCacheFile : public platform_testing::ProgramFolderTest {
 protected:
  // Truncates and writes in binary mode, so the bytes land exactly as given.
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
};

TEST_F(ContractCacheFile, AWrittenFileReadsBackInTheProgramsConfigFolder) {
  const std::string path = engine::ContractCachePath();
  // The cache lives under the program folder, in Config/Common.
  EXPECT_EQ(path, folder_ + "/Config/Common/ContractTable.dat");
  // A missing file reads as no cache.
  EXPECT_FALSE(engine::ReadContractCache(path, kKey).has_value()) << "no file yet";

  ASSERT_TRUE(engine::WriteContractCache(path, kKey, AnswerOf(kAnswer).View()));
  const std::optional<transport::CxDataSet> lines = engine::ReadContractCache(path, kKey);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(LinesOf(*lines), kAnswer);
  // The cache file is the only entry in the folder after the write, so no temporary file is left
  // behind.
  EXPECT_EQ(platform::ListDirectory(folder_ + "/Config/Common", "*").size(), 1u) << "no file left beside it";
}

TEST_F(ContractCacheFile, AFileWhereTheFolderBelongsGivesWayToIt) {
  // A plain file sits where the Common folder belongs; the writer must replace it to create the
  // path.
  std::filesystem::create_directories(folder_ + "/Config");
  WriteBytes(folder_ + "/Config/Common", "not a folder");
  const std::string path = engine::ContractCachePath();
  ASSERT_TRUE(engine::WriteContractCache(path, kKey, AnswerOf(kAnswer).View()));
  EXPECT_TRUE(engine::ReadContractCache(path, kKey).has_value());
}

TEST_F(ContractCacheFile, AnOversizedFileIsNotRead) {
  const std::string path = engine::ContractCachePath();
  ASSERT_TRUE(engine::WriteContractCache(path, kKey, AnswerOf(kAnswer).View()));
  // Growing the file past kMaxContractCacheFileSize makes the reader refuse it, even though its
  // first bytes are a valid cache.
  std::filesystem::resize_file(path, engine::kMaxContractCacheFileSize + 1);
  EXPECT_FALSE(engine::ReadContractCache(path, kKey).has_value());
}

// A cache that cannot be used is named, with what was done: a damaged or
// oversized file is set aside (the contracts come from the back end, and a
// fresh file is written in its place); something that is no regular file is
// left as it is, never waited on, and not written over; another day's file
// passes in silence.
TEST_F(ContractCacheFile, ACacheThatCannotBeUsedIsNamedWithWhatWasDone) {
  const std::string path = engine::ContractCachePath();
  // Each case sets up the path, names the text its single note must contain, and says whether the
  // file is moved aside under a damaged name.
  const struct {
    const char* name;
    std::function<void()> put;
    const char* told;  // "" for nothing
    bool setAside;
  } cases[] = {
      {"a changed row",
       [&] {
         std::string bytes = Encoded();
         // Sets one byte within the second row to another value and keeps the size, so only the
         // sum line can show the change.
         bytes[120] = bytes[120] == '7' ? '8' : '7';
         WriteBytes(path, bytes);
       },
       "已损坏", true},
      {"oversized",
       [&] {
         WriteBytes(path, Encoded());
         std::filesystem::resize_file(path, engine::kMaxContractCacheFileSize + 1);
       },
       "过大", true},
      {"a fifo", [&] { ::mkfifo(path.c_str(), 0600); }, "不是普通文件", false},
      {"another day's",
       [&] {
         // A file that is valid except for its day: the reader gives nothing and reports nothing.
         WriteBytes(path, Encoded({"20261209", kKey.tag}));
       },
       "", false},
  };
  // Notes made before (by the tests before, without a listener) come first.
  std::vector<std::string> notes;
  platform::SetFileNoteListener([&](std::string_view text) { notes.emplace_back(text); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty Common folder, so copies set aside in earlier cases are not
    // counted.
    std::filesystem::remove_all(folder_ + "/Config");
    std::filesystem::create_directories(folder_ + "/Config/Common");
    c.put();
    // Clearing after put keeps only the notes the read itself makes.
    notes.clear();
    EXPECT_FALSE(engine::ReadContractCache(path, kKey).has_value());
    if (std::string(c.told).empty()) {
      EXPECT_TRUE(notes.empty());
    } else {
      ASSERT_EQ(notes.size(), 1u);
      // A note starts with a fixed prefix, the path and a space; rfind at position 0 checks only
      // the start.
      EXPECT_EQ(notes[0].rfind("合约缓存文件 " + path + " ", 0), 0u) << notes[0];
      EXPECT_NE(notes[0].find(c.told), std::string::npos) << notes[0];
    }
    const std::vector<platform::DirectoryEntry> beside =
        platform::ListDirectory(folder_ + "/Config/Common", "*.damaged-*");
    EXPECT_EQ(beside.size(), c.setAside ? 1u : 0u);
    const bool regular = std::string(c.told) != "不是普通文件";
    // After the read, a write succeeds and leaves a regular file in every case except the pipe,
    // which stays in place.
    EXPECT_EQ(engine::WriteContractCache(path, kKey, AnswerOf(kAnswer).View()), regular);
    EXPECT_EQ(std::filesystem::is_regular_file(path), regular);
  }
  // Resets the listener so later tests do not write into this test's local vector.
  platform::SetFileNoteListener({});
}

}  // namespace
