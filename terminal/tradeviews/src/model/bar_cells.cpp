/*
 * Turns engine text fields into the numbers, colours and display texts that the query bars' cells
 * use. It also looks up price decimals, exchange names and closable volumes through the operation
 * engine. The parsing helpers give zero for text they cannot read, so a bad field shows as a zero
 * figure rather than failing. BarLookups caches decimals and exchange names, but only once the
 * engine reports ready, and Forget empties both caches.
 */
#include "tradeviews/model/bar_cells.h"

#include <algorithm>
#include <charconv>

#include "client/fixed_text.h"
#include "engine/money.h"
#include "engine/operation_engine.h"
#include "engine/order_quantities.h"
#include "engine/query_facade.h"
#include "engine/row_field.h"

namespace tradeviews {

namespace {

// One deal attribute's code and shown text; kDealAttributes is scanned linearly in either
// direction.
struct DealAttribute {
  const char* code;
  const char* text;
};
constexpr DealAttribute kDealAttributes[] = {
    {"0", "当日有效[GFD]"}, {"1", "全成或全撤[FOK]"}, {"2", "剩余即撤销[FAK]"}};

}  // namespace

// Empty or unreadable text gives 0.0, so both "" and "abc" read as zero.
double NumberOf(std::string_view text) { return engine::ParseNumber(text).value_or(0.0); }

std::string TwoDecimals(std::string_view text) { return client::FixedText(NumberOf(text), 2); }

std::string MoneyRounded(std::string_view text) { return engine::MoneyText(NumberOf(text)); }

// Skips leading whitespace (space and \t through \r) and one '+', then lets from_chars read the
// digits up to the first non-digit. For example, " +12abc" gives 12, while "", "x12" or a number
// beyond long long's range give 0.
long long IntegerOf(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

// Positive is red and negative is green; zero, and NaN (both comparisons false), are black.
std::uint32_t SignColour(double value) {
  if (value > 0) return kRed;
  if (value < 0) return kGreen;
  return kBlack;
}

// An unknown or empty code gives "" rather than null, so the result can always be written into a
// cell.
const char* DealAttributeText(std::string_view code) {
  for (const DealAttribute& attribute : kDealAttributes) {
    if (code == attribute.code) return attribute.text;
  }
  return "";
}

// The inverse lookup; the text must match an entry exactly, otherwise "" is returned.
const char* DealAttributeCode(std::string_view text) {
  for (const DealAttribute& attribute : kDealAttributes) {
    if (text == attribute.text) return attribute.code;
  }
  return "";
}

// Only these four state codes count as working; any other code, empty included, does not.
bool IsWorkingOrderState(std::string_view code) { return code == "n" || code == "p" || code == "a" || code == "t"; }

bool BarLookups::Ready() const { return engine_.GetEngineState() == engine::EngineState::kReady; }

// A cached value is returned at once. Otherwise the value is derived from the engine's price tick,
// and it is stored only while the engine is ready, so a value computed during loading is looked up
// again next time.
int BarLookups::PriceDecimals(std::string_view contractCode) {
  if (const auto found = decimals_.find(contractCode); found != decimals_.end()) return found->second;
  const int decimals = engine::PriceDecimals(engine::GetPriceTick(engine_, contractCode));
  if (Ready()) decimals_.emplace(contractCode, decimals);
  return decimals;
}

// Falls back to the exchange code itself when the engine has no name or gives an empty one; it is
// cached under the same readiness rule.
std::string BarLookups::ExchangeName(std::string_view exchangeCode) {
  if (const auto found = exchangeNames_.find(exchangeCode); found != exchangeNames_.end()) return found->second;
  std::string name;
  if (!engine::GetExchangeName(engine_, exchangeCode, name) || name.empty()) name = exchangeCode;
  if (Ready()) exchangeNames_.emplace(exchangeCode, name);
  return name;
}

// Copies the seven identifying fields out of the row so they outlive it; these fields serve both
// as position keys and for closable lookups.
PositionSide PositionSideOf(const engine::PositionSummaryRow& row) {
  return {.account = std::string(engine::Text(row.szTradeAccount)),
          .exchangeCode = std::string(engine::Text(row.szExchangeCode)),
          .contractCode = std::string(engine::Text(row.szContractCode)),
          .buySell = std::string(engine::Text(row.szFlagBS)),
          .hedge = std::string(engine::Text(row.szFlagSH)),
          .tradeCode = std::string(engine::Text(row.szMapCode)),
          .seat = std::string(engine::Text(row.szSeatCode))};
}

// Every side field except the direction goes into the quantity query. An engine failure gives
// nullopt, which callers show as an empty cell.
std::optional<int> BarLookups::ClosableVolume(const PositionSide& side) const {
  engine::QuantityRecord quantities{};
  engine::SetText(quantities.szTradeAccount, side.account);
  engine::SetText(quantities.szExchangeCode, side.exchangeCode);
  engine::SetText(quantities.szContractCode, side.contractCode);
  engine::SetText(quantities.szFlagSH, side.hedge);
  engine::SetText(quantities.szMapCode, side.tradeCode);
  engine::SetText(quantities.szSeatCode, side.seat);
  std::string error;
  if (!engine::GetClosableVolume(engine_, quantities, true, error)) return std::nullopt;
  // A long position is closed by selling, a short one by buying.
  return side.buySell == "0" ? quantities.closableSell : quantities.closableBuy;
}

// QueryBarTable::Reload calls this so that decimals and names are looked up afresh after a table
// reload.
void BarLookups::Forget() {
  decimals_.clear();
  exchangeNames_.clear();
}

}  // namespace tradeviews
