// The frame's bar table, its menus and what their commands do.
#include <QActionGroup>
#include <QDockWidget>
#include <QMenuBar>
#include <QVBoxLayout>

#include "desktop_viewer.h"
#include "platform/files.h"
#include "program_title.h"
#include "shell/frame_routing.h"
#include "shell/views/account_dialogs.h"
#include "shell/views/dockable_query.h"
#include "shell/views/main_frame.h"
#include "shell/views/settings_sheet.h"
#include "ui/auto_hide_bars.h"
#include "ui/context_menus.h"
#include "ui/gbk_text.h"
#include "ui/looks.h"
#include "ui/message_box.h"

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

// Captions of the look menu. BuildMenu reads one entry per id from ui::kFirstLookId to
// ui::kLastLookId at index id - kFirstLookId, so this list must cover that whole range in that
// order.
const char* const kLookNames[] = {
    "Office 2000",        "Office XP",          "Office 2003",          "Visual Studio 2005", "Windows XP",
    "Office 2007 (蓝色)", "Office 2007 (黑色)", "Office 2007 (水绿色)", "Office 2007 (银色)", "Visual Studio 2008",
    "Visual Studio 2010", "Office 2010 (蓝色)", "Office 2010 (黑色)",   "Office 2010 (银色)"};

}  // namespace

// Bars whose content is a CTqDockableQuery built in MakeBarContent, never taken from the
// factories. The two management docks are in this list too; IsManagementDock decides only whether
// they are built at all.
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

// Registers a checkable view command tied to a bar. The "bar" property holds barId, which
// BuildBars reads to sync the item's check and enablement with its dock, and RunCommand reads to
// route the command to ToggleBar. An action without that property reads as 0, which both treat as
// "not a bar command", so every bar id must be nonzero. key is an optional shortcut text; nullptr
// leaves the item without one.
void CMainFrame::AddBarCommand(QMenu* menu, int commandId, int barId, std::string_view text, const char* key) {
  QAction* action = ui::AddCommand(menu, commandId, text);
  action->setCheckable(true);
  if (key != nullptr) action->setShortcut(QKeySequence(key));
  commands_[commandId] = action;
  action->setProperty("bar", barId);
}

// Every menu action is put into commands_ by id, and the loop at the end wires all of them at
// once. Any action meant to run must therefore be in commands_ before that loop, including the
// tab-menu items from BuildDocumentTabMenu. BuildBars reads commands_ as well, so this must run
// before it.
void CMainFrame::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("menuBar");
  QMenu* system = bar->addMenu(ui::FromGbk("系统(&S)"));
  for (const auto& [id, text] : {std::pair{command::kChangePassword, "修改密码(&C)"},
                                 std::pair{command::kLock, "锁屏(&L)"}, std::pair{command::kSettings, "设置(&C)"}}) {
    // Each item is stored in commands_ so the closing loop connects it to RunCommand.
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
  // These query bars use literal command ids. RunCommand finds them only through commands_ and
  // their "bar" property, so the ids need only be unique within commands_.
  AddBarCommand(view, 32868, bar::kFundInOut, "出入金(&O)");
  AddBarCommand(view, 32869, bar::kStatement, "结算单(&S)");
  AddBarCommand(view, 32870, bar::kNoticeBoard, "公告板(&B)");
  AddBarCommand(view, 32898, bar::kAbandonableOptions, "可放弃执行现货期权查询");
  AddBarCommand(view, 32906, bar::kExercisableOptions, "可申请执行商品期权查询");
  AddBarCommand(view, 32907, bar::kExerciseOrders, "商品期权申请委托单查询");
  view->addSeparator();
  AddBarCommand(view, command::kOutputBar, bar::kOutput, "信息输出栏", "F2");
  // The status bar and market area items are checkable but carry no "bar" property, so RunCommand
  // handles them in its switch. Both start checked. A checkable action flips its own check when
  // triggered; for the market area, RunCommand then resets the check from IsCentreShown.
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
  // The separator and the two management items are hidden, not left out, so commands_ always holds
  // both ids and the two setVisible calls below can dereference them. For other logins BuildBars
  // builds no such docks, and its loop then disables these items.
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
  // An exclusive group, as QActionGroup is by default: checking one look unchecks the one checked
  // before.
  auto* lookGroup = new QActionGroup(this);
  for (int id = ui::kFirstLookId; id <= ui::kLastLookId; ++id) {
    // The offset maps each look id to its caption; ui::kFirstLookId reads kLookNames[0], the next
    // id kLookNames[1], and so on.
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

  // Runs before the wiring loop below, so the tab-menu commands are connected to RunCommand as
  // well.
  BuildDocumentTabMenu();
  // No handler: these stay disabled.
  commands_[command::kCheckUpdate]->setEnabled(false);
  // Every action in commands_ gets an application-wide shortcut context, so its key works while
  // any window of the program is active, not only the frame. The id is captured by value, so each
  // trigger runs RunCommand with its own id.
  for (const auto& [id, action] : commands_) {
    action->setShortcutContext(Qt::ApplicationShortcut);
    // The check-in action and the tab-menu items belong to the frame, not to a shown menu. Adding
    // them to the frame keeps them among its actions even while the tab menu is empty.
    if (action->parent() == this) addAction(action);
    QObject::connect(action, &QAction::triggered, this, [this, id = id] { RunCommand(id); });
  }
}

// tabMenu_ has no fixed contents: PopUpDocumentMenu clears it and refills it from commands_ each
// time it is shown.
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
  // Checkable, so PopUpDocumentMenu can show checked for a document window and unchecked for a
  // docked bar.
  commands_[command::kTabbedDocument]->setCheckable(true);
}

// Rebuilds tabMenu_ from items in their given order. Ids not in commands_ are skipped, and a
// separator follows the tabbed-document item unless it is the last id. For example,
// {kTabbedDocument, kNewVerticalTabGroup} gives the item, a separator and the group item, while
// {kTabbedDocument} alone gives no separator.
void CMainFrame::PopUpDocumentMenu(QPoint global, const std::vector<int>& items, bool isDocument) {
  // clear removes the actions from the menu; they survive it because their parent is the frame,
  // not the menu.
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

// Builds the item list under the allowedItems mask and pops up only when ShowTabMenu accepts that
// list. The window clicked here is a document, so the tabbed item shows checked.
void CMainFrame::OnDocumentTabMenu(QPoint global, unsigned allowedItems) {
  const std::vector<int> items = TabMenuItems(false, allowedItems);
  if (ShowTabMenu(items)) PopUpDocumentMenu(global, items, true);
}

// A docked bar's menu offers only the tabbed-document item, unchecked; choosing it runs
// ToggleMarketDocument. The int argument is not used.
void CMainFrame::OnDocumentBarMenu(QPoint global, int) { PopUpDocumentMenu(global, {command::kTabbedDocument}, false); }

// If the market window is a docked bar, it goes back into the centre. Otherwise it is docked on
// the right, at 600 by 400, only when it is the centre's current sub-window; with any other
// sub-window current, nothing happens.
void CMainFrame::ToggleMarketDocument() {
  if (IsDocumentBar(bar::kMarketDocument)) {
    BarToDocument(bar::kMarketDocument);
  } else if (Centre()->currentSubWindow() == marketWindow_) {
    DocumentToBar({bar::kMarketDocument, "普通行情", 600, 400, ui::DockSide::kRight});
  }
}

// Content comes from one of three sources, checked in this order: the output bar gets a holder
// around a COutputViewBar, also kept in outputList_; query docks get a CTqDockableQuery; every
// other bar comes from the factories.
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
  // With no factories no call is made, and the bar falls through to the empty pane below.
  QWidget* content =
      context_.factories == nullptr ? nullptr : context_.factories->CreateBarContent(spec.id, this, context_.views);
  if (content == nullptr) {
    // The module that fills this bar is not there: an empty pane in its place.
    content = new QWidget;
    content->setObjectName(ui::FromGbk(spec.caption));
  }
  return content;
}

// Builds each kBars entry in table order, skipping the management docks unless the login is an
// institution one, then lays out the defaults. The sync loop reads commands_, so BuildMenu must
// have run first, or that loop does nothing.
void CMainFrame::BuildBars() {
  for (const ui::BarLayout& spec : kBars) {
    if (IsManagementDock(spec.id) && !context_.views.IsInstitution()) continue;
    AddBar(spec, MakeBarContent(spec));
  }
  FinishDefaultLayout();
  // A bar's menu check follows whether it is open.
  for (const auto& [id, action] : commands_) {
    // Actions without a "bar" property give 0 and are skipped. A bar command whose dock was not
    // built, such as a management dock for another login, ends up disabled.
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

// Returns nullptr for an id not in commands_.
QAction* CMainFrame::CommandAction(int commandId) const {
  const auto found = commands_.find(commandId);
  return found == commands_.end() ? nullptr : found->second;
}

// Dispatch order: any action with a nonzero "bar" property goes to its bar first, then look ids,
// then the switch.
void CMainFrame::RunCommand(int id) {
  if (QAction* action = CommandAction(id); action != nullptr && action->property("bar").toInt() != 0) {
    const int barId = action->property("bar").toInt();
    ToggleBar(barId);
    // The check is set from IsBarOpen after the toggle, replacing the flip the action made on its
    // own trigger, so it always matches the bar's real state.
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
      // Hides to the tray, locked, only when hideState_.Lock() accepts the change.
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
    // Flips the status bar from its own hidden state; the checkable item has already flipped its
    // own check.
    case command::kStatusBar: status_->setVisible(status_->isHidden()); return;
    case command::kSettings: {
      SettingsSheet sheet(this, "系统设置", kCommunicationPages | kOtherPages, *context_.registry);
      sheet.exec();
      // Runs after every close of the sheet, whether it was accepted or not.
      RegisterHotKey();
      return;
    }
    case command::kHelp: guide_.Open(); return;
    case command::kLogFolder: {
      // A desktop without a viewer for folders is told where the logs are.
      const std::string folder = platform::ResolvePath(".\\Log");
      OpenInDesktopViewer(this, folder, [this, folder] {
        ui::ShowMessageBox(this, "打开日志目录失败，日志目录为：" + folder, kProgramTitle);
      });
      return;
    }
    case command::kMarketArea:
      ToggleCentre();
      // The check follows IsCentreShown after the toggle; the action is registered in BuildMenu,
      // so it is never null here.
      CommandAction(id)->setChecked(IsCentreShown());
      FocusCentre();
      return;
    case command::kTabbedDocument: ToggleMarketDocument(); return;
    case command::kTrayOpen: RestoreFromTray(); return;
    case command::kTrayClose: CloseFromTray(); return;
    // Ids with no case here, such as kCheckUpdate and the tab-group commands, do nothing in this
    // method.
    default: return;
  }
}

}  // namespace shell
