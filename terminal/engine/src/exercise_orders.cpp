// Option exercise and abandon applications: their download, the answers of
// sending (5240) and cancelling (5241) one, and the exercisable quantities
// that the waiting ones freeze.
#include <mutex>

#include "download_rows.h"
#include "engine/answer_fields.h"
#include "engine/operation_engine_base.h"
#include "lots.h"
#include "order_updates.h"

namespace engine {
namespace {

using download_rows::FillInOrder;
using transport::CxDataSetView;
using transport::ExerciseOrderRow;

// Send and cancel answers are both read from this line of the answer.
constexpr std::size_t kStatusLine = 0;

// State codes that FollowExerciseState acts on: entering the waiting state freezes an
// application's lots, and entering the cancelled state frees them.
constexpr std::string_view kWaiting = "a";
constexpr std::string_view kCancelled = "d";
// The kind flag of the applications counted in the second frozen quantity.
constexpr std::string_view kSecondQuantityKind = "1";

// The fields of a cancel answer that name its application.
constexpr int kCancelApplicationNoField = 6;
constexpr int kCancelExchangeField = 7;
constexpr int kCancelKeyField = 20;
constexpr int kCancelKindFlagField = 25;

// The application of a send answer: of its fields the engine keeps 5 to 16
// (with the order time, the application time and the seat in the places
// where the back-end client puts them), the key text (25), the two amounts
// (34, 35) and the kind flag (38).
ExerciseOrderRow SentApplicationFromLine(const LineFields& line) {
  ExerciseOrderRow row{};
  // The twelve targets take fields 5 through 16 in turn.
  FillInOrder(line, 5, row.szAccount, row.szApplicationNo, row.szExchangeCode, row.szContractCode, row.szStateCode,
              row.szTexts10[0], row.szTexts10[1], row.szLots, row.szTexts16A[0], row.szTexts16A[1], row.szText32,
              row.szTexts16B[0]);
  SetText(row.szKey, line.Field(25));
  order_updates::SetMoneyText(row.szAmounts[0], line.Field(34));
  order_updates::SetMoneyText(row.szAmounts[1], line.Field(35));
  SetText(row.szKindFlag, line.Field(38));
  return row;
}

// The fields of a cancel answer that change its application.
void ApplyCancelFields(ExerciseOrderRow& row, const LineFields& line) {
  // State, the two short texts, lots and the first 16-byte text come from field 9 on, and two
  // later 16-byte texts from field 16 on; account, numbers and contract stay as stored.
  FillInOrder(line, 9, row.szStateCode, row.szTexts10[0], row.szTexts10[1], row.szLots, row.szTexts16A[0]);
  FillInOrder(line, 16, row.szTexts16B[3], row.szTexts16B[4]);
  SetText(row.szKindFlag, line.Field(kCancelKindFlagField));
}

void NameExchange(const COperationEngineBase& engine, ExerciseOrderRow& row) {
  // A code with no known seat leaves the exchange name as it was.
  if (std::string name; engine.FindExchangeSeat(Text(row.szExchangeCode), name)) SetText(row.szExchangeName, name);
}

// An application of the account with these keys, and of this kind when one
// is given.
bool SameApplication(const ExerciseOrderRow& row, const OrderSelectors& application, std::string_view account,
                     std::optional<std::string_view> kindFlag) {
  // The application's key is compared with the selectors' orderSeat slot and its number through
  // SameOrderNo; with no kind flag, any kind matches.
  return Text(row.szAccount) == account && Text(row.szExchangeCode) == application.exchangeCode &&
         Text(row.szKey) == application.orderSeat &&
         order_updates::SameOrderNo(Text(row.szApplicationNo), application.orderNo) &&
         (!kindFlag || Text(row.szKindFlag) == *kindFlag);
}

OrderSelectors SelectorsOf(const ExerciseOrderRow& row) {
  // In the order SameApplication reads them: number, exchange, key.
  return {Text(row.szApplicationNo), Text(row.szExchangeCode), Text(row.szKey)};
}

// The exercisable quantity of the application's option position.
bool SamePosition(const ExercisableQuantityRow& quantity, const ExerciseOrderRow& application) {
  // Buy/sell and hedge flags are not compared, so applications that differ only in those flags
  // share one quantity row.
  return Text(quantity.szTradeAccount) == Text(application.szAccount) &&
         Text(quantity.szExchangeCode) == Text(application.szExchangeCode) &&
         Text(quantity.szContractCode) == Text(application.szContractCode) &&
         Text(quantity.szExerciseKey) == Text(application.szKey);
}

// The quantity that the application's kind counts in.
auto& CountedQuantity(ExercisableQuantityRow& quantity, const ExerciseOrderRow& application) {
  // Applications of kind "1" count in szFrozenHandsKind1 and all others in szFrozenHands; the
  // reference points into the given row.
  return Text(application.szKindFlag) == kSecondQuantityKind ? quantity.szFrozenHandsKind1 : quantity.szFrozenHands;
}

ExercisableQuantityRow NewQuantityRow(const ExerciseOrderRow& application) {
  // Value-initialised, so both frozen counts start empty before the caller sets one.
  ExercisableQuantityRow quantity{};
  SetText(quantity.szTradeAccount, Text(application.szAccount));
  SetText(quantity.szExchangeCode, Text(application.szExchangeCode));
  SetText(quantity.szContractCode, Text(application.szContractCode));
  SetText(quantity.szExerciseKey, Text(application.szKey));
  // The application's two short texts fill the buy/sell and hedge flags.
  SetText(quantity.szFlagBS, Text(application.szTexts10[0]));
  SetText(quantity.szFlagSH, Text(application.szTexts10[1]));
  return quantity;
}

}  // namespace

std::optional<std::uint32_t> COperationEngineBase::AddExerciseOrder(const ExerciseOrderRow& row, bool deliverAtOnce) {
  // lock_ is taken again inside FollowExerciseState while this guard holds it, so EngineLock must
  // let one thread lock it more than once.
  std::lock_guard guard(lock_);
  EngineTable& applications = TableAt(Table::kExerciseOrders);
  // A failed append raises no change and freezes nothing.
  if (!typed_rows::AppendRow(applications, row)) return std::nullopt;
  const auto index = static_cast<std::uint32_t>(applications.GetCount() - 1);
  // The change carries the new count and the new row's index, which is the last one because the
  // row was just appended.
  RaiseChange(
      TableChangeRecord::RowChange(table_id::kExerciseOrders, TableChangeRecord::kInsert,
                                   static_cast<int>(applications.GetCount()), static_cast<int>(index), RowBytes(row)),
      deliverAtOnce);
  // An empty previous state makes a row that arrives waiting freeze its lots at once.
  FollowExerciseState({}, row);
  return index;
}

void COperationEngineBase::FollowExerciseState(std::string_view previousState, const ExerciseOrderRow& application) {
  const std::string_view state = Text(application.szStateCode);
  // Nothing happens when the state is unchanged or is neither waiting nor cancelled. An
  // application of 5 lots that enters the waiting state adds 5 to its counted quantity, and when
  // it is later cancelled, 5 is taken off again.
  if (state == previousState || (state != kWaiting && state != kCancelled)) return;
  const long long lots = ReadInt(application.szLots);
  std::lock_guard guard(lock_);
  EngineTable& quantities = TableAt(Table::kExercisableQuantities);
  std::optional<std::uint32_t> index = order_updates::FindIndex<ExercisableQuantityRow>(
      quantities, [&](const ExercisableQuantityRow& quantity) { return SamePosition(quantity, application); });
  ExercisableQuantityRow quantity;
  if (index) {
    quantity = *typed_rows::RowAt<ExercisableQuantityRow>(quantities, *index);
    auto& counted = CountedQuantity(quantity, application);
    // The sum passes through SaturateLots before it is written back.
    SetInt(counted, SaturateLots(ReadInt(counted) + (state == kWaiting ? lots : -lots)));
    typed_rows::StoreRow(quantities, *index, quantity);
  } else {
    // A cancelled application of a position the engine does not show
    // changes nothing.
    if (state == kCancelled) return;
    quantity = NewQuantityRow(application);
    SetInt(CountedQuantity(quantity, application), SaturateLots(lots));
    // If the new row cannot be appended, no change is raised.
    if (!typed_rows::AppendRow(quantities, quantity)) return;
    index = static_cast<std::uint32_t>(quantities.GetCount() - 1);
  }
  // Quantity changes are always raised at once, whatever delivery was asked for the application
  // itself.
  RaiseChange(order_updates::RowUpdate(table_id::kExercisableQuantities, quantities, *index, RowBytes(quantity)),
              kAtOnce);
}

std::optional<std::uint32_t> COperationEngineBase::FindOrFetchExerciseOrder(const OrderSelectors& application,
                                                                            std::string_view account,
                                                                            std::optional<std::string_view> kindFlag,
                                                                            std::unique_lock<EngineLock>& guard) {
  // An application not in the table is asked of the back end through QueryExerciseOrder; a fetched
  // row that matches is added with AddExerciseOrder, which raises its insert and freezes its lots
  // if it is waiting.
  const auto matches = [&](const ExerciseOrderRow& row) {
    return SameApplication(row, application, account, kindFlag);
  };
  const auto fetch = [&]() -> std::optional<ExerciseOrderRow> {
    TableChangeRecord record;
    if (!QueryExerciseOrder(application, account, record)) return std::nullopt;
    return order_updates::FetchedRow<ExerciseOrderRow>(record, table_id::kExerciseOrders, matches);
  };
  return order_updates::FindOrFetch<ExerciseOrderRow>(
      guard, TableAt(Table::kExerciseOrders), application.orderNo, matches, fetch,
      [&](const ExerciseOrderRow& row) { return AddExerciseOrder(row, kAtOnce); });
}

void COperationEngineBase::LoadExerciseOrders(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& applications = TableAt(Table::kExerciseOrders);
  // Download rows are appended with their exchange names, with no change raised and no frozen
  // quantities updated; a row that fails to append is skipped.
  download_rows::ForEachDataLine(answer, [&](const LineFields& line) {
    ExerciseOrderRow row = download_rows::ExerciseOrderRowFromLine(line);
    NameExchange(*this, row);
    typed_rows::AppendRow(applications, row);
  });
}

void COperationEngineBase::OnExerciseOrderAnswer(std::string_view, const CxDataSetView& answer, bool deliverAtOnce) {
  ExerciseOrderRow row = SentApplicationFromLine(LineFields(AnswerLineAt(answer, kStatusLine)));
  // Nothing is kept when the answer's application number does not name an application.
  if (!order_updates::NamesAnOrder(Text(row.szApplicationNo))) return;
  // The exchange name is looked up before lock_ is taken.
  NameExchange(*this, row);
  std::lock_guard guard(lock_);
  // A push may have brought the application first.
  const bool known =
      order_updates::FindIndex<ExerciseOrderRow>(TableAt(Table::kExerciseOrders), [&](const ExerciseOrderRow& stored) {
        // Compared without a kind flag, so a stored application of any kind counts as the same one
        // and is not added twice.
        return SameApplication(stored, SelectorsOf(row), Text(row.szAccount), {});
      }).has_value();
  if (!known) AddExerciseOrder(row, deliverAtOnce);
}

void COperationEngineBase::OnExerciseCancelAnswer(std::string_view customer, const CxDataSetView& answer,
                                                  bool deliverAtOnce) {
  const LineFields line(AnswerLineAt(answer, kStatusLine));
  std::unique_lock guard(lock_);
  // The customer serves as the account, and the answer's kind flag is passed so that only an
  // application of that kind matches.
  const std::optional<std::uint32_t> index = FindOrFetchExerciseOrder(
      {line.Field(kCancelApplicationNoField), line.Field(kCancelExchangeField), line.Field(kCancelKeyField)}, customer,
      line.Field(kCancelKindFlagField), guard);
  if (!index) return;
  EngineTable& applications = TableAt(Table::kExerciseOrders);
  ExerciseOrderRow row = *typed_rows::RowAt<ExerciseOrderRow>(applications, *index);
  // Kept as a copy because ApplyCancelFields overwrites row's state field before the comparison in
  // FollowExerciseState.
  const std::string previousState(Text(row.szStateCode));
  ApplyCancelFields(row, line);
  typed_rows::StoreRow(applications, *index, row);
  RaiseChange(order_updates::RowUpdate(table_id::kExerciseOrders, applications, *index, RowBytes(row)), deliverAtOnce);
  // A waiting application that this answer cancels frees its frozen lots here.
  FollowExerciseState(previousState, row);
}

}  // namespace engine
