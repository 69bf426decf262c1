/*
 * Shared test helpers: a fixture that sends platform messages into messages_ and drives a fake
 * clock, and byte-level readings of a log file that bypass CLog. A file is a head of kHeadSize
 * bytes followed by records; the head is XORed with a key kept in bytes 28 to 39, which are in
 * turn XORed with kHeadKeyMask, and each record body is XORed with the same key. RecordsOf walks
 * records from the end of the head up to the write position at head offset 44, while TextsReadBack
 * reads through CLog itself, so the tests can set the library against an independent reading.
 */
#include "logfile/testing/log_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "logfile/bn_time.h"
#include "platform/files.h"
#include "platform/message.h"

namespace logfile_testing {

platform::LocalTime At(int year, int month, int day, int hour, int minute, int second) {
  return platform::LocalTime{year, month, day, platform::DayOfWeek({year, month, day}), hour, minute, second, 0};
}

st_LogHead TestLog::Head() const {
  st_LogHead head{};
  GetFileInfo(head);
  return head;
}

// --- LogFolderTest

LogFolderTest::LogFolderTest() {
  // Installed for the fixture's life and removed in the destructor, so a later test's messages
  // never reach this vector.
  platform::SetMessageHandler([this](std::string_view text, std::string_view) { messages_.emplace_back(text); });
  SetNow(At(2026, 3, 5));
}

LogFolderTest::~LogFolderTest() { platform::SetMessageHandler({}); }

void LogFolderTest::SetNow(platform::LocalTime now, std::uint32_t tick) {
  tick_ = tick;
  clock_.Set(now, tick);
  // ReflushTime2 brings the library's cached time to the new calendar at once; Advance moves only
  // the fake clock and leaves the library to notice it on its own.
  GetBNTime().ReflushTime2();
}

void LogFolderTest::Advance(platform::LocalTime now, std::uint32_t milliseconds) {
  tick_ += milliseconds;
  clock_.Set(now, tick_);
}

void LogFolderTest::OpenWriter(TestLog& log, unsigned dateMode, int days) {
  // The tests show ".\\Log" resolving to the Log folder inside the program folder.
  ASSERT_EQ(log.SetFileMode(".\\Log", "Q_", ".wqz", dateMode, days), 1);
  ASSERT_EQ(log.OpenLogFile(""), 1);
}

void LogFolderTest::Touch(const std::string& name) {
  std::filesystem::create_directories(LogFolder());
  // Creates or truncates the file and leaves it empty.
  std::ofstream(PathOf(name)).flush();
}

// --- The file format

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string SetAsideOf(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string prefix = file.filename().string() + ".damaged-";
  // The first entry whose name begins with "<name>.damaged-" is returned; the parent folder must
  // exist, or directory_iterator throws.
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(prefix)) return entry.path().string();
  }
  return {};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Values are stored little-endian: the low byte comes first.
std::uint32_t U16(const std::vector<std::uint8_t>& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return U16(bytes, at) | (U16(bytes, at + 2) << 16);
}
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  PutU16(bytes, at, value & 0xFFFF);
  PutU16(bytes, at + 2, value >> 16);
}

std::string KeyOf(const std::vector<std::uint8_t>& file) {
  std::string key;
  // The 12 key bytes at 28 are unmasked with the mask repeated, and the key ends at its first NUL
  // byte.
  for (std::size_t i = 0; i < 12; ++i) key += static_cast<char>(file[28 + i] ^ kHeadKeyMask[i % kHeadKeyMask.size()]);
  return key.substr(0, key.find('\0'));
}

void Xor(std::uint8_t* bytes, std::size_t size, const std::string& key) {
  // The key repeats over the bytes: byte i is XORed with key[i % key.size()].
  for (std::size_t i = 0; i < size; ++i) bytes[i] ^= static_cast<std::uint8_t>(key[i % key.size()]);
}

std::vector<std::uint8_t> PlainHead(const std::vector<std::uint8_t>& file) {
  const std::string key = KeyOf(file);
  std::vector<std::uint8_t> head(file.begin(), file.begin() + kHeadSize);
  Xor(head.data(), head.size(), key);
  // The XOR above scrambled the key field with itself, so it is cleared and the plain key written
  // back.
  std::fill(head.begin() + 28, head.begin() + 40, 0);
  std::copy(key.begin(), key.end(), head.begin() + 28);
  return head;
}

void StorePlainHead(std::vector<std::uint8_t>& file, std::vector<std::uint8_t> head) {
  // The plain key is read from the head before the XOR changes it, then stored masked the way
  // KeyOf reads it.
  std::string key(reinterpret_cast<const char*>(&head[28]), 12);
  key = key.substr(0, key.find('\0'));
  Xor(head.data(), head.size(), key);
  for (std::size_t i = 0; i < 12; ++i) {
    const std::uint8_t plain = i < key.size() ? static_cast<std::uint8_t>(key[i]) : 0;
    head[28 + i] = plain ^ static_cast<std::uint8_t>(kHeadKeyMask[i % kHeadKeyMask.size()]);
  }
  std::copy(head.begin(), head.end(), file.begin());
}

RawRecord RecordAt(const std::vector<std::uint8_t>& file, std::size_t offset) {
  RawRecord record;
  // The 2-byte length counts the body after it: a 2-byte type, 17 time bytes from offset 2, and
  // data from offset 20 to the end.
  record.length = U16(file, offset);
  std::vector<std::uint8_t> body(file.begin() + static_cast<long>(offset) + 2,
                                 file.begin() + static_cast<long>(offset + 2 + record.length));
  Xor(body.data(), body.size(), KeyOf(file));
  record.type = U16(body, 0);
  record.time.assign(reinterpret_cast<const char*>(&body[2]), 17);
  record.data.assign(reinterpret_cast<const char*>(&body[20]), body.size() - 20);
  return record;
}

std::vector<RawRecord> RecordsOf(const std::vector<std::uint8_t>& file) {
  const std::uint32_t end = U32(PlainHead(file), 44);
  std::vector<RawRecord> records;
  // Each next record starts 2 + length bytes further on.
  for (std::size_t offset = kHeadSize; offset < end; offset += 2 + records.back().length) {
    records.push_back(RecordAt(file, offset));
  }
  return records;
}

std::vector<std::string> TextsReadBack(const std::string& path) {
  CLog reader;
  std::vector<std::string> texts;
  if (reader.OpenLogFile(path.c_str()) != 1) return texts;
  // position is the cursor that GetNextLog carries from one call to the next.
  std::uint32_t position = 0;
  short type = 0;
  short length = 0;
  char time[logfile::kTimeTextSize];
  std::vector<char> data(logfile::kReadBufferSize);
  while (reader.GetNextLog(position, type, time, data.data(), length) == 1) texts.emplace_back(data.data(), length);
  return texts;
}

}  // namespace logfile_testing
