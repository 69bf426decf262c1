/*
 * Fills the exercise-order grid from the engine's exercise orders table. ExerciseOrderFields gives
 * each meaning a name over the generic members of a transport row. MakeRow formats those fields
 * into cells in column order and colours them. OnTableChanged rebuilds the whole grid on a reload
 * and patches one row on an insert or update. The free functions say which displayed states may be
 * cancelled and give a column filter on the state column.
 */
#include "tradeviews/model/exercise_orders.h"

#include <cstdio>
#include <cstdlib>

#include "client/code_tables.h"
#include "engine/row_field.h"
#include "engine/table_catalogue.h"
#include "tradeviews/model/exercise_apply.h"
#include "tradeviews/model/query_rows.h"

namespace tradeviews {
namespace {

using engine::TableChangeRecord;
using engine::Text;

constexpr std::string_view kCancelledState = "c";
constexpr std::string_view kWaitingStates = "npat";

// Formats to two decimals, for example "3.1" to "3.10"; empty text gives "0.00" and non-numeric
// text parses as 0.
std::string Amount(std::string_view text) {
  if (text.empty()) return "0.00";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.02f", std::strtod(std::string(text).c_str(), nullptr));
  return buffer;
}

// Leading zeros are dropped, for example "000123" to "123"; a value that parses as 0, including
// non-numeric text, leaves the cell empty.
std::string OrderNumber(std::string_view text) {
  const long long number = std::atoll(std::string(text).c_str());
  return number == 0 ? std::string() : std::to_string(number);
}

// "c" is red and any single character from kWaitingStates is green, for example "p". Everything
// else is olive, including multi-character text such as "np".
std::uint32_t StateColour(std::string_view state) {
  if (state == kCancelledState) return kRed;
  if (state.size() == 1 && kWaitingStates.find(state.front()) != std::string_view::npos) return kGreen;
  return kOlive;
}

}  // namespace

std::vector<ui::ColumnSpec> ExerciseOrderColumns() {
  return {{"交易账号", 80},
          {"委托单号", 90},
          {"合约", 110},
          {"委托状态", 100},
          {"买卖", 80},
          {"委托手数", 80},
          {"执行类型", 80},
          {"执行冻结保证金", 120},
          {"执行冻结手续费", 120},
          {"委托时间", 90},
          {"申请时间", 90},
          {"撤单时间", 90},
          {"投保", 60},
          {"交易所", 80},
          {"席位", 80},
          {"备注", 150},
          {"客户号", 80},
          {"下单席位", 80},
          {"交易编码", 80}};
}

// Where the back end's answers put each meaning (the download of the
// orders and the answers of sending and cancelling agree on these members).
std::string_view ExerciseOrderFields::Account() const { return Text(row.szAccount); }
std::string_view ExerciseOrderFields::OrderNo() const { return Text(row.szApplicationNo); }
std::string_view ExerciseOrderFields::Exchange() const { return Text(row.szExchangeCode); }
std::string_view ExerciseOrderFields::Contract() const { return Text(row.szContractCode); }
std::string_view ExerciseOrderFields::State() const { return Text(row.szStateCode); }
std::string_view ExerciseOrderFields::BuySell() const { return Text(row.szTexts10[0]); }
std::string_view ExerciseOrderFields::Hedge() const { return Text(row.szTexts10[1]); }
std::string_view ExerciseOrderFields::Lots() const { return Text(row.szLots); }
std::string_view ExerciseOrderFields::TradingCode() const { return Text(row.szTexts16A[0]); }
std::string_view ExerciseOrderFields::OrderTime() const { return Text(row.szTexts16A[1]); }
std::string_view ExerciseOrderFields::ApplyTime() const { return Text(row.szText32); }
std::string_view ExerciseOrderFields::CancelTime() const { return Text(row.szTexts16B[3]); }
std::string_view ExerciseOrderFields::Seat() const { return Text(row.szTexts16B[0]); }
std::string_view ExerciseOrderFields::OrderSeat() const { return Text(row.szKey); }
std::string_view ExerciseOrderFields::Type() const { return Text(row.szKindFlag); }
std::string_view ExerciseOrderFields::FrozenMargin() const { return Text(row.szAmounts[0]); }
std::string_view ExerciseOrderFields::FrozenFee() const { return Text(row.szAmounts[1]); }
std::string_view ExerciseOrderFields::Remark() const { return Text(row.szText256); }

// Insert and update records must produce the same key from the same row, or UpdateRow would never
// find the row it should replace.
ui::RowKey ExerciseOrderKey(const transport::ExerciseOrderRow& row) {
  const ExerciseOrderFields order(row);
  return ui::MakeOrderRowKey(order.OrderSeat(), order.Contract(), order.OrderNo());
}

// Cells must follow ExerciseOrderColumns in order. The account fills both the account column and
// the customer-number column. A type other than "1" or "2" shows an empty cell.
ui::GridRow ExerciseOrderRows::MakeRow(const transport::ExerciseOrderRow& row) const {
  const ExerciseOrderFields order(row);
  const std::string type = order.Type() == "1" ? "执行" : order.Type() == "2" ? "放弃" : "";
  const Cells cells = {std::string(order.Account()),
                       OrderNumber(order.OrderNo()),
                       std::string(order.Contract()),
                       client::OrderStateText(order.State()),
                       client::BuySellText(order.BuySell()),
                       std::string(order.Lots()),
                       type,
                       Amount(order.FrozenMargin()),
                       Amount(order.FrozenFee()),
                       std::string(order.OrderTime()),
                       std::string(order.ApplyTime()),
                       std::string(order.CancelTime()),
                       client::HedgeText(order.Hedge()),
                       sources_.exchangeName(order.Exchange()),
                       std::string(order.Seat()),
                       std::string(order.Remark()),
                       std::string(order.Account()),
                       std::string(order.OrderSeat()),
                       std::string(order.TradingCode())};
  ui::GridRow gridRow = RowOfCells(grid_, cells);
  gridRow.SetColour(order_column::kState, StateColour(order.State()));
  // Buy/sell "0" is red and anything else green; for the type column, "1" is red and anything
  // else, including an empty type, is green.
  gridRow.SetColour(order_column::kBuySell, order.BuySell() == "0" ? kRed : kGreen);
  gridRow.SetColour(order_column::kType, order.Type() == "1" ? kRed : kGreen);
  return gridRow;
}

void ExerciseOrderRows::OnTableChanged(const TableChangeRecord& record) {
  if (record.TableId() != engine::table_id::kExerciseOrders) return;
  switch (record.Operation()) {
    case TableChangeRecord::kReload: {
      std::vector<transport::ExerciseOrderRow> orders;
      // If orders() fails the grid keeps its current rows rather than being cleared.
      if (!sources_.orders(orders)) return;
      std::vector<std::pair<ui::GridRow, ui::RowKey>> rows;
      for (const transport::ExerciseOrderRow& order : orders)
        rows.emplace_back(MakeRow(order), ExerciseOrderKey(order));
      // Replaces every row at once, then sorts by the order-number column.
      grid_.ReplaceRows(std::move(rows));
      grid_.Sort(order_column::kOrderNo, true, false);
      return;
    }
    case TableChangeRecord::kInsert:
    case TableChangeRecord::kUpdate: {
      const auto order = engine::RowFromBytes<transport::ExerciseOrderRow>(record.Row());
      if (!order) return;
      const ui::RowKey key = ExerciseOrderKey(*order);
      // An insert always adds a row, even if one with the same key is already shown. An update
      // whose key is not in the grid is dropped, and deletes fall to the default case and change
      // nothing.
      if (record.Operation() == TableChangeRecord::kInsert) {
        grid_.AddRow(MakeRow(*order), key);
      } else if (const std::optional<ui::RowId> id = grid_.FindRow(key)) {
        grid_.UpdateRow(*id, MakeRow(*order));
      }
      return;
    }
    default: return;
  }
}

bool IsCancellable(std::string_view stateText) {
  // Takes the state text shown in the cell, maps it back to its code, and accepts only "n" and
  // "a".
  const std::string_view code = client::OrderStateCode(stateText);
  return code == "n" || code == "a";
}

ui::ColumnFilterState WaitingOrdersFilter() { return {order_column::kState, false, {"等待发出", "已经报入"}}; }

}  // namespace tradeviews
