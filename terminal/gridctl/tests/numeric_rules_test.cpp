/*
 * Runs table tests of the pure numeric rules that the edits use. It covers reading lot counts and
 * the fault found, the messages built from those faults, and reading lots for fields that take
 * zero. It also covers parsing prices, the text one spin step produces within bounds, and the
 * decimals a tick allows. The last checks are which characters lot, amount and price edits accept
 * at a given selection, and when a held spin repeats.
 */
#include "gridctl/model/numeric_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gridctl::EditState;
using gridctl::NumericBounds;

// One text with the fault expected and the lot count read; the count is 0 whenever the fault
// prevents reading.
struct LotsCase {
  const char* text;
  gridctl::LotsFault fault;
  long lots;
};

// Every text a quantity field may hold, typed or pasted, read the one way.
TEST(NumericRules, LotsAreWholeNumbersOfDigitsUpToTheFieldsLargest) {
  using enum gridctl::LotsFault;
  // Outer whitespace is trimmed, but inner spaces, signs, separators and full-width digits are not
  // whole. Leading zeros do not count toward the length: 24 characters ending in 1 read as 1 with
  // kLeadingZero, while 22 significant digits are above the largest.
  const std::vector<LotsCase> cases = {
      {"12", kNone, 12},
      {"99999", kNone, 99999},
      {"05", kLeadingZero, 5},
      {"007", kLeadingZero, 7},
      {"", kEmpty, 0},
      {"0", kZero, 0},
      {"000", kZero, 0},
      {"1.5", kNotWhole, 0},
      {"0.5", kNotWhole, 0},
      {"1,5", kNotWhole, 0},
      {"2e1", kNotWhole, 0},
      {"-2", kNotWhole, 0},
      {"+2", kNotWhole, 0},
      {" 1\t", kNone, 1},
      {"1 2", kNotWhole, 0},
      {" ", kEmpty, 0},
      {"１", kNotWhole, 0},
      {"100000", kAboveLargest, 0},
      {"1234567890123456789012", kAboveLargest, 0},
      {"000000000000000000000001", kLeadingZero, 1},
  };
  for (const LotsCase& c : cases) {
    const gridctl::LotsReading reading = gridctl::ReadLots(c.text, gridctl::kMostLots);
    EXPECT_EQ(reading.fault, c.fault) << c.text;
    EXPECT_EQ(reading.lots, c.lots) << c.text;
  }
  // A field says its own words, or what the lots are not.
  const gridctl::LotsWords words{"none", "zero", "leading zero"};
  const auto said = [&](std::string_view text) {
    return gridctl::LotsMessage(text, gridctl::kMostLots, "委托手数", words, "\n");
  };
  // A fault that is not whole, or is above the largest, gets a message built from the field name
  // with the suffix. The other faults give the field's own words without the suffix, and valid
  // lots give an empty text.
  EXPECT_EQ(said("1.5"), "委托手数必须是大于零的整数!\n");
  EXPECT_EQ(said("100000"), "委托手数不能大于99999!\n");
  EXPECT_EQ(said(""), "none");
  EXPECT_EQ(said("00"), "zero");
  EXPECT_EQ(said("05"), "leading zero");
  EXPECT_EQ(said("5"), "");
  // With empty words, a leading zero gives no message at all.
  EXPECT_EQ(gridctl::LotsMessage("05", gridctl::kMostLots, "默认手数", {}), "");
}

TEST(NumericRules, AFieldThatTakesZeroReadsNoneAndLeadingZeros) {
  // With 10 as the largest, empty text and zeros read 0, a leading zero reads its value, and 11 or
  // a fraction read nothing.
  const auto read = [](std::string_view text) { return gridctl::LotsFromZero(gridctl::ReadLots(text, 10)); };
  EXPECT_EQ(read(""), 0);
  EXPECT_EQ(read("00"), 0);
  EXPECT_EQ(read("07"), 7);
  EXPECT_EQ(read(" 10"), 10);
  EXPECT_EQ(read("11"), std::nullopt);
  EXPECT_EQ(read("1.5"), std::nullopt);
}

TEST(NumericRules, PricesAreWhollyNumeric) {
  EXPECT_EQ(gridctl::ParsePrice("3820"), 3820.0);
  EXPECT_EQ(gridctl::ParsePrice("455.6"), 455.6);
  EXPECT_EQ(gridctl::ParsePrice("12."), 12.0);
  EXPECT_EQ(gridctl::ParsePrice(".5"), 0.5);
  // Only digits with at most one point pass, and there must be a digit on at least one side of the
  // point. A sign, exponent, hex prefix, word or leading space fails.
  for (const char* bad : {"", ".", "1e5", "12.3.4", "12abc", "-3", "0x10", "inf", " 1"}) {
    EXPECT_EQ(gridctl::ParsePrice(bad), std::nullopt) << bad;
  }
}

struct StepCase {
  const char* text;
  // The fields are lower bound, upper bound, step, and whether the value is real (false: a whole
  // number).
  NumericBounds bounds;
  int direction;
  const char* expected;
};

TEST(NumericRules, StepsStayWithinTheBoundsAndWriteTheStepsDecimals) {
  // The written decimals follow the step: 0.2 gives one decimal and 0.001 gives three. Text that
  // is no number steps from 0, and a value above the bound steps from itself. A step that would
  // leave the bounds writes the old value again.
  const std::vector<StepCase> cases = {
      {"12.3", {0, 99999, 0.2, true}, 1, "12.5"},
      {"12.3", {0, 99999, 0.001, true}, 1, "12.301"},
      {"1", {0, 99999, 0.0001, true}, 1, "1.000100"},  // four decimals and more: "%f"
      {"3501", {0, 99999, 1, true}, 1, "3502"},        // a whole tick: no decimals
      {"12.3", {0, 12.35, 0.1, true}, 1, "12.3"},      // past the bound: unchanged, written again
      {"abc", {0, 99999, 0.5, true}, 1, "0.5"},        // no number: from 0
      {"12abc", {0, 99999, 1, false}, 1, "1"},         // nor is this a lot count
      {"123456", {1, 99999, 1, false}, -1, "123455"},  // above the bound: from its worth
      {"99999", {1, 99999, 1, false}, 1, "99999"},
      {"1", {1, 99999, 1, false}, -1, "1"},
      {"5", {1, 99999, 1, false}, -1, "4"},
      {"5", {1, 99999, 2.7, false}, 1, "7"},  // a whole-number step is cut to an integer
  };
  for (const StepCase& step : cases) {
    EXPECT_EQ(gridctl::SteppedText(step.text, step.bounds, step.direction), std::string(step.expected))
        << step.text << " by " << step.bounds.step;
  }
  // A zero step gives no text.
  EXPECT_EQ(gridctl::SteppedText("12", {0, 99999, 0, false}, 1), std::nullopt);
}

TEST(NumericRules, DecimalsFollowTheTickUnlessItRoundsToNothing) {
  EXPECT_EQ(gridctl::AllowedDecimals(0.2), 1);
  EXPECT_EQ(gridctl::AllowedDecimals(0.01), 2);
  EXPECT_EQ(gridctl::AllowedDecimals(5), 0);
  // A tick this small gives no count of decimals.
  EXPECT_EQ(gridctl::AllowedDecimals(0.0000001), std::nullopt);
}

// A lots edit keeps what is typed, whatever it is: turned into digits, "1.5"
// would go out as 15 lots.
TEST(NumericRules, LotEditsTakeEveryCharacter) {
  const NumericBounds lots{1, 99999, 1, false};
  for (char typed : {'6', 'a', '.', '-', ' ', '+', ','}) {
    // EditState is the text with the selection's start and end. Here the cursor is at the end of
    // five digits, and every character is still taken.
    EXPECT_TRUE(gridctl::NumericEditTakes(typed, {"12345", 5, 5}, lots)) << typed;
  }
  // An edit without bounds (a combo's edit part) takes anything.
  EXPECT_TRUE(gridctl::NumericEditTakes('a', {"买入", 4, 4}, NumericBounds{}));
}

TEST(NumericRules, RealNumberEditsCountWholeDigitsOnly) {
  const NumericBounds amounts{0, 99999, 0.01, true};
  // Amounts allow five whole digits (up to 99999), so a sixth is refused at the end of the whole
  // part.
  EXPECT_FALSE(gridctl::NumericEditTakes('6', {"12345", 5, 5}, amounts));
  // After the point the digit is a decimal and is taken; at position 0 it would be a sixth whole
  // digit.
  EXPECT_TRUE(gridctl::NumericEditTakes('6', {"12345.1", 7, 7}, amounts));
  EXPECT_FALSE(gridctl::NumericEditTakes('6', {"12345.1", 0, 0}, amounts));
  EXPECT_TRUE(gridctl::NumericEditTakes('.', {"125", 3, 3}, amounts));
  // A second point is refused.
  EXPECT_FALSE(gridctl::NumericEditTakes('.', {"12.5", 4, 4}, amounts));
}

TEST(NumericRules, PriceEditsTakeTheTicksDecimalsAndOnePoint) {
  const NumericBounds prices{gridctl::kPriceLower, gridctl::kPriceUpper, 0.2, true};
  const std::optional<int> one = gridctl::AllowedDecimals(0.2);
  // The tick of 0.2 allows one decimal, which "12.3" already has.
  EXPECT_FALSE(gridctl::PriceEditTakes('4', {"12.3", 4, 4}, prices, one));
  EXPECT_TRUE(gridctl::PriceEditTakes('4', {"12.", 3, 3}, prices, one));
  // Selecting the 3 lets the 4 replace it.
  EXPECT_TRUE(gridctl::PriceEditTakes('4', {"12.3", 3, 4}, prices, one));
  EXPECT_TRUE(gridctl::PriceEditTakes('9', {"12.3", 0, 0}, prices, one));
  for (char refused : {'-', 'a', 'e', '+', ','})
    EXPECT_FALSE(gridctl::PriceEditTakes(refused, {"12", 2, 2}, prices, one));
  EXPECT_FALSE(gridctl::PriceEditTakes('.', {"12", 0, 0}, prices, one));  // before everything
  EXPECT_FALSE(gridctl::PriceEditTakes('.', {"12.3", 4, 4}, prices, one));
  EXPECT_TRUE(gridctl::PriceEditTakes('.', {"12.3", 2, 3}, prices, one));  // over the old point
  // A whole-number price with zero decimals takes no point.
  EXPECT_FALSE(gridctl::PriceEditTakes('.', {"12", 2, 2}, NumericBounds{0, 99999, 1, false}, 0));
  // Nickel's six-digit prices fit; the bound's eight digits are the most.
  EXPECT_TRUE(gridctl::PriceEditTakes('0', {"125600", 6, 6}, prices, one));
  // Eight whole digits are the most, so a ninth is refused.
  EXPECT_FALSE(gridctl::PriceEditTakes('9', {"12345678", 8, 8}, prices, one));
  // A tick too small to count allows any decimals.
  EXPECT_TRUE(gridctl::PriceEditTakes('7', {"0.000000", 8, 8}, prices, std::nullopt));
}

TEST(NumericRules, AHeldSpinRepeatsFasterAndFaster) {
  gridctl::SpinRepeat spin;
  // Unpressed, a tick steps nothing.
  EXPECT_EQ(spin.Tick(), 0);
  // DirectionOf maps a position within the button's height to a direction: 4 of 20 and the middle,
  // 10, step up, while 15 steps down.
  spin.Press(gridctl::SpinRepeat::DirectionOf(4, 20));
  std::vector<int> steppedAt;
  for (int tick = 1; tick <= 20; ++tick) {
    if (spin.Tick() != 0) steppedAt.push_back(tick);
  }
  // The first tick steps at once. The gaps then halve, 8, 4 and 2, until every tick steps.
  EXPECT_EQ(steppedAt, (std::vector<int>{1, 9, 13, 15, 16, 17, 18, 19, 20}));
  spin.Release();
  EXPECT_EQ(spin.Tick(), 0);
  spin.Press(gridctl::SpinRepeat::DirectionOf(15, 20));
  EXPECT_EQ(spin.Tick(), -1);
  EXPECT_EQ(gridctl::SpinRepeat::DirectionOf(10, 20), 1);
}

}  // namespace
