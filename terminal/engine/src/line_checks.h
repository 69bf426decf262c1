// The numbers of the pushed and downloaded lines that the engine books,
// checked before any table takes them. A line whose lots are not a whole
// number above zero, whose price is not a finite number within reason, or
// whose order is not named would put into the account what never happened:
// such a line is refused whole, with the reason for the user.
//
// Each kind of line has one table of rules, one rule per field: which field,
// what it must hold, whether it may be empty and, for the lots filled of an
// order, the field of the order's lots that it may not exceed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/answer_fields.h"

namespace engine::line_checks {

// No order of the exchanges comes near it: a number of lots beyond it is
// garbage.
inline constexpr long long kMaxLots = 10'000'000;
// Above every price of the exchanges' contracts by orders of magnitude.
inline constexpr double kMaxPrice = 1e8;
// Above any account's money by as much.
inline constexpr double kMaxMoney = 1e14;

// In the order of the bounds line_checks.cpp keeps for them.
enum class Holds {
  kKey,          // a text that names a row (an order number): not blank
  kLots,         // a whole number of lots, 1 to kMaxLots
  kLotCount,     // a whole number of lots, 0 to kMaxLots
  kPrice,        // a price above 0, at most kMaxPrice
  kPriceOrZero,  // a price of 0 to kMaxPrice (an average before any fill)
  kSpreadPrice,  // a price within kMaxPrice either way: a special order's
                 // is the difference of its legs' prices
  kMoney,        // an amount within kMaxMoney either way
  kWholeNumber,  // a state sequence or a flag: 0 or more
};

struct Rule {
  int field;
  Holds holds;
  const char* name;  // what the field holds, for the user
  bool required = false;
  // A field of lots whose value this field's may not exceed; 0 for none.
  int notAbove = 0;
};

// A kind of line and its rules.
struct LineKind {
  const char* name;  // "成交推送"
  int keyField;      // the order the line is about, named in the reason
  std::span<const Rule> rules;
};

// The kinds of the pushes the engine books, by push code; none for a push
// without numbers that reach the tables.
const LineKind* PushKind(int pushCode);

// The download lines whose numbers reach the account, and their kinds.
enum class Downloaded { kTrade, kOrder, kSpecialOrder, kPositionDetail, kCombinationDetail, kFunds };
const LineKind& DownloadKind(Downloaded line);

// Why the line cannot be booked: the first field that breaks its rule, told
// as "<kind>（委托单号<key>）未记入：<field>（第<n>项）“<text>”<what is
// wrong>。"; nothing for a line that keeps every rule.
std::optional<std::string> Refusal(const LineKind& kind, const LineFields& line);
// The same text for a problem found beyond the line's own fields.
std::string RefusalText(const LineKind& kind, const LineFields& line, std::string_view problem);
// A text of the line as the user may be shown it.
std::string Shown(std::string_view text);

}  // namespace engine::line_checks
