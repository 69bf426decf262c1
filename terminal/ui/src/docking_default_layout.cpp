// The frame's default layout: which bar of each group is in front, how wide
// and high each side is, and where the right side's bars go on a frame too
// narrow for them. A frame is created before the desktop gives it its size,
// so the sizes are made again at each size it takes until the user first
// acts on it; a saved layout loaded is fitted at those sizes instead
// (docking_restored_layout.cpp).
#include <QApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>
#include <functional>
#include <utility>

#include "docking_measures.h"
#include "ui/auto_hide_bars.h"
#include "ui/docking_frame.h"
#include "ui/gbk_text.h"

namespace ui {
namespace {

// Tells of the first key or click in the frame or its floating bars: from
// then on the layout is the user's.
class FirstUserAction final : public QObject {
 public:
  FirstUserAction(QWidget& frame, std::function<void()> acted)
      : QObject(&frame), frame_(frame), acted_(std::move(acted)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
      return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget != nullptr && OfTheFrame(*widget->window())) acted_();
    return false;
  }

 private:
  bool OfTheFrame(const QWidget& window) const {
    return &window == &frame_ ||
           (qobject_cast<const QDockWidget*>(&window) != nullptr && window.parentWidget() == &frame_);
  }

  QWidget& frame_;
  std::function<void()> acted_;
};

}  // namespace

void DockingFrame::FinishDefaultLayout() {
  for (const DockSide side : {DockSide::kLeft, DockSide::kRight, DockSide::kTop, DockSide::kBottom}) {
    if (const BarLayout* first = FirstOnSide(side)) bars_.at(first->id)->raise();
  }
  SizeDefaultLayout();
  FollowSize();
}

void DockingFrame::FollowSize() {
  if (!FollowingSize()) userWatch_ = new FirstUserAction(*this, [this] { StopFollowingSize(); });
}

void DockingFrame::SizeFollowedLayout() {
  if (restoredLayout_) {
    FitRestoredLayout();
  } else {
    SizeDefaultLayout();
  }
}

void DockingFrame::StopFollowingSize() {
  if (userWatch_.isNull()) return;
  madeLayout_ = SaveLayout();
  userWatch_->deleteLater();
  userWatch_ = nullptr;
}

void DockingFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PutBarsBackAtTheirSize();
  if (FollowingSize() && isVisible()) PostSizeFollowedLayout();
}

void DockingFrame::PostSizeFollowedLayout() {
  if (sizingPosted_) return;
  sizingPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        sizingPosted_ = false;
        if (FollowingSize()) SizeFollowedLayout();
      },
      Qt::QueuedConnection);
}

int DockingFrame::WantedWidth(DockSide side) const {
  const BarLayout* first = FirstOnSide(side);
  if (first == nullptr) return 0;
  // The docks of a side share their frame's width; a dock behind a tab has
  // none to measure.
  int chrome = 0;
  for (const BarLayout& spec : specs_) {
    if (spec.side == side) chrome = std::max(chrome, DockChrome(*bars_.at(spec.id), Qt::Horizontal));
  }
  const auto asked = [&](const BarLayout& bar) {
    const QDockWidget* dock = bars_.at(bar.id);
    const QWidget* content = dock->widget();
    return content == nullptr || dock->isHidden() ? 0 : content->sizeHint().width() + chrome;
  };
  // The first bar a third of the frame, or what its content asks for to be
  // seen in one line up to two fifths: the centre's quotes keep most of the
  // room, and a row that does not fit goes on below.
  int wanted = std::min(first->width, std::max(width() / 3, std::min(asked(*first), width() * 2 / 5)));
  // The others, tabs and groups of their own, as wide as their content
  // asks: what it needs seen whole.
  for (const BarLayout& spec : specs_) {
    if (spec.side == side && &spec != first && !IsDocumentBar(spec.id)) wanted = std::max(wanted, asked(spec));
  }
  return wanted;
}

void DockingFrame::SizeDefaultLayout() {
  const int centre = width() / kCentreShareDivisor;
  const int left = WantedWidth(DockSide::kLeft);
  const int right = WantedWidth(DockSide::kRight);
  // Before the frame is shown its size is a guess: the bars stay put.
  if (isVisible()) MoveRightBars(PlaceForRightBars(left, right));
  const bool rightSide = rightBars_ == RightBarsPlace::kRightSide;
  QList<QDockWidget*> across, down;
  QList<int> widths, heights;
  if (left > 0) {
    across.push_back(bars_.at(FirstOnSide(DockSide::kLeft)->id));
    widths.push_back(std::min(left, width() - centre - (rightSide ? right : 0)));
  }
  if (right > 0 && rightSide) {
    across.push_back(bars_.at(FirstOnSide(DockSide::kRight)->id));
    widths.push_back(right);
  }
  for (const DockSide side : {DockSide::kTop, DockSide::kBottom}) {
    const BarLayout* first = FirstOnSide(side);
    if (first == nullptr) continue;
    down.push_back(bars_.at(first->id));
    heights.push_back(std::min(first->height * 2, height() / 3));
  }
  resizeDocks(across, widths, Qt::Horizontal);
  resizeDocks(down, heights, Qt::Vertical);
  if (rightBars_ == RightBarsPlace::kBesideBottom) {
    // The separator between the two comes out of the bottom's own group.
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    resizeDocks({bars_.at(FirstOnSide(DockSide::kBottom)->id), bars_.at(FirstOnSide(DockSide::kRight)->id)},
                {width() - right - separator, right}, Qt::Horizontal);
  }
  // The groups of their own are sized by what the sides now hold.
  if (isVisible()) layout()->activate();
  SizeOwnGroups();
  if (isVisible()) layout()->activate();
}

DockingFrame::RightBarsPlace DockingFrame::PlaceForRightBars(int leftWidth, int rightWidth) const {
  if (rightWidth == 0 || FirstOnSide(DockSide::kBottom) == nullptr ||
      leftWidth + rightWidth + width() / kCentreShareDivisor <= width()) {
    return RightBarsPlace::kRightSide;
  }
  return width() - rightWidth >= BottomTabsWidth() ? RightBarsPlace::kBesideBottom : RightBarsPlace::kTabsOfBottom;
}

int DockingFrame::BottomTabsWidth() const {
  const QFontMetrics metrics(QApplication::font("QTabBar"));
  const int space = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, this);
  int tabs = 0;
  int count = 0;
  for (const BarLayout& spec : specs_) {
    if (spec.side != DockSide::kBottom || spec.ownGroup || bars_.at(spec.id)->isHidden()) continue;
    tabs += metrics.horizontalAdvance(FromGbk(spec.caption)) + space;
    ++count;
  }
  return count > 1 ? tabs : 0;
}

void DockingFrame::MoveRightBars(RightBarsPlace place) {
  if (place == rightBars_) return;
  std::vector<QDockWidget*> moving;
  std::vector<bool> closed;
  for (const BarLayout& spec : specs_) {
    QDockWidget* dock = bars_.at(spec.id);
    if (spec.side != DockSide::kRight || IsDocumentBar(spec.id) || autoHide_->IsPinned(spec.id)) continue;
    if (dock->isFloating()) continue;
    moving.push_back(dock);
    closed.push_back(dock->isHidden());
    removeDockWidget(dock);
  }
  if (moving.empty()) return;
  rightBars_ = place;
  QDockWidget* first = moving.front();
  if (place == RightBarsPlace::kTabsOfBottom) {
    // Every tab of the bottom again, in the order the bars were added.
    QDockWidget* bottom = bars_.at(FirstOnSide(DockSide::kBottom)->id);
    for (const BarLayout& spec : specs_) {
      QDockWidget* dock = bars_.at(spec.id);
      const bool tab = (spec.side == DockSide::kBottom && !spec.ownGroup) ||
                       std::find(moving.begin(), moving.end(), dock) != moving.end();
      if (tab && dock != bottom && !dock->isFloating() && !autoHide_->IsPinned(spec.id)) {
        tabifyDockWidget(bottom, dock);
      }
    }
  } else {
    if (place == RightBarsPlace::kRightSide) {
      addDockWidget(Qt::RightDockWidgetArea, first);
    } else {
      addDockWidget(Qt::BottomDockWidgetArea, first, Qt::Horizontal);
    }
    for (std::size_t i = 1; i < moving.size(); ++i) tabifyDockWidget(first, moving[i]);
  }
  for (std::size_t i = 0; i < moving.size(); ++i) moving[i]->setVisible(!closed[i]);
  // The tabs were laid anew: the first of each group in front again.
  layout()->activate();
  if (place != RightBarsPlace::kTabsOfBottom) BringToFront(*bars_.at(FirstOnSide(DockSide::kBottom)->id));
  BringToFront(*first);
}

// A dock moved into tabs does not come forward by being raised: its tab is
// chosen.
void DockingFrame::BringToFront(QDockWidget& dock) {
  if (const auto [tabs, index] = TabOf(dock); tabs != nullptr) tabs->setCurrentIndex(index);
  dock.raise();
}

void DockingFrame::SizeOwnGroups() {
  for (const BarLayout& spec : specs_) {
    const BarLayout* first = FirstOnSide(spec.side);
    if (!spec.ownGroup || first == nullptr || first == &spec) continue;
    const Qt::Orientation along = OwnGroupSplit(spec.side);
    const auto extent = [&](const BarLayout& bar) { return along == Qt::Vertical ? bar.height : bar.width; };
    QDockWidget* firstDock = bars_.at(first->id);
    QDockWidget* groupDock = bars_.at(spec.id);
    const auto extentNow = [&](const QWidget* dock) { return along == Qt::Vertical ? dock->height() : dock->width(); };
    // The first bar (the order form) keeps the height its content asks for
    // at its width, or its own size, where the side has room for it and as
    // much again for the group; shared in proportion, it would be cut
    // short on a smaller screen. Before the frame is laid out there is no
    // room to measure: the sizes stand in proportion.
    const QWidget* content = firstDock->widget();
    const int asked = along == Qt::Vertical && content != nullptr ? content->heightForWidth(content->width()) : -1;
    const int firstExtent = asked > 0 ? asked + DockChrome(*firstDock, along) : extent(*first);
    const int room = extentNow(firstDock) + extentNow(groupDock);
    if (isVisible() && room >= 2 * firstExtent) {
      resizeDocks({firstDock, groupDock}, {firstExtent, room - firstExtent}, along);
    } else {
      resizeDocks({firstDock, groupDock}, {extent(*first), extent(spec)}, along);
    }
  }
}

}  // namespace ui
