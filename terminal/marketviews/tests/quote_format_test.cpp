/*
 * Tests the quote-grid cell formatting: how a tick size gives the number of price decimals, what
 * text each of the 18 market columns shows, when a value shows as a dash, and how prices are
 * coloured against the previous settlement. FormatQuoteCells fills a QuoteCells with a text and a
 * colour per column; the helpers below build one complete quote and cut the visible span of texts
 * out of the result for comparison.
 */
#include "marketviews/model/quote_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using marketviews::FormatQuoteCells;
using marketviews::MarketColours;
using marketviews::QuoteCells;
using transport::QuoteRecord;
namespace column = marketviews::market_column;

// Default colours; the tests only compare against its up, down and flat members.
constexpr MarketColours kColours;

// Previous settlement 3000 with last 3012 gives a change of 12 and 12/3000 = 0.40%; both sides of
// the book are set, and the settlement of 0 is the one dash in the full row.
QuoteRecord FullQuote() {
  QuoteRecord quote;
  quote.fNewPrice = 3012;
  quote.dAmount = 123456789012.5;
  quote.dwVolume = 4321;
  quote.dwOpenInterest = 98765;
  quote.fLastClosePrice = 2990;
  quote.fOpenPrice = 2995;
  quote.fHighestPrice = 3020;
  quote.fLowestPrice = 2988;
  quote.fLowerLimitPrice = 2850;
  quote.fUpperLimitPrice = 3150;
  quote.fPreSettlementPrice = 3000;
  quote.fSettlementPrice = 0;
  quote.fBuyPrice1 = 3011;
  quote.dwBuyVolume1 = 12;
  quote.fSellPrice1 = 3013;
  quote.dwSellVolume1 = 7;
  return quote;
}

// Texts are ordered last, bid, bid volume, ask, ask volume, change, change %, upper and lower
// limit, high, low, volume, open interest, amount, last close, open, previous settlement,
// settlement.
std::vector<std::string> Texts(const QuoteRecord& quote, int decimals) {
  QuoteCells cells;
  FormatQuoteCells(quote, decimals, kColours, cells);
  return {cells.texts.begin() + QuoteCells::kFirst, cells.texts.begin() + QuoteCells::kLast + 1};
}

TEST(QuoteFormat, PricesTakeTheDecimalsOfTheTickAndNothingIsCut) {
  const struct {
    double tick;
    int decimals;
  } ticks[] = {{10, 0}, {1, 0}, {0.5, 1}, {0.2, 1}, {0.02, 2}, {0.05, 2}, {0.001, 3}, {0.0001, 4}};
  // One decimal per needed digit of the tick: 0.5 needs 1, 0.02 needs 2, 0.0001 needs 4.
  for (const auto& t : ticks) EXPECT_EQ(marketviews::PriceDecimals(t.tick), t.decimals) << t.tick;

  // With 0 decimals the amount 123456789012.5 keeps its whole integer part rather than being
  // shortened.
  EXPECT_EQ(Texts(FullQuote(), 0),
            (std::vector<std::string>{"3012", "3011", "12", "3013", "7", "12", "0.40%", "3150", "2850", "3020", "2988",
                                      "4321", "98765", "123456789012", "2990", "2995", "3000", "-"}));
  QuoteRecord fine = FullQuote();
  // The float nearest 3000.0012 still prints as .0012 at four decimals.
  fine.fNewPrice = 3000.0012f;
  EXPECT_EQ(Texts(fine, 4)[0], "3000.0012");
  // The amount (index 13) takes the same four decimals as the prices.
  EXPECT_EQ(Texts(fine, 4)[13], "123456789012.5000");
}

TEST(QuoteFormat, MissingValuesShowAsADash) {
  // A last price of 0 is shown only in a market with both sides.
  QuoteRecord quote = FullQuote();
  quote.fNewPrice = 0;
  // Bid 3011/12 and ask 3013/7 are both present, so a last price of 0 is shown.
  EXPECT_EQ(Texts(quote, 1)[0], "0.0");
  // Without an ask volume the market lacks a side, so the last of 0 turns into a dash.
  quote.dwSellVolume1 = 0;
  std::vector<std::string> texts = Texts(quote, 1);
  EXPECT_EQ(texts[0], "-");
  EXPECT_EQ(texts[3], "-");  // no ask, and so no ask volume
  EXPECT_EQ(texts[4], "-");
  EXPECT_EQ(texts[5], "-");  // no change without a last price
  EXPECT_EQ(texts[6], "-");

  // An unchanged price has no change, but a change of 0 per cent.
  quote = FullQuote();
  // The last equals the previous settlement: a zero change is a dash, yet the percent shows 0.00%.
  quote.fNewPrice = 3000;
  EXPECT_EQ(Texts(quote, 0)[5], "-");
  EXPECT_EQ(Texts(quote, 0)[6], "0.00%");
  // Without a previous settlement there is no reference, so both the change and the percent are
  // dashes.
  quote.fPreSettlementPrice = 0;
  EXPECT_EQ(Texts(quote, 0)[5], "-");
  EXPECT_EQ(Texts(quote, 0)[6], "-");
  EXPECT_EQ(Texts(quote, 0)[16], "-");
  // An empty record shows a dash in all 18 columns.
  EXPECT_EQ(Texts(QuoteRecord{}, 2), std::vector<std::string>(18, "-"));
}

TEST(QuoteFormat, PricesAreColouredByTheirSideOfThePreviousSettlement) {
  QuoteRecord quote = FullQuote();
  quote.fBuyPrice1 = 2990;  // below the previous settlement of 3000
  QuoteCells cells;
  FormatQuoteCells(quote, 0, kColours, cells);
  // Last 3012, ask 3013 and the change of +12 lie above 3000; bid 2990 lies below; volume is never
  // coloured.
  EXPECT_EQ(cells.colours[column::kLast], kColours.up);
  EXPECT_EQ(cells.colours[column::kBid], kColours.down);
  EXPECT_EQ(cells.colours[column::kAsk], kColours.up);
  EXPECT_EQ(cells.colours[column::kChange], kColours.up);
  EXPECT_EQ(cells.colours[column::kChangePercent], kColours.up);
  EXPECT_EQ(cells.colours[column::kVolume], kColours.flat);

  quote.fNewPrice = 2980;
  quote.fSellPrice1 = 3000;
  FormatQuoteCells(quote, 0, kColours, cells);
  EXPECT_EQ(cells.colours[column::kLast], kColours.down);
  // An ask equal to the reference of 3000 is flat.
  EXPECT_EQ(cells.colours[column::kAsk], kColours.flat);
  EXPECT_EQ(cells.colours[column::kChange], kColours.down);
  EXPECT_EQ(cells.texts[column::kChange], "-20");
  // -20/3000 = -0.667% rounds to -0.67%.
  EXPECT_EQ(cells.texts[column::kChangePercent], "-0.67%");

  quote.fNewPrice = 0;  // no price is flat whatever the reference
  FormatQuoteCells(quote, 0, kColours, cells);
  EXPECT_EQ(cells.colours[column::kLast], kColours.flat);
}

}  // namespace
