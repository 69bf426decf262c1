/*
 * Stamps output lines with the local time and queues them between threads. PendingOutputLines
 * accepts lines under a mutex up to capacity_ and counts those beyond it. TakeAll hands over the
 * queued lines and the dropped count together and resets both. DroppedLinesText then reports how
 * many were lost.
 */
#include "shell/output_lines.h"

#include <cstdio>
#include <utility>

#include "platform/gbk.h"

namespace shell {

std::string StampOutputLine(const platform::LocalTime& now, std::string_view text) {
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d %02d:%02d:%02d > ", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  return stamp + std::string(text);
}

std::string StatusTextOf(std::string_view line) {
  const std::size_t mark = line.find('>');
  // Returns the text after the first '>', including the space that follows it. A line with no '>'
  // gives empty text.
  return mark == std::string_view::npos ? std::string() : std::string(line.substr(mark + 1));
}

void PendingOutputLines::PushOutputLine(int type, std::string_view text) {
  // The cut length for kOutputLineMax is computed before the lock is taken.
  const std::size_t length = platform::GbkFitLength(text, kOutputLineMax);
  std::lock_guard lock(mutex_);
  // When the queue is full, the new line is dropped and older lines stay.
  if (lines_.size() >= capacity_) {
    ++dropped_;
    return;
  }
  lines_.push_back({std::string(text.substr(0, length)), type});
}

OutputBatch PendingOutputLines::TakeAll() {
  OutputBatch batch;
  std::lock_guard lock(mutex_);
  batch.lines.swap(lines_);
  batch.dropped = std::exchange(dropped_, 0);
  return batch;
}

std::size_t PendingOutputLines::Count() const {
  std::lock_guard lock(mutex_);
  return lines_.size();
}

std::string DroppedLinesText(std::size_t dropped) {
  return "信息输出过多，略去了" + std::to_string(dropped) + "条信息。";
}

Alert AlertFor(const VoiceSettings& voice, int lineType) {
  // Type 1 beeps for every line. Type 2 plays the sound file for the line's type, or nothing if
  // the type is unknown. All other types are silent.
  if (voice.voiceType == 1) return {Alert::kBeep, {}};
  if (voice.voiceType != 2) return {};
  const VoiceItem* item = FindVoiceItem(voice, lineType);
  if (item == nullptr) return {};
  return {Alert::kSoundFile, std::string(FieldText(item->soundFile))};
}

}  // namespace shell
