/*
 * Keeps a grid's rows in numbered slots, plus a list of the ids that pass the column filter,
 * sorted by the sort columns; the listener hears each change as a before/after pair of notices.
 * Hold stores a row in a slot and indexes its key. Show, Reposition and the removals keep shown_
 * sorted under Before, whose last tie-break, a unique rank, makes the order total so binary
 * searches land on one exact id. Sorting and filtering rebuild shown_ whole, while single-row
 * changes move only that row. Cleared rows are kept as spares for NewRow.
 */
#include "ui/grid_model.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <utility>

namespace ui {
namespace {

// How a cell sorts: empty cells first, then numbers by value, then other
// texts by their bytes (GBK orders the common characters by their reading).
struct CellOrder {
  // kind orders the groups; number is set only for kNumber and text only for kText, where it views
  // the trimmed cell inside the row, so a CellOrder must not outlive that row's text.
  enum Kind { kEmpty, kNumber, kText } kind = kEmpty;
  double number = 0;
  std::string_view text;
};

// Only spaces and tabs are cut, from both ends; an all-blank cell becomes empty and sorts with the
// empty cells.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number, perhaps signed and perhaps a percentage
// ("-120.00", "85.12%"); nothing for any other text.
std::optional<double> NumberOf(std::string_view text) {
  // One trailing '%' and one leading '+' are dropped, and a percentage keeps its written value:
  // "85.12%" reads as 85.12, not 0.8512.
  if (!text.empty() && text.back() == '%') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // body is where the digits start, past a '-'; for "-" alone it equals the size and the text is
  // refused.
  const std::size_t body = !text.empty() && text.front() == '-' ? 1 : 0;
  // from_chars also reads "inf" and "nan", which are no cell numbers.
  if (body >= text.size() || !(IsDigit(text[body]) || text[body] == '.')) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must use every character: "1,000" stops at the comma and stays text, while "1e5" is
  // read whole as 100000.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

CellOrder OrderOf(std::string_view text) {
  const std::string_view trimmed = Trimmed(text);
  if (trimmed.empty()) return {};
  if (const std::optional<double> number = NumberOf(trimmed)) return {CellOrder::kNumber, *number, {}};
  return {CellOrder::kText, 0, trimmed};
}

// Below 0 when a sorts before b in ascending order, 0 when equal.
int Compare(const CellOrder& a, const CellOrder& b) {
  // Kinds decide first, so ascending gives empty cells, then numbers, then texts; numbers are
  // never NaN here, so equal values give 0 and leave the tie to the next sort column.
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == CellOrder::kNumber) return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
  return a.text.compare(b.text);
}

// A row with exactly the grid's columns.
GridRow Fitted(GridRow row, int columnCount) {
  // A row of the right width is returned as is; otherwise the shared columns' text, colour and
  // editability are copied: a 5-column row in a 3-column grid keeps columns 0 to 2, and a 2-column
  // row gets a default third column.
  if (row.ColumnCount() == columnCount) return row;
  GridRow fitted(columnCount);
  for (int column = 0; column < std::min(columnCount, row.ColumnCount()); ++column) {
    fitted.SetText(column, row.Text(column));
    fitted.SetColour(column, row.Colour(column));
    fitted.SetEditable(column, row.IsEditable(column));
  }
  return fitted;
}

}  // namespace

// Rows go first, with their own notices, so the listener never holds rows of the old width; the
// sort, filter and selection name old column numbers and are cleared.
void GridModel::SetColumns(std::vector<ColumnSpec> columns) {
  RemoveAllRows();
  if (listener_ != nullptr) listener_->ColumnsChanging();
  columns_ = std::move(columns);
  if (columns_.size() > static_cast<std::size_t>(GridRow::kMaxColumns)) {
    columns_.erase(columns_.begin() + GridRow::kMaxColumns, columns_.end());
  }
  sort_.clear();
  filter_ = {};
  selected_.clear();
  if (listener_ != nullptr) listener_->ColumnsChanged();
}

void GridModel::SetColumnVisible(int column, bool visible) {
  if (column < 0 || column >= ColumnCount() || columns_[static_cast<std::size_t>(column)].visible == visible) return;
  columns_[static_cast<std::size_t>(column)].visible = visible;
  if (listener_ != nullptr) listener_->HeaderChanged();
}

// Takes the newest freed id, or a new slot at the end, so a RowId kept after RemoveRow can later
// name another row. The new rank is above every held row's, so among equal cells a new row sorts
// last. The row is only stored; callers decide whether it enters shown_.
RowId GridModel::Hold(GridRow row, RowKey key) {
  RowId id;
  if (free_.empty()) {
    id = static_cast<RowId>(slots_.size());
    slots_.emplace_back();
  } else {
    id = free_.back();
    free_.pop_back();
  }
  Slot& slot = slots_[id];
  slot.row = Fitted(std::move(row), ColumnCount());
  slot.row.Compact();
  slot.key = std::move(key);
  slot.rank = nextRank_++;
  slot.held = true;
  // keys_ maps a key's hash to ids, and several rows may share a key or a hash.
  keys_.emplace(slot.key.hash, id);
  return id;
}

GridRow GridModel::NewRow() {
  if (spares_.empty()) return GridRow(ColumnCount());
  GridRow row = std::move(spares_.back());
  spares_.pop_back();
  row.Reset(ColumnCount());
  return row;
}

RowId GridModel::AddRow(GridRow row, RowKey key) {
  const RowId id = Hold(std::move(row), std::move(key));
  // The id is returned even when the filter hides the row.
  if (Passes(slots_[id].row)) Show(id);
  return id;
}

void GridModel::ReplaceRows(std::vector<std::pair<GridRow, RowKey>> rows) {
  RemoveAllRows();
  slots_.reserve(rows.size());
  keys_.reserve(rows.size());
  for (auto& [row, key] : rows) Hold(std::move(row), std::move(key));
  // One sort of the passing rows and one insert notice stand in for a binary search and a notice
  // per row.
  std::vector<RowId> shown = OrderedRows(true);
  if (shown.empty()) return;
  if (listener_ != nullptr) listener_->RowsInserting(0, static_cast<int>(shown.size()) - 1);
  shown_ = std::move(shown);
  if (listener_ != nullptr) listener_->RowsInserted();
}

bool GridModel::UpdateRow(RowId id, GridRow row) {
  if (Row(id) == nullptr) return false;
  Slot& slot = slots_[id];
  row = Fitted(std::move(row), ColumnCount());
  // An unchanged row sends no notice and stays where it is.
  if (row == slot.row) return true;
  // Where the row stands is found by its cells before the change.
  const int position = ShownPositionOf(id);
  slot.row = std::move(row);
  const bool passes = Passes(slot.row);
  // Hidden and now passing is inserted; shown and now failing is removed; shown and still passing
  // is moved if needed and reported changed; hidden and still failing is only stored.
  if (position < 0) {
    if (passes) Show(id);
  } else if (!passes) {
    if (listener_ != nullptr) listener_->RowsRemoving(position, position);
    shown_.erase(shown_.begin() + position);
    if (listener_ != nullptr) listener_->RowsRemoved();
  } else {
    Reposition(position);
  }
  return true;
}

bool GridModel::RemoveRow(RowId id) {
  if (Row(id) == nullptr) return false;
  const int position = ShownPositionOf(id);
  if (position >= 0) {
    if (listener_ != nullptr) listener_->RowsRemoving(position, position);
    shown_.erase(shown_.begin() + position);
    if (listener_ != nullptr) listener_->RowsRemoved();
  }
  // The slot is reset and its id freed only after the row has left shown_, since ShownPositionOf
  // reads the slot's cells to find it.
  ForgetKey(id);
  slots_[id] = Slot{};
  free_.push_back(id);
  return true;
}

void GridModel::RemoveAllRows() {
  if (!shown_.empty()) {
    if (listener_ != nullptr) listener_->RowsRemoving(0, ShownRowCount() - 1);
    shown_.clear();
    if (listener_ != nullptr) listener_->RowsRemoved();
  }
  // The spares never outnumber the rows the grid held at once; the newest
  // are taken first, and the oldest go.
  const std::size_t kept = std::max(static_cast<std::size_t>(RowCount()), spares_.size());
  for (Slot& slot : slots_) {
    if (slot.held) spares_.push_back(std::move(slot.row));
  }
  if (spares_.size() > kept) spares_.erase(spares_.begin(), spares_.end() - static_cast<std::ptrdiff_t>(kept));
  slots_.clear();
  free_.clear();
  keys_.clear();
  nextRank_ = 0;
}

void GridModel::ForgetKey(RowId id) {
  // Only this id's entry is erased; other rows with the same hash keep theirs.
  const auto [first, last] = keys_.equal_range(slots_[id].key.hash);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == id) {
      keys_.erase(entry);
      return;
    }
  }
}

std::optional<RowId> GridModel::FindRow(const RowKey& key) const {
  std::optional<RowId> found;
  const auto [first, last] = keys_.equal_range(key.hash);
  for (auto entry = first; entry != last; ++entry) {
    const Slot& slot = slots_[entry->second];
    // Full key equality guards against hash collisions; among rows with equal keys the lowest rank
    // wins, the first in grid order after a sort, else the earliest held. Empty when no row has
    // the key.
    if (slot.key == key && (!found || slot.rank < slots_[*found].rank)) found = entry->second;
  }
  return found;
}

const GridRow* GridModel::Row(RowId id) const {
  // Null for ids past the store and for freed slots.
  return id < slots_.size() && slots_[id].held ? &slots_[id].row : nullptr;
}

std::vector<RowId> GridModel::RowsInGridOrder() const { return OrderedRows(false); }

int GridModel::ShownPositionOf(RowId id) const {
  if (Row(id) == nullptr) return -1;
  // The binary search needs shown_ sorted by Before under the rows' current cells; with unique
  // ranks only one id compares equal, and a row hidden by the filter gives -1.
  const auto found = std::lower_bound(shown_.begin(), shown_.end(), id,
                                      [this](RowId shown, RowId wanted) { return Before(shown, wanted); });
  return found != shown_.end() && *found == id ? static_cast<int>(found - shown_.begin()) : -1;
}

std::string_view GridModel::ShownText(int position, int column) const {
  if (position < 0 || position >= ShownRowCount()) return {};
  return slots_[shown_[static_cast<std::size_t>(position)]].row.Text(column);
}

bool GridModel::Before(RowId a, RowId b) const {
  const Slot& first = slots_[a];
  const Slot& second = slots_[b];
  // Rows marked by KeepLast sort after every unmarked row whatever the sort columns: a comes
  // before b only when b is marked and a is not.
  if (first.last != second.last) return second.last;
  for (const SortColumn& sort : sort_) {
    const int order = Compare(OrderOf(first.row.Text(sort.column)), OrderOf(second.row.Text(sort.column)));
    // A descending column reverses the whole Compare, so empty cells go to the bottom and texts to
    // the top.
    if (order != 0) return sort.ascending ? order < 0 : order > 0;
  }
  // The rank breaks every remaining tie, so no two distinct rows compare equal.
  return first.rank < second.rank;
}

int GridModel::PlaceOf(RowId id, int first, int last) const {
  // The first index in [first, last) whose row does not sort before id, which is where id belongs.
  const auto place = std::lower_bound(shown_.begin() + first, shown_.begin() + last, id,
                                      [this](RowId shown, RowId placed) { return Before(shown, placed); });
  return static_cast<int>(place - shown_.begin());
}

void GridModel::Show(RowId id) {
  const int place = PlaceOf(id, 0, ShownRowCount());
  if (listener_ != nullptr) listener_->RowsInserting(place, place);
  shown_.insert(shown_.begin() + place, id);
  if (listener_ != nullptr) listener_->RowsInserted();
}

void GridModel::Reposition(int position) {
  const RowId id = shown_[static_cast<std::size_t>(position)];
  const auto at = shown_.begin() + position;
  // With shown_ A,B,C,D: if D at 3 now sorts before B, PlaceOf over 0..3 gives 1 and the rotate
  // makes A,D,B,C; if A at 0 now sorts after C, PlaceOf over 1..4 gives 3 and the rotate makes
  // B,C,A,D. place counts in the order before the move, as the row it goes in front of.
  if (position > 0 && Before(id, shown_[static_cast<std::size_t>(position) - 1])) {
    const int place = PlaceOf(id, 0, position);
    if (listener_ != nullptr) listener_->RowMoving(position, place);
    std::rotate(shown_.begin() + place, at, at + 1);
    if (listener_ != nullptr) listener_->RowMoved();
  } else if (position + 1 < ShownRowCount() && Before(shown_[static_cast<std::size_t>(position) + 1], id)) {
    const int place = PlaceOf(id, position + 1, ShownRowCount());
    if (listener_ != nullptr) listener_->RowMoving(position, place);
    std::rotate(at, at + 1, shown_.begin() + place);
    if (listener_ != nullptr) listener_->RowMoved();
  }
  // RowChanged is sent whether or not the row moved.
  if (listener_ != nullptr) listener_->RowChanged(id);
}

std::vector<RowId> GridModel::OrderedRows(bool passingOnly) const {
  std::vector<RowId> rows;
  rows.reserve(slots_.size());
  for (RowId id = 0; id < slots_.size(); ++id) {
    if (slots_[id].held && (!passingOnly || Passes(slots_[id].row))) rows.push_back(id);
  }
  // Each cell is read once: the sort then compares what was read.
  const std::size_t width = sort_.size();
  // cells holds width entries per row, row i's at i*width+s; with no sort columns it is empty and
  // only the marks and ranks decide.
  std::vector<CellOrder> cells(rows.size() * width);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t s = 0; s < width; ++s) cells[i * width + s] = OrderOf(slots_[rows[i]].row.Text(sort_[s].column));
  }
  std::vector<std::uint32_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (slots_[rows[a]].last != slots_[rows[b]].last) return slots_[rows[b]].last;
    for (std::size_t s = 0; s < width; ++s) {
      const int compared = Compare(cells[a * width + s], cells[b * width + s]);
      if (compared != 0) return sort_[s].ascending ? compared < 0 : compared > 0;
    }
    return slots_[rows[a]].rank < slots_[rows[b]].rank;
  });
  std::vector<RowId> ordered(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) ordered[i] = rows[order[i]];
  return ordered;
}

void GridModel::Sort(int column, bool ascending, bool add) {
  if (column < 0 || column >= ColumnCount()) return;
  // With add, the sort is extended: a column already there keeps its priority and takes only the
  // new direction. From [2 up], Sort(5, down, add) gives [2 up, 5 down]; then Sort(2, down, add)
  // gives [2 down, 5 down]. Without add the column becomes the only one.
  std::vector<SortColumn> columns = add ? sort_ : std::vector<SortColumn>{};
  const auto existing =
      std::find_if(columns.begin(), columns.end(), [column](const SortColumn& sort) { return sort.column == column; });
  if (existing != columns.end()) {
    existing->ascending = ascending;
  } else {
    columns.push_back({column, ascending});
  }
  SetSortColumns(std::move(columns));
}

void GridModel::SetSortColumns(std::vector<SortColumn> columns) {
  // A model that is not sortable takes no sort columns; out-of-range columns are dropped too.
  if (!sortable_) columns.clear();
  std::erase_if(columns, [this](const SortColumn& sort) { return sort.column < 0 || sort.column >= ColumnCount(); });
  sort_ = std::move(columns);
  // The whole store is put in the new order, so that equal cells keep the
  // order they had whether shown now or later.
  const std::vector<RowId> ordered = OrderedRows(false);
  for (std::size_t i = 0; i < ordered.size(); ++i) slots_[ordered[i]].rank = i;
  nextRank_ = ordered.size();
  // shown_ is rebuilt whole between OrderChanging and OrderChanged, with no per-row notices.
  if (listener_ != nullptr) listener_->OrderChanging();
  shown_.clear();
  std::copy_if(ordered.begin(), ordered.end(), std::back_inserter(shown_),
               [this](RowId id) { return Passes(slots_[id].row); });
  if (listener_ != nullptr) {
    listener_->OrderChanged();
    listener_->HeaderChanged();
  }
}

void GridModel::SetSortable(bool sortable) {
  sortable_ = sortable;
  if (!sortable_ && !sort_.empty()) SetSortColumns({});
}

void GridModel::KeepLast(RowId id) {
  // Unknown ids and rows already marked are left as they are; the mark stays until the row is
  // removed.
  if (Row(id) == nullptr || slots_[id].last) return;
  // Found before the mark changes the order that the search relies on.
  const auto shown = std::find(shown_.begin(), shown_.end(), id);
  slots_[id].last = true;
  if (shown != shown_.end()) Reposition(static_cast<int>(shown - shown_.begin()));
}

int GridModel::ColumnSortState(int column) const {
  for (const SortColumn& sort : sort_) {
    if (sort.column == column) return sort.ascending ? 1 : -1;
  }
  return 0;
}

bool GridModel::Passes(const GridRow& row) const {
  // No filter applies when its column is out of range for the row or every value is selected;
  // otherwise the untrimmed cell must equal one selected value exactly.
  if (filter_.column < 0 || filter_.column >= row.ColumnCount() || filter_.allSelected) return true;
  return selected_.find(row.Text(filter_.column)) != selected_.end();
}

void GridModel::SetFilter(ColumnFilterState filter) {
  filter_ = std::move(filter);
  selected_.clear();
  selected_.insert(filter_.selectedValues.begin(), filter_.selectedValues.end());
  // Filtering rebuilds shown_ with one remove-all and one insert-all notice rather than per-row
  // changes.
  ReshowAll();
  if (listener_ != nullptr) listener_->HeaderChanged();
}

void GridModel::ReshowAll() {
  if (!shown_.empty()) {
    if (listener_ != nullptr) listener_->RowsRemoving(0, ShownRowCount() - 1);
    shown_.clear();
    if (listener_ != nullptr) listener_->RowsRemoved();
  }
  std::vector<RowId> shown = OrderedRows(true);
  if (shown.empty()) return;
  if (listener_ != nullptr) listener_->RowsInserting(0, static_cast<int>(shown.size()) - 1);
  shown_ = std::move(shown);
  if (listener_ != nullptr) listener_->RowsInserted();
}

bool GridModel::IsColumnFiltered(int column) const {
  return column >= 0 && filter_.column == column && !filter_.allSelected;
}

std::vector<std::string> GridModel::CollectColumnValues(int column) const {
  std::vector<std::string> values;
  // seen views the rows' texts and values copies them: each distinct text of the shown rows once,
  // in shown order, so rows hidden by the filter add no values.
  std::unordered_set<std::string_view> seen;
  for (const RowId id : shown_) {
    const std::string_view text = slots_[id].row.Text(column);
    if (seen.insert(text).second) values.emplace_back(text);
  }
  return values;
}

bool GridModel::EditCell(RowId id, int column, std::string_view text) {
  const GridRow* row = Row(id);
  // Only editable cells of held rows change; UpdateRow refilters and reorders the edited row, and
  // CellEdited follows even when the text was the same.
  if (row == nullptr || !row->IsEditable(column)) return false;
  GridRow edited = *row;
  edited.SetText(column, text);
  UpdateRow(id, std::move(edited));
  if (listener_ != nullptr) listener_->CellEdited(id, column);
  return true;
}

int HeaderMarkOf(const GridModel& grid, int column) {
  const int state = grid.ColumnSortState(column);
  // 0 none, 1 ascending, 2 descending, plus 3 when filtered: a filtered descending column gives 5.
  return (grid.IsColumnFiltered(column) ? 3 : 0) + (state > 0 ? 1 : (state < 0 ? 2 : 0));
}

}  // namespace ui
