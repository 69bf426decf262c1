// The terminal's main window: menu, status panes, the bars in their tab
// groups around the market window, the three timers (exchange clock, the
// 10 ms queue pump, the output lines), hiding to the tray with the lock,
// the hot key, the looks, the routing of what the back end, the engine and
// the order module hand the views, the back end's message boxes, and the
// shut-down on close.
//
// Its sources by job: main_frame.cpp (the frame, its timers and what it
// routes), main_frame_bars.cpp (the bar table, the menus and their
// commands), main_frame_tray.cpp (hiding to the tray and the lock) and
// main_frame_quit.cpp (quitting).
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/settings_registry.h"
#include "engine/table_change_record.h"
#include "shell/exchange_clock.h"
#include "shell/hide_state.h"
#include "shell/output_lines.h"
#include "shell/settings_areas.h"
#include "shell/views/guide_viewer.h"
#include "shell/views/output_pane.h"
#include "ui/docking_frame.h"
#include "ui/global_hot_key.h"
#include "ui/input_gate.h"
#include "ui/message_box.h"
#include "ui/registry_store.h"
#include "ui/screen_layouts.h"
#include "ui/sound_service.h"
#include "ui/status_panes.h"
#include "ui/tray_icon.h"
#include "view_host/view_context.h"
#include "view_host/view_factories.h"
#include "view_host/view_receivers.h"

namespace shell {

namespace command {
inline constexpr int kChangePassword = 32852;
inline constexpr int kLock = 32854;
inline constexpr int kExit = 57665;
inline constexpr int kOptionBoard = 32908;
inline constexpr int kOutputBar = 32873;
inline constexpr int kStatusBar = 59393;
inline constexpr int kOrderDock = 32855;
inline constexpr int kSettings = 32857;
inline constexpr int kFundBar = 32861;
inline constexpr int kOrderBar = 32862;
inline constexpr int kTradeBar = 32863;
inline constexpr int kPositionBar = 32864;
inline constexpr int kContractBar = 32865;
inline constexpr int kHelp = 32860;
inline constexpr int kLogFolder = 32858;
inline constexpr int kCheckUpdate = 32859;
inline constexpr int kAbout = 57664;
inline constexpr int kMarketArea = 32817;
inline constexpr int kAccountStatusDock = 32896;
inline constexpr int kFundAllocateDock = 32897;
inline constexpr int kCheckInToCtp = 32889;
inline constexpr int kTabbedDocument = 32874;
inline constexpr int kNewVerticalTabGroup = 32875;
inline constexpr int kNewHorizontalTabGroup = 32876;
inline constexpr int kMoveToNextTabGroup = 32877;
inline constexpr int kMoveToPreviousTabGroup = 32878;
inline constexpr int kTrayOpen = 1236;
inline constexpr int kTrayClose = 1237;
}  // namespace command

// The bars by id.
namespace bar {
inline constexpr int kTrade = 32863;
inline constexpr int kOrder = 32862;
inline constexpr int kOutput = 32873;
inline constexpr int kFund = 32861;
inline constexpr int kPosition = 32864;
inline constexpr int kContract = 32865;
inline constexpr int kOptionBoard = 32908;
inline constexpr int kOrderDock = 142;
inline constexpr int kStatement = 166;
inline constexpr int kFundInOut = 167;
inline constexpr int kNoticeBoard = 168;
inline constexpr int kAbout = 100;
inline constexpr int kAccountStatus = 179;
inline constexpr int kFundAllocate = 178;
inline constexpr int kAbandonableOptions = 181;
inline constexpr int kExercisableOptions = 183;
inline constexpr int kExerciseOrders = 185;
// The market window while it is a bar rather than a tabbed document.
inline constexpr int kMarketDocument = 127;
}  // namespace bar

// The query docks, whose content is the form view their caption names.
bool IsQueryDock(int barId);

inline constexpr int kClockPane = 59142;
inline constexpr int kOutputBarId = bar::kOutput;
inline constexpr const char* kFrameSettingsSection = "Settings";
inline constexpr const char* kLayoutKey = "MainFrameLayout";
inline constexpr const char* kPlacementKey = "MainFramePlacement";
// The status bar's text while the program ends.
inline constexpr const char* kQuittingText = "正在退出系统，请稍候……";

// What the frame works with; everything outlives it.
struct FrameContext {
  ShellSettings* settings = nullptr;
  client::ConfigRegistry* registry = nullptr;
  ui::RegistryStore* registryStore = nullptr;
  PendingOutputLines* output = nullptr;
  ExchangeClockStrip* clocks = nullptr;
  ClockSources clockSources;
  ui::SoundService* sounds = nullptr;
  std::string customerNo;
  std::string customerName;
  // The trading password of the account on connection slot 0 as it is now,
  // which unlocks the locked window.
  std::function<std::string()> password;
  // One item of the result and push queue; false when it is to rest.
  std::function<bool()> processReceiveQueue;
  // Installs the call that the result queue makes, on the posting thread,
  // when items arrive at a queue the pump had emptied; an empty call
  // uninstalls it, after which it no longer runs. May be empty: the timer
  // alone drains the queue.
  std::function<void(std::function<void()>)> watchArrivals;
  std::function<void()> deliverOrderResults;
  // The shut-down steps of the running parts (log-out to the log).
  std::function<void()> shutdown;
  // Runs with the exchange clock, every second until the shut-down; may be
  // empty.
  std::function<void()> everySecond;
  // Handed to every bar and view (the frame fills in its receivers).
  view_host::ViewContext views;
  // The modules' bar and market-tab factories; may be null.
  const view_host::ViewFactories* factories = nullptr;
};

class CMainFrame : public ui::DockingFrame {
 public:
  explicit CMainFrame(FrameContext context);
  ~CMainFrame() override;

  // Status pane text (and its tip) by pane id.
  void SetPaneText(int paneId, const std::string& text, bool withTip);
  std::string PaneText(int paneId) const;
  std::string PaneTip(int paneId) const;
  COutputViewBar* OutputList() const { return outputList_; }
  // The market window and its tabs; null before the contracts are ready.
  QMdiSubWindow* MarketWindow() const { return marketWindow_; }
  QTabWidget* MarketTabs() const { return marketTabs_; }
  view_host::ViewReceivers& Receivers() { return receivers_; }
  const view_host::ViewContext& Views() const { return context_.views; }

  // What the back-end client, the engine and the order module hand the
  // frame, routed to the views.
  void OnContractsReady();
  void OnTableChanged(const engine::TableChangeRecord& record);
  bool OnAsyncRequestDone(const transport::RequestRecord& record, std::string_view handlerTag);
  // An OK box that stands without holding the queue pump (the back end's
  // message boxes, order results): texts posted meanwhile show in turn.
  void PostMessageBox(std::string_view text, ui::BoxIcon icon = ui::BoxIcon::kNone);
  // After an order-module result's lines and box: the order form is reset
  // and focused by the settings, then the views that asked get the result.
  void AfterOrderResult(const view_host::OrderResult& result);

  // Moves the waiting output lines into the list now (the 100 ms timer).
  void DrainOutputLines();

  int LookId() const { return lookId_; }
  void SetLook(int lookId);
  // Registers the hide hot key from the settings; why not, when it failed
  // (also said in the output pane).
  std::string RegisterHotKey();

  // The menu command's action (null for none), and running a command as
  // its menu item, key or tray item does.
  QAction* CommandAction(int commandId) const;
  void RunCommand(int commandId);
  // The menu of the document tabs (and of the market bar's caption), as
  // it was shown last.
  QMenu* DocumentTabMenu() const { return tabMenu_; }

  // Hiding and showing again: the lock command, the hot key, the tray.
  void OnHotKey();
  void RestoreFromTray();
  // The tray menu's close: shut down without asking.
  void CloseFromTray();
  // A desktop's log-out or shut-down (SIGTERM, SIGHUP): the dialogs and
  // menus open are closed, then the program shuts down without asking and
  // its event loops end; the program destroys the frame after them.
  void QuitWithoutAsking();
  bool ShutDown() const { return shutDown_; }
  WindowState HideStateNow() const { return hideState_.State(); }
  const ui::TrayIcon& Tray() const { return *tray_; }
  // The window the locked terminal shows where there is no notification
  // area; null before the first such lock.
  QWidget* LockWindowShown() const;
  // Returns once the terminal is not locked; false when it shut down
  // meanwhile. A box asked for while locked waits for the unlock: nothing
  // but the lock takes input then, and nobody who finds the screen answers
  // the question.
  bool WaitWhileLocked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The first show puts the keys where an order starts.
  void showEvent(QShowEvent* event) override;
  // The menu the allowed items leave (TabMenuItems), when they leave more
  // than one item; nothing otherwise.
  void OnDocumentTabMenu(QPoint global, unsigned allowedItems) override;
  // The way back into the tabs.
  void OnDocumentBarMenu(QPoint global, int barId) override;

 private:
  // The layout and place for the screen the frame shows on; a stored
  // layout that cannot be used is named.
  void RestoreLayout();
  void BuildMenu();
  void BuildBars();
  void BuildDocumentTabMenu();
  // The menu of these commands, in order; `isDocument` is the check mark
  // of the tabbed document.
  void PopUpDocumentMenu(QPoint global, const std::vector<int>& items, bool isDocument);
  void ToggleMarketDocument();
  QWidget* MakeBarContent(const ui::BarLayout& spec);
  void AddBarCommand(QMenu* menu, int commandId, int barId, std::string_view text, const char* key = nullptr);
  void PumpQueue();
  // On the GUI thread, after items arrived: drains the queue as soon as the
  // spacing between woken drains allows.
  void OnItemsArrived();
  // The tray icon's menu and the icon, shown while the frame is hidden.
  void BuildTray();
  // The password prompt of the unlock; true when it was right.
  bool AskUnlock();
  // The lock hides everything; without a notification area the hot key
  // only minimises, since the hot key itself brings the window back.
  void HideToTray(bool locked);
  void ShowFromTray();
  // The lock's gate goes, and the questions that waited for the unlock go
  // on.
  void EndLock();
  void FinishShutdown();
  // What the user arranged is kept for the screen the frame shows on.
  void KeepLayout();
  // One alert per line type of the batch: a burst sounds once, not once a
  // line.
  void PlayAlerts(const std::vector<OutputLine>& lines);
  void CreateMarketWindow();
  // The order form's first field takes the focus when the order dock is in
  // front; false otherwise.
  bool FocusOrderForm();

  FrameContext context_;
  view_host::ViewReceivers receivers_;
  ui::StatusPanes* status_ = nullptr;
  COutputViewBar* outputList_ = nullptr;
  QMdiSubWindow* marketWindow_ = nullptr;
  QTabWidget* marketTabs_ = nullptr;
  std::map<int, QAction*> commands_;
  QMenu* tabMenu_ = nullptr;
  QTimer clockTimer_;
  QTimer pumpTimer_;
  // The drain that arriving items asked for, and when the last drain ended.
  QTimer wakeTimer_;
  QElapsedTimer sinceDrain_;
  QTimer outputTimer_;
  bool pumping_ = false;
  bool shutDown_ = false;         // the shut-down began
  bool shutdownRunning_ = false;  // and has not ended yet
  bool startFocusPlaced_ = false;
  int lookId_;
  HideState hideState_;
  ui::GlobalHotKey hotKey_;
  ui::ScreenLayouts screenLayouts_;
  // The layout stored could not be used: the session's is saved.
  bool storedLayoutUnusable_ = false;
  std::unique_ptr<QMenu> trayMenu_;
  std::unique_ptr<ui::TrayIcon> tray_;
  std::unique_ptr<QWidget> lockWindow_;
  // Stands while locked: input reaches only the lock (its window, the tray
  // menu, the password prompt).
  std::unique_ptr<ui::InputGate> lockGate_;
  // The loops of WaitWhileLocked, ended by the unlock or the shut-down.
  std::vector<QEventLoop*> lockWaits_;
  GuideViewer guide_{this};
  ui::MessageBoxQueue boxes_{this};
};

}  // namespace shell
