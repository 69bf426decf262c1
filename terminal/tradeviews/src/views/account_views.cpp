/*
 * Implements three views built on CTQOtherQryBaseView: an about box, a form that sets a logged-in
 * account's status, and a form that moves money between logged-in accounts while showing each
 * account's usable funds. The about box gathers its facts in DoQuery into pairs_, which
 * ShowQueryResult then turns into grid rows, so the two must run in that order. The two forms fill
 * their account combos from AccountChoices on initial update and again whenever the view receivers
 * report contracts ready. The fund form also follows the engine's funds table, rebuilding its grid
 * on reload and updating single rows on other changes.
 */
#include "tradeviews/views/account_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "client/account_queries.h"
#include "client/management_operations.h"
#include "client/shell_services.h"
#include "engine/operation_engine.h"
#include "engine/query_facade.h"
#include "engine/reference_rows.h"
#include "engine/table_catalogue.h"
#include "tradeviews/model/fund_transfer.h"
#include "tradeviews/model/logged_in_customers.h"
#include "transport/account_table.h"
#include "transport/server_rotation.h"
#include "transport/transport.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "view_host/view_receivers.h"

namespace tradeviews {
namespace {

// The row of the customer on slot 0, the logged-in account.
const transport::AccountRecord* LoggedInAccount() { return transport::TheAccountTable().FindAccountBySlot(0); }

// customerNo is a fixed-size array that may fill every byte without a terminator, so strnlen caps
// the copy at the array size.
std::string CustomerOf(const transport::AccountKey& key) {
  return std::string(key.customerNo, strnlen(key.customerNo, sizeof key.customerNo));
}

// The counter version the log-in answer names.
constexpr int kCounterVersionField = 19;
// Field index of the customer name in an account record. FundCells also uses it when a fund row
// carries no name.
constexpr int kCustomerNameField = 5;

// Clears and refills the combo, then selects nothing, so its current text stays empty until the
// user picks an item.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items) {
  combo->clear();
  for (const std::string& item : items) combo->addItem(ui::FromGbk(item));
  combo->setCurrentIndex(-1);
}

// The label is parented to the strip, so Qt deletes it with the strip.
QLabel* Label(QWidget* strip, const char* text) { return new QLabel(ui::FromGbk(text), strip); }

}  // namespace

// With fewer than two logged-in customers the list is emptied, so the forms offer no account and
// their buttons report an empty account.
std::vector<std::string> AccountChoices() {
  std::vector<std::string> accounts = LoggedInCustomers();
  if (accounts.size() < 2) accounts.clear();
  return accounts;
}

// --- About

CAboutBoxView::CAboutBoxView(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 100) {
  // Hiding the strip leaves only the two-column grid.
  setObjectName("CAboutBoxView");
  Strip()->hide();
}

// DoQuery reads only process-local tables and services and ignores its data set argument.
void CAboutBoxView::OnInitialUpdate() { QueryWithThrottle(); }

void CAboutBoxView::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  gridStateName_ = "AboutBoxQuentaraGridState";
}

void CAboutBoxView::InitColumns() { columns_ = {{"名称", 150}, {"内容", 200}}; }

void CAboutBoxView::InitGridStyle() {
  CTQOtherQryBaseView::InitGridStyle();
  Grid().Header().setSectionsClickable(false);
}

// Each source is optional: a missing shell, account on slot 0 or server row leaves the matching
// fact at its default, and the method still returns true.
bool CAboutBoxView::DoQuery(transport::CxDataSet&) {
  AboutFacts facts;
  if (const client::ShellServices* shell = client::TheShellServices()) facts.version = shell->ProgramVersionText();
  if (const transport::AccountRecord* account = LoggedInAccount()) {
    facts.customerNo = CustomerOf(account->key);
    facts.customerName = std::string(account->Field(kCustomerNameField));
    facts.counterVersion = std::string(account->Field(kCounterVersionField));
  }
  facts.localIp = transport::LocalIpAddress();
  facts.localMachine = transport::LocalMachineAddress();
  const transport::ServerRotation& servers = transport::TheServerRotation();
  // Slot 0 is read as the trading server and QuoteSlot() as the quote server.
  if (const std::optional<transport::ServerRow> trading = servers.InUse(0)) {
    facts.tradingServer = trading->address;
    facts.tradingPort = trading->port;
  }
  if (const std::optional<transport::ServerRow> quote = servers.InUse(servers.QuoteSlot())) {
    facts.quoteServer = quote->address;
    facts.quotePort = quote->port;
  }
  pairs_ = AboutRows(facts);
  return true;
}

// The answer is ignored and rows come from pairs_, so DoQuery must have filled it first.
void CAboutBoxView::ShowQueryResult(const transport::CxDataSet&) {
  std::vector<Cells> rows;
  for (const auto& [name, value] : pairs_) rows.push_back({name, value});
  ShowRows(rows);
}

// --- Account status

CTQCustStatusSet::CTQCustStatusSet(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 179), accounts_(new QComboBox(Strip())), statuses_(new QComboBox(Strip())) {
  setObjectName("CTQCustStatusSet");
  ui::SetControlId(accounts_, 1281);
  ui::SetControlId(statuses_, 1282);
  accounts_->setMinimumWidth(120);
  statuses_->setMinimumWidth(120);
  auto* set = new QPushButton(ui::FromGbk("设置"), Strip());
  ui::SetControlId(set, 1283);
  QHBoxLayout* layout = StripLayout();
  layout->addWidget(Label(Strip(), "交易帐号"));
  layout->addWidget(accounts_);
  layout->addWidget(Label(Strip(), "状态"));
  layout->addWidget(statuses_);
  layout->addWidget(set);
  layout->addStretch(1);
  // Clicking the button runs SetStatus with whatever text the two combos currently show.
  QObject::connect(set, &QPushButton::clicked, this, [this] { SetStatus(); });
}

void CTQCustStatusSet::OnInitialUpdate() {
  InitCombos();
  // When contracts are reported ready, the combos are refilled, which also clears any selection
  // the user had made.
  if (Context().receivers != nullptr) Context().receivers->AddContractsReadyListener([this] { InitCombos(); });
}

void CTQCustStatusSet::InitCombos() {
  // Each status item carries its code before the dash, which CustomerStatusCode extracts before
  // sending.
  FillCombo(statuses_, {"0-正常", "4-只可平仓"});
  FillCombo(accounts_, AccountChoices());
}

void CTQCustStatusSet::SetStatus() {
  const std::string account = ui::ToGbk(accounts_->currentText());
  const std::string status = ui::ToGbk(statuses_->currentText());
  // Both checks run before any request, so an empty choice never reaches MaintainCustomerStatus.
  if (account.empty()) {
    ShowMessage("交易帐号不能为空!");
    return;
  }
  if (status.empty()) {
    ShowMessage("状态不能为空!");
    return;
  }
  std::string message;
  // On failure, the message filled by MaintainCustomerStatus is shown as is.
  if (client::MaintainCustomerStatus(account, CustomerStatusCode(status), message)) {
    ShowMessage("设置状态成功!");
  } else {
    ShowMessage(message);
  }
}

// --- Fund allocation

CTQFundAllocate::CTQFundAllocate(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 178),
      paying_(new QComboBox(Strip())),
      receiving_(new QComboBox(Strip())),
      amount_(new gridctl::CTqEdit(Strip())) {
  setObjectName("CTQFundAllocate");
  ui::SetControlId(paying_, 1273);
  ui::SetControlId(receiving_, 1274);
  ui::SetControlId(amount_, 1275);
  amount_->setMinimumWidth(120);
  paying_->setMinimumWidth(120);
  receiving_->setMinimumWidth(120);
  auto* allocate = new QPushButton(ui::FromGbk("调拨"), Strip());
  ui::SetControlId(allocate, 1276);
  QHBoxLayout* layout = StripLayout();
  layout->addWidget(Label(Strip(), "转出帐号"));
  layout->addWidget(paying_);
  layout->addWidget(Label(Strip(), "转入帐号"));
  layout->addWidget(receiving_);
  layout->addWidget(Label(Strip(), "金额"));
  layout->addWidget(amount_);
  layout->addWidget(allocate);
  layout->addStretch(1);
  QObject::connect(allocate, &QPushButton::clicked, this, [this] { Allocate(); });
}

void CTQFundAllocate::OnInitialUpdate() {
  InitCombos();
  if (view_host::ViewReceivers* receivers = Context().receivers) {
    receivers->AddContractsReadyListener([this] { InitCombos(); });
    // Without receivers, the view gets no later fund changes, but the reload call below still
    // fills the grid once.
    receivers->AddTableReceiver(engine::table_id::kFunds,
                                [this](const engine::TableChangeRecord& record) { OnTableChanged(record); });
  }
  // The funds downloaded before the view was made.
  OnTableChanged(engine::TableChangeRecord::Reload(engine::table_id::kFunds));
}

void CTQFundAllocate::InitCombos() {
  const std::vector<std::string> accounts = AccountChoices();
  FillCombo(paying_, accounts);
  FillCombo(receiving_, accounts);
}

void CTQFundAllocate::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  gridStateName_ = "FundAllocateState";
}

void CTQFundAllocate::InitColumns() { columns_ = {{"交易帐号", 100}, {"帐号名称", 100}, {"可用资金", 100}}; }

namespace {

// Uses the answer's name field and falls back to the account table's customer name when it is
// empty. If neither is found, the name cell is left empty.
Cells FundCells(const engine::FundRow& fund) {
  const std::string account(engine::Text(fund.szTradeAccount));
  std::string name(engine::Text(fund.szAnswerField5));
  if (name.empty()) {
    if (const transport::AccountRecord* record = transport::TheAccountTable().FindAccountByCode(account)) {
      name = std::string(record->Field(kCustomerNameField));
    }
  }
  return {account, name, std::string(engine::Text(fund.szUsableMoney))};
}

}  // namespace

// A reload clears the grid before querying, so a missing engine or a failed query leaves it empty.
// Rows are keyed by a hash of the trade account, which lets other changes update the matching row.
// A change for an account not already in the grid is dropped, not added.
void CTQFundAllocate::OnTableChanged(const engine::TableChangeRecord& record) {
  engine::COperationEngine* engine = Context().engine;
  if (record.Operation() == engine::TableChangeRecord::kReload) {
    Rows().RemoveAllRows();
    transport::CxDataSet funds;
    std::string error;
    if (engine == nullptr || !engine::QueryEngineTable(*engine, engine::table_id::kFunds, funds, error)) return;
    for (std::size_t i = 0; i < funds.GetCount(); ++i) {
      // Values that do not parse as a FundRow are skipped, not shown as empty rows.
      if (const auto fund = engine::RowFromBytes<engine::FundRow>(funds.GetValue(i))) {
        Rows().AddRow(RowOf(FundCells(*fund)), ui::HashRowKey(engine::Text(fund->szTradeAccount)));
      }
    }
    return;
  }
  const auto fund = engine::RowFromBytes<engine::FundRow>(record.Row());
  if (!fund) return;
  if (const std::optional<ui::RowId> id = Rows().FindRow(ui::HashRowKey(engine::Text(fund->szTradeAccount)))) {
    Rows().UpdateRow(*id, RowOf(FundCells(*fund)));
  }
}

// Wraps the client calls as callbacks for TransferFunds. It receives the paying and receiving
// accounts and the amount exactly as typed, and its returned text is what the user sees.
void CTQFundAllocate::Allocate() {
  FundTransferServices services;
  services.enter = [](std::string_view account, std::string_view direction, std::string_view amount,
                      std::string& serial, std::string& message) {
    return client::EditCustomerIOMoney(account, "1", "0", direction, amount, " ", serial, message);
  };
  services.review = [](std::string_view serial, std::string& message) {
    return client::ReviewCustomerIOMoney(serial, message);
  };
  services.refreshFunds = [](std::string_view account, std::string& message) {
    return client::QueryFunds(account, message);
  };
  ShowMessage(TransferFunds(ui::ToGbk(paying_->currentText()), ui::ToGbk(receiving_->currentText()),
                            ui::ToGbk(amount_->text()), services));
}

}  // namespace tradeviews
