#include "priced_contracts.h"

#include <span>

#include "engine/money.h"
#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "position_rows.h"
#include "typed_rows.h"

namespace engine {
namespace {

// The exchange and contract of a row of the contracts to price, each closed
// by a zero byte; read in place.
bool PriceKeyOf(std::span<const std::uint8_t> entry, std::string& key) {
  if (entry.size() < sizeof(PriceContractRow)) return false;
  position_rows::AppendContractKey(key, typed_rows::FieldIn(entry, &PriceContractRow::szExchangeCode),
                                   typed_rows::FieldIn(entry, &PriceContractRow::szContractCode));
  return true;
}

}  // namespace

PricedContracts::PricedContracts(EngineTable& prices) : prices_(prices), ids_(PriceKeyOf) {}

std::optional<std::uint32_t> PricedContracts::Find(std::string_view exchangeCode, std::string_view contractCode) {
  key_.clear();
  position_rows::AppendContractKey(key_, exchangeCode, contractCode);
  return ids_.Find(prices_, key_);
}

void PricedContracts::List(std::string_view exchangeCode, std::string_view contractCode, double lastPrice,
                           int priceDecimals) {
  if (Find(exchangeCode, contractCode)) return;
  PriceContractRow row{};
  SetText(row.szExchangeCode, exchangeCode);
  SetText(row.szContractCode, contractCode);
  // A price asked of the back end serves the next lookup too.
  if (!IsNoPrice(lastPrice)) SetPrice(row.szNewPrice, lastPrice, priceDecimals);
  typed_rows::AppendRow(prices_, row);
}

void PricedContracts::Remove(std::string_view exchangeCode, std::string_view contractCode) {
  const std::optional<std::uint32_t> index = Find(exchangeCode, contractCode);
  if (!index) return;
  prices_.RemoveEntry(*index);
  ids_.Removed(key_);
}

}  // namespace engine
