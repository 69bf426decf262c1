/*
 * Carries out the close side of a close auto-cancel or reverse task as a step machine advanced by
 * Run and CheckWaiting. Start sends an ordinary opening order at once. Otherwise it checks the
 * closable lots and may cancel the account's pending orders of the direction, then waits for their
 * confirmations. SplitAndSend queries the closable lots again, settles the open/close code, cuts
 * the lots into close-today and close pieces, asks for confirmation and sends the pieces in order.
 * progress_ holds the finish or failure, and no step runs once it is over.
 */
#include "close_part.h"

#include <algorithm>
#include <utility>

#include "client/code_tables.h"
#include "client/operation_frame.h"
#include "engine/query_facade.h"
#include "order_module/order_module.h"
#include "platform/format.h"

namespace order_module {
namespace {

// The line that opens each order of the confirmation.
std::string CustomerLine(const OrderRecord& order) { return "　客户号：" + Str(order.customerNo) + "\n"; }

// Pieces that would go out alike but for their lots count as one order.
bool SameOrderBesidesLots(const OrderRecord& a, const OrderRecord& b) {
  // With pieces of 3, a 7-lot close cut into 3, 3 and 1 lots shows as one 7-lot line, while
  // close-today and close pieces differ in openClose and stay apart.
  return Str(a.exchange) == Str(b.exchange) && Str(a.seat) == Str(b.seat) && Str(a.tradeCode) == Str(b.tradeCode) &&
         Str(a.contractCode) == Str(b.contractCode) && Str(a.hedge) == Str(b.hedge) &&
         Str(a.buySell) == Str(b.buySell) && Str(a.openClose) == Str(b.openClose) && Str(a.price) == Str(b.price);
}

bool CloseTodaySupported(const OrderRecord& order) {
  engine::COperationEngine* engine = client::TheOperationEngine();
  // With no engine the answer is false, so close-today is then taken as unsupported.
  return engine != nullptr &&
         engine::IsCloseTodaySupported(*engine, engine::Text(order.exchange), engine::Text(order.seat));
}

}  // namespace

ClosePart::ClosePart(const CloseOrderTask& task, CancelList cancels, std::optional<OpeningLeg> opening)
    : order_(task.order),
      checkMode_(task.checkMode),
      splitCloseToday_(task.splitCloseToday),
      todayFirst_(task.todayFirst),
      lotsPerSend_(task.lotsPerSend),
      oneKeyMode_(task.oneKeyMode),
      confirm_(task.confirm),
      opening_(std::move(opening)),
      cancels_(std::move(cancels)) {}

// The checks fall through within one call: Start may leave the part waiting, and cancels confirmed
// at once are then settled and sent in the same call; a failure at any step stops the rest.
void ClosePart::Run(TaskContext& context, TaskMessages& messages) {
  if (step_ == Step::kNew) Start(context, messages);
  if (step_ == Step::kWaitingForCancels && !progress_.Over()) WaitForCancels(messages);
  if (step_ == Step::kCancelsSettled && !progress_.Over()) SplitAndSend(context, messages);
}

// Only settles the wait; the sending is left to the next Run, which WakeTasks brings about.
void ClosePart::CheckWaiting(TaskContext& context, TaskMessages& messages) {
  if (step_ != Step::kWaitingForCancels || progress_.Over()) return;
  WaitForCancels(messages);
  if (step_ == Step::kCancelsSettled) context.WakeTasks();
}

void ClosePart::Start(TaskContext& context, TaskMessages& messages) {
  // An opening order in ordinary one-key mode skips the closable check and the cancels: it is
  // confirmed with its own question and sent in pieces of lotsPerSend_ with the ordinary kind.
  if (oneKeyMode_ == kOrdinary && engine::Text(order_.openClose) == kOpen) {
    const std::string question = platform::Format(
        "      合约：%s\n　　操作：%s  %s  %s\n　　价格：%s\n　　数量：%s", Str(order_.contractCode).c_str(),
        client::BuySellText(engine::Text(order_.buySell)), client::OpenCloseText(engine::Text(order_.openClose)),
        client::HedgeText(engine::Text(order_.hedge)), Str(order_.price).c_str(), Str(order_.lots).c_str());
    if (confirm_ && !context.Ask(question)) {
      messages.Add(kCancelledByUserText);
      progress_.Fail(kModuleFailureCode);
      return;
    }
    SentOrder sent;
    int errorCode = 0;
    if (SendOrderPieces(context, messages, order_, lotsPerSend_, kOrdinaryOrderKind, sent, errorCode)) {
      progress_.Finish();
    } else {
      progress_.Fail(errorCode);
    }
    return;
  }
  if (checkMode_ == kCheckClosable) {
    ClosableLots closable;
    std::string error;
    if (!QueryClosable(order_, closable, error)) {
      messages.Add("查询可平仓手数失败：" + error);
      progress_.Fail(kModuleFailureCode);
      return;
    }
    // E.g. 5 closable for 8 lots: pending orders are cancelled if there are any; without them an
    // ordinary order fails, and a one-key order goes on to be trimmed or resolved when split.
    if (closable.total < Lots(order_)) {
      if (!cancels_.Empty()) return StartCancels(messages);
      if (oneKeyMode_ == kOrdinary) {
        messages.Add("可平仓手数小于平仓手数，并且不存在同方向可撤的平仓委托方单！");
        progress_.Fail(kModuleFailureCode);
        return;
      }
    }
  } else if (checkMode_ == kCancelPending && !cancels_.Empty()) {
    // In this mode the pending orders are cancelled whatever the closable lots.
    return StartCancels(messages);
  }
  SplitAndSend(context, messages);
}

void ClosePart::StartCancels(TaskMessages& messages) {
  cancels_.CancelAll(messages, Account());
  // Set after the cancels go out, so the same Run call goes on to WaitForCancels.
  step_ = Step::kWaitingForCancels;
}

void ClosePart::WaitForCancels(TaskMessages& messages) {
  switch (CheckCancelConfirmations(messages, cancels_, Account())) {
    case CancelWait::kWaiting: return;
    case CancelWait::kSettled: step_ = Step::kCancelsSettled; return;
    case CancelWait::kFailed: progress_.Fail(kModuleFailureCode); return;
  }
}

void ClosePart::SplitAndSend(TaskContext& context, TaskMessages& messages) {
  // A refused split or confirmation fails with the module code; a failed send has already set its
  // own code in SendSplitOrders.
  if (!SplitCloseOrder(context, messages)) {
    progress_.Fail(kModuleFailureCode);
    return;
  }
  if (SendSplitOrders(context, messages)) progress_.Finish();
}

bool ClosePart::SplitCloseOrder(TaskContext& context, TaskMessages& messages) {
  if (split_) return true;
  ClosableLots closable;
  std::string error;
  // Queried again here because the cancels may have freed lots since Start.
  if (!QueryClosable(order_, closable, error)) {
    messages.Add("查询可平仓手数失败：" + error);
    return false;
  }
  switch (ResolveOpenClose(closable, messages)) {
    case Resolution::kRefused: return false;
    // Lots become 0 and no pieces are made, so the part finishes on the confirmation alone, which
    // may still show the opening leg.
    case Resolution::kNothingToSend: SetLots(order_, 0); return !confirm_ || ConfirmCloseOrders(context, messages);
    case Resolution::kResolved: break;
  }
  int lots = Lots(order_);
  const std::string openClose = Str(order_.openClose);
  if (openClose == kOpen) {
    SplitIntoPieces(lots, kOpen);
  } else {
    // E.g. 10 lots with 6 closable go out as 6, with a line saying 10 -> 6.
    if (lots > closable.total) {
      messages.Add(platform::Format("平仓总手数大于可平仓总手数，调整平仓总手数：%d -> %d", lots, closable.total));
      lots = closable.total;
      SetLots(order_, lots);
    }
    // Today's lots first: 6 lots with 4 closable today go as 4 close-today and 2 close.
    if (openClose == kCloseToday || (splitCloseToday_ && todayFirst_)) {
      const int today = std::min(closable.today, lots);
      SplitIntoPieces(today, kCloseToday);
      SplitIntoPieces(lots - today, kClose);
    } else {
      // The older lots first; today's only for what they leave.
      const int older = splitCloseToday_ ? std::min(closable.total - closable.today, lots) : lots;
      SplitIntoPieces(older, kClose);
      SplitIntoPieces(lots - older, kCloseToday);
    }
  }
  // Set before the question, so a refused confirmation fails the part without a second split.
  split_ = true;
  return !confirm_ || ConfirmCloseOrders(context, messages);
}

// The code the close goes out with, by the one-key mode and what is
// closeable.
ClosePart::Resolution ClosePart::ResolveOpenClose(const ClosableLots& closable, TaskMessages& messages) {
  // With lots to close, ordinary mode and a plain close keep their code, automatic becomes
  // close-today where supported and close elsewhere, and close-today needs support and today's
  // lots. With none, close-or-nothing sends nothing, ordinary refuses, and other modes turn
  // automatic or open into an opening order.
  const std::string code = Str(order_.openClose);
  std::string refusal;
  if (closable.total > 0) {
    if (oneKeyMode_ == kOrdinary || code == kClose) return Resolution::kResolved;
    if (code == kAutomatic) {
      engine::SetText(order_.openClose, CloseTodaySupported(order_) ? kCloseToday : kClose);
      return Resolution::kResolved;
    }
    if (code == kCloseToday) {
      if (CloseTodaySupported(order_) && closable.today > 0) return Resolution::kResolved;
      refusal = CloseTodaySupported(order_) ? "不能进行平今，可平今手数为零!" : "不能进行平今，该合约不支持平今!";
    }
  } else if (oneKeyMode_ == kCloseOrNothing) {
    return Resolution::kNothingToSend;
  } else if (oneKeyMode_ == kOrdinary) {
    refusal = platform::Format("可平仓%s手数为零！", client::HedgeText(engine::Text(order_.hedge)));
  } else if (code == kAutomatic || code == kOpen) {
    engine::SetText(order_.openClose, kOpen);
    return Resolution::kResolved;
  } else if (code == kClose) {
    refusal = "不能进行平仓，持仓手数为零!";
  } else if (code == kCloseToday) {
    refusal = "不能进行平今，可平今手数为零!";
  }
  // A refusal without a line would leave the user nothing to go by.
  messages.Add(refusal.empty() ? platform::Format("开平标志'%s'无效！", code.c_str()) : refusal);
  return Resolution::kRefused;
}

// Pieces of at most the lots per send (one piece without a limit); none for
// no lots.
void ClosePart::SplitIntoPieces(int lots, std::string_view openClose) {
  // A limit of 0 makes the whole lots one piece, while 7 lots at 3 go as 3, 3 and 1; 0 lots make
  // no piece, and the loop ends at once even when `most` is 0.
  const int most = lotsPerSend_ > 0 ? lotsPerSend_ : lots;
  for (int left = lots; left > 0; left -= most) {
    ClosePiece piece;
    piece.order = order_;
    SetLots(piece.order, std::min(most, left));
    engine::SetText(piece.order.openClose, openClose);
    pieces_.push_back(piece);
  }
}

bool ClosePart::ConfirmCloseOrders(TaskContext& context, TaskMessages& messages) {
  std::string question;
  if (split_) {
    std::vector<OrderRecord> merged;
    for (const ClosePiece& piece : pieces_) {
      const auto same = std::find_if(merged.begin(), merged.end(), [&](const OrderRecord& order) {
        return SameOrderBesidesLots(order, piece.order);
      });
      if (same == merged.end()) {
        merged.push_back(piece.order);
      } else {
        SetLots(*same, Lots(*same) + Lots(piece.order));
      }
    }
    for (const OrderRecord& order : merged) question += "\n\n" + CustomerLine(order) + OrderQuestionLines(order);
  } else if (!(opening_ && oneKeyMode_ == kCloseOrNothing && Lots(order_) == 0)) {
    question = CustomerLine(order_) + OrderQuestionLines(order_);
  }
  if (opening_) {
    if (!question.empty()) question += "\n\n";
    question += CustomerLine(order_) + OrderQuestionLines(order_, "开仓", opening_->price, opening_->lots);
  }
  if (context.Ask(question)) return true;
  messages.Add(kCancelledByUserText);
  return false;
}

bool ClosePart::SendSplitOrders(TaskContext& context, TaskMessages& messages) {
  for (ClosePiece& piece : pieces_) {
    int errorCode = kModuleFailureCode;
    // Pieces go with no further split and an empty kind; each send's result is kept in its piece.
    if (context.Stopping() || !SendOrderPieces(context, messages, piece.order, 0, {}, piece.sent, errorCode)) {
      progress_.Fail(errorCode);
      return false;
    }
  }
  return true;
}

}  // namespace order_module
