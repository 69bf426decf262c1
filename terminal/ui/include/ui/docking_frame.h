// The terminal's top-level window: dock bars around the market area. Bars
// are named by their command ids; each can float, dock on any side, be
// closed (hidden) and shown again, and bars added on the same side dock
// together as tabs. The centre is a tabbed document area whose documents are
// the market window. The arrangement of the bars and the window's place are
// saved as text and restored.
//
// A docked bar can also be pinned to its edge (auto-hide): it shows as a tab
// there and slides out over the other windows when wanted; the pinned bars
// are saved with the layout.
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

class AutoHideBars;

enum class DockSide { kLeft, kRight, kTop, kBottom };
// A bar on the left or the right is sized by its width, one on the top or
// the bottom by its height.
inline bool SizedByWidth(DockSide side) { return side == DockSide::kLeft || side == DockSide::kRight; }
// How a group of its own splits a side with the bars already there.
inline Qt::Orientation OwnGroupSplit(DockSide side) { return SizedByWidth(side) ? Qt::Vertical : Qt::Horizontal; }

struct BarLayout {
  int id = 0;
  std::string caption;  // GBK
  int width = 200;
  int height = 100;
  DockSide side = DockSide::kBottom;
  // Docks beside the bars already on its side (below them on the left or
  // right, right of them at the top or bottom) instead of as their tab, so
  // that both are seen at once.
  bool ownGroup = false;
};

// What the menu of a document's tab may offer, as bits of the allowed items
// the frame is given with a right-click on the tab.
enum DocumentMenuAllowed : unsigned {
  kMayNewHorizontalGroup = 1,
  kMayNewVerticalGroup = 2,
  kMayMoveToPreviousGroup = 4,
  kMayMoveToNextGroup = 8,
  kMayBecomeBar = 16,
};

class DockingFrame : public QMainWindow {
 public:
  DockingFrame(std::string_view title, QSize size);
  ~DockingFrame() override;

  // Adds `content` as the bar, docked as a tab beside the bars already on
  // its side, or in a group of its own there (BarLayout::ownGroup); false
  // when the id is taken or the content is missing.
  bool AddBar(const BarLayout& spec, QWidget* content);
  // Brings the first bar of each side to the front of its tabs and gives
  // the sides, and the groups of their own within them, their sizes; call
  // once the bars are added. The sizes are made again at each size the
  // frame takes (the desktop gives it its own after it is shown) until
  // the user first acts on the frame or its bars, or a saved layout is
  // loaded. Where the frame is too narrow for the right side's bars beside
  // the left side's and the centre, they dock at the bottom instead: as a
  // group of their own at its right end where the bottom's tabs keep their
  // room, else as tabs of the bottom's group (in their place in the order
  // the bars were added, the first of them in front).
  void FinishDefaultLayout();
  // Whether the sizes still follow the frame's (the default layout's, or
  // a restored layout's fit), and whether they wait to be made at its new
  // size.
  bool FollowingSize() const { return !userWatch_.isNull(); }
  bool DefaultLayoutPending() const { return sizingPosted_; }
  // Whether the bars are as the user arranged them: a layout saved on this
  // screen, or the user acted on the frame and left the bars otherwise than
  // the program had made them by then (the default layout, or a restored
  // layout fitted to this frame).
  bool ArrangedByUser() const { return !FollowingSize() && SaveLayout() != madeLayout_; }

  bool HasBar(int id) const { return bars_.count(id) != 0; }
  QDockWidget* Bar(int id) const;
  QWidget* BarContent(int id) const;
  int BarCount() const { return static_cast<int>(bars_.size()); }
  std::vector<int> BarIds() const;
  // Open: not closed, though perhaps behind another tab or pinned to its
  // edge.
  bool IsBarOpen(int id) const;
  // Open and in front of its tabs; a pinned bar while it is slid out.
  bool IsBarInFront(int id) const;
  // A pinned bar slides out or back.
  void ShowBar(int id, bool show);
  // A closed bar opens in front, a bar behind another tab comes to the
  // front, a bar in front closes; the focus it held goes to a control in
  // sight (KeepFocusInSight).
  void ToggleBar(int id);
  // The bars docked together with this one as tabs, this one included, in
  // tab order; just this one when it has no tabs beside it.
  std::vector<int> TabGroupOf(int id) const;
  DockSide SideOf(int id) const;

  // Pins the docked bar, with the bars open as tabs beside it, to its edge;
  // or docks a pinned bar back where it was. False when nothing changed (a
  // floating or closed bar, a bar that was a document).
  bool SetBarAutoHide(int id, bool autoHide);
  bool IsBarAutoHidden(int id) const;
  AutoHideBars& AutoHidden() const { return *autoHide_; }

  QMdiArea* Centre() const { return centre_; }
  int DocumentCount() const { return static_cast<int>(centre_->subWindowList().size()); }
  // The active document leaves the tabs and becomes the bar `spec` (its
  // content moves, its window is kept); false when there is none or the id
  // is taken.
  bool DocumentToBar(const BarLayout& spec);
  // A bar that was a document goes back into the tabs; false for another.
  bool BarToDocument(int id);
  bool IsDocumentBar(int id) const { return documentBars_.count(id) != 0; }
  // What the menu of the active document's tab may offer now
  // (DocumentMenuAllowed bits). The documents share one tab group: a new
  // group can take one of them only while the group holds two or more, and
  // there is no other group to move to.
  unsigned DocumentMenuAllowedItems() const;
  bool IsCentreShown() const { return !centre_->isHidden(); }
  // Shows or hides the centre; the focus it held goes to a control in sight.
  void ToggleCentre();

  // The focus goes to the control of the bar (or the centre's active
  // document) that had it last, else to its first control that takes it;
  // false when none is in sight.
  bool FocusBar(int id);
  bool FocusCentre();
  // The focus left a window that closed: the centre's document takes it,
  // else the first bar in front that can.
  void KeepFocusInSight();

  // Hides the frame with its floating bars and the program's other
  // windows, and shows them again as they were: the frame maximised or
  // not, the same bars floating.
  void HideWithBars();
  void ShowWithBars();

  // Colours the frame, the bars' captions and the tabs after the look.
  void ApplyLook(int lookId);

  // The arrangement of the bars, and the window's size and place, as text;
  // the loads answer false when the text is not one of these. A layout
  // saved on a screen of another size is fitted to each size the frame
  // takes until the user first acts on it (FitRestoredLayout); one saved on
  // a screen of this size comes back as it was, the user's.
  enum class SavedOn { kAnotherScreen, kThisScreen };
  std::string SaveLayout() const;
  bool LoadLayout(const std::string& layout, SavedOn savedOn = SavedOn::kAnotherScreen);
  std::string SavePlacement() const;
  bool LoadPlacement(const std::string& placement);

 protected:
  // A right-click on a document's tab, which is then the active one, with
  // what its menu may offer (DocumentMenuAllowedItems); and on the caption
  // of a bar that was a document.
  virtual void OnDocumentTabMenu(QPoint, unsigned /*allowedItems*/) {}
  virtual void OnDocumentBarMenu(QPoint, int) {}
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The floating bars of a restored layout were shown before the frame:
  // they come back in front of it.
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int IdOf(const QDockWidget* dock) const;
  QDockWidget* MakeDock(const BarLayout& spec, QWidget* content);
  // The document tabs appear with the first document; they are watched
  // for right-clicks from then on.
  void WatchDocumentTabs();
  // The tab bar that holds the dock's tab, and the tab's index; null and -1
  // for a dock without a tab.
  std::pair<QTabBar*, int> TabOf(const QDockWidget& dock) const;
  // The first bar added on the side; null for none.
  const BarLayout* FirstOnSide(DockSide side) const;
  // The default layout's sizes at the frame's present size.
  void SizeDefaultLayout();
  // Made again once the events of the present resize are through.
  void PostSizeFollowedLayout();
  void StopFollowingSize();
  // From now until the user's first key or click.
  void FollowSize();
  // The sizes of the layout followed, default or restored, at the frame's
  // present size.
  void SizeFollowedLayout();
  // The width the side's bars ask for across the frame; 0 for a side
  // without bars.
  int WantedWidth(DockSide side) const;
  // Where the right side's bars dock in the default layout.
  enum class RightBarsPlace { kRightSide, kBesideBottom, kTabsOfBottom };
  RightBarsPlace PlaceForRightBars(int leftWidth, int rightWidth) const;
  // The width the tabs of the bottom's first group take whole.
  int BottomTabsWidth() const;
  void MoveRightBars(RightBarsPlace place);
  void BringToFront(QDockWidget& dock);
  // The bars as HideWithBars left them, once the frame shown again has the
  // size it had then.
  void PutBarsBackAtTheirSize();
  // Splits each side between its first bar's group and the groups of their
  // own by the bars' sizes.
  void SizeOwnGroups();

  // A restored layout, saved at another size, made whole at this one: the
  // bars on the left and the right as wide as their contents need (the
  // centre keeping a quarter of the frame, the left side served first; the
  // right side's bars beside the bottom's where they cannot be), those
  // beside the bottom's too, and a bar whose content wraps to its width
  // (the order form) as high as it then needs where its side holds twice
  // that, taken from the other bars of its side or else from those at the
  // bottom and the top.
  void FitRestoredLayout();
  // In front of its tabs: in sight, with a size of its own.
  bool InFront(const QDockWidget& dock) const { return IsBarInFront(IdOf(&dock)); }
  // The width the area's open docks, or these docks sharing a place, need
  // for their contents whole; 0 for none.
  int NeededWidthOf(Qt::DockWidgetArea area) const;
  int NeededWidthOf(const std::vector<QDockWidget*>& docks) const;
  void MoveRightSideToBottom();
  // A group of bars side by side with others at the bottom takes the width
  // its contents need from the one with the most to spare, which keeps its
  // least; or becomes its tabs where that is not enough.
  void SizeBesideBottom();
  // The least width the dock's group takes: its docks' and its tabs'.
  int LeastWidth(const QDockWidget& dock) const;
  void FitSidesAcross();
  void FitWrappingBars();
  // The bars at the bottom, else those at the top, give up this much of
  // their height, keeping a quarter of the frame's.
  void ShortenEnds(int by);
  // The docked bars of the area that are open and not pinned, in the order
  // they were added.
  std::vector<QDockWidget*> DockedIn(Qt::DockWidgetArea area) const;
  // Those of them in front of their tabs.
  std::vector<QDockWidget*> InFrontIn(Qt::DockWidgetArea area) const;

  QMdiArea* centre_;
  AutoHideBars* autoHide_;
  std::map<int, QDockWidget*> bars_;
  std::vector<BarLayout> specs_;
  // The bars that were documents, with the document windows they left.
  std::map<int, QMdiSubWindow*> documentBars_;
  QWidget* documentTabs_ = nullptr;
  bool shownBefore_ = false;
  // Set while the default layout follows the frame's size: it watches for
  // the user's first key or click.
  QPointer<QObject> userWatch_;
  bool sizingPosted_ = false;
  // The layout followed is a restored one.
  bool restoredLayout_ = false;
  // The layout as it stood when the user first acted on the frame.
  std::string madeLayout_;
  RightBarsPlace rightBars_ = RightBarsPlace::kRightSide;
  // How the frame was shown when HideWithBars hid it; the bars as they were
  // then, until it has that size again (PutBarsBackAtTheirSize).
  QByteArray geometryBeforeHiding_;
  struct BarsAtSize {
    QByteArray state;
    QSize size;
  } barsBeforeHiding_;
  std::vector<QPointer<QWidget>> windowsBeforeHiding_;
};

}  // namespace ui
