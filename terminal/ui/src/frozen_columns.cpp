#include "ui/frozen_columns.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include "ui/filter_grid.h"

namespace ui {

FrozenColumnsView::FrozenColumnsView(CFilterGridCtrl& grid, int count)
    : QTableView(&grid),
      grid_(grid),
      gridViewport_(grid.viewport()),
      headerViewport_(grid.horizontalHeader()->viewport()),
      count_(count) {
  setObjectName("frozenColumns");
  setModel(grid.model());
  QItemSelectionModel* own = selectionModel();
  setSelectionModel(grid.selectionModel());
  delete own;
  auto* header = new FilterHeader(&grid);
  setHorizontalHeader(header);
  header->setSectionsMovable(false);
  header->setStretchLastSection(false);
  header->setFixedHeight(grid.horizontalHeader()->height());
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(grid.verticalHeader()->defaultSectionSize());
  setFont(grid.font());
  setItemDelegate(grid.itemDelegate());
  setSelectionBehavior(grid.selectionBehavior());
  setSelectionMode(grid.selectionMode());
  setEditTriggers(grid.editTriggers());
  setWordWrap(grid.wordWrap());
  setVerticalScrollMode(grid.verticalScrollMode());
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  // The keys stay with the grid, which moves the shared current row.
  setFocusPolicy(Qt::NoFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
  viewport()->setContextMenuPolicy(Qt::PreventContextMenu);

  connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
    grid_.OnHeaderClicked(column, header->ClickModifiers() & Qt::ControlModifier);
  });
  // A frozen column widened here widens it in the grid, which saves it.
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    if (!following_ && GridAlive()) grid_.horizontalHeader()->resizeSection(column, size);
  });
  QHeaderView* gridHeader = grid.horizontalHeader();
  for (const auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved}) {
    connect(gridHeader, signal, this, [this] { Follow(); });
  }
  connect(gridHeader, &QHeaderView::geometriesChanged, this, [this] { Follow(); });
  // The grid hides and shows its columns after the model tells of a change
  // of its header or its columns.
  connect(
      grid.model(), &QAbstractItemModel::headerDataChanged, this, [this] { Follow(); }, Qt::QueuedConnection);
  connect(
      grid.model(), &QAbstractItemModel::modelReset, this, [this] { Follow(); }, Qt::QueuedConnection);

  connect(grid.verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int row, int, int size) { setRowHeight(row, size); });
  // Each side takes the other's value as it stands, not as the signal told
  // it: a bar that corrects its own value (whole rows) emits the value it
  // replaced after the corrected one, and passing that on would never end.
  QScrollBar* gridBar = grid.verticalScrollBar();
  QScrollBar* ownBar = verticalScrollBar();
  connect(gridBar, &QScrollBar::valueChanged, ownBar, [gridBar, ownBar] { ownBar->setValue(gridBar->value()); });
  connect(ownBar, &QScrollBar::valueChanged, gridBar, [gridBar, ownBar] { gridBar->setValue(ownBar->value()); });
  // This view's range is the grid's, which may reach further (to a whole
  // row) than its own layout makes it, and which takes rows that came
  // first: a grid scrolled to them would otherwise have its value cut here,
  // and its frozen columns would show rows above the rest.
  const auto takeGridRange = [gridBar, ownBar] {
    ownBar->setRange(gridBar->minimum(), gridBar->maximum());
    ownBar->setValue(gridBar->value());
  };
  connect(gridBar, &QScrollBar::rangeChanged, ownBar, takeGridRange);
  connect(ownBar, &QScrollBar::rangeChanged, ownBar, takeGridRange);
  // The grid's marks of sort and filter change with a repaint of its header.
  headerViewport_->installEventFilter(this);
  gridViewport_->installEventFilter(this);
  grid.installEventFilter(this);
  Follow();
}

bool FrozenColumnsView::GridAlive() const {
  // While the grid is destroyed its parts still tell of their changes, but
  // it is a grid no more: its type says so.
  return qobject_cast<const QTableView*>(parentWidget()) != nullptr;
}

void FrozenColumnsView::Follow() {
  if (following_ || !GridAlive()) return;
  following_ = true;
  const QHeaderView* source = grid_.horizontalHeader();
  QHeaderView* own = horizontalHeader();
  int width = 0;
  for (int visual = 0; visual < source->count(); ++visual) {
    const int column = source->logicalIndex(visual);
    const bool shown = visual < count_ && !source->isSectionHidden(column);
    setColumnHidden(column, !shown);
    if (visual < count_) own->moveSection(own->visualIndex(column), visual);
    if (!shown) continue;
    setColumnWidth(column, source->sectionSize(column));
    width += source->sectionSize(column);
  }
  own->setFixedHeight(source->height());
  const int left = grid_.frameWidth() + (grid_.verticalHeader()->isVisible() ? grid_.verticalHeader()->width() : 0);
  setGeometry(left, grid_.frameWidth(), width, source->height() + grid_.viewport()->height());
  setVisible(width > 0);
  verticalScrollBar()->setValue(grid_.verticalScrollBar()->value());
  following_ = false;
}

bool FrozenColumnsView::eventFilter(QObject* watched, QEvent* event) {
  // Compared by the pointers kept: the grid's parts go before this view,
  // and the grid is no grid any more when they do.
  if (watched == gridViewport_ && event->type() == QEvent::Resize) Follow();
  if (watched == headerViewport_ && event->type() == QEvent::Paint) horizontalHeader()->viewport()->update();
  if (watched == &grid_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    viewport()->update();
  }
  return QTableView::eventFilter(watched, event);
}

// The keys are the grid's: so is the look of the selection.
void FrozenColumnsView::initViewItemOption(QStyleOptionViewItem* option) const {
  QTableView::initViewItemOption(option);
  if (GridAlive() && grid_.hasFocus()) option->state |= QStyle::State_Active;
}

void FrozenColumnsView::PassToGrid(QMouseEvent* event) {
  const QPointF global = event->globalPosition();
  const QPointF local = grid_.viewport()->mapFromGlobal(global);
  QMouseEvent copy(event->type(), local, global, event->button(), event->buttons(), event->modifiers());
  QCoreApplication::sendEvent(grid_.viewport(), &copy);
}

void FrozenColumnsView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) QTableView::mouseReleaseEvent(event);
  PassToGrid(event);
}

void FrozenColumnsView::mouseDoubleClickEvent(QMouseEvent* event) { PassToGrid(event); }

FrozenColumnsView* FreezeLeadingColumns(CFilterGridCtrl& grid, int count) {
  if (count <= 0) return nullptr;
  return new FrozenColumnsView(grid, count);
}

}  // namespace ui
