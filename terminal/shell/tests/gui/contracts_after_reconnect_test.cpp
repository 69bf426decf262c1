// The contracts again after a reconnect, in the running terminal: the back
// end lists a contract while the connection is down, and once it is back the
// contract bar, the order panel's contract list and the exchange's group of
// the market window hold it, while the market window stays on the tab and
// the rows the trader left it on.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "marketviews/model/quote_format.h"
#include "marketviews/views/market_view.h"
#include "platform/testing/temporary_folder.h"
#include "quotes/quote_object.h"
#include "shell/testing/terminal_session.h"
#include "tradeviews/model/query_bar_layout.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/order_view_base.h"
#include "tradeviews/views/query_bars.h"
#include "tradeviews/views/register_query_bars.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace column = marketviews::market_column;

// Listed by the back end while the terminal is cut off from it, in the
// group of its exchange, which is not the first, above the rows in sight.
constexpr std::string_view kListedAfter = "future|dce|m|2705|2968 |\n";
constexpr std::string_view kListedLine = "future|dce|m|2707|2985|\n";
constexpr std::string_view kListed = "m2707";
constexpr std::string_view kExchangeGroup = "大商所";

class ContractsAfterReconnect : public shell::testing::LoggedInSession {
 protected:
  ContractsAfterReconnect() { serverOptions_ = shell::testing::CopiedDemoData(data_.PathOf("data")); }

  void SetUp() override {
    LoggedInSession::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame_->MarketWindow() != nullptr; }, 30s));
    futures_ = dynamic_cast<marketviews::CQuentaraView*>(frame_->MarketTabs()->widget(1));
    ASSERT_NE(futures_, nullptr);
  }

  // The back end lists the contract, and goes and comes back on its port.
  void RestartListingTheContract() {
    ASSERT_TRUE(shell::testing::ReplaceInFile(fs::path(serverOptions_.dataFolder) / "contracts.txt", kListedAfter,
                                              std::string(kListedAfter) + std::string(kListedLine)));
    RestartServer();
  }

  bool ContractBarHolds(std::string_view code) const {
    auto* bar = dynamic_cast<tradeviews::CTQContractQueryViewBar*>(frame_->BarContent(tradeviews::kContractBarId));
    for (const ui::RowId id : bar->Rows().RowsInGridOrder()) {
      if (bar->Rows().Row(id)->Text(tradeviews::contract_column::kContract) == code) return true;
    }
    return false;
  }
  bool OrderPanelLists(std::string_view code) const {
    auto* dock = dynamic_cast<tradeviews::CTqDockableOrder*>(frame_->BarContent(tradeviews::kOrderDockBarId));
    const gridctl::CPanelGridContract* panel = dock->View()->ContractEdit()->ContractPanel();
    return panel != nullptr && panel->Contracts()->CompleteCode(code) == std::string(code);
  }
  static bool GroupHolds(std::string_view group, std::string_view code) {
    const quotes::ContractGroupList* list = quotes::TheQuoteObject().Groups(quotes::kFutureKind);
    const int index = list == nullptr ? -1 : list->Find(group);
    if (index < 0) return false;
    const std::vector<quotes::ContractKey>& keys = list->groups[static_cast<std::size_t>(index)].keys;
    return std::any_of(keys.begin(), keys.end(), [&](const quotes::ContractKey& key) { return key.Code() == code; });
  }
  const marketviews::CTQMarketView& ShownTab() const { return *futures_->TabView(futures_->currentIndex()); }
  std::string TabTitle() const { return ui::ToGbk(futures_->tabText(futures_->currentIndex())); }
  std::string TopContract() const {
    const marketviews::CTQMarketView& tab = ShownTab();
    return std::string(tab.Rows().Rows().ShownText(tab.Grid().rowAt(0), column::kCode));
  }

  platform_testing::TemporaryFolder data_{"backend_data"};
  marketviews::CQuentaraView* futures_ = nullptr;
};

TEST_F(ContractsAfterReconnect, AContractListedMeanwhileReachesEveryListAndTheMarketWindowStaysPut) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return ContractBarHolds("cu2701"); }));
  EXPECT_FALSE(ContractBarHolds(kListed));
  EXPECT_FALSE(OrderPanelLists(kListed));
  EXPECT_FALSE(GroupHolds(kExchangeGroup, kListed));

  // The trader looks at the futures of the second exchange in a window
  // too low for all of them, scrolled down, a row picked.
  frame_->resize(frame_->width(), 560);
  frame_->MarketTabs()->setCurrentIndex(1);
  futures_->setCurrentIndex(1);
  ASSERT_EQ(TabTitle(), kExchangeGroup);
  ui::testing::Settle();
  marketviews::CTQMarketGridCtrl& grid = futures_->TabView(1)->Grid();
  constexpr int kTop = 4;
  grid.verticalScrollBar()->setValue(kTop * marketviews::CTQMarketGridCtrl::kRowHeight);
  grid.selectRow(kTop + 2);
  ui::testing::Settle();
  ASSERT_EQ(grid.rowAt(0), kTop);
  const std::string top = TopContract();
  const std::string picked = std::string(ShownTab().Rows().Rows().ShownText(kTop + 2, column::kCode));
  QMdiSubWindow* window = frame_->MarketWindow();

  ASSERT_NO_FATAL_FAILURE(RestartListingTheContract());
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return ContractBarHolds(kListed); }, 60s));
  EXPECT_TRUE(OrderPanelLists(kListed));
  EXPECT_TRUE(GroupHolds(kExchangeGroup, kListed));

  // One market window, on the futures, on the same exchange, whose rows
  // hold the new contract, the same rows in sight.
  EXPECT_EQ(frame_->MarketWindow(), window);
  EXPECT_EQ(frame_->Centre()->subWindowList().size(), 1);
  EXPECT_EQ(frame_->MarketTabs()->currentIndex(), 1);
  EXPECT_EQ(TabTitle(), kExchangeGroup);
  // The new row came above those in sight, which stay in sight.
  const std::optional<int> listed = ShownTab().Rows().ShownRowOf(kListed);
  ASSERT_TRUE(listed.has_value());
  EXPECT_LT(*listed, kTop);
  ui::testing::Settle();
  EXPECT_EQ(ShownTab().Grid().rowAt(0), kTop + 1);
  EXPECT_EQ(TopContract(), top);
  const QModelIndex current = ShownTab().Grid().currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(ShownTab().Rows().Rows().ShownText(current.row(), column::kCode), picked);
  // Its rows are live again.
  const std::string volume = std::string(ShownTab().Rows().Rows().ShownText(current.row(), column::kVolume));
  EXPECT_TRUE(ui::testing::WaitUntil(
      [&] { return ShownTab().Rows().Rows().ShownText(current.row(), column::kVolume) != volume; }));
  ui::testing::SaveScreenshot(frame_, "contracts_after_reconnect");
}

}  // namespace
