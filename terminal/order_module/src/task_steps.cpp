/*
 * Implements the steps that follow-up tasks share. Orders are sent from an OrderRecord, in pieces
 * with a pause between them, and closeable lots come from the engine. Cancelling runs in three
 * stages: CancelAll sends a cancel for each entry and starts a timer, and
 * CancelList::TakeStateChange records pushed states. CheckCancelConfirmations then settles entries
 * whose state arrived; once kWaitMilliseconds have passed, it asks the back end for the rest
 * through QueryPendingCancels. Each outcome is written as a line into the task's TaskMessages.
 */
#include "task_steps.h"

#include <algorithm>

#include "client/code_tables.h"
#include "client/operation_frame.h"
#include "client/order_operations.h"
#include "engine/order_quantities.h"
#include "engine/query_facade.h"
#include "engine/trading_rows.h"
#include "order_module/order_module.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "transport/cx_data_set.h"

namespace order_module {
namespace {

// Only "d" and "m" count as cancelled; "b" (partly cancelled) and "c" do not.
bool IsCancelled(std::string_view state) { return state == "d" || state == "m"; }

// Lots and kind are passed apart from the record so one record can go out as pieces of different
// sizes. The views point into `order` and `lots`, which must outlive the send.
client::OrderFields FieldsOf(const OrderRecord& order, std::string_view lots, std::string_view orderKind) {
  return {.exchangeCode = engine::Text(order.exchange),
          .contractCode = engine::Text(order.contractCode),
          .buySell = engine::Text(order.buySell),
          .openClose = engine::Text(order.openClose),
          .hedge = engine::Text(order.hedge),
          .lots = lots,
          .price = engine::Text(order.price),
          .tradeCode = engine::Text(order.tradeCode),
          .seat = engine::Text(order.seat),
          .priceType = engine::Text(order.priceType),
          .dealAttribute = engine::Text(order.dealAttribute),
          .triggerPrice = engine::Text(order.triggerPrice),
          .orderKind = orderKind};
}

// "<head>[account]buy/sell|open/close|hedge|lots|price|<last>": the order
// number of a sent piece, the reason of a refused one.
std::string SendLine(const char* head, const OrderRecord& order, const std::string& lots, const std::string& last) {
  // For example, head "委托单发送成功，", account 10001, 3 lots and order 801 give
  // "委托单发送成功，[10001]<buy/sell>|<open/close>|<hedge>|3|<price>|委托单号=801".
  return platform::Format(
      "%s[%s]%s|%s|%s|%s|%s|%s", head, Str(order.customerNo).c_str(), client::BuySellText(engine::Text(order.buySell)),
      client::OpenCloseText(engine::Text(order.openClose)), client::HedgeText(engine::Text(order.hedge)), lots.c_str(),
      Str(order.price).c_str(), last.c_str());
}

// On failure `sent` is left untouched and errorCode is whatever SendOrder set. On success `sent`
// takes the number, seat and state from the row the back end filled.
bool SendPiece(TaskMessages& messages, const OrderRecord& order, int lots, std::string_view orderKind, SentOrder& sent,
               int& errorCode) {
  const std::string lotsText = std::to_string(lots);
  // Value-initialized, so fields the back end leaves unset read as empty.
  engine::OrderRow row{};
  std::string message;
  if (!client::SendOrder(FieldsOf(order, lotsText, orderKind), engine::Text(order.customerNo), row, message,
                         errorCode)) {
    messages.Add(IsUnanswered(errorCode) ? SendLine("委托状态未知，请查看委托单：", order, lotsText, message)
                                         : SendLine("委托单发送失败，", order, lotsText, "原因：" + message));
    return false;
  }
  sent = {Str(row.szOrderNo), Str(row.szOrderSeat), Str(row.szFlagOrderState)};
  messages.Add(SendLine("委托单发送成功，", order, lotsText, "委托单号=" + sent.orderNo));
  return true;
}

// `state` is written only when the query succeeds.
bool QueryOrderStateForTask(TaskMessages& messages, const CancelEntry& entry, std::string_view account,
                            std::string& state) {
  client::OrderStateAnswer answer;
  std::string message;
  if (!client::QueryOrderState(account, entry.orderNo, entry.exchange, entry.orderingSeat, answer, message)) {
    messages.Add(platform::Format("查询委托单状态失败(交易所=%s, 下单席位=%s, 委托单号=%s): %s", entry.exchange.c_str(),
                                  entry.orderingSeat.c_str(), entry.orderNo.c_str(), message.c_str()));
    return false;
  }
  // The state letter is field 8 of the answer's status line.
  state = answer.field8;
  return true;
}

}  // namespace

int LeadingInt(std::string_view text) { return engine::row_field_detail::ReadInt(text); }
double LeadingNumber(std::string_view text) { return engine::row_field_detail::ReadNumber(text); }

// Falls back to the exchange id when there is no engine, the lookup fails, or the name is empty.
std::string ExchangeNameOf(const OrderRecord& order) {
  std::string name;
  engine::COperationEngine* engine = client::TheOperationEngine();
  if (engine == nullptr || !engine::GetExchangeName(*engine, engine::Text(order.exchange), name) || name.empty()) {
    return Str(order.exchange);
  }
  return name;
}

std::string OrderQuestionLines(const OrderRecord& order, std::string_view gap) {
  return OrderQuestionLines(order, client::OpenCloseText(engine::Text(order.openClose)), Str(order.price),
                            Str(order.lots), gap);
}

std::string OrderQuestionLines(const OrderRecord& order, std::string_view openClose, std::string_view price,
                               std::string_view lots, std::string_view gap) {
  // The full-width spaces pad the shorter labels to four characters, so the colons line up.
  std::string lines = "　交易所：" + ExchangeNameOf(order) + "\n　席位号：" + Str(order.seat) + "\n交易编码：" +
                      Str(order.tradeCode) + "\n　　合约：" + Str(order.contractCode) + "\n　　操作：" +
                      client::HedgeText(engine::Text(order.hedge)) + "  " +
                      client::BuySellText(engine::Text(order.buySell));
  lines.append(gap).append(openClose).append("\n　　价格：").append(price).append("\n　　数量：").append(lots);
  return lines;
}

int Lots(const OrderRecord& order) { return engine::ReadInt(order.lots); }
void SetLots(OrderRecord& order, int lots) { engine::SetInt(order.lots, lots); }

// The lookup is keyed by account, exchange, contract, hedge, trade code and seat. `lots` is left
// unchanged on any failure.
bool QueryClosable(const OrderRecord& order, ClosableLots& lots, std::string& error) {
  engine::COperationEngine* engine = client::TheOperationEngine();
  if (engine == nullptr) {
    error = client::kEngineMissingText;
    return false;
  }
  engine::QuantityRecord record{};
  engine::SetText(record.szTradeAccount, engine::Text(order.customerNo));
  engine::SetText(record.szExchangeCode, engine::Text(order.exchange));
  engine::SetText(record.szContractCode, engine::Text(order.contractCode));
  engine::SetText(record.szFlagSH, engine::Text(order.hedge));
  engine::SetText(record.szMapCode, engine::Text(order.tradeCode));
  engine::SetText(record.szSeatCode, engine::Text(order.seat));
  if (!engine::GetClosableVolume(*engine, record, true, error)) return false;
  // Only kBuy ("0") takes the buy side; any other direction text takes the sell side.
  const bool buy = engine::Text(order.buySell) == kBuy;
  lots.total = buy ? record.closableBuy : record.closableSell;
  lots.today = buy ? record.closableTodayBuy : record.closableTodaySell;
  return true;
}

// For example, 7 lots at 3 per send go out as 3, 3, 1, pausing after the first two only. With a
// positive lotsPerSend and 0 lots, nothing is sent and true is returned. After a failed piece,
// `last` still holds the previous piece's answer.
bool SendOrderPieces(TaskContext& context, TaskMessages& messages, const OrderRecord& order, int lotsPerSend,
                     std::string_view orderKind, SentOrder& last, int& errorCode) {
  if (lotsPerSend <= 0) return SendPiece(messages, order, Lots(order), orderKind, last, errorCode);
  for (int left = Lots(order); left > 0;) {
    const int piece = std::min(lotsPerSend, left);
    if (!SendPiece(messages, order, piece, orderKind, last, errorCode)) return false;
    left -= piece;
    // Pieces already sent stay sent; only the remaining lots are dropped.
    if (left > 0 && !context.PauseBetweenPieces()) {
      errorCode = kModuleFailureCode;
      return false;
    }
  }
  return true;
}

// The exchange is not compared; the order number, seat code and ordering seat must all match.
bool CancelEntry::Names(const client::OrderStateChange& change) const {
  return orderNo == engine::Text(change.orderNo) && seatCode == engine::Text(change.seatCode) &&
         orderingSeat == engine::Text(change.orderingSeat);
}

std::string CancelEntry::Keys() const {
  return platform::Format("席位代码=%s, 下单席位=%s, 委托单号=%s", seatCode.c_str(), orderingSeat.c_str(),
                          orderNo.c_str());
}

// Only the first matching entry is updated. A repeated state returns false so the caller does not
// act on it twice, and `remaining` changes only together with the state.
bool CancelList::TakeStateChange(const client::OrderStateChange& change) {
  const auto entry =
      std::find_if(entries_.begin(), entries_.end(), [&](const CancelEntry& e) { return e.Names(change); });
  if (entry == entries_.end() || entry->state == engine::Text(change.state)) return false;
  entry->state = engine::Text(change.state);
  entry->remaining = engine::Text(change.remaining);
  return true;
}

// A failed cancel does not stop the loop, and its entry stays not done, so the confirmation check
// still covers it.
void CancelList::CancelAll(TaskMessages& messages, std::string_view account) {
  for (const CancelEntry& entry : entries_) {
    messages.Add("撤销委托单：" + entry.Keys());
    CancelOrderForTask(messages, entry, account);
  }
  // However long the sends took, the exchange has its full time to confirm.
  StartWait();
  messages.Add("等待交易所撤单回报......");
}

void CancelList::StartWait() { startTick_ = platform::TickCount(); }

bool CancelList::WaitOver() const { return platform::TickCount() - startTick_ >= kWaitMilliseconds; }

// errorCode only picks between the unknown-outcome and the failure line; CancelAll ignores the
// result.
bool CancelOrderForTask(TaskMessages& messages, const CancelEntry& entry, std::string_view account) {
  transport::CxDataSet answer;
  std::string message;
  int errorCode = 0;
  const std::string keys = entry.Keys();
  if (!client::CancelOrder(account, entry.orderNo, entry.seatCode, entry.orderingSeat, answer, message, errorCode)) {
    messages.Add((IsUnanswered(errorCode) ? "撤单请求结果未知(" : "撤单请求发送失败(") + keys + ")：" + message);
    return false;
  }
  messages.Add("撤单请求发送成功(" + keys + ")");
  return true;
}

// The query writes straight into entry.state. Entries filled ("c"), partly cancelled ("b"), or in
// any other state stay not done and make the result false. A failed query does the same.
bool QueryPendingCancels(TaskMessages& messages, CancelList& cancels, std::string_view account) {
  bool allCancelled = true;
  for (CancelEntry& entry : cancels.Entries()) {
    if (entry.done) continue;
    if (!QueryOrderStateForTask(messages, entry, account, entry.state)) {
      messages.Add("查询委托单状态失败：" + entry.Keys());
      allCancelled = false;
      continue;
    }
    if (IsCancelled(entry.state)) {
      messages.Add("撤单成功：" + entry.Keys());
      entry.done = true;
      continue;
    }
    allCancelled = false;
    if (entry.state == "c") {
      messages.Add("该委托单已经全部成交：" + entry.Keys());
    } else if (entry.state == "b") {
      messages.Add("该委托单已经部分撤除(部分成交)：" + entry.Keys());
    } else {
      messages.Add("撤单超时：" + entry.Keys());
    }
  }
  return allCancelled;
}

// Pushed states settle entries here, and filled or partly cancelled count as settled, unlike in
// QueryPendingCancels. For example, with one entry at "d" and one at "n" before 2000 ms, the
// result is kWaiting. After the wait the "n" entry is queried: "m" gives kSettled, and "c" gives
// kFailed.
CancelWait CheckCancelConfirmations(TaskMessages& messages, CancelList& cancels, std::string_view account) {
  bool allDone = true;
  for (CancelEntry& entry : cancels.Entries()) {
    if (entry.done) continue;
    if (IsCancelled(entry.state)) {
      messages.Add("撤单成功：" + entry.Keys());
    } else if (entry.state == "c") {
      messages.Add("该委托单已经全部成交：" + entry.Keys());
    } else if (entry.state == "b") {
      messages.Add("该委托单已经部分撤除(部分成交)：" + entry.Keys());
    } else {
      allDone = false;
      continue;
    }
    entry.done = true;
  }
  if (allDone) return CancelWait::kSettled;
  // Before the wait is over, unsettled entries are left to pushed state changes and no query is
  // sent.
  if (!cancels.WaitOver()) return CancelWait::kWaiting;
  return QueryPendingCancels(messages, cancels, account) ? CancelWait::kSettled : CancelWait::kFailed;
}

}  // namespace order_module
