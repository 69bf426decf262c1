// The default alert sounds the program ships in its "Res" folder: a short
// tone of its own for each of the seven alert events, as a WAV file (PCM,
// 16-bit, mono), made by the build. No toolkit.
#pragma once

#include <string>

namespace shell {

inline constexpr int kToneSampleRate = 8000;

// The bytes of the event's WAV file; events outside the seven get a plain
// beep.
std::string AlertToneWav(int eventId);

// Writes each event's tone under its default file name into the folder
// (made when missing); false with the reason when a file cannot be written.
bool WriteAlertTones(const std::string& folder, std::string& error);

}  // namespace shell
