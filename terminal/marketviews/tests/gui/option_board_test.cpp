// The option quote board of the logged-in terminal against the simulated
// back end: the first series by strike with live calls and puts, the row at
// the money nearest the underlying's price, a click on a put's bid filling
// a sale at the bid less the settings' price level, the detail panel of the
// clicked option, a series typed into the combo and chosen in the picker,
// and the detail panel hidden and shown again.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/fixed_text.h"
#include "engine/row_field.h"
#include "marketviews/views/market_view.h"
#include "marketviews/views/option_board_view.h"
#include "quotes/quote_object.h"
#include "recording_order_form.h"
#include "shell/frame_routing.h"
#include "shell/testing/terminal_session.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"
#include "view_host/order_form.h"

namespace {

using marketviews::CMyBCGPComboBox;
using marketviews::CTMarketOptionDlg;
namespace option = marketviews::option_column;

constexpr int kPriceLevel = 2;
using marketviews::testing::RecordingOrderForm;

class OptionBoard : public shell::testing::TerminalSession {
 protected:
  void SetUp() override {
    TerminalSession::SetUp();
    // The order settings' price level, as the settings sheet writes it.
    std::ofstream(folder_ / "Config" / "EntrustParam.ini")
        << "[EntrustCommon]\nPriceLevel=" << kPriceLevel << "\n[EntrustAdv]\nPriceLevel=" << kPriceLevel << "\n";
    terminal_ = std::make_unique<shell::CQuentaraApp>();
    terminal_->Factories().SetBarFactory(shell::bar::kOrderDock,
                                         [this](QWidget*, const view_host::ViewContext& context) {
                                           form_ = new RecordingOrderForm;
                                           context.receivers->SetOrderForm(form_);
                                           return form_;
                                         });
    ASSERT_TRUE(shell::testing::StartLoggedIn(*terminal_));
    frame_ = terminal_->Frame();
    board_ = dynamic_cast<CTMarketOptionDlg*>(frame_->findChild<QWidget*>("CTMarketOptionDlg"));
    ASSERT_NE(board_, nullptr);
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return board_->Model().Loaded(); }));
    // The board's bar floats, wide enough for both sides of the grid.
    auto* bar = qobject_cast<QDockWidget*>(board_->parentWidget());
    ASSERT_NE(bar, nullptr);
    bar->setFloating(true);
    bar->resize(1400, 330);
    bar->show();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return board_->isVisible() && board_->width() > 1300; }));
  }
  void TearDown() override {
    terminal_.reset();
    TerminalSession::TearDown();
  }

  marketviews::OptionTRows& Rows() const { return board_->Model().Grid(); }
  std::string Cell(int row, int col) const { return std::string(Rows().Rows().ShownText(row, col)); }
  // Every option of the series has had a whole quote.
  bool AllQuoted() const {
    for (const marketviews::OptionContract& option : Rows().Contracts()) {
      if (Rows().GetStoredQuote(option.code).szName[0] == '\0') return false;
    }
    return true;
  }
  // The row whose strike is nearest the underlying's price now.
  int NearestStrikeRow() const {
    const double price = board_->Model().UnderlyingPrice();
    int nearest = -1;
    for (int row = 0; row < Rows().Rows().ShownRowCount(); ++row) {
      const double strike = std::stod(Cell(row, option::kStrike));
      if (nearest < 0 || std::fabs(strike - price) < std::fabs(std::stod(Cell(nearest, option::kStrike)) - price)) {
        nearest = row;
      }
    }
    return nearest;
  }
  void ClickCell(int row, int col) {
    marketviews::CTMarketOptionGridCtrl& grid = board_->Grid();
    grid.scrollTo(grid.model()->index(row, col));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, col)).center());
  }
  // A double click as the user's: the first click presses the item.
  static void DoubleClick(QTreeWidget& tree, const QTreeWidgetItem* item) {
    const QPoint centre = tree.visualItemRect(item).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, centre);
  }
  // The references the quote table counts for the contract.
  static int References(const std::string& code) {
    for (const transport::QuoteSlot& slot : quotes::TheQuoteObject().CopySlots()) {
      if (code == slot.quote.szCode) return slot.refCount;
    }
    return 0;
  }
  static bool Held(const std::string& code) { return References(code) > 0; }

  std::unique_ptr<shell::CQuentaraApp> terminal_;
  shell::CMainFrame* frame_ = nullptr;
  RecordingOrderForm* form_ = nullptr;
  CTMarketOptionDlg* board_ = nullptr;
};

TEST_F(OptionBoard, ASeriesShowsLiveCallsAndPutsByStrikeShadedAtTheMoneyAndAPutsBidSellsBelowIt) {
  const std::string series = board_->Model().CurrentSeries();
  ASSERT_FALSE(series.empty());
  EXPECT_EQ(ui::ToGbk(board_->SeriesCombo().currentText()), series);
  const int rows = Rows().Rows().ShownRowCount();
  ASSERT_GE(rows, 5);
  ASSERT_EQ(static_cast<int>(Rows().Contracts().size()), 2 * rows);

  // Calls and puts stream in, each into its side of its strike's row.
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return AllQuoted(); }));
  for (const marketviews::OptionContract& option : Rows().Contracts()) EXPECT_TRUE(Held(option.code)) << option.code;
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    for (int row = 0; row < rows; ++row) {
      if (Cell(row, option::kLast) == "-" || Cell(row, option::Mirrored(option::kLast)) == "-") return false;
    }
    return true;
  }));

  // The underlying's quote places the strike at the money.
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return board_->Model().UnderlyingPrice() > 0; }));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return Rows().ShadedRow() == NearestStrikeRow(); }));
  board_->CentreButton().click();
  ui::testing::SaveScreenshot(board_, "option_board");

  // A put's bid sells at the bid less the price level's ticks.
  int row = 0;
  while (row < rows && Cell(row, option::Mirrored(option::kBid)) == "-") ++row;
  ASSERT_LT(row, rows) << "no put with a bid";
  const std::string put = Rows().CodeAt(row, "P");
  const double bid = std::stod(Cell(row, option::Mirrored(option::kBid)));
  const double tick = board_->Model().Catalogue().TickOf(put);
  ClickCell(row, option::Mirrored(option::kBid));
  ASSERT_EQ(form_->filled.size(), 1u);
  const order_module::OrderRecord& sell = form_->filled[0];
  EXPECT_EQ(engine::Text(sell.contractCode), put);
  EXPECT_EQ(engine::Text(sell.buySell), "1");
  EXPECT_EQ(engine::Text(sell.price), client::FixedText(bid - kPriceLevel * tick, 2));
  EXPECT_EQ(engine::Text(sell.customerNo), "10001");
  // The put shows in the detail panel, the put's side of its row selected.
  EXPECT_EQ(board_->Model().Detail().Contract(), put);
  EXPECT_EQ(board_->Model().Detail().SideText(), "  看跌  ");
  EXPECT_EQ(board_->Grid().selectionModel()->selectedIndexes().size(), option::kCount - option::kStrike);
  ui::testing::SaveScreenshot(board_, "option_board_put_clicked");

  // A call's ask buys at the ask plus the price level's ticks.
  ClickCell(row, option::kAsk);
  ASSERT_EQ(form_->filled.size(), 2u);
  EXPECT_EQ(engine::Text(form_->filled[1].buySell), "0");
  EXPECT_EQ(engine::Text(form_->filled[1].contractCode), Rows().CodeAt(row, "C"));
}

TEST_F(OptionBoard, ATypedSeriesIsPickedInTheTreeAndReplacesTheRowsAndTheirQuotes) {
  const std::vector<marketviews::OptionContract> before = Rows().Contracts();
  ASSERT_FALSE(before.empty());
  // The last series of the map, typed but for its last character.
  const marketviews::OptionExchange* last = nullptr;
  for (const marketviews::OptionExchange& exchange : board_->Model().Map().Exchanges()) {
    if (exchange.listed && !exchange.series.empty()) last = &exchange;
  }
  ASSERT_NE(last, nullptr);
  const std::string wanted = last->series.back().name;
  ASSERT_NE(wanted, board_->Model().CurrentSeries());
  std::vector<int> references;
  for (const marketviews::OptionContract& option : before) references.push_back(References(option.code));
  QLineEdit* edit = board_->SeriesCombo().lineEdit();
  edit->selectAll();
  QTest::keyClicks(edit, ui::FromGbk(wanted.substr(0, wanted.size() - 1)));
  ASSERT_TRUE(board_->Picker().isVisible());
  const std::string picked = board_->Picker().SelectedLeaf();
  EXPECT_EQ(picked.find(wanted.substr(0, wanted.size() - 1)), 0u) << picked;
  ui::testing::SaveScreenshot(std::vector<QWidget*>{board_, &board_->Picker()}, "option_board_picker");

  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(board_->Picker().isVisible());
  EXPECT_EQ(board_->Model().CurrentSeries(), picked);
  ASSERT_FALSE(Rows().Contracts().empty());
  EXPECT_EQ(Rows().Contracts().front().series, picked);
  // The earlier series' quotes are let go (the market window may still hold
  // some of them), the new one's come.
  for (std::size_t index = 0; index < before.size(); ++index) {
    EXPECT_EQ(References(before[index].code), references[index] - 1) << before[index].code;
  }
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return AllQuoted(); }));

  // Clearing the text hides the picker again.
  edit->selectAll();
  QTest::keyClicks(edit, "x");
  ASSERT_TRUE(board_->Picker().isVisible());
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_FALSE(board_->Picker().isVisible());
}

TEST_F(OptionBoard, CentringScrollsTheMoneyRowToTheMiddleAndADoubleClickedSeriesShowsOnTheBoard) {
  // A board too low for all its rows.
  auto* bar = qobject_cast<QDockWidget*>(board_->parentWidget());
  bar->resize(1400, 150);
  marketviews::CTMarketOptionGridCtrl& grid = board_->Grid();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid.verticalScrollBar()->maximum() > 0; }));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return board_->Model().UnderlyingPrice() > 0; }));
  QTest::mouseClick(&board_->CentreButton(), Qt::LeftButton);
  const int row = Rows().ShadedRow();
  ASSERT_GE(row, 0);
  const int page = grid.viewport()->height();
  const int position = row * marketviews::CTMarketOptionGridCtrl::kRowHeight;
  const int expected = position < page / 2 ? 0 : std::min(position - page / 2, grid.verticalScrollBar()->maximum());
  EXPECT_EQ(grid.verticalScrollBar()->value(), expected);
  EXPECT_GE(grid.LastShownRow(), row);
  EXPECT_LE(grid.FirstShownRow(), row);
  ui::testing::SaveScreenshot(board_, "option_board_centred");

  // The combo's arrow drops the picker down at the series shown.
  CMyBCGPComboBox& combo = board_->SeriesCombo();
  QTest::mouseClick(&combo, Qt::LeftButton, {}, QPoint(combo.width() - 5, combo.height() / 2));
  ASSERT_TRUE(board_->Picker().isVisible());
  EXPECT_EQ(board_->Picker().SelectedLeaf(), board_->Model().CurrentSeries());
  QTreeWidget& tree = board_->Picker().Tree();
  const QTreeWidgetItem* shown = tree.currentItem();
  ASSERT_NE(shown, nullptr);
  QTreeWidgetItem* group = shown->parent();
  ASSERT_NE(group, nullptr);
  // A double click on a group is no choice.
  DoubleClick(tree, group);
  EXPECT_TRUE(board_->Picker().isVisible());
  // A click in the picker leaves the focus in the combo, where the user
  // types: losing it there would close the picker before the double click.
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(group).center());
  EXPECT_TRUE(board_->Picker().isVisible());
  EXPECT_FALSE(tree.hasFocus());
  EXPECT_TRUE(board_->Picker().testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(board_->Picker().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  group->setExpanded(true);
  QTreeWidgetItem* other = nullptr;
  for (int index = 0; index < group->childCount() && other == nullptr; ++index) {
    if (group->child(index) != shown) other = group->child(index);
  }
  ASSERT_NE(other, nullptr) << "the series' group has one series only";
  const std::string chosen = ui::ToGbk(other->text(0));
  tree.scrollToItem(other);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return tree.viewport()->rect().contains(tree.visualItemRect(other)); }));
  DoubleClick(tree, other);
  EXPECT_FALSE(board_->Picker().isVisible());
  EXPECT_EQ(board_->Model().CurrentSeries(), chosen);
  EXPECT_EQ(ui::ToGbk(combo.currentText()), chosen);
  EXPECT_EQ(Rows().Contracts().front().series, chosen);
}

TEST_F(OptionBoard, InANarrowDockTheStrikeColumnStaysInView) {
  auto* bar = qobject_cast<QDockWidget*>(board_->parentWidget());
  marketviews::CTMarketOptionGridCtrl& grid = board_->Grid();
  for (const int width : {420, 300, 560}) {
    bar->resize(width, 330);
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid.horizontalScrollBar()->maximum() > 0; }));
    const QRect strike = grid.visualRect(grid.model()->index(0, option::kStrike));
    EXPECT_GE(strike.left(), 0) << width;
    EXPECT_LE(strike.right(), grid.viewport()->width()) << width;
    EXPECT_EQ(grid.columnViewportPosition(grid.columnAt(0)), 0) << width << ": no sliver of a column at the left";
  }
  ui::testing::SaveScreenshot(board_, "option_board_narrow");

  // Where the user scrolled to stays while only the height changes.
  grid.horizontalScrollBar()->setValue(0);
  const int height = grid.height();
  bar->resize(bar->width(), 420);
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return grid.height() != height; }));
  EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
}

TEST_F(OptionBoard, HidingTheDetailGivesTheGridTheWidthLessTheToggle) {
  ASSERT_TRUE(board_->DetailPanel().isVisible());
  QTest::mouseClick(&board_->DetailToggle(), Qt::LeftButton);
  EXPECT_TRUE(board_->DetailHidden());
  EXPECT_FALSE(board_->DetailPanel().isVisible());
  EXPECT_EQ(board_->Grid().width(), board_->width() - 5);
  EXPECT_EQ(ui::ToGbk(board_->DetailToggle().toolTip()), "显示详细行情");
  QTest::mouseClick(&board_->DetailToggle(), Qt::LeftButton);
  EXPECT_TRUE(board_->DetailPanel().isVisible());
  EXPECT_EQ(board_->Grid().width(), board_->width() - 5 - 180);
}

// Every row the market tab's grid shows has a last price.
bool ShownRowsQuoted(const marketviews::CTQMarketView& tab) {
  const marketviews::CTQMarketGridCtrl& grid = tab.Grid();
  const int first = grid.rowAt(0);
  int last = grid.rowAt(grid.viewport()->height() - 1);
  if (last < 0) last = grid.model()->rowCount() - 1;
  if (first < 0) return tab.Rows().Rows().ShownRowCount() == 0;
  for (int row = first; row <= last; ++row) {
    if (tab.Rows().Rows().ShownText(row, marketviews::market_column::kLast).empty()) return false;
  }
  return true;
}

TEST_F(OptionBoard, AllFourExchangesShowAndEveryShownRowOfTheirTabsAndSeriesIsQuotedWithTheBoardOpen) {
  // The clock strip has an entry per exchange.
  ASSERT_TRUE(ui::testing::WaitUntil([&] {
    const std::string clocks = frame_->PaneText(shell::kClockPane);
    return clocks.find("上海") != std::string::npos && clocks.find("大连") != std::string::npos &&
           clocks.find("郑州") != std::string::npos && clocks.find("中金所") != std::string::npos;
  })) << frame_->PaneText(shell::kClockPane);

  // The board's picker lists every exchange with its series; each series
  // shown has every row quoted.
  std::vector<std::string> exchanges;
  for (const marketviews::OptionExchange& exchange : board_->Model().Map().Exchanges()) {
    if (!exchange.listed || exchange.series.empty()) continue;
    exchanges.push_back(exchange.abbreviation);
    for (const marketviews::OptionSeries& series : exchange.series) {
      board_->Picker().SetCurrentText(series.name);
      board_->ShowSelectedSeries();
      ASSERT_EQ(board_->Model().CurrentSeries(), series.name);
      EXPECT_TRUE(ui::testing::WaitUntil([&] { return AllQuoted(); })) << series.name;
    }
    ui::testing::SaveScreenshot(board_, "option_board_" + exchange.abbreviation);
  }
  EXPECT_EQ(exchanges, (std::vector<std::string>{"sfe", "dce", "czce", "cffex"}));

  // Every tab of the market window, with the board's series held as well:
  // the rows each tab shows are quoted, and the board keeps its quotes.
  QTabWidget* kinds = frame_->MarketTabs();
  for (int kind = 0; kind < kinds->count(); ++kind) {
    kinds->setCurrentIndex(kind);
    auto* view = dynamic_cast<marketviews::CQuentaraView*>(kinds->widget(kind));
    ASSERT_NE(view, nullptr);
    std::vector<std::string> titles;
    for (int tab = 0; tab < view->count(); ++tab) {
      view->setCurrentIndex(tab);
      const std::string title = ui::ToGbk(view->tabText(tab));
      titles.push_back(title);
      EXPECT_TRUE(ui::testing::WaitUntil([&] { return ShownRowsQuoted(*view->TabView(tab)); })) << kind << " " << title;
      ui::testing::SaveScreenshot(frame_, "market_tab_" + std::to_string(kind) + "_" + std::to_string(tab));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"上期所", "大商所", "郑商所", "中金所", "自选"}));
    for (const marketviews::OptionContract& option : Rows().Contracts()) {
      transport::QuoteRecord held;
      EXPECT_TRUE(quotes::TheQuoteObject().FindQuote(option.exchange, option.code, held)) << option.code;
    }
  }
}

TEST_F(OptionBoard, WhileTheQuoteConnectionIsDownTheBoardShowsItsQuotesStaleAndThenLiveAgain) {
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return AllQuoted(); }));
  EXPECT_FALSE(board_->Grid().ShowsStale());
  const std::uint16_t port = server_->Port();
  server_.reset();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return board_->Grid().ShowsStale(); }));
  ui::testing::SaveScreenshot(board_, "option_board_stale");

  simbackend::ServerOptions options;
  options.port = port;
  std::string error;
  server_ = simbackend::Server::Start(options, error);
  ASSERT_NE(server_, nullptr) << error;
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return !board_->Grid().ShowsStale(); }, std::chrono::seconds(30)));
  // The series' quotes come again: a volume moves.
  const std::string volume = Cell(0, option::kVolume);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return Cell(0, option::kVolume) != volume; }));
}

}  // namespace
