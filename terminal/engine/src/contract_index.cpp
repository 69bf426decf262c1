/*
 * Finds contract rows by exchange and contract code through a KeyedRows index kept beside the
 * contract table.
 */
#include "contract_index.h"

#include <optional>

#include "typed_rows.h"

namespace engine {

ContractIndex::ContractIndex(const EngineTable& contracts)
    : contracts_(contracts),
      rows_(sizeof(ContractRow), {KeyFieldOf(&ContractRow::szExchangeCode), KeyFieldOf(&ContractRow::szContractCode)}) {
}

bool ContractIndex::Find(std::string_view exchangeCode, std::string_view contractCode, ContractRow& contract) {
  const std::string_view key[] = {exchangeCode, contractCode};
  const std::optional<std::uint32_t> index = rows_.Find(contracts_, key);
  if (!index) return false;
  // The index yields a row position, and the row is copied out of the table's bytes at that
  // position.
  contract = *RowFromBytes<ContractRow>(contracts_.GetValue(*index));
  return true;
}

}  // namespace engine
