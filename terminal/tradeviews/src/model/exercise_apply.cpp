/*
 * Keeps the option exercise-application grid in step with two engine tables: the position summary
 * and the exercisable quantities. Both kinds of row map to one key of account, contract, buy/sell,
 * hedge and seat, so a quantity row lands on the position row it belongs to. A position reload
 * rebuilds the grid and then merges quantities into it. Later change records patch single rows.
 * The free functions check the panel's input, reject exercise or abandon requests that a
 * contract's instruction code does not allow, and word the log line for a sent order.
 */
#include "tradeviews/model/exercise_apply.h"

#include <cstdlib>

#include "client/code_tables.h"
#include "engine/contract_kind.h"
#include "engine/row_field.h"
#include "gridctl/model/numeric_rules.h"

namespace tradeviews {
namespace {

using engine::TableChangeRecord;
using engine::Text;

constexpr std::string_view kBuy = "0";
constexpr std::string_view kFinancialFutures = "cffex";

// Empty cells read as a number; for example "" becomes "0", while "5" stays "5".
std::string OrZero(std::string_view text) { return text.empty() ? std::string("0") : std::string(text); }

// The lots of the option position: the back end's field 14 of the
// exercisable-quantity answer, which the engine carries unnamed.
std::string_view HeldLots(const engine::ExercisableQuantityRow& quantity) { return Text(quantity.szAnswerField14); }

// Decodes the record's raw bytes as Row; an empty optional makes every caller drop the record.
template <typename Row>
std::optional<Row> RecordRow(const TableChangeRecord& record) {
  return engine::RowFromBytes<Row>(record.Row());
}

// Rewrites some cells of a held row.
void SetCells(ui::GridModel& grid, ui::RowId id, std::initializer_list<std::pair<int, std::string>> cells) {
  // Copies the held row, changes only the listed columns and stores the copy back. An id no longer
  // in the grid is skipped quietly.
  const ui::GridRow* held = grid.Row(id);
  if (held == nullptr) return;
  ui::GridRow row = *held;
  for (const auto& [column, text] : cells) row.SetText(column, text);
  grid.UpdateRow(id, std::move(row));
}

}  // namespace

std::vector<ui::ColumnSpec> ExerciseApplyColumns() {
  return {{"交易账号", 80},      {"合约", 160}, {"买卖", 100},   {"持仓量", 100}, {"已申请执行量", 150},
          {"已申请放弃量", 150}, {"投保", 80},  {"交易所", 100}, {"席位", 100}};
}

// The fifth key part is the seat code here and the exercise key in the overload below, so a
// position and a quantity match only when those two values are equal.
ui::RowKey ExerciseApplyKey(const engine::PositionSummaryRow& position) {
  return ui::MakeExerciseRowKey(Text(position.szTradeAccount), Text(position.szContractCode), Text(position.szFlagBS),
                                Text(position.szFlagSH), Text(position.szSeatCode));
}

ui::RowKey ExerciseApplyKey(const engine::ExercisableQuantityRow& quantity) {
  return ui::MakeExerciseRowKey(Text(quantity.szTradeAccount), Text(quantity.szContractCode), Text(quantity.szFlagBS),
                                Text(quantity.szFlagSH), Text(quantity.szExerciseKey));
}

// Position reloads rebuild the whole grid, while quantity reloads only merge into it. Quantity
// deletes are ignored, and any change whose row bytes fail to decode is dropped.
void ExerciseApplyRows::OnTableChanged(const TableChangeRecord& record) {
  const int table = record.TableId();
  if (table == engine::table_id::kPositionSummary) {
    if (record.Operation() == TableChangeRecord::kReload) {
      ReloadPositions();
    } else if (const auto position = RecordRow<engine::PositionSummaryRow>(record)) {
      OnPosition(record, *position);
    }
  } else if (table == engine::table_id::kExercisableQuantities) {
    if (record.Operation() == TableChangeRecord::kReload) {
      MergeQuantities();
    } else if (record.Operation() == TableChangeRecord::kInsert || record.Operation() == TableChangeRecord::kUpdate) {
      if (const auto quantity = RecordRow<engine::ExercisableQuantityRow>(record)) OnQuantity(*quantity);
    }
  }
}

// A position is shown only if it is an option, is on the buy side and belongs to an exchange whose
// abbreviation is not kFinancialFutures.
bool ExerciseApplyRows::Listed(const engine::PositionSummaryRow& position) const {
  return engine::KindOf(Text(position.szTradeClass)) == engine::ContractKind::kOption &&
         Text(position.szFlagBS) == kBuy &&
         sources_.exchangeAbbreviation(Text(position.szExchangeCode)) != kFinancialFutures;
}

// The applied columns start at "0" until a quantity row is merged in. Buy/sell is always red,
// because Listed lets through only buy positions.
void ExerciseApplyRows::AddPosition(const engine::PositionSummaryRow& position) {
  ui::GridRow row = ui::CreateGridRow(grid_);
  row.SetText(apply_column::kAccount, Text(position.szTradeAccount));
  row.SetText(apply_column::kContract, Text(position.szContractCode));
  row.SetText(apply_column::kBuySell, client::BuySellText(Text(position.szFlagBS)));
  row.SetColour(apply_column::kBuySell, kRed);
  row.SetText(apply_column::kPosition, OrZero(Text(position.szPositionVolume)));
  row.SetText(apply_column::kAppliedExercise, "0");
  row.SetText(apply_column::kAppliedAbandon, "0");
  row.SetText(apply_column::kHedge, client::HedgeText(Text(position.szFlagSH)));
  row.SetText(apply_column::kExchange, sources_.exchangeName(Text(position.szExchangeCode)));
  row.SetText(apply_column::kSeat, Text(position.szSeatCode));
  grid_.AddRow(std::move(row), ExerciseApplyKey(position));
}

// If positions() fails the grid stays empty. While the engine is busy the merge is skipped, so the
// applied columns keep "0" until a quantity record arrives.
void ExerciseApplyRows::ReloadPositions() {
  grid_.RemoveAllRows();
  std::vector<engine::PositionSummaryRow> positions;
  if (sources_.positions(positions)) {
    for (const engine::PositionSummaryRow& position : positions) {
      if (Listed(position)) AddPosition(position);
    }
  }
  if (!sources_.engineBusy()) MergeQuantities();
}

// Unlike OnQuantity, a merge also overwrites the position column with the quantity's held lots. A
// quantity with no matching row is offered to AddQuantity, which drops it when it holds zero lots.
void ExerciseApplyRows::MergeQuantities() {
  std::vector<engine::ExercisableQuantityRow> quantities;
  if (!sources_.quantities(quantities)) return;
  for (const engine::ExercisableQuantityRow& quantity : quantities) {
    const std::optional<ui::RowId> id = grid_.FindRow(ExerciseApplyKey(quantity));
    if (id) {
      SetCells(grid_, *id,
               {{apply_column::kAppliedExercise, OrZero(Text(quantity.szFrozenHandsKind1))},
                {apply_column::kAppliedAbandon, OrZero(Text(quantity.szFrozenHands))},
                {apply_column::kPosition, OrZero(HeldLots(quantity))}});
    } else {
      AddQuantity(quantity);
    }
  }
}

void ExerciseApplyRows::OnPosition(const TableChangeRecord& record, const engine::PositionSummaryRow& position) {
  // Looked up before the switch, so a delete removes the row even when the position would no
  // longer be Listed.
  const std::optional<ui::RowId> id = grid_.FindRow(ExerciseApplyKey(position));
  switch (record.Operation()) {
    case TableChangeRecord::kInsert:
      // A row the engine inserted only to tell of it, without a place.
      if (record.Flag() != 0 && record.RowIndex() == -1) return;
      // An insert that passes the check above is handled like an update, except that it may also
      // add a missing row.
      [[fallthrough]];
    case TableChangeRecord::kUpdate:
      if (!Listed(position)) return;
      if (id) {
        // For a row already shown, only the position volume is refreshed; an update for a row not
        // in the grid adds nothing.
        SetCells(grid_, *id, {{apply_column::kPosition, OrZero(Text(position.szPositionVolume))}});
      } else if (record.Operation() == TableChangeRecord::kInsert) {
        AddPosition(position);
      }
      return;
    case TableChangeRecord::kDelete:
      if (id) grid_.RemoveRow(*id);
      return;
    default: return;
  }
}

// Refreshes only the two applied columns and leaves the position column as MergeQuantities or the
// position records last set it.
void ExerciseApplyRows::OnQuantity(const engine::ExercisableQuantityRow& quantity) {
  const std::optional<ui::RowId> id = grid_.FindRow(ExerciseApplyKey(quantity));
  if (id) {
    SetCells(grid_, *id,
             {{apply_column::kAppliedExercise, OrZero(Text(quantity.szFrozenHandsKind1))},
              {apply_column::kAppliedAbandon, OrZero(Text(quantity.szFrozenHands))}});
  } else {
    AddQuantity(quantity);
  }
}

void ExerciseApplyRows::AddQuantity(const engine::ExercisableQuantityRow& quantity) {
  const std::string_view position = HeldLots(quantity);
  // atoi yields 0 for empty or non-numeric text as well as for "0", so for example "", "abc" and
  // "0" all leave no row.
  if (std::atoi(std::string(position).c_str()) == 0) return;
  ui::GridRow row = ui::CreateGridRow(grid_);
  row.SetText(apply_column::kAccount, Text(quantity.szTradeAccount));
  row.SetText(apply_column::kContract, Text(quantity.szContractCode));
  const std::string_view buySell = Text(quantity.szFlagBS);
  row.SetText(apply_column::kBuySell, client::BuySellText(buySell));
  // Unlike AddPosition, quantity rows may be on either side, so the colour follows the flag: red
  // for kBuy, green otherwise.
  row.SetColour(apply_column::kBuySell, buySell == kBuy ? kRed : kGreen);
  row.SetText(apply_column::kPosition, position);
  row.SetText(apply_column::kAppliedExercise, OrZero(Text(quantity.szFrozenHandsKind1)));
  row.SetText(apply_column::kAppliedAbandon, OrZero(Text(quantity.szFrozenHands)));
  row.SetText(apply_column::kHedge, client::HedgeText(Text(quantity.szFlagSH)));
  row.SetText(apply_column::kExchange, sources_.exchangeName(Text(quantity.szExchangeCode)));
  // The seat column shows the exercise key, the same value the key uses, so later quantity records
  // find this row.
  row.SetText(apply_column::kSeat, Text(quantity.szExerciseKey));
  grid_.AddRow(std::move(row), ExerciseApplyKey(quantity));
}

// Messages build up rather than stopping at the first one. An empty contract gets its own message;
// otherwise knownContract is asked, and its error text is used when it gave one, else a generic
// "invalid" line naming the contract. The lots message is always appended.
std::string CheckExerciseInput(std::string_view contract, const gridctl::LotsReading& quantity,
                               const std::function<bool(std::string& error)>& knownContract) {
  std::string messages;
  if (contract.empty()) {
    messages += "合约不能为空!\n";
  } else if (std::string error; !knownContract(error)) {
    messages += error.empty() ? "合约: " + std::string(contract) + " 不合法!\n" : error + "\n";
  }
  messages += gridctl::LotsMessage(quantity, kMostExerciseLots, "委托手数",
                                   {"委托手数不能为空!\n", "委托手数不能为0!\n", "委托手数第一位不能为0!\n"}, "\n");
  return messages;
}

// An empty result means the request is allowed. Code 3 allows both kinds, 1 only exercise and 2
// only abandon; for example code 2 with exercise true returns the exercise refusal.
std::string_view InstructionRefusal(int instructionCode, bool exercise) {
  if (exercise) return instructionCode == 1 || instructionCode == 3 ? "" : "该合约不支持期权执行申请！";
  return instructionCode == 2 || instructionCode == 3 ? "" : "该合约不支持期权放弃执行申请！";
}

// For example sent=true, type "2", customer "C1", quantity "3" and order "88" gives the abandon
// wording with success, then "[C1]", then the buy/sell and hedge texts, "3" and "委托单号=88", joined
// by "|". A failed send ends with "原因：" and the error text instead.
std::string ExerciseOrderLine(bool sent, std::string_view type, std::string_view customerNo, std::string_view buySell,
                              std::string_view hedge, std::string_view quantity, std::string_view orderNoOrError) {
  std::string line = "期权申请";
  if (type == "2") line += "放弃";
  line += sent ? "执行委托单发送成功，[" : "执行委托单发送失败，[";
  line.append(customerNo).append("]").append(client::BuySellText(buySell)).append("|");
  line.append(client::HedgeText(hedge)).append("|").append(quantity).append(sent ? "|委托单号=" : "|原因：");
  line.append(orderNoOrError);
  return line;
}

}  // namespace tradeviews
