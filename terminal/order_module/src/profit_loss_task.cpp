// A profit/loss task: the opening order, then the profit/loss order on it,
// in one run.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "client/code_tables.h"
#include "client/order_operations.h"
#include "order_module/order_module.h"
#include "platform/format.h"
#include "tasks.h"
#include "transport/cx_data_set.h"

namespace order_module {
namespace {

// The kind the opening order of a profit/loss order is sent with.
constexpr std::string_view kProfitLossOpeningKind = "N";

// The first entry of an answer list as text; empty without one.
std::string FirstText(const transport::CxDataSet& list) {
  const std::span<const std::uint8_t> value = list.GetValue(0);
  const std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
  return std::string(text.substr(0, text.find('\0')));
}

// Everything this task does happens within one Run, so it never waits: state changes are turned
// down and CheckWaiting does nothing.
class ProfitLossOrderTask final : public OrderTask {
 public:
  explicit ProfitLossOrderTask(const ProfitLossTask& task) : OrderTask(task.caller), task_(task) {}

  // Three steps in order: the optional question, the opening order, then the profit/loss order,
  // which needs the opening's order number and ordering seat. Every path ends in Finish or Fail,
  // so the task is Over after a single Run.
  void Run(TaskContext& context) override {
    // With confirm off, no question is asked. A "no", or a module stop ending the wait, fails the
    // task with the module code.
    if (task_.confirm && !context.Ask(Question())) {
      messages_.Add(kCancelledByUserText);
      progress_.Fail(kModuleFailureCode);
      return;
    }
    SentOrder opening;
    // SendOrderPieces overwrites this with the failed send's code, or sets the module code itself
    // when the module stops between pieces.
    int errorCode = kModuleFailureCode;
    // A lotsPerSend of 0 sends the opening as one order of all its lots, so `opening` holds that
    // order's answer.
    if (!SendOrderPieces(context, messages_, task_.order, 0, kProfitLossOpeningKind, opening, errorCode)) {
      progress_.Fail(errorCode);
      return;
    }
    // The values go to SendProfitLossOrder in this fixed order, so reordering them changes which
    // value it receives where. The views point into task_, which lives as long as the task.
    const std::array<std::string_view, 8> values = {task_.stopLoss,        task_.takeProfit,      task_.closeMethod,
                                                    task_.closeDifference, task_.priceMode,       task_.triggerPrice,
                                                    task_.triggerCount,    task_.floatingStopLoss};
    transport::CxDataSet answer;
    std::string message;
    if (!client::SendProfitLossOrder(engine::Text(task_.order.customerNo), opening.orderNo,
                                     engine::Text(task_.order.exchange), opening.orderingSeat, values, answer, message,
                                     errorCode)) {
      // An unanswered send is reported as of unknown outcome, pointing the user to the orders, and
      // never as failed. Both texts name the opening order number. The task fails with the module
      // code, not the send's errorCode.
      messages_.Add(platform::Format(IsUnanswered(errorCode) ? "盈损单状态未知，请查看委托单(开仓委托号 = %s)：%s"
                                                             : "盈损单发送失败(开仓委托号 = %s)：%s",
                                     opening.orderNo.c_str(), message.c_str()));
      progress_.Fail(kModuleFailureCode);
      return;
    }
    // An answer with no entries gives an empty profit/loss number, and the send is still reported
    // as a success.
    const std::string profitLossNo = FirstText(answer);
    messages_.Add(platform::Format("盈损单发送成功：开仓委托号 = %s，盈损单号 = %s", opening.orderNo.c_str(),
                                   profitLossNo.c_str()));
    progress_.Finish();
  }

  bool TakeStateChange(const client::OrderStateChange&, TaskContext&) override { return false; }
  void CheckWaiting(TaskContext&) override {}
  std::string_view StateChangeLogText() const override { return "下单模块处理盈损单"; }

 private:
  // A closeMethod of "0" shows market price, and "1" shows bid/ask plus the difference. Any other
  // value falls to last price plus the difference. A triggerPrice of "0" shows last price, and
  // anything else shows bid/ask. A priceMode of "1" labels the stops as differences; otherwise
  // they are labelled as prices.
  std::string Question() const {
    const OrderRecord& order = task_.order;
    std::string closeMethod = task_.closeMethod == "0" ? std::string("市价")
                              : task_.closeMethod == "1"
                                  ? platform::Format("加减买卖价，平仓反向价差 = %s", task_.closeDifference.c_str())
                                  : platform::Format("加减最新价，平仓反向价差 = %s", task_.closeDifference.c_str());
    closeMethod += platform::Format("\n触发价格：%s", task_.triggerPrice == "0" ? "最新价" : "买卖价");
    const std::string stops =
        task_.priceMode == "1"
            ? platform::Format("\n\n止损价差：%s\n止盈价差：%s", task_.stopLoss.c_str(), task_.takeProfit.c_str())
            : platform::Format("\n\n   止损价：%s\n   止盈价：%s\n", task_.stopLoss.c_str(), task_.takeProfit.c_str());
    // A two-space gap separates the direction from the open/close text on the operation line.
    return OrderQuestionLines(order, "  ") + stops +
           platform::Format("\n浮动止损：%s\n平仓方式：%s\n触发次数：%s", task_.floatingStopLoss.c_str(),
                            closeMethod.c_str(), task_.triggerCount.c_str());
  }

  // A copy, so the task's texts outlive the caller's struct.
  ProfitLossTask task_;
};

}  // namespace

std::unique_ptr<OrderTask> MakeProfitLossTask(const ProfitLossTask& task) {
  return std::make_unique<ProfitLossOrderTask>(task);
}

}  // namespace order_module
