#include "tradeviews/views/register_query_bars.h"

#include <QPointer>
#include <vector>

#include "engine/table_catalogue.h"
#include "tradeviews/model/client_bar_services.h"
#include "tradeviews/views/query_bars.h"
#include "view_host/view_receivers.h"

namespace tradeviews {
namespace {

// A bar of the running terminal that follows its engine table. The frame's
// receivers may outlive the bar: a bar that is gone hears nothing.
template <class Bar>
void RegisterTableBar(view_host::ViewFactories& factories, int barId, std::vector<int> tableIds) {
  factories.SetBarFactory(barId, [tableIds](QWidget* parent, const view_host::ViewContext& context) -> QWidget* {
    auto* bar = new Bar(parent, context, std::make_unique<ClientBarServices>(context));
    if (context.receivers == nullptr) return bar;
    for (const int tableId : tableIds) {
      context.receivers->AddTableReceiver(tableId,
                                          [guard = QPointer<Bar>(bar)](const engine::TableChangeRecord& record) {
                                            if (guard) guard->OnTableChanged(record);
                                          });
    }
    return bar;
  });
}

}  // namespace

void RegisterQueryBars(view_host::ViewFactories& factories) {
  RegisterTableBar<CTQDoneReturnViewBar>(factories, kTradeBarId, {kTradeTable});
  RegisterTableBar<CTQEntrustReturnViewBar>(factories, kOrderBarId, {kOrderTable});
  RegisterTableBar<CTQFundQueryViewBar>(factories, kFundBarId, {kFundTable});
  // The applied lots of an option move what its positions may close.
  RegisterTableBar<CTQPositionQueryViewBar>(factories, kPositionBarId,
                                            {kPositionTable, engine::table_id::kExercisableQuantities});
  factories.SetBarFactory(kContractBarId, [](QWidget* parent, const view_host::ViewContext& context) -> QWidget* {
    auto* bar = new CTQContractQueryViewBar(parent, context, std::make_unique<ClientBarServices>(context));
    if (context.receivers != nullptr) {
      context.receivers->AddContractsReadyListener([guard = QPointer(bar)] {
        if (guard) guard->LoadContracts();
      });
    }
    return bar;
  });
}

}  // namespace tradeviews
