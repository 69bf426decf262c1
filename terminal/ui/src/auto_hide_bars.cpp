#include "ui/auto_hide_bars.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/bar_title.h"
#include "ui/docking_frame.h"
#include "ui/gbk_text.h"

namespace ui {
namespace {

constexpr int kSlideMilliseconds = 120;
// How long the mouse rests on a tab before its bar slides out, and how long
// it may be away before the bar slides back.
constexpr int kHoverMilliseconds = 300;
constexpr int kLeaveMilliseconds = 400;
constexpr int kSmallestExtent = 120;

Qt::ToolBarArea ToolBarAreaOf(DockSide side) {
  switch (side) {
    case DockSide::kLeft: return Qt::LeftToolBarArea;
    case DockSide::kRight: return Qt::RightToolBarArea;
    case DockSide::kTop: return Qt::TopToolBarArea;
    case DockSide::kBottom: break;
  }
  return Qt::BottomToolBarArea;
}

QTabBar::Shape ShapeOf(DockSide side) {
  switch (side) {
    case DockSide::kLeft: return QTabBar::RoundedWest;
    case DockSide::kRight: return QTabBar::RoundedEast;
    case DockSide::kTop: return QTabBar::RoundedNorth;
    case DockSide::kBottom: break;
  }
  return QTabBar::RoundedSouth;
}

// The dock's mark while its bar is pinned.
constexpr const char* kPinnedProperty = "pinnedToEdge";

int IdAt(const QTabBar& tabs, int index) { return index < 0 ? 0 : tabs.tabData(index).toInt(); }

}  // namespace

AutoHideBars::AutoHideBars(QMainWindow& frame)
    : QObject(&frame),
      frame_(frame),
      panel_(new QFrame(&frame)),
      caption_(new QLabel(panel_)),
      pages_(new QStackedWidget(panel_)),
      slide_(panel_, "geometry") {
  panel_->setObjectName("autoHidePanel");
  panel_->setFrameShape(QFrame::Box);
  panel_->setAutoFillBackground(true);
  panel_->hide();
  auto* title = new QWidget(panel_);
  title->setObjectName("barTitle");
  title->setAttribute(Qt::WA_StyledBackground);
  caption_->setObjectName("barCaption");
  auto* unpin = MakeTitleButton(title, "unpin", PinIcon(false), "停靠");
  auto* row = new QHBoxLayout(title);
  row->setContentsMargins(4, 2, 2, 2);
  row->addWidget(caption_, 1);
  row->addWidget(unpin);
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(title);
  layout->addWidget(pages_, 1);
  connect(unpin, &QToolButton::clicked, this, [this] {
    if (shown_ != 0 && unpin_) unpin_(shown_);
  });
  panel_->installEventFilter(this);
  // Made before a saved layout is restored, which then places them.
  for (const DockSide side : {DockSide::kLeft, DockSide::kRight, DockSide::kTop, DockSide::kBottom}) MakeStrip(side);

  slide_.setDuration(kSlideMilliseconds);
  connect(&slide_, &QPropertyAnimation::finished, this, [this] {
    if (shown_ == 0) panel_->hide();
  });
  hover_.setSingleShot(true);
  hover_.setInterval(kHoverMilliseconds);
  connect(&hover_, &QTimer::timeout, this, [this] {
    if (hoverId_ != 0 && hoverId_ != shown_) SlideOut(hoverId_);
  });
  leave_.setSingleShot(true);
  leave_.setInterval(kLeaveMilliseconds);
  connect(&leave_, &QTimer::timeout, this, [this] { SlideBackWhenLeft(); });
  // The focus gone elsewhere, the bar goes back as when the mouse leaves.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (shown_ != 0 && panel_->isAncestorOf(old) && now != nullptr && !panel_->isAncestorOf(now)) leave_.start();
  });
}

const AutoHideBars::Pinned* AutoHideBars::Find(int id) const {
  const auto found = std::find_if(pinned_.begin(), pinned_.end(), [id](const Pinned& bar) { return bar.id == id; });
  return found == pinned_.end() ? nullptr : &*found;
}

bool AutoHideBars::IsPinnedDock(const QDockWidget& dock) { return dock.property(kPinnedProperty).toBool(); }

std::vector<int> AutoHideBars::PinnedIds() const {
  std::vector<int> ids;
  for (const Pinned& bar : pinned_) ids.push_back(bar.id);
  return ids;
}

QWidget* AutoHideBars::Content(int id) const {
  const Pinned* bar = Find(id);
  return bar == nullptr ? nullptr : bar->content;
}

QTabBar* AutoHideBars::Strip(DockSide side) const {
  const auto found = strips_.find(side);
  if (found == strips_.end() || found->second->isHidden()) return nullptr;
  return found->second->findChild<QTabBar*>();
}

void AutoHideBars::MakeStrip(DockSide side) {
  auto* strip = new QToolBar(&frame_);
  strip->setObjectName(QString("autoHideStrip%1").arg(static_cast<int>(side)));
  strip->setMovable(false);
  strip->setFloatable(false);
  strip->setContextMenuPolicy(Qt::PreventContextMenu);
  strip->toggleViewAction()->setVisible(false);
  auto* tabs = new QTabBar(strip);
  tabs->setShape(ShapeOf(side));
  tabs->setDrawBase(false);
  tabs->setExpanding(false);
  tabs->setFocusPolicy(Qt::NoFocus);
  tabs->setMouseTracking(true);
  tabs->installEventFilter(this);
  strip->addWidget(tabs);
  frame_.addToolBar(ToolBarAreaOf(side), strip);
  strip->hide();
  strips_[side] = strip;
  connect(tabs, &QTabBar::tabBarClicked, this, [this, tabs](int index) {
    const int id = IdAt(*tabs, index);
    if (id == 0) return;
    if (id == shown_) {
      SlideBack();
    } else {
      SlideOut(id);
    }
  });
}

void AutoHideBars::HideEmptyStrips() {
  for (const auto& [side, strip] : strips_) {
    if (strip->findChild<QTabBar*>()->count() == 0) strip->hide();
  }
}

void AutoHideBars::Pin(int id, QDockWidget& dock, DockSide side) {
  if (IsPinned(id) || dock.widget() == nullptr) return;
  QWidget* content = dock.widget();
  // A dock of a frame not yet shown (a layout loaded at start) has no size
  // of its own yet: it slides out at a share of the room instead.
  const int extent =
      frame_.isVisible() ? std::max(SizedByWidth(side) ? dock.width() : dock.height(), kSmallestExtent) : 0;
  pinned_.push_back({id, &dock, side, content, extent});
  pages_->addWidget(content);
  dock.setProperty(kPinnedProperty, true);
  dock.hide();
  QToolBar* strip = strips_.at(side);
  strip->show();
  auto* tabs = strip->findChild<QTabBar*>();
  const QSignalBlocker quiet(tabs);
  const int index = tabs->addTab(dock.windowTitle());
  tabs->setTabData(index, id);
  // The strip takes the tabs' new size also before the frame first shows.
  strip->layout()->invalidate();
}

void AutoHideBars::RemoveTab(const Pinned& bar) {
  QToolBar* strip = strips_.at(bar.side);
  auto* tabs = strip->findChild<QTabBar*>();
  const QSignalBlocker quiet(tabs);
  for (int index = 0; index < tabs->count(); ++index) {
    if (IdAt(*tabs, index) == bar.id) tabs->removeTab(index--);
  }
  if (tabs->count() == 0) strip->hide();
}

void AutoHideBars::Unpin(int id) {
  const auto found = std::find_if(pinned_.begin(), pinned_.end(), [id](const Pinned& bar) { return bar.id == id; });
  if (found == pinned_.end()) return;
  if (shown_ == id) SlideBack(false);
  const Pinned bar = *found;
  pinned_.erase(found);
  RemoveTab(bar);
  pages_->removeWidget(bar.content);
  bar.dock->setProperty(kPinnedProperty, false);
  bar.dock->setWidget(bar.content);
  bar.content->show();
  bar.dock->show();
}

QRect AutoHideBars::OpenRect(const Pinned& bar) const {
  // The room the dock areas and the centre take together. The bars behind
  // a tab lie out of the frame's sight.
  QRect area = frame_.centralWidget()->geometry();
  for (const QDockWidget* dock : frame_.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dock->isVisible() && !dock->isFloating() && frame_.rect().contains(dock->geometry())) {
      area = area.united(dock->geometry());
    }
  }
  const int room = SizedByWidth(bar.side) ? area.width() : area.height();
  const int extent = std::min(bar.extent > 0 ? bar.extent : room / 3, room * 2 / 3);
  switch (bar.side) {
    case DockSide::kLeft: return {area.left(), area.top(), extent, area.height()};
    case DockSide::kRight: return {area.right() + 1 - extent, area.top(), extent, area.height()};
    case DockSide::kTop: return {area.left(), area.top(), area.width(), extent};
    case DockSide::kBottom: break;
  }
  return {area.left(), area.bottom() + 1 - extent, area.width(), extent};
}

QRect AutoHideBars::ClosedRect(const Pinned& bar) const {
  QRect open = OpenRect(bar);
  switch (bar.side) {
    case DockSide::kLeft: open.setWidth(0); break;
    case DockSide::kRight: open.setLeft(open.right() + 1); break;
    case DockSide::kTop: open.setHeight(0); break;
    case DockSide::kBottom: open.setTop(open.bottom() + 1); break;
  }
  return open;
}

void AutoHideBars::Animate(const QRect& from, const QRect& to) {
  slide_.stop();
  slide_.setStartValue(from);
  slide_.setEndValue(to);
  slide_.start();
}

void AutoHideBars::SlideOut(int id, bool focus) {
  const Pinned* bar = Find(id);
  if (bar == nullptr) return;
  hover_.stop();
  leave_.stop();
  const bool wasShown = shown_ != 0;
  shown_ = id;
  pages_->setCurrentWidget(bar->content);
  caption_->setText(bar->dock->windowTitle());
  // Its tab stands out as the one shown.
  auto* tabs = strips_.at(bar->side)->findChild<QTabBar*>();
  const QSignalBlocker quiet(tabs);
  for (int index = 0; index < tabs->count(); ++index) {
    if (IdAt(*tabs, index) == id) tabs->setCurrentIndex(index);
  }
  panel_->show();
  panel_->raise();
  // Another bar already out is replaced at once.
  Animate(wasShown ? OpenRect(*bar) : ClosedRect(*bar), OpenRect(*bar));
  if (focus) {
    // A floating bar or a box may hold the active window: the focus lands
    // only in the active one, and a bar slid out without it would go back
    // once the leave check finds neither the focus nor the mouse in it.
    panel_->window()->activateWindow();
    bar->content->setFocus();
    if (!bar->content->isAncestorOf(QApplication::focusWidget())) bar->content->nextInFocusChain()->setFocus();
  }
  // The mouse may already be elsewhere (a command from the keyboard).
  leave_.start();
}

void AutoHideBars::SlideBack(bool animated) {
  const Pinned* bar = Find(shown_);
  shown_ = 0;
  leave_.stop();
  if (bar == nullptr || !animated) {
    slide_.stop();
    panel_->hide();
    return;
  }
  Animate(panel_->geometry(), ClosedRect(*bar));
}

bool AutoHideBars::MouseOverStrips() const {
  for (const auto& [side, strip] : strips_) {
    if (strip->isVisible() && strip->rect().contains(strip->mapFromGlobal(QCursor::pos()))) return true;
  }
  return false;
}

void AutoHideBars::SlideBackWhenLeft() {
  if (shown_ == 0) return;
  if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) {
    leave_.start();
    return;
  }
  if (panel_->isAncestorOf(QApplication::focusWidget())) return;
  if (panel_->rect().contains(panel_->mapFromGlobal(QCursor::pos()))) return;
  // Only the strips' tabs tell when the mouse leaves them, not the rest of
  // the strip: looked at again later.
  if (MouseOverStrips()) {
    leave_.start();
    return;
  }
  SlideBack();
}

bool AutoHideBars::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      if (watched == panel_) leave_.stop();
      break;
    case QEvent::Leave:
      hover_.stop();
      hoverId_ = 0;
      if (shown_ != 0) leave_.start();
      break;
    case QEvent::MouseMove:
      if (auto* tabs = qobject_cast<QTabBar*>(watched)) {
        const int id = IdAt(*tabs, tabs->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        if (id != hoverId_) {
          hoverId_ = id;
          hover_.start();
        }
        leave_.stop();
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
