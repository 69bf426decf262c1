/*
 * Builds the base of a query view: a strip of controls over a grid that draws its rows from the
 * row store `rows_`. Create sets up in a fixed order: the virtual InitGridParams, then
 * InitGridStyle (font and columns), then the saved grid state, then the export menu.
 * QueryWithThrottle asks the throttle first, then runs DoQuery and shows the result at once only
 * when `asynchronous_` is 0; the base DoQuery and ShowQueryResult do nothing. The account helpers
 * take the customer from the strip's account box or from the order panel of the context.
 */
#include "tradeviews/views/query_form_view.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "order_module/order_record.h"
#include "platform/clock.h"
#include "tradeviews/model/logged_in_customers.h"
#include "transport/account_table.h"
#include "ui/colours_fonts.h"
#include "ui/context_menus.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "ui/grid_export_dialog.h"
#include "ui/message_box.h"
#include "ui/registry_store.h"
#include "view_host/order_form.h"
#include "view_host/view_receivers.h"

namespace tradeviews {
namespace {

constexpr int kGridFontPixels = 14;

}  // namespace

CTQOtherQryBaseView::CTQOtherQryBaseView(QWidget* parent, const view_host::ViewContext& context, int templateId)
    : QWidget(parent),
      context_(context),
      strip_(new QWidget(this)),
      stripLayout_(new QHBoxLayout(strip_)),
      grid_(new ui::CTQGridCtrl(rows_, this)) {
  setProperty("formId", templateId);
  strip_->setObjectName("strip");
  strip_->setFixedHeight(kStripHeight);
  stripLayout_->setContentsMargins(4, 2, 4, 2);
  grid_->SetListener(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 1);
  layout->setSpacing(0);
  layout->addWidget(strip_);
  layout->addWidget(grid_, 1);
}

CTQOtherQryBaseView::~CTQOtherQryBaseView() {
  // The state is saved under the same name Create loaded it from. It is skipped when that name is
  // empty, as the base InitGridParams leaves it, or when there is no registry.
  if (!gridStateName_.empty() && context_.registry != nullptr) grid_->SaveState(*context_.registry, gridStateName_);
  // The grid reads the row store: it goes before the store does.
  delete grid_;
}

void CTQOtherQryBaseView::Create() {
  InitGridParams();
  InitGridStyle();
  // This loads only after InitGridStyle has inserted the columns, so the saved state meets the
  // columns it describes.
  if (!gridStateName_.empty() && context_.registry != nullptr) grid_->LoadState(*context_.registry, gridStateName_);
  menu_ = std::make_unique<QMenu>();
  menu_->setObjectName("queryViewMenu");
  QObject::connect(ui::AddCommand(menu_.get(), kExportCsvCommand, "导出到CSV(&V)"), &QAction::triggered, this,
                   [this] { ExportToCSV(); });
}

void CTQOtherQryBaseView::OnTableChanged(const engine::TableChangeRecord&) {}

void CTQOtherQryBaseView::InitGridParams() {
  // These are the defaults a subclass may replace. With 0, QueryWithThrottle shows the result
  // itself. An empty state name turns off both loading and saving of the grid state.
  gridId_ = kQueryGridId;
  asynchronous_ = 0;
  gridStateName_.clear();
}

void CTQOtherQryBaseView::InitGridStyle() {
  ui::SetControlId(grid_, gridId_);
  QFont font = ui::FontOf("宋体", 10, ui::FontPitch::kFixed);
  font.setPixelSize(kGridFontPixels);
  font.setWeight(QFont::Normal);
  grid_->setFont(font);
  InitColumns();
  ui::InsertGridColumns(rows_, columns_);
}

bool CTQOtherQryBaseView::DoQuery(transport::CxDataSet&) { return true; }
void CTQOtherQryBaseView::ShowQueryResult(const transport::CxDataSet&) {}

void CTQOtherQryBaseView::QueryWithThrottle() {
  int secondsLeft = 0;
  // When Allow refuses, it fills `secondsLeft`, and the message tells how long to wait.
  if (!throttle_.Allow(platform::TickCount(), secondsLeft)) {
    ShowMessage(WaitMessage(secondsLeft));
    return;
  }
  transport::CxDataSet result;
  // With `asynchronous_` nonzero, the result set is not shown here and is dropped on return.
  if (DoQuery(result) && asynchronous_ == 0) ShowQueryResult(result);
}

void CTQOtherQryBaseView::ExportToCSV() { ui::ExportGrid(*grid_, ui::ExportKind::kCsv, CsvFileName(gridStateName_)); }

void CTQOtherQryBaseView::ShowMessage(std::string_view text, std::string_view caption) {
  ui::ShowMessageBox(this, text, caption);
}

void CTQOtherQryBaseView::Output(int type, std::string_view text) const {
  // The output callback is optional: with none set, the text goes nowhere.
  if (context_.output) context_.output(type, text);
}

bool CTQOtherQryBaseView::ChosenCustomer(std::string& customerNo) {
  order_module::OrderRecord record{};
  // A manager has no trading account of his own: without an order panel
  // nothing is chosen.
  if (!context_.IsInstitution()) engine::SetText(record.customerNo, context_.customerNo);
  std::string message;
  view_host::OrderForm* form = context_.receivers == nullptr ? nullptr : context_.receivers->Form();
  if (form != nullptr && !form->BuildOrderRecord(record, message, false)) {
    ShowMessage(message);
    return false;
  }
  customerNo = std::string(engine::Text(record.customerNo));
  if (customerNo.empty()) {
    ShowMessage("请选择一个客户再查询！");
    return false;
  }
  return true;
}

void CTQOtherQryBaseView::AddAccountBox() {
  accountBox_ = new QComboBox(strip_);
  ui::SetControlId(accountBox_, kAccountBoxId);
  accountBox_->setMinimumWidth(100);
  stripLayout_->addWidget(new QLabel(ui::FromGbk("交易帐号"), strip_));
  stripLayout_->addWidget(accountBox_);
  // The list is refilled from LoggedInCustomers. For a manager the earlier choice is found again
  // by text; if it is gone, findText gives -1 and nothing stays chosen. Otherwise Qt selects the
  // first item added to the emptied box.
  const auto list = [box = accountBox_, manager = context_.IsInstitution()] {
    const QString chosen = box->currentText();
    box->clear();
    for (const std::string& customer : LoggedInCustomers()) box->addItem(ui::FromGbk(customer));
    if (manager) box->setCurrentIndex(box->findText(chosen));
  };
  list();
  if (context_.receivers != nullptr) {
    // The listener may outlive the box: the guard stops `list`, which holds a raw pointer to the
    // box, from running once the box is gone.
    context_.receivers->AddContractsReadyListener([box = QPointer<QComboBox>(accountBox_), list] {
      if (box) list();
    });
  }
}

std::string CTQOtherQryBaseView::BoxAccount() const {
  return accountBox_ == nullptr ? std::string() : ui::ToGbk(accountBox_->currentText());
}

void CTQOtherQryBaseView::ShowAccount(std::string_view account) {
  if (accountBox_ == nullptr) return;
  if (const int index = accountBox_->findText(ui::FromGbk(account)); index >= 0) accountBox_->setCurrentIndex(index);
}

bool CTQOtherQryBaseView::AccountShown(std::string& customerNo, bool orPanelChoice) {
  customerNo = BoxAccount();
  if (!customerNo.empty()) return true;
  // An empty box falls back to the order panel for non-managers, or when `orPanelChoice` is set. A
  // manager is prompted instead, and the focus goes to the box.
  if (!context_.IsInstitution() || orPanelChoice) return ChosenCustomer(customerNo);
  ShowMessage("请选择交易帐号！");
  if (accountBox_ != nullptr) accountBox_->setFocus();
  return false;
}

std::string CTQOtherQryBaseView::AnsweredCustomer(const transport::RequestRecord& record) {
  // This maps the request's connection slot to its account and gives an empty number when no
  // account holds that slot.
  const transport::AccountRecord* account = transport::TheAccountTable().FindAccountBySlot(record.connection);
  return account == nullptr ? std::string() : std::string(engine::Text(account->key.customerNo));
}

void CTQOtherQryBaseView::ShowRows(const std::vector<Cells>& rows) {
  std::vector<std::pair<ui::GridRow, ui::RowKey>> gridRows;
  // Each row gets a default RowKey, and ReplaceRows swaps in the whole set at once.
  for (const Cells& cells : rows) gridRows.emplace_back(RowOf(cells), ui::RowKey{});
  rows_.ReplaceRows(std::move(gridRows));
}

ui::GridRow CTQOtherQryBaseView::RowOf(const Cells& cells) const { return RowOfCells(rows_, cells); }

}  // namespace tradeviews
