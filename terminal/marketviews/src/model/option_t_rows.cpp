/*
 * Keeps an option T board: one grid row per distinct strike, with the calls' cells left of the
 * strike column and the puts' cells mirrored on its right. SetContracts swaps the contracts and
 * the quote source's watch list. RefillRows rebuilds the rows and paints each side from the quotes
 * kept so far. OnQuote repaints one side and keeps the quote for later refills and clicks. The
 * kept quotes sit in a map guarded by quotesLock_, while the rows, the contracts and the scratch
 * cells_ are used without it; Background shades cells around atTheMoney_, and Click turns a cell
 * into an order for the contract under it.
 */
#include "marketviews/model/option_t_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/row_field.h"
#include "ui/row_keys.h"

namespace marketviews {
namespace {

namespace option = option_column;
namespace market = market_column;

// The letters that mark a contract's side; ShowSide treats any letter other than kCall as a put.
constexpr std::string_view kCall = "C";
constexpr std::string_view kPut = "P";
// The clicked prices carry two decimals at least.
constexpr int kClickPriceDecimals = 2;

// One call-side column: its header caption, its width, the row key given to the grid column, and
// the formatted market cell whose text and colour fill it.
struct OptionColumnSpec {
  const char* caption;
  int width;
  const char* key;
  int marketColumn;  // the market column whose text the cell shows
};

// The call's side; the put's is its mirror.
constexpr OptionColumnSpec kCallSide[option::kStrike] = {
    {"总成交量", 100, "dwVolume", market::kVolume},
    {"总持仓量", 100, "dwOpenInterest", market::kOpenInterest},
    {"涨跌", 60, "", market::kChange},
    {"卖出价", 70, "fSellPrice1", market::kAsk},
    {"卖出量", 70, "dwSellVolume1", market::kAskVolume},
    {"买入价", 70, "fBuyPrice1", market::kBid},
    {"买入量", 70, "dwBuyVolume1", market::kBidVolume},
    {"最新价", 70, "fNewPrice", market::kLast},
};

// The call side's column of a cell; the strike column for the strike.
int CallSideColumn(int column) { return column <= option::kStrike ? column : option::Mirrored(column); }

// Reads a strike cell's text as a number after dropping leading spaces; when ParseNumber gives no
// value, AtTheMoneyRow skips that row.
std::optional<double> StrikeOf(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return engine::ParseNumber(text);
}

}  // namespace

std::vector<ui::ColumnSpec> OptionColumns() {
  std::vector<ui::ColumnSpec> columns;
  // Put columns take the caption, width and key of their call-side mirror, so both sides read
  // alike.
  for (int index = 0; index < option::kCount; ++index) {
    if (index == option::kStrike) {
      columns.emplace_back("执行价", 70, ui::kAlignCentre, "fPrice");
      continue;
    }
    const OptionColumnSpec& spec = kCallSide[CallSideColumn(index)];
    columns.emplace_back(spec.caption, spec.width, ui::kAlignRight, spec.key);
  }
  return columns;
}

// The columns are set once here; RefillRows only replaces rows.
OptionTRows::OptionTRows(quotes::CtbQuotationCom& quotes) : quotes_(quotes) { rows_.SetColumns(OptionColumns()); }

// The references go with the rows: a board that is gone wants no quotes.
OptionTRows::~OptionTRows() { quotes_.ReplaceWatchedContracts(Keys(), {}); }

std::vector<quotes::ContractKey> OptionTRows::Keys() const {
  std::vector<quotes::ContractKey> keys;
  keys.reserve(contracts_.size());
  for (const OptionContract& contract : contracts_)
    keys.push_back(quotes::MakeContractKey(contract.exchange, contract.code));
  return keys;
}

bool OptionTRows::SetContracts(std::vector<OptionContract> contracts) {
  // An empty list is refused and leaves the current contracts and watch list as they were.
  if (contracts.empty()) return false;
  // Taken before the move, so the quote source can drop exactly the keys it was watching.
  const std::vector<quotes::ContractKey> oldKeys = Keys();
  contracts_ = std::move(contracts);
  {
    // Quotes of contracts no longer shown would only grow the map.
    std::lock_guard lock(quotesLock_);
    std::erase_if(kept_, [&](const auto& entry) {
      // Kept quotes are matched by code alone, so a code that is still listed keeps its quote
      // whatever its exchange.
      return std::ranges::find(contracts_, entry.first, &OptionContract::code) == contracts_.end();
    });
  }
  quotes_.ReplaceWatchedContracts(oldKeys, Keys());
  return true;
}

bool OptionTRows::RefillRows(const ContractCatalogue& catalogue) {
  if (contracts_.empty()) return false;
  std::vector<std::pair<ui::GridRow, ui::RowKey>> rows;
  std::vector<std::string> strikes;
  for (const OptionContract& contract : contracts_) {
    // One row per strike, in the order the strikes first appear: contracts C 100, P 100 and C 105
    // make two rows, 100 and 105.
    if (std::ranges::find(strikes, contract.strike) != strikes.end()) continue;
    strikes.push_back(contract.strike);
    ui::GridRow row(option::kCount);
    row.SetText(option::kStrike, contract.strike);
    rows.emplace_back(std::move(row), ui::GetRowKey(contract.strike));
  }
  rows_.ReplaceRows(std::move(rows));
  for (const OptionContract& contract : contracts_) {
    // A contract with no kept quote is painted from a blank record that carries only its code, so
    // its cells show as missing.
    ShowSide(RowOf(contract), contract.letter, GetStoredQuote(contract.code), catalogue.DecimalsOf(contract.code));
  }
  // The at-the-money row is cleared on every refill; with -1 no row is above it, so Background
  // gives every put cell the first shade and every call cell the second.
  atTheMoney_ = -1;
  return true;
}

bool OptionTRows::OnQuote(const transport::QuoteRecord& quote, const ContractCatalogue& catalogue) {
  const std::string_view code = quotes::FieldText(quote.szCode);
  const auto contract = std::ranges::find(contracts_, code, &OptionContract::code);
  // Quotes for codes that are not on the board are neither shown nor kept.
  if (contract == contracts_.end()) return false;
  ShowSide(RowOf(*contract), contract->letter, quote, catalogue.DecimalsOf(code));
  // Kept after painting, so a later RefillRows or Click sees the newest quote.
  StoreQuote(quote);
  return true;
}

void OptionTRows::StoreQuote(const transport::QuoteRecord& quote) {
  std::lock_guard lock(quotesLock_);
  // Keyed by code, so a newer quote for the same code replaces the older one.
  kept_.insert_or_assign(std::string(quotes::FieldText(quote.szCode)), quote);
}

transport::QuoteRecord OptionTRows::GetStoredQuote(std::string_view code) const {
  {
    std::lock_guard lock(quotesLock_);
    // The lock is held only for the lookup and the copy of the found record.
    if (const auto found = kept_.find(std::string(code)); found != kept_.end()) return found->second;
  }
  // An unknown code gets a zeroed record with only the code filled in.
  transport::QuoteRecord none{};
  engine::SetText(none.szCode, code);
  return none;
}

// Gives -1 when the strike has no row, which ShowSide takes as nothing to show.
int OptionTRows::RowOf(const OptionContract& contract) const { return RowOfStrike(contract.strike).value_or(-1); }

std::optional<int> OptionTRows::RowOfStrike(std::string_view strike) const {
  const std::optional<ui::RowId> id = rows_.FindRow(ui::GetRowKey(strike));
  if (!id) return std::nullopt;
  // The position as shown, not the row id; ShowSide maps it back with ShownRow.
  return rows_.ShownPositionOf(*id);
}

void OptionTRows::ShowSide(int row, std::string_view letter, const transport::QuoteRecord& quote, int decimals) {
  if (row < 0) return;
  const ui::RowId id = rows_.ShownRow(row);
  // Edits a copy of the row and hands it back whole through UpdateRow, so the other side's cells
  // and the strike stay as they were.
  ui::GridRow shown = *rows_.Row(id);
  // cells_ is shared scratch, refilled on every call.
  FormatQuoteCells(quote, decimals, colours_, cells_);
  for (int call = 0; call < option::kStrike; ++call) {
    // A call fills the column with the same index; a put fills the mirrored column on the strike's
    // other side.
    const int cell = letter == kCall ? call : option::Mirrored(call);
    const auto from = static_cast<std::size_t>(kCallSide[call].marketColumn);
    shown.SetText(cell, cells_.texts[from]);
    shown.SetColour(cell, cells_.colours[from]);
  }
  rows_.UpdateRow(id, std::move(shown));
}

int OptionTRows::AtTheMoneyRow(double underlyingPrice) const {
  const int count = rows_.ShownRowCount();
  // With no underlying price the middle row is returned: 7 rows give row 3.
  if (underlyingPrice < 0) return count / 2;
  int nearest = count / 2;
  double best = std::numeric_limits<double>::infinity();
  // The nearest strike wins, and on a tie the earlier row stays. Strikes 100, 105 and 110 with a
  // price of 106 give distances 6, 1 and 4, so row 1. If no strike parses, the middle row is
  // returned, or 0 when there are no rows.
  for (int row = 0; row < count; ++row) {
    const std::optional<double> strike = StrikeOf(rows_.ShownText(row, option::kStrike));
    if (!strike) continue;
    const double distance = std::fabs(*strike - underlyingPrice);
    if (distance < best) {
      best = distance;
      nearest = row;
    }
  }
  return nearest;
}

// Above the money the calls are in it, below it the puts.
std::uint32_t OptionTRows::Background(int row, int column) const {
  // The strike column, and then the at-the-money row, take their own shades before the side is
  // looked at.
  if (column == option::kStrike) return shades_.strike;
  if (row == atTheMoney_) return shades_.atTheMoney;
  const bool call = column < option::kStrike;
  return (row < atTheMoney_) == call ? shades_.first : shades_.second;
}

std::string OptionTRows::CodeAt(int row, std::string_view letter) const {
  // Rows outside the grid, and strike and letter pairs with no contract, give an empty code.
  if (row < 0 || row >= rows_.ShownRowCount()) return {};
  const std::string_view strike = rows_.ShownText(row, option::kStrike);
  const auto found = std::ranges::find_if(contracts_, [&](const OptionContract& contract) {
    return contract.strike == strike && contract.letter == letter;
  });
  return found == contracts_.end() ? std::string() : found->code;
}

std::optional<OptionClick> OptionTRows::Click(int row, int column, const ContractCatalogue& catalogue,
                                              const ClickContext& context) const {
  // An out-of-range cell gives no click at all; the strike column selects only itself and carries
  // no code or order.
  if (row < 0 || row >= rows_.ShownRowCount() || column < 0 || column >= option::kCount) return std::nullopt;
  if (column == option::kStrike) return OptionClick{.firstColumn = column, .lastColumn = column};
  const bool call = column < option::kStrike;
  // Each side's span includes the strike column: calls run from 0 to kStrike, and puts from
  // kStrike to the last column.
  OptionClick click{.firstColumn = call ? 0 : option::kStrike,
                    .lastColumn = call ? option::kStrike : option::kCount - 1,
                    .code = CodeAt(row, call ? kCall : kPut)};
  // A side with no contract at this strike still reports its span, but without an order.
  if (click.code.empty()) return click;

  // The ask buys from the sellers, the bid sells to the buyers; any other
  // cell buys at the last price.
  const int side = CallSideColumn(column);
  bool sell = false;
  int priceColumn = market::kLast;
  if (side == option::kAsk || side == option::kAskVolume) {
    priceColumn = market::kAsk;
  } else if (side == option::kBid || side == option::kBidVolume) {
    sell = true;
    priceColumn = market::kBid;
  }
  QuoteCells cells;
  // Formatted again from the kept quote with the contract's own decimals, so the price sent
  // matches the text the cell shows.
  FormatQuoteCells(GetStoredQuote(click.code), catalogue.DecimalsOf(click.code), colours_, cells);
  // PriceClickOrder builds the order from the price text and the contract's tick; a price the
  // quote lacks reaches it as the missing-value text.
  click.order = PriceClickOrder(click.code, sell, cells.texts[static_cast<std::size_t>(priceColumn)],
                                catalogue.TickOf(click.code), kClickPriceDecimals, context);
  return click;
}

bool OptionTRows::HasSlot(const OptionContract& contract) const {
  transport::QuoteRecord quote;
  // Only whether the quote source has a slot for the contract counts; the quote it fills is
  // dropped.
  return quotes_.FindQuote(contract.exchange, contract.code, quote);
}

std::vector<std::string> OptionTRows::Unquoted() const {
  std::vector<std::string> codes;
  for (const OptionContract& contract : contracts_) {
    // Codes come back in contract order, one for each contract without a slot.
    if (!HasSlot(contract)) codes.push_back(contract.code);
  }
  return codes;
}

}  // namespace marketviews
