/*
 * Checks each pushed or downloaded line's fields against a table of rules before the line is
 * recorded, and words the refusal shown to the user. A line kind pairs a name, the field holding
 * its order's key and its rules; PushKind finds a kind by push code and DownloadKind by the
 * Downloaded value. Refusal walks the rules in order and stops at the first field that is empty
 * when required, not a number of its kind, outside its kind's bounds, or above the field it must
 * not exceed.
 */
#include "line_checks.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/gbk.h"
#include "protocol/push_codes.h"
#include "transport/field_text.h"

namespace engine::line_checks {
namespace {

// Texts of the lines as the user is shown them: a damaged field is cut and
// its stray bytes escaped.
constexpr std::size_t kShownFieldBytes = 24;

// Each rule gives a field's place in the line, what it holds, its name for the user, whether it is
// required and, last, the field it must not exceed: here field 24 may not exceed field 22, so "5"
// against "3" is refused.
constexpr Rule kOrderStateRules[] = {
    {9, Holds::kKey, "委托单号", true},        {22, Holds::kLots, "委托手数"},
    {23, Holds::kPriceOrZero, "委托价格"},     {24, Holds::kLotCount, "成交手数", false, 22},
    {25, Holds::kPriceOrZero, "成交均价"},     {39, Holds::kWholeNumber, "状态序号"},
    {41, Holds::kWholeNumber, "冻结释放标志"},
};
constexpr Rule kTradeRules[] = {
    {8, Holds::kKey, "资金账号", true},    {11, Holds::kKey, "委托单号", true},
    {22, Holds::kLots, "成交手数", true},  {23, Holds::kLotCount, "剩余手数", true},
    {24, Holds::kPrice, "成交价格", true}, {25, Holds::kSpreadPrice, "成交均价"},
    {35, Holds::kWholeNumber, "状态序号"}, {44, Holds::kLotCount, "组合成交数"},
    {45, Holds::kLotCount, "组合剩余数"},  {46, Holds::kSpreadPrice, "组合成交均价"},
};
constexpr Rule kSpecialOrderRules[] = {
    {9, Holds::kKey, "委托单号", true},
    {11, Holds::kWholeNumber, "状态序号"},
    {20, Holds::kLots, "委托手数"},
    {25, Holds::kSpreadPrice, "委托价格"},
    {26, Holds::kLotCount, "成交手数", false, 20},
    {27, Holds::kSpreadPrice, "成交均价"},
    {41, Holds::kWholeNumber, "冻结释放标志"},
};
constexpr Rule kExerciseRules[] = {
    {9, Holds::kKey, "申请单号", true},
    {15, Holds::kLots, "申请手数"},
    {28, Holds::kWholeNumber, "状态序号"},
};

namespace push_code = protocol::push_code;
// A push code and the kind its lines are checked as.
struct PushLines {
  int code;
  LineKind kind;
};
// Order-state and cancel pushes share one table, as do the two combination order pushes and the
// two exercise pushes.
constexpr PushLines kPushKinds[] = {
    {push_code::kOrderState, {"委托状态推送", 9, kOrderStateRules}},
    {push_code::kOrderCancel, {"撤单推送", 9, kOrderStateRules}},
    {push_code::kTrade, {"成交推送", 11, kTradeRules}},
    {push_code::kSpecialOrder, {"组合委托推送", 9, kSpecialOrderRules}},
    {push_code::kSpecialOrderState, {"组合委托状态推送", 9, kSpecialOrderRules}},
    {push_code::kExerciseOrderState, {"执行放弃委托推送", 9, kExerciseRules}},
    {push_code::kExerciseOrderCancel, {"执行放弃撤单推送", 9, kExerciseRules}},
};

constexpr Rule kDownloadedTradeRules[] = {
    {6, Holds::kKey, "委托单号", true},
    {15, Holds::kLots, "成交手数", true},
    {16, Holds::kPrice, "成交价格", true},
    {25, Holds::kMoney, "保证金"},
};
constexpr Rule kDownloadedOrderRules[] = {
    {5, Holds::kKey, "委托单号", true},
    {13, Holds::kPriceOrZero, "委托价格"},
    {14, Holds::kLots, "委托手数", true},
    {16, Holds::kPriceOrZero, "成交均价"},
    {17, Holds::kLotCount, "成交手数", false, 14},
    {48, Holds::kMoney, "冻结保证金"},
    {52, Holds::kMoney, "冻结手续费"},
    {57, Holds::kMoney, "冻结权利金"},
};
constexpr Rule kDownloadedSpecialOrderRules[] = {
    {5, Holds::kKey, "委托单号", true},
    {14, Holds::kLots, "委托手数", true},
    {17, Holds::kLotCount, "成交手数", false, 14},
    {48, Holds::kMoney, "冻结保证金"},
    {52, Holds::kMoney, "冻结手续费"},
};
constexpr Rule kDownloadedPositionRules[] = {
    {17, Holds::kLots, "持仓手数", true},
    {18, Holds::kPrice, "持仓价格", true},
    {19, Holds::kPriceOrZero, "开仓价格"},
    {20, Holds::kMoney, "占用保证金"},
};
constexpr Rule kDownloadedCombinationRules[] = {
    {19, Holds::kLots, "持仓手数", true},
    {23, Holds::kPriceOrZero, "持仓价格"},
    {24, Holds::kPriceOrZero, "开仓价格"},
};
// The amounts of the fund answer's status line that the fund row keeps.
constexpr Rule kDownloadedFundRules[] = {
    {6, Holds::kMoney, "上日结存"},    {7, Holds::kMoney, "买冻结"},      {8, Holds::kMoney, "卖冻结"},
    {9, Holds::kMoney, "买保证金"},    {10, Holds::kMoney, "卖保证金"},   {13, Holds::kMoney, "可用资金"},
    {14, Holds::kMoney, "动态权益"},   {17, Holds::kMoney, "手续费"},     {18, Holds::kMoney, "平仓盈亏"},
    {19, Holds::kMoney, "浮动盈亏"},   {22, Holds::kMoney, "当日出入金"}, {23, Holds::kMoney, "冻结手续费"},
    {24, Holds::kMoney, "冻结资金"},   {25, Holds::kMoney, "保证金"},     {28, Holds::kMoney, "信用资金"},
    {31, Holds::kMoney, "权利金支出"}, {32, Holds::kMoney, "权利金收入"}, {33, Holds::kMoney, "冻结权利金"},
    {34, Holds::kMoney, "期权市值"},   {35, Holds::kMoney, "浮动保证金"},
};

// What a field of each kind may hold, in the order of Holds: its bounds,
// whether it is a whole number, and the words that tell a number beyond them.
struct Bounds {
  double low;
  double high;
  // Only the lower end may be exclusive; InBounds always includes the upper end.
  bool lowIncluded;
  // Whole numbers are read as integers, so "5.0" is not whole.
  bool whole;
  // Appended to the field's name and quoted text when a value falls outside.
  const char* beyond;
};

const Bounds& BoundsOf(Holds holds) {
  static constexpr double kEveryWholeDouble = 9007199254740992.0;  // 2^53
  // Entries follow the order of Holds, the key's placeholder first; the assertion below catches a
  // count that no longer matches, not a reordering.
  static constexpr Bounds kBounds[] = {
      {0, 0, true, false, ""},  // a key holds no number
      {1, static_cast<double>(kMaxLots), true, true, "应为1至10000000的整数"},
      {0, static_cast<double>(kMaxLots), true, true, "应为0至10000000的整数"},
      {0, kMaxPrice, false, false, "应大于0且不超过100000000"},
      {0, kMaxPrice, true, false, "应为0至100000000"},
      {-kMaxPrice, kMaxPrice, true, false, "超出-100000000至100000000"},
      {-kMaxMoney, kMaxMoney, true, false, "超出合理金额"},
      {0, kEveryWholeDouble, true, true, "应为非负整数"},
  };
  static_assert(std::size(kBounds) == static_cast<std::size_t>(Holds::kWholeNumber) + 1, "one for each kind");
  return kBounds[static_cast<std::size_t>(holds)];
}

// The text as a number: a whole number for lots and sequences, else a
// decimal; the whole text must be the number, and it must be finite.
std::optional<double> NumberIn(std::string_view text, bool whole) {
  // from_chars takes no leading plus, so one is stripped: "+5" reads as 5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* const end = text.data() + text.size();
  if (whole) {
    long long value = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Any trailing text refuses the whole: "12x" stops at the x.
    if (error != std::errc() || stop != end) return std::nullopt;
    return static_cast<double>(value);
  }
  double value = 0;
  // Fixed format takes no exponent, so "1e5" stops after the 1 and is refused; infinities and NaN
  // fail the finiteness test.
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool InBounds(double value, const Bounds& bounds) {
  return (bounds.lowIncluded ? value >= bounds.low : value > bounds.low) && value <= bounds.high;
}

std::string Quoted(std::string_view text) { return "“" + Shown(text) + "”"; }

std::string FieldName(const Rule& rule) {
  return std::string(rule.name) + "（第" + std::to_string(rule.field) + "项）";
}

// What is wrong with the rule's field; empty when nothing is.
std::string ProblemOf(const Rule& rule, const LineFields& line, std::span<const Rule> rules) {
  const std::string_view text = transport::TrimBlanks(line.Field(rule.field));
  // Blanks are trimmed first, so a field of spaces counts as empty; an empty optional field
  // passes.
  if (text.empty()) return rule.required ? FieldName(rule) + "为空" : std::string();
  // Keys need only be present.
  if (rule.holds == Holds::kKey) return {};
  const Bounds& bounds = BoundsOf(rule.holds);
  const std::optional<double> value = NumberIn(text, bounds.whole);
  if (!value) return FieldName(rule) + Quoted(text) + (bounds.whole ? "不是整数" : "不是有效的数字");
  if (!InBounds(*value, bounds)) return FieldName(rule) + Quoted(text) + bounds.beyond;
  // A notAbove of 0 means no limit, so field 0 can never serve as one.
  if (rule.notAbove == 0) return {};
  for (const Rule& bound : rules) {
    if (bound.field != rule.notAbove) continue;
    // The limit is read as a whole number; when it does not read, the comparison is skipped and
    // the field passes.
    const std::optional<double> limit = NumberIn(transport::TrimBlanks(line.Field(bound.field)), true);
    if (limit && *value > *limit) {
      return FieldName(rule) + Quoted(text) + "超过" + FieldName(bound) + Quoted(line.Field(bound.field));
    }
  }
  return {};
}

// "（委托单号<key>）" of the line's order; empty for a line of none.
std::string KeyOf(const LineKind& kind, const LineFields& line) {
  // The download kinds whose key field is 0 have no rule on field 0, so their refusals carry no
  // key, nor does a line whose key field is blank.
  const std::string_view key = transport::TrimBlanks(line.Field(kind.keyField));
  for (const Rule& rule : kind.rules) {
    if (rule.field == kind.keyField && !key.empty()) {
      return "（" + std::string(rule.name) + Shown(key) + "）";
    }
  }
  return {};
}

}  // namespace

// A linear walk of the seven push kinds; a code not listed gives null, which callers must check.
const LineKind* PushKind(int pushCode) {
  for (const PushLines& push : kPushKinds) {
    if (push.code == pushCode) return &push.kind;
  }
  return nullptr;
}

const LineKind& DownloadKind(Downloaded line) {
  // In the order of Downloaded.
  static constexpr LineKind kKinds[] = {
      {"下载的成交", 6, kDownloadedTradeRules},
      {"下载的委托", 5, kDownloadedOrderRules},
      {"下载的组合委托", 5, kDownloadedSpecialOrderRules},
      {"下载的持仓明细", 0, kDownloadedPositionRules},
      {"下载的组合持仓明细", 0, kDownloadedCombinationRules},
      {"下载的资金", 0, kDownloadedFundRules},
  };
  // Indexed by the enum's value, so kKinds must stay in the order of Downloaded.
  return kKinds[static_cast<std::size_t>(line)];
}

std::optional<std::string> Refusal(const LineKind& kind, const LineFields& line) {
  for (const Rule& rule : kind.rules) {
    // Rules are tried in table order, and only the first problem is reported.
    const std::string problem = ProblemOf(rule, line, kind.rules);
    if (problem.empty()) continue;
    return RefusalText(kind, line, problem);
  }
  return std::nullopt;
}

std::string RefusalText(const LineKind& kind, const LineFields& line, std::string_view problem) {
  return std::string(kind.name) + KeyOf(kind, line) + "未记入：" + std::string(problem) + "。";
}

std::string Shown(std::string_view text) { return platform::VisibleText(text, kShownFieldBytes); }

}  // namespace engine::line_checks
