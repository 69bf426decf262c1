// Special (combination) orders: one added with its legs' amounts frozen in
// the account's funds, the release of those amounts, and the answers of
// sending (5321) and cancelling (5322) one.
#include <mutex>

#include "combination_order_legs.h"
#include "download_rows.h"
#include "engine/answer_fields.h"
#include "engine/operation_engine_base.h"
#include "fund_balances.h"
#include "fund_book.h"
#include "order_updates.h"

namespace engine {
namespace {

using combination_order_legs::kFrozenCharge;
using combination_order_legs::kFrozenMoney;
using download_rows::FillInOrder;
using transport::CxDataSetView;

// Both the send and the cancel answer are read from this one line of the answer.
constexpr std::size_t kStatusLine = 0;

// The leg amounts of a send answer (5321): the four frozen margins, then
// the four frozen fees.
constexpr int kFirstFrozenMoneyField = 38;
// The fees follow the four margins at fields 38 to 41; for example, the third leg (index 2) takes
// its margin from field 40 and its fee from field 44.
constexpr int kFirstFrozenChargeField = 42;

// The fields of a cancel answer (5322).
namespace cancel_field {
constexpr int kOrderNo = 6;
constexpr int kState = 7;
constexpr int kSequence = 8;
constexpr int kExchangeCode = 11;
constexpr int kOrderSeat = 13;
constexpr int kDelOrderTime = 20;
constexpr int kDealHands = 23;
constexpr int kDealPrice = 24;
}  // namespace cancel_field

// Only this state releases the order's frozen leg amounts in ApplySpecialCancelAnswer; every other
// state leaves them frozen.
constexpr std::string_view kCancelled = "d";

// The row of a send answer, whose account is its own field 5. Field 16
// would land behind field 15's text and field 22 is not kept: nothing reads
// either.
SpecialOrderRow RowFromAnswer(const LineFields& line) {
  // Zero-initialised, so any field that no answer field fills stays empty.
  SpecialOrderRow row{};
  // Each call fills its targets from consecutive fields, starting at the given one, so this run
  // covers fields 5 to 15.
  FillInOrder(line, 5, row.szTradeAccount, row.szOrderNo, row.szFlagOrderState, row.szStateSequence, row.szSysNo,
              row.szMapCode, row.szExchangeCode, row.szSeatCode, row.szOrderSeat, row.szAnswerField33,
              row.szAnswerField30);
  // This run covers fields 17 to 21.
  FillInOrder(line, 17, row.szAnswerField27, row.szOrderTime, row.szDeclareTime, row.szDelOrderTime,
              row.szAnswerField23);
  // This run covers fields 23 to 37 and ends just before the first frozen margin at 38.
  FillInOrder(line, 23, row.szDealHands, row.szDealPrice, row.szOrderHands, row.szOrderPrice, row.szStrategyCode,
              row.szOrderFormType, row.szDealAttr, row.szKindKey3, row.szNameBS, row.szNameEO, row.szNameSH,
              row.szLegContractCode1, row.szLegContractCode2, row.szLegContractCode3, row.szLegContractCode4);
  // kFrozenMoney and kFrozenCharge are member pointers indexed by leg, so leg n of the row takes
  // field 38+n and field 42+n.
  for (std::size_t leg = 0; leg < kFrozenMoney.size(); ++leg) {
    const int offset = static_cast<int>(leg);
    order_updates::SetMoneyText(row.*kFrozenMoney[leg], line.Field(kFirstFrozenMoneyField + offset));
    order_updates::SetMoneyText(row.*kFrozenCharge[leg], line.Field(kFirstFrozenChargeField + offset));
  }
  return row;
}

// Account, exchange and seat must match exactly, but the order numbers are compared through
// SameOrderNo rather than plain equality.
bool SameSpecialOrder(const SpecialOrderRow& row, const OrderSelectors& order, std::string_view account) {
  return Text(row.szTradeAccount) == account && Text(row.szExchangeCode) == order.exchangeCode &&
         Text(row.szOrderSeat) == order.orderSeat && order_updates::SameOrderNo(Text(row.szOrderNo), order.orderNo);
}

OrderSelectors SelectorsOf(const SpecialOrderRow& row) {
  return {Text(row.szOrderNo), Text(row.szExchangeCode), Text(row.szOrderSeat)};
}

// What the legs of the order freeze, by the sides its kind gives them;
// nothing when its kind is unknown.
FrozenSums LegsFrozen(const COperationEngineBase& engine, const SpecialOrderRow& order) {
  // An unknown kind leaves the sums zero, so callers neither freeze nor release anything for the
  // order.
  FrozenSums legs;
  if (OrderKindRow kind{}; combination_order_legs::FindKindOf(engine, order, kind)) {
    combination_order_legs::AddLegFrozen(order, kind, legs);
  }
  return legs;
}

}  // namespace

// Callers such as ApplySpecialOrderAnswer already hold lock_, so this nested lock relies on
// EngineLock letting the same thread lock again.
std::optional<std::uint32_t> COperationEngineBase::AddSpecialOrder(const SpecialOrderRow& row, bool deliverAtOnce) {
  std::lock_guard guard(lock_);
  EngineTable& orders = TableAt(Table::kSpecialOrders);
  // A failed append returns before any change is raised or any fund is touched.
  if (!typed_rows::AppendRow(orders, row)) return std::nullopt;
  // The appended row is the last one, so its index is the count minus one.
  const auto index = static_cast<std::uint32_t>(orders.GetCount() - 1);
  RaiseChange(TableChangeRecord::RowChange(table_id::kSpecialOrders, TableChangeRecord::kInsert,
                                           static_cast<int>(orders.GetCount()), static_cast<int>(index), RowBytes(row)),
              deliverAtOnce);
  // A shift of +1 freezes the legs' sums in the account's funds; ReleaseSpecialOrderFrozen undoes
  // it with -1.
  if (const FrozenSums frozen = LegsFrozen(*this, row); !frozen.IsZero()) {
    Funds().Change(
        Text(row.szTradeAccount), [&](fund_balances::FundMoney& fund) { fund_balances::ShiftFrozen(fund, frozen, 1); },
        deliverAtOnce);
  }
  return index;
}

void COperationEngineBase::ReleaseSpecialOrderFrozen(SpecialOrderRow& order) {
  std::lock_guard guard(lock_);
  const FrozenSums frozen = LegsFrozen(*this, order);
  // The order's frozen fields are zeroed only when there was something to release and the fund
  // change succeeded; otherwise the row keeps its amounts.
  if (frozen.IsZero() ||
      !Funds().Change(
          Text(order.szTradeAccount),
          [&](fund_balances::FundMoney& fund) { fund_balances::ShiftFrozen(fund, frozen, -1); }, kAtOnce)) {
    return;
  }
  for (std::size_t leg = 0; leg < kFrozenMoney.size(); ++leg) {
    SetMoney(order.*kFrozenMoney[leg], 0.0);
    SetMoney(order.*kFrozenCharge[leg], 0.0);
  }
}

// On a miss in the table, the order is queried, and the fetched row is added through
// AddSpecialOrder, which also freezes its legs.
std::optional<std::uint32_t> COperationEngineBase::FindOrFetchSpecialOrder(const OrderSelectors& order,
                                                                           std::string_view account,
                                                                           std::unique_lock<EngineLock>& guard) {
  const auto matches = [&](const SpecialOrderRow& row) { return SameSpecialOrder(row, order, account); };
  const auto fetch = [&]() -> std::optional<SpecialOrderRow> {
    TableChangeRecord record;
    // A failed query yields no row, so the caller gets no index.
    if (!QueryOrderRecord(order, account, record)) return std::nullopt;
    // An ordinary order of the same keys is no special order.
    return order_updates::FetchedRow<SpecialOrderRow>(record, table_id::kSpecialOrders, matches);
  };
  return order_updates::FindOrFetch<SpecialOrderRow>(
      guard, TableAt(Table::kSpecialOrders), order.orderNo, matches, fetch,
      [&](const SpecialOrderRow& row) { return AddSpecialOrder(row, kAtOnce); });
}

// The customer argument is not used; the row's own account (field 5) keys the lookup.
void COperationEngineBase::ApplySpecialOrderAnswer(std::string_view, const CxDataSetView& answer, bool deliverAtOnce) {
  const SpecialOrderRow row = RowFromAnswer(LineFields(AnswerLineAt(answer, kStatusLine)));
  // An answer that names no order is dropped before the lock is taken.
  if (!order_updates::NamesAnOrder(Text(row.szOrderNo))) return;
  std::lock_guard guard(lock_);
  // A push may have brought the order first; it is known under the account
  // the answer names, which the row keeps.
  const bool known =
      typed_rows::FindIndex<SpecialOrderRow>(TableAt(Table::kSpecialOrders), [&](const SpecialOrderRow& stored) {
        return SameSpecialOrder(stored, SelectorsOf(row), Text(row.szTradeAccount));
      }).has_value();
  // Adding only unknown orders keeps a pushed order from being stored twice and its legs frozen
  // twice.
  if (!known) AddSpecialOrder(row, deliverAtOnce);
}

void COperationEngineBase::ApplySpecialCancelAnswer(std::string_view customer, const CxDataSetView& answer,
                                                    bool deliverAtOnce) {
  using namespace cancel_field;
  const LineFields line(AnswerLineAt(answer, kStatusLine));
  std::unique_lock guard(lock_);
  const std::optional<std::uint32_t> index = FindOrFetchSpecialOrder(
      {line.Field(kOrderNo), line.Field(kExchangeCode), line.Field(kOrderSeat)}, customer, guard);
  // An order that is neither stored nor fetchable leaves the answer unapplied.
  if (!index) return;
  EngineTable& orders = TableAt(Table::kSpecialOrders);
  SpecialOrderRow order = *typed_rows::RowAt<SpecialOrderRow>(orders, *index);
  // An answer whose sequence is not newer than the stored one, such as a late answer after a newer
  // push, changes nothing.
  if (!order_updates::IsNewer(line.Field(kSequence), order.szStateSequence)) return;
  SetText(order.szFlagOrderState, line.Field(kState));
  SetText(order.szStateSequence, line.Field(kSequence));
  SetText(order.szDelOrderTime, line.Field(kDelOrderTime));
  SetText(order.szDealHands, line.Field(kDealHands));
  SetText(order.szDealPrice, line.Field(kDealPrice));
  // The release runs before StoreRow, so the stored row and the raised change both carry the
  // zeroed frozen amounts.
  if (Text(order.szFlagOrderState) == kCancelled) ReleaseSpecialOrderFrozen(order);
  typed_rows::StoreRow(orders, *index, order);
  RaiseChange(order_updates::RowUpdate(table_id::kSpecialOrders, orders, *index, RowBytes(order)), deliverAtOnce);
}

}  // namespace engine
