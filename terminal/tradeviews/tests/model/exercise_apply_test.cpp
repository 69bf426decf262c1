/*
 * Tests ExerciseApplyRows, which lists the long option positions that can be applied for exercise
 * or abandonment, together with the lots already applied. It also tests the free functions that
 * check exercise input and word the results. The fixture supplies data through
 * ExerciseApplySources callbacks: positions and quantities copy the fixture's vectors, engineBusy
 * reads busy_, and exchange codes map to abbreviations and names. OnTableChanged takes reloads and
 * single records of the position summary and exercisable quantity tables. A quantity's applied
 * lots land on its position's row, and a quantity with lots but no position gets its own row.
 */
#include "tradeviews/model/exercise_apply.h"

#include <gtest/gtest.h>

#include "engine/row_field.h"

namespace {

using engine::SetText;
using engine::TableChangeRecord;
using tradeviews::ExerciseApplyRows;
namespace apply_column = tradeviews::apply_column;

// Every position has account 10001. Its seat is D001 on exchange "D" and S001 elsewhere, its trade
// class defaults to "1" and its hedge to "0".
engine::PositionSummaryRow Position(const char* exchange, const char* contract, const char* buySell, int lots,
                                    const char* tradeClass = "1", const char* hedge = "0") {
  engine::PositionSummaryRow row{};
  SetText(row.szTradeAccount, "10001");
  SetText(row.szExchangeCode, exchange);
  SetText(row.szContractCode, contract);
  SetText(row.szFlagBS, buySell);
  SetText(row.szFlagSH, hedge);
  SetText(row.szSeatCode, exchange == std::string_view("D") ? "D001" : "S001");
  SetText(row.szTradeClass, tradeClass);
  engine::SetInt(row.szPositionVolume, lots);
  return row;
}

// The exchange is always "D". The held, abandoning and exercising counts go into szAnswerField14,
// szFrozenHands and szFrozenHandsKind1; Quantity(..., 5, 2, 1) shows as exercise 1 and abandon 2.
engine::ExercisableQuantityRow Quantity(const char* contract, const char* seat, int held, int abandoning,
                                        int exercising, const char* buySell = "0", const char* hedge = "0") {
  engine::ExercisableQuantityRow row{};
  SetText(row.szTradeAccount, "10001");
  SetText(row.szExchangeCode, "D");
  SetText(row.szContractCode, contract);
  SetText(row.szFlagBS, buySell);
  SetText(row.szFlagSH, hedge);
  SetText(row.szExerciseKey, seat);
  engine::SetInt(row.szAnswerField14, held);
  engine::SetInt(row.szFrozenHands, abandoning);
  engine::SetInt(row.szFrozenHandsKind1, exercising);
  return row;
}

template <class Row>
TableChangeRecord Change(int table, char operation, const Row& row, std::uint8_t flag = 0, int index = 0) {
  return TableChangeRecord::RowChange(table, operation, 1, index, engine::RowBytes(row), flag);
}

class ExerciseApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::InsertGridColumns(grid_, tradeviews::ExerciseApplyColumns());
    tradeviews::ExerciseApplySources sources;
    // Both sources copy the fixture's vectors and report success, so a test fills positions_ and
    // quantities_ before it sends a reload.
    sources.positions = [this](std::vector<engine::PositionSummaryRow>& rows) {
      rows = positions_;
      return true;
    };
    sources.quantities = [this](std::vector<engine::ExercisableQuantityRow>& rows) {
      rows = quantities_;
      return true;
    };
    sources.engineBusy = [this] { return busy_; };
    sources.exchangeAbbreviation = [](std::string_view exchange) {
      // "J" maps to cffex, "D" to dce and any other code to sfe. Positions on "J" are left out of
      // the list.
      return exchange == "J" ? std::string("cffex") : exchange == "D" ? std::string("dce") : std::string("sfe");
    };
    sources.exchangeName = [](std::string_view exchange) { return exchange == "D" ? "大商所" : "上期所"; };
    rows_ = std::make_unique<ExerciseApplyRows>(grid_, std::move(sources));
  }

  std::string Cell(int position, int column) const { return std::string(grid_.ShownText(position, column)); }
  std::optional<ui::RowId> Find(const engine::PositionSummaryRow& row) const {
    return grid_.FindRow(tradeviews::ExerciseApplyKey(row));
  }

  ui::GridModel grid_;
  std::vector<engine::PositionSummaryRow> positions_;
  std::vector<engine::ExercisableQuantityRow> quantities_;
  bool busy_ = false;
  std::unique_ptr<ExerciseApplyRows> rows_;
};

TEST_F(ExerciseApplyTest, AReloadListsLongOptionPositionsOutsideCffexWithTheirAppliedLots) {
  // Of the five positions, two are kept: the dce long call and the long cu2702C76000. The sold
  // put, the "J" position and cu2701, with trade class "0", are left out.
  positions_ = {Position("D", "m2705-C-3000", "0", 5), Position("D", "m2705-P-2900", "1", 3),
                Position("J", "IO2612-C-3900", "0", 2), Position("S", "cu2701", "0", 3, "0"),
                Position("S", "cu2702C76000", "0", 4)};
  // The first quantity matches the kept dce position. The second has no position and no held lots,
  // so it is skipped. The third has no position but 3 held lots, so it gets its own row.
  quantities_ = {Quantity("m2705-C-3000", "D001", 5, 2, 1), Quantity("m2703-C-2950", "D001", 0, 0, 0),
                 Quantity("m2703-P-2850", "D001", 3, 1, 0)};
  rows_->OnTableChanged(TableChangeRecord::Reload(engine::table_id::kPositionSummary));
  // Two positions; of the quantities without a position only the one with lots.
  ASSERT_EQ(grid_.RowCount(), 3);
  EXPECT_EQ(Cell(0, apply_column::kAccount), "10001");
  EXPECT_EQ(Cell(0, apply_column::kContract), "m2705-C-3000");
  EXPECT_EQ(Cell(0, apply_column::kBuySell), "买入");
  EXPECT_EQ(grid_.Row(grid_.ShownRow(0))->Colour(apply_column::kBuySell), tradeviews::kRed);
  EXPECT_EQ(Cell(0, apply_column::kAppliedExercise), "1");
  EXPECT_EQ(Cell(0, apply_column::kAppliedAbandon), "2");
  EXPECT_EQ(Cell(0, apply_column::kHedge), "投机");
  EXPECT_EQ(Cell(0, apply_column::kExchange), "大商所");
  EXPECT_EQ(Cell(0, apply_column::kSeat), "D001");
  // A position with no matching quantity shows 0 applied lots.
  EXPECT_EQ(Cell(1, apply_column::kContract), "cu2702C76000");
  EXPECT_EQ(Cell(1, apply_column::kAppliedExercise), "0");
  EXPECT_EQ(Cell(2, apply_column::kAccount), "10001");
  EXPECT_EQ(Cell(2, apply_column::kContract), "m2703-P-2850");
  EXPECT_EQ(Cell(2, apply_column::kPosition), "3");

  // While the engine downloads only the positions are shown.
  busy_ = true;
  rows_->OnTableChanged(TableChangeRecord::Reload(engine::table_id::kPositionSummary));
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(Cell(0, apply_column::kAppliedAbandon), "0");
}

TEST_F(ExerciseApplyTest, PositionRecordsAddUpdateAndRemoveTheirRows) {
  const int positions = engine::table_id::kPositionSummary;
  engine::PositionSummaryRow call = Position("D", "m2705-C-3000", "0", 5);
  // Only an unflagged insert of a long, non-cffex position adds a row. The insert flagged 1 with
  // index -1, the sold put, the "J" call and the update of a position not in the grid all leave
  // one row.
  rows_->OnTableChanged(Change(positions, TableChangeRecord::kInsert, call));
  ASSERT_EQ(grid_.RowCount(), 1);
  // An insert the engine tells without a place adds nothing.
  rows_->OnTableChanged(Change(positions, TableChangeRecord::kInsert, Position("D", "m2705-C-3050", "0", 1), 1, -1));
  // Sold and financial positions are not listed, nor updated into rows.
  rows_->OnTableChanged(Change(positions, TableChangeRecord::kInsert, Position("D", "m2705-P-2900", "1", 3)));
  rows_->OnTableChanged(Change(positions, TableChangeRecord::kInsert, Position("J", "IO2612-C-3900", "0", 2)));
  rows_->OnTableChanged(Change(positions, TableChangeRecord::kUpdate, Position("D", "m2705-C-3100", "0", 2)));
  EXPECT_EQ(grid_.RowCount(), 1);

  // The update rewrites the existing row's volume to 7. The delete removes the row, so its key is
  // no longer found.
  engine::SetInt(call.szPositionVolume, 7);
  rows_->OnTableChanged(Change(positions, TableChangeRecord::kUpdate, call));
  EXPECT_EQ(Cell(0, apply_column::kPosition), "7");
  rows_->OnTableChanged(Change(positions, TableChangeRecord::kDelete, call));
  EXPECT_EQ(grid_.RowCount(), 0);
  EXPECT_FALSE(Find(call));
}

TEST_F(ExerciseApplyTest, QuantityRecordsSetTheAppliedLotsOfTheirPositionsRow) {
  rows_->OnTableChanged(
      Change(engine::table_id::kPositionSummary, TableChangeRecord::kInsert, Position("D", "m2705-C-3000", "0", 5)));
  const int quantities = engine::table_id::kExercisableQuantities;
  // A quantity update sets only the applied lots on the position's row (exercise 3, abandon 0).
  // The position column stays at the position's 5 and does not take the quantity's held count.
  rows_->OnTableChanged(Change(quantities, TableChangeRecord::kUpdate, Quantity("m2705-C-3000", "D001", 5, 0, 3)));
  ASSERT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(Cell(0, apply_column::kAppliedExercise), "3");
  EXPECT_EQ(Cell(0, apply_column::kAppliedAbandon), "0");
  EXPECT_EQ(Cell(0, apply_column::kPosition), "5");
  // Another seat's quantity is another position: its own row, when it has lots.
  rows_->OnTableChanged(Change(quantities, TableChangeRecord::kInsert, Quantity("m2705-C-3000", "D002", 0, 1, 0)));
  EXPECT_EQ(grid_.RowCount(), 1);
  rows_->OnTableChanged(Change(quantities, TableChangeRecord::kInsert, Quantity("m2705-C-3000", "D002", 2, 1, 0)));
  EXPECT_EQ(grid_.RowCount(), 2);
}

// A hedged long position and its exercisable quantity share one row, by the
// reload and by a record alike; a quantity without a position shows its own
// side and hedge flag.
TEST_F(ExerciseApplyTest, AHedgedPositionIsListedOnceWithItsOwnAppliedLots) {
  // Position and quantity both carry hedge "1", so the reload merges them into a single row shown
  // as 保值.
  positions_ = {Position("D", "m2705-C-3000", "0", 4, "1", "1")};
  quantities_ = {Quantity("m2705-C-3000", "D001", 4, 1, 2, "0", "1")};
  rows_->OnTableChanged(TableChangeRecord::Reload(engine::table_id::kPositionSummary));
  ASSERT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(Cell(0, apply_column::kHedge), "保值");
  EXPECT_EQ(Cell(0, apply_column::kAppliedExercise), "2");
  EXPECT_EQ(Cell(0, apply_column::kAppliedAbandon), "1");

  const int quantities = engine::table_id::kExercisableQuantities;
  // The update replaces both applied counts, so exercise drops to 0 and abandon rises to 3.
  rows_->OnTableChanged(
      Change(quantities, TableChangeRecord::kUpdate, Quantity("m2705-C-3000", "D001", 4, 3, 0, "0", "1")));
  ASSERT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(Cell(0, apply_column::kAppliedExercise), "0");
  EXPECT_EQ(Cell(0, apply_column::kAppliedAbandon), "3");

  // This quantity has no position. Its row takes the side "1" and hedge "1" from the quantity
  // itself, shown as 卖出 in green with 保值.
  rows_->OnTableChanged(
      Change(quantities, TableChangeRecord::kInsert, Quantity("m2705-P-2900", "D001", 2, 0, 0, "1", "1")));
  ASSERT_EQ(grid_.RowCount(), 2);
  const ui::GridRow* added = grid_.Row(grid_.ShownRow(1));
  EXPECT_EQ(added->Text(apply_column::kBuySell), "卖出");
  EXPECT_EQ(added->Colour(apply_column::kBuySell), tradeviews::kGreen);
  EXPECT_EQ(added->Text(apply_column::kHedge), "保值");
}

TEST(ExerciseInput, EveryFailedCheckInOneText) {
  // Each validator fills the error text and returns whether the contract is known. known clears
  // the text and accepts, unknown clears it and rejects, and busy rejects with a message.
  const auto known = [](std::string& error) {
    error.clear();
    return true;
  };
  const auto unknown = [](std::string& error) {
    error.clear();
    return false;
  };
  const auto busy = [](std::string& error) {
    error = "计算引擎正在处理初始化下载数据。";
    return false;
  };
  // Each failed check adds its own line ending in "\n", so an empty contract with empty lots
  // yields two lines. Input that passes every check yields an empty text.
  EXPECT_EQ(tradeviews::CheckExerciseInput("", tradeviews::ReadExerciseLots(""), known),
            "合约不能为空!\n委托手数不能为空!\n");
  EXPECT_EQ(tradeviews::CheckExerciseInput("m2705-C-3000", tradeviews::ReadExerciseLots("012"), known),
            "委托手数第一位不能为0!\n");
  EXPECT_EQ(tradeviews::CheckExerciseInput("m2705-C-3000", tradeviews::ReadExerciseLots("0"), known),
            "委托手数不能为0!\n");
  // A rejection with no error text names the contract. When the validator supplies its own text,
  // that text is used instead, with a newline added.
  EXPECT_EQ(tradeviews::CheckExerciseInput("xx", tradeviews::ReadExerciseLots("1"), unknown), "合约: xx 不合法!\n");
  EXPECT_EQ(tradeviews::CheckExerciseInput("xx", tradeviews::ReadExerciseLots("1"), busy),
            "计算引擎正在处理初始化下载数据。\n");
  EXPECT_EQ(tradeviews::CheckExerciseInput("m2705-C-3000", tradeviews::ReadExerciseLots("3"), known), "");
}

TEST(ExerciseInput, TheSeatsInstructionsAndTheOutputLines) {
  // The pairs (1, true) and (3, false) pass with an empty text. (2, true) and (1, false) get the
  // two refusal texts, which differ by whether abandonment is named.
  EXPECT_EQ(tradeviews::InstructionRefusal(1, true), "");
  EXPECT_EQ(tradeviews::InstructionRefusal(3, false), "");
  EXPECT_EQ(tradeviews::InstructionRefusal(2, true), "该合约不支持期权执行申请！");
  EXPECT_EQ(tradeviews::InstructionRefusal(1, false), "该合约不支持期权放弃执行申请！");
  // A success line ends with the order number after "委托单号="; a failure line ends with the reason
  // after "原因：". Type "2" gives the abandon wording and "1" the exercise wording. Side "0" and
  // hedge "0" read 买入 and 投机.
  EXPECT_EQ(tradeviews::ExerciseOrderLine(true, "2", "10001", "0", "0", "3", "88"),
            "期权申请放弃执行委托单发送成功，[10001]买入|投机|3|委托单号=88");
  EXPECT_EQ(tradeviews::ExerciseOrderLine(false, "1", "10001", "0", "0", "3", "没有持仓"),
            "期权申请执行委托单发送失败，[10001]买入|投机|3|原因：没有持仓");
}

}  // namespace
