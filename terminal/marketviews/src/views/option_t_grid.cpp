/*
 * Supplies the option board's grid: a table over the option rows with fixed-height rows, no
 * vertical header, no editing and scrolling by pixels. Cells are painted by a delegate that lays
 * down each cell's shade and hands the text to a QuoteCellPainter the grid owns. A left press
 * reports its row and column to a handler set by the owner. The owner drives the selection of a
 * run of cells, centring on a row and scrolling to a row, while width changes recentre the strike
 * column.
 */
#include "marketviews/views/option_t_grid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "marketviews/views/quote_cell_painter.h"
#include "ui/colours_fonts.h"
#include "ui/grid_reading.h"

namespace marketviews {
namespace {

// A cell on its shade (the selection's colour when selected), its text
// painted as the market grids paint theirs.
class ShadedCellPainter final : public QStyledItemDelegate {
 public:
  // The text painter outlives this one.
  ShadedCellPainter(const OptionTRows& rows, const QuoteCellPainter& text, QObject* parent)
      : QStyledItemDelegate(parent), rows_(rows), text_(text) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A selected cell gets no shade, so the highlight the text painter fills is what shows.
    if (!option.state.testFlag(QStyle::State_Selected)) {
      painter->fillRect(option.rect, ui::ColourFromRef(rows_.Background(index.row(), index.column())));
    }
    text_.paint(painter, option, index);
  }

 private:
  // Only references are held, so the rows and the text painter must outlive this delegate.
  const OptionTRows& rows_;
  const QuoteCellPainter& text_;
};

}  // namespace

CTMarketOptionGridCtrl::CTMarketOptionGridCtrl(OptionTRows& rows, QWidget* parent)
    : QTableView(parent), rows_(rows), table_(new ui::GridTableModel(rows.Rows(), this)) {
  setObjectName("CTMarketOptionGridCtrl");
  setModel(table_);
  // The text painter reads the table model, so it is made after setModel; as the grid's child it
  // lives as long as the grid.
  text_ = new QuoteCellPainter(*table_, this);
  setItemDelegate(new ShadedCellPainter(rows_, *text_, this));
  setFont(QuoteGridFont());
  QPalette look = palette();
  look.setColor(QPalette::Text, Qt::black);
  look.setColor(QPalette::Highlight, QColor(0x1E, 0x3C, 0x78));
  look.setColor(QPalette::HighlightedText, Qt::white);
  setPalette(look);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setHighlightSections(false);
  for (int column = 0; column < rows.Rows().ColumnCount(); ++column) {
    // Widths start from the column definitions, and the board may then replace them with a saved
    // header layout.
    setColumnWidth(column, rows.Rows().Column(column).width);
  }
  ui::ShowCutCellTips(*this);
}

void CTMarketOptionGridCtrl::SelectCells(int row, int firstColumn, int lastColumn) {
  // Single selection allows one cell only, so contiguous selection is switched on just for this
  // call and switched back afterwards, which keeps user clicks selecting one cell.
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  selectionModel()->select(QItemSelection(table_->index(row, firstColumn), table_->index(row, lastColumn)),
                           QItemSelectionModel::ClearAndSelect);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

// With a 400 px viewport and 20 px rows, row 30 lies at 600, so the scroll goes to 400 and the row
// sits mid-page. When all rows fit, or the row is in the first half page, the scroll position is
// left as it is.
void CTMarketOptionGridCtrl::CentreOnRow(int row) {
  clearSelection();
  QScrollBar* bar = verticalScrollBar();
  const int page = viewport()->height();
  if (table_->rowCount() * kRowHeight <= page) return;
  const int position = row * kRowHeight;
  if (position < page / 2) return;
  bar->setValue(position - page / 2);
}

void CTMarketOptionGridCtrl::SetStale(bool stale) {
  text_->SetStale(stale);
  viewport()->update();
}

// This is -1 when no row is at the top, as with an empty table.
int CTMarketOptionGridCtrl::FirstShownRow() const { return rowAt(0); }

int CTMarketOptionGridCtrl::LastShownRow() const {
  const int last = rowAt(viewport()->height() - 1);
  // When the bottom of the viewport is past the last row, the last row counts as the last shown
  // row.
  return last < 0 ? table_->rowCount() - 1 : last;
}

void CTMarketOptionGridCtrl::ShowFromRow(int row) {
  // The scroll range comes with the layout, which rows just refilled wait
  // for.
  updateGeometries();
  verticalScrollBar()->setValue(row * kRowHeight);
}

void CTMarketOptionGridCtrl::mousePressEvent(QMouseEvent* event) {
  // The base class moves the selection first. Only a left press on a real cell reaches the
  // handler.
  QTableView::mousePressEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() && pressed_) pressed_(index.row(), index.column());
}

void CTMarketOptionGridCtrl::CentreOnStrikeColumn() {
  const QHeaderView* header = horizontalHeader();
  const int left = header->sectionPosition(option_column::kStrike);
  const int right = left + header->sectionSize(option_column::kStrike);
  const int width = viewport()->width();
  // With the strike column at 300 to 360 and a 500 px viewport, the start is (660 - 500) / 2 = 80.
  // A column spanning 50 to 120 moves it to 120, since 120 <= 300 and 360 - 120 <= 500.
  int value = (left + right - width) / 2;
  // The view starts at a column's edge rather than on a sliver of one, where
  // the strike column stays whole in view.
  for (int column = 0; column < header->count(); ++column) {
    const int start = header->sectionPosition(column);
    const int end = start + header->sectionSize(column);
    if (start < value && value < end && end <= left && right - end <= width) value = end;
  }
  horizontalScrollBar()->setValue(value);
}

void CTMarketOptionGridCtrl::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // A height-only resize keeps where the user scrolled to.
  if (event->size().width() != event->oldSize().width()) CentreOnStrikeColumn();
}

}  // namespace marketviews
