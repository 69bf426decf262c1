// The two order settings pages, "常规" and "高级".
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "client/operation_frame.h"
#include "program_title.h"
#include "quotes/quote_object.h"
#include "shell/settings_pages_model.h"
#include "shell/views/settings_pages.h"
#include "transport/field_text.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

namespace shell {
namespace {

using ui::Numbered;

// Check, Radio and Group convert their GBK captions for Qt. Check and Radio pass each new button
// through ui::Numbered with its id.
QCheckBox* Check(QWidget* parent, int id, const char* label) {
  return Numbered(new QCheckBox(ui::FromGbk(label), parent), id);
}

QRadioButton* Radio(QWidget* parent, int id, const char* label) {
  return Numbered(new QRadioButton(ui::FromGbk(label), parent), id);
}

QGroupBox* Group(QWidget* parent, const char* caption) { return new QGroupBox(ui::FromGbk(caption), parent); }

// An edit's text as a whole number; 0 for text that is none.
int EditNumber(const QLineEdit* edit) {
  // Parses the trimmed text as a decimal number. Text that does not parse, such as "abc", gives 0.
  return transport::ParseDecimal(transport::TrimBlanks(ui::ToGbk(edit->text()))).value_or(0);
}

void ShowNumber(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

// The combo's index is what OrderReturnCursorPos stores, so the position in this list is the saved
// value: 0 is 合约, 7 is 触发价格. Reordering the list changes the meaning of saved records.
constexpr const char* kCursorItems[] = {"合约", "买卖", "开平", "手数", "价格", "定单类型", "成交属性", "触发价格"};

}  // namespace

CTQEntrustParamSetCommon::CTQEntrustParamSetCommon(QWidget* parent, client::ConfigRegistry& registry)
    : SettingsPageBase(parent, registry, "CTQEntrustParamSetCommon") {
  // A two-column grid. Rows 0 and 1 hold the four checks, row 2 the cursor combo, row 3 two
  // groups, row 4 the reverse group across both columns, row 5 the key groups, and row 6
  // stretches.
  auto* layout = new QGridLayout(this);
  const char* checkLabels[] = {"下单时须确认", "下单返回弹信息框", "撤单时须确认", "保值在下单栏显示"};
  for (int i = 0; i < 4; ++i) {
    checks_[static_cast<std::size_t>(i)] = Check(this, 1104 + i, checkLabels[i]);
    // Row i / 2, column i % 2: i = 3 lands in row 1, column 1. The ids run 1104 to 1107.
    layout->addWidget(checks_[static_cast<std::size_t>(i)], i / 2, i % 2);
  }
  layout->addWidget(new QLabel(ui::FromGbk("下单后光标停留位置"), this), 2, 0);
  cursor_ = Numbered(new QComboBox(this), 1119);
  for (const char* item : kCursorItems) cursor_->addItem(ui::FromGbk(item));
  layout->addWidget(cursor_, 2, 1);

  QGroupBox* doubleClick = Group(this, "双击持仓");
  auto* doubleClickLayout = new QVBoxLayout(doubleClick);
  closeAtOnce_ = Radio(doubleClick, 1120, "直接发出平仓单");
  fillPanel_ = Radio(doubleClick, 1121, "填单到下单区");
  doubleClickLayout->addWidget(closeAtOnce_);
  doubleClickLayout->addWidget(fillPanel_);
  layout->addWidget(doubleClick, 3, 0);

  QGroupBox* clear = Group(this, "上次委托信息设置");
  auto* clearLayout = new QVBoxLayout(clear);
  const char* clearLabels[] = {"不清除", "全清除", "只清除价格和手数"};
  for (int i = 0; i < 3; ++i) {
    // The ids run 1109 to 1111. The index in clear_ is the ClearInfoAfterOrder value, so 2 means
    // "只清除价格和手数".
    clear_[static_cast<std::size_t>(i)] = Radio(clear, 1109 + i, clearLabels[i]);
    clearLayout->addWidget(clear_[static_cast<std::size_t>(i)]);
  }
  layout->addWidget(clear, 3, 1);

  QGroupBox* reverse = Group(this, "反手委托设置");
  auto* reverseLayout = new QVBoxLayout(reverse);
  reverse_[0] = Radio(reverse, 1112, "发送平仓单后立即反向开仓");
  reverse_[1] = Radio(reverse, 1113, "平仓单全部成交后反向开仓");
  reverseLayout->addWidget(reverse_[0]);
  reverseLayout->addWidget(reverse_[1]);
  layout->addWidget(reverse, 4, 0, 1, 2);

  // Open, close, close today; then buy, sell.
  const struct {
    const char* group;
    int first;
    std::vector<const char*> labels;
  } keyGroups[] = {{"开平仓快捷键设置", 1114, {"开仓", "平仓", "平今"}}, {"买卖快捷键设置", 1117, {"买入", "卖出"}}};
  int column = 0;
  for (const auto& keyGroup : keyGroups) {
    QGroupBox* box = Group(this, keyGroup.group);
    auto* boxLayout = new QGridLayout(box);
    for (std::size_t i = 0; i < keyGroup.labels.size(); ++i) {
      const int id = keyGroup.first + static_cast<int>(i);
      QLineEdit* edit = Numbered(new QLineEdit(box), id);
      keys_[static_cast<std::size_t>(id - 1114)] = edit;
      boxLayout->addWidget(new QLabel(ui::FromGbk(keyGroup.labels[i]), box), static_cast<int>(i), 0);
      boxLayout->addWidget(edit, static_cast<int>(i), 1);
    }
    // column++ puts the two key groups side by side in row 5.
    layout->addWidget(box, 5, column++);
  }
  layout->setRowStretch(6, 1);
  OpenArea("EntrustParamSetCommon");
}

// The flags follow checks_ order, and the keys follow keys_ order.
void CTQEntrustParamSetCommon::ShowRecord(const client::OrderSettings& record) {
  const std::uint8_t flags[] = {record.SendOrderAffirmBox, record.OrderReturnHintBox, record.DelOrderAffirmBox,
                                record.ShowHedge};
  for (std::size_t i = 0; i < 4; ++i) checks_[i]->setChecked(flags[i] != 0);
  cursor_->setCurrentIndex(record.OrderReturnCursorPos);
  (record.DBClickCloseOrder ? closeAtOnce_ : fillPanel_)->setChecked(true);
  // A value outside 0 to 2 leaves the clear radios as they were.
  if (record.ClearInfoAfterOrder >= 0 && record.ClearInfoAfterOrder <= 2) {
    clear_[static_cast<std::size_t>(record.ClearInfoAfterOrder)]->setChecked(true);
  }
  // Any nonzero value selects the second radio.
  reverse_[record.WayOfReverseOrder != 0 ? 1 : 0]->setChecked(true);
  const int keys[] = {record.ShortcutKeyOpen, record.ShortcutKeyClose, record.ShortcutKeyCloseToday,
                      record.ShortcutKeyBuy, record.ShortcutKeySell};
  for (std::size_t i = 0; i < 5; ++i) ShowNumber(keys_[i], keys[i]);
}

// ReadRecord is the inverse of ShowRecord. If no clear radio is checked, ClearInfoAfterOrder keeps
// whatever value record already held.
void CTQEntrustParamSetCommon::ReadRecord(client::OrderSettings& record) {
  std::uint8_t* flags[] = {&record.SendOrderAffirmBox, &record.OrderReturnHintBox, &record.DelOrderAffirmBox,
                           &record.ShowHedge};
  for (std::size_t i = 0; i < 4; ++i) *flags[i] = checks_[i]->isChecked() ? 1 : 0;
  record.OrderReturnCursorPos = cursor_->currentIndex();
  record.DBClickCloseOrder = closeAtOnce_->isChecked() ? 1 : 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (clear_[i]->isChecked()) {
      record.ClearInfoAfterOrder = static_cast<std::int32_t>(i);
      break;
    }
  }
  // Stores 1 only when the second radio is checked; no choice at all stores 0, the same as the
  // first.
  record.WayOfReverseOrder = reverse_[1]->isChecked() ? 1 : 0;
  std::int32_t* keys[] = {&record.ShortcutKeyOpen, &record.ShortcutKeyClose, &record.ShortcutKeyCloseToday,
                          &record.ShortcutKeyBuy, &record.ShortcutKeySell};
  // A key edit holding text that is not a number stores 0.
  for (std::size_t i = 0; i < 5; ++i) *keys[i] = EditNumber(keys_[i]);
}

CTQEntrustParamSetAdvanced::CTQEntrustParamSetAdvanced(QWidget* parent, client::ConfigRegistry& registry)
    : SettingsPageBase(parent, registry, "CTQEntrustParamSetAdvanced") {
  // cancelAll_ is checked before OpenArea runs. EnableCancelKinds runs after OpenArea and again on
  // every click of autoCancel_.
  auto* layout = new QVBoxLayout(this);
  todayFirst_ = Check(this, 1122, "先平今仓再平老仓");
  split_ = Check(this, 1123, "超过最大下单手数拆单");
  layout->addWidget(todayFirst_);
  layout->addWidget(split_);

  QGroupBox* close = Group(this, "平仓");
  auto* closeLayout = new QVBoxLayout(close);
  autoCancel_ = Check(close, 1124, "平仓自动撤单");
  cancelAll_ = Radio(close, 1126, "平满撤单");
  cancelEach_ = Radio(close, 1127, "逐笔撤单");
  closeLayout->addWidget(autoCancel_);
  closeLayout->addWidget(cancelAll_);
  closeLayout->addWidget(cancelEach_);
  layout->addWidget(close);

  QGroupBox* level = Group(this, "价位");
  auto* levelLayout = new QGridLayout(level);
  // Whole ticks, below zero as well.
  priceLevel_ = Numbered(new QLineEdit(level), 1128);
  // Accepts an optional minus and at most six digits: "-12" passes, while "1.5" and "1234567" do
  // not.
  priceLevel_->setValidator(new QRegularExpressionValidator(QRegularExpression("-?\\d{0,6}"), priceLevel_));
  levelLayout->addWidget(new QLabel(ui::FromGbk("价位调整"), level), 0, 0);
  levelLayout->addWidget(priceLevel_, 0, 1);
  levelLayout->addWidget(new QLabel(ui::FromGbk("价格调整 = 价位调整 X 最小变动价位"), level), 1, 0, 1, 2);
  layout->addWidget(level);
  // Checks on Enter or when the edit loses focus.
  connect(priceLevel_, &QLineEdit::editingFinished, this, [this] { CheckPriceLevel(); });
  layout->addStretch(1);

  cancelAll_->setChecked(true);
  OpenArea("EntrustParamSetAdv");
  EnableCancelKinds();
  connect(autoCancel_, &QCheckBox::clicked, this, [this] { EnableCancelKinds(); });
}

// The two radios are enabled only while auto cancel is checked; disabling them keeps their checked
// state.
void CTQEntrustParamSetAdvanced::EnableCancelKinds() {
  cancelAll_->setEnabled(autoCancel_->isChecked());
  cancelEach_->setEnabled(autoCancel_->isChecked());
}

void CTQEntrustParamSetAdvanced::ShowRecord(const client::OrderSettings& record) {
  todayFirst_->setChecked(record.FirstTodayLastTomorrow != 0);
  split_->setChecked(record.ExceededMaxHandsSplitOrder != 0);
  autoCancel_->setChecked(record.EnableAotoDelOrder != 0);
  // Any other AutoDelOrderType value leaves the current choice, which is cancelAll_ from the
  // constructor.
  if (record.AutoDelOrderType == 1) cancelAll_->setChecked(true);
  if (record.AutoDelOrderType == 2) cancelEach_->setChecked(true);
  ShowNumber(priceLevel_, record.PriceLevel);
  // The shown level becomes the one CheckPriceLevel restores if a later entry is refused.
  acceptedLevel_ = priceLevel_->text();
}

// A level that would move the price of a contract in view past its day's
// limits (so the order could only be refused) is not taken: the level
// taken before comes back.
void CTQEntrustParamSetAdvanced::CheckPriceLevel() {
  // With no operation engine there is no check, and the level is accepted. Otherwise past holds
  // the offending contract, which the warning names.
  engine::COperationEngine* engine = client::TheOperationEngine();
  const std::optional<std::string> past =
      engine != nullptr
          ? ContractPastItsLimits(EditNumber(priceLevel_), QuotedDayBands(quotes::TheQuoteObject(), *engine))
          : std::nullopt;
  if (!past) {
    acceptedLevel_ = priceLevel_->text();
    return;
  }
  // The earlier accepted level comes back and is selected with focus, ready to be typed over.
  priceLevel_->setText(acceptedLevel_);
  ui::ShowMessageBox(this, "价位调整超出合约" + *past + "的涨跌停范围!", kProgramTitle, ui::BoxIcon::kWarning);
  priceLevel_->setFocus();
  priceLevel_->selectAll();
}

void CTQEntrustParamSetAdvanced::ReadRecord(client::OrderSettings& record) {
  record.FirstTodayLastTomorrow = todayFirst_->isChecked() ? 1 : 0;
  record.ExceededMaxHandsSplitOrder = split_->isChecked() ? 1 : 0;
  record.EnableAotoDelOrder = autoCancel_->isChecked() ? 1 : 0;
  // Stores 0 when neither radio is checked.
  record.AutoDelOrderType = cancelAll_->isChecked() ? 1 : (cancelEach_->isChecked() ? 2 : 0);
  record.PriceLevel = EditNumber(priceLevel_);
}

}  // namespace shell
