/*
 * Checks the rounding rules, the decimals a price keeps by its tick, and the text and whole-unit
 * forms of prices and money amounts. Each rule rounds as floor(value * scale + bias) / scale, and
 * values that are not finite or that overflow give 0. The text and unit helpers are compared with
 * std::to_chars of the rounded value at every kept number of decimals. The amounts compared are
 * hand-picked ones and random ones on and beside half cents.
 */
#include "engine/money.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

using engine::RoundingRule;

// The rule name only labels failure messages; the rounding rule and the two values drive the
// check.
struct RoundingCase {
  const char* rule;
  RoundingRule rounding;
  double value;
  double expected;
};

class RoundingTable : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(RoundingTable, RoundsWithItsBias) {
  const RoundingCase& c = GetParam();
  // Compared exactly: the rounded double must equal the literal. For -1.2461 under the money rule,
  // -124.61 plus a bias below one floors to -125, giving -1.25, and 2.5 is kept by every rule.
  // NaN, both infinities and the largest double, whose product with the scale overflows, all give
  // 0.
  EXPECT_EQ(engine::Round(c.value, c.rounding), c.expected) << c.rule << " of " << c.value;
}

// Hand-checked: floor(x * scale + bias) / scale in double precision.
INSTANTIATE_TEST_SUITE_P(
    Money, RoundingTable,
    ::testing::Values(RoundingCase{"money", engine::kMoneyRounding, 1.2344, 1.23},
                      RoundingCase{"money", engine::kMoneyRounding, 0.0045, 0.01},  // the bias rounds up from .0045
                      RoundingCase{"money", engine::kMoneyRounding, 0.0044, 0.0},
                      RoundingCase{"money", engine::kMoneyRounding, 1.005, 1.01},
                      RoundingCase{"money", engine::kMoneyRounding, 2.344, 2.34},
                      RoundingCase{"money", engine::kMoneyRounding, -1.234, -1.23},
                      RoundingCase{"money", engine::kMoneyRounding, -1.235, -1.23},
                      RoundingCase{"money", engine::kMoneyRounding, -1.2461, -1.25},  // floor toward minus infinity
                      RoundingCase{"money", engine::kMoneyRounding, -0.004, 0.0},
                      RoundingCase{"money", engine::kMoneyRounding, 100.0 / 3.0, 33.33},
                      RoundingCase{"money", engine::kMoneyRounding, 2.5, 2.5},
                      RoundingCase{"price", engine::kPriceRounding, 1.2345, 1.235},
                      RoundingCase{"price", engine::kPriceRounding, 0.0044, 0.004},
                      RoundingCase{"price", engine::kPriceRounding, 2.5, 2.5},
                      RoundingCase{"last price", engine::kLastPriceRounding, 1.23456, 1.2346},
                      RoundingCase{"last price", engine::kLastPriceRounding, 0.00004, 0.0},
                      RoundingCase{"last price", engine::kLastPriceRounding, 0.0001, 0.0001},
                      RoundingCase{"last price", engine::kLastPriceRounding, 2.5, 2.5},
                      RoundingCase{"per lot", engine::kPerLotRounding, 1.234564, 1.23456},
                      RoundingCase{"per lot", engine::kPerLotRounding, 1.234544, 1.23454},
                      RoundingCase{"per lot", engine::kPerLotRounding, 2.5, 2.5}));

// Whatever a faulty calculation upstream leaves is no amount, never "nan".
INSTANTIATE_TEST_SUITE_P(
    NotANumber, RoundingTable,
    ::testing::Values(RoundingCase{"money", engine::kMoneyRounding, std::numeric_limits<double>::quiet_NaN(), 0.0},
                      RoundingCase{"money", engine::kMoneyRounding, std::numeric_limits<double>::infinity(), 0.0},
                      RoundingCase{"per lot", engine::kPerLotRounding, -std::numeric_limits<double>::infinity(), 0.0},
                      RoundingCase{"per lot", engine::kPerLotRounding, std::numeric_limits<double>::max(), 0.0}));

// Zero, negative, NaN and infinite ticks fall back to 2 decimals; ticks that would need more than
// 4, such as 0.00001 or 1/3, keep 4.
TEST(PriceDecimals, AreTheTicksOwnKeptFromTwoToFour) {
  struct Case {
    double tick;
    int decimals;
  };
  const Case cases[] = {
      {0.005, 3},     {0.0001, 4}, {0.001, 3},  {0.0025, 4},       {0.2, 2},
      {0.5, 2},       {0.02, 2},   {1.0, 2},    {10.0, 2},         {0.00001, 4},
      {1.0 / 3.0, 4}, {0.0, 2},    {-0.005, 2}, {std::nan(""), 2}, {std::numeric_limits<double>::infinity(), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::PriceDecimals(c.tick), c.decimals) << c.tick;
}

// Only the scale and bias are compared, so the rules are equal by value, not by identity.
TEST(PriceRounding, TwoDecimalsAreTheMoneyRuleAndThreeThePriceRule) {
  EXPECT_EQ(engine::PriceRounding(2).scale, engine::kMoneyRounding.scale);
  EXPECT_EQ(engine::PriceRounding(2).bias, engine::kMoneyRounding.bias);
  EXPECT_EQ(engine::PriceRounding(3).scale, engine::kPriceRounding.scale);
  EXPECT_EQ(engine::PriceRounding(3).bias, engine::kPriceRounding.bias);
}

TEST(PriceText, KeepsTheDecimalsItIsGiven) {
  EXPECT_EQ(engine::PriceText(108.455, 3), "108.455");
  // The value is rounded by the rule for the given decimals before it is printed: 108.455 at two
  // decimals gives 108.46.
  EXPECT_EQ(engine::PriceText(108.455, 2), "108.46");
  EXPECT_EQ(engine::PriceText(2.8765, 4), "2.8765");
  EXPECT_EQ(engine::PriceText(216.91, 3), "216.910");
  EXPECT_EQ(engine::PriceText(3912.4, 0), "3912");
  EXPECT_EQ(engine::PriceText(-0.0004, 3), "0.000");  // never "-0.000"
}

TEST(MoneyText, IsTwoDecimalsOfTheRoundedAmount) {
  EXPECT_EQ(engine::MoneyText(1.005), "1.01");
  EXPECT_EQ(engine::MoneyText(2.344), "2.34");
  EXPECT_EQ(engine::MoneyText(-1.235), "-1.23");
  EXPECT_EQ(engine::MoneyText(-0.004), "0.00");  // never "-0.00"
  EXPECT_EQ(engine::MoneyText(std::nan("")), "0.00");
  // Large amounts print every digit, without an exponent.
  EXPECT_EQ(engine::MoneyText(1e12), "1000000000000.00");
}

// What "%.<decimals>f" prints of the rounded value, by the general
// conversion.
std::string FixedDecimals(double value, int decimals) {
  // 400 characters hold the fixed form of the largest double, about 309 integer digits plus sign
  // and decimals; a failed conversion returns a text no helper prints, so the comparison then
  // fails.
  char text[400];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, engine::Round(value, engine::PriceRounding(decimals)),
                    std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(text, end) : "conversion failed";
}

// The text and the whole units of a value, at every number of decimals a
// price keeps, against the general conversion and the rounded value scaled
// back; two decimals are the money text and cents.
void ExpectTextAndCentsOf(double amount) {
  // Decimals run from 0 to kMaxPriceDecimals. The expected whole units are the rounded value times
  // the rule's scale, rounded to the nearest integer, so 1.005 at two decimals gives 1.01 and then
  // 101. A failed ASSERT returns from this helper only, and the caller's loop goes on.
  for (int decimals = 0; decimals <= engine::kMaxPriceDecimals; ++decimals) {
    const RoundingRule rule = engine::PriceRounding(decimals);
    ASSERT_EQ(engine::PriceText(amount, decimals), FixedDecimals(amount, decimals)) << amount << " " << decimals;
    ASSERT_EQ(engine::WholeUnits(amount, decimals), std::llround(engine::Round(amount, rule) * rule.scale))
        << amount << " " << decimals;
  }
  ASSERT_EQ(engine::MoneyText(amount), engine::PriceText(amount, 2)) << amount;
  ASSERT_EQ(engine::MoneyCents(amount), engine::WholeUnits(amount, 2)) << amount;
}

TEST(MoneyText, EqualsTheGeneralConversionOnAwkwardAmounts) {
  // Signed zeros, half cents either side, amounts a double holds inexactly such as 2.675 and 0.1 +
  // 0.2, amounts near 1e13 where cents near the limit of double precision, 2^52 where doubles stop
  // holding fractions, and the extremes, the smallest denormal, the infinities and NaN.
  const double awkward[] = {0.0,
                            -0.0,
                            0.005,
                            -0.005,
                            0.0045,
                            -0.0055,
                            -0.0056,
                            0.995,
                            -0.995,
                            1.005,
                            -1.005,
                            2.675,
                            -2.675,
                            0.1 + 0.2,
                            99.995,
                            -99.995,
                            123456789.125,
                            -123456789.125,
                            9999999999999.99,
                            -9999999999999.99,
                            10000000000000.0,
                            -10000000000000.0,
                            12345678901234.56,
                            1e15 + 0.5,
                            -1e17,
                            4503599627370496.0,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (const double amount : awkward) ExpectTextAndCentsOf(amount);
}

TEST(MoneyText, EqualsTheGeneralConversionAcrossMagnitudes) {
  // A fixed seed makes every run draw the same amounts.
  std::mt19937_64 random(20261211);
  // Twenty-one ranges from ±0.0001 to ±1e16, 2000 draws in each, and every draw brings three more
  // amounts at its half cent.
  for (int exponent = -4; exponent <= 16; ++exponent) {
    std::uniform_real_distribution<double> within(-std::pow(10.0, exponent), std::pow(10.0, exponent));
    for (int i = 0; i < 2000; ++i) {
      const double amount = within(random);
      ExpectTextAndCentsOf(amount);
      // Amounts on and beside a half cent, where the bias decides.
      const double halfCent = std::floor(amount * 100.0) / 100.0 + 0.005;
      for (const double near : {halfCent, std::nextafter(halfCent, 0.0), std::nextafter(halfCent, 1e300)}) {
        ExpectTextAndCentsOf(near);
      }
    }
  }
}

TEST(NoPrice, IsBelowOneMillionthEitherSide) {
  EXPECT_TRUE(engine::IsNoPrice(0.0));
  EXPECT_TRUE(engine::IsNoPrice(9e-7));
  EXPECT_TRUE(engine::IsNoPrice(-9e-7));
  EXPECT_TRUE(engine::IsNoPrice(engine::Round(0.00004, engine::kLastPriceRounding)));
  EXPECT_TRUE(engine::IsNoPrice(std::nan("")));
  EXPECT_FALSE(engine::IsNoPrice(1e-6));
  EXPECT_FALSE(engine::IsNoPrice(-0.0001));
}

}  // namespace
