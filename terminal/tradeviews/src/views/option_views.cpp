/*
 * Option exercise views on the other-query base. CTqOptionsExercise lists abandonable options
 * answered asynchronously. Picking a row turns its cells back into a record that
 * COptionsExerciseConfirmDlg edits and submits; on acceptance the row is rebuilt from that record.
 * CTqOptionsExerciseApply and CTqOptionsExerciseOrders hand engine tables to models
 * (ExerciseApplyRows, ExerciseOrderRows) through ReadTable-based sources. The receivers pass table
 * changes on to them. Those models exist only after OnInitialUpdate, so OnTableChanged checks for
 * them.
 */
#include "tradeviews/views/option_views.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "client/account_queries.h"
#include "client/async_operations.h"
#include "client/shell_services.h"
#include "engine/money.h"
#include "engine/operation_engine.h"
#include "engine/query_facade.h"
#include "engine/table_catalogue.h"
#include "gridctl/model/numeric_rules.h"
#include "ui/colours_fonts.h"
#include "ui/context_menus.h"
#include "ui/frozen_columns.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"
#include "view_host/view_receivers.h"

namespace tradeviews {
namespace {

// The account, order number, contract and state stay in sight of the rest.
constexpr int kExerciseOrderFrozenColumns = 4;
// Longest text the abandon quantity edit accepts, in characters.
constexpr int kQuantityLength = 15;

// The rows of an engine table; false while the engine cannot give them.
template <class Row>
bool ReadTable(engine::COperationEngine* engine, int tableId, std::vector<Row>& rows) {
  transport::CxDataSet copy;
  std::string error;
  if (engine == nullptr || !engine::QueryEngineTable(*engine, tableId, copy, error)) return false;
  for (std::size_t i = 0; i < copy.GetCount(); ++i) {
    if (const std::optional<Row> row = engine::RowFromBytes<Row>(copy.GetValue(i))) rows.push_back(*row);
  }
  return true;
}

// Empty when there is no engine or the engine's lookup gives no name.
std::string ExchangeName(engine::COperationEngine* engine, std::string_view exchange) {
  std::string name;
  if (engine != nullptr) engine::GetExchangeName(*engine, exchange, name);
  return name;
}

QPushButton* AddButton(QWidget* strip, QHBoxLayout* layout, int id, const char* text) {
  auto* button = new QPushButton(ui::FromGbk(text), strip);
  ui::SetControlId(button, id);
  layout->addWidget(button);
  return button;
}

// The texts of all the row's columns in column order; empty when the id names no row.
Cells CellsOfRow(const ui::GridModel& rows, ui::RowId id) {
  Cells cells;
  if (const ui::GridRow* row = rows.Row(id)) {
    for (int column = 0; column < row->ColumnCount(); ++column) cells.emplace_back(row->Text(column));
  }
  return cells;
}

}  // namespace

// --- The abandon confirmation

COptionsExerciseConfirmDlg::COptionsExerciseConfirmDlg(QWidget* parent, std::string customerNo,
                                                       AbandonableOptionRecord& record,
                                                       std::function<void(int, std::string_view)> output,
                                                       bool namesAccount)
    : ui::CTQDialog(parent, 182, "期权放弃执行申请"),
      customerNo_(std::move(customerNo)),
      record_(record),
      output_(std::move(output)),
      quantity_(new QLineEdit(this)) {
  setObjectName("COptionsExerciseConfirmDlg");
  // Each pair gives the value label's control id and the record member it shows; kLabels gives the
  // captions in the same order, so entry i of both arrays must describe the same member.
  static constexpr std::pair<int, std::size_t> kShown[] = {
      {1295, abandon_member::kContract},      {1303, abandon_member::kBuyPosition},
      {1304, abandon_member::kSellPosition},  {1305, abandon_member::kSuggested},
      {1306, abandon_member::kLargest},       {1307, abandon_member::kApplied},
      {1308, abandon_member::kForecastProfit}};
  static constexpr const char* kLabels[] = {"合约",         "买持仓量",     "卖持仓量",    "建议放弃量",
                                            "最大可放弃量", "已申请放弃量", "预测执行盈亏"};
  auto* grid = new QGridLayout;
  // The account row, when shown, pushes everything down one: with it the seven values take grid
  // rows 1 to 7 and the quantity row 8; without it, rows 0 to 6 and 7.
  const int firstRow = namesAccount ? 1 : 0;
  if (namesAccount) {
    grid->addWidget(new QLabel(ui::FromGbk("交易帐号"), this), 0, 0);
    auto* account = new QLabel(ui::FromGbk(customerNo_), this);
    account->setObjectName("account");
    grid->addWidget(account, 0, 1);
  }
  for (std::size_t i = 0; i < std::size(kShown); ++i) {
    const int row = firstRow + static_cast<int>(i);
    grid->addWidget(new QLabel(ui::FromGbk(kLabels[i]), this), row, 0);
    auto* value = new QLabel(ui::FromGbk(record_.members[kShown[i].second]), this);
    ui::SetControlId(value, kShown[i].first);
    grid->addWidget(value, row, 1);
  }
  const int quantityRow = firstRow + static_cast<int>(std::size(kShown));
  grid->addWidget(new QLabel(ui::FromGbk("放弃数量"), this), quantityRow, 0);
  ui::SetControlId(quantity_, 1293);
  quantity_->setMaxLength(kQuantityLength);
  grid->addWidget(quantity_, quantityRow, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* submit = buttons->addButton(ui::FromGbk("提交"), QDialogButtonBox::ActionRole);
  ui::SetControlId(submit, 1309);
  // Neither button becomes the default on focus, so Enter in the quantity edit does not press
  // submit or cancel that way.
  submit->setAutoDefault(false);
  QPushButton* cancel = buttons->addButton(ui::FromGbk("取消"), QDialogButtonBox::RejectRole);
  ui::SetControlId(cancel, 1310);
  cancel->setAutoDefault(false);
  QObject::connect(submit, &QPushButton::clicked, this, [this] { Submit(); });
  // Cancel has the reject role, so it reaches reject through the box's rejected signal rather than
  // its own click.
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  // The suggestion is taken as if typed.
  quantity_->setText(ui::FromGbk(record_.members[abandon_member::kSuggested]));
  // setText does not emit textEdited, so the check is called directly: a suggestion that passes is
  // written to the applied member, and one refused shows the message box while the dialog is being
  // built.
  OnQuantityChanged();
  QObject::connect(quantity_, &QLineEdit::textEdited, this, [this] { OnQuantityChanged(); });
}

void COptionsExerciseConfirmDlg::OnQuantityChanged() {
  // The typed text is checked against the largest abandonable quantity held in the record.
  const AbandonQuantity quantity =
      CheckAbandonQuantity(ui::ToGbk(quantity_->text()), record_.members[abandon_member::kLargest]);
  switch (quantity.entry) {
    // Writes into the caller's record at once; the caller acts on that record only when the dialog
    // is accepted.
    case QuantityEntry::kTaken: record_.members[abandon_member::kApplied] = quantity.quantity; return;
    // An empty edit keeps the applied quantity from the last accepted entry.
    case QuantityEntry::kEmpty: return;
    case QuantityEntry::kRefused: {
      ui::ShowMessageBox(this, kAbandonQuantityRefusedText, "提示");
      // The edit shows the quantity the record holds.
      const QSignalBlocker blocker(quantity_);
      quantity_->setText(ui::FromGbk(record_.members[abandon_member::kApplied]));
      return;
    }
  }
}

void COptionsExerciseConfirmDlg::Submit() {
  std::string message;
  // On failure the dialog stays open for another try, showing the message and passing it to the
  // output line when one was given.
  if (client::ApplyOptionsAbandon(customerNo_, record_, message)) {
    accept();
    return;
  }
  ui::ShowMessageBox(this, message, "错误");
  if (output_) output_(client::kNoticeLine, message);
}

// --- Abandonable options

CTqOptionsExercise::CTqOptionsExercise(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 181) {
  setObjectName("CTqOptionsExercise");
  // A manager sees which account's options are asked for.
  if (context.IsInstitution()) AddAccountBox();
  QHBoxLayout* layout = StripLayout();
  QObject::connect(AddButton(Strip(), layout, 1291, "查询"), &QPushButton::clicked, this, [this] { Query(); });
  QObject::connect(AddButton(Strip(), layout, 1292, "提交放弃执行申请"), &QPushButton::clicked, this,
                   [this] { SubmitAbandon(); });
  layout->addStretch(1);
}

void CTqOptionsExercise::OnInitialUpdate() {
  // The account column appears only for an institution, matching the account box.
  Grid().SetColumnVisible(abandon_column::kAccount, Context().IsInstitution());
  if (view_host::ViewReceivers* receivers = Context().receivers) {
    receivers->SetAsyncReceiver(client::kQueryOptionsExerciseTag, [this](const transport::RequestRecord& record) {
      // The rows are the options of the account answered, whichever was
      // asked last.
      rowsCustomer_ = AnsweredCustomer(record);
      // The rows come from the whole request record; BuildOptionExerciseRows decides which
      // sub-answers become records.
      ShowAbandonableOptions(BuildOptionExerciseRows(record));
    });
  }
}

void CTqOptionsExercise::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  asynchronous_ = 1;
  gridStateName_ = "OtherQryOptionsExerciseGridState";
}

void CTqOptionsExercise::InitColumns() { columns_ = AbandonableColumns(); }

void CTqOptionsExercise::Query() {
  std::string customerNo;
  // A successful send returns at once; the rows arrive later through the receiver set in
  // OnInitialUpdate.
  if (!AccountShown(customerNo)) return;
  std::string message;
  if (client::QueryOptionsExercise(customerNo, message)) return;
  ShowMessage(message, "错误");
  Output(client::kNoticeLine, message);
}

Cells CTqOptionsExercise::CellsOf(std::string_view account, const AbandonableOptionRecord& record) const {
  engine::COperationEngine* engine = Context().engine;
  // The contract's price tick sets how many decimals the price cells get; with no engine a tick of
  // 1.0 is used.
  const double tick =
      engine == nullptr ? 1.0 : engine::GetPriceTick(*engine, record.members[abandon_member::kContract]);
  return AbandonableCells(account, record, engine::PriceDecimals(tick));
}

void CTqOptionsExercise::ShowAbandonableOptions(const std::vector<AbandonableOptionRecord>& records) {
  if (records.empty()) {
    // Nothing is left to abandon: the rows of an earlier answer go too.
    Rows().RemoveAllRows();
    Output(client::kNoticeLine, kNoAbandonableOptionsText);
    return;
  }
  std::vector<Cells> rows;
  // Every row carries the account the answer was for, not the one now in the box.
  for (const AbandonableOptionRecord& record : records) rows.push_back(CellsOf(rowsCustomer_, record));
  ShowRows(rows);
}

QMenu* CTqOptionsExercise::GridPopupMenu() {
  QMenu* menu = CTQOtherQryBaseView::GridPopupMenu();
  const QList<QAction*> actions = menu->actions();
  // The entry is added only if the base's menu does not already carry this command, so a menu
  // handed back again gets neither a second entry nor a second connection.
  const bool present = std::any_of(actions.begin(), actions.end(), [](const QAction* action) {
    return action->data().toInt() == kSubmitAbandonCommand;
  });
  if (!present) {
    QObject::connect(ui::AddCommand(menu, kSubmitAbandonCommand, "提交放弃执行申请(&C)"), &QAction::triggered, this,
                     [this] { SubmitAbandon(); });
  }
  return menu;
}

void CTqOptionsExercise::OnGridDblClk(const ui::GridMouse& mouse) {
  // The point only has to fall on a row; SubmitAbandon works on the selected row.
  if (Grid().RowAt(mouse.point)) SubmitAbandon();
}

void CTqOptionsExercise::SubmitAbandon() {
  const std::optional<ui::RowId> id = Grid().SelectedRow();
  if (!id) return;
  // The row's cells are the only source of the record: it is rebuilt from them, and the account
  // column is read even when hidden.
  const Cells cells = CellsOfRow(Rows(), *id);
  const std::string account = cells.at(abandon_column::kAccount);
  AbandonableOptionRecord record = AbandonableRecordFromCells(cells);
  COptionsExerciseConfirmDlg dialog(this, account, record, Context().output, Context().IsInstitution());
  // Only an accepted dialog rewrites the row, from the record as the dialog left it, so a
  // cancelled edit shows nothing new.
  if (dialog.exec() == QDialog::Accepted) Rows().UpdateRow(*id, RowOf(CellsOf(account, record)));
}

// --- Exercise applications

CTqOptionsExerciseApply::CTqOptionsExerciseApply(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 183),
      contract_(new gridctl::CTqContractEdit(Strip())),
      quantity_(new gridctl::CTqEdit(Strip())) {
  setObjectName("CTqOptionsExerciseApply");
  // A manager sees the account an application goes for: the picked row's,
  // or the one chosen in the box.
  if (context.IsInstitution()) AddAccountBox();
  ui::SetControlId(contract_, 1293);
  ui::SetControlId(quantity_, 1294);
  QFont font = ui::FontOf("Tahoma", 10);
  font.setPixelSize(17);
  font.setWeight(QFont::Black);
  contract_->setFont(font);
  quantity_->setFont(font);
  contract_->setMinimumWidth(160);
  quantity_->setMinimumWidth(90);
  QHBoxLayout* layout = StripLayout();
  layout->addWidget(new QLabel(ui::FromGbk("合约"), Strip()));
  layout->addWidget(contract_);
  layout->addWidget(new QLabel(ui::FromGbk("手数"), Strip()));
  layout->addWidget(quantity_);
  layout->addSpacing(20);
  QObject::connect(AddButton(Strip(), layout, 1312, "执行"), &QPushButton::clicked, this, [this] { Send("1"); });
  QObject::connect(AddButton(Strip(), layout, 1313, "放弃"), &QPushButton::clicked, this, [this] { Send("2"); });
  QObject::connect(AddButton(Strip(), layout, 1314, "清空"), &QPushButton::clicked, this, [this] {
    contract_->clear();
    quantity_->clear();
  });
  layout->addStretch(1);
  // Left-button releases on the grid's viewport reach eventFilter, which copies the selected row
  // into the edits.
  Grid().viewport()->installEventFilter(this);
}

void CTqOptionsExerciseApply::OnInitialUpdate() {
  Grid().SetColumnVisible(apply_column::kAccount, Context().IsInstitution());
  quantity_->CreateSpinButton(1, kMostExerciseLots, 1);
  contract_->CreateDropDowns();
  engine::COperationEngine* engine = Context().engine;
  ExerciseApplySources sources;
  // Each source captures the engine pointer taken here, so the model keeps using that engine; all
  // of them tolerate a null engine.
  sources.positions = [engine](std::vector<engine::PositionSummaryRow>& rows) {
    return ReadTable(engine, engine::table_id::kPositionSummary, rows);
  };
  sources.quantities = [engine](std::vector<engine::ExercisableQuantityRow>& rows) {
    return ReadTable(engine, engine::table_id::kExercisableQuantities, rows);
  };
  sources.engineBusy = [engine] {
    // A missing engine counts as busy, as does any state other than ready.
    return engine == nullptr || engine->GetEngineState() != engine::EngineState::kReady;
  };
  sources.exchangeAbbreviation = [engine](std::string_view exchange) {
    std::string abbreviation;
    if (engine != nullptr) engine::GetExchangeCode(*engine, exchange, abbreviation);
    return abbreviation;
  };
  sources.exchangeName = [engine](std::string_view exchange) { return ExchangeName(engine, exchange); };
  model_ = std::make_unique<ExerciseApplyRows>(Rows(), std::move(sources));
  view_host::ViewReceivers* receivers = Context().receivers;
  // Without receivers the model is still built, but gets no table changes and the contract edit
  // gets no contract list.
  if (receivers == nullptr) return;
  for (const int table : {engine::table_id::kPositionSummary, engine::table_id::kExercisableQuantities}) {
    receivers->AddTableReceiver(table, [this](const engine::TableChangeRecord& record) { OnTableChanged(record); });
  }
  // The contract list is loaded when contracts are reported ready; a failed engine query leaves
  // the edit's list as it was.
  receivers->AddContractsReadyListener([this, engine] {
    transport::CxDataSet contracts;
    if (engine != nullptr && engine::EngineQueryContracts(*engine, contracts, false)) {
      contract_->SetContractData(contracts);
    }
  });
}

void CTqOptionsExerciseApply::OnTableChanged(const engine::TableChangeRecord& record) {
  if (model_) model_->OnTableChanged(record);
}

void CTqOptionsExerciseApply::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  asynchronous_ = 1;
  gridStateName_ = "OtherQryOptionsExerciseApplyGridState";
}

void CTqOptionsExerciseApply::InitColumns() { columns_ = ExerciseApplyColumns(); }

bool CTqOptionsExerciseApply::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the viewport triggers the copy, and the event still goes on to
  // the base's filter.
  if (watched == Grid().viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    TakeSelectedRow();
  }
  return CTQOtherQryBaseView::eventFilter(watched, event);
}

void CTqOptionsExerciseApply::TakeSelectedRow() {
  const std::optional<ui::RowId> id = Grid().SelectedRow();
  const ui::GridRow* row = id ? Rows().Row(*id) : nullptr;
  if (row == nullptr) return;
  ShowAccount(row->Text(apply_column::kAccount));
  contract_->setText(ui::FromGbk(row->Text(apply_column::kContract)));
  // The quantity edit gets the row's position figure as the lots to apply for.
  quantity_->setText(ui::FromGbk(row->Text(apply_column::kPosition)));
}

// The type comes from the buttons: "1" from the execute button, "2" from the abandon button. Input
// is checked before the account is asked for, so a bad contract or lot count never reaches the
// account lookup or the server.
void CTqOptionsExerciseApply::Send(std::string_view type) {
  engine::COperationEngine* engine = Context().engine;
  const std::string contract = ui::ToGbk(contract_->text());
  const gridctl::LotsReading lots = ReadExerciseLots(ui::ToGbk(quantity_->text()));
  const std::string problems = CheckExerciseInput(contract, lots, [&](std::string& error) {
    // A contract already shown in the grid counts as known without asking the engine; otherwise
    // the engine must find its exchange, and its error goes back to CheckExerciseInput.
    for (int position = 0; position < Rows().ShownRowCount(); ++position) {
      if (Rows().ShownText(position, apply_column::kContract) == contract) return true;
    }
    std::string exchange;
    return engine != nullptr && engine::GetContractExchange(*engine, contract, error, exchange);
  });
  if (!problems.empty()) {
    ShowMessage(problems, "提示");
    return;
  }
  const std::string quantity = std::to_string(lots.lots);
  std::string customerNo;
  if (!AccountShown(customerNo)) return;
  client::ContractTradingCode code;
  std::string message;
  if (!client::GetContractTradingCode(customerNo, contract, "0", code, message)) {
    ShowMessage(message, "提示");
    return;
  }
  // With no engine the instruction code is 0, and InstructionRefusal decides from that alone.
  const int instructions =
      engine == nullptr ? 0 : engine::GetExerciseInstructionCode(*engine, code.exchangeCode, code.seat);
  // InstructionRefusal receives only whether this is the execute type; any text it gives stops the
  // send.
  if (const std::string_view refusal = InstructionRefusal(instructions, type == "1"); !refusal.empty()) {
    ShowMessage(refusal, "提示");
    return;
  }
  // Zero-initialised, so a failed send leaves nothing from the answer in the line; the line then
  // uses the requested type and the error message instead of the answer's type and order number.
  transport::ExerciseOrderRow answer{};
  const bool sent = client::SendOptionsExerciseOrder(
      {code.exchangeCode, contract, "0", "0", quantity, code.tradeCode, code.seat, type}, customerNo, answer, message);
  const ExerciseOrderFields order(answer);
  Output(client::kNoticeLine, ExerciseOrderLine(sent, sent ? order.Type() : type, customerNo, "0", "0", quantity,
                                                sent ? order.OrderNo() : std::string_view(message)));
}

// --- Exercise orders

CTqOptionsExerciseOrders::CTqOptionsExerciseOrders(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 185),
      waitingOnly_(new QCheckBox(ui::FromGbk("只显示等待的委托单"), Strip())) {
  setObjectName("CTqOptionsExerciseOrders");
  ui::SetControlId(waitingOnly_, 1316);
  QHBoxLayout* layout = StripLayout();
  QObject::connect(AddButton(Strip(), layout, 1317, "撤单"), &QPushButton::clicked, this, [this] { CancelSelected(); });
  layout->addWidget(waitingOnly_);
  layout->addStretch(1);
  QObject::connect(waitingOnly_, &QCheckBox::toggled, this, [this](bool on) { ShowWaitingOnly(on); });
}

void CTqOptionsExerciseOrders::OnInitialUpdate() {
  // Starts unchecked, so all orders show until the box is ticked.
  waitingOnly_->setChecked(false);
  Grid().SetColumnVisible(order_column::kAccount, Context().IsInstitution());
  // These columns are hidden but stay in the rows; Cancel still reads the order seat from them.
  for (const int column : {order_column::kCustomer, order_column::kOrderSeat, order_column::kTradingCode}) {
    Grid().SetColumnVisible(column, false);
  }
  // Extended selection lets several orders be picked for one cancel.
  Grid().setSelectionMode(QAbstractItemView::ExtendedSelection);
  ui::FreezeLeadingColumns(Grid(), kExerciseOrderFrozenColumns);
  engine::COperationEngine* engine = Context().engine;
  ExerciseOrderSources sources;
  sources.orders = [engine](std::vector<transport::ExerciseOrderRow>& rows) {
    return ReadTable(engine, engine::table_id::kExerciseOrders, rows);
  };
  sources.exchangeName = [engine](std::string_view exchange) { return ExchangeName(engine, exchange); };
  model_ = std::make_unique<ExerciseOrderRows>(Rows(), std::move(sources));
  if (view_host::ViewReceivers* receivers = Context().receivers) {
    receivers->AddTableReceiver(engine::table_id::kExerciseOrders,
                                [this](const engine::TableChangeRecord& record) { OnTableChanged(record); });
  }
}

void CTqOptionsExerciseOrders::OnTableChanged(const engine::TableChangeRecord& record) {
  if (model_) model_->OnTableChanged(record);
}

void CTqOptionsExerciseOrders::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  asynchronous_ = 1;
  gridStateName_ = "OtherQryOptionsExerciseOrdersGridState";
}

void CTqOptionsExerciseOrders::InitColumns() { columns_ = ExerciseOrderColumns(); }

void CTqOptionsExerciseOrders::OnGridDblClk(const ui::GridMouse& mouse) {
  if (const std::optional<ui::RowId> id = Grid().RowAt(mouse.point)) Cancel(*id);
}

void CTqOptionsExerciseOrders::CancelSelected() {
  std::vector<int> positions;
  // Selected view positions are sorted and all turned into row ids before the first cancel is
  // sent, so requests go from the top down, each tied to its row rather than to a position.
  for (const QModelIndex& index : Grid().selectionModel()->selectedRows()) positions.push_back(index.row());
  std::sort(positions.begin(), positions.end());
  std::vector<ui::RowId> ids;
  for (const int position : positions) {
    if (const std::optional<ui::RowId> id = Grid().TableModel().RowAt(position)) ids.push_back(*id);
  }
  for (const ui::RowId id : ids) Cancel(id);
}

void CTqOptionsExerciseOrders::Cancel(ui::RowId id) {
  const ui::GridRow* row = Rows().Row(id);
  // Rows whose state is not cancellable, or that lack an order number or account, are passed over
  // without a message.
  if (row == nullptr || !IsCancellable(row->Text(order_column::kState))) return;
  const std::string orderNo(row->Text(order_column::kOrderNo));
  if (orderNo.empty()) return;
  const std::string contract(row->Text(order_column::kContract));
  const std::string seat(row->Text(order_column::kSeat));
  const std::string orderSeat(row->Text(order_column::kOrderSeat));
  const std::string customerNo(row->Text(order_column::kAccount));
  if (customerNo.empty()) return;
  std::string exchange;
  std::string message;
  // The exchange stays empty when there is no engine or the lookup fails; the lookup's error text
  // is cleared so only the cancel's own message can be shown.
  if (Context().engine != nullptr) engine::GetContractExchange(*Context().engine, contract, message, exchange);
  message.clear();
  transport::ExerciseOrderRow answer{};
  if (!client::CancelOptionsExerciseOrder({orderNo, seat, customerNo, exchange, orderSeat}, customerNo, answer,
                                          message) &&
      !message.empty()) {
    ShowMessage(message);
  }
}

void CTqOptionsExerciseOrders::ShowWaitingOnly(bool on) {
  if (on) {
    // The filter only hides rows, so turning it off shows every order the model holds.
    Rows().SetFilter(WaitingOrdersFilter());
  } else {
    Rows().ClearFilter();
  }
}

}  // namespace tradeviews
