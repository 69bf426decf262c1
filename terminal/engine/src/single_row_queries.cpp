// The engine's single-row queries: the rows it lacks (a fee rate, option
// parameters, one order, one exercise application, an exercisable quantity)
// and the last prices of contracts, each asked from the back end with the
// engine's own requests.
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download_rows.h"
#include "engine/operation_engine.h"

namespace engine {
namespace {

using transport::AccountKey;
using transport::CxDataSet;
using transport::CxDataSetView;

// Field 5 of the last-price answer lists the prices, ";" between them.
constexpr int kLastPricesField = 5;

// The first fields of the rows of single-line answers.
constexpr int kFeeRateFirstKeyField = 7;
// The rate fields follow the three key fields that FillFeeRateRow reads from field 7: exchange
// code at 7, seat code at 8, contract code at 9, so the first rate is field 10.
constexpr int kFeeRateFirstRateField = 10;
constexpr int kOptionParamsFirstField = 5;

// The line that carries the row of an answer: single-line answers carry it
// in their status line, row answers in their first row.
constexpr std::size_t kSingleLineRow = 0;
// Row answers keep their status line at index 0, so an answer whose count is at most 1 holds no
// row, and the queries below fail on it.
constexpr std::size_t kFirstRow = 1;

// The items of a contract list, each without its ";"; a last item without
// one counts too.
std::vector<std::string_view> ListItems(std::string_view list) {
  // "A;B" gives "A" and "B", as does "A;B;", since the loop stops once the list is empty. "A;;B"
  // gives "A", an empty item and "B". An empty list gives no items.
  std::vector<std::string_view> items;
  while (!list.empty()) {
    const std::size_t end = list.find(kPriceItemEnd);
    items.push_back(list.substr(0, end));
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
  }
  return items;
}

// Exactly `count` items of a price list, each followed by ";": items the
// answer lacks are empty, items beyond the count are dropped, so that the
// prices of later requests keep their places.
std::string PriceItems(std::string_view prices, std::size_t count) {
  // With count 3, prices "1.5;2.0" become "1.5;2.0;;". With count 2, prices "1;2;3" become "1;2;".
  std::string items;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t end = prices.find(kPriceItemEnd);
    items.append(prices.substr(0, end));
    items.push_back(kPriceItemEnd);
    prices.remove_prefix(end == std::string_view::npos ? prices.size() : end + 1);
  }
  return items;
}

// The row is cleared first, so fields the answer lacks stay empty. Fields are then read one after
// another from field 10: the open-close pairs, the close-today pairs, the plain rate texts, and
// last the four margin pairs. Each pair takes the rate by amount, then the amount per lot.
void FillFeeRateRow(std::string_view customer, const LineFields& line, FeeRateRow& row) {
  row = {};
  SetText(row.szTradeAccount, customer);
  download_rows::FillInOrder(line, kFeeRateFirstKeyField, row.szExchangeCode, row.szSeatCode, row.szContractCode);
  int field = kFeeRateFirstRateField;
  // `field` is captured by reference and advances with each call, so the order of the loops below
  // fixes which answer field lands in which member.
  const auto next = [&](char(&text)[16]) { SetText(text, line.Field(field++)); };
  const auto nextPair = [&](RatePair& pair) {
    next(pair.szRateByAmount);
    next(pair.szAmountPerLot);
  };
  for (RatePair& pair : row.openCloseFees) nextPair(pair);
  for (RatePair& pair : row.closeTodayFees) nextPair(pair);
  for (auto& text : row.szFeeRateField) next(text);
  for (RatePair* pair :
       {&row.buySpeculationMargin, &row.sellSpeculationMargin, &row.buyHedgeMargin, &row.sellHedgeMargin}) {
    nextPair(*pair);
  }
}

// The index of the exercisable-quantity row of the same option position as
// `row` (account, exchange code, option contract and key text); the row
// count when there is none.
std::uint32_t FindPosition(const EngineTable& quantities, const ExercisableQuantityRow& row) {
  // The search is linear over the stored rows. A row that does not decode never matches and is
  // passed over.
  std::uint32_t index = 0;
  for (; index < quantities.GetCount(); ++index) {
    const std::optional<ExercisableQuantityRow> stored =
        RowFromBytes<ExercisableQuantityRow>(quantities.GetValue(index));
    if (stored && Text(stored->szTradeAccount) == Text(row.szTradeAccount) &&
        Text(stored->szExchangeCode) == Text(row.szExchangeCode) &&
        Text(stored->szContractCode) == Text(row.szContractCode) &&
        Text(stored->szExerciseKey) == Text(row.szExerciseKey)) {
      break;
    }
  }
  return index;
}

}  // namespace

// --- The slots of a base without a connection

bool COperationEngineBase::QueryOrderRecord(const OrderSelectors&, std::string_view, TableChangeRecord&) {
  // Without a connection there is nothing to ask, so each of these queries fails and the upsert
  // does nothing.
  return false;
}

bool COperationEngineBase::QueryExerciseOrder(const OrderSelectors&, std::string_view, TableChangeRecord&) {
  return false;
}

bool COperationEngineBase::QueryExercisableQuantity(ExercisableQuantityRow&, std::string_view,
                                                    const ExercisableSelectors&) {
  return false;
}

void COperationEngineBase::UpsertExercisableQuantity(const PositionSummaryRow*) {}

// --- The engine's queries

bool COperationEngine::AskBackEnd(transport::RequestPtr record, CxDataSet& answer, std::string& error) {
  // A null request or a failed send returns false, with `error` set by the send. On success the
  // answer of the request's first item is moved out.
  if (!record || !SendSyncChecked(*record, error)) return false;
  answer = std::move(record->At(0)->answer);
  return true;
}

bool COperationEngine::AccountKeyFor(std::string_view customer, std::string_view title, AccountKey& key) const {
  const transport::AccountTable* accounts = accounts_.load();
  // When no account table is loaded, or the customer is not in it, a level-1 log line naming the
  // query title and the account is written and the query fails.
  if (accounts != nullptr && accounts->CopyAccountKey(customer, key)) return true;
  WriteLog((std::string(title) + "时，账号" + std::string(customer) + "没有登录！").c_str(), 1);
  return false;
}

bool COperationEngine::QueryFeeRate(std::string_view exchangeCode, std::string_view seatCode,
                                    std::string_view contractCode, std::string_view customer, FeeRateRow& row) {
  AccountKey key;
  CxDataSet answer;
  std::string error;
  if (!AccountKeyFor(customer, "查询费率", key) ||
      !AskBackEnd(BuildFeeRateRequest(key, exchangeCode, seatCode, contractCode), answer, error)) {
    return false;
  }
  // A single-line answer carries its row in the status line.
  FillFeeRateRow(customer, LineFields(AnswerLineAt(answer.View(), kSingleLineRow)), row);
  return true;
}

bool COperationEngine::QueryOptionParams(std::string_view exchangeCode, std::string_view optionKind,
                                         std::string_view contractCode, std::string_view customer,
                                         OptionParamsRow& row) {
  AccountKey key;
  CxDataSet answer;
  std::string error;
  if (!AccountKeyFor(customer, "查询期权相关参数", key) ||
      !AskBackEnd(BuildOptionParamsRequest(key, exchangeCode, optionKind, contractCode), answer, error)) {
    return false;
  }
  // The row is cleared so that fields the answer lacks read empty. The seven members then take
  // fields 5 to 11 in order.
  row = {};
  download_rows::FillInOrder(LineFields(AnswerLineAt(answer.View(), kSingleLineRow)), kOptionParamsFirstField,
                             row.szExchangeCode, row.szAnswerField6, row.szContractCode, row.szUnderlyingPrice,
                             row.szGuaranteeNumerator, row.szGuaranteeDenominator, row.szAnswerField11);
  return true;
}

// Contracts are batched: a request takes items while it holds fewer than
// kMaxContractsPerPriceRequest and the list so far plus the next item stays under the room. With
// room 20 and three six-character items, the first two are taken (0+6 and 7+6 are under 20) and
// the third waits, because 14+6 is not. Each batch's prices are padded or cut to its count, so the
// output keeps one ";"-ended item per input contract. Any failed request fails the whole call and
// leaves `lastPrices` untouched.
bool COperationEngine::QueryLastPrice(std::string_view contracts, std::string& lastPrices) {
  const std::vector<std::string_view> items = ListItems(contracts);
  const std::size_t room = LastPriceListRoom();
  std::string prices;
  for (std::size_t next = 0; next < items.size();) {
    std::string list;
    std::size_t count = 0;
    for (; next < items.size() && count < kMaxContractsPerPriceRequest && list.size() + items[next].size() < room;
         ++next, ++count) {
      list.append(items[next]);
      list.push_back(kPriceItemEnd);
    }
    // Reaching here means the next item alone is not under the room. It gets an empty price and is
    // skipped, so the loop always advances.
    if (count == 0) {
      // No request can carry this contract: it has no price.
      prices.push_back(kPriceItemEnd);
      ++next;
      continue;
    }
    CxDataSet answer;
    std::string error;
    if (!AskBackEnd(BuildLastPriceRequest(list), answer, error)) return false;
    prices.append(PriceItems(LineFields(AnswerLineAt(answer.View(), kSingleLineRow)).Field(kLastPricesField), count));
  }
  lastPrices = std::move(prices);
  return true;
}

bool COperationEngine::QueryOrderRecord(const OrderSelectors& order, std::string_view customer,
                                        TableChangeRecord& record) {
  AccountKey key;
  CxDataSet answer;
  std::string error;
  if (!AccountKeyFor(customer, "查询综合委托", key) || !AskBackEnd(BuildOrderRequest(key, order), answer, error) ||
      answer.GetCount() <= kFirstRow) {
    return false;
  }
  const LineFields line(AnswerLineAt(answer.View(), kFirstRow));
  // The record is an insert of one row at index 0, into the special-order table or the order table
  // depending on the line.
  if (download_rows::IsSpecialOrderLine(line)) {
    record = TableChangeRecord::RowChange(table_id::kSpecialOrders, TableChangeRecord::kInsert, 1, 0,
                                          RowBytes(download_rows::SpecialOrderRowFromLine(customer, line)));
  } else {
    record = TableChangeRecord::RowChange(table_id::kOrders, TableChangeRecord::kInsert, 1, 0,
                                          RowBytes(download_rows::OrderRowFromLine(customer, line, *this)));
  }
  return true;
}

bool COperationEngine::QueryExerciseOrder(const OrderSelectors& application, std::string_view customer,
                                          TableChangeRecord& record) {
  AccountKey key;
  CxDataSet answer;
  std::string error;
  if (!AccountKeyFor(customer, "查询期权执行/放弃委托", key) ||
      !AskBackEnd(BuildExerciseOrderRequest(key, application), answer, error) || answer.GetCount() <= kFirstRow) {
    return false;
  }
  transport::ExerciseOrderRow row =
      download_rows::ExerciseOrderRowFromLine(LineFields(AnswerLineAt(answer.View(), kFirstRow)));
  // The exchange name is only filled when the exchange code has a known seat. Otherwise the
  // answer's own value stays.
  if (std::string exchangeName; FindExchangeSeat(Text(row.szExchangeCode), exchangeName)) {
    SetText(row.szExchangeName, exchangeName);
  }
  record = TableChangeRecord::RowChange(table_id::kExerciseOrders, TableChangeRecord::kInsert, 1, 0, RowBytes(row));
  return true;
}

bool COperationEngine::QueryExercisableQuantity(ExercisableQuantityRow& row, std::string_view customer,
                                                const ExercisableSelectors& position) {
  AccountKey key;
  CxDataSet answer;
  std::string error;
  if (!AccountKeyFor(customer, "查询期权可执行/放弃数量", key) ||
      !AskBackEnd(BuildExercisableQuantityRequest(key, position), answer, error)) {
    return false;
  }
  row = download_rows::ExercisableQuantityRowFromLine(LineFields(AnswerLineAt(answer.View(), kSingleLineRow)));
  return true;
}

// The back end is asked before the lock is taken, because the query blocks on the send.
void COperationEngine::UpsertExercisableQuantity(const PositionSummaryRow* position) {
  if (position == nullptr) return;
  ExercisableQuantityRow fresh{};
  const ExercisableSelectors selectors{Text(position->szExchangeCode), Text(position->szContractCode),
                                       Text(position->szMapCode),      Text(position->szSeatCode),
                                       Text(position->szFlagSH),       Text(position->szFlagBS)};
  // A failed query is logged with the contract code and changes no row.
  if (!QueryExercisableQuantity(fresh, Text(position->szTradeAccount), selectors)) {
    WriteLog(("更新期权可执行/放弃数量失败：" + std::string(Text(position->szContractCode))).c_str(), 1);
    return;
  }
  std::lock_guard guard(lock_);
  EngineTable& quantities = TableAt(Table::kExercisableQuantities);
  ExercisableQuantityRow row = fresh;
  const std::uint32_t index = FindPosition(quantities, fresh);
  // For a position already held, the stored row is kept and only its two frozen-hands fields take
  // the fresh values. For a new position the fresh row is appended.
  if (index < quantities.GetCount()) {
    // This dereference holds because FindPosition only matches a row that decoded.
    row = *RowFromBytes<ExercisableQuantityRow>(quantities.GetValue(index));
    SetText(row.szFrozenHands, Text(fresh.szFrozenHands));
    SetText(row.szFrozenHandsKind1, Text(fresh.szFrozenHandsKind1));
    std::memcpy(quantities.GetDataPtr(index), RowBytes(row).data(), sizeof row);
  } else if (!download_rows::AppendRow(quantities, row)) {
    return;
  }
  // Both paths send an update carrying the table's current row count and the row's index.
  NotifyTableChange(TableChangeRecord::RowChange(table_id::kExercisableQuantities, TableChangeRecord::kUpdate,
                                                 static_cast<int>(quantities.GetCount()), static_cast<int>(index),
                                                 RowBytes(row)));
}

}  // namespace engine
