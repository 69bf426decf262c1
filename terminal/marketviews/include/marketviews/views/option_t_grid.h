// CTMarketOptionGridCtrl: the option T grid, a table view over the rows of
// one series (OptionTRows), the calls left of the strike and the puts right
// of it, the rows shaded around the strike at the money, figures in Tahoma.
// The owner learns of the left button pressed on a cell and of the rows
// shown after a scroll or a resize; the grid centres its view on the row at
// the money on request, and keeps the strike column in the middle of its
// width when its width changes.
#pragma once

#include <QTableView>
#include <functional>

#include "marketviews/model/option_t_rows.h"
#include "marketviews/views/quote_cell_painter.h"
#include "ui/grid_table_model.h"

namespace marketviews {

class CTMarketOptionGridCtrl final : public QTableView {
 public:
  // The rows outlive the grid.
  explicit CTMarketOptionGridCtrl(OptionTRows& rows, QWidget* parent = nullptr);

  static constexpr int kRowHeight = 22;

  // Told after the toolkit has handled the press (shown row, column).
  void SetCellPressHandler(std::function<void(int row, int column)> handler) { pressed_ = std::move(handler); }

  // Selects the cells of the row from one column to another.
  void SelectCells(int row, int firstColumn, int lastColumn);
  // Clears the selection and, when the rows do not all fit, scrolls the row
  // to the middle of the page (a row in the first half page stays put).
  void CentreOnRow(int row);
  // Paints the figures as stale (grey) or live.
  void SetStale(bool stale);
  bool ShowsStale() const { return text_->Stale(); }
  // Scrolls the strike column to the middle when the columns do not all
  // fit (a narrow dock): calls and puts are read from it outwards. Runs on
  // every resize.
  void CentreOnStrikeColumn();
  // The first and the last row shown, at least in part; -1 for none.
  int FirstShownRow() const;
  int LastShownRow() const;
  // Scrolls the row to the top of the view, as far as the rows go.
  void ShowFromRow(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  OptionTRows& rows_;
  ui::GridTableModel* table_;
  QuoteCellPainter* text_;  // paints the cells' texts
  std::function<void(int, int)> pressed_;
};

}  // namespace marketviews
