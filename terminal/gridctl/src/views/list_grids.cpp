/*
 * Two list grids for the contract drop-downs share one plain look. The contract grid shows sorted
 * codes, with names in a second column, widens its columns to fit their text, finds and selects
 * rows by code prefix, and tells its owner of left presses on cells. The variety grid draws one
 * button image per variety into a strip and fills its cells in order with image indexes.
 */
#include "gridctl/views/list_grids.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "ui/gbk_text.h"

namespace gridctl {
namespace {

// The cell's margins beside a code's text.
constexpr int kTextPadding = 10;

// What both list grids share: no header and no visible scroll bars, white
// rows of 20 px without alternation, the fixed columns' lines like the
// others, a one-pixel border.
void SetListLook(CxGrid& grid, QWidget* parent, const QRect& rect, int controlId, int columns) {
  grid.setParent(parent);
  grid.setGeometry(rect);
  grid.setFrameShape(QFrame::Box);
  grid.setLineWidth(1);
  grid.SetControlId(controlId);
  GridModel& model = grid.Model();
  GridSettings& settings = model.Settings();
  settings.scrollBarsShown = false;
  // All columns are fixed columns.
  settings.fixedColumns = columns;
  settings.headerHeight = 0;
  settings.alternateRows = false;
  settings.rowHeight = 20;
  settings.evenRowColour = 0xFFFFFF;
  settings.oddRowColour = 0xFFFFFF;
  settings.fixedLineColour = settings.gridLineColour;
  model.SetColumnCapacity(columns);
  grid.show();
}

}  // namespace

CxContractGrid::CxContractGrid(QWidget* parent) : CxGrid(parent) {}

bool CxContractGrid::CreateGrid(QWidget* parent, const QRect& rect, bool singleColumn) {
  // Without a parent nothing is set up.
  if (parent == nullptr) return false;
  singleColumn_ = singleColumn;
  SetListLook(*this, parent, rect, kControlId, singleColumn ? 1 : 2);
  // Grey until SetContracts turns the text black.
  Model().Settings().textColour = 0x808080;
  if (singleColumn) {
    Model().AddColumn(80, 150);
  } else {
    Model().AddColumn(50, 60);
    Model().AddColumn(50, 90);
  }
  return true;
}

void CxContractGrid::SetContracts(transport::CxDataSet& contracts) {
  GridModel& model = Model();
  model.ClearRows();
  // The caller's data set itself is sorted.
  SortContractRows(contracts);
  // Codes and names of options ("cu2702C73000", "铜期权2702C73000") are shown
  // whole, past the columns' first widths, in the font the rows are drawn in.
  const QFontMetrics metrics(RowFont());
  int widest[2] = {};
  const auto note = [&](int column, int row, std::string_view text) {
    model.SetCellText(row, model.GetFieldOfColumn(column), text, CellKind::kText);
    // Widths are measured on the text converted from GBK, as it is drawn.
    widest[column] = std::max(widest[column], metrics.horizontalAdvance(ui::FromGbk(text)));
  };
  for (const engine::ReducedContractRow& contract : ContractRowsOf(contracts)) {
    const int row = model.AddRow();
    note(0, row, FieldText(contract.szContractCode));
    if (!singleColumn_) note(1, row, FieldText(contract.szContractName));
  }
  for (int column = 0; column < model.ColumnCount(); ++column) {
    // A column only grows: widest text of 92 px on a 60 px column gives 102 px.
    model.SetColumnWidth(column, std::max(model.ColumnRecord(column)->width, widest[column] + kTextPadding));
  }
  GridSettings& settings = model.Settings();
  settings.alternateRows = false;
  settings.textColour = 0x000000;
  settings.oddRowColour = 0xEEEEE2;
  viewport()->update();
}

// Rows are in sorted order, so this is the first matching code; an empty text matches row 0.
std::optional<int> CxContractGrid::FindByPrefix(std::string_view typed) const {
  const GridModel& model = Model();
  const std::int32_t field = model.GetFieldOfColumn(0);
  for (int row = 0; row < model.GetRowCount(); ++row) {
    if (CodeStartsWith(model.GetCellText(row, field), typed)) return row;
  }
  return std::nullopt;
}

bool CxContractGrid::SelectByPrefix(std::string_view typed) {
  GridModel& model = Model();
  const std::optional<int> found = FindByPrefix(typed);
  // On no match the list scrolls back to the top and the current row stays.
  if (!found) {
    model.SetTopRow(0);
    return false;
  }
  model.SetTopRow(*found);
  model.SetCurrentRow(*found);
  viewport()->update();
  return true;
}

std::optional<std::string> CxContractGrid::CompleteCode(std::string_view typed) const {
  const std::optional<int> found = FindByPrefix(typed);
  if (!found) return std::nullopt;
  return std::string(Model().GetCellText(*found, Model().GetFieldOfColumn(0)));
}

std::string CxContractGrid::GetCurrentCode() const {
  const GridModel& model = Model();
  return std::string(model.GetCellText(model.CurrentRow(), model.GetFieldOfColumn(0)));
}

void CxContractGrid::mousePressEvent(QMouseEvent* event) {
  CxGrid::mousePressEvent(event);
  // The base handler runs first for every button; only a left press on a cell notifies, with the
  // column's field, and CPanelGrid passes that on to the edit.
  if (event->button() != Qt::LeftButton) return;
  const Hit hit = HitAt(event->position().toPoint());
  if (hit.OnCell()) {
    CxNotifyOwner(kGridEventKind, hit.row, Model().GetFieldOfColumn(hit.column), notify::kCellPressed, 0);
  }
}

CxVarietyGrid::CxVarietyGrid(QWidget* parent) : CxGrid(parent) {}

bool CxVarietyGrid::CreateGrid(QWidget* parent, const QRect& rect, bool singleColumn) {
  if (parent == nullptr) return false;
  singleColumn_ = singleColumn;
  SetListLook(*this, parent, rect, kControlId, singleColumn ? 1 : 3);
  GridSettings& settings = Model().Settings();
  // A click on a button cell does not select its row.
  settings.selectRowOnClick = false;
  settings.textColour = 0x000000;
  if (singleColumn) {
    Model().AddColumn(80, 150);
  } else {
    for (int column = 0; column < 3; ++column) Model().AddColumn(30, 50);
  }
  // The image width matches CTqContractEdit's: 146 for one column, 46 for three.
  BuildVarietyImages(singleColumn ? 146 : 46);
  return true;
}

void CxVarietyGrid::AddVariety(std::string_view code, std::string_view name) { varieties_.AddVariety(code, name); }

bool CxVarietyGrid::GetVarietyAt(int column, int row, std::string& code) const {
  const int index = VarietyList::IndexOf(column, row, !singleColumn_);
  // Negative cells or an index past the list give false and leave code untouched.
  if (column < 0 || row < 0 || index >= varieties_.Count()) return false;
  code = varieties_.Code(index);
  return true;
}

void CxVarietyGrid::BuildVarietyImages(int imageWidth) {
  constexpr int kHeight = 16;
  const int count = varieties_.Count();
  const FontSpec font{"宋体", 12};
  CxBitmap strip(imageWidth * count, kHeight);
  if (count > 0) {
    QPainter painter(&strip.Image());
    // Each image is ORed onto the strip at its own offset.
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    const int size = static_cast<int>(std::lround(imageWidth * std::sqrt(2.0)));
    for (int index = 0; index < count; ++index) {
      CxBitmap image(imageWidth, kHeight);
      image.Fill(0x6E5000);
      // A glow from above the button's top centre, fading at its bottom.
      image.RadialHighlight(imageWidth / 2, kHeight - size / 2, size / 2.0);
      image.DrawFrame({0, 0, imageWidth, kHeight});
      image.DrawTextTransparent(varieties_.Name(index), font, 0xF8F8F8, {0, 0, imageWidth, kHeight},
                                Qt::AlignCenter | Qt::TextSingleLine);
      painter.drawImage(QPoint(index * imageWidth, 0), image.Image());
    }
  }
  CxImageStrip images;
  // One image per variety, each imageWidth wide, side by side in one strip; index n starts at x =
  // n * imageWidth.
  images.SetImages(strip.Image(), QImage(), imageWidth, count);
  SetImageStrip(images);
  GridModel& model = Model();
  const int columns = singleColumn_ ? 1 : 3;
  int row = -1;
  for (int index = 0; index < count; ++index) {
    // A row starts every columns varieties: 7 in three columns give rows of 3, 3 and 1 cells. Rows
    // are appended, so callers clear them first, as SetContractData does.
    if (index % columns == 0) row = model.AddRow();
    const std::int32_t field = model.GetFieldOfColumn(index % columns);
    model.SetCellText(row, field, "", CellKind::kImage);
    // The cell's value is its image index into the strip.
    model.SetCellValue(row, field, index);
  }
}

}  // namespace gridctl
