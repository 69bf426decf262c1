/*
 * Tests MarketTabs, which builds one MarketRows tab per group of a kind from a CtbOptionalContract
 * store. It keeps those tabs, the store's quote window and the shown tab in step. The fixture
 * loads the group tables into a temporary folder and starts watching before any tab set is made.
 * Tabs() builds a set with a catalogue factory and calls Refresh once. Held() lists the codes in
 * the store's slots, which shows what the quote window holds. The tests drive a tab set the way a
 * window would, through OnTabActivated, OnViewActivated, OnRowsShown and the refilled handler.
 */
#include "marketviews/model/market_tabs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/temporary_folder.h"

namespace {

using marketviews::MarketTabs;
namespace column = marketviews::market_column;
using Strings = std::vector<std::string>;

std::string Copper(int n) {
  char code[16];
  // n + 1 as two digits: n = 0 gives "cu2701" and n = 14 gives "cu2715".
  std::snprintf(code, sizeof code, "cu27%02d", n + 1);
  return code;
}

// 上期所: 15 copper futures and an option; 大商所: a future and an option.
quotes::GroupTables Tables() {
  quotes::GroupTables tables;
  tables.exchanges = {{"上期所", true, false}, {"大商所", true, false}};
  // The last flag marks an option; the fifteen copper entries are futures.
  for (int n = 0; n < 15; ++n) tables.contracts.push_back({"上期所", quotes::MakeContractKey("S", Copper(n)), false});
  tables.contracts.push_back({"上期所", quotes::MakeContractKey("S", "cu2701-C-80000"), true});
  tables.contracts.push_back({"大商所", quotes::MakeContractKey("D", "m2701"), false});
  tables.contracts.push_back({"大商所", quotes::MakeContractKey("D", "m2701-C-3000"), true});
  return tables;
}

transport::QuoteRecord Quote(std::string_view exchange, std::string_view code, float last) {
  transport::QuoteRecord quote;
  // Only the first character of the exchange is copied into szExchange.
  exchange.copy(quote.szExchange, 1);
  code.copy(quote.szCode, sizeof quote.szCode - 1);
  std::string("名").copy(quote.szName, 2);
  quote.fNewPrice = last;
  quote.fPreSettlementPrice = 1;
  return quote;
}

class MarketTabsTest : public ::testing::Test {
 protected:
  MarketTabsTest() {
    groups.Load(folder.Path(), Tables());
    groups.StartWatching();
  }
  std::unique_ptr<MarketTabs> Tabs(int kind) {
    // The factory's catalogue knows only cu2701 and m2701; any other code has no name and, as the
    // test at 297 shows, a tick of 1.
    auto tabs = std::make_unique<MarketTabs>(groups, kind, [] {
      marketviews::ContractCatalogue catalogue;
      catalogue.Add("cu2701", "沪铜2701", 10);
      catalogue.Add("m2701", "豆粕2701", 1);
      return catalogue;
    });
    tabs->Refresh();
    return tabs;
  }
  std::string Shown(MarketTabs& tabs, int tab, int row, int col) {
    return std::string(tabs.Tab(tab).Rows().ShownText(row, col));
  }
  Strings Held() const {
    Strings codes;
    for (const transport::QuoteSlot& slot : groups.CopySlots()) codes.emplace_back(slot.quote.szCode);
    return codes;
  }

  platform_testing::TemporaryFolder folder{"market_tabs"};
  quotes::CtbOptionalContract groups;
  std::string error;
};

TEST_F(MarketTabsTest, ATabPerGroupOfTheKindFilledWithItsContractsAndFilledAgainAfterEachLoad) {
  std::unique_ptr<MarketTabs> futures = Tabs(quotes::kFutureKind);
  // Two exchange tabs, then the user's group.
  ASSERT_EQ(futures->TabCount(), 3);
  EXPECT_EQ(futures->Tab(0).Title(), "上期所");
  EXPECT_EQ(futures->Tab(1).Title(), "大商所");
  EXPECT_EQ(futures->Tab(2).Title(), "自选");
  // Fifteen rows: the copper option is left out of the futures tab.
  EXPECT_EQ(futures->Tab(0).Rows().ShownRowCount(), 15);
  EXPECT_EQ(Shown(*futures, 0, 0, column::kName), "沪铜2701");
  EXPECT_FALSE(futures->Tab(0).IsOptionGrid());
  std::unique_ptr<MarketTabs> options = Tabs(quotes::kOptionKind);
  EXPECT_TRUE(options->Tab(0).IsOptionGrid());
  EXPECT_EQ(Shown(*options, 1, 0, column::kCode), "m2701-C-3000");
  std::unique_ptr<MarketTabs> combinations = Tabs(quotes::kCombinationKind);
  // The tables hold no combination contracts, and the kind still gets one tab.
  EXPECT_EQ(combinations->TabCount(), 1);

  // Neither Refresh nor RefillTabs has anything to do before the store loads again.
  EXPECT_FALSE(futures->Refresh());
  EXPECT_FALSE(futures->RefillTabs());

  // A contract listed since: the same tabs, their rows filled again.
  quotes::GroupTables listed = Tables();
  listed.contracts.push_back({"上期所", quotes::MakeContractKey("S", "cu2716"), false});
  // The reload adds cu2716, so the tab set goes stale. RefillTabs refills the existing MarketRows
  // objects (the address is kept) and appends the new code after the fifteen old rows, at 15.
  groups.Load(folder.Path(), listed);
  const marketviews::MarketRows* copper = &futures->Tab(0);
  EXPECT_TRUE(futures->Stale());
  EXPECT_TRUE(futures->RefillTabs());
  EXPECT_FALSE(futures->Stale());
  ASSERT_EQ(futures->TabCount(), 3);
  EXPECT_EQ(&futures->Tab(0), copper);
  EXPECT_EQ(futures->Tab(0).ShownRowOf("cu2716"), 15);

  // Other tabs: built anew.
  groups.Load(folder.Path(), quotes::GroupTables{});
  EXPECT_FALSE(futures->RefillTabs());
  EXPECT_TRUE(futures->Refresh());
  EXPECT_EQ(futures->TabCount(), 1);
}

TEST_F(MarketTabsTest, QuotesReachTheRowsOfTheShownTabOnly) {
  std::unique_ptr<MarketTabs> futures = Tabs(quotes::kFutureKind);
  ASSERT_EQ(groups.AddContracts(
                [] {
                  quotes::ContractGroup record;
                  record.name = "自选";
                  record.keys = {quotes::MakeContractKey("S", "cu2701")};
                  return record;
                }(),
                error, quotes::kFutureKind),
            1);
  // Tab 2 (the user's group) becomes the shown tab before the quote arrives.
  futures->OnTabActivated(2);
  ASSERT_TRUE(groups.ApplyQuote(Quote("S", "cu2701", 3001)));
  EXPECT_EQ(Shown(*futures, 2, 0, column::kLast), "3001");
  // Tab 0 also lists cu2701, yet its last-price cell stays empty.
  EXPECT_EQ(Shown(*futures, 0, 0, column::kLast), "");  // shown by the tab in the background too
}

TEST_F(MarketTabsTest, TheViewInFrontHoldsTheQuoteWindowOfItsShownTab) {
  std::unique_ptr<MarketTabs> futures = Tabs(quotes::kFutureKind);
  std::unique_ptr<MarketTabs> options = Tabs(quotes::kOptionKind);
  // The futures are in front after a load.
  futures->OnTabActivated(0);
  options->OnTabActivated(1);  // in the background: only the quotes follow
  EXPECT_EQ(groups.CurrentKind(), quotes::kFutureKind);
  EXPECT_EQ(Held().size(), 10u);

  // Only once its view is activated does the options model's next tab activation take the window,
  // and the window then holds that tab's one option.
  EXPECT_EQ(options->OnViewActivated(), 0);
  options->OnTabActivated(1);
  EXPECT_EQ(groups.CurrentKind(), quotes::kOptionKind);
  EXPECT_EQ(Held(), Strings{"m2701-C-3000"});
  ASSERT_TRUE(groups.ApplyQuote(Quote("D", "m2701-C-3000", 12.75f)));
  // Rounded to a tick of 1, 12.75 shows as 13.
  EXPECT_EQ(Shown(*options, 1, 0, column::kLast), "13");  // an unknown contract's tick is 1

  futures->OnTabActivated(1);  // in the background now
  // A background activation leaves the store's current group index for futures at 0.
  EXPECT_EQ(groups.Groups(quotes::kFutureKind)->currentIndex, 0);
  EXPECT_EQ(futures->OnViewActivated(), 0);
  futures->OnTabActivated(1);
  EXPECT_EQ(Held(), Strings{"m2701"});
}

TEST_F(MarketTabsTest, TheQuoteWindowIsTheRowsTheGridShowsInTheOrderShown) {
  std::unique_ptr<MarketTabs> futures = Tabs(quotes::kFutureKind);
  futures->OnTabActivated(0);
  // Until OnRowsShown is called, the window is the first ten rows.
  EXPECT_EQ(Held().size(), 10u);  // the top rows until the grid says what it shows

  // All fifteen rows fit: every one is held.
  futures->OnRowsShown(0, 0, 14);
  EXPECT_EQ(Held().size(), 15u);
  // Scrolled to the last four: those alone.
  futures->OnRowsShown(0, 11, 14);
  EXPECT_EQ(Held(), (Strings{"cu2712", "cu2713", "cu2714", "cu2715"}));
  // Sorted the other way round: the first two shown are the last two rows.
  futures->Tab(0).Rows().Sort(0, false, false);
  futures->OnRowsShown(0, 0, 1);
  EXPECT_EQ(Held(), (Strings{"cu2714", "cu2715"}));
  // A tab in the background says nothing of the window.
  futures->OnRowsShown(1, 0, 0);
  EXPECT_EQ(Held(), (Strings{"cu2714", "cu2715"}));
  // Another group: its top rows, then what its grid shows.
  futures->OnTabActivated(1);
  EXPECT_EQ(Held(), Strings{"m2701"});
  // Asking for rows 0..3 of a one-row tab still holds just m2701.
  futures->OnRowsShown(1, 0, 3);
  EXPECT_EQ(Held(), Strings{"m2701"});
}

TEST_F(MarketTabsTest, ContractsAddedToTheUsersGroupShowInItsTab) {
  std::unique_ptr<MarketTabs> futures = Tabs(quotes::kFutureKind);
  std::unique_ptr<MarketTabs> options = Tabs(quotes::kOptionKind);
  std::vector<int> refilled;
  // The handler gets the refilled tab's index and its window top, which is 0 here.
  futures->SetRefilledHandler([&](int index, int windowTop) {
    refilled.push_back(index);
    EXPECT_EQ(windowTop, 0);
  });
  futures->OnTabActivated(2);
  quotes::ContractGroup record;
  record.name = "自选";
  record.keys = {quotes::MakeContractKey("D", "m2701"), quotes::MakeContractKey("S", "cu2703")};
  // Adding two codes to the futures user group refills tab 2 only; the options model's user tab
  // stays empty.
  ASSERT_EQ(groups.AddContracts(record, error, quotes::kFutureKind), 2) << error;
  EXPECT_EQ(refilled, std::vector<int>{2});
  ASSERT_EQ(futures->Tab(2).Rows().ShownRowCount(), 2);
  EXPECT_EQ(Shown(*futures, 2, 0, column::kName), "豆粕2701");
  EXPECT_EQ(options->Tab(2).Rows().ShownRowCount(), 0);

  // Removing the range 0..0 takes one contract out and refills the tab a second time.
  ASSERT_EQ(groups.RemoveContracts(quotes::kFutureKind, "自选", 0, 0, error), 1);
  EXPECT_EQ(futures->Tab(2).Rows().ShownRowCount(), 1);
  EXPECT_EQ(refilled.size(), 2u);

  // A model that is gone hears nothing more.
  futures.reset();
  record.keys = {quotes::MakeContractKey("S", "cu2704")};
  ASSERT_EQ(groups.AddContracts(record, error, quotes::kFutureKind), 1);
}

}  // namespace
