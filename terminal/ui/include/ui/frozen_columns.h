// Leading columns of a grid that stay in place while the rest scrolls
// sideways: a second view over the same model and selection lies over the
// grid's left edge and shows only those columns. It follows the grid's
// vertical scroll, row heights, column widths, order and visibility, and
// the sort (the model's); its header sorts and opens the header menu as the
// grid's does, and its right-clicks and double-clicks reach the grid's
// owner as the grid's own. Its selection shows as the grid's does, blue
// while the grid has the focus.
#pragma once

#include <QTableView>

namespace ui {

class CFilterGridCtrl;

class FrozenColumnsView final : public QTableView {
 public:
  // Freezes the grid's first `count` columns (in the order its header
  // shows them); the view belongs to the grid.
  FrozenColumnsView(CFilterGridCtrl& grid, int count);

  int FrozenCount() const { return count_; }
  // Places the view over the grid's frozen columns and shows there what the
  // grid's header shows; hidden when none of them is shown.
  void Follow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void initViewItemOption(QStyleOptionViewItem* option) const override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool GridAlive() const;
  // The event as it happened over the grid's viewport.
  void PassToGrid(QMouseEvent* event);

  CFilterGridCtrl& grid_;
  QWidget* gridViewport_;
  QWidget* headerViewport_;
  int count_;
  bool following_ = false;
};

// Freezes the first `count` columns of the grid; nothing for 0 or less.
// Null when nothing was frozen.
FrozenColumnsView* FreezeLeadingColumns(CFilterGridCtrl& grid, int count);

}  // namespace ui
