// "品种参数设置": the per-contract order parameters, edited in a working copy
// that OK hands to the area.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/query_facade.h"
#include "program_title.h"
#include "shell/views/settings_pages.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"
#include "ui/registry_store.h"

namespace shell {
namespace {

// The key under which the grid's layout is stored. The constructor loads it and the destructor
// saves it.
constexpr const char* kVarietyGridState = "GridStateVarietyParamSet";

// The in-place editor of an offset takes digits and a point. Lots are kept
// as typed and refused, with the reason, when they are no whole number.
class NumberCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Columns from kFirstOffset onward accept only digits and points. Earlier columns get a plain
  // editor, and the model checks the text in OnCellEdited.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* editor = new QLineEdit(parent);
    if (index.column() >= variety_column::kFirstOffset) {
      editor->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), editor));
    }
    return editor;
  }
};

}  // namespace

// The grid that hands each stored edit to the page.
class CTQVarietyParamSet::CTQGridCtrlVarietyParam : public ui::CTQGridCtrl {
 public:
  CTQGridCtrlVarietyParam(ui::GridModel& rows, CTQVarietyParamSet* page) : ui::CTQGridCtrl(rows, page), page_(page) {}

 protected:
  // The base class stores the new text first, so the page reads the edited value back from the
  // model.
  void OnItemChanged(ui::RowId id, int column) override {
    ui::CTQGridCtrl::OnItemChanged(id, column);
    page_->OnCellEdited(id, column);
  }

 private:
  // The page is not owned here; it is the grid's parent.
  CTQVarietyParamSet* page_;
};

CTQVarietyParamSet::CTQVarietyParamSet(QWidget* parent, client::ConfigRegistry& registry,
                                       const SettingsPageContext& context)
    : SettingsPageBase(parent, registry, "CTQVarietyParamSet"), context_(context) {
  auto* layout = new QVBoxLayout(this);
  auto* strip = new QHBoxLayout;
  exchange_ = new QComboBox(this);
  ui::SetControlId(exchange_, 1101);
  variety_ = new QComboBox(this);
  ui::SetControlId(variety_, 1102);
  lots_ = new QLineEdit(this);
  ui::SetControlId(lots_, 1100);
  auto* batch = new QPushButton(ui::FromGbk("批量设置"), this);
  ui::SetControlId(batch, 1103);
  batch->setAutoDefault(false);
  const std::pair<const char*, QWidget*> controls[] = {{"交易所", exchange_}, {"品种", variety_}, {"默认手数", lots_}};
  for (const auto& [label, control] : controls) {
    strip->addWidget(new QLabel(ui::FromGbk(label), this));
    strip->addWidget(control);
  }
  strip->addWidget(batch);
  strip->addStretch(1);
  layout->addLayout(strip);

  // The tables are read unless the engine is busy; busy, the lists hold
  // "全部" alone.
  if (context_.engine != nullptr) model_.SetTables(ReadPageTables(*context_.engine));
  for (const std::string& item : model_.ExchangeItems()) exchange_->addItem(ui::FromGbk(item));
  for (const std::string& item : model_.VarietyItems(kAllItems)) variety_->addItem(ui::FromGbk(item));
  // When the tables yield no exchange items, the list holds kAllItems alone.
  if (exchange_->count() == 0) exchange_->addItem(ui::FromGbk(kAllItems));

  ui::InsertGridColumns(rows_, {ui::ColumnSpec("交易所", 50, ui::kAlignLeft),
                                ui::ColumnSpec("品种", 80, ui::kAlignLeft), ui::ColumnSpec("合约", 50, ui::kAlignLeft),
                                ui::ColumnSpec("默认手数", 80), ui::ColumnSpec("最大现价拆单手数", 120),
                                ui::ColumnSpec("最大市价拆单手数", 120), ui::ColumnSpec("止盈价偏移", 100),
                                ui::ColumnSpec("止损价偏移", 100), ui::ColumnSpec("盈损平仓价格偏移", 120)});
  grid_ = new CTQGridCtrlVarietyParam(rows_, this);
  ui::SetControlId(grid_, 61530);
  grid_->setItemDelegate(new NumberCellDelegate(grid_));
  if (context_.layouts != nullptr) grid_->LoadState(*context_.layouts, kVarietyGridState);
  layout->addWidget(grid_, 1);

  // The area's rows follow the engine's contracts and the file.
  if (client::CTQConfig* area = registry.Find("VarietyParamSet")) area->Load();
  // The area is opened only after Load, so the page shows the rows as they were loaded.
  OpenArea("VarietyParamSet");

  connect(exchange_, &QComboBox::activated, this, [this] { OnExchangeChosen(); });
  connect(variety_, &QComboBox::activated, this, [this] { OnVarietyChosen(); });
  connect(batch, &QPushButton::clicked, this, [this] { OnBatch(); });
}

CTQVarietyParamSet::~CTQVarietyParamSet() {
  // Without a layouts store, nothing is saved.
  if (context_.layouts != nullptr) grid_->SaveState(*context_.layouts, kVarietyGridState);
}

void CTQVarietyParamSet::ShowRecord(const client::VarietyParamRows& rows) {
  // Replaces the working copy with the area's rows, then redraws the grid.
  model_.SetRows(rows);
  FillGrid();
}

// Returns the working copy together with every edit made so far.
void CTQVarietyParamSet::ReadRecord(client::VarietyParamRows& rows) { rows = model_.Rows(); }

void CTQVarietyParamSet::FillGrid() {
  std::vector<std::pair<ui::GridRow, ui::RowKey>> shown;
  // Every call rebuilds all shown rows, filtered by the chosen exchange and variety names.
  for (const std::size_t index : model_.ShownRows(exchangeName_, varietyName_)) {
    const client::VarietyParamRow& row = model_.Rows()[index];
    ui::GridRow cells = ui::CreateGridRow(rows_);
    for (int column = 0; column < variety_column::kCount; ++column) {
      cells.SetText(column, VarietyPageModel::CellText(row, column));
      // Columns before kFirstLots are read-only.
      cells.SetEditable(column, column >= variety_column::kFirstLots);
    }
    // Rows are keyed by a hash of the contract code.
    shown.emplace_back(std::move(cells), ui::HashRowKey(FieldText(row.contractCode)));
  }
  rows_.ReplaceRows(std::move(shown));
}

void CTQVarietyParamSet::OnExchangeChosen() {
  exchangeName_ = ui::ToGbk(exchange_->currentText());
  const std::string previous = model_.VarietyCodeOfName(varietyName_);
  variety_->clear();
  for (const std::string& item : model_.VarietyItems(exchangeName_)) variety_->addItem(ui::FromGbk(item));
  // The earlier variety is kept if it is still in the new exchange's list; otherwise the first
  // item is chosen. OnVarietyChosen then filters the grid again.
  const int kept = variety_->findText(ui::FromGbk(previous));
  variety_->setCurrentIndex(kept >= 0 ? kept : 0);
  OnVarietyChosen();
}

// The grid shows the working copy again, with the edits made so far.
void CTQVarietyParamSet::OnVarietyChosen() {
  varietyName_ = model_.VarietyName(ui::ToGbk(variety_->currentText()));
  FillGrid();
}

void CTQVarietyParamSet::OnBatch() {
  const std::string lots = ui::ToGbk(lots_->text());
  // A non-empty refusal text is shown, and nothing is changed.
  if (const std::string refusal = VarietyPageModel::BatchRefusal(lots); !refusal.empty()) {
    ui::ShowMessageBox(this, refusal, kProgramTitle);
    return;
  }
  const std::string exchange = ui::ToGbk(exchange_->currentText());
  // The variety box's text is used as the variety code.
  const std::string varietyCode = ui::ToGbk(variety_->currentText());
  const std::string question =
      VarietyPageModel::BatchQuestion(lots, exchange, varietyCode, model_.VarietyName(varietyCode));
  // The batch applies only after a Yes. It sets the lots of the rows that match the exchange and
  // variety, then redraws the grid.
  if (!ui::AskYesNo(this, question, kProgramTitle)) return;
  model_.ApplyBatch(exchange, varietyCode, lots);
  FillGrid();
}

void CTQVarietyParamSet::OnCellEdited(ui::RowId id, int column) {
  const ui::GridRow* row = rows_.Row(id);
  // If the row no longer exists, the edit is ignored.
  if (row == nullptr) return;
  const std::optional<VarietyPageModel::Edit> edit =
      model_.ApplyEdit(row->Text(variety_column::kCode), column, row->Text(column),
                       [this](std::string_view code, std::string_view price) {
                         // Without an engine, every price passes the tick check.
                         return context_.engine == nullptr || engine::CheckPriceTick(*context_.engine, code, price);
                       });
  if (!edit) return;
  ui::GridRow shown = *row;
  // The cell shows the text the model keeps, which can differ from what was typed.
  shown.SetText(column, edit->cellText);
  rows_.UpdateRow(id, std::move(shown));
  // Told once the editor has closed.
  if (!edit->refusal.empty()) {
    // A zero-delay timer shows the message after the in-place editor has closed.
    QTimer::singleShot(0, this, [this, refusal = edit->refusal] { ui::ShowMessageBox(this, refusal, kProgramTitle); });
  }
}

}  // namespace shell
