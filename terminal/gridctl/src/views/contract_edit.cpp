/*
 * A line edit for contract codes with two drop-down panels, each a frameless tool window holding a
 * list grid: one of variety buttons, one of contracts. Loaded rows fill both grids. Typing filters
 * the contract grid by prefix and the arrow keys walk it. A variety press selects that variety's
 * contracts, and a contract press takes the code and posts Return to the edit's parent. While a
 * panel state is open, an application-wide event filter asks for no panel once the mouse leaves
 * the edit's zone and the panels.
 */
#include "gridctl/views/contract_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "gridctl/views/paint_support.h"
#include "ui/gbk_text.h"

namespace gridctl {
namespace {

// Tool windows that never take focus, so typing stays in the edit while a panel shows.
constexpr Qt::WindowFlags kPanelFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

// The image width of the variety buttons, three to a row or one.
int VarietyImageWidth(bool wideLayout) { return wideLayout ? 146 : 46; }

// Keys that edit the text the usual way and so change what is filtered.
bool EditsText(const QKeyEvent& event) {
  // Any key whose text starts with a printable character counts too.
  return event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Undo) ||
         event.matches(QKeySequence::Redo) || event.key() == Qt::Key_Backspace ||
         (!event.text().isEmpty() && event.text().at(0).isPrint());
}

// Keys that move the caret (with Shift, the selection) inside the text.
bool MovesCaret(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    // Only Shift or keypad modifiers may be held; Ctrl+Left and the like fall through and are
    // dropped.
    case Qt::Key_Right: return (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
    default: return false;
  }
}

}  // namespace

CPanelGrid::CPanelGrid(CTqContractEdit* edit, CxGrid* grid) : QWidget(edit, kPanelFlags), edit_(edit), grid_(grid) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The keys stay with the edit, which walks the list for them.
  grid_->setFocusPolicy(Qt::NoFocus);
  resize(178, 110);
}

// Every notification is consumed, but only cell presses from this panel's grid go on to the edit.
bool CPanelGrid::event(QEvent* event) {
  if (event->type() == NotifyEvent::EventType()) {
    const CxGridNotify& record = static_cast<NotifyEvent*>(event)->Record();
    if (record.sender == grid_ && record.code == notify::kCellPressed && edit_) SendNotify(edit_, record);
    return true;
  }
  return QWidget::event(event);
}

void CPanelGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (grid_ != nullptr) grid_->setGeometry(rect().adjusted(1, 1, -1, -1));
}

CPanelGridContract::CPanelGridContract(CTqContractEdit* edit)
    : CPanelGrid(edit, new CxContractGrid), contracts_(static_cast<CxContractGrid*>(Grid())) {
  // CreateGrid makes the panel the grid's parent, so the grid goes with the panel.
  contracts_->CreateGrid(this, rect().adjusted(1, 1, -1, -1), false);
}

CPanelGridVariety::CPanelGridVariety(CTqContractEdit* edit)
    : CPanelGrid(edit, new CxVarietyGrid), varieties_(static_cast<CxVarietyGrid*>(Grid())) {
  varieties_->CreateGrid(this, rect().adjusted(1, 1, -1, -1), false);
}

CTqContractEdit::CTqContractEdit(QWidget* parent) : QLineEdit(parent) {}

CTqContractEdit::~CTqContractEdit() {
  // The application filter comes off first, so no filtered event reaches an edit being destroyed.
  WatchPointer(false);
  // The panels are windows of their own; they go with the edit.
  delete varietyPanel_;
  delete contractPanel_;
}

bool CTqContractEdit::CreateDropDowns() {
  // Panels are made only once, while the state and the layout are reset on each call;
  // ShowDropDowns(0) then sets the panels' visibility.
  state_ = PanelState::kNone;
  wideLayout_ = false;
  if (varietyPanel_ == nullptr) varietyPanel_ = new CPanelGridVariety(this);
  if (contractPanel_ == nullptr) contractPanel_ = new CPanelGridContract(this);
  ShowDropDowns(0);
  return true;
}

Rect CTqContractEdit::ScreenRect() const { return ToRect(QRect(mapToGlobal(QPoint(0, 0)), size())); }

// The panels stay whole on the screen: pushed in from its sides, and above
// the edit where there is no room below it.
QRect CTqContractEdit::PlaceOnScreen(QRect place) const {
  const QScreen* shown = screen();
  if (shown == nullptr) return place;
  const QRect area = shown->availableGeometry();
  if (place.right() > area.right()) place.moveRight(area.right());
  if (place.left() < area.left()) place.moveLeft(area.left());
  // With no room below, the panel's bottom goes 2 px above the edit's top.
  if (place.bottom() > area.bottom()) place.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 2);
  return place;
}

void CTqContractEdit::MoveDropDowns() {
  QRect place = ToQRect(DropDownRect(ScreenRect()));
  // Wide enough for the longest code: the list grids show no scroll bar.
  if (contractPanel_ != nullptr) {
    // The width only grows: a 150 px drop-down with 180 px of content becomes 184 px.
    place.setWidth(std::max(place.width(), contractPanel_->Contracts()->Model().ContentWidth() + 4));
  }
  place = PlaceOnScreen(place);
  for (QWidget* panel : {static_cast<QWidget*>(varietyPanel_), static_cast<QWidget*>(contractPanel_)}) {
    if (panel == nullptr) continue;
    panel->setGeometry(place);
    panel->update();
  }
}

void CTqContractEdit::SetContractData(const transport::CxDataSet& contracts) {
  // The edit keeps its own copy, which SetContracts later sorts in place.
  contracts_ = transport::CxDataSet::CloneBlock(contracts.View());
  if (varietyPanel_ == nullptr || contractPanel_ == nullptr) return;
  CxVarietyGrid* varieties = varietyPanel_->Varieties();
  varieties->ClearVarieties();
  // Rows are cleared first because BuildVarietyImages appends them.
  varieties->Model().ClearRows();
  // Varieties are added in the order their rows come in; AddVariety drops repeats, so one button
  // stays per variety code.
  for (const engine::ReducedContractRow& contract : ContractRowsOf(contracts_)) {
    varieties->AddVariety(FieldText(contract.szVarietyCode), FieldText(contract.szVarietyName));
  }
  varieties->BuildVarietyImages(VarietyImageWidth(wideLayout_));
  contractPanel_->Contracts()->SetContracts(contracts_);
}

bool CTqContractEdit::LoadContracts(ContractListSource& source) {
  transport::CxDataSet rows;
  // A failed query leaves the loaded data as it was.
  if (!source.QueryContracts(rows)) return false;
  SetContractData(rows);
  return true;
}

bool CTqContractEdit::ShowDropDowns(int kind) {
  if (varietyPanel_ == nullptr || contractPanel_ == nullptr) return false;
  // The model gets the kind and whether the cursor is near the edit, and returns which panels
  // show, the new state and whether the edit takes focus.
  const bool inZone = ToQRect(DropDownZone(ScreenRect())).contains(QCursor::pos());
  const PanelChange change = gridctl::ShowDropDowns(kind, inZone);
  varietyPanel_->setVisible(change.varietyShown);
  contractPanel_->setVisible(change.contractShown);
  if (change.varietyShown) varietyPanel_->raise();
  if (change.contractShown) contractPanel_->raise();
  state_ = change.state;
  // The pointer is watched only while the state is not kNone.
  WatchPointer(state_ != PanelState::kNone);
  if (change.focusEdit) {
    setFocus(Qt::OtherFocusReason);
    deselect();
    end(false);
  }
  return true;
}

bool CTqContractEdit::NearEditOrPanel(QPoint global) const {
  // Panels are windows, so their geometry is already global like the point.
  if (ToQRect(DropDownZone(ScreenRect())).contains(global)) return true;
  for (const QWidget* panel : {static_cast<QWidget*>(varietyPanel_), static_cast<QWidget*>(contractPanel_)}) {
    if (panel != nullptr && panel->isVisible() && panel->geometry().contains(global)) return true;
  }
  return false;
}

// The mouse moving over any window of the program reaches the application's
// filters, also where no widget tracks it.
void CTqContractEdit::WatchPointer(bool watch) {
  // The flag keeps installing and removing the filter in pairs.
  if (watch == watchingPointer_) return;
  watchingPointer_ = watch;
  if (watch) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool CTqContractEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove &&
      !NearEditOrPanel(static_cast<QMouseEvent*>(event)->globalPosition().toPoint())) {
    // Any mouse move in the program away from the edit's zone and the open panels asks for no
    // panel; the event still goes on to its target.
    ShowDropDowns(static_cast<int>(PanelState::kNone));
  }
  return QLineEdit::eventFilter(watched, event);
}

bool CTqContractEdit::CompleteFromGrid() {
  const std::string typed = ui::ToGbk(text());
  const bool contractShown = contractPanel_ != nullptr && contractPanel_->isVisible();
  CxContractGrid* contracts = contractPanel_ != nullptr ? contractPanel_->Contracts() : nullptr;
  // CompletedCode chooses from the typed text, whether the contract list shows, its current code
  // and the first code starting with the text.
  const std::optional<std::string> code =
      CompletedCode(typed, contractShown, contracts != nullptr ? contracts->GetCurrentCode() : std::string(),
                    contracts != nullptr ? contracts->CompleteCode(typed) : std::nullopt);
  if (!code) {
    // Everything is selected, so the next key replaces the text that found no code.
    selectAll();
    return false;
  }
  SetTextAtEnd(*code);
  return true;
}

void CTqContractEdit::SetTextAtEnd(const std::string& code) {
  setText(ui::FromGbk(code));
  end(false);
}

void CTqContractEdit::Filter() {
  if (contractPanel_ == nullptr) return;
  // An empty text matches the first row, so the contract panel is asked for whenever rows exist.
  const bool found = contractPanel_->Contracts()->SelectByPrefix(ui::ToGbk(text()));
  ShowDropDowns(found ? static_cast<int>(PanelState::kContract) : static_cast<int>(PanelState::kNone));
}

void CTqContractEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Escape first closes open panels; with none open it goes to the parent like Return and Tab.
  if (key == Qt::Key_Escape && state_ != PanelState::kNone) {
    ShowDropDowns(static_cast<int>(PanelState::kNone));
    event->accept();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
      key == Qt::Key_Escape) {
    event->ignore();  // the panel the edit sits in acts on these
    return;
  }
  if ((key == Qt::Key_Down || key == Qt::Key_Up) && contractPanel_ != nullptr && contractPanel_->isVisible()) {
    CxContractGrid* contracts = contractPanel_->Contracts();
    // A fresh arrow without modifiers moves the grid's current row, and the edit then shows that
    // row's code.
    QKeyEvent arrow(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(contracts, &arrow);
    SetTextAtEnd(contracts->GetCurrentCode());
    event->accept();
    return;
  }
  if (key == Qt::Key_Delete || EditsText(*event)) {
    // Text edits pass to the line edit first, so the filter sees the new text.
    QLineEdit::keyPressEvent(event);
    Filter();
    return;
  }
  if (MovesCaret(*event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // Every other key is dropped.
  event->accept();
}

bool CTqContractEdit::event(QEvent* event) {
  if (event->type() == NotifyEvent::EventType()) {
    const CxGridNotify& record = static_cast<NotifyEvent*>(event)->Record();
    if (record.code == notify::kCellPressed && varietyPanel_ != nullptr &&
        record.sender == varietyPanel_->Varieties()) {
      OnVarietyPressed(record);
      return true;
    }
    if (record.code == notify::kCellPressed && contractPanel_ != nullptr &&
        record.sender == contractPanel_->Contracts()) {
      OnContractPressed();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CTqContractEdit::OnVarietyPressed(const CxGridNotify& record) {
  CxVarietyGrid* varieties = varietyPanel_->Varieties();
  std::string code;
  // record.column carries a field, turned back into a column; with no variety there the code is
  // empty, the text clears and the first contract, if any, is selected.
  if (!varieties->GetVarietyAt(varieties->Model().GetColumnOfField(record.column), record.row, code)) code.clear();
  SetTextAtEnd(code);
  contractPanel_->Contracts()->SelectByPrefix(code);
  ShowDropDowns(static_cast<int>(PanelState::kContract));
}

void CTqContractEdit::OnContractPressed() {
  SetTextAtEnd(contractPanel_->Contracts()->GetCurrentCode());
  ShowDropDowns(static_cast<int>(PanelState::kNone));
  if (QWidget* owner = parentWidget()) {
    // Posted, so the parent acts on Return after this press has been handled, as if it had been
    // typed in the edit.
    QCoreApplication::postEvent(owner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
  }
}

// A panel left open would lie over the control the focus went to, and a
// click meant for that control would pick a contract. A platform that hands
// the activation to a panel as it shows takes the focus to no control.
void CTqContractEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const QWidget* active = QApplication::activeWindow();
  // When focus went to a panel's window the panels stay; otherwise no panel is asked for.
  if (active != nullptr && (active == varietyPanel_ || active == contractPanel_)) return;
  ShowDropDowns(static_cast<int>(PanelState::kNone));
}

// No context menu opens on the edit.
void CTqContractEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace gridctl
