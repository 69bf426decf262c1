/*
 * Defines the columns of the futures and option quote grids and MarketRows, the model of one tab:
 * one row per contract of a group, keyed by code. SetContractGroup replaces the rows and the
 * code-to-key map together. ShowQuote finds a row by the quote's code and rewrites its quote cells
 * through UpdateQuoteRow. ClickOrder reads the clicked row's code and price cells and hands them
 * to PriceClickOrder, which moves the price by ticks toward the other side of the market.
 */
#include "marketviews/model/market_rows.h"

#include <algorithm>
#include <utility>

#include "client/fixed_text.h"
#include "engine/row_field.h"
#include "ui/row_keys.h"

namespace marketviews {
namespace {

namespace column = market_column;

// Order directions and the flags a click fills in.
constexpr std::string_view kBuy = "0";
constexpr std::string_view kSell = "1";
constexpr std::string_view kOpen = "0";
constexpr std::string_view kSpeculation = "0";
// The decimals of a clicked price: three in the futures grids, two in the
// option grids, more when the contract's tick has more.
constexpr int kFuturePriceDecimals = 3;
// PriceClickOrder writes with the larger of these and PriceDecimals(tick).
constexpr int kOptionPriceDecimals = 2;

struct MarketColumn {
  const char* caption;
  int width;
  const char* key;
};

// Indexed by market_column values, so the entries must follow that order and number exactly
// kCount.
constexpr MarketColumn kMarketColumns[column::kCount] = {
    {"合约", 140, "szContractCode"},
    {"最新价", 70, "fNewPrice"},
    {"买入价", 70, "fBuyPrice1"},
    {"买入量", 70, "dwBuyVolume1"},
    {"卖出价", 70, "fSellPrice1"},
    {"卖出量", 70, "dwSellVolume1"},
    {"涨跌", 60, ""},
    {"涨跌幅", 70, ""},
    {"涨停价", 70, "fUpperLimitPrice"},
    {"跌停价", 70, "fLowerLimitPrice"},
    {"当日最高", 90, "fHighestPrice"},
    {"当日最低", 90, "fLowestPrice"},
    {"总成交量", 110, "dwVolume"},
    {"总持仓量", 100, "dwOpenInterest"},
    {"成交金额", 100, "dAmount"},
    {"昨收盘价", 90, "fLastClosePrice"},
    {"今开盘价", 90, "fOpenPrice"},
    {"昨结算价", 90, "fPreSettlementPrice"},
    {"今结算价", 90, "fSettlementPrice"},
    {"合约名称", 120, "szContractName"},
};

// Only the code and name cells are filled; the quote cells stay empty until a quote arrives. The
// key comes from GetRowKey(code), as in the FindRow lookups of ShownRowOf and ShowQuote.
std::pair<ui::GridRow, ui::RowKey> ContractRow(std::string_view code, std::string_view name) {
  ui::GridRow row(column::kCount);
  row.SetText(column::kCode, code);
  row.SetText(column::kName, name);
  return {std::move(row), ui::GetRowKey(code)};
}

}  // namespace

std::vector<ui::ColumnSpec> MarketColumns() {
  std::vector<ui::ColumnSpec> columns;
  for (const MarketColumn& spec : kMarketColumns) {
    // Every column is right-aligned, the code and name included.
    columns.emplace_back(spec.caption, spec.width, ui::kAlignRight, spec.key);
  }
  return columns;
}

MarketRows::MarketRows(std::string title, int kind, int groupIndex, bool optionGrid)
    : title_(std::move(title)), kind_(kind), groupIndex_(groupIndex), optionGrid_(optionGrid) {
  rows_.SetColumns(MarketColumns());
}

void MarketRows::SetContractGroup(const quotes::ContractGroup& group, const ContractCatalogue& catalogue) {
  std::vector<std::pair<ui::GridRow, ui::RowKey>> rows;
  rows.reserve(group.keys.size());
  // Cleared first so codes of the previous group no longer map; try_emplace keeps the first key
  // when a code repeats, though each repeat still gets its own row.
  keys_.clear();
  for (const quotes::ContractKey& key : group.keys) {
    keys_.try_emplace(std::string(key.Code()), key);
    const ContractInfo* info = catalogue.Find(key.Code());
    rows.push_back(ContractRow(key.Code(), info == nullptr ? std::string_view() : info->name));
  }
  rows_.ReplaceRows(std::move(rows));
}

void MarketRows::AddContractRow(std::string_view code, std::string_view name) {
  auto [row, key] = ContractRow(code, name);
  // keys_ is not touched, so ShownContracts leaves this row out unless its code was in the last
  // group set.
  rows_.AddRow(std::move(row), std::move(key));
}

std::vector<quotes::ContractKey> MarketRows::ShownContracts(int first, int last) const {
  std::vector<quotes::ContractKey> keys;
  // The range is clamped to the shown rows: first -1 and last 100 with 20 rows shown walks rows 0
  // to 19; rows whose code is not in keys_ are skipped.
  for (int row = std::max(first, 0); row <= std::min(last, rows_.ShownRowCount() - 1); ++row) {
    const auto found = keys_.find(std::string(rows_.ShownText(row, market_column::kCode)));
    if (found != keys_.end()) keys.push_back(found->second);
  }
  return keys;
}

std::optional<int> MarketRows::ShownRowOf(std::string_view code) const {
  const std::optional<ui::RowId> id = rows_.FindRow(ui::GetRowKey(code));
  // -1 covers both a code with no row and a row that is not shown.
  const int position = id ? rows_.ShownPositionOf(*id) : -1;
  if (position < 0) return std::nullopt;
  return position;
}

bool MarketRows::ShowQuote(const transport::QuoteRecord& quote, const ContractCatalogue& catalogue) {
  const std::string_view code = quotes::FieldText(quote.szCode);
  const std::optional<ui::RowId> id = rows_.FindRow(ui::GetRowKey(code));
  // An unknown code touches nothing and gives false.
  return id && UpdateQuoteRow(rows_, *id, quote, catalogue.DecimalsOf(code), colours_, cells_);
}

std::optional<order_module::OrderRecord> MarketRows::ClickOrder(int shownRow, int column,
                                                                const ContractCatalogue& catalogue,
                                                                const ClickContext& context) const {
  // A press outside the rows or columns gives no order.
  if (shownRow < 0 || shownRow >= rows_.ShownRowCount() || column < 0 || column >= rows_.ColumnCount()) {
    return std::nullopt;
  }
  const std::string_view code = rows_.ShownText(shownRow, column::kCode);
  if (code.empty()) return std::nullopt;

  // The bid sells to the buyers, the ask buys from the sellers; any other
  // cell buys, at the bid or, in an option grid, at the last price.
  bool sell = false;
  // For example, a click on the name column buys at the bid in a futures grid and at the last
  // price in an option grid.
  int priceColumn = optionGrid_ ? column::kLast : column::kBid;
  if (column == column::kBid || column == column::kBidVolume) {
    sell = true;
    priceColumn = column::kBid;
  } else if (column == column::kAsk || column == column::kAskVolume) {
    priceColumn = column::kAsk;
  }
  return PriceClickOrder(code, sell, rows_.ShownText(shownRow, priceColumn), catalogue.TickOf(code),
                         optionGrid_ ? kOptionPriceDecimals : kFuturePriceDecimals, context);
}

order_module::OrderRecord PriceClickOrder(std::string_view code, bool sell, std::string_view shownPrice, double tick,
                                          int minDecimals, const ClickContext& context) {
  order_module::OrderRecord order{};
  engine::SetText(order.contractCode, code);
  engine::SetText(order.buySell, sell ? kSell : kBuy);
  engine::SetText(order.openClose, kOpen);
  engine::SetText(order.hedge, kSpeculation);

  // A price moves by the price level's ticks towards the other side, so
  // that the order meets the market.
  const double price = engine::ParseNumber(shownPrice).value_or(0);
  if (shownPrice != "-" && price == 0) {
    engine::SetText(order.price, shownPrice);
  } else if (price != 0) {
    const double moved = price + (sell ? -1 : 1) * context.priceLevel * tick;
    engine::SetText(order.price, client::FixedText(moved, std::max(minDecimals, PriceDecimals(tick))));
  }
  // Only a trading login fills in the customer number.
  if (context.role == transport::kTradingLogin) engine::SetText(order.customerNo, context.customerNo);
  return order;
}

bool UpdateQuoteRow(ui::GridModel& rows, ui::RowId id, const transport::QuoteRecord& quote, int decimals,
                    const MarketColours& colours, QuoteCells& cells) {
  const ui::GridRow* held = rows.Row(id);
  if (held == nullptr) return false;
  // The held row is copied, edited and handed whole to UpdateRow; only QuoteCells' columns kFirst
  // to kLast change, so the code and name stay. cells is the caller's scratch buffer, refilled for
  // each quote.
  ui::GridRow row = *held;
  FormatQuoteCells(quote, decimals, colours, cells);
  for (int column = QuoteCells::kFirst; column <= QuoteCells::kLast; ++column) {
    row.SetText(column, cells.texts[static_cast<std::size_t>(column)]);
    row.SetColour(column, cells.colours[static_cast<std::size_t>(column)]);
  }
  return rows.UpdateRow(id, std::move(row));
}

}  // namespace marketviews
