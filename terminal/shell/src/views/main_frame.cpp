#include "shell/views/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "client/push_dispatch.h"
#include "client/shell_services.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/whole_file.h"
#include "program_title.h"
#include "shell/frame_routing.h"
#include "ui/gbk_text.h"
#include "ui/looks.h"
#include "view_host/order_form.h"

namespace shell {
namespace {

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

CMainFrame::CMainFrame(FrameContext context)
    : ui::DockingFrame(FrameTitle(context.views.IsInstitution(), context.customerNo), DefaultFrameSize()),
      context_(std::move(context)),
      lookId_(context_.registryStore->GetInt(kFrameSettingsSection, "ApplicationLook", ui::kDefaultLookId)),
      hideState_([this] { return AskUnlock(); }),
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
  BuildTray();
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

// A layout the program only fitted replaces nobody's.
void CMainFrame::KeepLayout() {
  screenLayouts_.Keep(ScreenSizeOf(*this), {SaveLayout(), SavePlacement()}, ArrangedByUser() || storedLayoutUnusable_);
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

}  // namespace shell
