// The back end's clock as its answers write it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace simbackend {

// "YYYYMMDD" and "HH:MM:SS" of a local time.
std::string DateText(const platform::LocalTime& time);
std::string TimeText(const platform::LocalTime& time);

// The local time now: the time of an event. Its date is no trading day's
// (trading_day.h).
std::string NowText();

// Seconds since 1970-01-01 00:00 of the local calendar, now: for waits that
// outlast a restart.
std::int64_t NowSeconds();

}  // namespace simbackend
