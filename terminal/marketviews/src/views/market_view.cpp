/*
 * Puts market grids on screen. CTQMarketView holds one grid over a MarketRows and, when given a
 * registry, loads the header layout on construction and saves it on destruction; the option view
 * passes no registry and so keeps neither. CQuentaraView is a tab widget with one such view per
 * tab of a MarketTabs model. Refresh rebuilds only when the model is stale, refilling the tabs in
 * place when it can and recreating them otherwise, and it records each tab's place beforehand so
 * it can restore it after. While building_ is set, tab changes and rows-shown reports are not
 * passed to the model, and cell presses go to the model as click orders that fill the order form.
 */
#include "marketviews/views/market_view.h"

#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <optional>

#include "order_module/order_submission.h"
#include "ui/gbk_text.h"
#include "ui/grid_state.h"
#include "ui/header_layout.h"
#include "view_host/order_form.h"
#include "view_host/view_receivers.h"

namespace marketviews {

CTQMarketView::CTQMarketView(MarketRows& rows, ui::RegistryStore* registry, QWidget* parent)
    : CTQMarketView(rows, registry, new CTQMarketGridCtrl(rows.Rows()), parent) {}

CTQMarketView::CTQMarketView(MarketRows& rows, ui::RegistryStore* registry, CTQMarketGridCtrl* grid, QWidget* parent)
    : QWidget(parent), rows_(rows), registry_(registry), grid_(grid) {
  setObjectName(rows.IsOptionGrid() ? "CTQMarketOptionView" : "CTQMarketView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
  if (registry_ != nullptr) {
    // A saved state is applied only when LoadGridState returns one for this title and column
    // count.
    if (const auto state = ui::LoadGridState(*registry_, rows_.Title(), rows_.Rows().ColumnCount())) {
      ui::ApplyHeaderLayout(*grid_->horizontalHeader(), *state);
    }
  }
}

CTQMarketView::~CTQMarketView() {
  if (registry_ != nullptr) {
    ui::SaveGridState(*registry_, rows_.Title(), ui::CaptureHeaderLayout(*grid_->horizontalHeader(), rows_.Rows()));
  }
}

CTQMarketOptionView::CTQMarketOptionView(MarketRows& rows, QWidget* parent)
    : CTQMarketView(rows, nullptr, new CTQMarketOptionGridCtrl(rows.Rows()), parent) {}

CQuentaraView::CQuentaraView(const view_host::ViewContext& context, int kind, QWidget* parent)
    : QTabWidget(parent),
      context_(context),
      model_(std::make_unique<MarketTabs>(*context.quotes, kind, [engine = context.engine] {
        // Without an engine the tabs get an empty catalogue.
        return engine == nullptr ? ContractCatalogue() : ContractCatalogue::FromEngine(*engine);
      })) {
  setObjectName("CQuentaraView");
  setTabPosition(QTabWidget::South);
  setDocumentMode(true);
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    // Tab changes caused by removing or adding tabs are not passed on.
    if (!building_) ShowTab(index);
  });
  model_->SetRefilledHandler([this](int tab, int windowTop) { OnRefilled(tab, windowTop); });
  model_->SetStaleHandler([this](bool stale) {
    // A change in quote staleness reaches every tab's grid.
    for (int index = 0; index < count(); ++index) TabView(index)->Grid().SetStale(stale);
  });
  if (context_.receivers != nullptr) {
    // The QPointer drops the call once this view is gone, since the listener can outlive it.
    context_.receivers->AddContractsReadyListener([view = QPointer<CQuentaraView>(this)] {
      if (view) view->Refresh();
    });
  }
  // The first build also goes through Refresh, so it happens only if the model reports itself
  // stale.
  Refresh();
}

// The tabs' rows belong to the model: the windows over them go first.
CQuentaraView::~CQuentaraView() { RemoveTabs(); }

void CQuentaraView::RemoveTabs() {
  // Each removal can change the current tab, and building_ keeps ShowTab off tabs that are being
  // deleted; it is left set here, and Refresh clears it after rebuilding.
  building_ = true;
  while (count() > 0) {
    // removeTab does not delete the page, so the page is taken first and deleted after.
    QWidget* tab = widget(0);
    removeTab(0);
    delete tab;
  }
}

// SetupTabs adds only CTQMarketView objects or their subclasses; an index with no tab gives
// nullptr.
CTQMarketView* CQuentaraView::TabView(int index) const { return static_cast<CTQMarketView*>(widget(index)); }

void CQuentaraView::Refresh() {
  if (!model_->Stale()) return;
  const Places before = CurrentPlaces();
  // The grids scroll as their rows go and come: no window of quotes follows
  // them until the rows are back in place.
  building_ = true;
  // The same tabs keep their windows, with their columns and sort order.
  if (!model_->RefillTabs()) {
    RemoveTabs();
    // When the tabs cannot be refilled in place, the old views go before the model refreshes,
    // since their rows belong to the model.
    model_->Refresh();
    SetupTabs();
  }
  building_ = false;
  ShowPlaces(before);
}

CQuentaraView::Places CQuentaraView::CurrentPlaces() const {
  Places places;
  if (currentIndex() >= 0) places.shownTab = ui::ToGbk(tabText(currentIndex()));
  for (int index = 0; index < count(); ++index) {
    const CTQMarketView& view = *TabView(index);
    const CTQMarketGridCtrl& grid = view.Grid();
    const ui::GridModel& rows = view.Rows().Rows();
    // The top row counts the whole rows scrolled past: a scroll value of 5.5 row heights makes row
    // 5 the top.
    const int top = grid.verticalScrollBar()->value() / CTQMarketGridCtrl::kRowHeight;
    const QModelIndex current = grid.currentIndex();
    // Places are keyed by tab title, so a rebuilt tab with the same title finds its place; two
    // tabs sharing a title keep only the last one's place.
    places.tabs[view.Rows().Title()] = {
        .topContract = std::string(rows.ShownText(top, market_column::kCode)),
        .topRow = top,
        .currentContract = current.isValid() ? std::string(rows.ShownText(current.row(), market_column::kCode)) : "",
        .currentColumn = current.column(),
        .columnsScroll = grid.horizontalScrollBar()->value()};
  }
  return places;
}

// The rows stay by their contracts, wherever the new list puts them. The
// current row goes first: making it current scrolls it into sight.
void CQuentaraView::Restore(CTQMarketView& view, const TabPlace& place) {
  CTQMarketGridCtrl& grid = view.Grid();
  // If the current contract is no longer shown, the current cell is left untouched.
  if (const std::optional<int> current = view.Rows().ShownRowOf(place.currentContract)) {
    grid.setCurrentIndex(grid.model()->index(*current, place.currentColumn));
  }
  // If the top contract is gone, the grid falls back to the old top row number.
  grid.ShowFromRow(view.Rows().ShownRowOf(place.topContract).value_or(place.topRow));
  grid.horizontalScrollBar()->setValue(place.columnsScroll);
}

void CQuentaraView::SetupTabs() {
  for (int index = 0; index < model_->TabCount(); ++index) {
    MarketRows& rows = model_->Tab(index);
    CTQMarketView* view =
        rows.IsOptionGrid() ? new CTQMarketOptionView(rows) : new CTQMarketView(rows, context_.registry);
    // The index is fixed at setup, and rows-shown reports that arrive during a rebuild are
    // dropped.
    view->Grid().SetRowsShownHandler([this, index](int first, int last) {
      if (!building_) model_->OnRowsShown(index, first, last);
    });
    view->Grid().SetCellPressHandler([this, index](int row, int column) { OnCellPressed(index, row, column); });
    // New grids start with the model's current staleness; later changes come through the stale
    // handler.
    view->Grid().SetStale(model_->QuotesStale());
    addTab(view, ui::FromGbk(rows.Title()));
  }
}

void CQuentaraView::ShowPlaces(const Places& before) {
  int shown = -1;
  for (int index = 0; index < count(); ++index) {
    const std::string& title = model_->Tab(index).Title();
    if (const auto place = before.tabs.find(title); place != before.tabs.end()) Restore(*TabView(index), place->second);
    if (title == before.shownTab) shown = index;
  }
  // The option groups open at their current group, the futures at the
  // first; filled again, the tabs open where the trader was.
  int initial = model_->Kind() == quotes::kOptionKind ? model_->CurrentGroupTab() : 0;
  if (shown >= 0) initial = shown;
  // A tab index out of range leaves the current tab as it is.
  if (initial >= 0 && initial < count()) setCurrentIndex(initial);
  // Called directly, because setCurrentIndex emits no change when the tab is already current.
  ShowTab(currentIndex());
  // A hidden view is activated later, from showEvent.
  if (isVisible()) Activate();
}

// The tab's group becomes current with the rows its grid shows.
void CQuentaraView::ShowTab(int index) {
  model_->OnTabActivated(index);
  if (CTQMarketView* view = index < 0 ? nullptr : TabView(index)) view->Grid().TellRowsShown();
}

void CQuentaraView::showEvent(QShowEvent* event) {
  QTabWidget::showEvent(event);
  Activate();
}

void CQuentaraView::Activate() {
  // The model may name a tab to show; a negative answer keeps the current one.
  const int tab = model_->OnViewActivated();
  if (tab >= 0) setCurrentIndex(tab);
  ShowTab(currentIndex());
}

void CQuentaraView::OnCellPressed(int tab, int row, int column) {
  const ClickContext click{
      .priceLevel = OrderPriceLevel(context_), .role = context_.role, .customerNo = context_.customerNo};
  const std::optional<order_module::OrderRecord> order = model_->ClickOrder(tab, row, column, click);
  // Nothing happens when the cell gives no order or there are no receivers; otherwise the form is
  // filled only if there is one.
  if (!order || context_.receivers == nullptr) return;
  if (view_host::OrderForm* form = context_.receivers->Form()) form->FillFromOrderRecord(*order);
}

void CQuentaraView::OnRefilled(int tab, int windowTop) {
  // An index with no tab gives nullptr and is ignored; the window top in rows becomes a scroll
  // value through the fixed row height.
  if (CTQMarketView* view = TabView(tab))
    view->Grid().verticalScrollBar()->setValue(windowTop * CTQMarketGridCtrl::kRowHeight);
}

int OrderPriceLevel(const view_host::ViewContext& context) {
  // Without order settings the price level is 0.
  return context.orderSettings == nullptr ? 0 : context.orderSettings->EntrySettings().priceLevel;
}

}  // namespace marketviews
