/*
 * Queries a customer's settlement statement, daily or monthly, and shows its lines in one
 * left-aligned column with one line per row. The constructor builds the control strip and connects
 * the period toggle, the query button and the monitoring-centre button. OnInitialUpdate fills the
 * month list and selects the daily period. DoQuery sends the period type with a date or a month,
 * and ShowQueryResult turns the returned statement into rows.
 */
#include "tradeviews/views/statement_view.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "client/investor_service.h"
#include "client/settlement_operations.h"
#include "client/shell_services.h"
#include "platform/clock.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"

namespace tradeviews {

CTQReportQryView::CTQReportQryView(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 166),
      day_(new QRadioButton(ui::FromGbk("日结单"), Strip())),
      month_(new QRadioButton(ui::FromGbk("月结单"), Strip())),
      date_(new QDateEdit(QDate::currentDate(), Strip())),
      months_(new QComboBox(Strip())) {
  setObjectName("CTQReportQryView");
  ui::SetControlId(day_, 1205);
  ui::SetControlId(month_, 1206);
  ui::SetControlId(date_, 1207);
  ui::SetControlId(months_, 1211);
  date_->setCalendarPopup(true);
  date_->setDisplayFormat("yyyy-MM-dd");
  auto* query = new QPushButton(ui::FromGbk("查询"), Strip());
  ui::SetControlId(query, 1209);
  auto* monitor = new QPushButton(ui::FromGbk("监控中心结算单"), Strip());
  ui::SetControlId(monitor, 1210);
  QHBoxLayout* layout = StripLayout();
  for (QWidget* control : std::initializer_list<QWidget*>{day_, month_, date_, months_, query, monitor}) {
    layout->addWidget(control);
  }
  layout->addStretch(1);
  // Only day_ is connected: both radio buttons share a parent and are auto-exclusive, so checking
  // month_ unchecks day_, which emits this signal too.
  QObject::connect(day_, &QRadioButton::toggled, this, [this] { ShowPeriodControl(); });
  QObject::connect(query, &QPushButton::clicked, this, [this] { QueryWithThrottle(); });
  QObject::connect(monitor, &QPushButton::clicked, this,
                   [] { client::StartInvestorServiceThread(client::InvestorServiceSite()); });
}

void CTQReportQryView::OnInitialUpdate() {
  // The month list comes from the local clock, and index 0 is selected so a monthly query always
  // has a month.
  for (const std::string& month : StatementMonths(platform::LocalNow())) months_->addItem(ui::FromGbk(month));
  months_->setCurrentIndex(0);
  // setChecked emits toggled only when the state changes, so ShowPeriodControl is also called
  // directly.
  day_->setChecked(true);
  ShowPeriodControl();
}

void CTQReportQryView::ShowPeriodControl() {
  date_->setVisible(day_->isChecked());
  months_->setVisible(!day_->isChecked());
}

void CTQReportQryView::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  gridStateName_ = "OtherQryReportQryGridState";
}

// The statement lines keep their own layout: they stand from the left.
void CTQReportQryView::InitColumns() { columns_ = {{"结算单", 700, ui::kAlignLeft}}; }

void CTQReportQryView::InitGridStyle() {
  CTQOtherQryBaseView::InitGridStyle();
  // Statement lines must stay in the order the server sends them, so sorting and header clicks are
  // turned off.
  Rows().SetSortable(false);
  Grid().Header().setSectionsClickable(false);
}

bool CTQReportQryView::DoQuery(transport::CxDataSet& result) {
  std::string customerNo;
  // Without a chosen customer, the query returns before clearing the rows, so the previous
  // statement stays on screen.
  if (!ChosenCustomer(customerNo)) return false;
  Rows().RemoveAllRows();
  const QDate day = date_->date();
  // Type "1" sends the picked date as DateText; type "2" sends the month combo's text converted
  // back to GBK.
  const std::string type = day_->isChecked() ? "1" : "2";
  const std::string date =
      day_->isChecked() ? DateText(day.year(), day.month(), day.day()) : ui::ToGbk(months_->currentText());
  std::string message;
  if (!client::QuerySettlementStatement(customerNo, date, type, result, message)) {
    ShowMessage("查询结算单失败，可能原因为结算单不存在或结算单服务器未启动。", "提示");
    Output(client::kFailureLine, message);
    return false;
  }
  return true;
}

void CTQReportQryView::ShowQueryResult(const transport::CxDataSet& result) {
  std::vector<Cells> rows;
  for (std::string& line : client::StatementLines(result)) rows.push_back({std::move(line)});
  ShowRows(rows);
}

}  // namespace tradeviews
