/*
 * Shows a GridModel's rows in a table view whose header draws a menu button at each section's
 * right end, marked for sort and filter, and turns header clicks and menu commands into sorts and
 * filters on that model. FilterHeader paints the sections and sends a left press on a button to
 * CFilterGridCtrl::OnHeaderMenuButtonClick, which remembers the column for the command later
 * picked from headerMenu_. The grid keeps the header's widths and hidden sections in step with the
 * model through the handlers it gives GridTableModel. It saves and restores the header layout and
 * sort through a RegistryStore. Right-button releases, the context-menu keys and, with a listener,
 * left double clicks go to the owner's listener instead of Qt's own handling.
 */
#include "ui/filter_grid.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "ui/colours_fonts.h"
#include "ui/context_menus.h"
#include "ui/filter_list_dialog.h"
#include "ui/grid_state.h"
#include "ui/header_layout.h"
#include "ui/whole_rows.h"

namespace ui {
namespace {

// Mark sizes are in pixels; kArrowWidth is the room a sort arrow takes left of the button.
constexpr int kMarkSize = 12;
constexpr int kArrowWidth = 9;
constexpr int kRowHeaderWidth = 30;
constexpr int kRowHeight = 20;
constexpr int kFontPixels = 14;

const QColor kMarkColour(0x40, 0x40, 0x40);
const QColor kPlainMarkColour(0x90, 0x90, 0x90);
const QColor kFilterColour(0x1E, 0x5A, 0xC8);

// A small triangle in the box, pointing up or down.
QPolygonF Triangle(const QRectF& box, bool up) {
  // The triangle spans the box's full width and the middle 40% of its height; with up set it
  // points to the top.
  const qreal top = box.top() + box.height() * 0.3;
  const qreal bottom = box.bottom() - box.height() * 0.3;
  if (up) return QPolygonF({{box.left(), bottom}, {box.right(), bottom}, {box.center().x(), top}});
  return QPolygonF({{box.left(), top}, {box.right(), top}, {box.center().x(), bottom}});
}

// A funnel filling the box.
QPolygonF Funnel(const QRectF& box) {
  const qreal middle = box.center().x();
  // The spout is 24% of the box wide (12% each side of the middle) and starts 45% down; its left
  // edge ends 15% of the height higher, so the end slants.
  const qreal neck = box.width() * 0.12;
  const qreal waist = box.top() + box.height() * 0.45;
  return QPolygonF({{box.left(), box.top()},
                    {box.right(), box.top()},
                    {middle + neck, waist},
                    {middle + neck, box.bottom()},
                    {middle - neck, box.bottom() - box.height() * 0.15},
                    {middle - neck, waist}});
}

// The menu button in a section's rectangle: at its right, centred.
QRect ButtonIn(const QRect& section) {
  // For a section at x 100, 80 wide and 24 high, right() is 179, so the button is the 12-pixel
  // square at (165, 6).
  return QRect(section.right() - kMarkSize - 2, section.top() + (section.height() - kMarkSize) / 2, kMarkSize,
               kMarkSize);
}

// What the marks take of a section's right end.
int MarksWidth(int mark) { return kMarkSize + 4 + (mark % 3 != 0 ? kArrowWidth : 0); }

// The mark of a menu button: a drop-down arrow, or a funnel when the column
// filters; beside it an arrow of the sort direction.
void PaintMark(QPainter& painter, const QRect& button, int mark) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF box = QRectF(button).adjusted(2, 1, -2, -1);
  // Marks 3 and up draw the blue funnel; below 3 the triangle is grey for 0 and dark for 1 and 2.
  if (mark >= 3) {
    painter.setBrush(kFilterColour);
    painter.drawPolygon(Funnel(box));
  } else {
    painter.setBrush(mark == 0 ? kPlainMarkColour : kMarkColour);
    painter.drawPolygon(Triangle(box.adjusted(1, 0, -1, 0), false));
  }
  const int sort = mark % 3;
  if (sort != 0) {
    // The arrow sits just left of the button, in the room MarksWidth reserves for it.
    const QRectF arrow(button.left() - kArrowWidth, button.top() + 1, kArrowWidth - 1, button.height() - 2);
    painter.setPen(QPen(kMarkColour, 1.5));
    const qreal x = arrow.center().x();
    painter.drawLine(QPointF(x, arrow.top() + 1), QPointF(x, arrow.bottom() - 1));
    // Sort 1 puts the arrow's head at the top, sort 2 at the bottom; the two barbs run 3.5 pixels
    // back from the tip.
    const qreal tip = sort == 1 ? arrow.top() + 1 : arrow.bottom() - 1;
    const qreal back = sort == 1 ? tip + 3.5 : tip - 3.5;
    painter.drawLine(QPointF(x, tip), QPointF(x - 3, back));
    painter.drawLine(QPointF(x, tip), QPointF(x + 3, back));
  }
  painter.restore();
}

}  // namespace

FilterHeader::FilterHeader(CFilterGridCtrl* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
  setSectionsClickable(true);
  setSectionsMovable(true);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
}

QRect FilterHeader::MenuButtonRect(int column) const {
  // An out-of-range column (logicalIndexAt gives -1 off the sections) or a hidden one yields an
  // empty rectangle, which contains no point.
  if (column < 0 || column >= count() || isSectionHidden(column)) return {};
  return ButtonIn(QRect(sectionViewportPosition(column), 0, sectionSize(column), height()));
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  const int mark = grid_->GetHeaderMenuButtonImageIndex(logicalIndex);
  // The caption is centred in what the marks leave of the section.
  QStyleOptionHeader option;
  initStyleOptionForIndex(&option, logicalIndex);
  option.rect = rect;
  // The style's own sort indicator is switched off; PaintMark draws the sort instead.
  option.sortIndicator = QStyleOptionHeader::None;
  painter->save();
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
  // Only the label is narrowed, so the section background still fills the whole rect.
  option.rect = rect.adjusted(0, 0, -MarksWidth(mark), 0);
  style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
  painter->restore();
  // Drawn after restore; PaintMark saves and restores the painter itself.
  PaintMark(*painter, ButtonIn(rect), mark);
}

QSize FilterHeader::sectionSizeFromContents(int logicalIndex) const {
  const QSize caption = QHeaderView::sectionSizeFromContents(logicalIndex);
  // Room for the widest marks, a sort arrow included, so that sorting
  // never cuts the caption.
  return {caption.width() + MarksWidth(1), caption.height()};
}

void FilterHeader::mousePressEvent(QMouseEvent* event) {
  const int column = logicalIndexAt(event->position().toPoint());
  const QRect button = MenuButtonRect(column);
  if (event->button() == Qt::LeftButton && button.contains(event->position().toPoint())) {
    // The press is not passed to the base, so no section click, move or selection starts from the
    // button.
    event->accept();
    grid_->OnHeaderMenuButtonClick(column, button);
    return;
  }
  QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseReleaseEvent(QMouseEvent* event) {
  // Recorded before the base runs, because the base emits sectionClicked and its handler reads
  // ClickModifiers.
  clickModifiers_ = event->modifiers();
  QHeaderView::mouseReleaseEvent(event);
}

CFilterGridCtrl::CFilterGridCtrl(GridModel& rows, QWidget* parent)
    : QTableView(parent),
      rows_(rows),
      table_(new GridTableModel(rows, this)),
      header_(new FilterHeader(this)),
      headerMenu_(new QMenu(this)) {
  setObjectName("CFilterGridCtrl");
  setHorizontalHeader(header_);
  setModel(table_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::SelectedClicked);
  setWordWrap(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The right button belongs to the owner, not to a context-menu event.
  setContextMenuPolicy(Qt::PreventContextMenu);
  // The viewport needs the policy too, since it receives the mouse events.
  viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
  QFont font = FontOf("宋体", 10);
  font.setPixelSize(kFontPixels);
  font.setWeight(QFont::Normal);
  setFont(font);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setFixedWidth(kRowHeaderWidth);
  ScrollByWholeRows(*this);
  header_->setStretchLastSection(false);

  AddCommand(headerMenu_, kSortAscendingCommand, "升序(&S)");
  AddCommand(headerMenu_, kSortDescendingCommand, "降序(&O)");
  headerMenu_->addSeparator();
  AddCommand(headerMenu_, kSetFilterCommand, "设置过滤(&S)");
  AddCommand(headerMenu_, kClearFilterCommand, "清除过滤(&C)");
  headerMenu_->setObjectName("headerMenu");
  connect(headerMenu_, &QMenu::triggered, this, [this](QAction* action) { RunCommand(CommandOf(action)); });
  // A Ctrl-click adds the column to the sort instead of replacing it.
  connect(header_, &QHeaderView::sectionClicked, this,
          [this](int column) { OnHeaderClicked(column, header_->ClickModifiers() & Qt::ControlModifier); });
  // A change of columns resets widths and visibility; any other header change only resyncs hidden
  // sections and repaints the marks.
  table_->SetHeaderHandler([this](bool columnsReplaced) { columnsReplaced ? ApplyColumns() : SyncHeader(); });
  table_->SetEditedHandler([this](RowId id, int column) { OnItemChanged(id, column); });
  // This runs before AttachReadingAids creates defaultWidths_, which is why ApplyColumns tests it
  // for null.
  ApplyColumns();
  AttachReadingAids();
}

CFilterGridCtrl::~CFilterGridCtrl() {
  // The model is a child of this grid and outlives this body, so its handlers are emptied before
  // they could call into a half-destroyed grid.
  table_->SetHeaderHandler({});
  table_->SetEditedHandler({});
}

void CFilterGridCtrl::ApplyColumns() {
  for (int column = 0; column < rows_.ColumnCount(); ++column)
    header_->resizeSection(column, rows_.Column(column).width);
  SyncHeader();
  // Widths taken from the model are then refitted by the default-width helper, once it exists.
  if (defaultWidths_ != nullptr) defaultWidths_->FitAll();
}

void CFilterGridCtrl::AttachReadingAids() {
  defaultWidths_ = new DefaultColumnWidths(*this);
  defaultWidths_->FitAll();
  ShowCutCellTips(*this);
  FollowNewRowsAtBottom(*this);
}

void CFilterGridCtrl::SyncHeader() {
  // While the header's section count differs from the model's column count, hiding by column
  // number would miss, so nothing is done.
  if (header_->count() != rows_.ColumnCount()) return;
  for (int column = 0; column < rows_.ColumnCount(); ++column) {
    header_->setSectionHidden(column, !rows_.Column(column).visible);
  }
  // Repainting the header viewport redraws every section's marks.
  header_->viewport()->update();
}

std::optional<RowId> CFilterGridCtrl::RowAt(QPoint point) const { return table_->RowAt(rowAt(point.y())); }

std::optional<RowId> CFilterGridCtrl::SelectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedRows();
  // With single selection at most one row is selected, so the front one is it.
  return selected.isEmpty() ? std::nullopt : table_->RowAt(selected.front().row());
}

void CFilterGridCtrl::SetColumnVisible(int column, bool visible) { rows_.SetColumnVisible(column, visible); }

std::vector<int> CFilterGridCtrl::ShownColumns() const {
  std::vector<int> columns;
  // Walks visual positions, so the result follows the user's column order, in logical indices,
  // skipping hidden ones.
  for (int visual = 0; visual < header_->count(); ++visual) {
    const int column = header_->logicalIndex(visual);
    if (!header_->isSectionHidden(column)) columns.push_back(column);
  }
  return columns;
}

void CFilterGridCtrl::OnHeaderMenuButtonClick(int column, const QRect& buttonRect) {
  headerMenuColumn_ = column;
  // popup returns at once; headerMenuColumn_ is read when a command is later triggered.
  headerMenu_->popup(header_->mapToGlobal(buttonRect.bottomLeft()));
}

void CFilterGridCtrl::OnHeaderClicked(int column, bool add) {
  // A sort state of zero or below sorts ascending, a positive one descending, so repeated clicks
  // on a sorted column alternate.
  rows_.Sort(column, rows_.ColumnSortState(column) <= 0, add);
}

void CFilterGridCtrl::RunCommand(int commandId) {
  switch (commandId) {
    case kSortAscendingCommand: OnSortAscending(); break;
    case kSortDescendingCommand: OnSortDescending(); break;
    case kSetFilterCommand: OnSetFilter(); break;
    case kClearFilterCommand: OnClearFilter(); break;
    default: break;
  }
}

void CFilterGridCtrl::OnSortAscending() {
  // A negative column means no menu button has been pressed yet.
  if (headerMenuColumn_ >= 0) rows_.Sort(headerMenuColumn_, true, false);
}

void CFilterGridCtrl::OnSortDescending() {
  if (headerMenuColumn_ >= 0) rows_.Sort(headerMenuColumn_, false, false);
}

void CFilterGridCtrl::OnSetFilter() {
  if (headerMenuColumn_ < 0) return;
  // The dialog edits a copy; a cancel leaves the model's filter untouched.
  ColumnFilterState working = rows_.Filter();
  // One column filters at a time: a filter on another column is dropped.
  if (working.column != headerMenuColumn_) working = ColumnFilterState{headerMenuColumn_, true, {}};
  if (RunPickList(rows_.CollectColumnValues(headerMenuColumn_), working)) rows_.SetFilter(std::move(working));
  clearSelection();
}

void CFilterGridCtrl::OnClearFilter() {
  clearSelection();
  rows_.ClearFilter();
}

bool CFilterGridCtrl::RunPickList(std::vector<std::string> values, ColumnFilterState& working) {
  CFilterListDlg dialog(this, std::move(values), working);
  return dialog.exec() == QDialog::Accepted;
}

bool CFilterGridCtrl::SaveState(RegistryStore& registry, std::string_view gridName) const {
  GridState state = CaptureHeaderLayout(*header_, rows_);
  state.sort = rows_.SortColumns();
  return SaveGridState(registry, gridName, state);
}

bool CFilterGridCtrl::LoadState(const RegistryStore& registry, std::string_view gridName) {
  const std::optional<GridState> state = LoadGridState(registry, gridName, rows_.ColumnCount());
  if (!state) return false;
  // Settle runs before the saved layout is applied.
  defaultWidths_->Settle();
  ApplyHeaderLayout(*header_, *state);
  rows_.SetSortColumns(state->sort);
  return true;
}

void CFilterGridCtrl::OnRightButtonUp(const GridMouse& mouse) {
  if (listener_ != nullptr) listener_->OnGridContextMenu(mouse);
}

void CFilterGridCtrl::OnItemChanged(RowId, int) {}

void CFilterGridCtrl::SelectARow() {
  // A row already selected, or no rows at all, leaves the selection as is; otherwise the current
  // row, else the first, is selected.
  if (!selectionModel()->selectedRows().isEmpty() || model()->rowCount() == 0) return;
  const QModelIndex current = currentIndex();
  selectRow(current.isValid() ? current.row() : 0);
}

// The desktop's keys for the context menu; the menu opens at the foot of
// the selected row, scrolled into view, and leaves the row to be read.
void CFilterGridCtrl::keyPressEvent(QKeyEvent* event) {
  // The Menu key alone, or Shift+F10.
  const bool menuKey = (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
  if (!menuKey) {
    QTableView::keyPressEvent(event);
    return;
  }
  event->accept();
  SelectARow();
  QPoint at(0, 0);
  if (const QModelIndex current = currentIndex(); current.isValid()) {
    scrollTo(current);
    const QRect cell = visualRect(current).intersected(viewport()->rect());
    // x is the middle of the visible part of the current cell, else 0; y is the row's last pixel,
    // so a row at 40 and 20 high gives 59.
    at = {cell.isValid() ? cell.center().x() : 0, rowViewportPosition(current.row()) + rowHeight(current.row()) - 1};
  }
  OnRightButtonUp({at, Qt::NoModifier});
}

// Brought here by a key (a bar's key, Tab), the grid shows the row its
// keys and its menu act on.
void CFilterGridCtrl::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // Mouse, popup and window activation focus leave the selection alone.
  if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason &&
      event->reason() != Qt::ActiveWindowFocusReason) {
    SelectARow();
  }
}

void CFilterGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTableView::mouseReleaseEvent(event);
    return;
  }
  // Right releases never reach the base, so they neither select nor end a drag there.
  OnRightButtonUp({event->position().toPoint(), event->modifiers()});
}

void CFilterGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (listener_ == nullptr || event->button() != Qt::LeftButton) {
    QTableView::mouseDoubleClickEvent(event);
    return;
  }
  // The double click goes to the listener only, so the DoubleClicked edit trigger does not fire
  // then.
  listener_->OnGridDblClk({event->position().toPoint(), event->modifiers()});
}

void CFilterGridCtrl::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
  // Rows out of sight need no repaint; an open editor still takes the new
  // value through the base.
  const int top = rowAt(0);
  // rowAt gives -1 when no row is at that height, so a bottom of -1 means the rows end inside the
  // viewport.
  const int bottom = rowAt(viewport()->height() - 1);
  // With visible rows 10 to 30, a change to rows 40 to 45 is out of sight; with a top of -1
  // nothing ever is.
  const bool outOfSight = top >= 0 && (bottomRight.row() < top || (bottom >= 0 && topLeft.row() > bottom));
  if (outOfSight && state() != QAbstractItemView::EditingState) return;
  QTableView::dataChanged(topLeft, bottomRight, roles);
}

}  // namespace ui
