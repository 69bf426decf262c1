// "设置自选合约": contracts moved into and out of the user's groups of the
// quote object at once, whatever the sheet's OK or Cancel.
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <algorithm>

#include "program_title.h"
#include "quotes/optional_contract.h"
#include "shell/views/settings_pages.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

namespace shell {
namespace {

// Builds a read-only table whose rows are selected whole and several at a time, which lets the add
// and remove buttons act on many contracts at once.
QTableWidget* WatchGrid(QWidget* parent, int id, const char* codeCaption) {
  auto* grid = new QTableWidget(0, 3, parent);
  ui::SetControlId(grid, id);
  const std::pair<const char*, int> columns[] = {{"合约名称", 70}, {codeCaption, 100}, {"交易类别", 70}};
  for (int i = 0; i < 3; ++i) {
    grid->setHorizontalHeaderItem(i, new QTableWidgetItem(ui::FromGbk(columns[i].first)));
    grid->setColumnWidth(i, columns[i].second);
  }
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return grid;
}

// Row i of the table shows rows[i], so a table row index can be used directly as an index into the
// vector that was shown; OnAdd and OnRemove depend on this.
void Fill(QTableWidget* grid, const std::vector<WatchRow>& rows) {
  grid->clearContents();
  grid->setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < grid->rowCount(); ++row) {
    const WatchRow& watch = rows[static_cast<std::size_t>(row)];
    const std::string* cells[] = {&watch.name, &watch.code, &watch.kind};
    for (int column = 0; column < 3; ++column)
      grid->setItem(row, column, new QTableWidgetItem(ui::FromGbk(*cells[column])));
  }
}

// The selected rows, in the order they were selected.
std::vector<int> SelectedRows(const QTableWidget* grid) {
  std::vector<int> rows;
  for (const QModelIndex& index : grid->selectionModel()->selectedRows()) rows.push_back(index.row());
  return rows;
}

// A contract is identified by its exchange code and its contract code together, not by the code
// column alone.
quotes::ContractKey KeyOf(const WatchRow& row) { return quotes::MakeContractKey(row.exchangeCode, row.code); }

}  // namespace

// The contract tables are read from the engine once, here; with no engine, tables_ stays empty and
// the exchange list holds only kAllItems.
CTqOptionalContractDlg::CTqOptionalContractDlg(QWidget* parent, client::ConfigRegistry& registry,
                                               const SettingsPageContext& context)
    : SettingsPageBase(parent, registry, "CTqOptionalContractDlg"), context_(context) {
  auto* layout = new QGridLayout(this);
  exchange_ = new QComboBox(this);
  ui::SetControlId(exchange_, 1287);
  group_ = new QComboBox(this);
  ui::SetControlId(group_, 1288);
  auto* add = new QPushButton(ui::FromGbk("添加>>"), this);
  ui::SetControlId(add, 1289);
  auto* remove = new QPushButton(ui::FromGbk("<<删除"), this);
  ui::SetControlId(remove, 1290);
  for (QPushButton* button : {add, remove}) button->setAutoDefault(false);
  left_ = WatchGrid(this, 33333, "未选合约");
  right_ = WatchGrid(this, 33334, "自选合约");
  layout->addWidget(new QLabel(ui::FromGbk("交易所"), this), 0, 0);
  layout->addWidget(exchange_, 0, 1);
  layout->addWidget(new QLabel(ui::FromGbk(" 自选合约组"), this), 0, 3);
  layout->addWidget(group_, 0, 4);
  layout->addWidget(left_, 1, 0, 3, 2);
  layout->addWidget(add, 1, 2);
  layout->addWidget(remove, 2, 2);
  layout->addWidget(right_, 1, 3, 3, 2);
  layout->setRowStretch(3, 1);

  if (context_.engine != nullptr) tables_ = ReadPageTables(*context_.engine);
  // kAllItems is placed at index 0, ahead of every exchange name, so it is the combo's initial
  // choice.
  exchange_->addItem(ui::FromGbk(kAllItems));
  for (const std::string& name : tables_.exchanges) exchange_->addItem(ui::FromGbk(name));
  if (context_.groups != nullptr) {
    for (const std::string& name : OwnGroupNames(*context_.groups)) group_->addItem(ui::FromGbk(name));
  }
  FillChosen();
  FillUnchosen();
  // The page is registered as a watcher of the groups so that OnGroupChanged refreshes it; the
  // destructor undoes this with the same groups object.
  if (context_.groups != nullptr) context_.groups->RegisterGroupWatch(this);

  // QComboBox::activated fires only on a user's choice, so filling the combos above triggers no
  // refill; the exchange filter refills only the left table, and a group choice refills only the
  // right one.
  connect(exchange_, &QComboBox::activated, this, [this] { FillUnchosen(); });
  connect(group_, &QComboBox::activated, this, [this] { FillChosen(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
}

CTqOptionalContractDlg::~CTqOptionalContractDlg() {
  if (context_.groups != nullptr) context_.groups->UnregisterGroupWatch(this);
}

// OnAdd and OnRemove do not refill the tables themselves; the refresh after a change arrives
// through this callback. Only the added and removed events refill the tables, and every event
// returns true.
bool CTqOptionalContractDlg::OnGroupChanged(int event, int, const quotes::ContractGroupList*) {
  if (event == quotes::kContractsAddedEvent || event == quotes::kContractsRemovedEvent) {
    FillChosen();
    FillUnchosen();
  }
  return true;
}

void CTqOptionalContractDlg::FillChosen() {
  // With no groups object, the chosen list is empty rather than an error.
  chosenRows_ =
      context_.groups == nullptr ? std::vector<WatchRow>() : ChosenRows(tables_, OptionalGroupKeys(*context_.groups));
  Fill(right_, chosenRows_);
  // rowToSelect_ comes from the last add or remove; it is selected only while it is still inside
  // the refilled table.
  if (rowToSelect_ < right_->rowCount()) right_->selectRow(rowToSelect_);
}

void CTqOptionalContractDlg::FillUnchosen() {
  const std::vector<quotes::ContractKey> chosen =
      context_.groups == nullptr ? std::vector<quotes::ContractKey>() : OptionalGroupKeys(*context_.groups);
  // The exchange text is passed as it is, kAllItems included, and every contract whose key is
  // already in the groups is left out.
  unchosenRows_ = UnchosenRows(tables_, ui::ToGbk(exchange_->currentText()), chosen);
  Fill(left_, unchosenRows_);
}

void CTqOptionalContractDlg::OnAdd() {
  const std::string groupName = ui::ToGbk(group_->currentText());
  const std::vector<int> selected = SelectedRows(left_);
  // The group name is empty when the user has no groups of their own, so nothing is added.
  if (context_.groups == nullptr || groupName.empty() || selected.empty()) return;
  std::vector<quotes::ContractKey> keys;
  for (const int row : selected) keys.push_back(KeyOf(unchosenRows_[static_cast<std::size_t>(row)]));
  const std::vector<int> chosenSelection = SelectedRows(right_);
  // Whatever is selected in the right table stays selected across the refill, using the first row
  // in selection order, or row 0 when nothing is selected.
  rowToSelect_ = chosenSelection.empty() ? 0 : chosenSelection.front();
  // Each problem is shown in a message box of its own, one after another.
  for (const std::string& problem : AddWatchContracts(*context_.groups, groupName, keys)) {
    ui::ShowMessageBox(this, problem, kProgramTitle);
  }
}

void CTqOptionalContractDlg::OnRemove() {
  const std::string groupName = ui::ToGbk(group_->currentText());
  std::vector<int> selected = SelectedRows(right_);
  if (context_.groups == nullptr || groupName.empty() || selected.empty()) return;
  // The rows are sorted so that front() is the lowest removed row, not the first one clicked.
  std::sort(selected.begin(), selected.end());
  std::vector<quotes::ContractKey> keys;
  for (const int row : selected) keys.push_back(KeyOf(chosenRows_[static_cast<std::size_t>(row)]));
  // The row that takes the first removed one's place, or the one before
  // when the last row goes.
  const int remaining = right_->rowCount() - static_cast<int>(selected.size());
  // With 5 rows and rows 3 and 4 removed, remaining is 3, and min(3, 2) picks row 2, the new last
  // row. With every row removed, max keeps the value at 0.
  rowToSelect_ = std::max(0, std::min(selected.front(), remaining - 1));
  for (const std::string& problem : RemoveWatchContracts(*context_.groups, groupName, keys)) {
    ui::ShowMessageBox(this, problem, kProgramTitle);
  }
}

}  // namespace shell
