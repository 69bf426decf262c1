/*
 * Checks the generated alert tones. Every default voice item must get a playable 16-bit mono PCM
 * WAV of its own, and the files shipped in the Res folder must equal the generated bytes byte for
 * byte. Writing the tones to a path that is a plain file must fail with an error message that
 * starts with a fixed prefix.
 */
#include "shell/alert_tones.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "shell/settings_records.h"

namespace {

// Reads width bytes at the offset as little-endian by walking from the highest byte down, so the
// bytes 0x2C 0x01 give 0x012C = 300. bytes.at throws when the range runs past the end.
std::uint32_t Le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

// A PCM WAV file as players read it: 16-bit mono at the tone rate, its
// chunk sizes those of its bytes, and some sound in it.
void ExpectPlayableWav(const std::string& wav) {
  // The 44-byte canonical header must be followed by at least some sample bytes.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its first 8 bytes and the data size leaves out the 44-byte header, so
  // both sizes must match the real length.
  EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le(wav, 20, 2), 1u);  // PCM
  EXPECT_EQ(Le(wav, 22, 2), 1u);  // mono
  EXPECT_EQ(Le(wav, 24, 4), static_cast<std::uint32_t>(shell::kToneSampleRate));
  EXPECT_EQ(Le(wav, 34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(Le(wav, 40, 4), wav.size() - 44);
  std::uint32_t loudest = 0;
  // The at + 1 bound skips a trailing odd byte. Requiring a peak above 8000 rejects silent or
  // near-silent output.
  for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
    const auto sample = static_cast<std::int16_t>(Le(wav, at, 2));
    loudest = std::max<std::uint32_t>(loudest, static_cast<std::uint32_t>(sample < 0 ? -sample : sample));
  }
  EXPECT_GT(loudest, 8000u);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(AlertTones, EachEventHasAToneOfItsOwn) {
  std::set<std::string> tones;
  for (const shell::VoiceItem& item : shell::DefaultVoiceItems()) {
    const std::string wav = shell::AlertToneWav(item.eventId);
    ExpectPlayableWav(wav);
    tones.insert(wav);
  }
  // The set keeps equal byte strings once, so seven entries means no two events share a tone.
  EXPECT_EQ(tones.size(), 7u);
}

// The build puts the seven default files in the program's "Res" folder, under
// the names the voice settings default to.
TEST(AlertTones, TheProgramShipsTheSevenDefaultFiles) {
  const std::vector<shell::VoiceItem> items = shell::DefaultVoiceItems();
  ASSERT_EQ(items.size(), 7u);
  for (const shell::VoiceItem& item : items) {
    // The folder comes from the build's QUENTARA_RES_DIR, and the file name from each item's
    // default-file field.
    const std::filesystem::path file = std::filesystem::path(QUENTARA_RES_DIR) / shell::FieldText(item.defaultFile);
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_EQ(ReadFile(file), shell::AlertToneWav(item.eventId)) << file;
  }
}

TEST(AlertTones, AFolderThatCannotBeWrittenIsSaid) {
  const std::filesystem::path blocker = std::filesystem::temp_directory_path() / "quentara_tones_blocker";
  // A plain file takes the path, so WriteAlertTones receives a file where a folder is expected.
  std::ofstream(blocker) << "a file, not a folder";
  std::string error;
  EXPECT_FALSE(shell::WriteAlertTones(blocker.string(), error));
  // rfind from position 0 returns 0 only when the error starts with the prefix.
  EXPECT_EQ(error.rfind("写入声音文件失败：", 0), 0u) << error;
  std::filesystem::remove(blocker);
}

}  // namespace
