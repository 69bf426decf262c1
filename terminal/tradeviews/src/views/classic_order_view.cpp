/*
 * Lays out and paints the classic order panel: a vertical column of labelled inputs over a
 * coloured square, with a side panel of funds and holdings below it. The constructor creates the
 * buy/sell and open/close combos, assigns control IDs, binds them to the base view, fills them and
 * runs LayoutTopToBottom, so the combos exist before the base view uses them. Code conversions go
 * through the Keys() tables, translating between combo text and order codes in both directions.
 */
#include "tradeviews/views/classic_order_view.h"

#include <QPainter>

#include "panel_controls.h"
#include "tradeviews/model/order_layout.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"

namespace tradeviews {
namespace {

using C = PanelControl;

// Pixel geometry for the form: labels start at x 6 and inputs at x 52, so each label is 44 wide
// (52 - 6 - 2).
constexpr int kLabelLeft = 6;
constexpr int kInputLeft = 52;
constexpr int kInputWidth = 100;
constexpr int kComboWidth = 96;
constexpr int kRowHeight = 24;
constexpr int kRowStep = 28;
// The coloured square behind the form, and where the side panel starts.
constexpr int kSquare = 200;

}  // namespace

CTqClassicOrderView::CTqClassicOrderView(QWidget* parent, OrderPanelContext context)
    : CTqBasicOrderView(parent, PanelStyle::kClassic, context, {"帐号", "数量", "固定价", "套保", "下单"}),
      buySellLabel_(MakeLabel(this, 1260, "买卖")),
      buySell_(new gridctl::CTqComboBox(this)),
      openCloseLabel_(MakeLabel(this, 1262, "开平")),
      openClose_(new gridctl::CTqComboBox(this)),
      sidePanel_(new CTqEntrustExtInfoPanel(this)) {
  const std::pair<QWidget*, int> ids[] = {{customerLabel_, 1272}, {customer_, 1269},  {contractLabel_, 1259},
                                          {contract_, 1268},      {buySell_, 1248},   {priceLabel_, 1261},
                                          {price_, 1251},         {openClose_, 1249}, {volumeLabel_, 1263},
                                          {volume_, 1252},        {hedge_, 1250},     {send_, 1265}};
  for (const auto& [widget, id] : ids) ui::SetControlId(widget, id);
  // Only the square is repainted, since its colour is the one thing that follows the buy/sell
  // choice.
  QObject::connect(buySell_, &QComboBox::currentIndexChanged, this, [this] { update(0, 0, kSquare, kSquare); });
  BindControls({{C::kBuySell, buySell_}, {C::kOpenClose, openClose_}}, 16);
  FillBuySellCombo();
  FillOpenCloseCombo();
  LayoutTopToBottom();
  sidePanel_->setGeometry(0, kSquare, kSquare, kSquare);
  sidePanel_->show();
  setMinimumSize(kSquare, 2 * kSquare);
}

void CTqClassicOrderView::FillBuySellCombo() { FillCombo(*buySell_, ClassicBuySellItems(Keys())); }

void CTqClassicOrderView::FillOpenCloseCombo() { FillCombo(*openClose_, ClassicOpenCloseItems(Keys(), CloseToday())); }

// Each control takes a 28-pixel step from y 6, while the send button takes 36 (5 + 28 + 3); with
// customer and contract first, they sit at y 6 and 34. Every control other than send must have an
// entry in labels, or at() throws.
void CTqClassicOrderView::LayoutTopToBottom() {
  HideCustomerOutsideMultiAccount();
  const bool showHedge = ShowHedgeBySettings();
  const std::map<C, QLabel*> labels = {{C::kCustomer, customerLabel_}, {C::kContract, contractLabel_},
                                       {C::kBuySell, buySellLabel_},   {C::kVolume, volumeLabel_},
                                       {C::kPrice, priceLabel_},       {C::kOpenClose, openCloseLabel_}};
  int y = 6;
  for (const C control : ColumnOrder(Sequence(), context_.multiAccount)) {
    if (control == C::kSend) {
      send_->setGeometry(kInputLeft + 29, y + 5, 80, 28);
      y += 5 + 28 + 3;
      continue;
    }
    labels.at(control)->setGeometry(kLabelLeft, y + 3, kInputLeft - kLabelLeft - 2, kRowHeight - 6);
    const bool combo = control == C::kBuySell || control == C::kOpenClose;
    Control(control)->setGeometry(kInputLeft, y, combo ? kComboWidth : kInputWidth, kRowHeight);
    // The hedge box sits right of the buy/sell combo at x 152 (52 + 96 + 4), and only when the
    // settings show it.
    if (control == C::kBuySell && showHedge)
      hedge_->setGeometry(kInputLeft + kComboWidth + 4, y + 3, 44, kRowHeight - 4);
    y += kRowStep;
  }
}

std::string CTqClassicOrderView::BuySellCode() const {
  return BuySellTextToCode(Keys(), ui::ToGbk(buySell_->currentText()));
}

std::string CTqClassicOrderView::OpenCloseCode() const {
  return OpenCloseTextToCode(Keys(), ui::ToGbk(openClose_->currentText()));
}

void CTqClassicOrderView::ShowBuySell(std::string_view code) {
  buySell_->SetCurSel(IndexOfText(*buySell_, BuySellCodeToText(Keys(), code)));
}

void CTqClassicOrderView::ShowOpenClose(std::string_view code) {
  openClose_->SetCurSel(IndexOfText(*openClose_, OpenCloseCodeToText(Keys(), code)));
}

// The combo holds 平今 from when it was filled.
bool CTqClassicOrderView::OffersCloseToday() const { return openClose_->count() == 3; }

// Only the volume and price inputs trigger a refresh when focus leaves them.
bool CTqClassicOrderView::RefreshesOnLeaving(PanelControl control) const {
  return control == C::kVolume || control == C::kPrice;
}

void CTqClassicOrderView::ShowClosableVolumes(const engine::QuantityRecord& answer) {
  sidePanel_->ShowFundsAndHoldings(answer);
}

void CTqClassicOrderView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // The square is red when the buy/sell code is "0" and green for any other code, including an
  // empty one. The base paint runs afterwards, on top.
  painter.fillRect(0, 0, kSquare, kSquare, BuySellCode() == "0" ? QColor(222, 116, 116) : QColor(145, 236, 143));
  CTqBasicOrderView::paintEvent(event);
}

}  // namespace tradeviews
