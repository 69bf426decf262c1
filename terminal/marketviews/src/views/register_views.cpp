/*
 * Registers the two factories the view host uses: market tabs build a view of the requested kind,
 * and the option board bar builds the board. Both return null when the context has no quotes, so
 * neither view is made without them.
 */
#include "marketviews/views/register_views.h"

#include "marketviews/views/market_view.h"
#include "marketviews/views/option_board_view.h"

namespace marketviews {

void RegisterViews(view_host::ViewFactories& factories) {
  factories.SetMarketTabFactory([](QWidget* parent, const view_host::ViewContext& context, int kind) -> QWidget* {
    if (context.quotes == nullptr) return nullptr;
    return new CQuentaraView(context, kind, parent);
  });
  factories.SetBarFactory(kOptionBoardBarId, [](QWidget* parent, const view_host::ViewContext& context) -> QWidget* {
    if (context.quotes == nullptr) return nullptr;
    return new CTMarketOptionDlg(context, parent);
  });
}

}  // namespace marketviews
