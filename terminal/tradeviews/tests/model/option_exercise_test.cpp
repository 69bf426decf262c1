/*
 * Tests how answer rows become abandonable option records, how those records become grid cells and
 * are read back, and how a typed abandon quantity is checked against the largest allowed. Answers
 * are built by Answer() as the text lines of one request item. The first line is a status line and
 * is skipped. Each later line gives one record, with its fields taken after the first three.
 */
#include "tradeviews/model/option_exercise.h"

#include <gtest/gtest.h>

#include "engine/money.h"

namespace {

using tradeviews::QuantityEntry;
namespace member = tradeviews::abandon_member;

// The request's first item gets each line as answer text; the other constructor arguments play no
// part in the checks.
transport::RequestPtr Answer(std::initializer_list<std::string> lines) {
  transport::RequestPtr record = transport::CreateRequest("查询可放弃执行期权", 0, 2, "_QueryOptionsExercise", 1);
  for (const std::string& line : lines) record->At(0)->answer.AddText(line);
  return record;
}

// After the leading "A|1|2|" it holds fourteen fields: member 0 is "20261211", and the others
// follow the abandon_member indices.
const std::string kRow = "A|1|2|20261211|10001|D001|01000101|D|0|m2705-C-3000|5|0|1250.00|0|5|0|3035.5|";

TEST(OptionExerciseRows, FourteenFieldsOfEachRowAfterTheStatusLine) {
  const transport::RequestPtr answer = Answer({"A|1|2|Y|2|", kRow, kRow});
  const std::vector<tradeviews::AbandonableOptionRecord> records = tradeviews::BuildOptionExerciseRows(*answer);
  ASSERT_EQ(records.size(), 2u);
  const auto& m = records[0].members;
  EXPECT_EQ(m[0], "20261211");
  EXPECT_EQ(m[member::kTradingCode], "01000101");
  EXPECT_EQ(m[member::kExchange], "D");
  EXPECT_EQ(m[member::kContract], "m2705-C-3000");
  EXPECT_EQ(m[member::kBuyPosition], "5");
  EXPECT_EQ(m[member::kLargest], "5");
  EXPECT_EQ(m[member::kSettlementPrice], "3035.5");
  // The status line alone: no records.
  EXPECT_TRUE(tradeviews::BuildOptionExerciseRows(*Answer({"A|1|2|Y|0|"})).empty());
  // No lines at all, not even a status line, still gives no records.
  EXPECT_TRUE(tradeviews::BuildOptionExerciseRows(*Answer({})).empty());
}

TEST(OptionExerciseRows, EachFieldIsCutToItsWidth) {
  const std::string longCode(40, 'C');
  const transport::RequestPtr answer =
      Answer({"A|1|2|Y|1|", "A|1|2|202612110|x|y|z|SFE|0|" + longCode + "|1234567890|"});
  const auto records = tradeviews::BuildOptionExerciseRows(*answer);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].members[0], "20261211");  // 9 bytes: 8 and the terminator
  // "SFE" is cut to one character, the contract to 31, and "1234567890" to seven.
  EXPECT_EQ(records[0].members[member::kExchange], "S");
  EXPECT_EQ(records[0].members[member::kContract], std::string(31, 'C'));
  EXPECT_EQ(records[0].members[member::kBuyPosition], "1234567");
}

TEST(AbandonableCells, TheAccountThenProfitWithTwoDecimalsPriceWithTheTicksAndBack) {
  const auto record = tradeviews::BuildOptionExerciseRows(*Answer({"A|1|2|Y|1|", kRow}))[0];
  const tradeviews::Cells cells = tradeviews::AbandonableCells("20002", record, engine::PriceDecimals(0.001));
  // Eleven cells: the account given, then the shown members. The price takes three decimals from
  // PriceDecimals(0.001), and the profit keeps two.
  EXPECT_EQ(cells, (tradeviews::Cells{"20002", "m2705-C-3000", "5", "0", "0", "5", "0", "1250.00", "3035.500",
                                      "01000101", "D"}));
  EXPECT_EQ(tradeviews::AbandonableCells("20002", record, engine::PriceDecimals(1.0))[8], "3035.50");
  EXPECT_EQ(cells.size(), tradeviews::AbandonableColumns().size());
  // A tick of 1.0 or 0.5 still yields two decimals, so prices never show fewer than two.
  EXPECT_EQ(engine::PriceDecimals(0.5), 2);

  const tradeviews::AbandonableOptionRecord back = tradeviews::AbandonableRecordFromCells(cells);
  EXPECT_EQ(back.members[member::kContract], "m2705-C-3000");
  EXPECT_EQ(back.members[member::kExchange], "D");
  EXPECT_EQ(back.members[member::kLargest], "5");
  EXPECT_EQ(back.members[member::kTradingCode], "01000101");
  // Only the members behind cells are filled back.
  EXPECT_EQ(back.members[0], "");  // not shown, not rebuilt
}

TEST(AbandonQuantity, OnlyDigitStringsFromZeroToTheLargest) {
  for (const auto& [text, entry] : {std::pair{"0", QuantityEntry::kTaken},
                                    {"5", QuantityEntry::kTaken},
                                    {"005", QuantityEntry::kTaken},
                                    {" 4", QuantityEntry::kTaken},
                                    {"6", QuantityEntry::kRefused},
                                    {"50", QuantityEntry::kRefused},
                                    {"-1", QuantityEntry::kRefused},
                                    {"2x", QuantityEntry::kRefused},
                                    {"1.5", QuantityEntry::kRefused},
                                    {"99999999999999999999", QuantityEntry::kRefused},
                                    {"", QuantityEntry::kEmpty}}) {
    // Blanks and leading zeros are accepted. Anything else that is not digits, or is above the
    // largest "5", is refused, including a number too long to read; an empty text is its own case.
    EXPECT_EQ(tradeviews::CheckAbandonQuantity(text, "5").entry, entry) << text;
  }
  // The quantity applied for is the number read, written afresh.
  EXPECT_EQ(tradeviews::CheckAbandonQuantity(" 005", "5").quantity, "5");
  EXPECT_EQ(tradeviews::CheckAbandonQuantity("0", "0").entry, QuantityEntry::kTaken);
  // With an empty largest, even 1 is refused.
  EXPECT_EQ(tradeviews::CheckAbandonQuantity("1", "").entry, QuantityEntry::kRefused);
}

}  // namespace
