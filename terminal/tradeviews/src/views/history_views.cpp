/*
 * Two history views on the other-query base: deposits and withdrawals, and the notice board. Each
 * constructor lays out a strip of two date pickers, a choice box and a query button that runs the
 * base's throttled query. DoQuery clears the rows and sends the request through the client. For
 * deposits, the answer comes back through a receiver registered in OnInitialUpdate, which notes
 * the answered account and then calls ShowQueryResult. The notice board's request fills notices_
 * instead, and its ShowQueryResult reads that list rather than its argument. The choice boxes get
 * their entries only in OnInitialUpdate.
 */
#include "tradeviews/views/history_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "client/async_operations.h"
#include "client/shell_services.h"
#include "transport/request_record.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"
#include "view_host/view_receivers.h"

namespace tradeviews {
namespace {

// Only the deposits view uses this, to set its start date back from today; the notice board's
// range stays at today for both ends.
constexpr qint64 kHistoryDays = 30;

// The range's pickers, labelled, in the strip's layout.
DateRange AddRange(QWidget* strip, QHBoxLayout* layout) {
  // Both pickers start on today; a view that wants a longer range moves the first one itself after
  // this returns.
  DateRange range{new QDateEdit(QDate::currentDate(), strip), new QDateEdit(QDate::currentDate(), strip)};
  ui::SetControlId(range.first, 1213);
  ui::SetControlId(range.last, 1214);
  for (QDateEdit* date : {range.first, range.last}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat("yyyy-MM-dd");
  }
  layout->addWidget(new QLabel(ui::FromGbk("起始日期"), strip));
  layout->addWidget(range.first);
  layout->addWidget(new QLabel(ui::FromGbk("结束日期"), strip));
  layout->addWidget(range.last);
  return range;
}

// The query button, which runs the view's throttled query.
void AddQueryButton(CTQOtherQryBaseView* view, QWidget* strip, QHBoxLayout* layout) {
  auto* query = new QPushButton(ui::FromGbk("查询"), strip);
  ui::SetControlId(query, 1216);
  layout->addWidget(query);
  layout->addStretch(1);
  // The view is the connection's context object, so the connection ends when the view is
  // destroyed.
  QObject::connect(query, &QPushButton::clicked, view, [view] { view->QueryWithThrottle(); });
}

// The picker's date becomes the request's date text through DateText, with year, month and day
// taken separately.
std::string DateOf(const QDateEdit* edit) {
  const QDate date = edit->date();
  return DateText(date.year(), date.month(), date.day());
}

}  // namespace

// --- Deposits and withdrawals

CTQInOutMoneyQuery::CTQInOutMoneyQuery(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 167) {
  setObjectName("CTQInOutMoneyQuery");
  AddAccountBox();
  QHBoxLayout* layout = StripLayout();
  range_ = AddRange(Strip(), layout);
  directions_ = new QComboBox(Strip());
  ui::SetControlId(directions_, 1215);
  directions_->setMinimumWidth(80);
  layout->addWidget(new QLabel(ui::FromGbk("出入金方向"), Strip()));
  layout->addWidget(directions_);
  AddQueryButton(this, Strip(), layout);
}

void CTQInOutMoneyQuery::OnInitialUpdate() {
  // The direction sent is chosen by the box's index through InOutDirectionCode, so the order of
  // these three entries is what that mapping must follow; index 0 is the empty entry.
  for (const char* direction : {"", "出金", "入金"}) directions_->addItem(ui::FromGbk(direction));
  range_.first->setDate(QDate::currentDate().addDays(-kHistoryDays));
  if (view_host::ViewReceivers* receivers = Context().receivers) {
    // The account is noted before the rows are built, so rows carry the account the answer is for.
    // A record with no first sub-request shows nothing and leaves the old rows.
    receivers->SetAsyncReceiver(client::kQueryHisIOFundTag, [this](const transport::RequestRecord& record) {
      rowsCustomer_ = AnsweredCustomer(record);
      if (const transport::SubRequest* sub = record.At(0)) ShowQueryResult(sub->answer);
    });
  }
}

void CTQInOutMoneyQuery::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  // The base's defaults are set first, so these two values replace whatever it gave them.
  asynchronous_ = 1;
  gridStateName_ = "OtherQryInOutMoneyGridState";
}

void CTQInOutMoneyQuery::InitColumns() {
  columns_ = {{"交易帐号", 100}, {"日期", 100},     {"流水号", 100},   {"出入金方向", 100}, {"出金", 100},
              {"入金", 100},     {"币种名称", 100}, {"资金类型", 100}, {"银行代码", 100},   {"摘要", 300}};
}

bool CTQInOutMoneyQuery::DoQuery(transport::CxDataSet&) {
  std::string customerNo;
  // Until the manager chooses in the box, the account chosen in the order
  // panel.
  if (!AccountShown(customerNo, true)) return false;
  // Rows are cleared only once an account is found, so a query refused for want of an account
  // keeps the rows already shown.
  Rows().RemoveAllRows();
  std::string message;
  if (!client::QueryHisIOFund(customerNo, DateOf(range_.first), DateOf(range_.last),
                              InOutDirectionCode(directions_->currentIndex()), message)) {
    Output(client::kNoticeLine, message);
    return false;
  }
  return true;
}

void CTQInOutMoneyQuery::ShowQueryResult(const transport::CxDataSet& answer) {
  // A count of one is treated the same as none: both give the notice line and leave the grid as
  // DoQuery left it, cleared.
  if (answer.GetCount() <= 1) {
    Output(client::kNoticeLine, "查询出入金，没有结果集返回。");
    return;
  }
  ShowRows(InOutMoneyRows(answer, rowsCustomer_));
  // Runs after the rows are in the grid, since it works on the rows ShowRows has just put there.
  KeepInOutTotalLast(Rows());
}

// --- Notice board

CTQNoticeBoard::CTQNoticeBoard(QWidget* parent, const view_host::ViewContext& context)
    : CTQOtherQryBaseView(parent, context, 168) {
  setObjectName("CTQNoticeBoard");
  QHBoxLayout* layout = StripLayout();
  range_ = AddRange(Strip(), layout);
  levels_ = new QComboBox(Strip());
  ui::SetControlId(levels_, 1215);
  levels_->setMinimumWidth(100);
  layout->addWidget(new QLabel(ui::FromGbk("信息类型"), Strip()));
  layout->addWidget(levels_);
  AddQueryButton(this, Strip(), layout);
}

void CTQNoticeBoard::OnInitialUpdate() {
  // NoticeLevelCode maps the box's index, so these entries must stay in this order, with the empty
  // entry at index 0.
  for (const char* level : {"", "1-普通", "2-警告", "3-危险", "4-滚动", "5-弹出确认"}) {
    levels_->addItem(ui::FromGbk(level));
  }
  levels_->setCurrentIndex(0);
}

void CTQNoticeBoard::InitGridParams() {
  CTQOtherQryBaseView::InitGridParams();
  gridStateName_ = "OtherQueryNoticeBoardGridState";
}

void CTQNoticeBoard::InitColumns() {
  columns_ = {{"发送日期", 100}, {"发送时间", 100}, {"信息类型", 100}, {"信息内容", 300}};
}

bool CTQNoticeBoard::DoQuery(transport::CxDataSet&) {
  std::string customerNo;
  // Uses ChosenCustomer rather than AccountShown, since this view has no account box.
  if (!ChosenCustomer(customerNo)) return false;
  Rows().RemoveAllRows();
  // Cleared before the request, so a failed query leaves no notices from an earlier one for
  // ShowQueryResult to show.
  notices_.clear();
  std::string message;
  // The level goes before the dates here, unlike the deposit query's argument order.
  if (!client::QueryBulletins(customerNo, NoticeLevelCode(levels_->currentIndex()), DateOf(range_.first),
                              DateOf(range_.last), notices_, message)) {
    Output(client::kNoticeLine, message);
    return false;
  }
  return true;
}

void CTQNoticeBoard::ShowQueryResult(const transport::CxDataSet&) {
  // The answer's data set is not read; an empty notices_ means the request returned nothing.
  if (notices_.empty()) {
    Output(client::kNoticeLine, "查询公告板，没有结果集返回。");
    return;
  }
  ShowRows(NoticeRows(notices_));
}

}  // namespace tradeviews
