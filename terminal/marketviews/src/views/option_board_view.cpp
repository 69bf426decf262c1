/*
 * Builds the option board: a series combo whose drop-down is replaced by a tree picker, a button
 * that centres the grid on the row the model picks, a toggle for the detail panel, the option grid
 * and the panel, all reading one OptionBoard model. The model's refresh and stale handlers repaint
 * the grid and panel, and a contracts-ready notice from the host reloads the contracts while
 * keeping the top shown strike in view. Typing, Enter and the drop-down in the combo all pick a
 * series through the picker before ShowSelectedSeries shows it. Index prices are looked up on
 * worker threads and posted back to the widget's thread, where they reshade the model. The
 * destructor joins those threads and deletes the grid and panel before the model goes.
 */
#include "marketviews/views/option_board_view.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

#include "client/shell_services.h"
#include "engine/operation_engine.h"
#include "engine/row_field.h"
#include "marketviews/views/market_view.h"
#include "ui/gbk_text.h"
#include "ui/grid_state.h"
#include "ui/header_layout.h"
#include "ui/message_box.h"
#include "view_host/order_form.h"
#include "view_host/view_receivers.h"

namespace marketviews {
namespace {

constexpr const char* kShowDetailTip = "显示详细行情";
constexpr const char* kHideDetailTip = "隐藏详细行情";
// The caption of the board's message boxes.
constexpr std::string_view kBoardTitle = "Quentara";

// Rect's right and bottom lie one past the area, while the two-point QRect is inclusive, so both
// drop by one: {0, 0, 10, 5} becomes the corners (0, 0) and (9, 4), which is 10 by 5 pixels.
QRect ToQRect(const Rect& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

}  // namespace

CMyBCGPComboBox::CMyBCGPComboBox(QWidget* parent) : QComboBox(parent) {
  // The text is editable so a series can be typed, and NoInsert keeps Enter from adding that text
  // to the combo's items.
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
}

// The combo has the focus for its text, which it hands the keys it does not
// take; a key given to the text itself comes back here unused. Either way
// Enter is taken here, once.
void CMyBCGPComboBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter is only taken when a handler is set; otherwise it goes to QComboBox as any other key.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && enter_) {
    event->accept();
    enter_();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void CMyBCGPComboBox::showPopup() {
  // The combo's own list never opens; the drop-down shows the handler's picker instead, or does
  // nothing when no handler is set.
  if (dropDown_) dropDown_();
}

void CMyBCGPComboBox::focusOutEvent(QFocusEvent* event) {
  // The base class runs first, so the combo has already lost the focus when the handler looks at
  // the picker.
  QComboBox::focusOutEvent(event);
  if (focusLost_) focusLost_();
}

CTMarketOptionDlg::CTMarketOptionDlg(const view_host::ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      model_(std::make_unique<OptionBoard>(
          *context.quotes, [this](const OptionContract& option) { return IndexPrice(option); },
          [output = context.output](const std::string& text) {
            // The output callback is captured by value, and when it is empty the model's notices
            // are dropped.
            if (output) output(client::kNoticeLine, text);
          })),
      centre_(new QPushButton(ui::FromGbk("定位平值期权"), this)),
      toggle_(new QToolButton(this)),
      combo_(new CMyBCGPComboBox(this)),
      grid_(new CTMarketOptionGridCtrl(model_->Grid(), this)),
      detail_(new COptionDetailDlg(model_->Detail(), this)),
      picker_(new CContractTreeDlg(this)) {
  setObjectName("CTMarketOptionDlg");
  centre_->setObjectName(QString::number(kCentreButtonId));
  toggle_->setObjectName(QString::number(kDetailToggleId));
  combo_->setObjectName(QString::number(kSeriesComboId));
  toggle_->setToolTip(ui::FromGbk(kHideDetailTip));
  // The picker stays hidden until ShowPicker places it under the combo.
  picker_->hide();
  if (context_.registry != nullptr) {
    // The saved header layout is looked up with the model's column count and is applied only when
    // a state comes back.
    if (const auto state = ui::LoadGridState(*context_.registry, kLayoutName, model_->Grid().Rows().ColumnCount())) {
      ui::ApplyHeaderLayout(*grid_->horizontalHeader(), *state);
    }
  }

  connect(centre_, &QPushButton::clicked, this, [this] { CentreOnAtTheMoney(); });
  connect(toggle_, &QToolButton::clicked, this, [this] { ToggleDetail(); });
  combo_->SetDropDownHandler([this] { OnDropDown(); });
  combo_->SetFocusLostHandler([this] { OnComboFocusLost(); });
  connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { OnComboTextEdited(text); });
  combo_->SetEnterHandler([this] { OnEnter(); });
  // The chosen name is not used: ShowSelectedSeries reads the picker's current text itself.
  picker_->SetChosenHandler([this](const std::string&) { ShowSelectedSeries(); });
  grid_->SetCellPressHandler([this](int row, int column) { OnCellPressed(row, column); });
  // Quotes change the shading of the rows and the panel's values.
  model_->SetRefreshHandler([this] { Refresh(); });
  model_->SetStaleHandler([this](bool stale) { grid_->SetStale(stale); });
  // The grid starts from the model's present state rather than waiting for the stale handler to
  // fire.
  grid_->SetStale(model_->QuotesStale());

  if (context_.receivers != nullptr) {
    // The listener can outlive the board; once the board is destroyed the QPointer is null and the
    // reload is skipped.
    context_.receivers->AddContractsReadyListener([board = QPointer<CTMarketOptionDlg>(this)] {
      if (board) board->LoadOptionContracts();
    });
  }
  // The contracts may already be loaded when the board is built, so it loads them once now as
  // well.
  LoadOptionContracts();
}

CTMarketOptionDlg::~CTMarketOptionDlg() {
  if (context_.registry != nullptr) {
    // The layout is saved here, while the grid and its header still exist.
    ui::SaveGridState(*context_.registry, kLayoutName,
                      ui::CaptureHeaderLayout(*grid_->horizontalHeader(), model_->Grid().Rows()));
  }
  // Each lookup thread captures this, so all of them finish before any member goes. A price that
  // was queued but not yet delivered is dropped by Qt along with the widget.
  for (std::thread& lookup : lookups_) lookup.join();
  // The grid and the panel read the model: they go first.
  delete grid_;
  delete detail_;
}

void CTMarketOptionDlg::LoadOptionContracts() {
  if (context_.engine == nullptr) return;
  // The rows in sight stay by their strikes, wherever the new strikes go.
  const int top = grid_->FirstShownRow();
  // The strike text of the top shown row, or empty when the grid shows no row.
  const std::string topStrike =
      top < 0 ? std::string() : std::string(model_->Grid().Rows().ShownText(top, option_column::kStrike));
  // When the model refuses the new contracts, the picker, the combo text and the scroll position
  // stay as they were.
  if (!model_->LoadOptionContracts(OptionMap::FromEngine(*context_.engine),
                                   ContractCatalogue::FromEngine(*context_.engine))) {
    return;
  }
  picker_->FillTree(model_->Map());
  picker_->SetCurrentText(model_->CurrentSeries());
  combo_->setEditText(ui::FromGbk(model_->CurrentSeries()));
  // If the top row showed strike 2.50 at row 5 and that strike is now at row 7, the grid shows
  // from row 7. If the strike is gone, it shows from row 5 again.
  if (top >= 0) grid_->ShowFromRow(model_->Grid().RowOfStrike(topStrike).value_or(top));
  Refresh();
}

void CTMarketOptionDlg::ShowSelectedSeries() {
  // The combo takes the picker's text even when the model then refuses the series.
  combo_->setEditText(ui::FromGbk(picker_->CurrentText()));
  if (!model_->ShowSeries(picker_->CurrentText())) return;
  Refresh();
}

void CTMarketOptionDlg::CentreOnAtTheMoney() {
  if (model_->Grid().Contracts().empty()) return;
  // Reshade returns the row the grid centres on.
  grid_->CentreOnRow(model_->Reshade());
  Refresh();
}

void CTMarketOptionDlg::Refresh() {
  grid_->viewport()->update();
  detail_->update();
}

void CTMarketOptionDlg::OnCellPressed(int row, int column) {
  // The price level and the customer are read at each click, so a settings change applies to the
  // next click.
  const ClickContext click{
      .priceLevel = OrderPriceLevel(context_), .role = context_.role, .customerNo = context_.customerNo};
  const std::optional<OptionClick> clicked = model_->Grid().Click(row, column, model_->Catalogue(), click);
  if (!clicked) return;
  grid_->SelectCells(row, clicked->firstColumn, clicked->lastColumn);
  // A click that yields no contract code only selects the cells.
  if (clicked->code.empty()) return;
  model_->SelectOption(clicked->code);
  detail_->update();
  if (!clicked->order || context_.receivers == nullptr) return;
  // The form is filled only when the click gives an order and the host has a form.
  if (view_host::OrderForm* form = context_.receivers->Form()) form->FillFromOrderRecord(*clicked->order);
}

void CTMarketOptionDlg::ShowPicker() {
  const QPoint below = combo_->mapToGlobal(QPoint(0, combo_->height()));
  // The picker goes at global coordinates just below the combo, takes the combo's width and keeps
  // its own height.
  picker_->setGeometry(below.x(), below.y(), combo_->width(), picker_->height());
  picker_->show();
}

void CTMarketOptionDlg::OnDropDown() {
  // A second press of the drop-down hides the picker.
  if (picker_->isVisible()) {
    picker_->hide();
    return;
  }
  ShowPicker();
  // Opening the picker resets the typed text to the current series and highlights that series'
  // leaf.
  combo_->setEditText(ui::FromGbk(picker_->CurrentText()));
  picker_->SelectLeafContaining(picker_->CurrentText());
}

void CTMarketOptionDlg::OnComboTextEdited(const QString& text) {
  // Clearing the text closes the picker, and the focus stays in the combo.
  if (text.isEmpty()) {
    picker_->hide();
    combo_->setFocus();
    return;
  }
  if (!picker_->isVisible()) {
    ShowPicker();
    // Showing the picker may take the focus, so it is given back to the combo for further typing.
    combo_->setFocus();
  }
  // The cursor moves to the end with no selection, so the next key adds to the text instead of
  // replacing it.
  combo_->lineEdit()->end(false);
  picker_->SelectLeafContaining(ui::ToGbk(text));
}

// The click that took the focus may have gone to the picker: then it stays
// until it loses the focus itself.
void CTMarketOptionDlg::OnComboFocusLost() {
  if (!picker_->isVisible()) return;
  if (picker_->geometry().contains(QCursor::pos())) {
    picker_->SetKeep(true);
  } else {
    picker_->hide();
  }
}

// A series typed that the board does not list is refused by its name,
// never taken for another one.
void CTMarketOptionDlg::OnEnter() {
  const std::string chosen = picker_->SelectedLeaf();
  // The picker closes on Enter whether or not a leaf was chosen.
  picker_->hide();
  if (chosen.empty()) {
    const std::string typed = ui::ToGbk(combo_->currentText());
    // Empty text, or the text of the series already shown, is passed over silently.
    if (!typed.empty() && typed != picker_->CurrentText()) {
      ui::ShowMessageBox(this, "期权系列: " + typed + " 不存在!", kBoardTitle);
      combo_->lineEdit()->selectAll();
    }
    return;
  }
  // The board switches only to a different series that the map has contracts for; otherwise Enter
  // does nothing more.
  if (chosen != picker_->CurrentText() && model_->Map().FindSeriesContracts(chosen) != nullptr) {
    picker_->SetCurrentText(chosen);
    ShowSelectedSeries();
    combo_->lineEdit()->selectAll();
  }
}

void CTMarketOptionDlg::ToggleDetail() {
  detailHidden_ = !detailHidden_;
  // The tip names what the next click will do.
  toggle_->setToolTip(ui::FromGbk(detailHidden_ ? kShowDetailTip : kHideDetailTip));
  LayOut();
}

QSize CTMarketOptionDlg::sizeHint() const {
  const QHeaderView* header = grid_->horizontalHeader();
  int prices = 0;
  // The columns run from kAsk to its mirror, both included.
  for (int column = option_column::kAsk; column <= option_column::Mirrored(option_column::kAsk); ++column) {
    prices += header->sectionSize(column);
  }
  // The grid centres on the strike column: the prices show whole once its
  // viewport holds them, with room kept for a vertical scroll bar.
  const int grid = prices + grid_->verticalScrollBar()->sizeHint().width() + 2 * grid_->frameWidth();
  // What the board's layout keeps beside the grid (the toggle, the panel)
  // and above it.
  constexpr int kProbe = 1000;
  const BoardLayout probe = LayOutBoard({0, 0, kProbe, kProbe}, detailHidden_);
  const int tenRows = header->sizeHint().height() + 10 * CTMarketOptionGridCtrl::kRowHeight;
  // With prices of 600 px, a 16 px scroll bar and a 1 px frame, the grid needs 618. If the 1000 px
  // probe gives the grid 700 px, 300 px go to the rest, so the hint is 918 wide. The height is the
  // grid's top plus the header and ten rows.
  return {grid + kProbe - probe.grid.Width(), probe.grid.top + tenRows};
}

void CTMarketOptionDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void CTMarketOptionDlg::LayOut() {
  const BoardLayout layout = LayOutBoard({0, 0, width(), height()}, detailHidden_);
  centre_->setGeometry(ToQRect(layout.centreButton));
  combo_->setGeometry(ToQRect(layout.seriesCombo));
  toggle_->setGeometry(ToQRect(layout.detailToggle));
  grid_->setGeometry(ToQRect(layout.grid));
  detail_->setVisible(!detailHidden_);
  // The panel's geometry is set only while it is shown.
  if (!detailHidden_) detail_->setGeometry(ToQRect(layout.detail));
}

std::optional<double> CTMarketOptionDlg::IndexPrice(const OptionContract& option) {
  // A known price is returned from the cache.
  if (const auto known = indexPrices_.find(option.code); known != indexPrices_.end()) return known->second;
  // asked_ allows one lookup per code. A code whose lookup fails or has no number stays asked and
  // is never looked up again, so it keeps getting nullopt.
  if (context_.engine == nullptr || !asked_.insert(option.code).second) return std::nullopt;
  // The thread captures copies of the engine pointer, the option and the customer, and reaches the
  // widget only through the queued call below.
  lookups_.emplace_back([this, engine = context_.engine, option, customer = context_.customerNo] {
    engine::OptionParamsRow params{};
    if (!engine->FindOptionParams(option.exchange, option.code, customer, params)) return;
    const std::optional<double> price = engine::ParseNumber(engine::Text(params.szUnderlyingPrice));
    if (!price) return;
    // The call is queued to the widget's thread, which stores the price, reshades the model and
    // repaints. The caller gets nullopt until then.
    QMetaObject::invokeMethod(
        this,
        [this, code = option.code, price = *price] {
          indexPrices_[code] = price;
          model_->Reshade();
          Refresh();
        },
        Qt::QueuedConnection);
  });
  return std::nullopt;
}

}  // namespace marketviews
