// The quotation grids of the market tabs: CTQMarketGridCtrl (futures and
// combinations) and CTQMarketOptionGridCtrl (options). A table view over a
// tab's rows, white and coloured figures on black in Tahoma, a row header
// of 35 pixels, and the contract column frozen at the left while the other
// columns scroll. Rows repaint once per pump tick, however often their
// quotes changed. A click on a column's header sorts on it (again: the other
// way). The owner learns of the rows shown (the quote window) and of the
// left button pressed on a cell (to fill the order form). Of a row
// whose quote changed only the cells whose text or colour changed repaint.
#pragma once

#include <QTableView>
#include <functional>
#include <unordered_map>

#include "marketviews/model/market_tabs.h"
#include "marketviews/views/quote_cell_painter.h"
#include "ui/grid_model.h"
#include "ui/grid_table_model.h"

namespace marketviews {

class CTQMarketGridCtrl : public QTableView {
 public:
  // The rows outlive the grid.
  explicit CTQMarketGridCtrl(ui::GridModel& rows, QWidget* parent = nullptr);
  ~CTQMarketGridCtrl() override;

  ui::GridTableModel& TableModel() const { return *table_; }
  // The view of the frozen contract column, over the grid's left edge.
  QTableView& FrozenColumn() const { return *frozen_; }

  // Told the first and the last row shown (at least in part) whenever they
  // may have changed: a scroll, a resize, a sort, rows added.
  void SetRowsShownHandler(std::function<void(int first, int last)> handler) { shown_ = std::move(handler); }
  // Tells the rows shown now.
  void TellRowsShown();
  // Shows the rows from this one on at the top, as far as the rows reach;
  // also in a grid just filled, not laid out yet.
  void ShowFromRow(int row);
  // Paints the figures as stale (grey) or live.
  void SetStale(bool stale);
  bool ShowsStale() const { return painter_->Stale(); }
  // Told when the left button goes down on a cell (shown row, column),
  // before the grid selects it.
  void SetCellPressHandler(std::function<void(int row, int column)> handler) { pressed_ = std::move(handler); }

  // The row height the grid keeps.
  static constexpr int kRowHeight = 22;
  static constexpr int kRowHeaderWidth = 35;

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void rowsInserted(const QModelIndex& parent, int first, int last) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void updateGeometries() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceFrozenColumn();
  // Sorts on the column, the other way when it is sorted already.
  void SortOn(int column);

  ui::GridTableModel* table_;
  QTableView* frozen_;
  QuoteCellPainter* painter_;
  QuoteCellPainter* frozenPainter_;
  // Each row as it was last told changed: only its cells that differ from
  // it are painted again.
  std::unordered_map<ui::RowId, ui::GridRow> told_;
  std::function<void(int, int)> shown_;
  std::function<void(int, int)> pressed_;
};

class CTQMarketOptionGridCtrl final : public CTQMarketGridCtrl {
 public:
  explicit CTQMarketOptionGridCtrl(ui::GridModel& rows, QWidget* parent = nullptr);
};

}  // namespace marketviews
