/*
 * The base order panel builds the customer, contract, volume, price, hedge and send controls, and
 * routes their keys, focus changes and double-clicks through one event filter that maps each
 * widget to its PanelControl. Until BindControls runs, neither Control() nor the filter knows any
 * widget, so each style must call it after construction; it also merges in the style's own
 * buy/sell and open/close controls. Leaving or filling the contract runs MatchContractText and
 * then ApplyContract, which keep currentContract_, pricedFor_, closeToday_, the price tick and the
 * default lots in step. Closable volumes are refreshed from a record built out of ReadInput, and a
 * burst of table changes yields a single deferred refresh.
 */
#include "tradeviews/views/order_view_base.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "gridctl/model/contract_edit_rules.h"
#include "tradeviews/model/focus_chain.h"
#include "tradeviews/model/input_sequence.h"
#include "tradeviews/model/panel_figures.h"
#include "ui/colours_fonts.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"

namespace tradeviews {
namespace {

using engine::Text;

// The caption arrives as GBK bytes and is converted for Qt; the parent owns the new label.
QLabel* MakeLabel(QWidget* parent, std::string_view text) { return new QLabel(ui::FromGbk(text), parent); }

// Returns the edit's text converted back to GBK, the form the order builders and contract matching
// compare against.
std::string TextOf(const QLineEdit* edit) { return ui::ToGbk(edit->text()); }

// Relies on Qt::Key_0 to Qt::Key_9 being consecutive, which OnKey also uses when it turns the key
// into a digit with key - Qt::Key_0.
bool IsDigitKey(int key) { return key >= Qt::Key_0 && key <= Qt::Key_9; }

// The keys that open a drop-down box's list on the desktop: Alt with an
// arrow, and F4 (which is the frame's key elsewhere in the panel).
bool OpensList(int key, Qt::KeyboardModifiers modifiers) {
  // The modifiers must match exactly, so Alt+Shift+Down or Shift+F4 does not count.
  const bool arrow = key == Qt::Key_Down || key == Qt::Key_Up;
  return (arrow && modifiers == Qt::AltModifier) || (key == Qt::Key_F4 && modifiers == Qt::NoModifier);
}

// Leaving a control for another window (a list that drops down, a message
// box) is no move of the focus inside the panel.
bool MovesFocusInside(const QEvent* event) {
  // The cast holds because this is only called for FocusOut events.
  const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

// The spin button is checked before use, so this also works on an edit that has no spin button
// yet.
void EnableWithSpin(gridctl::CTqEdit& edit, bool enabled) {
  edit.setEnabled(enabled);
  if (QWidget* spin = edit.SpinButton()) spin->setEnabled(enabled);
}

// Both roles are set so the colour shows in edits (Text) as well as in buttons and combo boxes
// (ButtonText).
void SetTextColour(QWidget& control, std::uint32_t colour) {
  QPalette palette = control.palette();
  palette.setColor(QPalette::Text, ui::ColourFromRef(colour));
  palette.setColor(QPalette::ButtonText, ui::ColourFromRef(colour));
  control.setPalette(palette);
}

// Every child is parented to this widget, which owns it. The contract caption is fixed, while the
// other captions come from the style. The focus chain and event filter stay inactive until
// BindControls.
CTqBasicOrderView::CTqBasicOrderView(QWidget* parent, PanelStyle style, OrderPanelContext context,
                                     const Captions& captions)
    : QWidget(parent),
      context_(context),
      customerLabel_(MakeLabel(this, captions.customer)),
      customer_(new gridctl::CTqComboBox(this, gridctl::CTqComboBox::Style::kDropDown)),
      contractLabel_(MakeLabel(this, "合约")),
      contract_(new gridctl::CTqContractEdit(this)),
      volumeLabel_(MakeLabel(this, captions.volume)),
      volume_(new gridctl::CTqEdit(this)),
      priceLabel_(MakeLabel(this, captions.price)),
      price_(new gridctl::CTqEditPrice(this)),
      hedge_(new QCheckBox(ui::FromGbk(captions.hedge), this)),
      send_(new QPushButton(ui::FromGbk(captions.send), this)),
      style_(style) {
  // Return in a field moves to the next field through OnKey, so the send button is kept from
  // taking it as a default button.
  send_->setAutoDefault(false);
  QObject::connect(send_, &QPushButton::clicked, this, [this] { SendNormalOrder(); });
  QObject::connect(contract_, &QLineEdit::textChanged, this, [this] { OnContractTextChanged(); });
  // A price the user types belongs to the contract chosen at the time.
  QObject::connect(price_, &QLineEdit::textEdited, this, [this] { pricedFor_ = currentContract_; });
  // The figures shown are the chosen customer's from the moment it is
  // chosen, typed or picked.
  if (context_.multiAccount) {
    // Connected only in multi-account mode, because otherwise HideCustomerOutsideMultiAccount
    // hides and empties the box.
    QObject::connect(customer_, &QComboBox::currentTextChanged, this, [this] { RefreshClosableVolumes(); });
  }
}

CTqBasicOrderView::~CTqBasicOrderView() = default;

// std::map::insert skips keys that are already present, so a style entry for one of the base
// controls wins over the base widget. Every bound widget gets this view as its event filter. All
// except the send button get the bold font at the given pixel height, which overrides the point
// size of 9.
void CTqBasicOrderView::BindControls(std::map<PanelControl, QWidget*> styleControls, int fontHeight) {
  controls_ = std::move(styleControls);
  controls_.insert({{PanelControl::kCustomer, customer_},
                    {PanelControl::kContract, contract_},
                    {PanelControl::kVolume, volume_},
                    {PanelControl::kPrice, price_},
                    {PanelControl::kSend, send_}});
  QFont font = ui::FontOf("Tahoma", 9);
  font.setPixelSize(fontHeight);
  font.setWeight(QFont::Black);
  for (const auto& [control, widget] : controls_) {
    controlOf_[widget] = control;
    widget->installEventFilter(this);
    if (control != PanelControl::kSend) widget->setFont(font);
  }
  // Until a contract is applied, close-today support is asked with an empty exchange, just as
  // OnContractTextChanged does for an unknown contract.
  closeToday_ = context_.services->CloseTodaySupported("");
  volume_->CreateSpinButton(gridctl::kLotsLower, gridctl::kLotsUpper, 1);
  price_->SetPriceTick(1);
  contract_->CreateDropDowns();
}

// Returns nullptr for a control the style did not bind.
QWidget* CTqBasicOrderView::Control(PanelControl control) const {
  const auto found = controls_.find(control);
  return found == controls_.end() ? nullptr : found->second;
}

// isHidden reads only the widget's own hidden flag, so a control the code hid or disabled is
// skipped by the focus chain.
bool CTqBasicOrderView::CanFocus(PanelControl control) const {
  const QWidget* widget = Control(control);
  return widget != nullptr && widget->isEnabled() && !widget->isHidden();
}

// Read from the settings on every move, so a changed input order takes effect at the next key
// press.
InputSequence CTqBasicOrderView::Sequence() const { return InputSequenceOf(*context_.settings); }

// The box is also emptied and disabled, so CanFocus skips it and ReadInput reports it as not shown
// with no text.
void CTqBasicOrderView::HideCustomerOutsideMultiAccount() {
  if (context_.multiAccount) return;
  customerLabel_->hide();
  customer_->SetCurSel(-1);
  customer_->setEnabled(false);
  customer_->hide();
}

// The box is unchecked whenever it is hidden, so ReadInput never reports a hedge the user cannot
// see.
bool CTqBasicOrderView::ShowHedgeBySettings() {
  const bool shown = context_.settings->ShowHedge != 0;
  if (!shown) hedge_->setChecked(false);
  hedge_->setEnabled(shown);
  hedge_->setVisible(shown);
  return shown;
}

bool CTqBasicOrderView::FocusField(PanelControl control) {
  if (!CanFocus(control)) return false;
  // OtherFocusReason is not a popup or window reason, so the control being left still gets its
  // OnLeft.
  Control(control)->setFocus(Qt::OtherFocusReason);
  return true;
}

void CTqBasicOrderView::FocusNextField(PanelControl from) {
  if (from == PanelControl::kContract) {
    // Leaving the contract forwards completes the code from the grid and closes its drop-downs
    // (kNone) before the focus moves.
    contract_->CompleteFromGrid();
    contract_->ShowDropDowns(static_cast<int>(gridctl::PanelState::kNone));
  }
  // NextFocus walks the style's chain in the configured order and uses CanFocus to skip controls
  // that are disabled or hidden.
  FocusField(NextFocus(style_, Sequence(), from, [this](PanelControl control) { return CanFocus(control); }));
}

void CTqBasicOrderView::FocusPreviousField(PanelControl from) {
  FocusField(PreviousFocus(style_, Sequence(), from, [this](PanelControl control) { return CanFocus(control); }));
}

bool CTqBasicOrderView::eventFilter(QObject* watched, QEvent* event) {
  const auto found = controlOf_.find(watched);
  // Objects that BindControls did not register get the default handling.
  if (found == controlOf_.end()) return QWidget::eventFilter(watched, event);
  const PanelControl control = found->second;
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      // The account box takes its keys before the frame's commands do.
      const auto* key = static_cast<const QKeyEvent*>(event);
      if (control == PanelControl::kCustomer && OpensList(key->key(), key->modifiers())) {
        // Accepting the override makes Qt deliver the key as a KeyPress to the box instead of
        // firing a frame shortcut such as F4.
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::KeyPress: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      if (OnKey(control, key->key(), key->modifiers())) return true;
      break;
    }
    case QEvent::MouseButtonDblClick:
      // If a toggle returns false, the double-click goes on to the widget.
      if (control == PanelControl::kBuySell && ToggleBuySell()) return true;
      if (control == PanelControl::kOpenClose && ToggleOpenClose()) return true;
      break;
    // The FocusIn event still reaches the widget afterwards, because the switch falls through to
    // the base filter.
    case QEvent::FocusIn: OnEntered(control); break;
    case QEvent::FocusOut:
      if (MovesFocusInside(event)) OnLeft(control);
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

// Returns true when the key is used up. The checks run in order: the account box's list keys, the
// style's TakeKey, the contract list's arrows, the caret at the contract's ends, field navigation
// and finally digits.
bool CTqBasicOrderView::OnKey(PanelControl control, int key, Qt::KeyboardModifiers modifiers) {
  // The account box opens its list itself, at the account typed.
  if (control == PanelControl::kCustomer && OpensList(key, modifiers)) {
    // The typed account is selected first so the list opens at it; returning false lets the box
    // open the list itself.
    if (const int typed = customer_->findText(customer_->currentText()); typed >= 0) customer_->setCurrentIndex(typed);
    return false;
  }
  if (TakeKey(control, key)) return true;
  // While the contract list drops down, the arrows walk through it.
  const bool listShown = contract_->ContractPanel() != nullptr && contract_->ContractPanel()->isVisible();
  if (control == PanelControl::kContract && listShown && (key == Qt::Key_Down || key == Qt::Key_Up)) return false;
  // Inside the contract code Left and Right move the caret; at either end of
  // the text they move on to the neighbouring field.
  if (control == PanelControl::kContract && (key == Qt::Key_Left || key == Qt::Key_Right)) {
    // For the text "abc", Right moves to the next field only with the caret at 3, and Left moves
    // back only at 0 with nothing selected; anywhere else the edit moves the caret.
    const bool atEnd = key == Qt::Key_Left ? contract_->cursorPosition() == 0 && !contract_->hasSelectedText()
                                           : contract_->cursorPosition() == contract_->text().size();
    if (!atEnd) return false;
  }
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
    // For combo boxes, Up and Down also reach here and move between fields instead of changing the
    // selection, because the key is consumed.
    case Qt::Key_Down: FocusNextField(control); return true;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up: FocusPreviousField(control); return true;
    default: break;
  }
  const bool commandKey = (modifiers & (Qt::ControlModifier | Qt::AltModifier)) != 0;
  // Digits typed with Ctrl or Alt are left to shortcuts; only the buy/sell and open/close controls
  // use plain digits.
  return IsDigitKey(key) && !commandKey && TakeDigit(control, key - Qt::Key_0);
}

bool CTqBasicOrderView::TakeDigit(PanelControl control, int digit) {
  if (control == PanelControl::kBuySell) {
    if (const auto code = BuySellForDigit(Keys(), digit)) ShowBuySell(*code);
    // A digit with no mapping is still consumed, so it never lands in the combo as text.
    return true;
  }
  if (control == PanelControl::kOpenClose) {
    if (const auto code = OpenCloseForDigit(Keys(), digit, OffersCloseToday())) ShowOpenClose(*code);
    return true;
  }
  return false;
}

void CTqBasicOrderView::OnEntered(PanelControl control) {
  if (control == PanelControl::kContract) contract_->MoveDropDowns();
  // A box that takes typing (the account's) is an edit too: what is typed
  // replaces what it held.
  auto* edit = qobject_cast<QLineEdit*>(Control(control));
  // A non-editable combo box has no line edit, in which case nothing is selected.
  if (const auto* box = qobject_cast<QComboBox*>(Control(control)); box != nullptr) edit = box->lineEdit();
  if (edit == nullptr) return;
  // After the edit's own handling of the focus, which may place the caret;
  // an edit the focus has left again keeps no selection.
  QTimer::singleShot(0, edit, [edit, price = control == PanelControl::kPrice] {
    if (!edit->hasFocus()) return;
    const int length = static_cast<int>(edit->text().size());
    if (price && length >= 2) {
      edit->setSelection(length - 2, 2);
    } else {
      edit->selectAll();
    }
  });
}

void CTqBasicOrderView::OnLeft(PanelControl control) {
  // The contract typed is matched when the focus leaves it. In the row style the customer number
  // is checked as the box is left, and each style decides which controls refresh the closable
  // volumes.
  if (control == PanelControl::kContract) MatchContractText();
  if (control == PanelControl::kCustomer && style_ == PanelStyle::kRow) {
    std::string message;
    if (!CheckCustomerNo(ui::ToGbk(customer_->currentText()), context_.services->Customers(), message)) {
      ShowMessage(message);
    }
  }
  if (RefreshesOnLeaving(control)) RefreshClosableVolumes();
}

OrderFormInput CTqBasicOrderView::ReadInput() const {
  OrderFormInput input;
  input.customerShown = !customer_->isHidden();
  input.customer = ui::ToGbk(customer_->currentText());
  // The contract is trimmed here just as MatchContractText trims it, so a stray space does not
  // reach the order.
  input.contract = TrimmedContract(TextOf(contract_));
  input.buySell = BuySellCode();
  input.openClose = OpenCloseCode();
  input.volume = TextOf(volume_);
  input.price = TextOf(price_);
  input.hedge = hedge_->isChecked();
  // The style adds its own fields last, on top of the base fields.
  AddStyleInput(input);
  return input;
}

bool CTqBasicOrderView::BuildOrderRecord(order_module::OrderRecord& record, std::string& message, bool lookUp) {
  // The record and any message come from the shared order builder; lookUp is passed through to it
  // unchanged.
  record = tradeviews::BuildOrderRecord(ReadInput(), *context_.services, lookUp, message);
  return true;
}

void CTqBasicOrderView::SendNormalOrder() {
  const std::string message = tradeviews::SendNormalOrder(ReadInput(), *context_.services, context_.multiAccount);
  // An empty message means there is nothing to report, and no box is shown.
  if (!message.empty()) ShowMessage(message);
}

void CTqBasicOrderView::ShowMessage(const std::string& text) {
  ui::ShowMessageBox(this, text, kApplicationTitle, ui::BoxIcon::kWarning);
}

// A price edit that the price type disabled shows the type's own price (0
// for a market type): the order goes out as it shows, and no contract
// change or reset leaves it empty where nobody can type.
void CTqBasicOrderView::ClearTypedPrice() {
  if (price_->isEnabled()) price_->clear();
}

void CTqBasicOrderView::RefreshClosableVolumes() {
  order_module::OrderRecord record{};
  std::string lookUpError;
  // The builder's message is not used here, so a partly filled form still produces a query.
  BuildOrderRecord(record, lookUpError, true);
  engine::QuantityRecord query = QuantityQueryOf(record);
  std::string error;
  // A failed query is only logged, and the figures shown stay as they were.
  if (!context_.services->ClosableVolume(query, error)) {
    context_.services->LogUserAction(error);
    return;
  }
  ShowClosableVolumes(query);
}

void CTqBasicOrderView::OnTableChanged(const engine::TableChangeRecord& record) {
  // The flag merges a burst of table changes within one event-loop turn into one refresh. Changes
  // that do not touch the form's customer are ignored.
  if (volumesRefreshDue_ || !ChangesFiguresOf(record, FormCustomer())) return;
  volumesRefreshDue_ = true;
  QTimer::singleShot(0, this, [this] {
    // The flag is cleared before the refresh, so a change that arrives during it schedules another
    // one.
    volumesRefreshDue_ = false;
    RefreshClosableVolumes();
  });
}

// Returns the customer as the order builder settles it, without a lookup, rather than the raw text
// in the box.
std::string CTqBasicOrderView::FormCustomer() {
  order_module::OrderRecord record{};
  std::string message;
  BuildOrderRecord(record, message, false);
  return std::string(Text(record.customerNo));
}

void CTqBasicOrderView::MatchContractText() {
  // The contract list is loaded the first time it is needed, if ReloadContracts has not filled it
  // yet.
  if (contracts_.GetCount() == 0) context_.services->QueryContracts(contracts_);
  const std::string typed = TextOf(contract_);
  const std::string_view trimmed = TrimmedContract(typed);
  // The text is written back only when trimming changed it, so an unchanged edit is left alone.
  if (trimmed.size() != typed.size()) contract_->setText(ui::FromGbk(trimmed));
  const std::optional<engine::ReducedContractRow> row = MatchContract(contracts_, trimmed);
  // Text that matches no contract is left as typed, and nothing else changes.
  if (!row) return;
  const std::string code(Text(row->szContractCode));
  // The matched contract's canonical code replaces the typed text.
  if (TextOf(contract_) != code) contract_->setText(ui::FromGbk(code));
  RefreshClosableVolumes();
  ApplyContract(*row);
}

// Runs on each matched contract. A typed price is cleared when PriceStale reports it stale for the
// new contract, and pricedFor_ then follows the contract. The style's hook runs before the price
// edit gets the new tick.
void CTqBasicOrderView::ApplyContract(const engine::ReducedContractRow& row) {
  currentContract_ = Text(row.szContractCode);
  if (PriceStale(pricedFor_, currentContract_)) ClearTypedPrice();
  pricedFor_ = currentContract_;
  closeToday_ = context_.services->CloseTodaySupported(Text(row.szExchangeCode));
  const double tick = engine::PriceTickOf(row);
  OnContractApplied(tick);
  price_->SetPriceTick(tick);
  // The volume is set only when DefaultLots returns a value for the contract and the current
  // volume text.
  if (const std::optional<int> lots = DefaultLots(*context_.varieties, currentContract_, TextOf(volume_))) {
    volume_->setText(QString::number(*lots));
  }
}

// A contract the program put in: the close-today flag follows it (an unknown
// contract counts as any exchange, as before a contract is chosen).
void CTqBasicOrderView::OnContractTextChanged() {
  // While the user is typing, the flag is left alone; it is recomputed when the focus leaves,
  // through MatchContractText and ApplyContract.
  if (contract_->hasFocus()) return;
  const std::optional<engine::ReducedContractRow> row = MatchContract(contracts_, TextOf(contract_));
  closeToday_ = context_.services->CloseTodaySupported(row ? Text(row->szExchangeCode) : std::string_view());
  OnCloseTodayRecomputed();
}

bool CTqBasicOrderView::FillFromOrderRecord(const order_module::OrderRecord& record) {
  if (context_.multiAccount) {
    std::string message;
    // The current box text is checked first, and a failed check stops the whole fill after showing
    // the message.
    if (!CheckCustomerNo(ui::ToGbk(customer_->currentText()), context_.services->Customers(), message)) {
      ShowMessage(message);
      return false;
    }
    const int index = customer_->findText(ui::FromGbk(Text(record.customerNo)));
    // The record's customer is selected only if the box lists it.
    if (index >= 0) customer_->SetCurSel(index);
  }
  // An empty lots field in the record keeps the volume already shown.
  if (!Text(record.lots).empty()) volume_->setText(ui::FromGbk(Text(record.lots)));
  const std::string_view code = Text(record.contractCode);
  contract_->setText(ui::FromGbk(code));
  // The price is formatted for the tick of the record's contract before it is shown.
  price_->setText(ui::FromGbk(PriceTextForTick(Text(record.price), context_.services->PriceTick(code))));
  // Marks the filled price as belonging to the record's contract for the MatchContractText that
  // follows.
  pricedFor_ = code;
  ShowBuySell(Text(record.buySell));
  ShowOpenClose(Text(record.openClose));
  AfterFill();
  MatchContractText();
  return true;
}

void CTqBasicOrderView::ResetAfterOrder() {
  // Setting 1 clears the whole form and falls through to also clear the volume and the typed
  // price. Setting 2 clears only those two, and any other value leaves the form as it is.
  switch (context_.settings->ClearInfoAfterOrder) {
    case 1:
      ShowBuySell("0");
      ShowOpenClose("0");
      contract_->clear();
      if (context_.multiAccount) customer_->SetCurSel(-1);
      if (context_.settings->ShowHedge) hedge_->setChecked(false);
      ResetVolumeLabels();
      [[fallthrough]];
    case 2:
      volume_->clear();
      ClearTypedPrice();
      break;
    default: break;
  }
}

// The position is mapped to a control by FocusAfterOrder; if that control cannot take the focus,
// the focus stays where it is.
void CTqBasicOrderView::FocusFieldAfterOrder(int position) { FocusField(FocusAfterOrder(position)); }

// Where the chain goes on after the send button: the customer when it can be
// chosen, else the contract.
void CTqBasicOrderView::FocusFirstField() { FocusNextField(PanelControl::kSend); }

void CTqBasicOrderView::ClearForm() {
  if (!customer_->isHidden()) customer_->SetCurSel(-1);
  contract_->clear();
  volume_->clear();
  // Clears the price even when the price edit is disabled, unlike ResetAfterOrder, which goes
  // through ClearTypedPrice.
  price_->clear();
  hedge_->setChecked(false);
  ResetVolumeLabels();
  ShowBuySell("0");
  ShowOpenClose("0");
  AfterFill();
}

void CTqBasicOrderView::ReloadContracts() {
  // Customers are refilled before the contracts, and the contract edit's drop-downs get the fresh
  // list.
  if (context_.multiAccount) FillCustomerCombo();
  context_.services->QueryContracts(contracts_);
  contract_->SetContractData(contracts_);
}

// Filled afresh after every contract download, so that a reconnect does
// not add the customers twice.
void CTqBasicOrderView::FillCustomerCombo() {
  const std::vector<std::string> customers = context_.services->Customers();
  // With fewer than two customers the box keeps its current contents.
  if (customers.size() < 2) return;
  const QString current = customer_->currentText();
  customer_->ResetContent();
  for (const std::string& customer : customers) customer_->AddItem(customer);
  // The text shown before the reset is put back, even if it is no longer one of the items.
  customer_->setEditText(current);
}

}  // namespace tradeviews
