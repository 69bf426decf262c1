/*
 * Tests MarketRows, the grid model of one contract group: it builds one row per contract of a
 * group, writes quotes into the matching row and turns a click on a cell into an order record. The
 * fixture fills a catalogue with three contracts, each with a name and a tick (the last argument
 * of Add). It gives the futures model a group of four codes. One of them, "cu2701 ", differs from
 * "cu2701" only by a trailing blank, so it gets a row of its own that no catalogue entry names.
 * CountingListener counts structural notifications apart from row changes, so a test can tell an
 * update in place from a reshuffle.
 */
#include "marketviews/model/market_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/row_field.h"
#include "quote_records.h"

namespace {

using marketviews::ClickContext;
using marketviews::ContractCatalogue;
using marketviews::MarketRows;
using marketviews_testing::Quote;
namespace column = marketviews::market_column;

// Builds a group under exchange "S" with the codes in the order given; duplicates and blanks are
// kept as they are.
quotes::ContractGroup Group(const std::vector<std::string>& codes) {
  quotes::ContractGroup group;
  group.name = "上期所";
  for (const std::string& code : codes) group.keys.push_back(quotes::MakeContractKey("S", code));
  return group;
}

// What the grid store tells the window, counted.
class CountingListener : public ui::GridListener {
 public:
  // Every notification that announces an insert, removal, move, reorder or column change adds one
  // to structural; the matching "done" callbacks are empty, so each change counts once.
  void RowsInserting(int, int) override { ++structural; }
  void RowsInserted() override {}
  void RowsRemoving(int, int) override { ++structural; }
  void RowsRemoved() override {}
  void RowMoving(int, int) override { ++structural; }
  void RowMoved() override {}
  // Ids are kept rather than counted, so a test can check how many row updates arrived.
  void RowChanged(ui::RowId id) override { changed.push_back(id); }
  void OrderChanging() override { ++structural; }
  void OrderChanged() override {}
  void ColumnsChanging() override { ++structural; }
  void ColumnsChanged() override {}
  void HeaderChanged() override {}
  void CellEdited(ui::RowId, int) override {}

  int structural = 0;
  std::vector<ui::RowId> changed;
};

class MarketRowsTest : public ::testing::Test {
 protected:
  MarketRowsTest() {
    catalogue.Add("cu2701", "沪铜2701", 10);
    catalogue.Add("au2702", "沪金2702", 0.02);
    catalogue.Add("sc2703", "原油2703", 0.0001);
    futures.SetContractGroup(Group({"cu2701", "au2702", "sc2703", "cu2701 "}), catalogue);
  }
  // Reads by shown position, so after a sort the same index can reach another row.
  std::string Text(const MarketRows& rows, int shownRow, int column) const {
    return std::string(rows.Rows().ShownText(shownRow, column));
  }
  // The texts of an order record's fields a click fills.
  static std::vector<std::string> Fields(const std::optional<order_module::OrderRecord>& order) {
    // An absent order gives an empty vector, so comparing it with an expected list fails instead
    // of dereferencing nothing.
    if (!order) return {};
    // The order is code, buy/sell, price, open/close, hedge and customer number, the same as the
    // Order lists in the click test.
    return {std::string(engine::Text(order->contractCode)), std::string(engine::Text(order->buySell)),
            std::string(engine::Text(order->price)),        std::string(engine::Text(order->openClose)),
            std::string(engine::Text(order->hedge)),        std::string(engine::Text(order->customerNo))};
  }

  ContractCatalogue catalogue;
  MarketRows futures{"上期所", quotes::kFutureKind, 0, false};
  MarketRows options{"上期所", quotes::kOptionKind, 0, true};
};

TEST_F(MarketRowsTest, AGroupGivesOneNamedRowPerContractInItsOrder) {
  const ui::GridModel& rows = futures.Rows();
  // Twenty columns, so column index 20 in the click test is one past the last.
  ASSERT_EQ(rows.ColumnCount(), 20);
  EXPECT_EQ(rows.Column(0).caption, "合约");
  EXPECT_EQ(rows.Column(0).width, 140);
  EXPECT_EQ(rows.Column(7).caption, "涨跌幅");
  EXPECT_EQ(rows.Column(19).caption, "合约名称");
  EXPECT_EQ(rows.Column(19).key, "szContractName");
  ASSERT_EQ(rows.ShownRowCount(), 4);
  EXPECT_EQ(Text(futures, 0, column::kCode), "cu2701");
  EXPECT_EQ(Text(futures, 0, column::kName), "沪铜2701");
  EXPECT_EQ(Text(futures, 1, column::kName), "沪金2702");
  EXPECT_EQ(Text(futures, 3, column::kName), "");  // unknown: a code with a trailing blank
  EXPECT_EQ(Text(futures, 0, column::kLast), "");

  // AddContractRow appends after the four group rows, hence shown row 4.
  futures.AddContractRow("zn2701", "沪锌2701");
  EXPECT_EQ(Text(futures, 4, column::kCode), "zn2701");
  // Setting a group replaces the rows instead of adding to them.
  futures.SetContractGroup(Group({"au2702"}), catalogue);
  EXPECT_EQ(rows.ShownRowCount(), 1);
}

TEST_F(MarketRowsTest, AQuoteUpdatesOnlyItsRowWhereItStands) {
  CountingListener listener;
  futures.Rows().SetListener(&listener);
  // ShowQuote is true only when a row carries the quote's code; zn2701 is not in this group.
  ASSERT_TRUE(futures.ShowQuote(Quote("sc2703", 512.1234f, 512.1236f, 512.1235f), catalogue));
  ASSERT_TRUE(futures.ShowQuote(Quote("cu2701", 76430, 76440, 76430), catalogue));
  EXPECT_FALSE(futures.ShowQuote(Quote("zn2701", 1, 2, 3), catalogue));
  // Quotes rewrite cells in place: no insert, move or sort is announced, and there is one
  // RowChanged per quote that matched.
  EXPECT_EQ(listener.structural, 0);
  EXPECT_EQ(listener.changed.size(), 2u);

  EXPECT_EQ(Text(futures, 0, column::kCode), "cu2701");
  EXPECT_EQ(Text(futures, 0, column::kBid), "76430");
  EXPECT_EQ(Text(futures, 0, column::kAskVolume), "6");
  // The colour is read from the row that ShownRow gives for shown position 0.
  EXPECT_EQ(futures.Rows().Row(futures.Rows().ShownRow(0))->Colour(column::kLast), 0x0000FFu);
  // sc2703 has a tick of 0.0001, so its price is shown with four decimals.
  EXPECT_EQ(Text(futures, 2, column::kLast), "512.1235");  // a tick of four decimals
  // The code with a trailing blank is another contract.
  EXPECT_EQ(Text(futures, 3, column::kBid), "");
  futures.Rows().SetListener(nullptr);
}

TEST_F(MarketRowsTest, AClickOnAPriceCellOrdersAgainstThatSide) {
  ASSERT_TRUE(futures.ShowQuote(Quote("cu2701", 3000, 3010, 3005), catalogue));
  ASSERT_TRUE(futures.ShowQuote(Quote("au2702", 512.5f, 512.6f, 0), catalogue));
  ASSERT_TRUE(futures.ShowQuote(Quote("sc2703", 512.1234f, 512.1236f, 512.1235f), catalogue));
  options.SetContractGroup(Group({"cu2701", "au2702"}), catalogue);
  ASSERT_TRUE(options.ShowQuote(Quote("cu2701", 3000, 3010, 3005), catalogue));
  transport::QuoteRecord noBid = Quote("au2702", 0, 3, 0);
  noBid.dwBuyVolume1 = 0;
  ASSERT_TRUE(options.ShowQuote(noBid, catalogue));

  // priceLevel is the number of ticks added to or taken from the price. Worked for cu2701 (tick
  // 10, bid 3000, ask 3010): a bid-volume click sells at 3000 − 2×10 = 2980; an ask click buys at
  // 3010 + 20 = 3030; a volume click buys at 3000 + 20 = 3020.
  const ClickContext trader{.priceLevel = 2, .role = 2, .customerNo = "10001"};
  using Order = std::vector<std::string>;
  // The bid sells two ticks lower, the ask buys two ticks higher; any other
  // cell buys at the bid (the last price in an option grid).
  EXPECT_EQ(Fields(futures.ClickOrder(0, column::kBidVolume, catalogue, trader)),
            (Order{"cu2701", "1", "2980.000", "0", "0", "10001"}));
  EXPECT_EQ(Fields(futures.ClickOrder(0, column::kAsk, catalogue, trader)),
            (Order{"cu2701", "0", "3030.000", "0", "0", "10001"}));
  EXPECT_EQ(Fields(futures.ClickOrder(0, column::kVolume, catalogue, trader)),
            (Order{"cu2701", "0", "3020.000", "0", "0", "10001"}));
  // au2702 has a tick of 0.02: 512.5 + 2×0.02 = 512.54.
  EXPECT_EQ(Fields(futures.ClickOrder(1, column::kCode, catalogue, trader)),
            (Order{"au2702", "0", "512.540", "0", "0", "10001"}));
  // A click on the bid sells two ticks below it: 512.1234 − 2×0.0001 = 512.1232.
  EXPECT_EQ(Fields(futures.ClickOrder(2, column::kBid, catalogue, trader)),
            (Order{"sc2703", "1", "512.1232", "0", "0", "10001"}));
  // In the option grid the name cell buys from the last price: 3005 + 2×10 = 3025.
  EXPECT_EQ(Fields(options.ClickOrder(0, column::kName, catalogue, trader)),
            (Order{"cu2701", "0", "3025.00", "0", "0", "10001"}));
  // No bid: no price; an institution's click names no account.
  EXPECT_EQ(Fields(options.ClickOrder(1, column::kBid, catalogue, {.priceLevel = 0, .role = 1, .customerNo = "9"})),
            (Order{"au2702", "1", "", "0", "0", ""}));
  // A last price of 0 in a market of both sides is clicked as it shows.
  transport::QuoteRecord zero = Quote("au2702", 1, 2, 0);
  ASSERT_TRUE(options.ShowQuote(zero, catalogue));
  // Even with priceLevel 2 the price comes out as 0.00, so no tick is added to a zero last price
  // here.
  EXPECT_EQ(Fields(options.ClickOrder(1, column::kLast, catalogue, trader))[2], "0.00");

  // Row 4 does not exist yet (there are four rows), and -1 is below the range.
  EXPECT_FALSE(futures.ClickOrder(4, column::kBid, catalogue, trader));
  EXPECT_FALSE(futures.ClickOrder(-1, column::kBid, catalogue, trader));
  EXPECT_FALSE(futures.ClickOrder(0, 20, catalogue, trader));
  // A row with an empty code exists at index 4 but still gives no order.
  futures.AddContractRow("", "");
  EXPECT_FALSE(futures.ClickOrder(4, column::kBid, catalogue, trader));
}

}  // namespace
