// What makes a table view readable at a glance, each attached to a view by
// one call and living as long as it: columns wide enough for their header
// and the values they hold, the whole text of a cut cell in a tip, and new
// rows followed at the bottom as a log view does. Every grid of the
// terminal over a table view takes them; a second view over the same model
// (frozen columns) takes the tips too.
#pragma once

#include <QAbstractItemView>
#include <QTableView>

namespace ui {

// Widest a column grows by itself; a longer text is read in its tip.
inline constexpr int kMaxFittedColumnWidth = 360;
inline constexpr int kRowsMeasuredPerTurn = 100;

// Pixels a cell needs to show its text whole, with the margins the view
// paints around it (the grid line not included).
int CellTextWidth(const QAbstractItemView& view, const QString& text);

// A cell whose text does not fit shows its whole text in a tip while the
// mouse rests on it; a cell that fits shows none.
void ShowCutCellTips(QAbstractItemView& view);

// Until the user sizes a column or a saved layout is applied (Settle), every
// shown column is widened to its header and to the values of the rows that
// come in, never narrowed and never past kMaxFittedColumnWidth. The rows
// are measured kRowsMeasuredPerTurn at a time per turn of the event loop,
// those of a large reload over the turns that follow, so that a wide value
// far down is seen whole too; an insert measures the inserted rows only.
// The header's size hint decides what the header needs.
class DefaultColumnWidths final : public QObject {
 public:
  explicit DefaultColumnWidths(QTableView& view);

  // Widens every column to its header and the rows now shown.
  void FitAll();
  // Widths are the user's or a saved layout's from now on.
  void Settle() { settled_ = true; }
  bool Settled() const { return settled_; }

 private:
  void Widen(int column, int width);
  void OnRowsInserted(int first, int last);
  void OnRowsRemoved(int first, int last);
  // The rows from `first` to `last` are to be measured.
  void Measure(int first, int last);
  // As many of them as this turn's share allows; the next turn goes on.
  void MeasureSome();
  void FitRows(int first, int last);

  QTableView& view_;
  bool settled_ = false;
  // Set while the widths change by this object, not by the user.
  bool fitting_ = false;
  // Rows measured since the event loop last turned.
  int measuredThisTurn_ = 0;
  // The span of rows not measured yet; both -1 when all are.
  int pendingFirst_ = -1;
  int pendingLast_ = -1;
};

// While the view shows its last row, rows added below it are scrolled into
// view; a view scrolled up by the user stays where it is, and so does an
// empty one that a reload fills.
void FollowNewRowsAtBottom(QAbstractItemView& view);

}  // namespace ui
