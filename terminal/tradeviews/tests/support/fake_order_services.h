// The order panels' services without an engine or a back end: a few
// contracts of the four exchanges, one logged-in customer, and every order
// handed over kept as its texts.
#pragma once

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tradeviews/model/order_entry.h"

namespace tradeviews::testing {

// One contract as the services see it: its code, the one-letter exchange id used in every look-up,
// the exchange code shown in names, its tick and its variety.
struct FakeContract {
  std::string code;
  std::string exchangeId;
  std::string exchangeCode;
  double tick;
  std::string variety;
};

class FakeOrderServices : public OrderPanelServices {
 public:
  // One contract per exchange id: A, B, C and F.
  std::vector<FakeContract> contracts = {
      {"cu2105", "A", "sfe", 10, "cu"},
      {"m2109", "B", "dce", 1, "m"},
      {"SR105", "C", "czce", 1, "SR"},
      {"IF2103", "F", "cffex", 0.2, "IF"},
  };
  // Only exchange A closes today's positions separately.
  std::set<std::string> closeTodayExchanges = {"A"};
  // The exchanges that take stop and take-profit orders (price types 3 to 6).
  std::set<std::string> stopOrderExchanges = {"B", "F"};
  std::vector<std::string> customers = {"10001"};
  std::string firstCustomer = "10001";
  // When set, the trade-code look-up fails with this text.
  std::string lookUpFailure;
  // The quantities every ClosableVolume call answers with.
  engine::QuantityRecord closable{};
  std::vector<std::vector<std::string>> submitted;
  std::vector<std::string> logged;
  std::vector<engine::QuantityRecord> quantityQueries;
  // Returned unchanged by BusyText.
  std::string busy;  // the engine downloads the account

  // Linear search by code; the first match wins, and an unknown code gives null.
  const FakeContract* Find(std::string_view code) const {
    for (const FakeContract& contract : contracts) {
      if (contract.code == code) return &contract;
    }
    return nullptr;
  }

  std::string BusyText() override { return busy; }
  // Replaces whatever rows held with one row per contract, and uses the code as the contract's
  // name too.
  bool QueryContracts(transport::CxDataSet& rows) override {
    rows = transport::CxDataSet();
    for (const FakeContract& contract : contracts) {
      engine::ReducedContractRow row{};
      engine::SetText(row.szExchangeCode, contract.exchangeId);
      engine::SetText(row.szContractCode, contract.code);
      engine::SetText(row.szContractName, contract.code);
      engine::SetText(row.szVarietyCode, contract.variety);
      engine::SetText(row.szVarietyName, contract.variety);
      // The tick goes in as the raw bytes of a double.
      std::memcpy(row.priceTick, &contract.tick, sizeof contract.tick);
      rows.AddEntry(nullptr, &row, sizeof row, 0);
    }
    return true;
  }
  bool ContractTradingCode(std::string_view customerNo, std::string_view contractCode, std::string_view,
                           client::ContractTradingCode& code, std::string& message) override {
    const FakeContract* contract = Find(contractCode);
    // A set failure text fails every look-up, even for a known contract. An unknown contract fails
    // with client::kNoTradeCodeText instead.
    if (!lookUpFailure.empty() || contract == nullptr) {
      message = lookUpFailure.empty() ? std::string(client::kNoTradeCodeText) : lookUpFailure;
      return false;
    }
    // Built from the exchange id, "S" plus the id, and "T" plus the customer number. For customer
    // 10001 on cu2105 that gives A, SA and T10001.
    code = {contract->exchangeId, "S" + contract->exchangeId, "T" + std::string(customerNo)};
    return true;
  }
  std::string ContractExchange(std::string_view contractCode) override {
    const FakeContract* contract = Find(contractCode);
    return contract == nullptr ? std::string() : contract->exchangeId;
  }
  // The first contract with that id decides the code; an unknown id gives an empty text.
  std::string ExchangeCode(std::string_view exchangeId) override {
    for (const FakeContract& contract : contracts) {
      if (contract.exchangeId == exchangeId) return contract.exchangeCode;
    }
    return {};
  }
  std::string ExchangeName(std::string_view exchangeId) override {
    const std::string code = ExchangeCode(exchangeId);
    // An unknown id is shown as the id itself; "A" becomes "sfe交易所".
    return code.empty() ? std::string(exchangeId) : code + "交易所";
  }
  bool PriceTypeSupported(std::string_view exchangeId, std::string_view priceType) override {
    // Types "0" and "1" are accepted on every exchange, and any other type only on B and F.
    return priceType == "0" || priceType == "1" || stopOrderExchanges.count(std::string(exchangeId)) != 0;
  }
  bool CloseTodaySupported(std::string_view exchangeId) override {
    // An empty id asks whether any exchange supports close today.
    return exchangeId.empty() ? !closeTodayExchanges.empty() : closeTodayExchanges.count(std::string(exchangeId)) != 0;
  }
  double PriceTick(std::string_view contractCode) override {
    const FakeContract* contract = Find(contractCode);
    // An unknown contract is given tick 1.
    return contract == nullptr ? 1 : contract->tick;
  }
  // As the engine checks: price and tick in thousandths.
  bool PriceOnTick(std::string_view contractCode, std::string_view price) override {
    const std::optional<double> value = engine::ParseNumber(price);
    // Both values become rounded thousandths. IF2103's tick 0.2 becomes 200, so "3000.4" (3000400)
    // is on tick while "3000.3" (remainder 100) is not. An unparsable price fails, and so does a
    // tick that rounds to zero.
    const long tick = std::lround(std::floor(PriceTick(contractCode) * 1000 + 0.5));
    return value && tick > 0 && std::lround(std::floor(*value * 1000 + 0.5)) % tick == 0;
  }
  // The query is recorded, then the answer is the set quantities. The query's bytes from
  // szTradeAccount up to the offset of usableMoney are copied back over them, so those fields stay
  // the query's own. The call always succeeds.
  bool ClosableVolume(engine::QuantityRecord& record, std::string&) override {
    quantityQueries.push_back(record);
    const engine::QuantityRecord query = record;
    record = closable;
    std::memcpy(record.szTradeAccount, query.szTradeAccount, offsetof(engine::QuantityRecord, usableMoney));
    return true;
  }
  std::vector<std::string> Customers() override { return customers; }
  std::string FirstCustomer() override { return firstCustomer; }
  // Each field is kept as its text and every order is accepted.
  bool SubmitOrder(const transport::CGlobalStringList& fields) override {
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < fields.GetCount(); ++i) texts.emplace_back(fields.GetAt(i));
    submitted.push_back(texts);
    return true;
  }
  void LogUserAction(std::string_view text) override { logged.emplace_back(text); }
};

}  // namespace tradeviews::testing
