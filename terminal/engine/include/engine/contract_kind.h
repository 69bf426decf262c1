// What kind of contract a contract's trade class names. The contract rows
// and every row copied from them (orders, trades, positions) carry the class
// in szTradeClass; read it only through KindOf.
#pragma once

#include <string_view>

namespace engine {

inline constexpr std::string_view kFuturesClass = "0";
inline constexpr std::string_view kOptionClass = "1";

enum class ContractKind {
  kFutures,  // the futures class, or no class at all
  kOption,
  kOther,  // a class the terminal does not know
};

inline ContractKind KindOf(std::string_view tradeClass) {
  if (tradeClass.empty() || tradeClass == kFuturesClass) return ContractKind::kFutures;
  return tradeClass == kOptionClass ? ContractKind::kOption : ContractKind::kOther;
}

}  // namespace engine
