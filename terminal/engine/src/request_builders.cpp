// The engine's own requests to the back end, one builder per function
// number.
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "engine/operation_engine_base.h"
#include "protocol/function_numbers.h"
#include "transport/field_text.h"

namespace engine {
namespace {

using transport::AccountKey;
using transport::RequestPtr;
using enum AnswerForm;
namespace fn = protocol::function_no;

// The reference tables and the system date.
constexpr EngineRequest kSystemDate{"查询系统日期", fn::kQuerySystemDate, kSingleLine};
// kRows requests take many answer lines and kSingleLine requests take one. BuildEngineRequest
// passes that choice as the last argument of SetRequestCommand.
constexpr EngineRequest kTradingParameter{"查询交易(结算)参数", fn::kQuerySettlementParams, kRows};
constexpr EngineRequest kCloseStrategies{"查询平仓策略", fn::kQueryCloseStrategies, kRows};
constexpr EngineRequest kOrderTypes{"查询定单类型", fn::kQueryOrderTypes, kRows};
constexpr EngineRequest kExchangeSeats{"查询交易所席位信息", fn::kQueryExchangeSeats, kRows};
constexpr EngineRequest kContracts{"查询合约", fn::kQueryContracts, kRows};
// Each account's tables.
constexpr EngineRequest kTradeCodes{"查询交易编码", fn::kQueryTradeCodes, kRows};
constexpr EngineRequest kFunds{"查询资金", fn::kQueryFunds, kSingleLine};
constexpr EngineRequest kPositionDetails{"查询持仓明细", fn::kQueryPositionDetails, kRows};
constexpr EngineRequest kCombinationDetails{"查询组合持仓明细", fn::kQueryCombinationDetails, kRows};
constexpr EngineRequest kTrades{"查询成交", fn::kQueryTrades, kRows};
constexpr EngineRequest kOrders{"查询综合委托", fn::kQueryOrders, kRows};
constexpr EngineRequest kExerciseOrders{"查询期权执行/放弃委托", fn::kQueryExerciseOrders, kRows};
// Single rows.
constexpr std::string_view kInitialCreateFailure = "时，初始化创建请求命令失败！";
constexpr EngineRequest kExercisableQuantity{"查询期权可执行/放弃数量", fn::kQueryExercisableQuantity, kSingleLine};
// These three carry kInitialCreateFailure as the text logged when the request record cannot be
// created. The others leave that field at its default.
constexpr EngineRequest kFeeRate{"查询费率", fn::kQueryFeeRate, kSingleLine, kInitialCreateFailure};
constexpr EngineRequest kOptionParams{"查询期权相关参数", fn::kQueryOptionParams, kSingleLine, kInitialCreateFailure};
constexpr EngineRequest kLastPrices{"查询行情最新价", fn::kQueryLastPrice, kSingleLine, kInitialCreateFailure};

// The fee-rate request's fourth parameter.
constexpr std::string_view kFeeRateQueryKind = "1";

// An account text may fill all kAccountTextSize bytes with no terminator, so strnlen bounds the
// length to the array.
std::string KeyText(const char (&text)[transport::kAccountTextSize]) {
  return std::string(text, strnlen(text, transport::kAccountTextSize));
}

// The parameters of a request: the four leading texts, then its own.
// Nothing when memory runs out.
std::optional<transport::CxDataSet> ParameterList(const COperationEngineBase::LoginTexts& texts,
                                                  const AccountKey& signer,
                                                  std::initializer_list<std::string_view> parameters) {
  transport::CxDataSet list;
  // Every request's list starts with the login's request prefix and application tag, then the
  // signer's customer number and password. A builder's own parameters therefore begin at the fifth
  // field.
  bool complete = list.AddText(texts.requestPrefix) && list.AddText(texts.applicationTag) &&
                  list.AddText(KeyText(signer.customerNo)) && list.AddText(KeyText(signer.password));
  // Once an AddText fails, && stops calling it, so nothing more is added and complete stays false.
  for (const std::string_view parameter : parameters) complete = complete && list.AddText(parameter);
  // A failed add gives no list. BuildEngineRequest then takes its creation-failure path.
  if (!complete) return std::nullopt;
  return list;
}

}  // namespace

// One item of a last-price list: exchange, a comma, the contract, then kPriceItemEnd. For example,
// "SHFE" and "cu2409" give "SHFE,cu2409" followed by that end character. The reserve's 2 covers
// the comma and the end character.
std::string ListItem(std::string_view exchangeCode, std::string_view contractCode) {
  std::string item;
  item.reserve(exchangeCode.size() + contractCode.size() + 2);
  item.append(exchangeCode).append(",").append(contractCode).push_back(kPriceItemEnd);
  return item;
}

// The engine's own login as an AccountKey. Customer number and password are copied, bounded to the
// fixed fields, and the slot is the engine's connection. The reference-table builders sign with
// it.
AccountKey COperationEngineBase::EngineAccountKey() const {
  const LoginTexts texts = GetLoginTexts();
  AccountKey key;
  transport::CopyTextBounded(texts.customerNumber.c_str(), key.customerNo, sizeof key.customerNo);
  transport::CopyTextBounded(texts.password.c_str(), key.password, sizeof key.password);
  key.slot = ConnectionIndex();
  return key;
}

// Creates a record on the signer's slot at the engine priority, then sets its command text from
// the machine address, a fresh sequence number, the function number and the parameter list. Either
// failure logs the request title joined to the matching failure text and returns null, which
// callers must check.
RequestPtr COperationEngineBase::BuildEngineRequest(const EngineRequest& request, const AccountKey& signer,
                                                    std::initializer_list<std::string_view> parameters) const {
  const LoginTexts texts = GetLoginTexts();
  const std::optional<transport::CxDataSet> list = ParameterList(texts, signer, parameters);
  // CreateRequest is skipped when the parameter list could not be built, so that case is logged
  // like a failed creation.
  RequestPtr record =
      list ? transport::CreateRequest(request.title, signer.slot, kEngineRequestPriority, "", 1) : nullptr;
  if (!record) {
    WriteLog((std::string(request.title) + std::string(request.createFailure)).c_str(), 1);
    return nullptr;
  }
  // Without a sequence-number callback the request is numbered 0.
  const int sequenceNo = Callbacks().nextSequenceNo ? Callbacks().nextSequenceNo() : 0;
  if (!transport::SetRequestCommand(
          0, *record, transport::FormatRequestText(texts.machineAddress, sequenceNo, request.functionNo, *list),
          sequenceNo, request.functionNo, request.form == kSingleLine)) {
    WriteLog((std::string(request.title) + std::string(request.addFailure)).c_str(), 1);
    return nullptr;
  }
  return record;
}

RequestPtr COperationEngineBase::BuildSystemDateRequest() const {
  return BuildEngineRequest(kSystemDate, EngineAccountKey(), {});
}

RequestPtr COperationEngineBase::BuildTradingParameterRequest(std::string_view name) const {
  return BuildEngineRequest(kTradingParameter, EngineAccountKey(), {"2", "", name, "0"});
}

RequestPtr COperationEngineBase::BuildCloseStrategyRequest() const {
  return BuildEngineRequest(kCloseStrategies, EngineAccountKey(), {});
}

RequestPtr COperationEngineBase::BuildOrderTypeRequest() const {
  return BuildEngineRequest(kOrderTypes, EngineAccountKey(), {"", "", ""});
}

RequestPtr COperationEngineBase::BuildExchangeSeatRequest() const {
  return BuildEngineRequest(kExchangeSeats, EngineAccountKey(), {""});
}

RequestPtr COperationEngineBase::BuildContractRequest() const {
  return BuildEngineRequest(kContracts, EngineAccountKey(), {"", "", ""});
}

RequestPtr COperationEngineBase::BuildTradeCodeRequest(const AccountKey& account) const {
  return BuildEngineRequest(kTradeCodes, account, {"", ""});
}

RequestPtr COperationEngineBase::BuildFundRequest(const AccountKey& account) const {
  // Funds are asked for the login's trading date.
  return BuildEngineRequest(kFunds, account, {GetLoginTexts().tradingDate, ""});
}

RequestPtr COperationEngineBase::BuildPositionDetailRequest(const AccountKey& account) const {
  return BuildEngineRequest(kPositionDetails, account, {});
}

RequestPtr COperationEngineBase::BuildCombinationDetailRequest(const AccountKey& account) const {
  return BuildEngineRequest(kCombinationDetails, account, {});
}

RequestPtr COperationEngineBase::BuildTradeRequest(const AccountKey& account) const {
  const std::string tradingDate = GetLoginTexts().tradingDate;
  // The same trading date is both bounds, so only that day's trades are asked for; the seven
  // further selectors stay empty.
  return BuildEngineRequest(kTrades, account, {tradingDate, tradingDate, "", "", "", "", "", "", ""});
}

RequestPtr COperationEngineBase::BuildOrderRequest(const AccountKey& account, const OrderSelectors& order) const {
  return BuildEngineRequest(kOrders, account, {order.orderNo, order.exchangeCode, order.orderSeat});
}

RequestPtr COperationEngineBase::BuildExerciseOrderRequest(const AccountKey& account,
                                                           const OrderSelectors& application) const {
  return BuildEngineRequest(kExerciseOrders, account,
                            {application.orderNo, application.exchangeCode, application.orderSeat});
}

RequestPtr COperationEngineBase::BuildExercisableQuantityRequest(const AccountKey& account,
                                                                 const ExercisableSelectors& position) const {
  return BuildEngineRequest(kExercisableQuantity, account,
                            {position.exchangeCode, position.contractCode, position.tradeCode, position.seatCode,
                             position.hedgeCode, position.buySellCode});
}

RequestPtr COperationEngineBase::BuildFeeRateRequest(const AccountKey& account, std::string_view exchangeCode,
                                                     std::string_view seatCode, std::string_view contractCode) const {
  // Starts zero-filled. FindContract's result is not checked, so the request is built whether or
  // not the contract was found.
  ContractRow contract{};
  FindContract(exchangeCode, contractCode, contract);
  return BuildEngineRequest(kFeeRate, account,
                            {exchangeCode, seatCode, contractCode, kFeeRateQueryKind, GetLoginTexts().tradingDate,
                             Text(contract.szTradeClass)});
}

RequestPtr COperationEngineBase::BuildOptionParamsRequest(const AccountKey& account, std::string_view exchangeCode,
                                                          std::string_view optionKind,
                                                          std::string_view contractCode) const {
  return BuildEngineRequest(kOptionParams, account, {exchangeCode, optionKind, contractCode});
}

RequestPtr COperationEngineBase::BuildLastPriceRequest(std::string_view contracts) const {
  AccountKey signer = EngineAccountKey();
  // Last prices go on the quote connection when its index is not negative; otherwise they stay on
  // the engine's slot. Either way the request is signed with the engine's own credentials.
  if (QuoteConnectionIndex() >= 0) signer.slot = QuoteConnectionIndex();
  return BuildEngineRequest(kLastPrices, signer, {contracts});
}

// Computes how many characters of contract list still fit in a last-price request. It measures the
// text built with an empty list and subtracts that length from kMaxRequestTextLength.
std::size_t COperationEngineBase::LastPriceListRoom() const {
  const LoginTexts texts = GetLoginTexts();
  // The single empty parameter takes the contract list's place, so its field separator is counted
  // in the overhead.
  const std::optional<transport::CxDataSet> emptyList = ParameterList(texts, EngineAccountKey(), {""});
  // If the parameters cannot be built, no room is reported.
  if (!emptyList) return 0;
  // With the longest sequence number a text may carry.
  const std::size_t overhead = transport::FormatRequestText(texts.machineAddress, std::numeric_limits<int>::min(),
                                                            kLastPrices.functionNo, *emptyList)
                                   .size();
  // Clamped so that an overhead at or above the limit gives 0 rather than wrapping the unsigned
  // subtraction. For example, a limit of 4096 with an overhead of 300 would leave 3796.
  return overhead < kMaxRequestTextLength ? kMaxRequestTextLength - overhead : 0;
}

}  // namespace engine
