/*
 * Small lookups over contract rows: a contract's price decimals from its minimum price step, an
 * option's underlying contract code, the exercise instruction an exchange allows, and a contract
 * search of the engine's index made under the engine lock.
 */
#include "engine/reference_rows.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "contract_index.h"
#include "engine/operation_engine_base.h"
#include "typed_rows.h"

namespace engine {

int PriceDecimalsOf(const ContractRow& contract) { return PriceDecimals(ReadNumber(contract.szMinPriceStep)); }

std::string UnderlyingContractOf(const ContractRow& option) {
  // An option row that names its underlying gives that code. Otherwise the code is the variety
  // code followed by the account-day text, so "m" and "2409" give "m2409".
  if (const std::string_view named = Text(option.szUnderlyingCode); !named.empty()) return std::string(named);
  return std::string(Text(option.szVarietyCode)).append(Text(option.szAccountDay));
}

std::string_view ExerciseInstructionFor(std::string_view exchangeAbbr) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kInstructions{{
      {"sfe", exercise_instruction::kExerciseOnly},
      {"dce", exercise_instruction::kExerciseOnly},
      {"czce", exercise_instruction::kBoth},
      {"cffex", exercise_instruction::kAbandonOnly},
  }};
  for (const auto& [abbr, instruction] : kInstructions) {
    if (abbr == exchangeAbbr) return instruction;
  }
  // Any abbreviation not in the table gets an empty view, and so does one spelt in another letter
  // case.
  return {};
}

bool COperationEngineBase::FindContract(std::string_view exchangeCode, std::string_view contractCode,
                                        ContractRow& contract) const {
  // Held so that the contract index is not read while another holder of lock_ works on it.
  std::lock_guard guard(lock_);
  return contracts_->Find(exchangeCode, contractCode, contract);
}

}  // namespace engine
