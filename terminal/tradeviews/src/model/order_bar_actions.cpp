/*
 * Turns a selected row of the order or trade grid into trading actions: cancelling one working
 * order, cancelling all working orders grouped by customer, filling the order form with a priced
 * copy of the row, and opening the change-price dialog. Each action reads cells through column
 * constants and maps shown texts to codes with the client code tables. It then calls BarServices
 * for engine work and BarPrompts for questions and messages. A row's customer is its account cell
 * in institution mode and the first account code otherwise. Cancel and change-price both refuse a
 * row whose state is not a working state.
 */
#include "tradeviews/model/order_bar_actions.h"

#include <algorithm>

#include "client/code_tables.h"
#include "client/fixed_text.h"
#include "engine/money.h"
#include "engine/query_facade.h"
#include "tradeviews/model/bar_cells.h"
#include "tradeviews/model/query_bar_layout.h"

namespace tradeviews {
namespace {

namespace order = order_column;
using engine::SetText;
using engine::Text;

// Strips only trailing spaces and tabs, so "IF2406  " gives "IF2406", and an empty or all-blank
// text gives an empty view.
std::string_view TrimEnd(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The order state code of the state text the row shows.
std::string_view StateOf(const ui::GridRow& row) { return client::OrderStateCode(row.Text(order::kState)); }

// The engine's error text is dropped, so the caller gets only the exchange string, which starts
// out empty.
std::string ExchangeOf(BarServices& services, std::string_view contract) {
  std::string error;
  std::string exchange;
  engine::GetContractExchange(services.Engine(), contract, error, exchange);
  return exchange;
}

}  // namespace

// One fill routine reads either grid through these sets: kOrderBarFill holds the order grid's
// columns and kTradeBarFill the trade grid's. The entries bind to OrderFillColumns' members by
// position.
const OrderFillColumns kOrderBarFill{order::kAccount, order::kContract,  order::kLots,
                                     order::kBuySell, order::kOpenClose, order::kHedge};
const OrderFillColumns kTradeBarFill{trade_column::kAccount, trade_column::kContract,  trade_column::kLots,
                                     trade_column::kBuySell, trade_column::kOpenClose, trade_column::kHedge};

// In institution mode each row names its own customer in the account cell. Otherwise every row
// maps to services.FirstAccountCode().
std::string RowCustomer(const ui::GridRow& row, bool institution, const BarServices& services) {
  return institution ? std::string(row.Text(kAccountColumn)) : services.FirstAccountCode();
}

void CancelOrder(const ui::GridRow& row, bool institution, BarServices& services, BarPrompts& prompts) {
  const std::string_view orderNo = row.Text(order::kOrderNo);
  // The state test comes before the order-number test. A row that is not working always gets the
  // message, while a working row without a number returns silently.
  if (!IsWorkingOrderState(StateOf(row))) {
    prompts.ShowMessage("此委托单不可撤!");
    return;
  }
  if (orderNo.empty()) return;
  // The question is asked only when confirmCancel is set, and answering Cancel returns without
  // sending any request.
  if (services.Settings().confirmCancel) {
    const std::string question = " 待撤委托单号: " + std::string(orderNo) + "\n\n\n 确定撤单吗?";
    if (!prompts.AskOkCancel(question)) return;
  }
  std::string message;
  // DeleteOrder's message text is shown only when the request fails.
  if (!services.DeleteOrder(RowCustomer(row, institution, services), orderNo, row.Text(order::kSeat),
                            row.Text(order::kOrderSeat), message)) {
    prompts.ShowMessage(message);
  }
}

// Walks the rows in grid order and keeps each working row that has an order number. It buckets
// them by customer in the order customers first appear, and an empty customerFilter keeps every
// customer. Each group's three lists are appended in step, so index i of orderNos, seats and
// orderSeats describes the same order.
std::vector<CancelGroup> GroupCancels(const ui::GridModel& grid, std::string_view customerFilter, bool institution,
                                      const BarServices& services) {
  std::vector<CancelGroup> groups;
  for (const ui::RowId id : grid.RowsInGridOrder()) {
    const ui::GridRow& row = *grid.Row(id);
    if (!IsWorkingOrderState(StateOf(row)) || row.Text(order::kOrderNo).empty()) continue;
    std::string customer = RowCustomer(row, institution, services);
    if (!customerFilter.empty() && customer != customerFilter) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const CancelGroup& existing) { return existing.customer == customer; });
    if (group == groups.end()) {
      // emplace_back may reallocate the vector, so the iterator is taken again from end() rather
      // than kept from before.
      groups.emplace_back().customer = std::move(customer);
      group = groups.end() - 1;
    }
    group->orderNos.Append(row.Text(order::kOrderNo));
    group->seats.Append(row.Text(order::kSeat));
    group->orderSeats.Append(row.Text(order::kOrderSeat));
  }
  return groups;
}

void BatchCancel(const ui::GridModel& grid, std::string_view customerFilter, bool institution, BarServices& services) {
  // Sends one DeleteAllOrder request per customer group and stops at the first failure. sent
  // starts true, so a grid with no qualifying rows still logs success. The message each request
  // fills is neither shown nor logged.
  if (grid.RowCount() == 0) return;
  bool sent = true;
  for (const CancelGroup& group : GroupCancels(grid, customerFilter, institution, services)) {
    std::string message;
    sent = services.DeleteAllOrder(group.customer, group.orderNos, group.seats, group.orderSeats, message);
    if (!sent) break;
  }
  services.WriteLog("撤批量单" + std::string(customerFilter) + (sent ? "请求成功！" : "请求失败！"));
}

// A buy moves up and a sell moves down by level ticks, and a price of 0 is left at 0. For example,
// 3500 as a buy with level 2 and tick 1 gives "3502", and as a sell with tick 0.5 gives "3499"
// with the tick's decimals.
std::string PriceMovedByTicks(double price, bool buy, int level, double tick) {
  if (price != 0) price += (buy ? 1 : -1) * level * tick;
  return client::FixedText(price, engine::PriceDecimals(tick));
}

// Gives nullopt when the contract cell is blank after trimming. Otherwise it fills customer, lots
// and the coded buy/sell, open/close and hedge fields, and adds a price only when a quote is
// found.
std::optional<order_module::OrderRecord> OrderFormRecordOf(const ui::GridRow& row, const OrderFillColumns& columns,
                                                           BarServices& services) {
  order_module::OrderRecord record{};
  SetText(record.contractCode, row.Text(columns.contract));
  // The record's own copy is trimmed, so the emptiness test and the quote lookup below see the
  // contract without trailing blanks.
  SetText(record.contractCode, TrimEnd(Text(record.contractCode)));
  const std::string_view contract = Text(record.contractCode);
  if (contract.empty()) return std::nullopt;
  SetText(record.customerNo, row.Text(columns.customer));
  SetText(record.lots, row.Text(columns.lots));
  SetText(record.buySell, client::BuySellCode(row.Text(columns.buySell)));
  SetText(record.openClose, client::OpenCloseCode(row.Text(columns.openClose)));
  SetText(record.hedge, client::HedgeCode(row.Text(columns.hedge)));
  // A buy is priced at the ask, a sell at the bid.
  const bool buy = Text(record.buySell) == "0";
  transport::QuoteRecord quote{};
  // Without a quote the record goes out with an empty price field.
  if (services.GetQuote(ExchangeOf(services, contract), contract, quote)) {
    const double tick = engine::GetPriceTick(services.Engine(), contract);
    const double price = buy ? quote.fSellPrice1 : quote.fBuyPrice1;
    // priceLevel ticks are added beyond the touch price in the order's direction, through
    // PriceMovedByTicks.
    SetText(record.price, PriceMovedByTicks(price, buy, services.Settings().priceLevel, tick));
  }
  return record;
}

void FillOrderForm(const ui::GridRow& row, const OrderFillColumns& columns, BarServices& services) {
  if (const std::optional<order_module::OrderRecord> record = OrderFormRecordOf(row, columns, services)) {
    services.FillOrderForm(*record);
  }
}

// Only a working order qualifies, and only if its price-type cell is blank or maps through
// PriceTypeText(..., false) to code "0", which is the code of item 1 in the price-type list.
bool MayChangePrice(const ui::GridRow& row) {
  const std::string_view priceType = row.Text(order::kPriceType);
  return IsWorkingOrderState(StateOf(row)) &&
         (priceType.empty() || std::string_view(client::PriceTypeText(priceType, false)) == "0");
}

// Copies the row into the dialog's record, mapping shown texts to codes and looking up the
// exchange from the contract.
ChangePriceRecord ChangePriceRecordOf(const ui::GridRow& row, BarServices& services) {
  ChangePriceRecord record{};
  SetText(record.orderNo, row.Text(order::kOrderNo));
  SetText(record.exchange, ExchangeOf(services, row.Text(order::kContract)));
  SetText(record.seat, row.Text(order::kSeat));
  SetText(record.contract, row.Text(order::kContract));
  SetText(record.tradeCode, row.Text(order::kTradeCode));
  SetText(record.buySell, client::BuySellCode(row.Text(order::kBuySell)));
  SetText(record.openClose, client::OpenCloseCode(row.Text(order::kOpenClose)));
  // Only the untraded rest is offered: 10 lots with 3 traded gives "7".
  SetText(record.lots, std::to_string(IntegerOf(row.Text(order::kLots)) - IntegerOf(row.Text(order::kTradedLots))));
  SetText(record.price, row.Text(order::kPrice));
  SetText(record.hedge, client::HedgeCode(row.Text(order::kHedge)));
  SetText(record.orderSeat, row.Text(order::kOrderSeat));
  SetText(record.priceType, client::PriceTypeText(row.Text(order::kPriceType), false));
  SetText(record.dealAttribute, DealAttributeCode(row.Text(order::kDealAttribute)));
  SetText(record.profitLossPrice, row.Text(order::kProfitLossPrice));
  SetText(record.customer, row.Text(order::kAccount));
  return record;
}

// The dialog opens only for rows that pass MayChangePrice; any other row gets a message instead.
void ChangePrice(const ui::GridRow& row, BarServices& services, BarPrompts& prompts) {
  if (!MayChangePrice(row)) {
    prompts.ShowMessage("此委托单不可改价下单!");
    return;
  }
  prompts.ShowChangePrice(ChangePriceRecordOf(row, services));
}

}  // namespace tradeviews
