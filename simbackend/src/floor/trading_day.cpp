/*
 * Works out the trading day the back end is in from the day journals in a folder, and provides the
 * current date and the following calendar day as "YYYYMMDD" text.
 */
#include "floor/trading_day.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "datafiles/record_kinds.h"
#include "floor/day_clock.h"
#include "journal/day_journal.h"
#include "platform/clock.h"

namespace simbackend {
namespace {

// The newest day whose journal the folder holds; empty for none.
bool NewestJournalDay(const std::string& folder, std::string& newest, std::string& error) {
  newest.clear();
  std::error_code failure;
  // The error_code overloads report a missing or unreadable folder, or a failure while listing it,
  // through `failure` instead of throwing.
  std::filesystem::directory_iterator entries(folder, failure);
  for (; !failure && entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
    const std::string day = DayJournal::DayOf(entries->path().filename().string());
    // Only file names whose day CheckDate accepts are counted. Because "YYYYMMDD" strings compare
    // in date order, the string maximum is the newest day.
    if (CheckDate("", day).empty()) newest = std::max(newest, day);
  }
  if (!failure) return true;
  error = "cannot read the journal folder " + folder + ": " + failure.message();
  return false;
}

}  // namespace

bool DayInProgress(const std::string& folder, std::string& day, std::string& error) {
  std::string newest;
  if (!NewestJournalDay(folder, newest, error)) return false;
  // An open newest journal means its day is still in progress, whatever the clock says.
  if (!newest.empty() && !DayJournal::IsClosed(folder, newest)) {
    day = newest;
    return true;
  }
  // Taking the later of the two means a clock that is behind the closed day still moves on to the
  // day after it.
  day = newest.empty() ? DateNow() : std::max(DateNow(), DayAfter(newest));
  return true;
}

std::string DateNow() { return DateText(platform::LocalNow()); }

std::string DayAfter(const std::string& day) {
  // The day is read by fixed positions: four characters of year, then two of month, then two of
  // day.
  const platform::CivilDate date{std::stoi(day.substr(0, 4)), std::stoi(day.substr(4, 2)), std::stoi(day.substr(6, 2))};
  const platform::CivilDate next = platform::AddDays(date, 1);
  return DateText({.year = next.year, .month = next.month, .day = next.day});
}

}  // namespace simbackend
