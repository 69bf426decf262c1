/*
 * The base grid bar shows rows_ through a filter grid whose columns come from the layout spec; an
 * optional live table applies engine change records to those rows. Right-clicking builds a context
 * menu once, with the subclass's items followed by the CSV and HTML export commands, and every
 * chosen action goes through RunCommand to either export or the subclass's OnCommand. The grid's
 * layout is restored from and saved to the registry under the spec's state name, and subclasses
 * reach the rows under the selection or the mouse through SelectedRow and RowAt.
 */
#include "tradeviews/views/query_bar.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "tradeviews/views/bar_dialogs.h"
#include "ui/context_menus.h"
#include "ui/dialog_base.h"
#include "ui/frozen_columns.h"
#include "ui/grid_export_dialog.h"
#include "ui/grid_reading.h"
#include "ui/message_box.h"

namespace tradeviews {
namespace {

constexpr const char* kContractCodeKey = "szContractCode";

// The windows the row actions open, over the bar.
class DialogPrompts final : public BarPrompts {
 public:
  // Keeps a reference to the bar's services, which the bar owns alongside this object.
  DialogPrompts(QWidget* owner, BarServices& services) : owner_(owner), services_(services) {}

  void ShowMessage(std::string_view text) override { ui::ShowMessageBox(owner_, text, ApplicationTitle()); }
  bool AskOkCancel(std::string_view text) override {
    return ui::RunMessageBox(owner_, text, ApplicationTitle(), ui::Buttons::kOkCancel, ui::BoxIcon::kQuestion) ==
           ui::Answer::kOk;
  }
  void ShowChangePrice(const ChangePriceRecord& record) override {
    // Each dialog is modal and lives on the stack until exec returns.
    CChgPriceOrder dialog(owner_, record, services_);
    dialog.exec();
  }
  void ShowReverseOrder(const PositionOrderRecord& record) override {
    CReverseOrder dialog(owner_, record, services_);
    dialog.exec();
  }

 private:
  QWidget* owner_;
  BarServices& services_;
};

}  // namespace

CTQReturnViewBar::CTQReturnViewBar(QWidget* parent, const view_host::ViewContext& context, QueryBarLayout spec,
                                   std::unique_ptr<BarServices> services, std::optional<BarTableKind> table)
    : QWidget(parent),
      spec_(std::move(spec)),
      registry_(context.registry),
      institution_(context.IsInstitution()),
      services_(std::move(services)),
      prompts_(std::make_unique<DialogPrompts>(this, *services_)),
      lookups_(services_->Engine()),
      menu_(new QMenu(this)) {
  // The columns are set before the grid is created over the rows.
  rows_.SetColumns(spec_.columns);
  // A bar with no table kind, such as the contract bar, gets no live updates.
  if (table) table_.emplace(*table, rows_, lookups_);
  grid_ = new ui::CFilterGridCtrl(rows_, this);
  ui::SetControlId(grid_, spec_.gridId);
  grid_->SetListener(this);
  menu_->setObjectName("barMenu");
  connect(menu_, &QMenu::triggered, this, [this](QAction* action) { RunCommand(ui::CommandOf(action)); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
  // With no registry or no saved state, the contract columns are widened instead.
  const bool restored = registry_ != nullptr && grid_->LoadState(*registry_, spec_.gridStateName);
  if (!restored) WidenContractColumns();
  // Whatever the saved layout says, the account column follows the
  // terminal's kind.
  if (spec_.accountColumn) grid_->SetColumnVisible(kAccountColumn, institution_);
  ui::FreezeLeadingColumns(*grid_, spec_.frozenColumns);
}

CTQReturnViewBar::~CTQReturnViewBar() {
  if (registry_ != nullptr) grid_->SaveState(*registry_, spec_.gridStateName);
  // The listener is cleared so the grid does not call back into a bar that is being destroyed.
  grid_->SetListener(nullptr);
}

// Wide enough for the longest codes before the rows arrive: a code that
// came later would widen the column past the width the bar asked for.
void CTQReturnViewBar::WidenContractColumns() {
  QHeaderView* header = grid_->horizontalHeader();
  // The width of a long sample code, plus one pixel when grid lines are drawn.
  const int wanted = ui::CellTextWidth(*grid_, QString::fromLatin1(kLongContractCode)) + (grid_->showGrid() ? 1 : 0);
  for (int column = 0; column < rows_.ColumnCount(); ++column) {
    if (rows_.Column(column).key == kContractCodeKey && header->sectionSize(column) < wanted) {
      header->resizeSection(column, wanted);
    }
  }
}

QSize CTQReturnViewBar::sizeHint() const {
  // A negative readFirstThrough asks for the default size hint.
  if (spec_.readFirstThrough < 0) return QWidget::sizeHint();
  const QHeaderView* header = grid_->horizontalHeader();
  // For example, frames of 1, a scroll bar of 17 and visible columns of 60 and 80 ending at
  // readFirstThrough give 2 + 17 + 140 = 159.
  int width = 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width();
  const QHeaderView* rowHeader = grid_->verticalHeader();
  if (!rowHeader->isHidden()) width += std::max(rowHeader->minimumWidth(), rowHeader->sizeHint().width());
  // The columns as the header shows them, up to the last one read first.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (!header->isSectionHidden(column)) width += header->sectionSize(column);
    // The loop stops at that column even if it is hidden, and hidden columns add no width.
    if (column == spec_.readFirstThrough) break;
  }
  return {width, QWidget::sizeHint().height()};
}

void CTQReturnViewBar::OnTableChanged(const engine::TableChangeRecord& record) {
  if (table_) table_->Apply(record);
}

bool CTQReturnViewBar::RunCommand(int commandId) {
  switch (commandId) {
    // The export commands are handled here, and every other id goes to the subclass.
    case bar_command::kExportCsv: ExportToCSV(); return true;
    case bar_command::kExportHtml: ExportToHtml(); return true;
    default: return OnCommand(commandId);
  }
}

void CTQReturnViewBar::ExportToCSV() { ui::ExportGrid(*grid_, ui::ExportKind::kCsv, spec_.gridStateName); }

void CTQReturnViewBar::ExportToHtml() { ui::ExportGrid(*grid_, ui::ExportKind::kHtml, spec_.gridStateName); }

void CTQReturnViewBar::AppendMenuItems(QMenu&) {}

bool CTQReturnViewBar::OnCommand(int) { return false; }

void CTQReturnViewBar::OnGridContextMenu(const ui::GridMouse& mouse) {
  const auto has = [this](int id) {
    for (const QAction* action : menu_->actions()) {
      if (ui::CommandOf(action) == id) return true;
    }
    return false;
  };
  // The export command's presence marks the menu as built, so the subclass items are added only
  // once.
  if (!has(bar_command::kExportCsv)) {
    AppendMenuItems(*menu_);
    menu_->addSeparator();
    ui::AddCommand(menu_, bar_command::kExportCsv, "导出到CSV(&V)");
    ui::AddCommand(menu_, bar_command::kExportHtml, "导出到Html(&H)");
  }
  for (QAction* action : menu_->actions()) {
    const int id = ui::CommandOf(action);
    // Export is offered only while the grid holds rows.
    if (id == bar_command::kExportCsv || id == bar_command::kExportHtml) action->setEnabled(rows_.RowCount() > 0);
  }
  // The mouse point is in viewport coordinates, so it is mapped to global coordinates through the
  // viewport.
  menu_->popup(grid_->viewport()->mapToGlobal(mouse.point));
}

void CTQReturnViewBar::OnGridDblClk(const ui::GridMouse&) {}

const ui::GridRow* CTQReturnViewBar::SelectedRow() const {
  const std::optional<ui::RowId> id = grid_->SelectedRow();
  // The pointer refers into rows_, which later table changes may rewrite or remove.
  return id ? rows_.Row(*id) : nullptr;
}

const ui::GridRow* CTQReturnViewBar::RowAt(QPoint point) const {
  const std::optional<ui::RowId> id = grid_->RowAt(point);
  return id ? rows_.Row(*id) : nullptr;
}

}  // namespace tradeviews
