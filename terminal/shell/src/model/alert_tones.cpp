#include "shell/alert_tones.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "shell/settings_records.h"

namespace shell {
namespace {

// A note: its pitch in hertz (0 a rest) and its length in milliseconds.
struct Note {
  double hertz;
  int ms;
};

// Rising for what went through, falling for what was taken back, low for
// what went wrong.
std::vector<Note> NotesOf(int eventId) {
  switch (eventId) {
    case 0: return {{880, 90}, {0, 30}, {1175, 120}};                        // 报单成功
    case 1: return {{784, 90}, {0, 30}, {523, 140}};                         // 撤单
    case 2: return {{1047, 70}, {0, 20}, {1319, 70}, {0, 20}, {1568, 120}};  // 成交通知
    case 3: return {{523, 160}, {659, 160}, {784, 260}};                     // 开收盘提示
    case 4: return {{330, 120}, {0, 60}, {330, 120}, {0, 60}, {330, 120}};   // 连接中断
    case 5: return {{988, 140}, {0, 40}, {988, 80}};                         // 信息到达
    case 6: return {{247, 180}, {0, 60}, {196, 260}};                        // 指令单错误
    default: return {{1000, 200}};
  }
}

void AppendLe(std::string& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Each note fades in and out over 5 ms so that it does not click.
std::vector<std::int16_t> Samples(const std::vector<Note>& notes) {
  constexpr double kAmplitude = 0.4 * 32767;
  constexpr int kFade = kToneSampleRate / 200;
  std::vector<std::int16_t> samples;
  for (const Note& note : notes) {
    const int count = note.ms * kToneSampleRate / 1000;
    for (int i = 0; i < count; ++i) {
      const double envelope = std::min({1.0, static_cast<double>(i) / kFade, static_cast<double>(count - i) / kFade});
      const double wave = std::sin(2 * std::numbers::pi * note.hertz * i / kToneSampleRate);
      samples.push_back(static_cast<std::int16_t>(std::lround(kAmplitude * envelope * wave)));
    }
  }
  return samples;
}

}  // namespace

std::string AlertToneWav(int eventId) {
  const std::vector<std::int16_t> samples = Samples(NotesOf(eventId));
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string wav = "RIFF";
  AppendLe(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  AppendLe(wav, 16, 4);                   // the format chunk's size
  AppendLe(wav, 1, 2);                    // PCM
  AppendLe(wav, 1, 2);                    // mono
  AppendLe(wav, kToneSampleRate, 4);      // samples a second
  AppendLe(wav, kToneSampleRate * 2, 4);  // bytes a second
  AppendLe(wav, 2, 2);                    // bytes a sample
  AppendLe(wav, 16, 2);                   // bits a sample
  wav += "data";
  AppendLe(wav, dataBytes, 4);
  for (const std::int16_t sample : samples) AppendLe(wav, static_cast<std::uint16_t>(sample), 2);
  return wav;
}

bool WriteAlertTones(const std::string& folder, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  for (const VoiceItem& item : DefaultVoiceItems()) {
    const std::string path = folder + "/" + std::string(FieldText(item.defaultFile));
    const std::string wav = AlertToneWav(item.eventId);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(wav.data(), static_cast<std::streamsize>(wav.size())) || !file.flush()) {
      error = "写入声音文件失败：" + path;
      return false;
    }
  }
  return true;
}

}  // namespace shell
