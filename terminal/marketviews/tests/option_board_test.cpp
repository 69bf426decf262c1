/*
 * Tests OptionMap, which gathers exchanges and option series from exchange-seat rows and contract
 * rows; LayOutBoard, which splits the board's rectangle; and OptionBoard. OptionBoard shows one
 * series as a strike grid with a detail panel and holds quote references in a CtbOptionalContract
 * store. Board() builds the board lazily, so a test can fill the store or set indexPrice first.
 * The board's two callbacks return indexPrice for an index option and collect notices.
 * References() gives the holder count of a code's quote slot, which is how the tests see what the
 * board subscribes to and lets go.
 */
#include "marketviews/model/option_board.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/reference_rows.h"
#include "engine/row_field.h"

namespace {

using marketviews::OptionBoard;
using marketviews::OptionMap;
namespace option_column = marketviews::option_column;

engine::ExchangeSeatRow Seat(std::string_view id, std::string_view name, std::string_view abbreviation,
                             std::string_view groupFlag) {
  engine::ExchangeSeatRow row{};
  engine::SetText(row.szExchangeCode, id);
  engine::SetText(row.szExchangeName, name);
  engine::SetText(row.szExchangeAbbr, abbreviation);
  engine::SetText(row.szGroupFlag, groupFlag);
  return row;
}

// An option row of the variety and month; a futures row without a letter.
engine::ContractRow Contract(std::string_view exchange, std::string_view variety, std::string_view month,
                             std::string_view letter = {}, std::string_view strike = {}) {
  // A futures row has code variety+month and trade class "0"; an option adds "-letter-strike" and
  // has trade class "1", e.g. "m2703-C-2900".
  engine::ContractRow row{};
  engine::SetText(row.szExchangeCode, exchange);
  engine::SetText(row.szVarietyCode, variety);
  engine::SetText(row.szAccountDay, month);
  const std::string code = std::string(variety) + std::string(month) +
                           (letter.empty() ? "" : "-" + std::string(letter) + "-" + std::string(strike));
  engine::SetText(row.szContractCode, code);
  engine::SetText(row.szTradeClass, letter.empty() ? "0" : "1");
  engine::SetText(row.szOptionType, letter);
  engine::SetText(row.szStrikePrice, strike);
  return row;
}

// Two exchanges of the list (one of them twice), one off the list without
// options and one with options only, a futures row and an option without
// an exchange.
OptionMap SampleMap() {
  // The duplicate D seat yields a single exchange. S has a seat but no options and is dropped. J
  // has no seat but is kept for its options. The "x" option has no exchange and is in no series.
  return OptionMap::Build(
      {Seat("D", "大商所", "dce", "1"), Seat("Z", "郑商所", "czce", "1"), Seat("D", "大商所", "dce", "1"),
       Seat("S", "上期所", "sfe", "0")},
      {Contract("D", "m", "2703"), Contract("D", "m", "2703", "C", "2900"), Contract("D", "m", "2703", "P", "2900"),
       Contract("D", "m", "2703", "C", "3000"), Contract("D", "m", "2703", "P", "3000"),
       Contract("D", "m", "2703", "C", "3100"), Contract("D", "m", "2703", "P", "3100"),
       Contract("Z", "SR", "703", "C", "6000"), Contract("D", "m", "2705", "C", "2900"),
       Contract("Z", "SR", "705", "C", "6000"), Contract("J", "IO", "2612", "C", "4000"),
       Contract("J", "IO", "2612", "P", "4000"), Contract("", "x", "2701", "C", "1")});
}

std::vector<std::string> SeriesNames(const marketviews::OptionExchange& exchange) {
  std::vector<std::string> names;
  for (const marketviews::OptionSeries& series : exchange.series) names.push_back(series.name);
  return names;
}

TEST(OptionMap, SeriesByExchangeInTheContractTablesOrderAndThePickersGroups) {
  const OptionMap map = SampleMap();
  // An exchange off the list without options is none of the board's.
  ASSERT_EQ(map.Exchanges().size(), 3u);
  EXPECT_EQ(map.Exchanges()[0].id, "D");
  EXPECT_TRUE(map.Exchanges()[0].listed);
  // Series keep the order of the contract table: m2703 before m2705.
  EXPECT_EQ(SeriesNames(map.Exchanges()[0]), (std::vector<std::string>{"m2703", "m2705"}));
  EXPECT_EQ(SeriesNames(map.Exchanges()[1]), (std::vector<std::string>{"SR703", "SR705"}));
  // Not in the exchange list, but its options are the board's all the same.
  EXPECT_EQ(map.Exchanges()[2].id, "J");
  EXPECT_FALSE(map.Exchanges()[2].listed);
  EXPECT_EQ(map.FindSeriesContracts("IO2612")->contracts.size(), 2u);
  // Six options (three strikes, call and put); the futures row m2703 is not one of them.
  EXPECT_EQ(map.FindSeriesContracts("m2703")->contracts.size(), 6u);
  EXPECT_EQ(map.FindSeriesContracts(""), nullptr);
  EXPECT_EQ(map.FindSeriesContracts("x2701"), nullptr);
  EXPECT_EQ(map.FirstSeries()->name, "m2703");

  // Both of the second exchange's series fall into one group named "SR70".
  const std::vector<marketviews::SeriesGroup> groups = marketviews::GroupSeries(map.Exchanges()[1]);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "SR70");
  EXPECT_EQ(groups[0].series, (std::vector<std::string>{"SR703", "SR705"}));
  // The search runs over listed exchanges in order, so "05" finds m2705 on the first exchange
  // before SR705.
  EXPECT_EQ(marketviews::FirstSeriesContaining(map, "05"), "m2705");
  EXPECT_EQ(marketviews::FirstSeriesContaining(map, "SR"), "SR703");
  // The picker lists only the exchanges of the list.
  EXPECT_EQ(marketviews::FirstSeriesContaining(map, "IO"), std::nullopt);
  // A map whose only contract is a futures row has no series and is empty.
  EXPECT_TRUE(OptionMap::Build({}, {Contract("D", "m", "2703")}).Empty());
}

TEST(OptionBoardLayout, TheDetailPanelTakesTheRightAndTheGridTheRestLessTheToggle) {
  // Worked on 800×400: the button is 120 wide and 21 high, the combo starts one pixel after it,
  // and content starts at y 22. The detail panel is the right 180 (620..800), the toggle the 5
  // before it, and the grid the 615 left over.
  const marketviews::BoardLayout shown = marketviews::LayOutBoard({0, 0, 800, 400}, false);
  EXPECT_EQ(shown.centreButton, (marketviews::Rect{0, 0, 120, 21}));
  EXPECT_EQ(shown.seriesCombo, (marketviews::Rect{121, 0, 241, 21}));
  EXPECT_EQ(shown.detail, (marketviews::Rect{620, 22, 800, 400}));
  EXPECT_EQ(shown.detailToggle, (marketviews::Rect{615, 22, 620, 400}));
  EXPECT_EQ(shown.grid, (marketviews::Rect{0, 22, 615, 400}));
  const marketviews::BoardLayout hidden = marketviews::LayOutBoard({0, 0, 800, 400}, true);
  EXPECT_EQ(hidden.detail, marketviews::Rect{});
  // With the detail hidden the grid spans 800 less the 5-pixel toggle, 795.
  EXPECT_EQ(hidden.grid.Width(), 795);
}

class OptionBoardTest : public ::testing::Test {
 protected:
  OptionBoard& Board() {
    if (!board) {
      // The price callback ignores which contract is asked about and returns indexPrice, empty
      // until a test sets it.
      board.emplace(
          quotes, [this](const marketviews::OptionContract&) { return indexPrice; },
          [this](const std::string& text) { notices.push_back(text); });
    }
    return *board;
  }
  static transport::QuoteRecord Quote(std::string_view exchange, std::string_view code, float last) {
    transport::QuoteRecord quote{};
    exchange.copy(quote.szExchange, 1);
    code.copy(quote.szCode, sizeof quote.szCode - 1);
    std::string_view("q").copy(quote.szName, 1);
    quote.fNewPrice = last;
    quote.fPreSettlementPrice = 2990;
    return quote;
  }
  int References(std::string_view code) const {
    for (const transport::QuoteSlot& slot : quotes.CopySlots()) {
      if (code == slot.quote.szCode) return slot.refCount;
    }
    return 0;
  }

  quotes::CtbOptionalContract quotes;
  std::optional<double> indexPrice;
  std::vector<std::string> notices;
  std::optional<OptionBoard> board;
};

TEST_F(OptionBoardTest, AnEmptyMapLeavesTheBoardUnloadedAndTheNextDownloadLoadsIt) {
  // An empty map is refused and leaves the board unloaded.
  EXPECT_FALSE(Board().LoadOptionContracts(OptionMap::Build({}, {}), {}));
  EXPECT_FALSE(Board().Loaded());
  ASSERT_TRUE(Board().LoadOptionContracts(SampleMap(), {}));
  EXPECT_TRUE(Board().Loaded());
  EXPECT_EQ(Board().CurrentSeries(), "m2703");
  // The first series shows one row per strike (2900, 3000, 3100), and the detail panel shows the
  // first option of the series.
  EXPECT_EQ(Board().Grid().Rows().ShownRowCount(), 3);
  EXPECT_EQ(Board().Detail().Contract(), "m2703-C-2900");
  // A download that brings the same series changes nothing.
  EXPECT_FALSE(Board().LoadOptionContracts(SampleMap(), {}));
}

// A download that brings new strikes of the series shown, and a new series,
// is taken: the series and the option in the detail panel stay, its new
// strikes show with quotes asked for them; a series the download no longer
// lists gives way to the first one.
TEST_F(OptionBoardTest, ADownloadThatChangesTheSeriesIsTakenKeepingTheSeriesShown) {
  ASSERT_TRUE(Board().LoadOptionContracts(SampleMap(), {}));
  // The option chosen here must still be in the detail panel after the new download.
  Board().SelectOption("m2703-P-3000");
  const auto seats = std::vector{Seat("D", "大商所", "dce", "1"), Seat("Z", "郑商所", "czce", "1")};
  std::vector<engine::ContractRow> rows = {Contract("D", "m", "2703", "C", "2800"),
                                           Contract("D", "m", "2703", "P", "2800")};
  for (const char* strike : {"2900", "3000", "3100", "3200"}) {
    rows.push_back(Contract("D", "m", "2703", "C", strike));
    rows.push_back(Contract("D", "m", "2703", "P", strike));
  }
  rows.push_back(Contract("Z", "SR", "709", "C", "6000"));
  ASSERT_TRUE(Board().LoadOptionContracts(OptionMap::Build(seats, rows), {}));
  EXPECT_EQ(Board().CurrentSeries(), "m2703");
  // Five strikes, 2800..3200: the new 2800 is row 0 and the new 3200 row 4.
  ASSERT_EQ(Board().Grid().Rows().ShownRowCount(), 5);
  EXPECT_EQ(Board().Grid().Rows().ShownText(0, option_column::kStrike), "2800");
  EXPECT_EQ(Board().Grid().RowOfStrike("3200"), 4);
  EXPECT_EQ(Board().Detail().Contract(), "m2703-P-3000");
  EXPECT_EQ(References("m2703-C-2800"), 1);
  EXPECT_EQ(References("m2703-P-3200"), 1);
  EXPECT_NE(Board().Map().FindSeriesContracts("SR709"), nullptr);

  // This map no longer has m2703, so the board moves to the only series left and releases the
  // m2703 references.
  ASSERT_TRUE(Board().LoadOptionContracts(OptionMap::Build(seats, {Contract("Z", "SR", "709", "C", "6000")}), {}));
  EXPECT_EQ(Board().CurrentSeries(), "SR709");
  EXPECT_EQ(References("m2703-C-2800"), 0);
}

TEST_F(OptionBoardTest, TheUnderlyingsQuotePlacesTheMoneyAndQuotesReachTheGridAndTheDetail) {
  ASSERT_TRUE(Board().LoadOptionContracts(SampleMap(), {}));
  // The board holds the underlying futures contract, whose price is not
  // known yet: the middle row is at the money.
  EXPECT_EQ(References("m2703"), 1);
  // -1 stands for no underlying price yet, and the middle of the three rows is shaded.
  EXPECT_EQ(Board().UnderlyingPrice(), -1);
  EXPECT_EQ(Board().Grid().ShadedRow(), 1);
  int refreshed = 0;
  Board().SetRefreshHandler([&] { ++refreshed; });

  EXPECT_TRUE(quotes.ApplyQuote(Quote("D", "m2703", 3080)));
  // 3080 lies nearer the 3100 strike (20 away) than the 3000 strike (80 away), so row 2 is shaded.
  EXPECT_EQ(Board().Grid().ShadedRow(), 2);
  // The refresh handler runs once per quote that reaches the board.
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(quotes.ApplyQuote(Quote("D", "m2703-C-2900", 120)));
  EXPECT_EQ(Board().Grid().Rows().ShownText(0, option_column::kLast), "120");
  // An option quote lands both in its grid row and in the detail panel's first field.
  EXPECT_EQ(Board().Detail().Fields()[0].field.Value(), 120);
  EXPECT_EQ(refreshed, 2);

  Board().SelectOption("m2703-P-3100");
  EXPECT_EQ(Board().Detail().SideText(), "  看跌  ");
  EXPECT_TRUE(quotes.ApplyQuote(Quote("D", "m2703-P-3100", 9)));
  EXPECT_EQ(Board().Detail().Fields()[0].field.Value(), 9);

  // Another series: its own underlying, the earlier references let go.
  ASSERT_TRUE(Board().ShowSeries("SR705"));
  // SR799 is in no series, so ShowSeries refuses it.
  EXPECT_FALSE(Board().ShowSeries("SR799"));
  // Showing a new series drops every reference of the old one and takes the new series' underlying
  // and options.
  EXPECT_EQ(References("m2703"), 0);
  EXPECT_EQ(References("m2703-C-2900"), 0);
  EXPECT_EQ(References("SR705"), 1);
  EXPECT_EQ(References("SR705-C-6000"), 1);
  board.reset();
  // Destroying the board releases every slot it held.
  EXPECT_TRUE(quotes.CopySlots().empty());
}

TEST_F(OptionBoardTest, AnIndexOptionTakesTheIndexPriceOnceTheBackgroundLookUpHasIt) {
  ASSERT_TRUE(Board().LoadOptionContracts(
      OptionMap::Build({Seat("J", "中金所", "cffex", "1")},
                       {Contract("J", "IO", "2612", "C", "3900"), Contract("J", "IO", "2612", "C", "4000"),
                        Contract("J", "IO", "2612", "C", "4100"), Contract("J", "IO", "2612", "C", "4200")}),
      {}));
  // No underlying contract is held for an index.
  EXPECT_TRUE(quotes.CopySlots().size() == 4u);
  // Without a price the shaded row is row 2 of four.
  EXPECT_EQ(Board().Grid().ShadedRow(), 2);
  indexPrice = 3920;
  // 3920 lies nearest the 3900 strike, row 0, which Reshade returns.
  EXPECT_EQ(Board().Reshade(), 0);
}

TEST_F(OptionBoardTest, AFullQuoteTableIsToldAndTheBoardsContractsTakeTheSlotsThatFree) {
  std::vector<quotes::ContractKey> others;
  // The loop leaves five free slots: kMaxSlots − 5 other codes.
  for (std::size_t index = 0; index + 5 < quotes::CtbQuotationCom::kMaxSlots; ++index)
    others.push_back(quotes::MakeContractKey("S", "cu" + std::to_string(index)));
  quotes.MoveQuoteRefs({}, others);
  // The board needs seven slots (the underlying and six options). Five fit, so the last two
  // options, C-3100 and P-3100, go unquoted and are named in one notice.
  ASSERT_TRUE(Board().LoadOptionContracts(SampleMap(), {}));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "期权T型报价：行情表已满" + std::to_string(quotes::CtbQuotationCom::kMaxSlots) +
                            "个合约，以下合约收不到行情：m2703-C-3100,m2703-P-3100");
  // The other holder keeps every slot it had.
  EXPECT_EQ(References("cu0"), 1);

  // Releasing two of the other codes frees slots, which the board's unquoted options take without
  // another load.
  quotes.MoveQuoteRefs({others.data(), 2}, {});
  EXPECT_TRUE(Board().Grid().Unquoted().empty());
  EXPECT_EQ(References("m2703-C-3100"), 1);
  EXPECT_EQ(References("m2703"), 1);
}

}  // namespace
