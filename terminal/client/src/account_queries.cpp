/*
 * Runs account queries synchronously through the engine and finds the trade code a customer's
 * order on a contract goes out with. Each query signs with an account (the one the customer number
 * names, or the first trading account), builds its parameters and hands them to RunSync on that
 * account's slot. The trade-code lookup instead reads a copy of the engine's trade-code table,
 * after finding the contract's exchange.
 */
#include "client/account_queries.h"

#include <optional>

#include "client/operation_frame.h"
#include "engine/operation_engine.h"
#include "engine/query_facade.h"
#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "engine/table_catalogue.h"
#include "platform/separated_fields.h"
#include "protocol/function_numbers.h"
#include "transport/cx_data_set.h"

namespace client {
namespace {

// Funds go at priority 1; funds and the system date are single-packet queries.
constexpr Operation kFundsQuery{
    .title = "查询资金", .functionNo = protocol::function_no::kQueryFunds, .priority = 1, .singlePacket = true};
constexpr Operation kSystemDateQuery{
    .title = "查询系统日期", .functionNo = protocol::function_no::kQuerySystemDate, .singlePacket = true};
constexpr Operation kSeatTimeDifferenceQuery{.title = "查询席位时差",
                                             .functionNo = protocol::function_no::kQuerySeatTimeDifference};

// Trade-code kinds that serve one kind of order only, or none.
constexpr std::string_view kHedgeOnlyKind = "1";
constexpr std::string_view kNoOrderKind = "2";
constexpr std::string_view kSpeculationOnlyKind = "3";
constexpr std::string_view kHedgeFlag = "1";
constexpr std::string_view kSpeculationFlag = "0";

// Kind "1" serves hedge orders only, "3" speculation only, "2" none, and any other kind both. For
// example, kind "3" with hedge "1" gives false.
bool KindServes(std::string_view kind, std::string_view hedge) {
  if (kind == kHedgeOnlyKind) return hedge == kHedgeFlag;
  if (kind == kNoOrderKind) return false;
  if (kind == kSpeculationOnlyKind) return hedge == kSpeculationFlag;
  return true;
}

}  // namespace

bool QueryFunds(std::string_view customerNo, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  parameters.Add("");
  // The answer is not read here; success means only that RunSync returned a record.
  return RunSync(kFundsQuery, signer.slot, parameters, message) != nullptr;
}

bool QuerySystemDate(SystemDate& systemDate, std::string& message) {
  const transport::AccountKey signer = FirstTradingAccount();
  const transport::RequestPtr record = RunSync(kSystemDateQuery, signer.slot, OperationParameters(signer), message);
  if (!record) return false;
  const std::string_view status = StatusLine(*record);
  // `systemDate` is left alone when the query fails.
  systemDate.date = platform::FieldValue(status, 6);
  systemDate.time = platform::FieldValue(status, 10);
  systemDate.tradingDate = platform::FieldValue(status, 5);
  return true;
}

transport::RequestPtr QuerySeatTimeDifference(std::string& message) {
  const transport::AccountKey signer = FirstTradingAccount();
  OperationParameters parameters(signer);
  parameters.Add("");
  // The answered record goes back so the caller can read its rows.
  return RunSync(kSeatTimeDifferenceQuery, signer.slot, parameters, message);
}

bool GetContractTradingCode(std::string_view customerNo, std::string_view contractCode, std::string_view hedge,
                            ContractTradingCode& code, std::string& message) {
  engine::COperationEngine* engine = TheOperationEngine();
  if (engine == nullptr) {
    message = kEngineMissingText;
    return false;
  }
  // Cleared so that an empty message after a failed exchange lookup marks an unknown contract.
  message.clear();
  std::string exchangeCode;
  if (!engine::GetContractExchange(*engine, contractCode, message, exchangeCode)) {
    // An unknown contract comes back without a text; the customer still has
    // to learn why the order cannot go.
    if (message.empty()) message = kNoTradeCodeText;
    return false;
  }
  transport::CxDataSet tradeCodes;
  if (!engine->GetTableCopy(engine::table_id::kTradeCodes, tradeCodes, message)) return false;
  for (std::size_t index = 0; index < tradeCodes.GetCount(); ++index) {
    // Rows that do not decode are skipped.
    const std::optional<engine::TradeCodeRow> row =
        engine::RowFromBytes<engine::TradeCodeRow>(tradeCodes.GetValue(index));
    // The first row matching the customer, the exchange and the order's hedge flag wins.
    if (row && engine::Text(row->szTradeAccount) == customerNo && engine::Text(row->szExchangeCode) == exchangeCode &&
        KindServes(engine::Text(row->szTradeCodeType), hedge)) {
      code = {exchangeCode, std::string(engine::Text(row->szSeatCode)), std::string(engine::Text(row->szMapCode))};
      return true;
    }
  }
  // No row matched.
  message = kNoTradeCodeText;
  return false;
}

}  // namespace client
