/*
 * Turns the GUI's string lists for plain, reverse and change-price orders into order module tasks.
 * Each list is read into texts at fixed positions. Legs with no price and an immediate market kind
 * first pass the market price rule, which rewrites those texts in place, either to the engine's
 * market code or to the opposite limit price from the quote. The entry settings then give the
 * confirmation, the close check mode and the lots per send, and the task goes to the OrderModule;
 * a refusal ends in the output pane or a message box.
 */
#include "order_module/order_submission.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/operation_frame.h"
#include "client/quote_operations.h"
#include "client/shell_services.h"
#include "engine/money.h"
#include "engine/query_facade.h"
#include "platform/format.h"
#include "platform/little_endian.h"
#include "platform/message.h"
#include "platform/question.h"
#include "task_steps.h"
#include "transport/account_table.h"
#include "transport/quote_record.h"

namespace order_module {
namespace {

// The lists' items as texts, a missing item as empty.
using Items = std::vector<std::string>;

// A short list leaves the rest empty: reading 18 items from a list of 10 gives items 10 to 17 as
// empty texts, and every fixed index stays in range.
Items ItemsOf(const transport::CGlobalStringList& list, std::size_t count) {
  Items items(count);
  for (std::size_t index = 0; index < count && index < list.GetCount(); ++index) {
    if (const char* text = list.GetAt(index)) items[index] = text;
  }
  return items;
}

// What counts as no price: below 1e-6 and above `lowest`.
constexpr double kPriceEpsilon = 1e-6;
constexpr double kPlainLowest = -kPriceEpsilon;
// A reverse order's legs count prices from -1e-7 on as none.
constexpr double kReverseLowest = -1e-7;

// A price counts as none strictly between `lowest` and 1e-6, so -5e-7 is none in a plain order but
// a price in a reverse leg.
bool IsZeroPrice(std::string_view price, double lowest) {
  const double value = LeadingNumber(price);
  return value > lowest && value < kPriceEpsilon;
}

// An empty code counts as a limit order.
bool IsLimitCode(std::string_view priceType) { return priceType.empty() || priceType == "0"; }
// The kinds that trade at the market when they go out; a market stop or
// take-profit ("3", "4") waits for its trigger and is never one of them.
bool IsImmediateMarketKind(std::string_view priceType) { return IsLimitCode(priceType) || priceType == "1"; }
// Also the trigger kinds; GetMaxSplitLots is where this wider set is used.
bool IsMarketKind(std::string_view priceType) {
  return IsImmediateMarketKind(priceType) || priceType == "3" || priceType == "4";
}

// The three texts that price one leg of an order.
struct PricedLeg {
  // References into the items, so the rule's changes are what RecordOf and the task read
  // afterwards.
  std::string& price;
  std::string& priceType;
  std::string& dealAttribute;
};

// How a refusal by the user is told.
struct Refusal {
  std::string_view text;
  int lineType;
};
// The two refusals differ in their line type and in the width of the exclamation mark.
constexpr Refusal kPlainRefusal{"委托被取消!", client::kNoticeLine};
constexpr Refusal kLegRefusal{"委托被取消！", client::kCancelLine};

struct MarketOrder {
  std::string_view exchange;
  std::string_view seat;
  std::string_view contract;
  std::string_view buySell;
  bool ask = false;  // ask the user before a conversion
  Refusal refusal;
  double lowest = kPlainLowest;
};

// Applies the market-price rule to the legs that carry no price. False when
// the order must not go out; the reason is in the output pane.
bool ApplyMarketPriceRule(engine::COperationEngine& engine, const MarketOrder& order, std::span<PricedLeg> legs) {
  // Where the exchange and seat take market orders, only unpriced limit-coded legs change, to code
  // "1" with deal attribute "2"; otherwise every unpriced leg goes out as a limit order at the
  // opposite limit price.
  if (engine::IsMarketOrderSupported(engine, order.exchange, order.seat)) {
    for (PricedLeg& leg : legs) {
      if (!IsZeroPrice(leg.price, order.lowest) || !IsLimitCode(leg.priceType)) continue;
      leg.priceType = "1";
      leg.dealAttribute = "2";
    }
    return true;
  }
  // The question comes before the quote is fetched; a no posts the refusal and nothing goes out.
  if (order.ask) {
    std::string name;
    engine::GetExchangeName(engine, order.exchange, name);
    if (!platform::AskYesNo(platform::Format("%s交易所不支持市价，是否以反向涨跌停价发出?", name.c_str()))) {
      client::PostOutputLine(order.refusal.lineType, order.refusal.text);
      return false;
    }
  }
  transport::QuoteRecord quote;
  std::string message;
  if (!client::GetQuoteOrQuery(order.exchange, order.contract, quote, message)) {
    client::PostOutputLine(client::kFailureLine, message);
    return false;
  }
  // A buy goes at the upper limit, a sell at the lower.
  const double limit = order.buySell == kBuy ? quote.fUpperLimitPrice : quote.fLowerLimitPrice;
  // Price 0 would go out as a real limit order.
  if (std::fabs(limit) < kPriceEpsilon) {
    client::PostOutputLine(client::kFailureLine,
                           platform::Format("合约%s的行情没有涨跌停价，不能以反向涨跌停价发出委托！",
                                            std::string(order.contract).c_str()));
    return false;
  }
  // The limit goes out with the decimals of the contract's tick.
  const std::string limitText =
      engine::PriceText(limit, engine::PriceDecimals(engine::GetPriceTick(engine, order.contract)));
  // Here every unpriced leg takes the limit, whatever its price type, while the market branch
  // above changes only limit-coded ones.
  for (PricedLeg& leg : legs) {
    if (!IsZeroPrice(leg.price, order.lowest)) continue;
    leg.price = limitText;
    leg.priceType = "0";
    leg.dealAttribute = "0";
  }
  return true;
}

// Where each field of the order record stands in a list.
struct RecordItems {
  std::size_t customer, exchange, contract, buySell, openClose, hedge, lots, price, tradeCode, seat, priceType,
      dealAttribute, triggerPrice;
};
// Plain and reverse lists share positions 3 to 14 and differ only in where the customer stands.
constexpr RecordItems kPlainItems{16, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr RecordItems kReverseItems{20, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// The change-price list names the replaced order's seat code in item 4.
constexpr RecordItems kChangePriceItems{17, 6, 7, 8, 9, 10, 11, 12, 13, 4, 14, 15, 16};

// Every index must be within the items, which the sizes read by ItemsOf (18, 21 and 18) cover.
OrderRecord RecordOf(const Items& items, const RecordItems& at) {
  OrderRecord order{};
  engine::SetText(order.customerNo, items[at.customer]);
  engine::SetText(order.exchange, items[at.exchange]);
  engine::SetText(order.contractCode, items[at.contract]);
  engine::SetText(order.buySell, items[at.buySell]);
  engine::SetText(order.openClose, items[at.openClose]);
  engine::SetText(order.hedge, items[at.hedge]);
  engine::SetText(order.lots, items[at.lots]);
  engine::SetText(order.price, items[at.price]);
  engine::SetText(order.tradeCode, items[at.tradeCode]);
  engine::SetText(order.seat, items[at.seat]);
  engine::SetText(order.priceType, items[at.priceType]);
  engine::SetText(order.dealAttribute, items[at.dealAttribute]);
  engine::SetText(order.triggerPrice, items[at.triggerPrice]);
  return order;
}

TaskCaller CallerOf(const Items& items, std::string prompt = {}) {
  // Item 2 is the caller's tag, cut to 16 bits; only a plain order passes a prompt.
  return {.tag = static_cast<std::int16_t>(LeadingInt(items[2])), .prompt = std::move(prompt)};
}

// The engine the rule asks; none is a failure line.
engine::COperationEngine* EngineOrFailure() {
  engine::COperationEngine* engine = client::TheOperationEngine();
  if (engine == nullptr) client::PostOutputLine(client::kFailureLine, client::kEngineMissingText);
  return engine;
}

bool Confirmation(const OrderEntrySettings& settings) {
  // A set override switch decides by its value; otherwise the send-order box does.
  return settings.affirmOverrideSwitch != 0 ? settings.affirmOverrideValue != 0 : settings.sendOrderAffirmBox;
}

// How a close looks at the account first: an opening order not at all.
int CheckModeOf(const OrderEntrySettings& settings, std::string_view openClose) {
  if (openClose == kOpen) return kOpeningOrder;
  // A close with automatic cancel off is not checked.
  return settings.enableAutoDelOrder ? settings.autoDelOrderType : kNoCheck;
}

// The close order of a plain or reverse list, items 0 to 14.
CloseOrderTask CloseOrderOf(engine::COperationEngine& engine, const OrderEntrySettings& settings,
                            std::span<const std::uint8_t> varietyRows, const Items& items, const RecordItems& at,
                            int oneKeyMode) {
  CloseOrderTask task;
  task.order = RecordOf(items, at);
  // Items 3 to 14 stand alike in plain and reverse lists, so these fixed positions serve both.
  task.checkMode = CheckModeOf(settings, items[6]);
  task.splitCloseToday = engine::IsCloseTodaySupported(engine, items[3], items[11]);
  task.todayFirst = settings.firstTodayLastTomorrow;
  // Read after the market rule, so a converted leg is limited by its new type and price.
  task.lotsPerSend = GetMaxSplitLots(settings, varietyRows, items[4], items[12], items[9]);
  task.oneKeyMode = oneKeyMode;
  task.confirm = Confirmation(settings);
  return task;
}

}  // namespace

int GetMaxSplitLots(const OrderEntrySettings& settings, std::span<const std::uint8_t> varietyRows,
                    std::string_view contractCode, std::string_view priceType, std::string_view price) {
  // 0 means no limit, as SplitIntoPieces takes it: with the setting off, an unknown contract or a
  // price type outside those below. A limit-coded order without a price counts as market; limit,
  // "5" and "6" use the limit-order lots, and the market kinds the market-order lots.
  if (!settings.exceededMaxHandsSplitOrder) return 0;
  std::span<const std::uint8_t> row;
  if (transport::FindVarietyParamRow(varietyRows, contractCode, &row) < 0) return 0;
  const auto lotsAt = [&](std::size_t offset) {
    // Each limit is a little-endian 32-bit value at its offset in the variety row.
    return static_cast<std::int32_t>(platform::LoadLittleEndian<std::uint32_t>(row.data() + offset));
  };
  if (IsLimitCode(priceType) && IsZeroPrice(price, kPlainLowest)) return lotsAt(kMarketOrderLotsOffset);
  if (IsLimitCode(priceType) || priceType == "5" || priceType == "6") return lotsAt(kLimitOrderLotsOffset);
  if (IsMarketKind(priceType)) return lotsAt(kMarketOrderLotsOffset);
  return 0;
}

OrderSubmission::OrderSubmission(OrderModule& module, const OrderSettingsSource& settings)
    : module_(module), settings_(settings) {}

bool OrderSubmission::SubmitOrder(const transport::CGlobalStringList& list) {
  Items items = ItemsOf(list, 18);
  engine::COperationEngine* engine = EngineOrFailure();
  if (engine == nullptr) return false;
  const OrderEntrySettings settings = settings_.EntrySettings();
  PricedLeg legs[] = {{items[9], items[12], items[13]}};
  // Item 15 is the one-key mode; the user is asked only when it is at most 0 and the send-order
  // box is on.
  if (IsZeroPrice(items[9], kPlainLowest) && IsImmediateMarketKind(items[12])) {
    const MarketOrder order{.exchange = items[3],
                            .seat = items[11],
                            .contract = items[4],
                            .buySell = items[5],
                            .ask = LeadingInt(items[15]) <= 0 && settings.sendOrderAffirmBox,
                            .refusal = kPlainRefusal};
    if (!ApplyMarketPriceRule(*engine, order, legs)) return false;
  }
  CloseOrderTask task =
      CloseOrderOf(*engine, settings, settings_.VarietyParamRows(), items, kPlainItems, LeadingInt(items[15]));
  task.caller = CallerOf(items, items[17]);
  std::string message;
  // The module's refusal, such as a stopped thread, is shown in a message box.
  if (module_.AddCloseAutoCancelTask(task, message)) return true;
  platform::ShowMessage(message);
  return false;
}

bool OrderSubmission::SubmitReverseOrder(const transport::CGlobalStringList& list) {
  Items items = ItemsOf(list, 21);
  engine::COperationEngine* engine = EngineOrFailure();
  if (engine == nullptr) return false;
  const OrderEntrySettings settings = settings_.EntrySettings();
  PricedLeg legs[] = {{items[9], items[12], items[13]}, {items[16], items[17], items[18]}};
  // One unpriced market leg brings both legs under the rule, each judged again by the reverse
  // bound.
  const bool marketLeg = std::any_of(std::begin(legs), std::end(legs), [](const PricedLeg& leg) {
    return IsZeroPrice(leg.price, kReverseLowest) && IsImmediateMarketKind(leg.priceType);
  });
  if (marketLeg) {
    // The question is also skipped while the override switch is set.
    const MarketOrder order{
        .exchange = items[3],
        .seat = items[11],
        .contract = items[4],
        .buySell = items[5],
        .ask = LeadingInt(items[19]) <= 0 && settings.affirmOverrideSwitch == 0 && settings.sendOrderAffirmBox,
        .refusal = kLegRefusal,
        .lowest = kReverseLowest};
    if (!ApplyMarketPriceRule(*engine, order, legs)) return false;
  }
  ReverseOrderTask task;
  task.close =
      CloseOrderOf(*engine, settings, settings_.VarietyParamRows(), items, kReverseItems, LeadingInt(items[19]));
  task.close.caller = CallerOf(items);
  // A nonzero way of reversing opens after the close fills; the opening leg is items 15 to 18 as
  // the rule left them.
  task.openAfterFills = settings.wayOfReverseOrder != 0;
  task.openLots = items[15];
  task.openPrice = items[16];
  task.openPriceType = items[17];
  task.openDealAttribute = items[18];
  std::string message;
  if (module_.AddReverseOrderTask(task, message)) return true;
  platform::ShowMessage(message);
  return false;
}

bool OrderSubmission::SubmitChangePriceOrder(const transport::CGlobalStringList& list) {
  Items items = ItemsOf(list, 18);
  engine::COperationEngine* engine = EngineOrFailure();
  if (engine == nullptr) return false;
  const OrderEntrySettings settings = settings_.EntrySettings();
  PricedLeg legs[] = {{items[12], items[14], items[15]}};
  if (IsZeroPrice(items[12], kPlainLowest) && IsImmediateMarketKind(items[14])) {
    // The exchange and contract stand three places further on here, and the seat code is item 4.
    const MarketOrder order{.exchange = items[6],
                            .seat = items[4],
                            .contract = items[7],
                            .buySell = items[8],
                            .ask = settings.sendOrderAffirmBox,
                            .refusal = kLegRefusal};
    if (!ApplyMarketPriceRule(*engine, order, legs)) return false;
  }
  ChangePriceTask task;
  task.caller = CallerOf(items);
  // Items 3 and 5 name the order to replace, which the module looks up before it takes the task.
  task.orderNo = items[3];
  task.orderingSeat = items[5];
  task.order = RecordOf(items, kChangePriceItems);
  task.lotsPerSend = GetMaxSplitLots(settings, settings_.VarietyParamRows(), items[7], items[14], items[12]);
  // Confirmation follows the send-order box alone, with no override.
  task.confirm = settings.sendOrderAffirmBox;
  std::string message;
  if (module_.AddChangePriceOrderTask(task, message)) return true;
  // No box for a change of price, but not without a trace either.
  client::PostOutputLine(client::kFailureLine, message);
  return false;
}

}  // namespace order_module
