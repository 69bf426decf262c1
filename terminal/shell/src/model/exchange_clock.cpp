/*
 * Keeps one clock for each shown exchange seat, stored as an offset in seconds from local time,
 * and formats the clocks into one status-strip line. RefreshExchangeClockList rebuilds the list
 * from the seat source. It then adds each seat's difference plus the server's lead on the local
 * clock. When the server time or the differences cannot be read, each clock keeps its previous
 * offset. FormatExchangeClockText returns nothing until a refresh has run, and UpdateState accepts
 * market-state pushes only after a successful time query.
 */
#include "shell/exchange_clock.h"

#include <chrono>
#include <cstdio>
#include <map>

#include "client/code_tables.h"
#include "transport/field_text.h"

namespace shell {
namespace {

bool ParseServerTime(const std::string& date, const std::string& time, long long& seconds) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The date must be exactly eight characters in YYYYMMDD form, and the time must be three
  // colon-separated numbers.
  if (date.size() != 8 || std::sscanf(date.c_str(), "%4d%2d%2d", &year, &month, &day) != 3) return false;
  if (std::sscanf(time.c_str(), "%d:%d:%d", &hour, &minute, &second) != 3) return false;
  return CalendarSeconds(year, month, day, hour, minute, second, seconds);
}

std::string Trimmed(const std::string& text) { return std::string(transport::TrimBlanks(text)); }

}  // namespace

bool CalendarSeconds(int year, int month, int day, int hour, int minute, int second, long long& seconds) {
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                            std::chrono::day{static_cast<unsigned>(day)}};
  // Rejects any field out of range, including a day past the month's end such as day 31 of month
  // 4. This keeps the sum below a real calendar time.
  if (month < 1 || month > 12 || day < 1 || !date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return false;
  }
  seconds =
      static_cast<long long>(sys_days(date).time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

void ExchangeClockStrip::RefreshExchangeClockList(const ClockSources& sources) {
  std::map<std::string, int> previous;
  // Offsets are remembered by code so that a failed time query below can put them back on the
  // rebuilt list.
  for (const ExchangeClock& clock : clocks_) previous[clock.code] = clock.difference;
  clocks_.clear();
  built_ = true;
  std::vector<ClockSeat> seats;
  if (sources.seats && sources.seats(seats)) {
    for (const ClockSeat& seat : seats) {
      // Hidden seats get no clock. Each new clock starts with offset 0 and no market state.
      if (seat.shown) clocks_.push_back({seat.name, seat.code, 0, {}});
    }
  }
  const auto keepPrevious = [&] {
    for (ExchangeClock& clock : clocks_) clock.difference = previous.count(clock.code) ? previous[clock.code] : 0;
  };

  std::string date, time;
  std::vector<std::pair<std::string, int>> differences;
  long long serverSeconds = 0;
  // Any failing source leaves timeQueried_ false. UpdateState then ignores state pushes until a
  // later refresh succeeds.
  if (!sources.systemDate(date, time) || !sources.seatDifferences(differences) ||
      !ParseServerTime(date, time, serverSeconds)) {
    timeQueried_ = false;
    keepPrevious();
    return;
  }
  timeQueried_ = true;
  for (const auto& [code, seconds] : differences) {
    for (ExchangeClock& clock : clocks_) {
      if (clock.code == code) clock.difference = seconds;
    }
  }
  std::vector<std::pair<std::string, std::string>> states;
  if (sources.marketStates && sources.marketStates(states)) {
    for (const auto& [code, state] : states) {
      for (ExchangeClock& clock : clocks_) {
        if (clock.code == code) clock.state = state;
      }
    }
  }
  const platform::LocalTime now = sources.now();
  long long localSeconds = 0;
  if (CalendarSeconds(now.year, now.month, now.day, now.hour, now.minute, now.second, localSeconds)) {
    // The server's lead is added to every clock. For example, a server 5 s ahead and a seat
    // difference of 3 show local time plus 8 s. If the local time is invalid, only the seat
    // differences apply.
    for (ExchangeClock& clock : clocks_) clock.difference += static_cast<int>(serverSeconds - localSeconds);
  }
}

std::string ExchangeClockStrip::FormatExchangeClockText(const platform::LocalTime& now) const {
  if (!built_) return {};
  std::string text;
  const long long secondOfDay = now.hour * 3600LL + now.minute * 60 + now.second;
  for (const ExchangeClock& clock : clocks_) {
    // The sum is wrapped into 0..86399 even when it is negative. Second 10 with difference -20
    // gives 86390, shown as 23:59:50.
    const long long at = ((secondOfDay + clock.difference) % 86400 + 86400) % 86400;
    char item[160];
    std::snprintf(item, sizeof item, "%s:%02lld:%02lld:%02lld%s|", clock.name.c_str(), at / 3600, at / 60 % 60, at % 60,
                  client::MarketStateText(clock.state));
    // Each item ends in "|", is trimmed and is followed by a space. The loop below strips the
    // trailing blanks after the last item.
    text += Trimmed(item) + " ";
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

bool ExchangeClockStrip::UpdateState(const std::vector<std::string>& items) {
  if (!timeQueried_ || items.empty()) return false;
  const std::string& code = items[0];
  const std::string state = items.size() > 1 ? items[1] : std::string();
  for (ExchangeClock& clock : clocks_) {
    // An empty code sets the state of every clock at once.
    if (code.empty() || clock.code == code) clock.state = state;
  }
  return true;
}

}  // namespace shell
