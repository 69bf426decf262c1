// The real program's main window against the simulated back end: the demo
// customer logged in through the dialog, the bars in their tab groups, the
// keys and menu checks of the bars, the market window once the contracts
// are ready, what the frame routes to the views that register (table
// changes, asynchronous answers, order results with the order form reset),
// the settings sheet cancelled, hiding and showing by hot key, lock and
// tray, and the shut-down in order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "client/shell_services.h"
#include "order_module/order_module.h"
#include "platform/ini_file.h"
#include "platform/message.h"
#include "shell/frame_routing.h"
#include "shell/testing/terminal_session.h"
#include "transport/request_queue.h"
#include "ui/context_menus.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "ui/testing/gui_test.h"
#include "view_host/order_form.h"

namespace {

namespace fs = std::filesystem;
using shell::CMainFrame;

// The terminal with its shut-down steps recorded.
class RecordingTerminal : public shell::CQuentaraApp {
 public:
  void Logout() override {
    steps.push_back("logout");
    CQuentaraApp::Logout();
  }
  void CloseConnections() override {
    steps.push_back("close connections");
    CQuentaraApp::CloseConnections();
  }
  void StopEngine() override {
    steps.push_back("stop engine");
    CQuentaraApp::StopEngine();
  }
  void StopOrderModule() override {
    steps.push_back("stop order module");
    CQuentaraApp::StopOrderModule();
  }
  void StopCommunication() override {
    steps.push_back("stop communication");
    CQuentaraApp::StopCommunication();
  }
  void CloseLog() override {
    steps.push_back("close log");
    CQuentaraApp::CloseLog();
  }

  std::vector<std::string> steps;
};

// The order dock's content as the order panel will register itself.
class StubOrderForm : public QLineEdit, public view_host::OrderForm {
 public:
  bool FillFromOrderRecord(const order_module::OrderRecord&) override { return true; }
  void ResetAfterOrder() override { ++resets; }
  void FocusFieldAfterOrder(int position) override { focused = position; }
  void ReloadContracts() override { ++reloads; }
  bool BuildOrderRecord(order_module::OrderRecord&, std::string&, bool) override { return true; }

  int resets = 0;
  int focused = -1;
  int reloads = 0;
};

const std::vector<std::string> kShutdownSteps{
    "logout", "close connections", "stop engine", "stop order module", "stop communication", "close log"};

struct Routed {
  std::vector<int> tables;
  std::vector<std::string> tags;
  int contractsReady = 0;
  int orderResults = 0;
};

class MainFrameSession : public shell::testing::TerminalSession {
 protected:
  // Registers the stub order form and receivers for the order dock.
  void RegisterViews(shell::CQuentaraApp& terminal) {
    terminal.Factories().SetBarFactory(shell::bar::kOrderDock, [this](QWidget*, const view_host::ViewContext& context) {
      form_ = new StubOrderForm;
      context.receivers->SetOrderForm(form_);
      for (const int table : {2, 3}) {
        context.receivers->AddTableReceiver(
            table, [this](const engine::TableChangeRecord& record) { routed_.tables.push_back(record.TableId()); });
      }
      context.receivers->SetAsyncReceiver(client::kDeleteOrderTag, [this](const transport::RequestRecord&) {
        routed_.tags.push_back(std::string(client::kDeleteOrderTag));
      });
      context.receivers->AddContractsReadyListener([this] { ++routed_.contractsReady; });
      context.receivers->AddOrderResultReceiver([this](const view_host::OrderResult&) { ++routed_.orderResults; });
      return form_;
    });
  }

  StubOrderForm* form_ = nullptr;
  Routed routed_;
};

TEST_F(MainFrameSession, LogsInShowsTheBarsInTheirGroupsRoutesToTheViewsAndClosesInOrder) {
  RecordingTerminal terminal;
  RegisterViews(terminal);
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  CMainFrame* frame = terminal.Frame();
  EXPECT_EQ(ui::ToGbk(frame->windowTitle()), "布伦纳克期权模拟交易终端[客户号：10001]");
  EXPECT_EQ(frame->BarCount(), 15);  // a trading customer has no account-status dock
  EXPECT_EQ(frame->BarContent(shell::bar::kOrderDock), form_);
  EXPECT_EQ(frame->TabGroupOf(shell::bar::kTrade), (std::vector<int>{shell::bar::kTrade, shell::bar::kOrder}));
  // The option board docks below the order dock, not as its tab.
  EXPECT_EQ(frame->TabGroupOf(shell::bar::kOrderDock), (std::vector<int>{shell::bar::kOrderDock}));
  EXPECT_EQ(frame->TabGroupOf(shell::bar::kOptionBoard), (std::vector<int>{shell::bar::kOptionBoard}));
  EXPECT_EQ(frame->SideOf(shell::bar::kOptionBoard), ui::DockSide::kLeft);
  const std::vector<int> bottom = frame->TabGroupOf(shell::bar::kOutput);
  EXPECT_EQ(bottom.size(), 11u);
  EXPECT_EQ(std::vector<int>(bottom.begin(), bottom.begin() + 4),
            (std::vector<int>{shell::bar::kOutput, shell::bar::kFund, shell::bar::kPosition, shell::bar::kContract}));
  for (const int front : {shell::bar::kTrade, shell::bar::kOrderDock, shell::bar::kOptionBoard, shell::bar::kOutput}) {
    EXPECT_TRUE(frame->IsBarInFront(front)) << front;
  }
  EXPECT_EQ(frame->PaneText(shell::kTradingStatePane).rfind("交易:", 0), 0u);
  EXPECT_TRUE(order_module::TheOrderModule().IsRunning());
  // The grids' sort and filter menu is there by name from the start.
  const std::unique_ptr<QMenu> filter = ui::TheContextMenus().Create("过滤菜单");
  ASSERT_NE(filter, nullptr);
  std::vector<std::pair<int, std::string>> items;
  for (const QAction* action : filter->actions()) items.emplace_back(ui::CommandOf(action), ui::ToGbk(action->text()));
  EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{
                       {61508, "&S升序"}, {61509, "&O降序"}, {61510, "&F设置过滤..."}, {61511, "&C清除过滤"}}));

  // The market gateway's line comes once the engine listens; the market
  // window once the contracts are in.
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "行情网关：已经连接。"));
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }));
  ASSERT_EQ(frame->MarketTabs()->count(), 2);
  EXPECT_EQ(ui::ToGbk(frame->MarketTabs()->tabText(0)), "期权合约");
  EXPECT_EQ(ui::ToGbk(frame->MarketTabs()->tabText(1)), "期货合约");
  EXPECT_EQ(ui::ToGbk(frame->MarketWindow()->windowTitle()), "普通行情");
  EXPECT_GE(routed_.contractsReady, 1);
  EXPECT_EQ(form_->reloads, routed_.contractsReady);
  EXPECT_NE(frame->PaneTip(shell::kQuoteStatePane), "");
  ui::testing::SaveScreenshot(frame, "main_frame");

  // F7 brings the order bar in front of the trade bar, then closes it, then
  // opens it again; its menu check follows.
  QAction* orderBar = frame->CommandAction(shell::command::kOrderBar);
  QTest::keyClick(frame, Qt::Key_F7);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame->IsBarInFront(shell::bar::kOrder); }));
  EXPECT_TRUE(orderBar->isChecked());
  QTest::keyClick(frame, Qt::Key_F7);
  EXPECT_FALSE(frame->IsBarOpen(shell::bar::kOrder));
  EXPECT_FALSE(orderBar->isChecked());
  QTest::keyClick(frame, Qt::Key_F7);
  EXPECT_TRUE(frame->IsBarOpen(shell::bar::kOrder));
  EXPECT_TRUE(orderBar->isChecked());
  frame->Bar(shell::bar::kFund)->close();
  EXPECT_FALSE(frame->CommandAction(shell::command::kFundBar)->isChecked());

  // A limit buy of one lot, as the order panel lists it: the order thread
  // sends it, the order table changes, and the result resets the form.
  const int changesBefore = static_cast<int>(routed_.tables.size());
  ASSERT_TRUE(shell::testing::SubmitDemoOrder(terminal));
  ASSERT_TRUE(shell::testing::WaitForOutputLine(*frame, "委托单发送"));
  EXPECT_TRUE(shell::testing::HasOutputLine(*frame, "[10001]买入|开仓|投机|1|"));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return form_->resets >= 1; }));
  EXPECT_EQ(form_->focused, 0);  // "OrderReturnCursorPos" 0: the contract
  EXPECT_EQ(routed_.orderResults, form_->resets);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return static_cast<int>(routed_.tables.size()) > changesBefore; }));
  EXPECT_EQ(std::count(routed_.tables.begin(), routed_.tables.end(), 3), 0);
  // Special orders (table 3) are shown by no bar: not routed.
  frame->OnTableChanged(engine::TableChangeRecord::Reload(3));
  EXPECT_EQ(std::count(routed_.tables.begin(), routed_.tables.end(), 3), 0);
  // A single cancel's answer reaches the view that asked.
  transport::RequestRecord cancel;
  EXPECT_TRUE(frame->OnAsyncRequestDone(cancel, client::kDeleteOrderTag));
  EXPECT_EQ(routed_.tags, std::vector<std::string>{std::string(client::kDeleteOrderTag)});

  // Cancelling the settings changes no file.
  const std::map<std::string, std::string> configBefore = shell::testing::ConfigFiles(folder_ / "Config");
  bool sheetSeen = false;
  ui::testing::WhenShown("CTQPropertySheet", [&](QWidget* sheet) {
    sheetSeen = true;
    ui::testing::SaveScreenshot(sheet, "settings_sheet");
    QTest::mouseClick(sheet->findChild<QPushButton*>("cancel"), Qt::LeftButton);
  });
  frame->RunCommand(shell::command::kSettings);
  EXPECT_TRUE(sheetSeen);
  EXPECT_EQ(shell::testing::ConfigFiles(folder_ / "Config"), configBefore);

  // Closing asks; "是" shuts down in order and keeps the layout.
  std::string question;
  ui::testing::WhenMessageBox(ui::Answer::kYes, [&](const std::string& text) { question = text; });
  frame->close();
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  EXPECT_EQ(question, "确定退出程序吗？");
  EXPECT_EQ(terminal.steps, kShutdownSteps);
  EXPECT_FALSE(order_module::TheOrderModule().IsRunning());
  // The frame took its wake from the result queue as it went: an item that
  // arrives now reaches nothing of it.
  while (transport::TheResultQueue().TakeNext()) {
  }
  ASSERT_TRUE(transport::TheResultQueue().Post(transport::CreateRequest("", 0, 0, "", 0)));
  ui::testing::Settle();
  EXPECT_NE(transport::TheResultQueue().TakeNext(), nullptr);
  ui::RegistryStore registry("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(registry.GetString("Settings", shell::kLayoutKey, "").rfind("qt1:", 0), 0u);
  EXPECT_EQ(registry.GetString("Settings", shell::kPlacementKey, "").rfind("qt1:", 0), 0u);
}

// The back end stops answering (its process stopped) while the terminal
// runs: quitting waits for the log-out a short while only, the window
// painting the progress in the status bar meanwhile, and keeps the layout.
// The market stands still: a fill pushed before the stop would have the
// engine ask the stopped back end for its fee rate on the GUI thread, which
// waits for the answer's time-out whether the terminal quits or not.
class QuitWhileStalled : public shell::testing::TerminalSession {
 protected:
  QuitWhileStalled() : TerminalSession(shell::testing::StillMarket()) {}
};

TEST_F(QuitWhileStalled, QuittingWhileTheBackEndDoesNotAnswerEndsWithinTheBoundAndKeepsTheLayout) {
  RecordingTerminal terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }));
  // The user's layout: the fund bar brought forward, then closed.
  frame->ToggleBar(shell::bar::kFund);
  frame->ToggleBar(shell::bar::kFund);
  server_->Pause();

  // What the status bar says whenever a timer fires while the program ends.
  std::vector<std::string> progress;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (terminal.Frame() == nullptr) return;
    progress.push_back(frame->PaneText(0));
    if (progress.size() == 1) ui::testing::SaveScreenshot(frame, "quitting_while_the_back_end_stalls");
  });
  ui::testing::WhenMessageBox(ui::Answer::kYes, [&](const std::string&) { watch.start(50); });
  QElapsedTimer quitting;
  quitting.start();
  frame->close();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  // The product waits for the log-out 2 s at most; a quit that waited for
  // the back end's answers would end only once they timed out (15 s each).
  EXPECT_LT(quitting.elapsed(), 15000);
  watch.stop();
  EXPECT_EQ(terminal.steps, kShutdownSteps);
  ASSERT_FALSE(progress.empty()) << "the timers ran while the log-out waited";
  EXPECT_EQ(progress.front(), shell::kQuittingText);
  const std::vector<simbackend::ReceivedRequest> received = server_->Requests();
  EXPECT_TRUE(std::none_of(received.begin(), received.end(), [](const simbackend::ReceivedRequest& request) {
    return request.function == 5461;
  })) << "the back end read nothing while stopped";
  ui::RegistryStore registry("Tolvane\\Brennark\\Quentara");
  EXPECT_EQ(registry.GetString("Settings", shell::kLayoutKey, "").rfind("qt1:", 0), 0u);
  server_->Resume();
}

TEST_F(MainFrameSession, TheHotKeyHidesAndRestoresAsTheTrayDoesAndTheLockAsksForThePassword) {
  const std::string sysParam = (folder_ / "Config" / "SysParam.ini").string();
  platform::WriteIniString(sysParam, "SysHotKey", "UseHotKey", "1");
  platform::WriteIniString(sysParam, "SysHotKey", "key", "81");
  platform::WriteIniString(sysParam, "SysHotKey", "Mod", "3");
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  CMainFrame* frame = terminal.Frame();
  // The offscreen platform is no X11 desktop: the output pane says so.
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame, "当前桌面不支持全局热键。"));

  frame->OnHotKey();
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kHiddenUnlocked);
  EXPECT_TRUE(frame->Tray().Added());
  EXPECT_EQ(frame->Tray().Tip().rfind("Pellora:", 0), 0u);
  EXPECT_TRUE(frame->isMinimized() || !frame->isVisible());
  // Back by the hot key: the icon goes and the window shows, no password.
  frame->OnHotKey();
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kShown);
  EXPECT_FALSE(frame->Tray().Added());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_FALSE(frame->isMinimized());

  // The lock: the tray brings it back only with the trading password.
  frame->RunCommand(shell::command::kLock);
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kHiddenLocked);
  std::string refusal;
  ui::testing::WhenShown("CIconRButtonResume", [&](QWidget* prompt) {
    auto* edit = ui::FindControl<QLineEdit>(prompt, 1238);
    QTest::keyClicks(edit, "000000");
    ui::testing::WhenMessageBox(ui::Answer::kOk, [&](const std::string& text) { refusal = text; });
    QTest::mouseClick(ui::FindControl<QPushButton>(prompt, 1239), Qt::LeftButton);
    edit->clear();
    QTest::keyClicks(edit, "111111");
    QTest::mouseClick(ui::FindControl<QPushButton>(prompt, 1239), Qt::LeftButton);
  });
  frame->RunCommand(shell::command::kTrayOpen);
  EXPECT_EQ(refusal, "交易密码不正确");
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kShown);
  EXPECT_FALSE(frame->Tray().Added());

  // The tray's close ends the program without asking.
  frame->RunCommand(shell::command::kTrayClose);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
  EXPECT_FALSE(order_module::TheOrderModule().IsRunning());
}

// Locked, with the main window shown by force as a desktop tool may map
// it: a click on its menu opens nothing, its keys reach no shortcut and no
// field (each brings the lock's window forward), and it does not close. A box the back end posts and a question
// asked meanwhile wait for the unlock, so that the lock's own window still
// takes the password; then they show, and the window takes input again.
TEST_F(MainFrameSession, WhileLockedNothingButTheLockTakesInputEvenWithTheWindowShownByForce) {
  shell::CQuentaraApp terminal;
  ASSERT_TRUE(shell::testing::StartLoggedIn(terminal));
  CMainFrame* frame = terminal.Frame();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame->MarketWindow() != nullptr; }));
  auto* field = frame->BarContent(shell::bar::kOrderDock)->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->clear();
  QMenuBar* menu = frame->menuBar();
  const QPoint systemMenu = menu->actionGeometry(menu->actions().front()).center();
  const auto actOnTheFrame = [&] {
    // As the desktop gives the window shown the keys.
    QApplication::setActiveWindow(frame);
    QTest::keyClick(frame, Qt::Key_F4);
    const bool closed = !frame->IsBarOpen(shell::bar::kOrderDock);
    if (closed) frame->RunCommand(shell::command::kOrderDock);
    QTest::keyClicks(field, "cu");
    const std::string typed = field->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, systemMenu);
    const bool menuOpened = QApplication::activePopupWidget() != nullptr;
    if (menuOpened) QApplication::activePopupWidget()->close();
    return std::tuple(menuOpened, closed, typed);
  };

  frame->RunCommand(shell::command::kLock);
  ASSERT_EQ(frame->HideStateNow(), shell::WindowState::kHiddenLocked);
  QWidget* lock = frame->LockWindowShown();
  ASSERT_NE(lock, nullptr);
  frame->show();
  ui::testing::Settle();
  EXPECT_EQ(actOnTheFrame(), std::tuple(false, false, std::string()));
  // What was refused brought the lock forward, to take the password.
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return lock->isActiveWindow(); }));
  frame->close();
  ui::testing::Settle();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(ui::testing::ShownMessageBox(), nullptr) << "no question to quit either";
  ui::testing::SaveScreenshot(std::vector<QWidget*>{frame, lock}, "locked_with_the_window_shown_by_force");

  // The back end's box, and a message asked for on the way: neither shows
  // while locked, and the lock's window takes the password meanwhile.
  frame->PostMessageBox("风控提示：请注意持仓风险");
  bool answered = false;
  bool shownWhileLocked = true;
  std::vector<std::string> seen;
  ui::testing::WhenMessageBoxes(ui::Answer::kOk, [&](const std::string& text) { seen.push_back(text); });
  ui::testing::WhenShown("CIconRButtonResume", [&](QWidget* prompt) {
    QTest::keyClicks(ui::FindControl<QLineEdit>(prompt, 1238), "111111");
    QTest::mouseClick(ui::FindControl<QPushButton>(prompt, 1239), Qt::LeftButton);
  });
  QMetaObject::invokeMethod(
      frame,
      [&] {
        platform::ShowMessage("条件单已触发。");
        answered = true;
      },
      Qt::QueuedConnection);
  // Runs while the message waits.
  QMetaObject::invokeMethod(
      frame,
      [&] {
        shownWhileLocked = ui::testing::ShownMessageBox() != nullptr;
        QTest::mouseClick(lock->findChild<QPushButton*>("unlock"), Qt::LeftButton);
      },
      Qt::QueuedConnection);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return answered && seen.size() == 2; }));
  ui::testing::CancelWatches();
  EXPECT_FALSE(shownWhileLocked);
  EXPECT_EQ(frame->HideStateNow(), shell::WindowState::kShown);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"风控提示：请注意持仓风险", "条件单已触发。"}));

  EXPECT_EQ(actOnTheFrame(), std::tuple(true, true, std::string("cu")));
  frame->CloseFromTray();
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return terminal.Frame() == nullptr; }));
}

}  // namespace
