// "设置网关" and "设置代理服务器".
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "program_title.h"
#include "shell/views/settings_pages.h"
#include "transport/field_text.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

namespace shell {
namespace {

using ui::Numbered;

// The table's column count: name, address and port first, then three measurement columns.
constexpr int kServerColumns = 6;

// The sort of the last header click, shared by every such list.
ListSort& TheListSort() {
  // A function-local static, so every gateway list in the process reads and changes the same sort
  // state.
  static ListSort sort;
  return sort;
}

// Gives a copy, because names are compared after trimming and TrimBlanks' result may refer into
// its argument.
std::string Trimmed(const std::string& text) { return std::string(transport::TrimBlanks(text)); }

QLineEdit* AddressEdit(QWidget* parent, int id) {
  QLineEdit* edit = Numbered(new QLineEdit(parent), id);
  // Each part is 0 to 255, and there are up to four parts. The last part and the dots may be
  // absent, so typing can pause at "10.0." and still be accepted. Something like "256" is refused.
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression("((25[0-5]|2[0-4]\\d|1?\\d?\\d)\\.){0,3}(25[0-5]|2[0-4]\\d|1?\\d?\\d)?"), edit));
  return edit;
}

QLineEdit* DigitsEdit(QWidget* parent, int id) {
  QLineEdit* edit = Numbered(new QLineEdit(parent), id);
  // Up to nine digits, so any accepted text fits in an int.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,9}"), edit));
  return edit;
}

// A port edit that takes no number above 65535.
QLineEdit* PortEdit(QWidget* parent, int id) {
  QLineEdit* edit = Numbered(new QLineEdit(parent), id);
  // The alternatives cover 65530–65535, 65500–65529, 65000–65499, 60000–64999, 10000–59999 and
  // then any one to four digits. "65536" is refused, "0080" is accepted, and the trailing "?" lets
  // the edit be empty.
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression("(6553[0-5]|655[0-2]\\d|65[0-4]\\d\\d|6[0-4]\\d{3}|[1-5]\\d{4}|\\d{1,4})?"), edit));
  return edit;
}

}  // namespace

CTQTraderServerSet::CTQTraderServerSet(QWidget* parent, client::ConfigRegistry& registry)
    : SettingsPageBase(parent, registry, "CTQTraderServerSet") {
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout;
  name_ = Numbered(new QLineEdit(this), 1011);
  address_ = AddressEdit(this, 1170);
  port_ = DigitsEdit(this, 1018);
  // Labels and edits alternate in columns 0 to 5 of the grid's first row.
  const std::pair<const char*, QLineEdit*> labelled[] = {{"名称", name_}, {"地址", address_}, {"端口", port_}};
  int column = 0;
  for (const auto& [label, edit] : labelled) {
    fields->addWidget(new QLabel(ui::FromGbk(label), this), 0, column++);
    fields->addWidget(edit, 0, column++);
  }
  layout->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  const std::pair<const char*, int> buttonSpecs[] = {
      {"增加", 1013}, {"修改", 1014}, {"删除", 1015}, {"手工测速", 1016}};
  std::vector<QPushButton*> pressed;
  for (const auto& [label, id] : buttonSpecs) {
    QPushButton* button = Numbered(new QPushButton(ui::FromGbk(label), this), id);
    button->setAutoDefault(false);
    buttons->addWidget(button);
    pressed.push_back(button);
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // Handlers are wired by the buttons' order in buttonSpecs: 0 adds, 1 changes, 2 deletes.
  connect(pressed[0], &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(pressed[1], &QPushButton::clicked, this, [this] { OnChange(); });
  connect(pressed[2], &QPushButton::clicked, this, [this] { DeleteSelectedRow(); });

  list_ = Numbered(new QTableWidget(0, kServerColumns, this), 1012);
  const std::pair<const char*, int> columns[] = {{"网关名称", 100}, {"地址", 150},    {"端口", 80},
                                                 {"延迟(ms)", 100}, {"负载(%)", 100}, {"综合值(越小越优)", 150}};
  for (int i = 0; i < kServerColumns; ++i) {
    list_->setHorizontalHeaderItem(i, new QTableWidgetItem(ui::FromGbk(columns[i].first)));
    list_->setColumnWidth(i, columns[i].second);
  }
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->horizontalHeader()->setSortIndicatorShown(true);
  list_->verticalHeader()->hide();
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(true);
  layout->addWidget(list_, 1);
  // Connected before OpenArea and selectRow(0), so selecting the first row copies it into the
  // edits.
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] { OnRowChosen(); });
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClick(c); });

  OpenArea("TraderServerConfig");
  if (list_->rowCount() > 0) {
    list_->selectRow(0);
    list_->setFocus();
  }
}

// Appends at the end. Rows are never kept sorted on insert.
void CTQTraderServerSet::AddServerRow(const std::vector<std::string>& cells) { InsertRowAt(cells, list_->rowCount()); }

int CTQTraderServerSet::ServerRowCount() const { return list_->rowCount(); }

std::string CTQTraderServerSet::ServerCell(int row, int column) const {
  // item() gives null for a row or column out of range and for a cell never set, and both read as
  // empty text.
  const QTableWidgetItem* item = list_->item(row, column);
  return item == nullptr ? std::string() : ui::ToGbk(item->text());
}

GatewayFields CTQTraderServerSet::EnteredFields() const {
  return {ui::ToGbk(name_->text()), ui::ToGbk(address_->text()), ui::ToGbk(port_->text())};
}

int CTQTraderServerSet::SelectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
  // SingleSelection allows at most one range. -1 means nothing is selected.
  return ranges.isEmpty() ? -1 : ranges.front().topRow();
}

// Cells beyond the sixth are ignored, and missing ones become empty items. A row built from the
// three edits therefore leaves delay, load and score blank.
void CTQTraderServerSet::InsertRowAt(const std::vector<std::string>& cells, int row) {
  list_->insertRow(row);
  for (int column = 0; column < kServerColumns; ++column) {
    const std::size_t index = static_cast<std::size_t>(column);
    list_->setItem(row, column, new QTableWidgetItem(ui::FromGbk(index < cells.size() ? cells[index] : "")));
  }
}

void CTQTraderServerSet::OnAdd() {
  const GatewayFields fields = EnteredFields();
  // Validation comes before the duplicate check. Names are compared trimmed, so " A " clashes with
  // "A", but the message shows the name as typed.
  if (const std::optional<std::string> problem = ValidateFields(fields)) {
    ui::ShowMessageBox(this, *problem, kProgramTitle);
    return;
  }
  const std::string name = Trimmed(fields.name);
  for (int row = 0; row < list_->rowCount(); ++row) {
    if (Trimmed(ServerCell(row, 0)) == name) {
      ui::ShowMessageBox(this, fields.name + "名称 在列表已存在", kProgramTitle);
      return;
    }
  }
  AddServerRow({fields.name, fields.address, fields.port});
}

void CTQTraderServerSet::OnChange() {
  const GatewayFields fields = EnteredFields();
  const int row = SelectedRow();
  if (row < 0) {
    ui::ShowMessageBox(this, "请选择需要修改的行", kProgramTitle);
    return;
  }
  // The name is the row's key. A change must keep it, compared trimmed, so a row cannot be renamed
  // here; to rename, delete the row and add it again.
  const std::string rowName = ServerCell(row, 0);
  if (Trimmed(rowName) != Trimmed(fields.name)) {
    ui::ShowMessageBox(this, fields.name + "的名称 和选中行 " + rowName + "的名称 不一致", kProgramTitle);
    return;
  }
  if (const std::optional<std::string> problem = ValidateFields(fields)) {
    ui::ShowMessageBox(this, *problem, kProgramTitle);
    return;
  }
  // Remove and insert replaces all six cells, so the row's measurement columns become empty.
  // copiedRow_ is set before selectRow, so the selection change finds the row already copied and
  // leaves the edits as typed.
  list_->removeRow(row);
  InsertRowAt({fields.name, fields.address, fields.port}, row);
  copiedRow_ = row;
  list_->selectRow(row);
}

void CTQTraderServerSet::DeleteSelectedRow() {
  const int row = SelectedRow();
  if (row < 0) {
    ui::ShowMessageBox(this, "请选择需要删除的行", kProgramTitle);
    return;
  }
  list_->removeRow(row);
  // Reset because the same index may now hold a different row, which must still be copied when
  // selected.
  copiedRow_ = -1;
}

void CTQTraderServerSet::OnRowChosen() {
  const int row = SelectedRow();
  // Reselecting the row already copied does not overwrite edits in progress. Only the first three
  // columns go to the edits.
  if (row < 0 || row == copiedRow_) return;
  name_->setText(ui::FromGbk(ServerCell(row, 0)));
  address_->setText(ui::FromGbk(ServerCell(row, 1)));
  port_->setText(ui::FromGbk(ServerCell(row, 2)));
  copiedRow_ = row;
}

void CTQTraderServerSet::OnHeaderClick(int column) {
  ListSort& sort = TheListSort();
  // The sort state is shared, so the direction shown can follow a click made on another list.
  sort.Click(column);
  list_->horizontalHeader()->setSortIndicator(column, sort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  std::vector<std::string> cells;
  // The clicked column's texts go to SortedRows, and rows are taken in the order it returns.
  // Taking every item first, then putting them back at rows 0, 1, 2…, moves the existing items
  // rather than making new ones.
  for (int row = 0; row < list_->rowCount(); ++row) cells.push_back(ServerCell(row, column));
  std::vector<std::vector<QTableWidgetItem*>> taken;
  for (const int row : SortedRows(cells, sort.descending)) {
    std::vector<QTableWidgetItem*> items;
    for (int c = 0; c < kServerColumns; ++c) items.push_back(list_->takeItem(row, c));
    taken.push_back(std::move(items));
  }
  for (int row = 0; row < static_cast<int>(taken.size()); ++row) {
    for (int c = 0; c < kServerColumns; ++c) list_->setItem(row, c, taken[static_cast<std::size_t>(row)][c]);
  }
  // Row indices no longer mean the same rows, so both the selection and the copied-row mark are
  // dropped.
  list_->clearSelection();
  copiedRow_ = -1;
}

CTQProxyServerSet::CTQProxyServerSet(QWidget* parent, client::ConfigRegistry& registry)
    : SettingsPageBase(parent, registry, "CTQProxyServerSet") {
  auto* outer = new QVBoxLayout(this);
  auto* box = new QGroupBox(ui::FromGbk("代理服务器"), this);
  auto* layout = new QGridLayout(box);
  type_ = Numbered(new QComboBox(box), 1058);
  for (const char* item : kProxyTypeItems) type_->addItem(ui::FromGbk(item));
  address_ = AddressEdit(box, 1059);
  port_ = PortEdit(box, 1060);
  verify_ = Numbered(new QCheckBox(ui::FromGbk("验证用户"), box), 1057);
  user_ = Numbered(new QLineEdit(box), 1061);
  password_ = Numbered(new QLineEdit(box), 1062);
  password_->setEchoMode(QLineEdit::Password);
  // The check box's row has an empty label so the grid's two columns stay aligned.
  const std::pair<const char*, QWidget*> rows[] = {{"代理类型", type_}, {"地址", address_}, {"端口", port_},
                                                   {"", verify_},       {"用户", user_},    {"密码", password_}};
  int row = 0;
  for (const auto& [label, control] : rows) {
    layout->addWidget(new QLabel(ui::FromGbk(label), box), row, 0);
    layout->addWidget(control, row++, 1);
  }
  outer->addWidget(box);
  outer->addStretch(1);
  type_->setCurrentIndex(0);
  // Runs before OpenArea, so the enablings are set even when no area is found.
  ApplyType();
  OpenArea("ProxyServerSet");
  connect(type_, &QComboBox::activated, this, [this] { ApplyType(); });
  connect(verify_, &QCheckBox::clicked, this, [this](bool checked) {
    // ApplyType sets the box's check from ProxyEnablingOf. The user's choice is therefore kept
    // apart in verifyWanted_ and fed back in on every call.
    verifyWanted_ = checked;
    ApplyType();
  });
}

void CTQProxyServerSet::ApplyType() {
  const ProxyEnabling enabling = ProxyEnablingOf(type_->currentIndex(), verifyWanted_);
  address_->setEnabled(enabling.address);
  port_->setEnabled(enabling.port);
  verify_->setEnabled(enabling.verifyBox);
  verify_->setChecked(enabling.verifyChecked);
  user_->setEnabled(enabling.user);
  // The password edit follows the user edit's enabling.
  password_->setEnabled(enabling.user);
}

void CTQProxyServerSet::ShowRecord(const ProxySettings& record) {
  // A type with no list item leaves the combo box where it was. ApplyType runs last so the
  // enablings match the type and verify choice just shown.
  if (const std::optional<int> item = ProxyItemOfType(record.server.proxyType)) type_->setCurrentIndex(*item);
  address_->setText(ui::FromGbk(FieldText(record.server.proxyIp)));
  port_->setText(QString::number(record.server.proxyPort));
  verifyWanted_ = record.verifyUser;
  user_->setText(ui::FromGbk(FieldText(record.server.user)));
  password_->setText(ui::FromGbk(FieldText(record.server.userPassword)));
  ApplyType();
}

bool CTQProxyServerSet::ConfirmPage() {
  const std::string refusal =
      ProxyFieldsRefusal(type_->currentIndex(), ui::ToGbk(address_->text()), ui::ToGbk(port_->text()));
  // An empty refusal accepts the page. Otherwise focus goes to the address when it is blank after
  // trimming, and to the port in every other case.
  if (refusal.empty()) return true;
  ui::ShowMessageBox(this, refusal, kProgramTitle, ui::BoxIcon::kWarning);
  QLineEdit* fault = transport::TrimBlanks(ui::ToGbk(address_->text())).empty() ? address_ : port_;
  fault->setFocus(Qt::OtherFocusReason);
  fault->selectAll();
  return false;
}

void CTQProxyServerSet::ReadRecord(ProxySettings& record) {
  const int item = type_->findText(type_->currentText());
  // If the current text matches no item, the stored type stays as it was. Verify is read from the
  // box as ApplyType left it, not from verifyWanted_.
  if (item >= 0) record.server.proxyType = ProxyTypeOfItem(item, verify_->isChecked());
  SetField(record.server.proxyIp, ui::ToGbk(address_->text()));
  const int port = transport::ParseDecimal(transport::TrimBlanks(ui::ToGbk(port_->text()))).value_or(0);
  // Text that does not parse, or a number outside 0–65535, is stored as 0. For example "70000"
  // gives 0.
  record.server.proxyPort = static_cast<std::uint16_t>(port >= 0 && port <= 0xFFFF ? port : 0);
  record.verifyUser = verify_->isChecked();
  SetField(record.server.user, ui::ToGbk(user_->text()));
  SetField(record.server.userPassword, ui::ToGbk(password_->text()));
}

}  // namespace shell
