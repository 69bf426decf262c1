#include "tradeviews/views/register_views.h"

#include <QPointer>

#include "tradeviews/model/panel_figures.h"
#include "tradeviews/views/order_dock.h"
#include "tradeviews/views/register_query_bars.h"
#include "tradeviews/views/register_query_views.h"
#include "view_host/view_receivers.h"

namespace tradeviews {

void RegisterViews(view_host::ViewFactories& factories) {
  RegisterQueryBars(factories);
  RegisterQueryViews(factories);
  // The main frame's order dock always shows style 1.
  factories.SetBarFactory(kOrderDockBarId, [](QWidget* parent, const view_host::ViewContext& context) -> QWidget* {
    auto* dock = new CTqDockableOrder(parent, context, 1);
    if (context.receivers == nullptr) return dock;
    context.receivers->SetOrderForm(dock->View());
    // The frame's receivers may outlive the panel: a panel that is gone
    // hears nothing.
    for (const int table : kFigureTables) {
      context.receivers->AddTableReceiver(table,
                                          [view = QPointer(dock->View())](const engine::TableChangeRecord& record) {
                                            if (view) view->OnTableChanged(record);
                                          });
    }
    return dock;
  });
}

}  // namespace tradeviews
