#include "tradeviews/views/row_order_view.h"

#include <QResizeEvent>
#include <algorithm>
#include <limits>

#include "client/code_tables.h"
#include "gridctl/model/contract_list.h"
#include "panel_controls.h"
#include "tradeviews/model/order_layout.h"
#include "tradeviews/model/query_bar_layout.h"
#include "tradeviews/views/input_sequence_dialog.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"

namespace tradeviews {
namespace {

using C = PanelControl;

constexpr int kLabelTop = 4;
constexpr int kLabelHeight = 16;
constexpr int kInputTop = 22;
constexpr int kInputHeight = 26;
constexpr int kLineHeight = kInputTop + kInputHeight + 6;
// The two volume labels of a column stand at the caption's and the input's
// tops, the upper ending where the lower begins.
constexpr int kVolumeLabelHeight = kInputTop - kLabelTop;
// The edit's frame and text margins, and a combo's arrow besides.
constexpr int kEditPadding = 12;
constexpr int kComboPadding = 32;
constexpr int kButtonPadding = 20;

// Wide enough for `sample` in the widget's font, and never below `least`.
int WidthFor(const QWidget& widget, const QString& sample, int padding, int least) {
  return std::max(least, widget.fontMetrics().horizontalAdvance(sample) + padding);
}

int WidestItem(const QComboBox& combo) {
  int widest = 0;
  for (int i = 0; i < combo.count(); ++i) {
    widest = std::max(widest, combo.fontMetrics().horizontalAdvance(combo.itemText(i)));
  }
  return widest;
}

// The longest code of the contract list.
QString LongestCode(const transport::CxDataSet& contracts) {
  std::string longest;
  for (const engine::ReducedContractRow& row : gridctl::ContractRowsOf(contracts)) {
    const std::string_view code = engine::Text(row.szContractCode);
    if (code.size() > longest.size()) longest = code;
  }
  return ui::FromGbk(longest);
}

// Places pieces from the left, on the next line down where a piece would
// pass the right edge (never the first piece of a line).
class RowPlacer {
 public:
  // A view not sized yet (0 wide) takes the row in one line.
  explicit RowPlacer(int available) : available_(available > 0 ? available : std::numeric_limits<int>::max()) {}

  // The left of a piece `width` wide followed by `gap` (with `lead` before
  // it, and `tail` of the gap taken by a part of its own, a spin button),
  // and the top of the line it goes on: read together, so that a piece
  // that starts a new line is never drawn on the line above. The row moves
  // on past both.
  QPoint Place(int width, int gap, int lead = 0, int tail = 0) {
    if (x_ > kStart && x_ + lead + width + tail > available_) {
      x_ = kStart;
      top_ += kLineHeight;
    }
    const int left = x_ + lead;
    x_ = left + width + gap;
    oneLine_ += lead + width + gap;
    widest_ = std::max(widest_, lead + width + tail);
    return {left, top_};
  }
  void Skip(int gap) {
    x_ += gap;
    oneLine_ += gap;
  }
  int Height() const { return top_ + kLineHeight; }
  int WidestPiece() const { return widest_; }
  // The right end of the row had it been laid in one line.
  int WidthInOneLine() const { return kStart + oneLine_; }

 private:
  static constexpr int kStart = 4;
  int available_;
  int x_ = kStart;
  int top_ = 0;
  int oneLine_ = 0;
  int widest_ = 0;
};

}  // namespace

CTqRowOrderView::CTqRowOrderView(QWidget* parent, OrderPanelContext context)
    : CTqBasicOrderView(parent, PanelStyle::kRow, context, {"交易帐号", "数量", "价格", "保值", "确定"}),
      buySellLabel_(MakeLabel(this, 1143, "买卖")),
      buySell_(new gridctl::CTqNoContextMenuBCGPEdit(this)),
      openCloseLabel_(MakeLabel(this, 1146, "开平")),
      openClose_(new gridctl::CTqNoContextMenuBCGPEdit(this)),
      priceTypeLabel_(MakeLabel(this, 1344, "定单类型")),
      priceType_(new gridctl::CTqComboOrderType(this)),
      dealAttributeLabel_(MakeLabel(this, 1345, "成交属性")),
      dealAttribute_(new gridctl::CTqComboDealAttr(this)),
      triggerLabel_(MakeLabel(this, 1347, "触发价格")),
      trigger_(new gridctl::CTqEditPrice(this)),
      sequence_(MakeButton(this, 1190, "顺序")),
      clear_(MakeButton(this, 1139, "清空")) {
  const std::pair<QWidget*, int> ids[] = {
      {customerLabel_, 1201}, {customer_, 1240},      {contractLabel_, 1142}, {contract_, 1131}, {buySell_, 1132},
      {volumeLabel_, 1144},   {volume_, 1133},        {priceLabel_, 1145},    {price_, 1135},    {openClose_, 1137},
      {priceType_, 1343},     {dealAttribute_, 1346}, {trigger_, 1348},       {hedge_, 1212},    {send_, 1189}};
  for (const auto& [widget, id] : ids) ui::SetControlId(widget, id);
  const int labelIds[] = {1198, 1148, 1149, 1150};
  for (std::size_t i = 0; i < volumeLabels_.size(); ++i) volumeLabels_[i] = MakeLabel(this, labelIds[i], "");
  ResetVolumeLabels();
  volumeLabels_[3]->setText(ui::FromGbk(VolumeLabels{}.usable));

  // Buy/sell and open/close are chosen with digits and double clicks only.
  for (gridctl::CTqNoContextMenuBCGPEdit* edit : {buySell_, openClose_}) edit->setReadOnly(true);
  QObject::connect(buySell_, &QLineEdit::textChanged, this,
                   [this](const QString& text) { SetTextColour(*buySell_, BuySellColour(ui::ToGbk(text))); });
  QObject::connect(openClose_, &QLineEdit::textChanged, this,
                   [this](const QString& text) { SetTextColour(*openClose_, OpenCloseColour(ui::ToGbk(text))); });
  QObject::connect(priceType_, &QComboBox::activated, this, [this] { OnPriceTypeChanged(); });
  QObject::connect(sequence_, &QPushButton::clicked, this, [this] { OpenInputSequence(); });
  QObject::connect(clear_, &QPushButton::clicked, this, [this] { ClearForm(); });

  BindControls({{C::kBuySell, buySell_},
                {C::kOpenClose, openClose_},
                {C::kPriceType, priceType_},
                {C::kDealAttribute, dealAttribute_},
                {C::kTriggerPrice, trigger_}},
               18);
  SetSideTexts(kBuyText, kOpenText);
  trigger_->SetPriceTick(1);
  trigger_->clear();
  FillCombo(*priceType_, PriceTypeItems());
  FillCombo(*dealAttribute_, DealAttributeItems());
  EnableWithSpin(*trigger_, false);
  LayoutLeftToRight();
}

void CTqRowOrderView::SetSideTexts(std::string_view buySell, std::string_view openClose) {
  buySell_->setText(ui::FromGbk(buySell));
  openClose_->setText(ui::FromGbk(openClose));
}

std::string CTqRowOrderView::BuySellCode() const { return client::BuySellCode(ui::ToGbk(buySell_->text())); }

std::string CTqRowOrderView::OpenCloseCode() const { return client::OpenCloseCode(ui::ToGbk(openClose_->text())); }

void CTqRowOrderView::ShowBuySell(std::string_view code) { buySell_->setText(ui::FromGbk(client::BuySellText(code))); }

void CTqRowOrderView::ShowOpenClose(std::string_view code) {
  openClose_->setText(ui::FromGbk(client::OpenCloseText(code)));
}

bool CTqRowOrderView::ToggleBuySell() {
  buySell_->setText(ui::FromGbk(ToggledBuySell(ui::ToGbk(buySell_->text()))));
  RefreshClosableVolumes();
  return true;
}

bool CTqRowOrderView::ToggleOpenClose() {
  openClose_->setText(ui::FromGbk(NextOpenClose(ui::ToGbk(openClose_->text()), CloseToday())));
  return true;
}

bool CTqRowOrderView::TakeDigit(PanelControl control, int digit) {
  switch (control) {
    case C::kPriceType:
      if (digit < 1 || digit > priceType_->count()) return false;
      SelectPriceType(digit - 1);
      return true;
    case C::kDealAttribute:
      if (digit < 1 || digit > dealAttribute_->count()) return false;
      dealAttribute_->SetCurSel(digit - 1);
      return true;
    default: return CTqBasicOrderView::TakeDigit(control, digit);
  }
}

bool CTqRowOrderView::TakeKey(PanelControl control, int key) {
  if (control != C::kPriceType || (key != Qt::Key_Down && key != Qt::Key_Up)) return false;
  const int step = key == Qt::Key_Down ? 1 : -1;
  SelectPriceType(std::clamp(priceType_->currentIndex() + step, 0, priceType_->count() - 1));
  return true;
}

void CTqRowOrderView::SelectPriceType(int item) {
  priceType_->SetCurSel(item);
  OnPriceTypeChanged();
}

int CTqRowOrderView::ChosenPriceType() const { return NumberBeforeDash(ui::ToGbk(priceType_->currentText())); }

PriceTypeRules CTqRowOrderView::RulesHere(int number) const {
  const std::string exchange = context_.services->ExchangeCode(context_.services->ContractExchange(currentContract_));
  return RulesForPriceType(number, exchange, lastPrice_);
}

void CTqRowOrderView::OnPriceTypeChanged() {
  const int number = ChosenPriceType();
  const PriceTypeRules rules = RulesHere(number);
  if (rules.priceType != number) priceType_->SetCurSel(rules.priceType - 1);
  EnableWithSpin(*trigger_, rules.triggerEnabled);
  dealAttribute_->setEnabled(rules.dealAttributeEnabled);
  dealAttribute_->SetCurSel(rules.dealAttribute - 1);
  EnableWithSpin(*price_, rules.priceEnabled);
  price_->setText(ui::FromGbk(rules.price));
  if (rules.priceType != number) {
    ShowMessage(PriceTypeFallbackText(
        context_.services->ExchangeName(context_.services->ContractExchange(currentContract_)), number));
  }
}

bool CTqRowOrderView::RefreshesOnLeaving(PanelControl control) const {
  return control == C::kBuySell || control == C::kOpenClose || control == C::kVolume || control == C::kPrice;
}

void CTqRowOrderView::AddStyleInput(OrderFormInput& input) const {
  input.withPriceType = true;
  input.priceType = ui::ToGbk(priceType_->currentText());
  input.dealAttribute = ui::ToGbk(dealAttribute_->currentText());
  input.triggerPrice = ui::ToGbk(trigger_->text());
}

void CTqRowOrderView::ShowClosableVolumes(const engine::QuantityRecord& answer) {
  const VolumeLabels labels = VolumeLabelsOf(answer, ui::ToGbk(buySell_->text()) == kBuyText);
  const std::string* texts[] = {&labels.closable, &labels.closableToday, &labels.openable, &labels.usable};
  for (std::size_t i = 0; i < volumeLabels_.size(); ++i) volumeLabels_[i]->setText(ui::FromGbk(*texts[i]));
  lastPrice_ = engine::Text(answer.szPrice);
}

std::array<std::string, 4> CTqRowOrderView::VolumeLabelTexts() const {
  std::array<std::string, 4> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = ui::ToGbk(volumeLabels_[i]->text());
  return texts;
}

void CTqRowOrderView::ResetVolumeLabels() {
  const VolumeLabels labels;
  volumeLabels_[0]->setText(ui::FromGbk(labels.closable));
  volumeLabels_[1]->setText(ui::FromGbk(labels.closableToday));
  volumeLabels_[2]->setText(ui::FromGbk(labels.openable));
}

// The price type keeps its own price and rules for the new contract, unless
// the contract's exchange does not take it: then it goes back to limit, and
// says why.
void CTqRowOrderView::OnContractApplied(double tick) {
  trigger_->SetPriceTick(tick);
  if (RulesHere(ChosenPriceType()).priceType != ChosenPriceType()) OnPriceTypeChanged();
}

// A filled or cleared form is a limit order again: the price can be typed.
void CTqRowOrderView::AfterFill() {
  EnableWithSpin(*price_, true);
  priceType_->SetCurSel(0);
  dealAttribute_->SetCurSel(0);
  dealAttribute_->setEnabled(true);
  EnableWithSpin(*trigger_, false);
}

void CTqRowOrderView::ClearForm() {
  CTqBasicOrderView::ClearForm();
  SetSideTexts(kBuyText, kOpenText);
  trigger_->clear();
  priceType_->setEnabled(true);
}

// Each control as wide as what it shows: the longest contract code, five
// digits of lots, a price of the day, the longest combo item.
int CTqRowOrderView::ControlWidth(PanelControl control) const {
  const QString price = QStringLiteral("99999.9");
  switch (control) {
    case C::kCustomer: return WidthFor(*customer_, QStringLiteral("99999999"), kComboPadding, 96);
    case C::kContract:
      return std::max(longestCodeWidth_,
                      WidthFor(*contract_, QString::fromLatin1(kLongContractCode), kEditPadding, 80));
    case C::kBuySell: return WidthFor(*buySell_, ui::FromGbk(kBuyText), kEditPadding, 44);
    case C::kOpenClose: return WidthFor(*openClose_, ui::FromGbk(kOpenText), kEditPadding, 44);
    case C::kVolume: return WidthFor(*volume_, QStringLiteral("99999"), kEditPadding, 54);
    case C::kPrice: return WidthFor(*price_, price, kEditPadding, 84);
    case C::kTriggerPrice: return WidthFor(*trigger_, price, kEditPadding, 84);
    case C::kPriceType: return std::max(132, WidestItem(*priceType_) + kComboPadding);
    case C::kDealAttribute: return std::max(132, WidestItem(*dealAttribute_) + kComboPadding);
    default: return 48;
  }
}

// The row from the left in the order of the input sequence. A view narrower
// than the row carries on in a line below rather than hiding the rest
// behind a scroll bar.
void CTqRowOrderView::LayoutLeftToRight() {
  HideCustomerOutsideMultiAccount();
  ShowHedgeBySettings();
  const RowMeasures row = PlanRow(width(), [](QWidget& piece, QRect place) { piece.setGeometry(place); });
  rowWidth_ = row.widthInOneLine;
  setMinimumSize(row.widestPiece + 8, row.height);
  update();
}

CTqRowOrderView::RowMeasures CTqRowOrderView::PlanRow(int width, const PiecePlacer& place) const {
  const std::map<C, QLabel*> labels = {{C::kCustomer, customerLabel_},   {C::kContract, contractLabel_},
                                       {C::kBuySell, buySellLabel_},     {C::kVolume, volumeLabel_},
                                       {C::kPrice, priceLabel_},         {C::kOpenClose, openCloseLabel_},
                                       {C::kPriceType, priceTypeLabel_}, {C::kDealAttribute, dealAttributeLabel_},
                                       {C::kTriggerPrice, triggerLabel_}};
  RowPlacer row(width);
  for (const C control : RowOrder(Sequence(), context_.multiAccount)) {
    if (control == C::kSend) break;
    const int pieceWidth = ControlWidth(control) + 4;
    // The customer combo keeps 5 pixels to the contract; the spins of the
    // lots and prices stand in their gaps, on the same line.
    const int gap = control == C::kCustomer ? 5 : RowGapAfter(control);
    const auto* edit = dynamic_cast<const gridctl::CTqEdit*>(Control(control));
    const QPoint at = row.Place(pieceWidth, gap, 0, edit != nullptr && edit->SpinButton() != nullptr ? gap : 0);
    place(*labels.at(control), QRect(at.x(), at.y() + kLabelTop, pieceWidth, kLabelHeight));
    place(*Control(control), QRect(at.x(), at.y() + kInputTop, pieceWidth, kInputHeight));
  }
  if (!hedge_->isHidden()) {
    const int pieceWidth = WidthFor(*hedge_, hedge_->text(), 24, 48);
    const QPoint at = row.Place(pieceWidth, 9, 2);
    place(*hedge_, QRect(at.x(), at.y() + kInputTop, pieceWidth, kInputHeight));
  } else {
    row.Skip(15);
  }
  for (QPushButton* button : {send_, sequence_, clear_}) {
    const int pieceWidth = WidthFor(*button, button->text(), kButtonPadding, 48);
    const QPoint at = row.Place(pieceWidth, 7);
    place(*button, QRect(at.x(), at.y() + kInputTop, pieceWidth, kInputHeight));
  }
  // Two columns of two: what may be closed above what may be closed today,
  // what may be opened above the funds.
  const VolumeLabels widest{"可平今：99999", "", "可开：99999", "可用：99999999.99"};
  for (int column = 0; column < 2; ++column) {
    QLabel* top = volumeLabels_[static_cast<std::size_t>(2 * column)];
    QLabel* bottom = volumeLabels_[static_cast<std::size_t>(2 * column + 1)];
    const int pieceWidth = WidthFor(*top, ui::FromGbk(column == 0 ? widest.closable : widest.usable), 8, 0);
    const QPoint at = row.Place(pieceWidth, 0);
    place(*top, QRect(at.x(), at.y() + kLabelTop, pieceWidth, kVolumeLabelHeight));
    place(*bottom, QRect(at.x(), at.y() + kInputTop, pieceWidth, kVolumeLabelHeight));
  }
  return {.height = row.Height(), .widthInOneLine = row.WidthInOneLine() + 4, .widestPiece = row.WidestPiece()};
}

QSize CTqRowOrderView::sizeHint() const { return {rowWidth_, kLineHeight}; }

bool CTqRowOrderView::hasHeightForWidth() const { return true; }

int CTqRowOrderView::heightForWidth(int width) const {
  return PlanRow(width, [](QWidget&, QRect) {}).height;
}

void CTqRowOrderView::resizeEvent(QResizeEvent* event) {
  CTqBasicOrderView::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) LayoutLeftToRight();
}

void CTqRowOrderView::ReloadContracts() {
  CTqBasicOrderView::ReloadContracts();
  // The contract edit follows the longest code, measured once per list.
  longestCodeWidth_ = WidthFor(*contract_, LongestCode(contracts_), kEditPadding, 80);
  LayoutLeftToRight();
}

void CTqRowOrderView::OpenInputSequence() {
  CTqOrderInputSequence dialog(this, *context_.settings);
  if (dialog.exec() != QDialog::Accepted) return;
  LayoutLeftToRight();
  if (context_.commonSettingsArea != nullptr) context_.commonSettingsArea->Save();
}

}  // namespace tradeviews
