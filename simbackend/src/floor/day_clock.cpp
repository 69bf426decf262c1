/*
 * Formats a local time as the back end's date and time texts. It also counts local seconds from a
 * calendar day count.
 */
#include "floor/day_clock.h"

#include <cstdio>

namespace simbackend {

std::string DateText(const platform::LocalTime& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", time.year, time.month, time.day);
  return text;
}

std::string TimeText(const platform::LocalTime& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

std::string NowText() { return TimeText(platform::LocalNow()); }

std::int64_t NowSeconds() {
  const platform::LocalTime now = platform::LocalNow();
  const std::int64_t days = platform::DaysFromCivil({now.year, now.month, now.day});
  // Counts on the local clock, not UTC, with every day taken as 86400 seconds.
  return days * 86400 + now.hour * 3600 + now.minute * 60 + now.second;
}

}  // namespace simbackend
