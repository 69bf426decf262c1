/*
 * Sends order requests: placing an order, querying an order's state, cancelling, and placing a
 * profit/loss order. Each is signed with the named customer's account key and run through RunSync
 * on that account's slot. A placed order's status line is unpacked into an engine::OrderRow. Some
 * members of that row hold a code and its text side by side, and the deal price is formatted to
 * the contract's tick decimals. Cancel and profit/loss answers go to SplitAnswerInto from field 5,
 * with 12 and 32 fields. The send, cancel and profit/loss calls pass the caller's errorCode on to
 * RunSync.
 */
#include "client/order_operations.h"

#include "answer_lists.h"
#include "cancel_parameters.h"
#include "client/operation_frame.h"
#include "engine/query_facade.h"
#include "engine/row_field.h"
#include "leading_number.h"
#include "platform/separated_fields.h"
#include "protocol/function_numbers.h"
#include "transport/field_text.h"
#include "transport/request_record.h"

namespace client {
namespace {

constexpr Operation kOrderSend{
    .title = "委托发送", .functionNo = protocol::function_no::kSendOrder, .singlePacket = true};
constexpr Operation kOrderStateQuery{.title = "查询委托单状态",
                                     .functionNo = protocol::function_no::kQueryOrderState,
                                     .priority = 1,
                                     .singlePacket = true};
constexpr Operation kOrderCancel{
    .title = "撤单", .functionNo = protocol::function_no::kCancelOrder, .singlePacket = true};
constexpr Operation kProfitLossOrder{
    .title = "下盈损单", .functionNo = protocol::function_no::kSendProfitLossOrder, .singlePacket = true};

// Parameters 17 to 19 of an order are empty.
constexpr int kOrderBlanks = 3;
// The answers handed on as lists start at field 5.
constexpr int kFirstListedField = 5;
constexpr int kCancelFieldCount = 12;
constexpr int kProfitLossFieldCount = 32;

// Field n into the bytes [Offset, Offset + Width) of a member that holds two
// texts side by side (a code and its text), cut and terminated within them.
template <std::size_t Offset, std::size_t Width, std::size_t N>
void CopyFieldPart(char (&member)[N], std::string_view line, int n) {
  // Checked at compile time: for example, <4, 16> needs a member of at least 20 bytes.
  static_assert(Width > 0 && Offset + Width <= N);
  transport::GetSeparatedField(n, line, member + Offset, Width);
}

// The field's leading decimal as a double, or 0 when it has none.
double NumberField(std::string_view line, int n) { return LeadingDecimal(platform::FieldValue(line, n)).value_or(0); }

// A price of the contract with the decimals of its tick (two while the
// engine cannot tell it).
std::string PriceOfContract(std::string_view contractCode, double price) {
  engine::COperationEngine* engine = TheOperationEngine();
  const double tick = engine == nullptr ? 0.0 : engine::GetPriceTick(*engine, contractCode);
  return engine::PriceText(price, engine::PriceDecimals(tick));
}

// The order as the answer's status line describes it.
void FillOrderRow(std::string_view customerNo, std::string_view line, engine::OrderRow& row) {
  // Reset first so fields the answer leaves unset do not keep values from an earlier order.
  row = engine::OrderRow{};
  // The trade account comes from the caller's customer number, not from the answer.
  engine::SetText(row.szTradeAccount, customerNo);
  CopyFieldInto(row.szOrderNo, line, 5);
  // Fields 6 and 7 share szExchangeCode: the code takes bytes 0 to 3 and the name bytes 4 to 19.
  CopyFieldPart<0, 4>(row.szExchangeCode, line, 6);
  CopyFieldPart<4, 16>(row.szExchangeCode, line, 7);  // the exchange's name
  CopyFieldPart<0, 32>(row.szContractCode, line, 8);
  CopyFieldPart<32, 32>(row.szContractCode, line, 9);  // the contract's name
  CopyFieldInto(row.szFlagOrderState, line, 10);
  CopyFieldInto(row.szOrderStateText, line, 11);
  CopyFieldPart<0, 2>(row.szNameBS, line, 12);
  CopyFieldPart<2, 8>(row.szNameBS, line, 13);
  CopyFieldPart<0, 3>(row.szNameEO, line, 14);
  CopyFieldPart<3, 8>(row.szNameEO, line, 15);
  CopyFieldPart<0, 3>(row.szNameSH, line, 16);
  CopyFieldPart<3, 8>(row.szNameSH, line, 17);
  CopyFieldInto(row.szOrderHands, line, 18);
  CopyFieldInto(row.szOrderPrice, line, 19);
  CopyFieldInto(row.szDealHands, line, 20);
  // szContractCode, filled from field 8 above, is read back here to look up the tick, so this must
  // come after that copy. Field 21 is parsed as a number and reformatted.
  engine::SetText(row.szDealPrice, PriceOfContract(engine::Text(row.szContractCode), NumberField(line, 21)));
  CopyFieldInto(row.szSysNo, line, 23);
  CopyFieldInto(row.szMapCode, line, 24);
  CopyFieldInto(row.szAnswerField8, line, 25);
  CopyFieldInto(row.szOrderTime, line, 26);
  CopyFieldInto(row.szDeclareTime, line, 27);
  CopyFieldInto(row.szAnswerField22, line, 28);
  CopyFieldInto(row.szAnswerField23, line, 29);
  CopyFieldInto(row.szDelOrderTime, line, 30);
  CopyFieldInto(row.szOrderType, line, 31);
  CopyFieldInto(row.szSeatCode, line, 32);
  CopyFieldInto(row.szAnswerField27, line, 33);
  CopyFieldInto(row.szOrderSeat, line, 34);
  CopyFieldInto(row.szAnswerField33, line, 35);
  CopyFieldInto(row.szOrderFormType, line, 36);
  CopyFieldInto(row.szDealAttr, line, 37);
  CopyFieldInto(row.szWinLossPrice, line, 38);
  CopyFieldInto(row.szSpringTime, line, 39);
  CopyFieldInto(row.szAnswerField45, line, 40);
  CopyFieldInto(row.szAnswerField46, line, 41);
  CopyFieldInto(row.szAnswerField47, line, 42);
  // Fields 43 and 44 are parsed as numbers and stored through engine::SetMoney rather than copied
  // as text.
  engine::SetMoney(row.szFrozenCautionMoney, NumberField(line, 43));
  engine::SetMoney(row.szFrozenCharge, NumberField(line, 44));
}

}  // namespace

bool SendOrder(const OrderFields& order, std::string_view customerNo, engine::OrderRow& row, std::string& message,
               int& errorCode) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  // The twelve order fields come first, then three blanks. The order kind is own parameter 16, or
  // parameter 20 counting the four fixed ones.
  parameters.Add(order.exchangeCode)
      .Add(order.contractCode)
      .Add(order.buySell)
      .Add(order.openClose)
      .Add(order.hedge)
      .Add(order.lots)
      .Add(order.price)
      .Add(order.tradeCode)
      .Add(order.seat)
      .Add(order.priceType)
      .Add(order.dealAttribute)
      .Add(order.triggerPrice);
  for (int blank = 0; blank < kOrderBlanks; ++blank) parameters.Add("");
  parameters.Add(order.orderKind);
  // errorCode receives RunSync's code: the reply failure code, kUnansweredCode, or
  // CheckReplyResult's value. row is only written on success.
  const transport::RequestPtr record = RunSync(kOrderSend, signer.slot, parameters, message, errorCode);
  if (!record) return false;
  FillOrderRow(customerNo, StatusLine(*record), row);
  return true;
}

bool QueryOrderState(std::string_view customerNo, std::string_view orderNo, std::string_view exchangeCode,
                     std::string_view orderingSeat, OrderStateAnswer& answer, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  // Sent as order number, ordering seat, exchange code: not the argument order.
  parameters.Add(orderNo).Add(orderingSeat).Add(exchangeCode);
  // The whole answer check, not only the status letter: a lost connection
  // or an empty answer must not read as a state.
  const transport::RequestPtr record = RunSync(kOrderStateQuery, signer.slot, parameters, message);
  if (!record) return false;
  const std::string_view status = StatusLine(*record);
  // answer is only written after the full check passes; fields 5, 6, 8 and 9 of the status line
  // are kept.
  answer.field5 = platform::FieldValue(status, 5);
  answer.field6 = platform::FieldValue(status, 6);
  answer.field8 = platform::FieldValue(status, 8);
  answer.field9 = platform::FieldValue(status, 9);
  return true;
}

bool CancelOrder(std::string_view customerNo, std::string_view orderNo, std::string_view seatCode,
                 std::string_view orderingSeat, transport::CxDataSet& result, std::string& message, int& errorCode) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  const transport::RequestPtr record =
      RunSync(kOrderCancel, signer.slot, CancelParameters(signer, orderNo, seatCode, orderingSeat), message, errorCode);
  // SplitAnswerInto runs only when RunSync returned a record. It reads 12 fields from field 5 and
  // uses "撤单异常错误！" for its own failure.
  return record && SplitAnswerInto(*record, kFirstListedField, kCancelFieldCount, result, "撤单异常错误！", message);
}

bool SendProfitLossOrder(std::string_view customerNo, std::string_view orderNo, std::string_view exchangeCode,
                         std::string_view orderingSeat, const std::array<std::string_view, 8>& taskValues,
                         transport::CxDataSet& result, std::string& message, int& errorCode) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  // Own parameters: order number, task values 0 to 3, an empty text, exchange code, ordering seat,
  // then task values 4 to 7, twelve in all.
  parameters.Add(orderNo);
  for (std::size_t k = 0; k < 4; ++k) parameters.Add(taskValues[k]);
  parameters.Add("").Add(exchangeCode).Add(orderingSeat);
  for (std::size_t k = 4; k < 8; ++k) parameters.Add(taskValues[k]);
  const transport::RequestPtr record = RunSync(kProfitLossOrder, signer.slot, parameters, message, errorCode);
  return record &&
         SplitAnswerInto(*record, kFirstListedField, kProfitLossFieldCount, result, "下盈损单异常错误！", message);
}

}  // namespace client
