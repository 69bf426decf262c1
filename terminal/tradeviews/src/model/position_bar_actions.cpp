/*
 * Turns a selected position row into closing and reversing orders, and into a liquidation-price
 * estimate. RecordOf packs the row, a quote and a close price into a PositionOrderRecord whose
 * info field carries seat, trade code and exchange as separated fields. COrderInputHelper unpacks
 * that record into plain strings and codes. QuickOrder sends a close on the other side or fills
 * the order form with it. ReverseOrder and ReverseTicketOf prepare the reverse dialog,
 * SubmitReverse checks and sends its two legs, and MarketReverseOrder sends a reverse with no
 * dialog; every order goes out as a positional field list through BarServices.
 */
#include "tradeviews/model/position_bar_actions.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>

#include "client/code_tables.h"
#include "client/fixed_text.h"
#include "engine/money.h"
#include "engine/query_facade.h"
#include "engine/row_field.h"
#include "gridctl/model/numeric_rules.h"
#include "platform/separated_fields.h"
#include "tradeviews/model/bar_cells.h"
#include "tradeviews/model/query_bar_layout.h"
#include "transport/field_text.h"

namespace tradeviews {
namespace {

namespace position = position_column;
using engine::SetText;
using engine::Text;

constexpr std::string_view kBuyText = "买入";
constexpr std::string_view kSellText = "卖出";
// The part of the information text the helper reads.
constexpr std::size_t kInfoRead = 29;
// Prices below this count as none in the reverse dialog's tick check.
constexpr double kSomePrice = 0.000001;

transport::CGlobalStringList ListOf(std::initializer_list<std::string_view> items) {
  transport::CGlobalStringList list;
  for (const std::string_view item : items) list.Append(item);
  return list;
}

// Rounds half up at the given decimals: 3500.456 at 2 decimals gives floor(350045.6 + 0.5) / 100,
// which is 3500.46.
double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::floor(value * scale + 0.5) / scale;
}

// A text that is neither the buy text nor the sell text comes back unchanged.
std::string_view OtherSide(std::string_view buySell) {
  if (buySell == kBuyText) return kSellText;
  if (buySell == kSellText) return kBuyText;
  return buySell;
}

// The record the quick order and the reverse start from; the position's
// own side, its lots and the close price.
PositionOrderRecord RecordOf(const ui::GridRow& row, std::string_view contract, std::string_view openCloseText,
                             const RowQuotation& quotation, BarServices& services) {
  PositionOrderRecord record{};
  SetText(record.customer, row.Text(position::kAccount));
  SetText(record.contract, contract);
  std::string info;
  for (const std::string_view field : {row.Text(position::kSeat), row.Text(position::kTradeCode)}) {
    platform::AppendField(info, field);
  }
  platform::AppendField(info, quotation.exchangeCode);
  SetText(record.info, info);
  SetText(record.openClose, openCloseText);
  SetText(record.buySell, row.Text(position::kBuySell));
  SetText(record.lots, row.Text(position::kVolume));
  const double tick = engine::GetPriceTick(services.Engine(), contract);
  SetText(record.price, ClosePriceOf(quotation.quote, row.Text(position::kBuySell) == kBuyText,
                                     services.Settings().priceLevel, tick));
  record.hedgeFlag = static_cast<std::int32_t>(IntegerOf(client::HedgeCode(row.Text(position::kHedge))));
  return record;
}

// A leg of the reverse order: the name of its lots, and its words for none
// or 0 lots; a leading zero is read past.
struct Leg {
  std::string_view lotsName;
  std::string_view noLots;
};
constexpr Leg kCloseLeg{"平仓手数", "平仓手数不能为空或零!"};
constexpr Leg kOpenLeg{"开仓手数", "开仓手数不能为空或零!"};

// A leg's lots as the order carries them, or why they are refused.
struct LegLots {
  std::string lots;
  std::string refusal;
};

// On success the lots are rewritten from the number read, so a text with a leading zero such as
// "05" goes out as "5". Empty and zero texts both refuse with the leg's noLots words.
LegLots ReadLegLots(std::string_view text, const Leg& leg) {
  const gridctl::LotsReading reading = gridctl::ReadLots(text, gridctl::kMostLots);
  std::string refusal = gridctl::LotsMessage(reading, gridctl::kMostLots, leg.lotsName, {leg.noLots, leg.noLots, {}});
  if (!refusal.empty()) return {{}, std::move(refusal)};
  return {std::to_string(reading.lots), {}};
}

// A price of the reverse dialog: empty refused by the caller; a number on
// the tick, or none at all (market price).
bool OnTick(std::string_view price, engine::COperationEngine& engine, std::string_view contract) {
  if (!IsPlainDecimal(price)) return false;
  return NumberOf(price) < kSomePrice || engine::CheckPriceTick(engine, contract, price);
}

}  // namespace

// A hedgeFlag of 1 gives the hedge text, and any other value gives the speculation text. Only the
// first kInfoRead characters of info are split, so fields lying past that point come back missing.
COrderInputHelper::COrderInputHelper(const PositionOrderRecord& record)
    : customer(Text(record.customer)),
      contract(Text(record.contract)),
      buySellText(Text(record.buySell)),
      openCloseText(Text(record.openClose)),
      price(Text(record.price)),
      lots(Text(record.lots)),
      hedgeText(record.hedgeFlag == 1 ? "保值" : "投机") {
  const std::string_view info = Text(record.info).substr(0, kInfoRead);
  seat = transport::TrimBlanks(platform::FieldValue(info, 1));
  tradeCode = transport::TrimBlanks(platform::FieldValue(info, 2));
  exchangeCode = transport::TrimBlanks(platform::FieldValue(info, 3));
}

// Unknown texts give an empty code; "3" stands for the fourth text, matching the "3" that
// ValidateOrder accepts.
std::string COrderInputHelper::OpenCloseCode() const {
  if (openCloseText == "开仓") return "0";
  if (openCloseText == "平仓") return "1";
  if (openCloseText == "平今") return "2";
  if (openCloseText == "自动") return "3";
  return "";
}

std::string COrderInputHelper::HedgeCode() const {
  if (hedgeText == "保值") return "1";
  if (hedgeText == "投机") return "0";
  return "";
}

// A long position closes by selling at bid minus level ticks, never below the lower limit. A short
// closes by buying at ask plus level ticks, never above the upper limit. A limit of 0 is ignored,
// and a touch price of 0 stays 0. With bid 3500, level 2, tick 1 and lower limit 3400 the result
// is 3498; with bid 3401 the result is 3400.
std::string ClosePriceOf(const transport::QuoteRecord& quote, bool longPosition, int level, double tick) {
  const int decimals = engine::PriceDecimals(tick);
  double price = RoundTo(longPosition ? quote.fBuyPrice1 : quote.fSellPrice1, decimals);
  if (price > 0) {
    if (longPosition) {
      price -= level * tick;
      const double lower = RoundTo(quote.fLowerLimitPrice, decimals);
      if (lower > 0) price = std::max(price, lower);
    } else {
      price += level * tick;
      const double upper = RoundTo(quote.fUpperLimitPrice, decimals);
      if (upper > 0) price = std::min(price, upper);
    }
  }
  return client::FixedText(price, decimals);
}

std::optional<RowQuotation> QuotationOf(const ui::GridRow& row, BarServices& services) {
  // The contract is cut to 31 characters and left untrimmed; QuickOrder cuts at 16 and trims.
  std::string contract(row.Text(position::kContract).substr(0, 31));
  if (contract.empty()) return std::nullopt;
  RowQuotation quotation;
  std::string error;
  engine::GetContractExchange(services.Engine(), contract, error, quotation.exchangeCode);
  // Without a quote there is no quotation, so the caller has no price to build an order from.
  if (!services.GetQuote(quotation.exchangeCode, contract, quotation.quote)) return std::nullopt;
  return quotation;
}

void QuickOrder(const ui::GridRow& row, std::string_view openCloseText, const RowQuotation& quotation, bool fillOnly,
                BarServices& services) {
  const std::string contract(transport::TrimBlanks(row.Text(position::kContract).substr(0, 16)));
  if (contract.empty()) return;
  PositionOrderRecord record = RecordOf(row, contract, openCloseText, quotation, services);
  // Flipping the position's side makes the order close it: a long is sold and a short is bought.
  SetText(record.buySell, OtherSide(Text(record.buySell)));
  const COrderInputHelper order(record);
  const std::string_view buySell = client::BuySellCode(order.buySellText);
  // A call that asks only to fill the form still sends the order when doubleClickSendsClose is
  // set.
  if (!fillOnly || services.Settings().doubleClickSendsClose) {
    services.SubmitOrder(ListOf({"", "", "", order.exchangeCode, order.contract, buySell,
                                 client::OpenCloseCode(openCloseText), order.HedgeCode(), order.lots, order.price,
                                 order.tradeCode, order.seat, "0", "0", "", "0", order.customer}));
    return;
  }
  order_module::OrderRecord form{};
  SetText(form.customerNo, order.customer);
  SetText(form.contractCode, order.contract);
  SetText(form.buySell, buySell);
  // The form is always set to close ("1"), whatever openCloseText says.
  SetText(form.openClose, "1");
  SetText(form.hedge, std::to_string(record.hedgeFlag));
  SetText(form.lots, order.lots);
  SetText(form.price, order.price);
  services.FillOrderForm(form);
}

void ReverseOrder(const ui::GridRow& row, std::string_view openCloseText, const RowQuotation& quotation,
                  BarPrompts& prompts, BarServices& services) {
  PositionOrderRecord record = RecordOf(row, row.Text(position::kContract), openCloseText, quotation, services);
  // Lots and a price only for a side the dialog can reverse.
  const std::string_view side = row.Text(position::kBuySell);
  // A side that is neither buy nor sell opens the dialog with empty lots and price.
  if (side != kBuyText && side != kSellText) {
    SetText(record.lots, "");
    SetText(record.price, "");
  }
  prompts.ShowReverseOrder(record);
}

// A long reverses with side "1" and anything else with "0". The close price is "0", both legs use
// the held volume, and info carries only the trade code here.
void MarketReverseOrder(const ui::GridRow& row, std::string_view openCloseCode, BarServices& services) {
  PositionOrderRecord record{};
  SetText(record.contract, row.Text(position::kContract));
  SetText(record.contract, transport::TrimBlanks(Text(record.contract)));
  const std::string_view contract = Text(record.contract);
  if (contract.empty()) return;
  SetText(record.customer, row.Text(position::kAccount));
  SetText(record.info, row.Text(position::kTradeCode));
  SetText(record.lots, row.Text(position::kVolume));
  const std::string hedge = std::to_string(IntegerOf(client::HedgeCode(row.Text(position::kHedge))));
  const std::string_view buySell = row.Text(position::kBuySell) == kBuyText ? "1" : "0";
  std::string error;
  std::string exchange;
  engine::GetContractExchange(services.Engine(), contract, error, exchange);
  services.SubmitReverseOrder(ListOf({"",
                                      "",
                                      "",
                                      exchange,
                                      contract,
                                      buySell,
                                      openCloseCode,
                                      hedge,
                                      Text(record.lots),
                                      "0",
                                      Text(record.info),
                                      row.Text(position::kSeat),
                                      "1",
                                      "2",
                                      "",
                                      Text(record.lots),
                                      "0",
                                      "1",
                                      "2",
                                      "0",
                                      Text(record.customer)}));
}

// sideCode is the closing side: a long position gets sell "1", and any other side keeps buy "0".
ReverseTicket ReverseTicketOf(const PositionOrderRecord& record) {
  ReverseTicket ticket{COrderInputHelper(record), std::string(kBuyText), "0"};
  if (ticket.order.buySellText == kBuyText) {
    ticket.sideText = kSellText;
    ticket.sideCode = "1";
  }
  return ticket;
}

// Checks run as close price, close lots, open price, open lots, then both ticks; the first fault
// found is returned. An empty return means the two legs were submitted, both with the same side
// code and the helper's open/close code.
std::string SubmitReverse(const ReverseTicket& ticket, const ReverseInputs& inputs, BarServices& services) {
  if (inputs.closePrice.empty()) return "平仓价格不能为空!";
  const LegLots closeLots = ReadLegLots(inputs.closeLots, kCloseLeg);
  if (!closeLots.refusal.empty()) return closeLots.refusal;
  if (inputs.openPrice.empty()) return "开仓价格不能为空!";
  const LegLots openLots = ReadLegLots(inputs.openLots, kOpenLeg);
  if (!openLots.refusal.empty()) return openLots.refusal;
  engine::COperationEngine& engine = services.Engine();
  if (!OnTick(inputs.closePrice, engine, ticket.order.contract) ||
      !OnTick(inputs.openPrice, engine, ticket.order.contract)) {
    return "平仓价格不符合最小变动价位!";
  }
  const COrderInputHelper& order = ticket.order;
  services.SubmitReverseOrder(ListOf({"",
                                      "",
                                      "",
                                      order.exchangeCode,
                                      order.contract,
                                      ticket.sideCode,
                                      order.OpenCloseCode(),
                                      order.HedgeCode(),
                                      closeLots.lots,
                                      inputs.closePrice,
                                      order.tradeCode,
                                      order.seat,
                                      "0",
                                      "0",
                                      "",
                                      openLots.lots,
                                      inputs.openPrice,
                                      "0",
                                      "0",
                                      "0",
                                      order.customer}));
  return "";
}

// Gives nullopt only when the fund query fails. The price stays "-" when no fund row matches the
// account or the inputs give no answer. reach is usable money / (volume × multiplier): usable
// 10000, 2 lots and multiplier 10 give 500, so a long averaged at 3500 shows 3000.00. When several
// fund rows match, the last one decides.
std::optional<std::string> LiquidationForecast(const ui::GridRow& row, engine::COperationEngine& engine) {
  transport::CxDataSet funds;
  std::string error;
  if (!engine::QueryEngineTable(engine, kFundTable, funds, error)) return std::nullopt;
  const std::string_view contract = row.Text(position::kContract);
  const std::string_view side = row.Text(position::kBuySell);
  const double volume = NumberOf(row.Text(position::kVolume));
  const double average = NumberOf(row.Text(position::kPositionPrice));
  const int multiplier = engine::GetContractMultiplier(engine, contract);
  std::string price = "-";
  for (std::uint32_t index = 0; index < funds.GetCount(); ++index) {
    const std::optional<engine::FundRow> fund = engine::RowFromBytes<engine::FundRow>(funds.GetValue(index));
    if (!fund || Text(fund->szTradeAccount) != row.Text(position::kAccount)) continue;
    // No lots or no multiplier: there is no price at which the funds run out.
    if (multiplier <= 0 || volume == 0 || (side != kBuyText && side != kSellText)) continue;
    const double reach = NumberOf(Text(fund->szUsableMoney)) / (volume * multiplier);
    price = client::FixedText(side == kBuyText ? average - reach : average + reach, 2);
  }
  std::string text;
  text.append("合     约：").append(contract).append("\n");
  text.append("买     卖：").append(side).append("\n");
  text.append("持仓手数：").append(row.Text(position::kVolume)).append("\n");
  text.append("持仓均价：").append(row.Text(position::kPositionPrice)).append("\n");
  text.append("穿仓价格：").append(price).append("\n");
  return text;
}

}  // namespace tradeviews
