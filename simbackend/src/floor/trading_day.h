// The back end's trading day: the one day that its journal, its log-in
// answers, its system date (5122) and every date of its answers name. It is
// the back end's own, not the calendar's: a futures night session runs past
// midnight, and the day it belongs to goes on, through any restart, until
// it is closed (DayJournal::Close).
#pragma once

#include <string>

namespace simbackend {

// The day in progress in the journal folder: that of its newest day
// journal, unless that journal was closed; then, as when there is none, a
// new day: the date now, or the day after the one closed when that is
// later. False, with the reason in `error`, when the folder cannot be read.
bool DayInProgress(const std::string& folder, std::string& day, std::string& error);

// The date now, "YYYYMMDD": the day of a back end that keeps no journal.
std::string DateNow();

// The calendar day after `day` ("YYYYMMDD", a date that CheckDate takes).
std::string DayAfter(const std::string& day);

}  // namespace simbackend
