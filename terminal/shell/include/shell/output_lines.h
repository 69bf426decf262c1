// The output pane's waiting lines: stamped with the local time where they are
// produced, taken into the visible list by the frame's 100 ms timer, all of
// them at each tick. The queue is bounded: a line that finds it full is
// dropped and counted, and the count is said in the pane. Lines may come
// from any thread. No toolkit.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "shell/settings_records.h"

namespace shell {

inline constexpr std::size_t kOutputLineMax = 1023;
// The most lines that wait for the next tick, and the most the pane keeps
// (the oldest go first).
inline constexpr std::size_t kOutputQueueMax = 10000;
inline constexpr std::size_t kOutputPaneMax = 10000;

struct OutputLine {
  std::string text;
  int type = 0;
};

// "%04d%02d%02d %02d:%02d:%02d > %s".
std::string StampOutputLine(const platform::LocalTime& now, std::string_view text);
// What the first status pane shows of a line: the text after its first ">".
std::string StatusTextOf(std::string_view line);

// What one tick takes: the waiting lines in order, and how many were
// dropped since the last tick because the queue was full.
struct OutputBatch {
  std::vector<OutputLine> lines;
  std::size_t dropped = 0;
};

class PendingOutputLines {
 public:
  explicit PendingOutputLines(std::size_t capacity = kOutputQueueMax) : capacity_(capacity) {}

  // Keeps the line, cut to 1023 bytes on a character boundary; drops and
  // counts it when the queue is full.
  void PushOutputLine(int type, std::string_view text);
  // Every waiting line and the count of those dropped; the queue is empty
  // afterwards.
  OutputBatch TakeAll();
  std::size_t Count() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;  // guards lines_ and dropped_
  std::vector<OutputLine> lines_;
  std::size_t dropped_ = 0;
};

// The pane's line that says how many lines a full queue dropped.
std::string DroppedLinesText(std::size_t dropped);

// What a line's alert does: nothing, a beep, or a sound file.
struct Alert {
  enum Kind { kNone, kBeep, kSoundFile } kind = kNone;
  std::string soundFile;
};
// Voice type 1 beeps; 2 plays the sound file of the item whose id is the
// line's type (none: silent); anything else is silent.
Alert AlertFor(const VoiceSettings& voice, int lineType);

}  // namespace shell
