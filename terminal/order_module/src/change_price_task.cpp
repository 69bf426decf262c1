// A change-price task: ask the user first (when the settings want it), then
// cancel the pending order, wait for the cancel, and send the order again at
// its new price. A "no" leaves the old order working.
//
// Steps: new -> waiting for the cancel -> cancelled -> finished.
#include <algorithm>
#include <utility>

#include "client/code_tables.h"
#include "order_module/order_module.h"
#include "platform/format.h"
#include "tasks.h"

namespace order_module {
namespace {

// Holds the replaced order as the only entry of cancels_. Each call to Run falls through the steps
// in order, so when a cancel is already confirmed, one call can ask, cancel and send again.
class ChangePriceOrderTask final : public OrderTask {
 public:
  ChangePriceOrderTask(const ChangePriceTask& task, CancelEntry replaced)
      : OrderTask(task.caller), order_(task.order), lotsPerSend_(task.lotsPerSend), confirm_(task.confirm) {
    cancels_.Add(std::move(replaced));
  }

  void Run(TaskContext& context) override {
    if (step_ == Step::kNew && Confirmed(context)) CancelReplaced();
    if (step_ == Step::kWaitingForCancel && !Over()) WaitForCancel();
    if (step_ == Step::kCancelled && !Over()) SendAgain(context);
  }

  // Only the cancel list looks at pushed states; that is how the replaced order's state gets
  // updated.
  bool TakeStateChange(const client::OrderStateChange& change, TaskContext&) override {
    return cancels_.TakeStateChange(change);
  }

  // Runs while the task waits for the cancel; once the cancel is seen it wakes the tasks so that
  // Run reaches SendAgain.
  void CheckWaiting(TaskContext& context) override {
    if (step_ != Step::kWaitingForCancel) return;
    WaitForCancel();
    if (step_ == Step::kCancelled) context.WakeTasks();
  }

  std::string_view StateChangeLogText() const override { return "下单模块处理改价下单"; }

 private:
  enum class Step { kNew, kWaitingForCancel, kCancelled };

  CancelEntry& Replaced() { return cancels_.Entries().front(); }
  std::string Account() const { return Str(order_.customerNo); }

  // A "no" fails the task while still at kNew, so no cancel goes out and the old order keeps
  // working.
  bool Confirmed(TaskContext& context) {
    if (!confirm_) return true;
    const std::string question = OrderQuestionLines(order_);
    if (context.Ask(question)) return true;
    messages_.Add(kCancelledByUserText);
    progress_.Fail(kModuleFailureCode);
    return false;
  }

  void CancelReplaced() {
    messages_.Add("撤销委托单：" + Replaced().Keys());
    // A failed cancel request ends the task at once without waiting.
    if (!CancelOrderForTask(messages_, Replaced(), Account())) {
      progress_.Fail(kModuleFailureCode);
      return;
    }
    cancels_.StartWait();
    messages_.Add("等待交易所撤单回报......");
    step_ = Step::kWaitingForCancel;
  }

  void WaitForCancel() {
    CancelEntry& replaced = Replaced();
    // "c" ends the task because the order has fully filled and nothing is left to replace. "d",
    // "m" and "b" count as cancelled, with "b" meaning partly filled. Any other state keeps
    // waiting until the wait is over; then a query of the pending cancels decides.
    if (replaced.state == "c") {
      messages_.Add("该委托单已经全部成交：" + replaced.Keys());
      progress_.Fail(kModuleFailureCode);
    } else if (replaced.state == "d" || replaced.state == "m" || replaced.state == "b") {
      messages_.Add("撤单成功：" + replaced.Keys());
      step_ = Step::kCancelled;
    } else if (cancels_.WaitOver()) {
      if (QueryPendingCancels(messages_, cancels_, Account())) {
        step_ = Step::kCancelled;
      } else {
        progress_.Fail(kModuleFailureCode);
      }
    }
  }

  // An order cancelled after part of it filled goes out again only for the
  // part that did not fill.
  void LimitToUnfilled() {
    const CancelEntry& replaced = Replaced();
    if (replaced.state != "b" || replaced.remaining.empty()) return;
    // Lots = remaining clamped to 0..current lots. For example, 10 lots with remaining "3" are
    // sent as 3, and remaining "15" stays at 10.
    SetLots(order_, std::clamp(LeadingInt(replaced.remaining), 0, Lots(order_)));
  }

  void SendAgain(TaskContext& context) {
    LimitToUnfilled();
    const char* buySell = client::BuySellText(engine::Text(order_.buySell));
    const char* openClose = client::OpenCloseText(engine::Text(order_.openClose));
    SentOrder sent;
    // Keeps 99999 when SendOrderPieces gives no other code.
    int errorCode = kModuleFailureCode;
    if (SendOrderPieces(context, messages_, order_, lotsPerSend_, {}, sent, errorCode)) {
      messages_.Add(platform::Format("改价单发送成功：%s%s，%s手，%s元(委托号 = %s)", buySell, openClose,
                                     Str(order_.lots).c_str(), Str(order_.price).c_str(), sent.orderNo.c_str()));
      progress_.Finish();
    } else {
      // An unanswered send may still have reached the exchange, so the message asks the user to
      // check the order instead of reporting a failure.
      messages_.Add(platform::Format(IsUnanswered(errorCode) ? "改价单状态未知，请查看委托单：%s%s，%s手，%s元"
                                                             : "改价单发送失败：%s%s，%s手，%s元",
                                     buySell, openClose, Str(order_.lots).c_str(), Str(order_.price).c_str()));
      progress_.Fail(errorCode);
    }
  }

  OrderRecord order_;
  int lotsPerSend_;
  bool confirm_;
  CancelList cancels_;
  Step step_ = Step::kNew;
};

}  // namespace

std::unique_ptr<OrderTask> MakeChangePriceTask(const ChangePriceTask& task, CancelEntry replaced) {
  return std::make_unique<ChangePriceOrderTask>(task, std::move(replaced));
}

}  // namespace order_module
