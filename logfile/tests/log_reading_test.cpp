// Reading log files back, malformed ones included, and the scrivane viewer.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "logfile/testing/log_files.h"

using namespace logfile_testing;

namespace {

// One record as the helpers below copy it out of a log; the data is copied by its returned length,
// so it may hold zero bytes, and the name is filled only by Get and NextPack.
struct ReadRecord {
  short type = 0;
  std::string time;
  std::string name;
  std::string data;
};

// Wraps the reader's buffer-and-length calls into ReadRecord values; each helper returns false
// before copying time, name or data when the reader call fails.
class LogReading : public LogFolderTest {
 protected:
  // A closed file of: start record, "first", pack "quote" 01 02 03,
  // a raw record of type 11, pack "depth" ff, close record.
  std::string WriteSample() {
    TestLog log;
    OpenWriter(log);
    log.WriteLog(0, "first");
    log.WritePack("\x01\x02\x03", 3, "quote");
    log.WriteData("raw", 3);
    log.WritePack("\xff", 1, "depth");
    // The name is taken before closing, since CloseLogFile clears it, as the writing tests check.
    const std::string path = log.GetFileName();
    log.CloseLogFile();
    return path;
  }

  // Reads the record at position, an offset counted from the end of the head, and on success the
  // reader moves position past it; time is copied as a C string, data by length.
  static bool Next(CLog& log, std::uint32_t& position, ReadRecord& record) {
    char time[logfile::kTimeTextSize];
    std::vector<char> data(logfile::kReadBufferSize);
    short length = 0;
    if (!log.GetNextLog(position, record.type, time, data.data(), length)) return false;
    record.time = time;
    record.data.assign(data.data(), static_cast<std::size_t>(length));
    return true;
  }
  // Like Next but for pack records only; the type is set to 1 here because the reader call returns
  // none, and the name comes back apart from the data.
  static bool NextPack(CLog& log, std::uint32_t& position, ReadRecord& record) {
    char time[logfile::kTimeTextSize];
    char name[logfile::kPackNameBufferSize];
    std::vector<char> data(logfile::kReadBufferSize);
    short length = 0;
    if (!log.GetNextPack(position, name, time, data.data(), length)) return false;
    record = {1, time, name, std::string(data.data(), static_cast<std::size_t>(length))};
    return true;
  }
  // Looks a record up by ordinal, where 0 is the start record, so in the sample 1 is "first" and 5
  // the close record; non-pack records come back with an empty name.
  static bool Get(CLog& log, std::uint32_t ordinal, ReadRecord& record) {
    char time[logfile::kTimeTextSize];
    char name[logfile::kPackNameBufferSize];
    std::vector<char> data(logfile::kReadBufferSize);
    short length = 0;
    if (!log.GetLog(ordinal, record.type, time, name, data.data(), length)) return false;
    record.time = time;
    record.name = name;
    record.data.assign(data.data(), static_cast<std::size_t>(length));
    return true;
  }

  // Rewrites the plain head of a file through `edit`.
  void EditHead(const std::string& path, const std::function<void(std::vector<std::uint8_t>&)>& edit) {
    std::vector<std::uint8_t> file = ReadBytes(path);
    // PlainHead and StorePlainHead stand between the file's stored bytes and the head as edits see
    // it, so the offsets an edit uses are offsets in the plain head.
    std::vector<std::uint8_t> head = PlainHead(file);
    edit(head);
    StorePlainHead(file, head);
    WriteBytes(path, file);
  }
};

TEST_F(LogReading, NextLogWalksTheRecordsByTheirSize) {
  const std::string path = WriteSample();
  TestLog log;
  ASSERT_EQ(log.OpenLogFile(path.c_str()), 1);
  std::uint32_t position = 0;
  ReadRecord record;
  ASSERT_TRUE(Next(log, position, record));
  // The start record alone brings position to kStartRecordSize, since positions start at 0 just
  // past the head.
  EXPECT_EQ(position, kStartRecordSize);
  EXPECT_EQ(record.type, 0);
  EXPECT_EQ(record.time, "0305 10:00:00.000");
  EXPECT_EQ(record.data, "启动日志。");

  std::vector<short> types;
  while (Next(log, position, record)) types.push_back(record.type);
  // After the start record already read come "first" (0), the two packs (1), the raw record
  // written with type 11, and the close record (0).
  EXPECT_EQ(types, (std::vector<short>{0, 1, 11, 1, 0}));
  const std::uint32_t end = position;
  // A failed read leaves position at the end of the last record.
  EXPECT_FALSE(Next(log, position, record));
  EXPECT_EQ(position, end);
  // Adding the head size turns the offset past the last record into the file offset the head keeps
  // as its write position.
  EXPECT_EQ(end + kHeadSize, log.Head().writePosition);
}

TEST_F(LogReading, NextPackSkipsToPackRecordsAndSplitsTheName) {
  const std::string path = WriteSample();
  TestLog log;
  ASSERT_EQ(log.OpenLogFile(path.c_str()), 1);
  std::uint32_t position = 0;
  ReadRecord pack;
  // The start record and "first" are passed over because they are not packs.
  ASSERT_TRUE(NextPack(log, position, pack));
  EXPECT_EQ(pack.name, "quote");
  EXPECT_EQ(pack.data, "\x01\x02\x03");
  ASSERT_TRUE(NextPack(log, position, pack));
  EXPECT_EQ(pack.name, "depth");
  EXPECT_EQ(pack.data, "\xff");
  const std::uint32_t after = position;
  // With no pack left, the failed search leaves position just after the last pack found, not at
  // the end of the close record.
  EXPECT_FALSE(NextPack(log, position, pack));
  EXPECT_EQ(position, after);
}

TEST_F(LogReading, GetLogFindsARecordByOrdinal) {
  const std::string path = WriteSample();
  TestLog log;
  ASSERT_EQ(log.OpenLogFile(path.c_str()), 1);
  ReadRecord record;
  // Ordinal 1 is the second record, since the start record takes ordinal 0.
  ASSERT_TRUE(Get(log, 1, record));
  EXPECT_EQ(record.type, 0);
  EXPECT_EQ(record.name, "");
  EXPECT_EQ(record.data, "first");
  ASSERT_TRUE(Get(log, 2, record));
  EXPECT_EQ(record.type, 1);
  EXPECT_EQ(record.name, "quote");
  EXPECT_EQ(record.data, "\x01\x02\x03");
  ASSERT_TRUE(Get(log, 5, record));
  EXPECT_EQ(record.data, "关闭日志。");
  EXPECT_FALSE(Get(log, 6, record));
  // The largest ordinal is refused like any other past the last record.
  EXPECT_FALSE(Get(log, 0xFFFFFFFF, record));
}

TEST_F(LogReading, WriterReadsItsOwnRecords) {
  TestLog log;
  OpenWriter(log);
  log.WriteLog(0, "live");
  ReadRecord record;
  ASSERT_TRUE(Get(log, 1, record));
  EXPECT_EQ(record.data, "live");
  log.CloseLogFile();
  // After closing no file is open, so even ordinal 0 is not found.
  EXPECT_FALSE(Get(log, 0, record));
}

TEST_F(LogReading, FileThatIsNotALogIsRefusedWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> edit;
    const char* message;
  };
  const Case cases[] = {
      {"version", [](auto& head) { PutU16(head, 0, 99); }, "日志文件数据错误！"},
      {"first record", [](auto& head) { PutU32(head, 40, 600); }, "日志文件数据错误！"},
      {"write position past the size", [](auto& head) { PutU32(head, 44, 20000); }, "日志文件数据错误！"},
      {"write position inside the head", [](auto& head) { PutU32(head, 44, 100); }, "日志文件数据错误！"},
      {"application count", [](auto& head) { PutU16(head, 2, 21); }, "日志文件数据错误！"},
      {"company", [](auto& head) { head[4] = 'X'; }, "不是布伦纳克公司的日志文件！"},
      {"title", [](auto& head) { head[16] = 'X'; }, "不是布伦纳克公司的日志文件！"},
  };
  // Each case writes a fresh sample, damages one field of its plain head, then checks a reader and
  // after it a writer whose mode names the same file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteSample();
    EditHead(path, c.edit);
    messages_.clear();
    TestLog reader;
    // Every damage is caught on opening: the reader returns 0 and shows exactly one message, the
    // two text fields at offsets 4 and 16 with a message of their own.
    EXPECT_EQ(reader.OpenLogFile(path.c_str()), 0);
    EXPECT_EQ(messages_, std::vector<std::string>{c.message});

    // A writer keeps the file aside as it was and starts the day anew.
    const std::vector<std::uint8_t> before = ReadBytes(path);
    messages_.clear();
    TestLog writer;
    ASSERT_EQ(writer.SetFileMode(".\\Log", "Q_", ".wqz", 7, 0), 1);
    EXPECT_EQ(writer.OpenLogFile(""), 1);
    writer.CloseLogFile();
    EXPECT_TRUE(messages_.empty());
    // SetAsideOf gives the name the writer moved the damaged file to; it matches the damaged bytes
    // exactly, while the path itself now holds a new log of just its start and close records.
    const std::string aside = SetAsideOf(path);
    EXPECT_EQ(ReadBytes(aside), before);
    EXPECT_EQ(TextsReadBack(path), (std::vector<std::string>{"启动日志。", "关闭日志。"}));
    // Both files are removed so that the next case starts with neither name taken.
    std::filesystem::remove(path);
    std::filesystem::remove(aside);
  }
}

TEST_F(LogReading, ShortOrMissingFilesAreRefused) {
  std::filesystem::create_directories(LogFolder());
  // A FIFO, a folder and a missing name all get the open message; a plain open of the FIFO would
  // block until a writer came, so the reader returning at all shows it does not wait.
  ASSERT_EQ(::mkfifo(PathOf("fifo.wqz").c_str(), 0600), 0);
  std::filesystem::create_directory(PathOf("folder.wqz"));
  for (const char* name : {"missing.wqz", "fifo.wqz", "folder.wqz"}) {
    SCOPED_TRACE(name);
    messages_.clear();
    TestLog reader;
    EXPECT_EQ(reader.OpenLogFile(PathOf(name).c_str()), 0) << "and does not wait for a writer";
    EXPECT_EQ(messages_, std::vector<std::string>{"无法打开日志文件！"});
  }
  // A failed reading open does not create the file.
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing.wqz")));
  Touch("short.wqz");
  // A 100-byte file of zeros and an empty file are both shorter than a head and get the data
  // message rather than the open message.
  WriteBytes(PathOf("short.wqz"), std::vector<std::uint8_t>(100, 0));
  Touch("empty.wqz");
  for (const char* name : {"short.wqz", "empty.wqz"}) {
    messages_.clear();
    TestLog reader;
    EXPECT_EQ(reader.OpenLogFile(PathOf(name).c_str()), 0);
    EXPECT_EQ(messages_, std::vector<std::string>{"日志文件数据错误！"});
  }
}

TEST_F(LogReading, MalformedRecordEndsTheReading) {
  // The sample's second record ("first") starts at 592.
  struct Case {
    const char* what;
    std::uint32_t length;
    bool roomyHead;  // the head claims room enough for the record
  };
  // The first three lengths fail against the sample as written; the last three fit inside a head
  // enlarged by roomyHead, so only the length limits themselves can refuse them.
  const Case cases[] = {
      {"shorter than a record head", 19, false},      {"zero length", 0, false},
      {"past the write position", 5000, false},       {"longer than a text record may be", 10261, true},
      {"longer than any record may be", 10311, true}, {"largest length field", 0xFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteSample();
    std::vector<std::uint8_t> file = ReadBytes(path);
    PutU16(file, 592, c.length);
    // Raising the write position to 80000 and the file size to 81920, with the file padded to
    // match, covers even 592 + 0xFFFF = 66127, so no length here fails merely by running past the
    // write position.
    if (c.roomyHead) {
      std::vector<std::uint8_t> head = PlainHead(file);
      PutU32(head, 44, 80000);
      PutU32(head, 48, 81920);
      StorePlainHead(file, head);
      file.resize(81920);
    }
    WriteBytes(path, file);
    TestLog log;
    ASSERT_EQ(log.OpenLogFile(path.c_str()), 1);
    std::uint32_t position = 0;
    ReadRecord record;
    EXPECT_TRUE(Next(log, position, record));
    // The damaged record stops the walk, and position stays at the end of the start record.
    EXPECT_FALSE(Next(log, position, record));
    EXPECT_EQ(position, kStartRecordSize);
    // Ordinal 1 is the damaged record and ordinal 2 lies behind it, so lookup by ordinal cannot
    // get past it either.
    EXPECT_FALSE(Get(log, 1, record));
    EXPECT_FALSE(Get(log, 2, record));
    // Searching for a pack from the damaged record's position fails as well.
    EXPECT_FALSE(NextPack(log, position, record));
    std::filesystem::remove(path);
  }
}

TEST_F(LogReading, PackRecordWithoutRoomForItsNameEndsTheReading) {
  TestLog writer;
  OpenWriter(writer);
  ASSERT_EQ(writer.AddAppName(12, "行情包"), 1);
  ASSERT_EQ(writer.WriteRawLog(12, "too short for a name", 20), 1);  // pack kinds written raw
  ASSERT_EQ(writer.WriteRawLog(1, "short", 5), 1);
  writer.WritePack("ok", 2, "after");
  const std::string path = writer.GetFileName();
  writer.CloseLogFile();

  TestLog log;
  ASSERT_EQ(log.OpenLogFile(path.c_str()), 1);
  ReadRecord record;
  // Ordinal 1 is the 20-byte record of pack type 12 and ordinal 2 the 5-byte record of type 1;
  // both are read as packs and found too short for a name.
  EXPECT_FALSE(Get(log, 1, record));
  EXPECT_FALSE(Get(log, 2, record));
  // The short packs do not stop an ordinal lookup of a later, valid pack.
  ASSERT_TRUE(Get(log, 3, record));
  EXPECT_EQ(record.name, "after");
  std::uint32_t position = 0;
  // The pack search, by contrast, stops at the first short pack and leaves position where it
  // started.
  EXPECT_FALSE(NextPack(log, position, record));
  EXPECT_EQ(position, 0u);
}

TEST_F(LogReading, TruncatedFileEndsTheReading) {
  const std::string path = WriteSample();
  std::vector<std::uint8_t> file = ReadBytes(path);
  file.resize(600);  // inside the second record
  WriteBytes(path, file);
  TestLog log;
  ASSERT_EQ(log.OpenLogFile(path.c_str()), 1);
  std::uint32_t position = 0;
  ReadRecord record;
  EXPECT_TRUE(Next(log, position, record));
  // The second record would reach past the file's end, so reading it fails although the head's
  // write position lies further on.
  EXPECT_FALSE(Next(log, position, record));
  EXPECT_FALSE(Get(log, 1, record));
}

// The viewer's output for the file, run with `arguments` in `environment`.
std::string Scrivane(const std::string& path, const std::string& arguments, const std::string& environment) {
  // The environment goes first as variable settings for the shell, and arguments go in unquoted,
  // so a test can append redirections such as 2>&1; only the path is quoted.
  const std::string command = environment + " " + SCRIVANE_PATH + " " + arguments + " '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string output;
  char buffer[4096];
  // Reads until fread returns 0, so output holds everything the viewer wrote to the pipe.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // A nonzero status from pclose is marked inside the output, so a test compares one string for
  // both text and status.
  if (::pclose(pipe) != 0) output += "[scrivane failed]";
  return output;
}

// The sample's lines with its two texts of the log itself given.
std::string SampleLines(const std::string& opened, const std::string& closed) {
  // Each line is the time, then the type right-aligned to five places after a space, then the
  // text; packs show their name in brackets and their bytes in lowercase hex.
  return "0305 10:00:00.000     0 " + opened +
         "\n"
         "0305 10:00:00.000     0 first\n"
         "0305 10:00:00.000     1 [quote] 01 02 03\n"
         "0305 10:00:00.000    11 raw\n"
         "0305 10:00:00.000     1 [depth] ff\n"
         "0305 10:00:00.000     0 " +
         closed + "\n";
}

TEST_F(LogReading, ScrivanePrintsEveryRecordInTheTerminalsEncoding) {
  const std::string path = WriteSample();
  // "启动日志。" and "关闭日志。" in UTF-8, whatever the tests' own literals are.
  const std::string openedUtf8 = "\xe5\x90\xaf\xe5\x8a\xa8\xe6\x97\xa5\xe5\xbf\x97\xe3\x80\x82";
  const std::string closedUtf8 = "\xe5\x85\xb3\xe9\x97\xad\xe6\x97\xa5\xe5\xbf\x97\xe3\x80\x82";
  // The same in GBK, as the file holds them.
  const std::string opened = "启动日志。";
  const std::string closed = "关闭日志。";
  struct Case {
    const char* environment;
    const char* arguments;
    bool utf8;
  };
  // Without --encoding the locale decides (C.UTF-8 gives UTF-8, C gives the file's own GBK bytes);
  // an --encoding option overrides the locale either way.
  for (const Case& c : {Case{"LC_ALL=C.UTF-8", "", true}, Case{"LC_ALL=C", "", false},
                        Case{"LC_ALL=C.UTF-8", "--encoding gbk", false}, Case{"LC_ALL=C", "--encoding utf-8", true}}) {
    SCOPED_TRACE(std::string(c.environment) + " " + c.arguments);
    EXPECT_EQ(Scrivane(path, c.arguments, c.environment),
              c.utf8 ? SampleLines(openedUtf8, closedUtf8) : SampleLines(opened, closed));
  }
}

TEST_F(LogReading, ScrivaneShowsABrokenCharacterAsAQuestionMark) {
  TestLog log;
  OpenWriter(log);
  log.WriteLog(0, "a\xd6");  // the first byte of a GBK character, then the record's end
  const std::string path = log.GetFileName();
  log.CloseLogFile();
  const std::string output = Scrivane(path, "--encoding utf-8", "");
  // The lone lead byte at the record's end cannot be converted and comes out as one question mark,
  // with the rest of the line kept.
  EXPECT_NE(output.find("     0 a?\n"), std::string::npos) << output;
}

// What is no regular file is refused with a message, never waited on: a
// FIFO would give its bytes only once a writer comes.
TEST_F(LogReading, ScrivaneReadsRegularFilesOnlyAndSaysSo) {
  std::filesystem::create_directories(LogFolder());
  ASSERT_EQ(::mkfifo(PathOf("fifo.wqz").c_str(), 0600), 0);
  // A FIFO, a folder and a character device are each refused with the same message on standard
  // error, which 2>&1 merges into the output.
  for (const std::string& path : {PathOf("fifo.wqz"), LogFolder(), std::string("/dev/null")}) {
    EXPECT_EQ(Scrivane(path, "2>&1", ""),
              "scrivane: " + path + ": not a regular file; scrivane reads log files only\n[scrivane failed]");
  }
  // A missing file gets the system's error text instead.
  EXPECT_EQ(Scrivane(PathOf("missing.wqz"), "2>&1", ""),
            "scrivane: " + PathOf("missing.wqz") + ": No such file or directory\n[scrivane failed]");
}

TEST_F(LogReading, ScrivaneRefusesAnUnknownEncoding) {
  const std::string path = WriteSample();
  // Standard error is discarded, so the output is only the failure mark: no record is printed.
  EXPECT_EQ(Scrivane(path, "--encoding latin1 2>/dev/null", ""), "[scrivane failed]");
}

}  // namespace
