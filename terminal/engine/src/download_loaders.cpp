// The loaders of the download answers: each answer line becomes one row of
// an engine table.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "download_rows.h"
#include "engine/contract_kind.h"
#include "engine/operation_engine_base.h"
#include "fund_balances.h"
#include "line_checks.h"
#include "platform/separated_fields.h"

namespace engine {
namespace {

using download_rows::AppendRow;
using download_rows::ConditionOrderRowFromLine;
using download_rows::FillInOrder;
using download_rows::ForEachDataLine;
using download_rows::ProfitLossOrderRowFromLine;
using line_checks::Downloaded;
using transport::CxDataSetView;

// The exchange-seat flags: field 9 holds three items, each ended by ",".
constexpr int kSeatFlagsField = 9;
constexpr char kSeatFlagSeparator = ',';

// Item k (from 1) of the seat flags.
std::string SeatFlag(std::string_view flags, int k) {
  // A comma is appended so that an item without its own ending comma is still found: "1,0,1"
  // becomes "1,0,1," and item 3 is "1"; a text already ending in a comma gives the same items.
  return platform::FieldValue(std::string(flags) + kSeatFlagSeparator, k, kSeatFlagSeparator);
}

// Fields 4 to 8 fill the first five columns in order, so field 6 fills the abbreviation and,
// through ExerciseInstructionFor, also the exercise instruction.
ExchangeSeatRow ExchangeSeatRowFromLine(const LineFields& line) {
  ExchangeSeatRow row{};
  FillInOrder(line, 4, row.szExchangeCode, row.szExchangeName, row.szExchangeAbbr, row.szSeatCode, row.szAnswerField8);
  const std::string_view flags = line.Field(kSeatFlagsField);
  SetText(row.szCloseTodayFlag, SeatFlag(flags, 1));
  SetText(row.szMarketOrderFlag, SeatFlag(flags, 2));
  SetText(row.szGroupFlag, SeatFlag(flags, 3));
  SetText(row.szExerciseInstruction, ExerciseInstructionFor(line.Field(6)));
  return row;
}

// Three runs of consecutive fields are kept: 4 to 8, 11 to 16 and 22 to 24; fields 9, 10 and 17 to
// 21 are not stored.
ContractRow ContractRowFromLine(const LineFields& line) {
  ContractRow row{};
  FillInOrder(line, 4, row.szExchangeCode, row.szExchangeName, row.szContractCode, row.szContractName,
              row.szVolumePerHand);
  FillInOrder(line, 11, row.szAccountDay, row.szAnswerField12, row.szUnderlyingCode, row.szVarietyCode,
              row.szVarietyName, row.szMinPriceStep);
  FillInOrder(line, 22, row.szTradeClass, row.szOptionType, row.szStrikePrice);
  // A contract whose class is empty is a futures contract.
  if (line.Field(22).empty()) SetText(row.szTradeClass, kFuturesClass);
  return row;
}

// Unlike most of the builders here, this one trims every field before storing it.
OrderTypeRow OrderTypeRowFromLine(const LineFields& line) {
  OrderTypeRow row{};
  SetText(row.szExchangeCode, line.Trimmed(4));
  SetText(row.szOrderFormType, line.Trimmed(5));
  SetText(row.szAnswerField6, line.Trimmed(6));
  SetText(row.szAnswerField7, line.Trimmed(7));
  return row;
}

// Fields 7 and 8 are taken out of order: field 8 is the seat code and field 7 the code type.
TradeCodeRow TradeCodeRowFromLine(const LineFields& line) {
  TradeCodeRow row{};
  SetText(row.szTradeAccount, line.Trimmed(4));
  SetText(row.szExchangeCode, line.Trimmed(5));
  SetText(row.szMapCode, line.Trimmed(6));
  SetText(row.szSeatCode, line.Trimmed(8));
  SetText(row.szTradeCodeType, line.Trimmed(7));
  SetText(row.szTradeCodeState, line.Trimmed(9));
  return row;
}

// The account comes from the caller, not from the line; fields 5 to 35 fill the rest of the row in
// order.
FundRow FundRowFromLine(std::string_view account, const LineFields& line) {
  FundRow row{};
  SetText(row.szTradeAccount, account);
  FillInOrder(line, 5, row.szAnswerField5, row.szDepositYesterday, row.szBFreeze, row.szSFreeze, row.szBCautionMoney,
              row.szSCautionMoney, row.szAnswerField11, row.szAnswerField12, row.szUsableMoney, row.szDynamicRights,
              row.szDynamicRiskLevel, row.szSecurity, row.szCommissionCharge, row.szProfitAndLoss,
              row.szOffsetProfitAndLoss, row.szAnswerField20, row.szAnswerField21, row.szIOMoneyToday,
              row.szFreezeCommissionCharge, row.szTotalFreeze, row.szTotalCautionMoney, row.szAnswerField26,
              row.szAnswerField27, row.szCreditMoney, row.szAnswerField29, row.szDynamicRiskLevel2, row.szRoyaltyOut,
              row.szRoyaltyIn, row.szFrozenRoyalty, row.szOptionMarketValue, row.szFLOATINGMARGIN);
  return row;
}

// Fields 4 to 25 fill the row in order; the trade class is not in the line, and only TradeLoader
// sets it from the contract.
TradeRow TradeRowFromLine(std::string_view account, const LineFields& line) {
  TradeRow row{};
  SetText(row.szTradeAccount, account);
  FillInOrder(line, 4, row.szExchangeCode, row.szAnswerField5, row.szOrderNo, row.szContractCode, row.szAnswerField8,
              row.szNameBS, row.szAnswerField10, row.szNameEO, row.szAnswerField12, row.szNameSH, row.szAnswerField14,
              row.szDealHands, row.szDealPrice, row.szAnswerField17, row.szMapCode, row.szSysNo, row.szDealNo,
              row.szAccountDay, row.szDealTime, row.szSeatCode, row.szAnswerField24, row.szMargin);
  return row;
}

// Field 8 holds the account inside the run of data fields, so the two runs step around it: 4 to 7,
// then 9 to 25.
PositionDetailRow PositionDetailRowFromLine(const LineFields& line) {
  PositionDetailRow row{};
  SetText(row.szTradeAccount, line.Field(8));
  FillInOrder(line, 4, row.szTradingDate, row.szOpenDate, row.szDealNo, row.szSeatCode);
  FillInOrder(line, 9, row.szAnswerField9, row.szExchangeCode, row.szAnswerField11, row.szMapCode, row.szVarietyCode,
              row.szAccountDay, row.szFlagBS, row.szFlagSH, row.szPositionVolume, row.szPositionPrice, row.szOpenPrice,
              row.szEngrossCautionMoney, row.szAnswerField21, row.szVolumePerHand, row.szPosKind, row.szCombinationNo,
              row.szContractCode);
  return row;
}

// Here field 7 holds the account, so fields 4 to 6 and then 8 onward fill the remaining columns in
// order.
CombinationDetailRow CombinationDetailRowFromLine(const LineFields& line) {
  CombinationDetailRow row{};
  SetText(row.szTradeAccount, line.Field(7));
  FillInOrder(line, 4, row.szOpenDate, row.szExchangeCode, row.szSeatCode);
  FillInOrder(line, 8, row.szPosKind, row.szLegNo, row.szSysNo, row.szCombinationNo, row.szDealNo, row.szAnswerField13,
              row.szAnswerField14, row.szAnswerField15, row.szVarietyCode, row.szAccountDay, row.szMapCode,
              row.szPositionVolume, row.szVolumePerHand, row.szFlagSH, row.szFlagBS, row.szPositionPrice,
              row.szOpenPrice, row.szAnswerField25, row.szAnswerField26, row.szAnswerField27, row.szAnswerField28,
              row.szAnswerField29, row.szAnswerField30, row.szEngrossCautionMoney, row.szAnswerField32,
              row.szAnswerField33, row.szAnswerField34, row.szAnswerField35, row.szStrategyCode, row.szKindKey4,
              row.szAnswerField38);
  return row;
}

// Room in `table`'s directory for `rows` more rows, made before they come.
void ReserveRows(EngineTable& table, std::size_t rows) { table.Reserve(std::size_t{table.GetCount()} + rows); }

// Appends a row of every data line, the room for them made first.
template <typename Build>
void AppendDataLines(EngineTable& table, const CxDataSetView& answer, Build build) {
  // The room is for the answer's whole count, the status line included, so it is at least what the
  // data lines need.
  ReserveRows(table, answer.GetCount());
  ForEachDataLine(answer, [&](const LineFields& line) { AppendRow(table, build(line)); });
}

// Whether a data line may be loaded: a refused one is told, and skipped.
using LineFilter = std::function<bool(const LineFields& line)>;

// The filter for tables whose lines are loaded without any refusal check.
bool AnyLine(const LineFields&) { return true; }

// A loader that appends a row of every data line the filter lets through to
// `table`.
template <typename Build>
DownloadRowLoader AppendingLoader(EngineLock& lock, EngineTable& table, LineFilter loadable, Build build,
                                  std::function<void()> end = nullptr) {
  // The three parts are used by LoadAnswer as follows: reserve once with the data-line count, line
  // for each data line, and end once after the last line; the table and lock are held by
  // reference, so the engine must outlive the loader.
  return {[&lock, &table](std::size_t rows) {
            std::lock_guard guard(lock);
            ReserveRows(table, rows);
          },
          [&lock, &table, loadable = std::move(loadable), build](const LineFields& line) {
            // The filter and the build run without the lock, and only the append holds it; a
            // refused line never takes the lock.
            if (!loadable(line)) return;
            const auto row = build(line);
            std::lock_guard guard(lock);
            AppendRow(table, row);
          },
          std::move(end)};
}

// An appending loader that keeps a copy of the loaded table in `downloaded`
// once the last row is in.
template <typename Build>
DownloadRowLoader CopyKeepingLoader(EngineLock& lock, EngineTable& table, EngineTable& downloaded, LineFilter loadable,
                                    Build build) {
  // The copy is taken in the end step, under the lock and after the last row, so it holds the
  // complete table.
  return AppendingLoader(lock, table, std::move(loadable), build, [&lock, &table, &downloaded] {
    std::lock_guard guard(lock);
    // A copy that cannot be made stays empty.
    downloaded = table.Copy();
  });
}

// Puts the trades in ascending order of their deal numbers' values, in
// place; rows of equal deal numbers keep their order. Each deal number is
// read once, in place, and a table already in order (as a back end sends
// it) is left as it is.
void SortTradesByDealNo(EngineTable& trades) {
  // Only these small keys are sorted, and each row is read once afterwards.
  struct Key {
    double dealNo;
    std::uint32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(trades.GetCount());
  for (std::uint32_t index = 0; index < trades.GetCount(); ++index) {
    const std::span<const std::uint8_t> bytes = trades.GetValue(index);
    if (bytes.size() < sizeof(TradeRow)) return;  // not a trade table: leave it as it is
    const char* dealNo = reinterpret_cast<const char*>(bytes.data() + offsetof(TradeRow, szDealNo));
    // Deal numbers compare as numbers, so "9" sorts before "10", which it would not do as text.
    keys.push_back({row_field_detail::ReadNumber(row_field_detail::Text(dealNo, sizeof TradeRow::szDealNo)), index});
  }
  const auto byDealNo = [](const Key& a, const Key& b) { return a.dealNo < b.dealNo; };
  // A table already in order returns here without copying any row.
  if (std::ranges::is_sorted(keys, byDealNo)) return;
  std::ranges::stable_sort(keys, byDealNo);
  // Every row is copied out in sorted order before any is written back, because writing in place
  // would overwrite rows not yet read.
  std::vector<TradeRow> rows;
  rows.reserve(keys.size());
  for (const Key& key : keys) rows.push_back(*RowFromBytes<TradeRow>(trades.GetValue(key.index)));
  for (std::uint32_t index = 0; index < rows.size(); ++index) {
    std::memcpy(trades.GetDataPtr(index), RowBytes(rows[index]).data(), sizeof(TradeRow));
  }
}

}  // namespace

// The reserve covers the data lines only: an answer of 5 lines reserves 4, and an answer of 0 or 1
// lines reserves nothing but still runs the end step.
void LoadAnswer(const DownloadRowLoader& loader, const CxDataSetView& answer) {
  if (answer.GetCount() > 1) loader.reserve(answer.GetCount() - 1);
  ForEachDataLine(answer, loader.line);
  if (loader.end) loader.end();
}

// The tables loaded this way are cleared and refilled under a single hold of the lock, so no
// reader that takes the engine lock sees them empty or half loaded.
void COperationEngineBase::LoadExchangeSeats(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& seats = TableAt(Table::kExchangeSeats);
  seats.Clear();
  AppendDataLines(seats, answer, ExchangeSeatRowFromLine);
}

// Only fields 4 and 6 are kept; field 5 is skipped.
void COperationEngineBase::LoadCloseStrategies(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& strategies = TableAt(Table::kCloseStrategies);
  strategies.Clear();
  AppendDataLines(strategies, answer, [](const LineFields& line) {
    CloseStrategyRow row{};
    SetText(row.szExchangeCode, line.Field(4));
    SetText(row.szCloseStrategy, line.Field(6));
    return row;
  });
}

void COperationEngineBase::LoadOrderTypes(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& orderTypes = TableAt(Table::kOrderTypes);
  orderTypes.Clear();
  AppendDataLines(orderTypes, answer, OrderTypeRowFromLine);
}

void COperationEngineBase::LoadContracts(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& contracts = TableAt(Table::kContracts);
  contracts.Clear();
  AppendDataLines(contracts, answer, ContractRowFromLine);
}

// Trade codes are appended, not cleared; ClearPerAccountDownloadTables empties them between
// accounts.
void COperationEngineBase::LoadTradeCodes(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  LoadAnswer(TradeCodeLoader(), answer);
}

DownloadRowLoader COperationEngineBase::TradeCodeLoader() {
  return AppendingLoader(lock_, TableAt(Table::kTradeCodes), AnyLine, TradeCodeRowFromLine);
}

// A refused line is reported together with the others when the batch closes, and Loadable returns
// false for it.
bool COperationEngineBase::Loadable(Downloaded kind, const LineFields& line) {
  return !Refused(line_checks::Refusal(line_checks::DownloadKind(kind), line), RefusalTold::kAtBatchClose);
}

// The lambda keeps this, so the engine must outlive any loader built with this filter.
std::function<bool(const LineFields& line)> COperationEngineBase::LoadableAs(Downloaded kind) {
  return [this, kind](const LineFields& line) { return Loadable(kind, line); };
}

void COperationEngineBase::LoadFunds(const CxDataSetView& answer, std::string_view account, bool notifyNow) {
  std::lock_guard guard(lock_);
  // An empty answer has no status line and loads nothing.
  if (answer.GetCount() == 0) return;
  // The fund answer carries its data in the status line itself.
  const LineFields line(AnswerLineAt(answer, 0));
  // A refused or unappended fund line raises no change; RaiseChange follows only a row that was
  // actually appended.
  if (!Loadable(Downloaded::kFunds, line)) return;
  const FundRow row = FundRowFromLine(account, line);
  if (!AppendRow(TableAt(Table::kFunds), row)) return;
  RaiseChange(fund_balances::Change(row), notifyNow);
}

// Orders and special orders come in the same answer: this keeps the ordinary lines,
// LoadSpecialOrders keeps the others, and OrderLoader sorts both kinds in one pass.
void COperationEngineBase::LoadOrders(std::string_view account, const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& orders = TableAt(Table::kOrders);
  ForEachDataLine(answer, [&](const LineFields& line) {
    if (!download_rows::IsSpecialOrderLine(line) && Loadable(Downloaded::kOrder, line))
      AppendRow(orders, download_rows::OrderRowFromLine(account, line, *this));
  });
}

void COperationEngineBase::LoadSpecialOrders(std::string_view account, const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& specialOrders = TableAt(Table::kSpecialOrders);
  ForEachDataLine(answer, [&](const LineFields& line) {
    if (download_rows::IsSpecialOrderLine(line) && Loadable(Downloaded::kSpecialOrder, line)) {
      AppendRow(specialOrders, download_rows::SpecialOrderRowFromLine(account, line));
    }
  });
}

// Each line goes to the orders or the special-orders table by its kind, and it is checked against
// the refusal rules of that kind.
DownloadRowLoader COperationEngineBase::OrderLoader(std::string account) {
  EngineTable& orders = TableAt(Table::kOrders);
  EngineTable& specialOrders = TableAt(Table::kSpecialOrders);
  // Special orders are few: the room is made for orders.
  return {[this, &orders](std::size_t rows) {
            std::lock_guard guard(lock_);
            ReserveRows(orders, rows);
          },
          [this, &orders, &specialOrders, account = std::move(account)](const LineFields& line) {
            const bool special = download_rows::IsSpecialOrderLine(line);
            if (!Loadable(special ? Downloaded::kSpecialOrder : Downloaded::kOrder, line)) return;
            std::lock_guard guard(lock_);
            if (special)
              AppendRow(specialOrders, download_rows::SpecialOrderRowFromLine(account, line));
            else
              AppendRow(orders, download_rows::OrderRowFromLine(account, line, *this));
          },
          nullptr};
}

void COperationEngineBase::LoadTrades(std::string_view account, const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  LoadAnswer(TradeLoader(std::string(account)), answer);
}

// Each trade takes its trade class from its contract; a trade whose contract is not found keeps
// the class empty, as the zeroed row left it.
DownloadRowLoader COperationEngineBase::TradeLoader(std::string account) {
  EngineTable& trades = TableAt(Table::kTrades);
  const auto build = [this, account = std::move(account)](const LineFields& line) {
    TradeRow row = TradeRowFromLine(account, line);
    ContractRow contract{};
    if (FindContract(Text(row.szExchangeCode), Text(row.szContractCode), contract)) {
      SetText(row.szTradeClass, Text(contract.szTradeClass));
    }
    return row;
  };
  // The sort runs once, in the end step, over the whole trade table, including rows from earlier
  // loads.
  return AppendingLoader(lock_, trades, LoadableAs(Downloaded::kTrade), build, [this, &trades] {
    std::lock_guard guard(lock_);
    SortTradesByDealNo(trades);
    // The sort wrote the rows over each other in place.
    ForgetRowIndexes();
  });
}

void COperationEngineBase::LoadPositionDetails(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  LoadAnswer(PositionDetailLoader(), answer);
}

// Keeps the loaded details and also a copy of them as downloaded; the copy is taken when the last
// row is in.
DownloadRowLoader COperationEngineBase::PositionDetailLoader() {
  return CopyKeepingLoader(lock_, TableAt(Table::kPositionDetails), TableAt(Table::kDownloadedPositionDetails),
                           LoadableAs(Downloaded::kPositionDetail), PositionDetailRowFromLine);
}

void COperationEngineBase::LoadCombinationDetails(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  LoadAnswer(CombinationDetailLoader(), answer);
}

DownloadRowLoader COperationEngineBase::CombinationDetailLoader() {
  return CopyKeepingLoader(lock_, TableAt(Table::kCombinationDetails), TableAt(Table::kDownloadedCombinationDetails),
                           LoadableAs(Downloaded::kCombinationDetail), CombinationDetailRowFromLine);
}

// The per-account tables are emptied together, and the row indexes are forgotten afterwards, as
// after any other rewrite of table rows.
void COperationEngineBase::ClearPerAccountDownloadTables() {
  std::lock_guard guard(lock_);
  for (const Table table : {Table::kTradeCodes, Table::kPositionDetails, Table::kDownloadedPositionDetails,
                            Table::kCombinationDetails, Table::kDownloadedCombinationDetails}) {
    TableAt(table).Clear();
  }
  ForgetRowIndexes();
}

// Condition orders are replaced whole, in the same way as seats and contracts.
void COperationEngineBase::LoadConditionOrders(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& conditionOrders = TableAt(Table::kConditionOrders);
  conditionOrders.Clear();
  AppendDataLines(conditionOrders, answer, ConditionOrderRowFromLine);
}

// Profit/loss orders are also replaced whole on each download.
void COperationEngineBase::LoadProfitLossOrders(const CxDataSetView& answer) {
  std::lock_guard guard(lock_);
  EngineTable& profitLossOrders = TableAt(Table::kProfitLossOrders);
  profitLossOrders.Clear();
  AppendDataLines(profitLossOrders, answer, ProfitLossOrderRowFromLine);
}

}  // namespace engine
