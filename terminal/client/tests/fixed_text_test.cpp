/*
 * Tests FixedText, which must print a value with a given number of decimals exactly as printf's
 * %.*f rounds it, across a grid of prices near rounding boundaries. Also tests IsPlainDecimal,
 * which accepts only unsigned digit strings with an optional fraction that has digits on both
 * sides of the point.
 */
#include "client/fixed_text.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(FixedText, WritesWhatFixedRoundingPrints) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // 0.125 and 3512.375 are exact binary ties and round to the even digit: 0.12 and 3512.38. A
  // negative decimal count prints no decimals, so 12.5 gives the even 12. The float cases print
  // the float's exact value widened to double.
  const Case cases[] = {
      {3000, 0, "3000"},        {2999.8f, 1, "2999.8"}, {0.2f * 3, 4, "0.6000"},
      {-2.5, 2, "-2.50"},       {-0.0, 2, "-0.00"},     {1e20, 2, "100000000000000000000.00"},
      {3512.375, 2, "3512.38"}, {0.125, 2, "0.12"},     {12.5, -1, "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(client::FixedText(c.value, c.decimals), c.text) << c.value;
}

TEST(FixedText, AgreesWithPrintfOnPricesOfEveryTick) {
  // The short path takes the shortest form; printf rounds the exact value.
  char expected[64];
  for (int decimals = 0; decimals <= 7; ++decimals) {
    for (int step = -3000; step <= 3000; ++step) {
      // Steps of 0.037 around 2000 cover many tick sizes. The 1e-7 term shifts each value slightly
      // off its tick, so the higher decimal counts meet values close to a rounding boundary.
      const double value = 2000.0 + step * 0.037 + step * 1e-7;
      std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
      ASSERT_EQ(client::FixedText(value, decimals), expected) << value << " " << decimals;
    }
  }
}

TEST(PlainDecimal, OnlyNumbersTypedInFullPass) {
  for (const char* text : {"0", "60", "60.5", "0.25", "0071230"}) EXPECT_TRUE(client::IsPlainDecimal(text)) << text;
  for (const char* text : {"", "60.", ".5", ".", "1.2.3", "-5", "+5", "1e3", "12abc", " 60"}) {
    EXPECT_FALSE(client::IsPlainDecimal(text)) << text;
  }
}

}  // namespace
