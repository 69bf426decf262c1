// The trade push (15005): each fill the back end reports, booked once into
// the trades, its order or special order, the positions and the funds.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "combination_fills.h"
#include "combination_order_legs.h"
#include "download_rows.h"
#include "engine/answer_fields.h"
#include "engine/operation_engine_base.h"
#include "fill_booking.h"
#include "fund_balances.h"
#include "fund_book.h"
#include "line_checks.h"
#include "order_updates.h"
#include "position_rows.h"
#include "protocol/push_codes.h"
#include "trade_push_fields.h"
#include "typed_rows.h"

namespace engine {
namespace {

using download_rows::FillInOrder;
using typed_rows::RowAt;

namespace field = trade_push_field;

TradeRow TradeRowOf(const LineFields& line) {
  TradeRow trade{};
  FillInOrder(line, field::kAccount, trade.szTradeAccount, trade.szExchangeCode, trade.szAnswerField5, trade.szOrderNo);
  FillInOrder(line, field::kContractCode, trade.szContractCode, trade.szAnswerField8, trade.szNameBS,
              trade.szAnswerField10, trade.szNameEO, trade.szAnswerField12, trade.szNameSH, trade.szAnswerField14,
              trade.szDealHands);
  FillInOrder(line, field::kPrice, trade.szDealPrice);
  FillInOrder(line, field::kAnswerField17, trade.szAnswerField17, trade.szMapCode, trade.szSysNo, trade.szDealNo,
              trade.szAccountDay, trade.szDealTime, trade.szSeatCode, trade.szAnswerField24);
  SetText(trade.szContractCode, line.Trimmed(field::kContractCode));
  SetText(trade.szAnswerField8, line.Trimmed(field::kAnswerField8));
  SetText(trade.szAccountDay, line.Trimmed(field::kAccountDay));
  return trade;
}

// The margin, fee and premium of a fill's lots, each money-rounded.
struct FillAmounts {
  double margin = 0.0;
  double fee = 0.0;
  double premium = 0.0;
};

// 0 where no rate is known. A sold option's margin takes its underlying's
// price of now, asked of the back end, which margined the fill at the price
// of the fill.
FillAmounts FillCosts(COperationEngineBase& engine, const TradeRow& trade, const ContractRow& contract) {
  LotCostQuery lot = LotOfTrade(trade);
  lot.underlying = UnderlyingPrice::kAskedNow;
  LotCosts perLot;
  engine.CalcLotCosts(lot, contract, perLot);
  const int lots = ReadInt(trade.szDealHands);
  return {RoundMoney(perLot.margin * lots), RoundMoney(perLot.fee * lots), RoundMoney(perLot.premium * lots)};
}

// An amount the trade row shows: none unless it is positive.
template <std::size_t Width>
void SetShownAmount(char (&field)[Width], double amount) {
  if (RoundMoney(amount) > 0.0) SetMoney(field, amount);
}

std::string RefusalOf(const LineFields& line, std::string_view problem) {
  return line_checks::RefusalText(*line_checks::PushKind(protocol::push_code::kTrade), line, problem);
}

}  // namespace

void COperationEngineBase::OnTradePush(std::string_view pushed) {
  const LineFields line(pushed);
  TradeRow trade = TradeRowOf(line);
  // A fill of a contract the exchanges do not list has no multiplier, no
  // margin and no fee: nothing could book it right.
  ContractRow contract{};
  if (!FindContract(Text(trade.szExchangeCode), Text(trade.szContractCode), contract)) {
    contractsMissing_.store(true);
    RefusedOutOfStep(RefusalOf(line, "合约“" + line_checks::Shown(Text(trade.szContractCode)) + "”不在合约表中"));
    return;
  }
  // The push does not say whether the contract is an option: the trade row
  // takes the contract's class, as a downloaded trade does.
  SetText(trade.szTradeClass, Text(contract.szTradeClass));
  // Taken without the lock: a sold option's margin asks the back end for
  // its underlying's price, and the contract's last price, which values the
  // lots the fill leaves, is asked of the back end when the engine holds
  // none.
  const FillAmounts costs = FillCosts(*this, trade, contract);
  const bool opening = Text(trade.szNameEO) == position_rows::kOpen;
  const double lastPrice = GetLastPrice(Text(trade.szExchangeCode), Text(trade.szContractCode));

  std::unique_lock guard(lock_);
  const std::optional<FillOrder> order = FindOrFetchFillOrder(
      {line.Field(field::kOrderNo), line.Field(field::kExchangeCode), line.Field(field::kOrderSeat)},
      line.Field(field::kAccount), guard);
  // A fill the engine holds already (a push repeated, or a download that
  // asked for the orders before the fill and for the trades after it) may
  // still be news to its order, which is advanced below. An order advances
  // only by the lots the push leaves open, so a fill it knows changes
  // nothing.
  FillBooking& fills = Fills();
  const bool booked = fills.IsBooked(trade);
  if (const std::optional<std::string> misfit = fills.MisfitOf(order, trade, line, booked)) {
    guard.unlock();
    RefusedOutOfStep(RefusalOf(line, *misfit));
    return;
  }

  FrozenSums released;
  std::optional<combination_fills::CombinationLeg> leg;
  if (order && order->table == Table::kOrders) {
    released = fills.AdvanceOrder(order->index, line);
  } else if (order) {
    // Without its kind a special order is not advanced, and its fill is
    // booked as a single-contract one, as the replay of a download books it.
    const SpecialOrderRow special = *RowAt<SpecialOrderRow>(TableAt(Table::kSpecialOrders), order->index);
    if (OrderKindRow kind{}; combination_order_legs::FindKindOf(*this, special, kind)) {
      released = fills.AdvanceSpecialOrder(order->index, line, kind);
      leg = combination_fills::LegOf(special, kind, Text(trade.szContractCode));
    }
  }
  if (booked) {
    if (!released.IsZero()) {
      Funds().Change(
          Text(trade.szTradeAccount),
          [&](fund_balances::FundMoney& fund) { fund_balances::ShiftFrozen(fund, released, -1); }, kAtOnce);
    }
    return;
  }

  // A combination leg holds its kind's share of the margin, as the back end
  // books it.
  const double margin = RoundMoney(costs.margin * (leg ? leg->marginFactor : 1.0));
  SetShownAmount(trade.szMargin, margin);
  SetShownAmount(trade.szCommission, costs.fee);
  SetShownAmount(trade.szRoyalty, costs.premium);
  if (opening) {
    if (leg) {
      typed_rows::AppendRow(
          TableAt(Table::kCombinationDetails),
          combination_fills::NewCombinationLeg(trade, contract, GetLoginTexts().tradingDate, *leg, margin));
    }
    fills.Positions().BookOpening({.price = Text(trade.szDealPrice),
                                   .lots = ReadInt(trade.szDealHands),
                                   .account = Text(trade.szTradeAccount),
                                   .exchangeCode = Text(trade.szExchangeCode),
                                   .seatCode = Text(trade.szSeatCode),
                                   .tradeCode = Text(trade.szMapCode),
                                   .contractCode = Text(trade.szContractCode),
                                   .buySell = Text(trade.szNameBS),
                                   .hedge = Text(trade.szNameSH),
                                   .dealNo = Text(trade.szDealNo),
                                   .combinationKind = leg ? combination_fills::kLegKind : position_rows::kOrdinaryKind,
                                   .multiplier = ReadInt(contract.szVolumePerHand),
                                   .released = released,
                                   .margin = margin,
                                   .fee = costs.fee,
                                   .premium = costs.premium,
                                   .contract = &contract,
                                   .lastPrice = lastPrice});
  } else {
    BookClosingFill(trade, contract, costs.fee, released, lastPrice, guard);
  }
  fills.AppendTrade(trade);
}

std::optional<FillOrder> COperationEngineBase::FindOrFetchFillOrder(const OrderSelectors& order,
                                                                    std::string_view account,
                                                                    std::unique_lock<EngineLock>& guard) {
  const auto sameSpecialOrder = [&](const SpecialOrderRow& row) {
    return Text(row.szTradeAccount) == account && Text(row.szExchangeCode) == order.exchangeCode &&
           Text(row.szOrderSeat) == order.orderSeat && order_updates::SameOrderNo(Text(row.szOrderNo), order.orderNo);
  };
  const auto sameOrder = [&](const OrderRow& row) { return order_updates::SameOrder(row, order, account); };
  const auto findHeld = [&]() -> std::optional<FillOrder> {
    if (const auto index = typed_rows::FindIndex<SpecialOrderRow>(TableAt(Table::kSpecialOrders), sameSpecialOrder)) {
      return FillOrder{Table::kSpecialOrders, *index};
    }
    if (const auto index = FindOrderRow(order, account)) {
      return FillOrder{Table::kOrders, *index};
    }
    return std::nullopt;
  };

  if (const std::optional<FillOrder> held = findHeld()) return held;
  if (!order_updates::NamesAnOrder(order.orderNo)) return std::nullopt;
  TableChangeRecord record;
  guard.unlock();
  const bool fetched = QueryOrderRecord(order, account, record);
  guard.lock();
  if (!fetched) return std::nullopt;
  // Another thread may have stored it meanwhile.
  if (const std::optional<FillOrder> held = findHeld()) return held;
  if (const auto row = order_updates::FetchedRow<SpecialOrderRow>(record, table_id::kSpecialOrders, sameSpecialOrder)) {
    const std::optional<std::uint32_t> index = AddSpecialOrder(*row, kAtOnce);
    return index ? std::optional(FillOrder{Table::kSpecialOrders, *index}) : std::nullopt;
  }
  if (const auto row = order_updates::FetchedRow<OrderRow>(record, table_id::kOrders, sameOrder)) {
    const std::optional<std::uint32_t> index = AddOrder(*row, kAtOnce);
    return index ? std::optional(FillOrder{Table::kOrders, *index}) : std::nullopt;
  }
  return std::nullopt;
}

void COperationEngineBase::BookClosingFill(const TradeRow& trade, const ContractRow& contract, double fee,
                                           const FrozenSums& released, double lastPrice,
                                           std::unique_lock<EngineLock>& guard) {
  LegList legs;
  guard.unlock();
  CloseByStrategy(CloseStrategyOf(Text(trade.szExchangeCode), Text(trade.szNameEO)), legs,
                  position_rows::ClosingTradeOf(trade));
  guard.lock();
  // A closing order freezes no margin the fill could book; should it hold
  // some, it goes back to the funds all the same.
  Fills().Positions().BookClosing({.price = Text(trade.szDealPrice),
                                   .account = Text(trade.szTradeAccount),
                                   .exchangeCode = Text(trade.szExchangeCode),
                                   .seatCode = Text(trade.szSeatCode),
                                   .tradeCode = Text(trade.szMapCode),
                                   .contractCode = Text(trade.szContractCode),
                                   .hedge = Text(trade.szNameSH),
                                   .buySell = Text(trade.szNameBS),
                                   .multiplier = ReadInt(contract.szVolumePerHand),
                                   .released = released,
                                   .fee = fee,
                                   .contract = &contract,
                                   .lastPrice = lastPrice},
                                  legs);
}

}  // namespace engine
