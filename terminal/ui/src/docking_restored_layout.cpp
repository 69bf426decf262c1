// A saved layout keeps the bars' sizes of the frame it was saved from. On
// another screen the toolkit takes what the frame lacks from whichever bar
// it meets first: the order form came back cut, with a scroll bar, and the
// bars of a larger screen left the centre no room. Until the user first
// acts on the frame, each size it takes is fitted: the sizes the layout
// holds stay wherever they leave the bars' contents whole.
#include <QLayout>
#include <QStyle>
#include <algorithm>
#include <numeric>

#include "docking_measures.h"
#include "ui/auto_hide_bars.h"
#include "ui/docking_frame.h"

namespace ui {
namespace {

// The width at which the content shows whole: a content that wraps to the
// width it is given (the order form's row) needs only its least.
int NeededWidth(const QWidget& content) {
  return content.heightForWidth(std::max(1, content.width())) > 0 ? content.minimumSizeHint().width()
                                                                  : content.sizeHint().width();
}

// Whether the two lie (partly) one above the other.
bool OneAboveTheOther(const QWidget& one, const QWidget& other) {
  return one.x() < other.x() + other.width() && other.x() < one.x() + one.width();
}

int Sum(const QList<int>& numbers) { return std::accumulate(numbers.begin(), numbers.end(), 0); }

}  // namespace

void DockingFrame::FitRestoredLayout() {
  if (!isVisible()) return;
  layout()->activate();
  // Bars on the right that would leave the left side or the centre short go
  // beside the bottom's, as the default layout puts them on such a frame.
  const int right = NeededWidthOf(Qt::RightDockWidgetArea);
  if (right > 0 && NeededWidthOf(Qt::LeftDockWidgetArea) + right + width() / kCentreShareDivisor > width()) {
    MoveRightSideToBottom();
    layout()->activate();
  }
  SizeBesideBottom();
  FitSidesAcross();
  layout()->activate();
  FitWrappingBars();
}

std::vector<QDockWidget*> DockingFrame::DockedIn(Qt::DockWidgetArea area) const {
  std::vector<QDockWidget*> docks;
  for (const BarLayout& spec : specs_) {
    QDockWidget* dock = bars_.at(spec.id);
    if (dock->isHidden() || dock->isFloating() || IsDocumentBar(spec.id) || dockWidgetArea(dock) != area) continue;
    docks.push_back(dock);
  }
  return docks;
}

int DockingFrame::NeededWidthOf(Qt::DockWidgetArea area) const { return NeededWidthOf(DockedIn(area)); }

int DockingFrame::NeededWidthOf(const std::vector<QDockWidget*>& docks) const {
  // The docks share the width and the frame; one behind a tab has none to
  // measure.
  int chrome = 0;
  int content = 0;
  for (const QDockWidget* dock : docks) {
    if (InFront(*dock)) chrome = std::max(chrome, DockChrome(*dock, Qt::Horizontal));
    content = std::max(content, NeededWidth(*dock->widget()));
  }
  return content == 0 ? 0 : content + chrome;
}

void DockingFrame::MoveRightSideToBottom() {
  const std::vector<QDockWidget*> moving = DockedIn(Qt::RightDockWidgetArea);
  if (moving.empty()) return;
  const int wanted = NeededWidthOf(Qt::RightDockWidgetArea);
  const auto front = std::find_if(moving.begin(), moving.end(), [this](const QDockWidget* d) { return InFront(*d); });
  QDockWidget* inFront = front == moving.end() ? moving.front() : *front;
  const std::vector<QDockWidget*> bottoms = InFrontIn(Qt::BottomDockWidgetArea);
  QDockWidget* bottom = bottoms.empty() ? nullptr : bottoms.front();
  for (QDockWidget* dock : moving) removeDockWidget(dock);
  // As a group of their own at the bottom's right end where its tabs keep
  // their room, else as its tabs.
  const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
  const bool beside = bottom == nullptr || LeastWidth(*bottom) + separator + wanted <= width();
  if (beside) addDockWidget(Qt::BottomDockWidgetArea, moving.front(), Qt::Horizontal);
  for (std::size_t i = beside ? 1 : 0; i < moving.size(); ++i) {
    tabifyDockWidget(beside ? moving.front() : bottom, moving[i]);
  }
  for (QDockWidget* dock : moving) dock->show();
  layout()->activate();
  BringToFront(*inFront);
  // Sized once the bottom has taken them in.
  if (beside) PostSizeFollowedLayout();
}

// Where the layout was saved with the right side's bars beside the
// bottom's, as well as where the fit moved them there.
void DockingFrame::SizeBesideBottom() {
  const auto spare = [this](const QDockWidget& dock) { return dock.width() - LeastWidth(dock); };
  const std::vector<QDockWidget*> fronts = InFrontIn(Qt::BottomDockWidgetArea);
  for (QDockWidget* narrow : fronts) {
    std::vector<QDockWidget*> group;
    for (const int id : TabGroupOf(IdOf(narrow))) group.push_back(Bar(id));
    const int lacking = NeededWidthOf(group) - narrow->width();
    QDockWidget* giver = nullptr;
    for (QDockWidget* other : fronts) {
      if (lacking <= 0 || other == narrow || OneAboveTheOther(*other, *narrow)) continue;
      if (giver == nullptr || spare(*other) > spare(*giver)) giver = other;
    }
    if (giver == nullptr) continue;
    if (spare(*giver) >= lacking) {
      resizeDocks({giver, narrow}, {giver->width() - lacking, narrow->width() + lacking}, Qt::Horizontal);
      layout()->activate();
      continue;
    }
    // Cut beside it: its tabs instead, in front, as the default layout has
    // them on such a frame. The groups are others now.
    for (QDockWidget* dock : group) tabifyDockWidget(giver, dock);
    layout()->activate();
    BringToFront(*narrow);
    return;
  }
}

std::vector<QDockWidget*> DockingFrame::InFrontIn(Qt::DockWidgetArea area) const {
  std::vector<QDockWidget*> docks = DockedIn(area);
  std::erase_if(docks, [this](const QDockWidget* dock) { return !InFront(*dock); });
  return docks;
}

int DockingFrame::LeastWidth(const QDockWidget& dock) const {
  const QTabBar* tabs = TabOf(dock).first;
  int least = tabs != nullptr ? tabs->minimumSizeHint().width() : 0;
  for (const int id : TabGroupOf(IdOf(&dock))) {
    const QDockWidget* member = Bar(id);
    least = std::max({least, member->minimumWidth(), member->minimumSizeHint().width()});
  }
  return least;
}

void DockingFrame::FitSidesAcross() {
  struct Side {
    QDockWidget* sized;  // a dock in sight, whose width sizes the side
    int now;
    int need;
  };
  std::vector<Side> sides;
  for (const Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
    const std::vector<QDockWidget*> docks = DockedIn(area);
    const auto shown = std::find_if(docks.begin(), docks.end(), [this](const QDockWidget* d) { return InFront(*d); });
    if (shown != docks.end()) sides.push_back({*shown, (*shown)->width(), NeededWidthOf(area)});
  }
  // The left side is served first; the centre keeps its quarter, taken
  // first from the room the sides hold beyond their needs.
  const int sidesRoom = width() - width() / kCentreShareDivisor;
  int budget = sidesRoom;
  std::vector<int> floors, targets;
  for (const Side& side : sides) {
    floors.push_back(std::clamp(side.need, 0, std::max(0, budget)));
    budget -= floors.back();
    targets.push_back(std::max(side.now, floors.back()));
  }
  const int total = std::accumulate(targets.begin(), targets.end(), 0);
  const int slack = total - std::accumulate(floors.begin(), floors.end(), 0);
  const int excess = total - sidesRoom;
  QList<QDockWidget*> docks;
  QList<int> widths;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (excess > 0 && slack > 0) targets[i] -= (targets[i] - floors[i]) * std::min(excess, slack) / slack;
    if (targets[i] == sides[i].now) continue;
    docks.push_back(sides[i].sized);
    widths.push_back(targets[i]);
  }
  if (!docks.isEmpty()) resizeDocks(docks, widths, Qt::Horizontal);
}

void DockingFrame::FitWrappingBars() {
  for (const Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea}) {
    for (QDockWidget* dock : DockedIn(area)) {
      if (!InFront(*dock)) continue;
      const QWidget* content = dock->widget();
      const int asked = content->heightForWidth(content->width());
      const int need = asked + DockChrome(*dock, Qt::Vertical);
      if (asked <= 0 || dock->height() >= need) continue;
      // It first, then the docks above and below it, which hold the rest of
      // the side's height.
      const auto column = [&] {
        QList<QDockWidget*> docks{dock};
        for (QDockWidget* other : DockedIn(area)) {
          if (other != dock && InFront(*other) && OneAboveTheOther(*other, *dock)) docks.push_back(other);
        }
        return docks;
      };
      const auto heights = [](const QList<QDockWidget*>& docks) {
        QList<int> extents;
        for (const QDockWidget* each : docks) extents.push_back(each->height());
        return extents;
      };
      // Those others keep at least as much as it takes.
      const int wanted = column().size() > 1 ? 2 * need : need;
      if (const int room = Sum(heights(column())); room < wanted) {
        ShortenEnds(wanted - room);
        layout()->activate();
      }
      const QList<QDockWidget*> docks = column();
      QList<int> sizes = heights(docks);
      const int room = Sum(sizes);
      if (room < wanted) continue;
      const int othersNow = room - sizes.front();
      sizes.front() = need;
      for (qsizetype i = 1; i < sizes.size(); ++i) {
        sizes[i] =
            othersNow > 0 ? sizes[i] * (room - need) / othersNow : (room - need) / static_cast<int>(sizes.size() - 1);
      }
      resizeDocks(docks, sizes, Qt::Vertical);
      layout()->activate();
    }
  }
}

void DockingFrame::ShortenEnds(int by) {
  for (const Qt::DockWidgetArea area : {Qt::BottomDockWidgetArea, Qt::TopDockWidgetArea}) {
    QDockWidget* tallest = nullptr;
    for (QDockWidget* dock : DockedIn(area)) {
      if (InFront(*dock) && (tallest == nullptr || dock->height() > tallest->height())) tallest = dock;
    }
    if (tallest == nullptr) continue;
    const int kept = std::max(std::min(tallest->height(), height() / kCentreShareDivisor), tallest->height() - by);
    if (kept >= tallest->height()) continue;
    by -= tallest->height() - kept;
    resizeDocks({tallest}, {kept}, Qt::Vertical);
    if (by <= 0) return;
  }
}

}  // namespace ui
