/*
 * Checks that KindOf maps a trade class text to a contract kind: empty and "0" are futures, "1" is
 * an option, and any other text, multi-digit ones included, is another kind.
 */
#include "engine/contract_kind.h"

#include <gtest/gtest.h>

namespace {

using engine::ContractKind;

TEST(ContractKind, TheTradeClassNamesFuturesAnOptionOrAKindNotKnown) {
  const struct {
    const char* tradeClass;
    ContractKind kind;
  } cases[] = {
      {"", ContractKind::kFutures}, {"0", ContractKind::kFutures}, {"1", ContractKind::kOption},
      {"2", ContractKind::kOther},  {"10", ContractKind::kOther},
  };
  // The class is printed in quotes, so a failing empty case shows plainly.
  for (const auto& c : cases) EXPECT_EQ(engine::KindOf(c.tradeClass), c.kind) << '"' << c.tradeClass << '"';
}

}  // namespace
