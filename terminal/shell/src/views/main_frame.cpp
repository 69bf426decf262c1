#include "shell/views/main_frame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "client/push_dispatch.h"
#include "client/shell_services.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/whole_file.h"
#include "program_title.h"
#include "shell/frame_routing.h"
#include "shell/views/account_dialogs.h"
#include "shell/views/dockable_query.h"
#include "shell/views/lock_window.h"
#include "shell/views/settings_sheet.h"
#include "shell/views/unlock_prompt.h"
#include "ui/auto_hide_bars.h"
#include "ui/context_menus.h"
#include "ui/gbk_text.h"
#include "ui/looks.h"
#include "ui/message_box.h"
#include "ui/quit_signals.h"
#include "view_host/order_form.h"

namespace shell {
namespace {

// The bars: id, caption, size, side. Bars of one side dock together as tabs
// in this order, the first in front, unless one keeps a group of its own.
const ui::BarLayout kBars[] = {
    {bar::kOrderDock, "普通下单", 1800, 200, ui::DockSide::kLeft},
    {bar::kOutput, "信息输出", 200, 100, ui::DockSide::kBottom},
    {bar::kTrade, "成交", 300, 200, ui::DockSide::kRight},
    {bar::kOrder, "委托", 300, 200, ui::DockSide::kRight},
    {bar::kFund, "资金", 200, 100, ui::DockSide::kBottom},
    {bar::kPosition, "持仓", 200, 100, ui::DockSide::kBottom},
    {bar::kContract, "合约", 200, 100, ui::DockSide::kBottom},
    {bar::kAbandonableOptions, "可放弃执行现货期权", 1800, 200, ui::DockSide::kBottom},
    {bar::kExercisableOptions, "可申请执行商品期权", 900, 1300, ui::DockSide::kBottom},
    {bar::kExerciseOrders, "商品期权申请委托单", 800, 1000, ui::DockSide::kBottom},
    // Below the order dock, not its tab: prices clicked on the board fill
    // the order form, which stays in sight.
    {bar::kOptionBoard, "期权T型报价", 500, 500, ui::DockSide::kLeft, true},
    {bar::kStatement, "结算单", 1800, 200, ui::DockSide::kBottom},
    {bar::kFundInOut, "出入金", 1800, 200, ui::DockSide::kBottom},
    {bar::kNoticeBoard, "公告板", 1800, 200, ui::DockSide::kBottom},
    {bar::kAbout, "关于Quentara", 1800, 200, ui::DockSide::kBottom},
    {bar::kAccountStatus, "帐号状态设置", 1800, 200, ui::DockSide::kBottom},
    {bar::kFundAllocate, "资金管理", 1800, 200, ui::DockSide::kBottom},
};

// The docks of a management login only.
bool IsManagementDock(int barId) { return barId == bar::kAccountStatus || barId == bar::kFundAllocate; }

const char* const kLookNames[] = {
    "Office 2000",        "Office XP",          "Office 2003",          "Visual Studio 2005", "Windows XP",
    "Office 2007 (蓝色)", "Office 2007 (黑色)", "Office 2007 (水绿色)", "Office 2007 (银色)", "Visual Studio 2008",
    "Visual Studio 2010", "Office 2010 (蓝色)", "Office 2010 (黑色)",   "Office 2010 (银色)"};

// The screen's room when it is large enough for the default layout.
std::optional<QSize> RoomyScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  const QSize available = screen->availableSize();
  return available.width() >= 1280 && available.height() >= 700 ? std::optional<QSize>(available) : std::nullopt;
}

// A frame without a saved placement fills such a screen, so that the
// default layout is made for the room the trader has; else 1280 x 800.
QSize DefaultFrameSize() { return RoomyScreen().value_or(QSize(1280, 800)); }

// The size of the screen the frame shows on (its placement's).
ui::ScreenSize ScreenSizeOf(const QWidget& frame) {
  const QScreen* screen = frame.screen();
  return screen == nullptr ? ui::ScreenSize{} : ui::ScreenSize{screen->size().width(), screen->size().height()};
}

std::string FrameTitle(bool institution, const std::string& customerNo) {
  const std::string title =
      (institution ? "机构监控管理终端[客户号：" : "布伦纳克期权模拟交易终端[客户号：") + customerNo + "]";
  return title.substr(0, platform::GbkFitLength(title, 127));
}

// The market window's frame: it cannot be closed.
class FixedSubWindow : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

bool IsQueryDock(int barId) {
  switch (barId) {
    case bar::kStatement:
    case bar::kFundInOut:
    case bar::kNoticeBoard:
    case bar::kAbout:
    case bar::kAccountStatus:
    case bar::kFundAllocate:
    case bar::kAbandonableOptions:
    case bar::kExercisableOptions:
    case bar::kExerciseOrders: return true;
    default: return false;
  }
}

CMainFrame::CMainFrame(FrameContext context)
    : ui::DockingFrame(FrameTitle(context.views.IsInstitution(), context.customerNo), DefaultFrameSize()),
      context_(std::move(context)),
      lookId_(context_.registryStore->GetInt(kFrameSettingsSection, "ApplicationLook", ui::kDefaultLookId)),
      hideState_([this] {
        QWidget* owner = LockWindowShown();
        UnlockPrompt prompt(owner != nullptr ? owner : this, context_.password);
        if (lockGate_ != nullptr) lockGate_->LetThrough(&prompt);
        return prompt.exec() == QDialog::Accepted;
      }),
      hotKey_([this] { OnHotKey(); }),
      screenLayouts_(*context_.registryStore, kFrameSettingsSection, kLayoutKey, kPlacementKey) {
  setObjectName("CMainFrame");
  setAttribute(Qt::WA_DeleteOnClose);
  context_.views.receivers = &receivers_;
  // Batch cancels are answered in the output pane unless a view takes them.
  receivers_.SetAsyncReceiver(client::kDeleteAllOrderTag, [this](const transport::RequestRecord& record) {
    for (const std::string& line : CancelResultLines(record)) {
      context_.output->PushOutputLine(client::kCancelLine, StampOutputLine(platform::LocalNow(), line));
    }
  });
  BuildMenu();
  status_ = new ui::StatusPanes(this, {{0, -1, ""},
                                       {kClockPane, 396, std::string(kClockPaneInitialText)},
                                       {kTradingStatePane, 90, "交易:正常"},
                                       {kQuoteStatePane, 90, "行情:正常"}});
  setStatusBar(status_);
  BuildBars();
  SetLook(ui::IsLookId(lookId_) ? lookId_ : ui::kDefaultLookId);
  RestoreLayout();

  trayMenu_ = std::make_unique<QMenu>();
  QObject::connect(ui::AddCommand(trayMenu_.get(), command::kTrayOpen, "打开Quentara(&O)"), &QAction::triggered, this,
                   [this] { RestoreFromTray(); });
  QObject::connect(ui::AddCommand(trayMenu_.get(), command::kTrayClose, "关闭Quentara(&C)"), &QAction::triggered, this,
                   [this] { CloseFromTray(); });
  tray_ = std::make_unique<ui::TrayIcon>(trayMenu_.get(), [this] { RestoreFromTray(); });
  RegisterHotKey();

  QObject::connect(&clockTimer_, &QTimer::timeout, this, [this] {
    const std::string text = context_.clocks->FormatExchangeClockText(platform::LocalNow());
    if (context_.clocks->Built()) SetPaneText(kClockPane, text, false);
    if (!shutDown_ && context_.everySecond) context_.everySecond();
  });
  QObject::connect(&pumpTimer_, &QTimer::timeout, this, [this] { PumpQueue(); });
  wakeTimer_.setSingleShot(true);
  QObject::connect(&wakeTimer_, &QTimer::timeout, this, [this] { PumpQueue(); });
  sinceDrain_.start();
  if (context_.watchArrivals) {
    // Runs on the posting thread: it only posts the wake to this frame,
    // which uninstalls it before it goes.
    context_.watchArrivals([this] {
      QMetaObject::invokeMethod(
          this, [this] { OnItemsArrived(); }, Qt::QueuedConnection);
    });
  }
  QObject::connect(&outputTimer_, &QTimer::timeout, this, [this] { DrainOutputLines(); });
  clockTimer_.start(1000);
  pumpTimer_.start(10);
  outputTimer_.start(100);
}

CMainFrame::~CMainFrame() { FinishShutdown(); }

// The place saved last shows the frame on its screen, where that screen's
// own place and layout come back: the user's arrangement there as it was,
// else the last one the user made, fitted (FitRestoredLayout).
void CMainFrame::RestoreLayout() {
  const std::string lastPlacement = screenLayouts_.LastPlacement();
  // The first time the frame fills the screen, as its default layout does;
  // so it does where the toolkit refuses a place saved on a screen of
  // another width.
  if (!LoadPlacement(lastPlacement) && RoomyScreen()) setWindowState(windowState() | Qt::WindowMaximized);
  const ui::FrameLayout stored = screenLayouts_.For(ScreenSizeOf(*this));
  if (stored.placement != lastPlacement) LoadPlacement(stored.placement);
  storedLayoutUnusable_ = !stored.layout.empty() &&
                          !LoadLayout(stored.layout, stored.layoutOwn ? SavedOn::kThisScreen : SavedOn::kAnotherScreen);
  if (storedLayoutUnusable_) {
    platform::NoteFileFault(std::string(ui::kRegistryFileTitle) + " " + context_.registryStore->FilePath() +
                            " 中保存的窗口布局无法读取，本次使用默认布局，退出时保存新的布局。");
  }
}

void CMainFrame::AddBarCommand(QMenu* menu, int commandId, int barId, std::string_view text, const char* key) {
  QAction* action = ui::AddCommand(menu, commandId, text);
  action->setCheckable(true);
  if (key != nullptr) action->setShortcut(QKeySequence(key));
  commands_[commandId] = action;
  action->setProperty("bar", barId);
}

void CMainFrame::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");
  QMenu* system = bar->addMenu(ui::FromGbk("系统(&S)"));
  for (const auto& [id, text] : {std::pair{command::kChangePassword, "修改密码(&C)"},
                                 std::pair{command::kLock, "锁屏(&L)"}, std::pair{command::kSettings, "设置(&C)"}}) {
    commands_[id] = ui::AddCommand(system, id, text);
  }
  system->addSeparator();
  commands_[command::kExit] = ui::AddCommand(system, command::kExit, "退出(&X)");

  QMenu* view = bar->addMenu(ui::FromGbk("视图(&V)"));
  AddBarCommand(view, command::kOrderDock, bar::kOrderDock, "普通下单", "F4");
  AddBarCommand(view, command::kFundBar, bar::kFund, "资金", "F6");
  AddBarCommand(view, command::kOrderBar, bar::kOrder, "委托", "F7");
  AddBarCommand(view, command::kTradeBar, bar::kTrade, "成交", "F8");
  AddBarCommand(view, command::kPositionBar, bar::kPosition, "持仓", "F9");
  AddBarCommand(view, command::kContractBar, bar::kContract, "合约(&C)");
  AddBarCommand(view, command::kOptionBoard, bar::kOptionBoard, "期权T型报价");
  view->addSeparator();
  AddBarCommand(view, 32868, bar::kFundInOut, "出入金(&O)");
  AddBarCommand(view, 32869, bar::kStatement, "结算单(&S)");
  AddBarCommand(view, 32870, bar::kNoticeBoard, "公告板(&B)");
  AddBarCommand(view, 32898, bar::kAbandonableOptions, "可放弃执行现货期权查询");
  AddBarCommand(view, 32906, bar::kExercisableOptions, "可申请执行商品期权查询");
  AddBarCommand(view, 32907, bar::kExerciseOrders, "商品期权申请委托单查询");
  view->addSeparator();
  AddBarCommand(view, command::kOutputBar, bar::kOutput, "信息输出栏", "F2");
  QAction* status = ui::AddCommand(view, command::kStatusBar, "状态栏(&S)");
  status->setCheckable(true);
  status->setChecked(true);
  commands_[command::kStatusBar] = status;
  QAction* market = ui::AddCommand(view, command::kMarketArea, "行情区");
  market->setShortcut(QKeySequence("F3"));
  market->setCheckable(true);
  market->setChecked(true);
  commands_[command::kMarketArea] = market;
  // A manager's docks: in the menu of a management login only.
  const bool manager = context_.views.IsInstitution();
  view->addSeparator()->setVisible(manager);
  AddBarCommand(view, command::kAccountStatusDock, bar::kAccountStatus, "帐号状态设置");
  AddBarCommand(view, command::kFundAllocateDock, bar::kFundAllocate, "资金管理");
  commands_[command::kAccountStatusDock]->setVisible(manager);
  commands_[command::kFundAllocateDock]->setVisible(manager);
  // The CTP check-in has no menu item, only its command.
  auto* checkIn = new QAction(this);
  checkIn->setData(command::kCheckInToCtp);
  commands_[command::kCheckInToCtp] = checkIn;

  QMenu* looks = bar->addMenu(ui::FromGbk("外观(&L)"));
  auto* lookGroup = new QActionGroup(this);
  for (int id = ui::kFirstLookId; id <= ui::kLastLookId; ++id) {
    QAction* action = ui::AddCommand(looks, id, kLookNames[id - ui::kFirstLookId]);
    action->setCheckable(true);
    lookGroup->addAction(action);
    commands_[id] = action;
  }

  QMenu* help = bar->addMenu(ui::FromGbk("帮助(&H)"));
  commands_[command::kHelp] = ui::AddCommand(help, command::kHelp, "帮助");
  commands_[command::kHelp]->setShortcut(QKeySequence("F1"));
  commands_[command::kLogFolder] = ui::AddCommand(help, command::kLogFolder, "打开日志目录(&D)");
  commands_[command::kCheckUpdate] = ui::AddCommand(help, command::kCheckUpdate, "检查更新(&U)");
  help->addSeparator();
  AddBarCommand(help, command::kAbout, bar::kAbout, "关于 Quentara(&A)...");

  BuildDocumentTabMenu();
  // No handler: these stay disabled.
  commands_[command::kCheckUpdate]->setEnabled(false);
  for (const auto& [id, action] : commands_) {
    action->setShortcutContext(Qt::ApplicationShortcut);
    if (action->parent() == this) addAction(action);
    QObject::connect(action, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
  }
}

void CMainFrame::BuildDocumentTabMenu() {
  tabMenu_ = new QMenu(this);
  tabMenu_->setObjectName("documentTabMenu");
  for (const auto& [id, text] : {std::pair{command::kTabbedDocument, "&T选项卡式文档"},
                                 std::pair{command::kNewVerticalTabGroup, "&H新建垂直选项卡组"},
                                 std::pair{command::kNewHorizontalTabGroup, "&V新建水平选项卡组"},
                                 std::pair{command::kMoveToNextTabGroup, "&N移到下一个选项卡组"},
                                 std::pair{command::kMoveToPreviousTabGroup, "&P移到上一个选项卡组"}}) {
    commands_[id] = ui::AddCommand(tabMenu_, id, text);
    // The frame keeps the items: each showing of the menu takes those it
    // offers.
    commands_[id]->setParent(this);
  }
  commands_[command::kTabbedDocument]->setCheckable(true);
}

void CMainFrame::PopUpDocumentMenu(QPoint global, const std::vector<int>& items, bool isDocument) {
  tabMenu_->clear();
  for (const int id : items) {
    const auto found = commands_.find(id);
    if (found == commands_.end()) continue;
    tabMenu_->addAction(found->second);
    if (id == command::kTabbedDocument && id != items.back()) tabMenu_->addSeparator();
  }
  commands_[command::kTabbedDocument]->setChecked(isDocument);
  tabMenu_->popup(global);
}

void CMainFrame::OnDocumentTabMenu(QPoint global, unsigned allowedItems) {
  const std::vector<int> items = TabMenuItems(false, allowedItems);
  if (ShowTabMenu(items)) PopUpDocumentMenu(global, items, true);
}

void CMainFrame::OnDocumentBarMenu(QPoint global, int) { PopUpDocumentMenu(global, {command::kTabbedDocument}, false); }

void CMainFrame::ToggleMarketDocument() {
  if (IsDocumentBar(bar::kMarketDocument)) {
    BarToDocument(bar::kMarketDocument);
  } else if (Centre()->currentSubWindow() == marketWindow_) {
    DocumentToBar({bar::kMarketDocument, "普通行情", 600, 400, ui::DockSide::kRight});
  }
}

QWidget* CMainFrame::MakeBarContent(const ui::BarLayout& spec) {
  if (spec.id == kOutputBarId) {
    auto* holder = new QWidget;
    outputList_ = new COutputViewBar(holder);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(outputList_);
    return holder;
  }
  if (IsQueryDock(spec.id)) return new CTqDockableQuery(spec.caption, context_.factories, context_.views);
  QWidget* content =
      context_.factories == nullptr ? nullptr : context_.factories->CreateBarContent(spec.id, this, context_.views);
  if (content == nullptr) {
    // The module that fills this bar is not there: an empty pane in its place.
    content = new QWidget;
    content->setObjectName(ui::FromGbk(spec.caption));
  }
  return content;
}

void CMainFrame::BuildBars() {
  for (const ui::BarLayout& spec : kBars) {
    if (IsManagementDock(spec.id) && !context_.views.IsInstitution()) continue;
    AddBar(spec, MakeBarContent(spec));
  }
  FinishDefaultLayout();
  // A bar's menu check follows whether it is open.
  for (const auto& [id, action] : commands_) {
    const int barId = action->property("bar").toInt();
    if (barId == 0) continue;
    QDockWidget* dock = Bar(barId);
    action->setEnabled(dock != nullptr);
    if (dock == nullptr) continue;
    action->setChecked(!dock->isHidden());
    // A bar pinned to its edge hides its dock but stays open.
    QObject::connect(dock->toggleViewAction(), &QAction::toggled, action, [action, dock](bool visible) {
      action->setChecked(visible || ui::AutoHideBars::IsPinnedDock(*dock));
    });
  }
}

void CMainFrame::SetPaneText(int paneId, const std::string& text, bool withTip) {
  status_->SetPaneText(paneId, text);
  if (withTip) status_->SetPaneTip(paneId, text);
}

std::string CMainFrame::PaneText(int paneId) const { return status_->PaneText(paneId); }
std::string CMainFrame::PaneTip(int paneId) const { return status_->PaneTip(paneId); }

void CMainFrame::PumpQueue() {
  // A modal loop inside the pump (a question of a view) runs this timer
  // again: the inner tick leaves the queue to the outer one.
  if (pumping_ || shutDown_) return;
  pumping_ = true;
  while (context_.processReceiveQueue()) {
  }
  context_.deliverOrderResults();
  pumping_ = false;
  sinceDrain_.restart();
}

void CMainFrame::OnItemsArrived() {
  if (pumping_ || shutDown_ || wakeTimer_.isActive()) return;
  const qint64 spacing = client::kWokenDrainSpacing.count();
  wakeTimer_.start(static_cast<int>(std::max<qint64>(0, spacing - sinceDrain_.elapsed())));
}

void CMainFrame::DrainOutputLines() {
  if (outputList_ == nullptr) return;
  OutputBatch batch = context_.output->TakeAll();
  if (batch.dropped > 0) {
    batch.lines.push_back(
        {StampOutputLine(platform::LocalNow(), DroppedLinesText(batch.dropped)), client::kNoticeLine});
  }
  if (batch.lines.empty()) return;
  outputList_->Append(batch.lines);
  PlayAlerts(batch.lines);
  status_->SetPaneText(0, StatusTextOf(batch.lines.back().text));
}

void CMainFrame::PlayAlerts(const std::vector<OutputLine>& lines) {
  std::vector<int> sounded;
  for (const OutputLine& line : lines) {
    if (std::find(sounded.begin(), sounded.end(), line.type) != sounded.end()) continue;
    sounded.push_back(line.type);
    const Alert alert = AlertFor(context_.settings->records.voice, line.type);
    if (alert.kind == Alert::kBeep) QApplication::beep();
    if (alert.kind == Alert::kSoundFile) context_.sounds->PlayFile(alert.soundFile);
  }
}

void CMainFrame::CreateMarketWindow() {
  marketTabs_ = new QTabWidget;
  marketTabs_->setObjectName("CQuentaraTabView");
  marketTabs_->setTabPosition(QTabWidget::North);
  for (const auto& [kind, caption] :
       {std::pair{view_host::kOptionMarketKind, "期权合约"}, std::pair{view_host::kFutureMarketKind, "期货合约"}}) {
    QWidget* tab = context_.factories == nullptr
                       ? nullptr
                       : context_.factories->CreateMarketTab(marketTabs_, context_.views, kind);
    if (tab == nullptr) tab = new QWidget;
    tab->setObjectName(QString("CQuentaraView%1").arg(kind));
    marketTabs_->addTab(tab, ui::FromGbk(caption));
  }
  marketTabs_->setCurrentIndex(0);
  // The market window comes after the start, when the contracts are there:
  // it does not take the keys from where the trader is.
  const QPointer<QWidget> focused = focusWidget();
  marketWindow_ = new FixedSubWindow;
  marketWindow_->setObjectName("CChildFrame");
  marketWindow_->setWidget(marketTabs_);
  marketWindow_->setWindowTitle(ui::FromGbk("普通行情"));
  marketWindow_->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
  Centre()->addSubWindow(marketWindow_);
  marketWindow_->showMaximized();
  if (focused != nullptr) focused->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnContractsReady() {
  if (marketWindow_ == nullptr) {
    CreateMarketWindow();
    context_.clocks->RefreshExchangeClockList(context_.clockSources);
  }
  if (view_host::OrderForm* form = receivers_.Form()) form->ReloadContracts();
  receivers_.NotifyContractsReady();
  if (client::CTQConfig* varieties = context_.registry->Find("VarietyParamSet")) varieties->Load();
}

void CMainFrame::PostMessageBox(std::string_view text, ui::BoxIcon icon) {
  boxes_.Post(std::string(text), kProgramTitle, icon);
}

void CMainFrame::OnTableChanged(const engine::TableChangeRecord& record) {
  // Only the tables that a bar or view shows are routed.
  if (RouteTableChange(record.TableId()).empty()) return;
  receivers_.DeliverTableChange(record);
}

bool CMainFrame::OnAsyncRequestDone(const transport::RequestRecord& record, std::string_view handlerTag) {
  receivers_.DeliverAsyncAnswer(handlerTag, record);
  return true;
}

void CMainFrame::AfterOrderResult(const view_host::OrderResult& result) {
  if (view_host::OrderForm* form = receivers_.Form()) {
    form->ResetAfterOrder();
    const int position = context_.settings->records.orders.OrderReturnCursorPos;
    if (position >= 0 && position <= 4) form->FocusFieldAfterOrder(position);
  }
  receivers_.DeliverOrderResult(result);
}

void CMainFrame::SetLook(int lookId) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  lookId_ = lookId;
  ApplyLook(lookId);
  if (QAction* action = CommandAction(lookId)) action->setChecked(true);
  QApplication::restoreOverrideCursor();
  context_.registryStore->SetInt(kFrameSettingsSection, "ApplicationLook", lookId);
  context_.registryStore->SetInt(kFrameSettingsSection, "OneNoteTabs",
                                 context_.registryStore->GetInt(kFrameSettingsSection, "OneNoteTabs", 1));
}

std::string CMainFrame::RegisterHotKey() {
  hotKey_.Unregister();
  const HotKeySettings& settings = context_.settings->records.hotKey;
  if (!settings.use) return {};
  const std::string problem = ui::HotKeyProblemText(hotKey_.Register(settings.modifiers, settings.virtualKey));
  if (!problem.empty())
    context_.output->PushOutputLine(client::kNoticeLine, StampOutputLine(platform::LocalNow(), problem));
  return problem;
}

QAction* CMainFrame::CommandAction(int commandId) const {
  const auto found = commands_.find(commandId);
  return found == commands_.end() ? nullptr : found->second;
}

void CMainFrame::RunCommand(int id) {
  if (QAction* action = CommandAction(id); action != nullptr && action->property("bar").toInt() != 0) {
    const int barId = action->property("bar").toInt();
    ToggleBar(barId);
    action->setChecked(IsBarOpen(barId));
    // A bar brought out (not closed) takes the keys: the order dock at its
    // first field, there to take an order, any other at its grid.
    if (barId != bar::kOrderDock || !FocusOrderForm()) FocusBar(barId);
    return;
  }
  if (ui::IsLookId(id)) {
    SetLook(id);
    return;
  }
  switch (id) {
    case command::kLock:
      if (hideState_.Lock()) HideToTray(true);
      return;
    case command::kExit: close(); return;
    case command::kChangePassword: {
      CTQChangePassword dialog(this, context_.views.role);
      dialog.exec();
      return;
    }
    case command::kCheckInToCtp: {
      CTqCheckInToCTPDlg dialog(this, context_.settings->login, context_.settings->records.login);
      dialog.exec();
      return;
    }
    case command::kStatusBar: status_->setVisible(status_->isHidden()); return;
    case command::kSettings: {
      SettingsSheet sheet(this, "系统设置", kCommunicationPages | kOtherPages, *context_.registry);
      sheet.exec();
      RegisterHotKey();
      return;
    }
    case command::kHelp: {
      const std::string help = platform::ResolvePath(kHelpFile);
      if (!platform::IsRegularFile(help)) {
        ui::ShowMessageBox(this, "帮助文档不存在", kProgramTitle);
      } else {
        OpenInDesktopViewer(help, [this, help] { ShowGuide(help); });
      }
      return;
    }
    case command::kLogFolder: {
      // A desktop without a viewer for folders is told where the logs are.
      const std::string folder = platform::ResolvePath(".\\Log");
      OpenInDesktopViewer(folder, [this, folder] {
        ui::ShowMessageBox(this, "打开日志目录失败，日志目录为：" + folder, kProgramTitle);
      });
      return;
    }
    case command::kMarketArea:
      ToggleCentre();
      CommandAction(id)->setChecked(IsCentreShown());
      FocusCentre();
      return;
    case command::kTabbedDocument: ToggleMarketDocument(); return;
    case command::kTrayOpen: RestoreFromTray(); return;
    case command::kTrayClose: CloseFromTray(); return;
    default: return;
  }
}

bool CMainFrame::FocusOrderForm() {
  if (!IsBarInFront(bar::kOrderDock) || receivers_.Form() == nullptr) return false;
  receivers_.Form()->FocusFirstField();
  return true;
}

void CMainFrame::showEvent(QShowEvent* event) {
  DockingFrame::showEvent(event);
  if (startFocusPlaced_) return;
  startFocusPlaced_ = true;
  if (!FocusOrderForm()) KeepFocusInSight();
}

void CMainFrame::OpenInDesktopViewer(const std::string& path, std::function<void()> failed) {
  // The desktop's opener runs on its own; whether it found a viewer is
  // known only when it ends, and the window goes on meanwhile. It is not
  // the frame's child: a viewer still open when the frame goes keeps
  // running, and its end then reaches nothing of the frame.
  auto* opener = new QProcess;
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  QObject::connect(opener, &QProcess::errorOccurred, this, [opener, failed](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    failed();
  });
  QObject::connect(opener, &QProcess::finished, this, [failed](int exitCode, QProcess::ExitStatus status) {
    if (exitCode != 0 || status != QProcess::NormalExit) failed();
  });
  opener->start("xdg-open", {QFile::decodeName(path.c_str())});
}

void CMainFrame::ShowGuide(const std::string& path) {
  if (helpWindow_.isNull()) helpWindow_ = new HelpWindow(this);
  if (!helpWindow_->Load(path)) {
    ui::ShowMessageBox(this, "加载帮助系统失败，帮助文档为：" + path, kProgramTitle);
    return;
  }
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
}

void CMainFrame::HideToTray(bool locked) {
  tray_->Add("Pellora:" + context_.customerName + " -已登录");
  if (locked) {
    // Nothing but the lock takes input; a press on a window shown by force
    // (which the desktop keeps over the lock) brings the lock's window
    // forward. The boxes posted meanwhile wait for the unlock, as the
    // questions do (WaitWhileLocked).
    lockGate_ = std::make_unique<ui::InputGate>([this] {
      if (QWidget* lock = LockWindowShown()) {
        lock->raise();
        lock->activateWindow();
      }
    });
    lockGate_->LetThrough(trayMenu_.get());
    boxes_.Hold(true);
  }
  if (ui::TrayIcon::Available()) {
    HideWithBars();
  } else if (locked) {
    // No notification area to restore from: a window of its own asks.
    HideWithBars();
    if (lockWindow_ == nullptr) {
      lockWindow_ = std::make_unique<LockWindow>(ui::ToGbk(windowTitle()), [this] { RestoreFromTray(); });
    }
    lockGate_->LetThrough(lockWindow_.get());
    lockWindow_->show();
    lockWindow_->raise();
  } else {
    showMinimized();
  }
}

QWidget* CMainFrame::LockWindowShown() const {
  return lockWindow_ != nullptr && lockWindow_->isVisible() ? lockWindow_.get() : nullptr;
}

bool CMainFrame::WaitWhileLocked() {
  if (hideState_.State() == WindowState::kHiddenLocked && !shutDown_) {
    QEventLoop loop;
    lockWaits_.push_back(&loop);
    loop.exec();
    std::erase(lockWaits_, &loop);
  }
  return !shutDown_;
}

void CMainFrame::EndLock() {
  lockGate_.reset();
  for (QEventLoop* wait : lockWaits_) wait->quit();
}

// The one way back, for the tray and the hot key alike: the icon goes, the
// window comes back in front as it was, with the boxes that waited.
void CMainFrame::ShowFromTray() {
  tray_->Remove();
  EndLock();
  boxes_.Hold(false);
  if (lockWindow_ != nullptr) lockWindow_->hide();
  if (isHidden()) {
    ShowWithBars();
    return;
  }
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void CMainFrame::OnHotKey() {
  if (!hideState_.HotKey()) return;
  if (hideState_.State() == WindowState::kShown) {
    ShowFromTray();
  } else {
    HideToTray(false);
  }
}

void CMainFrame::RestoreFromTray() {
  if (hideState_.Restore()) ShowFromTray();
}

void CMainFrame::CloseFromTray() {
  FinishShutdown();
  close();
}

void CMainFrame::QuitWithoutAsking() {
  if (shutDown_) return;
  ui::CloseModalWindows();
  // Once their loops have ended: a window that a loop below still uses is
  // not destroyed under it, so every loop is ended and the program, back
  // in its main loop, destroys the frame.
  QTimer::singleShot(0, this, [this] {
    ui::CloseModalWindows();
    FinishShutdown();
    hide();
    QCoreApplication::exit(0);
  });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // While the shut-down runs, the window stays; it closes once it is done.
  // Locked, it is closed only by the tray's close or the desktop's end.
  const bool locked = hideState_.State() == WindowState::kHiddenLocked;
  if (shutdownRunning_ || (!shutDown_ && (locked || !ui::AskYesNo(this, "确定退出程序吗？", kProgramTitle)))) {
    event->ignore();
    return;
  }
  FinishShutdown();
  event->accept();
}

void CMainFrame::FinishShutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  shutdownRunning_ = true;
  EndLock();
  if (context_.watchArrivals) context_.watchArrivals({});
  pumpTimer_.stop();
  wakeTimer_.stop();
  outputTimer_.stop();
  // The clock goes on and the window paints while the log-out waits for the
  // back end.
  status_->SetPaneText(0, kQuittingText);
  context_.shutdown();
  clockTimer_.stop();
  // What the user arranged is kept for this screen; a layout the program
  // only fitted replaces nobody's.
  screenLayouts_.Keep(ScreenSizeOf(*this), {SaveLayout(), SavePlacement()}, ArrangedByUser() || storedLayoutUnusable_);
  tray_->Remove();
  hotKey_.Unregister();
  shutdownRunning_ = false;
}

}  // namespace shell
