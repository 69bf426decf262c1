// Bars pinned to the frame's edges. A pinned bar leaves its dock area and
// shows as a tab of a strip along its edge; a click on the tab, or the mouse
// resting on it, slides the bar out over the other windows, and it slides
// back once the mouse has left it (not while a menu or dialog it opened is
// up, nor while the focus is in it). The bar's dock keeps its place in the layout, hidden, so that
// unpinning puts the bar back where it was.
#pragma once

#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <map>
#include <vector>

namespace ui {

enum class DockSide;

class AutoHideBars final : public QObject {
 public:
  explicit AutoHideBars(QMainWindow& frame);

  // The bar's content moves into the slide-out panel, its dock hides and
  // its tab joins the strip of `side`.
  void Pin(int id, QDockWidget& dock, DockSide side);
  // The content goes back into its dock, which shows again.
  void Unpin(int id);
  bool IsPinned(int id) const { return Find(id) != nullptr; }
  // Told by the dock itself, for whoever hears it hide.
  static bool IsPinnedDock(const QDockWidget& dock);
  // In the order they were pinned.
  std::vector<int> PinnedIds() const;
  QWidget* Content(int id) const;

  // With `focus` (a bar called by its key) the focus goes into the bar.
  void SlideOut(int id, bool focus = false);
  void SlideBack(bool animated = true);
  // The bar slid out (or sliding out); 0 for none.
  int ShownId() const { return shown_; }

  // The tabs of a side's strip; null while nothing is pinned there.
  QTabBar* Strip(DockSide side) const;
  QFrame* Panel() const { return panel_; }
  // After a layout was restored: the strips without tabs are not shown.
  void HideEmptyStrips();
  // Runs when the panel's pin button asks to dock the shown bar back.
  void SetUnpinHandler(std::function<void(int id)> handler) { unpin_ = std::move(handler); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Pinned {
    int id;
    QDockWidget* dock;
    DockSide side;
    QWidget* content;
    // The bar's width (left, right) or height (top, bottom) as it was
    // docked; 0 when it was pinned before the frame was shown.
    int extent;
  };

  const Pinned* Find(int id) const;
  void MakeStrip(DockSide side);
  void RemoveTab(const Pinned& bar);
  // Where the panel lies slid out, and the line at the edge it slides from.
  QRect OpenRect(const Pinned& bar) const;
  QRect ClosedRect(const Pinned& bar) const;
  void Animate(const QRect& from, const QRect& to);
  // Slides back unless the mouse is over the panel or the strips, the
  // focus is in the panel, or a menu or dialog is up.
  void SlideBackWhenLeft();
  bool MouseOverStrips() const;

  QMainWindow& frame_;
  std::vector<Pinned> pinned_;
  std::map<DockSide, QToolBar*> strips_;
  QFrame* panel_;
  QLabel* caption_;
  QStackedWidget* pages_;
  QPropertyAnimation slide_;
  QTimer hover_;
  QTimer leave_;
  int hoverId_ = 0;
  int shown_ = 0;
  std::function<void(int)> unpin_;
};

}  // namespace ui
