#include "ui/docking_frame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTabBar>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <sstream>

#include "ui/auto_hide_bars.h"
#include "ui/bar_title.h"
#include "ui/gbk_text.h"
#include "ui/looks.h"

namespace ui {
namespace {

// Raised when the layout's form changes; older texts are refused.
constexpr int kLayoutVersion = 1;
constexpr std::string_view kLayoutPrefix = "qt1:";
// Follows the toolkit's layout: the bars pinned to their edges, by id.
constexpr std::string_view kPinnedMark = ";pinned=";

Qt::DockWidgetArea AreaOf(DockSide side) {
  switch (side) {
    case DockSide::kLeft: return Qt::LeftDockWidgetArea;
    case DockSide::kRight: return Qt::RightDockWidgetArea;
    case DockSide::kTop: return Qt::TopDockWidgetArea;
    case DockSide::kBottom: break;
  }
  return Qt::BottomDockWidgetArea;
}

std::string Encode(const QByteArray& bytes) {
  const QByteArray text = bytes.toBase64();
  return std::string(kLayoutPrefix) + std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

bool Decode(const std::string& text, QByteArray& bytes) {
  if (!text.starts_with(kLayoutPrefix)) return false;
  const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.substr(kLayoutPrefix.size())),
                                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return false;
  bytes = *result;
  return !bytes.isEmpty();
}

// A frame not shown yet that is to show maximized or full screen has the
// toolkit keep a layout too large for the frame's present size aside, and
// lay it out again as loaded at each size the frame then takes, until a
// moment passes without one: the fit made at those sizes
// (FitRestoredLayout) was undone, the order form left cut with a scroll
// bar. Taken in as by a frame shown at its size, it is fitted from the
// first size on.
bool RestoreAtPresentSize(QMainWindow& frame, const QByteArray& state) {
  constexpr Qt::WindowStates kFilling = Qt::WindowMaximized | Qt::WindowFullScreen;
  const Qt::WindowStates shownAs = frame.windowState();
  const bool filling = !frame.isVisible() && (shownAs & kFilling) != 0;
  if (filling) frame.setWindowState(shownAs & ~kFilling);
  const bool restored = frame.restoreState(state, kLayoutVersion);
  if (filling) frame.setWindowState(shownAs);
  return restored;
}

QString Css(std::uint32_t rgb) { return QString("#%1").arg(rgb, 6, 16, QChar('0')); }

// The toolkit draws the caption buttons' glyphs dark: on a dark caption they
// need a light face of their own.
bool IsDark(std::uint32_t rgb) {
  const int red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  return red * 299 + green * 587 + blue * 114 < 150 * 1000;
}

// Whether the widget takes the focus from the keyboard now.
bool TakesFocus(const QWidget& widget) {
  return widget.isVisible() && widget.isEnabled() && (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

bool IsGrid(const QWidget* widget) { return qobject_cast<const QAbstractItemView*>(widget) != nullptr; }

// What a bar or a document is there to show, its grid, takes the focus: the
// one that had it last, else the first in sight. Without a grid, the
// control that had the focus last, else the first in the focus chain.
QWidget* FocusTargetIn(QWidget* area) {
  if (area == nullptr || !area->isVisible()) return nullptr;
  QWidget* last = area->focusWidget();
  if (last != nullptr && (!area->isAncestorOf(last) || !TakesFocus(*last))) last = nullptr;
  if (last != nullptr && IsGrid(last)) return last;
  QWidget* firstControl = nullptr;
  for (QWidget* widget = area->nextInFocusChain(); widget != nullptr && widget != area;
       widget = widget->nextInFocusChain()) {
    if (!area->isAncestorOf(widget) || !TakesFocus(*widget)) continue;
    if (IsGrid(widget)) return widget;
    if (firstControl == nullptr) firstControl = widget;
  }
  return last != nullptr ? last : firstControl;
}

bool GiveFocus(QWidget* area) {
  QWidget* target = FocusTargetIn(area);
  if (target == nullptr) return false;
  target->setFocus(Qt::OtherFocusReason);
  return true;
}

// Whether the focus is on the widget or inside it.
bool HoldsFocus(const QWidget* widget) {
  const QWidget* focused = QApplication::focusWidget();
  return widget != nullptr && focused != nullptr && (focused == widget || widget->isAncestorOf(focused));
}

}  // namespace

DockingFrame::DockingFrame(std::string_view title, QSize size)
    : centre_(new QMdiArea(this)), autoHide_(new AutoHideBars(*this)) {
  setWindowTitle(FromGbk(title));
  resize(size);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
  centre_->setObjectName("centre");
  centre_->setViewMode(QMdiArea::TabbedView);
  centre_->setDocumentMode(true);
  centre_->setTabsMovable(true);
  setCentralWidget(centre_);
  connect(centre_, &QMdiArea::subWindowActivated, this, [this] { WatchDocumentTabs(); });
  autoHide_->SetUnpinHandler([this](int id) { SetBarAutoHide(id, false); });
}

// The centre goes with the frame's children, after the frame's own parts:
// its last activations are no longer the frame's concern.
DockingFrame::~DockingFrame() { centre_->disconnect(this); }

QDockWidget* DockingFrame::MakeDock(const BarLayout& spec, QWidget* content) {
  auto* dock = new QDockWidget(FromGbk(spec.caption), this);
  dock->setObjectName(QString("bar%1").arg(spec.id));
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                    QDockWidget::DockWidgetFloatable);
  dock->setAllowedAreas(Qt::AllDockWidgetAreas);
  content->setParent(dock);
  dock->setWidget(content);
  const int id = spec.id;
  dock->setTitleBarWidget(new BarTitle(*dock, [this, id] { SetBarAutoHide(id, true); }));
  // A bar floated or docked again: the layout is the user's from then on.
  connect(dock, &QDockWidget::topLevelChanged, this, [this] { StopFollowingSize(); });
  return dock;
}

bool DockingFrame::AddBar(const BarLayout& spec, QWidget* content) {
  if (content == nullptr || HasBar(spec.id)) return false;
  QDockWidget* dock = MakeDock(spec, content);
  const BarLayout* first = FirstOnSide(spec.side);
  addDockWidget(AreaOf(spec.side), dock);
  if (first != nullptr && spec.ownGroup) {
    splitDockWidget(bars_.at(first->id), dock, OwnGroupSplit(spec.side));
  } else if (first != nullptr) {
    tabifyDockWidget(bars_.at(first->id), dock);
  }
  bars_[spec.id] = dock;
  specs_.push_back(spec);
  return true;
}

const BarLayout* DockingFrame::FirstOnSide(DockSide side) const {
  const auto first = std::find_if(specs_.begin(), specs_.end(), [&](const BarLayout& s) { return s.side == side; });
  return first == specs_.end() ? nullptr : &*first;
}

QDockWidget* DockingFrame::Bar(int id) const {
  const auto found = bars_.find(id);
  return found == bars_.end() ? nullptr : found->second;
}

QWidget* DockingFrame::BarContent(int id) const {
  if (QWidget* pinned = autoHide_->Content(id)) return pinned;
  const QDockWidget* dock = Bar(id);
  return dock == nullptr ? nullptr : dock->widget();
}

std::vector<int> DockingFrame::BarIds() const {
  std::vector<int> ids;
  for (const BarLayout& spec : specs_) ids.push_back(spec.id);
  return ids;
}

int DockingFrame::IdOf(const QDockWidget* dock) const {
  for (const auto& [id, bar] : bars_) {
    if (bar == dock) return id;
  }
  return 0;
}

bool DockingFrame::IsBarOpen(int id) const {
  const QDockWidget* dock = Bar(id);
  return dock != nullptr && (!dock->isHidden() || autoHide_->IsPinned(id));
}

bool DockingFrame::IsBarInFront(int id) const {
  if (autoHide_->IsPinned(id)) return autoHide_->ShownId() == id;
  if (!IsBarOpen(id)) return false;
  const QDockWidget* dock = Bar(id);
  if (dock->isFloating() || TabGroupOf(id).size() == 1) return true;
  // The tab bar of the group shows the bar's title on its current tab.
  const auto [tabs, index] = TabOf(*dock);
  return tabs != nullptr ? tabs->currentIndex() == index : dock->isVisible();
}

std::pair<QTabBar*, int> DockingFrame::TabOf(const QDockWidget& dock) const {
  for (QTabBar* tabs : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    for (int i = 0; i < tabs->count(); ++i) {
      if (reinterpret_cast<quintptr>(&dock) == tabs->tabData(i).value<quintptr>()) return {tabs, i};
    }
  }
  return {nullptr, -1};
}

void DockingFrame::ShowBar(int id, bool show) {
  QDockWidget* dock = Bar(id);
  if (dock == nullptr) return;
  if (autoHide_->IsPinned(id)) {
    if (show) {
      autoHide_->SlideOut(id, true);
    } else {
      autoHide_->SlideBack();
    }
    return;
  }
  dock->setVisible(show);
  if (show) dock->raise();
}

void DockingFrame::ToggleBar(int id) {
  if (!HasBar(id)) return;
  StopFollowingSize();
  if (!IsBarOpen(id) || !IsBarInFront(id)) {
    ShowBar(id, true);
  } else {
    const bool heldFocus = HoldsFocus(BarContent(id));
    ShowBar(id, false);
    if (heldFocus) KeepFocusInSight();
  }
}

void DockingFrame::ToggleCentre() {
  StopFollowingSize();
  const bool heldFocus = HoldsFocus(centre_);
  centre_->setVisible(centre_->isHidden());
  if (heldFocus && centre_->isHidden()) KeepFocusInSight();
}

bool DockingFrame::FocusBar(int id) { return IsBarInFront(id) && GiveFocus(BarContent(id)); }

bool DockingFrame::FocusCentre() {
  if (!IsCentreShown()) return false;
  QMdiSubWindow* document = centre_->activeSubWindow();
  if (document == nullptr && !centre_->subWindowList().isEmpty()) document = centre_->subWindowList().front();
  return document != nullptr && GiveFocus(document->widget());
}

void DockingFrame::KeepFocusInSight() {
  if (FocusCentre()) return;
  for (const BarLayout& spec : specs_) {
    if (FocusBar(spec.id)) return;
  }
}

std::vector<int> DockingFrame::TabGroupOf(int id) const {
  QDockWidget* dock = Bar(id);
  if (dock == nullptr) return {};
  // A closed bar keeps its place in the group but has no tab.
  QList<QDockWidget*> others = tabifiedDockWidgets(dock);
  // Nor has a floating one, though it keeps its place to dock back into.
  others.removeIf([](const QDockWidget* other) { return other->isHidden() || other->isFloating(); });
  if (others.isEmpty() || dock->isHidden() || dock->isFloating()) return {id};
  for (const QTabBar* tabs : findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    std::vector<int> group;
    bool holds = false;
    for (int i = 0; i < tabs->count(); ++i) {
      const auto* member = reinterpret_cast<const QDockWidget*>(tabs->tabData(i).value<quintptr>());
      // A bar floated or closed since the tabs were last laid out is no
      // longer among them.
      if (member != dock && std::find(others.begin(), others.end(), member) == others.end()) continue;
      group.push_back(IdOf(member));
      holds = holds || member == dock;
    }
    if (holds) return group;
  }
  std::vector<int> group{id};
  for (const QDockWidget* other : others) group.push_back(IdOf(other));
  return group;
}

bool DockingFrame::SetBarAutoHide(int id, bool autoHide) {
  StopFollowingSize();
  if (!autoHide) {
    if (!autoHide_->IsPinned(id)) return false;
    autoHide_->Unpin(id);
    return true;
  }
  QDockWidget* dock = Bar(id);
  if (dock == nullptr || dock->isHidden() || dock->isFloating() || IsDocumentBar(id)) return false;
  const DockSide side = SideOf(id);
  for (const int member : TabGroupOf(id)) autoHide_->Pin(member, *Bar(member), side);
  return true;
}

bool DockingFrame::IsBarAutoHidden(int id) const { return autoHide_->IsPinned(id); }

DockSide DockingFrame::SideOf(int id) const {
  QDockWidget* dock = Bar(id);
  switch (dock == nullptr ? Qt::BottomDockWidgetArea : dockWidgetArea(dock)) {
    case Qt::LeftDockWidgetArea: return DockSide::kLeft;
    case Qt::RightDockWidgetArea: return DockSide::kRight;
    case Qt::TopDockWidgetArea: return DockSide::kTop;
    default: return DockSide::kBottom;
  }
}

void DockingFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FollowingSize()) PostSizeFollowedLayout();
  if (shownBefore_) return;
  shownBefore_ = true;
  // After the frame's own window is up: the bars stay with it from now on.
  QMetaObject::invokeMethod(
      this,
      [this] {
        activateWindow();
        // Shown again, a bar's window is mapped as the frame's own (the
        // desktop keeps it above the frame) now that the frame's is up.
        for (const auto& [id, dock] : bars_) {
          if (!dock->isFloating() || dock->isHidden()) continue;
          if (dock->windowHandle() != nullptr) dock->windowHandle()->setTransientParent(windowHandle());
          dock->hide();
          dock->show();
          dock->raise();
        }
      },
      Qt::QueuedConnection);
}

void DockingFrame::HideWithBars() {
  if (isHidden()) return;
  autoHide_->SlideBack(false);
  // Its size and place, maximized or not (minimized it comes back shown),
  // and the bars as they are at that size.
  geometryBeforeHiding_ = saveGeometry();
  barsBeforeHiding_ = {saveState(kLayoutVersion), size()};
  // The floating bars, and whatever other window the program shows.
  windowsBeforeHiding_.clear();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (window == this || window->isHidden() || type == Qt::Popup || type == Qt::ToolTip) continue;
    windowsBeforeHiding_.emplace_back(window);
    window->hide();
  }
  hide();
}

void DockingFrame::ShowWithBars() {
  // As it was hidden: a desktop tool that showed the hidden window by force
  // gave it another size meanwhile.
  restoreGeometry(geometryBeforeHiding_);
  show();
  // The desktop gives the window back its size through others (the whole
  // screen before the room beside its panels), at each of which the
  // toolkit lays the bars out anew: they come back as they were once the
  // window has its size again.
  PutBarsBackAtTheirSize();
  raise();
  activateWindow();
  for (const QPointer<QWidget>& window : windowsBeforeHiding_) {
    if (window.isNull()) continue;
    window->show();
    window->raise();
  }
  windowsBeforeHiding_.clear();
}

void DockingFrame::PutBarsBackAtTheirSize() {
  if (barsBeforeHiding_.state.isEmpty() || size() != barsBeforeHiding_.size || !isVisible()) return;
  restoreState(barsBeforeHiding_.state, kLayoutVersion);
  barsBeforeHiding_ = {};
}

void DockingFrame::ApplyLook(int lookId) {
  const LookColours& colours = ColoursOfLook(lookId);
  QString sheet =
      QString(
          "QMainWindow { background: %1; }"
          "QMainWindow::separator { background: %1; width: 4px; height: 4px; }"
          "QDockWidget { color: %3; }"
          "QWidget#barTitle { background: %2; border: 1px solid %4; }"
          "QLabel#barCaption { color: %3; padding: 1px; }")
          .arg(Css(colours.background), Css(colours.caption), Css(colours.captionText), Css(colours.border));
  if (IsDark(colours.caption)) {
    sheet += QString(
                 "QWidget#barTitle QToolButton { background: #E8E8E8; border: 1px solid %1; border-radius: 2px; }"
                 "QWidget#barTitle QToolButton:hover { background: #FFFFFF; }")
                 .arg(Css(colours.border));
  }
  if (LookHasColouredTabs(lookId)) {
    sheet += QString(
                 "QMainWindow > QTabBar::tab, QMdiArea QTabBar::tab { background: %1; color: %2; padding: 3px 10px;"
                 " border: 1px solid %3; border-top-left-radius: 4px; border-top-right-radius: 4px; }"
                 "QMainWindow > QTabBar::tab:selected, QMdiArea QTabBar::tab:selected { background: %4; color: %5; }")
                 .arg(Css(colours.caption), Css(colours.captionText), Css(colours.border), Css(colours.activeCaption),
                      Css(colours.activeCaptionText));
  }
  setStyleSheet(sheet);
}

std::string DockingFrame::SaveLayout() const {
  std::string layout = Encode(saveState(kLayoutVersion));
  const std::vector<int> pinned = autoHide_->PinnedIds();
  for (std::size_t i = 0; i < pinned.size(); ++i) {
    layout += i == 0 ? kPinnedMark : ",";
    layout += std::to_string(pinned[i]);
  }
  return layout;
}

bool DockingFrame::LoadLayout(const std::string& layout, SavedOn savedOn) {
  const std::size_t mark = layout.find(kPinnedMark);
  QByteArray state;
  if (!Decode(layout.substr(0, mark), state)) return false;
  for (const int id : autoHide_->PinnedIds()) autoHide_->Unpin(id);
  if (savedOn == SavedOn::kThisScreen) {
    // The toolkit lays it out as saved once the frame has its size.
    if (!restoreState(state, kLayoutVersion)) return false;
    StopFollowingSize();
    madeLayout_.clear();
  } else {
    if (!RestoreAtPresentSize(*this, state)) return false;
    restoredLayout_ = true;
    FollowSize();
  }
  autoHide_->HideEmptyStrips();
  if (mark == std::string::npos) return true;
  // The pinned bars were saved hidden in their places: pinned again there.
  std::istringstream ids(layout.substr(mark + kPinnedMark.size()));
  for (std::string id; std::getline(ids, id, ',');) {
    int number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    QDockWidget* dock = error == std::errc() && end == id.data() + id.size() ? Bar(number) : nullptr;
    if (dock != nullptr && !dock->isFloating() && !IsDocumentBar(number)) autoHide_->Pin(number, *dock, SideOf(number));
  }
  return true;
}

std::string DockingFrame::SavePlacement() const { return Encode(saveGeometry()); }

bool DockingFrame::LoadPlacement(const std::string& placement) {
  QByteArray geometry;
  return Decode(placement, geometry) && restoreGeometry(geometry);
}

}  // namespace ui
