/*
 * Registers each query view type under its caption with the view factories. Each factory builds
 * its view through MakeQueryView, with the parent and context it is given. The caption is the key
 * the factories know the view by, and the type sets what is built.
 */
#include "tradeviews/views/register_query_views.h"

#include "tradeviews/views/account_views.h"
#include "tradeviews/views/history_views.h"
#include "tradeviews/views/option_views.h"
#include "tradeviews/views/statement_view.h"

namespace tradeviews {
namespace {

template <class View>
void Register(view_host::ViewFactories& factories, const char* caption) {
  // The lambda captures nothing: the view type comes only from the template argument, so each
  // caption gets its own instance.
  factories.SetQueryViewFactory(caption, [](QWidget* parent, const view_host::ViewContext& context) {
    return MakeQueryView<View>(parent, context);
  });
}

}  // namespace

void RegisterQueryViews(view_host::ViewFactories& factories) {
  Register<CTQReportQryView>(factories, "结算单");
  Register<CTQInOutMoneyQuery>(factories, "出入金");
  Register<CTQNoticeBoard>(factories, "公告板");
  Register<CAboutBoxView>(factories, "关于Quentara");
  Register<CTQCustStatusSet>(factories, "帐号状态设置");
  Register<CTQFundAllocate>(factories, "资金管理");
  Register<CTqOptionsExercise>(factories, "可放弃执行现货期权");
  Register<CTqOptionsExerciseApply>(factories, "可申请执行商品期权");
  Register<CTqOptionsExerciseOrders>(factories, "商品期权申请委托单");
}

}  // namespace tradeviews
