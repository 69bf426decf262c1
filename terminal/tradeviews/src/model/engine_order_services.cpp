/*
 * Adapts the engine, the client code tables, the account table and the program log to the small
 * set of calls an order view makes, mostly by forwarding to an engine function with the held
 * engine_. Lookups that can fail return an empty string instead of an error. ExchangeName is the
 * exception: it returns the id it was given. Orders are sent through the held submission_ object.
 */
#include "tradeviews/model/engine_order_services.h"

#include "tradeviews/model/logged_in_customers.h"
#include "transport/account_table.h"
#include "transport/program_log.h"

namespace tradeviews {

bool EngineOrderServices::QueryContracts(transport::CxDataSet& rows) {
  // Cleared first, so that rows never mixes the caller's earlier contents with this query's rows;
  // the false flag is passed through unchanged.
  rows = transport::CxDataSet();
  return engine::EngineQueryContracts(engine_, rows, false);
}

std::string EngineOrderServices::BusyText() {
  std::string busy;
  // Empty when CheckBusy returns true; otherwise the text CheckBusy wrote into busy.
  return engine_.CheckBusy(busy) ? std::string() : busy;
}

bool EngineOrderServices::ContractTradingCode(std::string_view customerNo, std::string_view contractCode,
                                              std::string_view hedge, client::ContractTradingCode& code,
                                              std::string& message) {
  return client::GetContractTradingCode(customerNo, contractCode, hedge, code, message);
}

std::string EngineOrderServices::ContractExchange(std::string_view contractCode) {
  std::string error;
  std::string exchange;
  return engine::GetContractExchange(engine_, contractCode, error, exchange) ? exchange : std::string();
}

std::string EngineOrderServices::ExchangeCode(std::string_view exchangeId) {
  std::string code;
  return engine::GetExchangeCode(engine_, exchangeId, code) ? code : std::string();
}

std::string EngineOrderServices::ExchangeName(std::string_view exchangeId) {
  std::string name;
  // Unlike ExchangeCode, a failed lookup falls back to the id itself, so the caller still gets
  // text to show.
  return engine::GetExchangeName(engine_, exchangeId, name) ? name : std::string(exchangeId);
}

bool EngineOrderServices::PriceTypeSupported(std::string_view exchangeId, std::string_view priceType) {
  return engine::IsPriceTypeSupported(engine_, exchangeId, priceType);
}

bool EngineOrderServices::CloseTodaySupported(std::string_view exchangeId) {
  return engine::IsCloseTodaySupported(engine_, exchangeId, "");
}

double EngineOrderServices::PriceTick(std::string_view contractCode) {
  return engine::GetPriceTick(engine_, contractCode);
}

bool EngineOrderServices::PriceOnTick(std::string_view contractCode, std::string_view price) {
  return engine::CheckPriceTick(engine_, contractCode, price);
}

bool EngineOrderServices::ClosableVolume(engine::QuantityRecord& record, std::string& error) {
  return engine::GetClosableVolume(engine_, record, false, error);
}

std::vector<std::string> EngineOrderServices::Customers() { return LoggedInCustomers(); }

std::string EngineOrderServices::FirstCustomer() {
  // Only the account in slot 0 is read; with no such account the result is an empty string.
  const transport::AccountRecord* account = transport::TheAccountTable().FindAccountBySlot(0);
  return account == nullptr ? std::string() : std::string(engine::Text(account->key.customerNo));
}

bool EngineOrderServices::SubmitOrder(const transport::CGlobalStringList& fields) {
  return submission_.SubmitOrder(fields);
}

void EngineOrderServices::LogUserAction(std::string_view text) {
  // Copied into a std::string because a string_view need not end in a null character, and
  // WriteLogLine is given c_str().
  transport::WriteLogLine(transport::kLogNote, std::string(text).c_str());
}

}  // namespace tradeviews
