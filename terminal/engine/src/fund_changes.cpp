// The fund rows once loaded: the one way each is found, changed, stored and
// told to the GUI, and the value of each account's positions that its funds
// take.
#include <mutex>

#include "engine/operation_engine_base.h"
#include "fund_balances.h"
#include "fund_book.h"
#include "typed_rows.h"

namespace engine {

// Finds the account's fund row under the engine lock and hands its index to ChangeFundAt; false,
// with nothing stored or raised, when the account has none.
bool COperationEngineBase::ChangeFund(std::string_view account, const FundEdit& change, bool deliverAtOnce) {
  std::lock_guard guard(lock_);
  const std::optional<std::uint32_t> index = fundBook_->FindFund(TableAt(Table::kFunds), account);
  if (!index) return false;
  ChangeFundAt(*index, change, deliverAtOnce);
  return true;
}

// Reads the row at `index`, lets `change` edit its money, stores it and raises its record; an
// index with no readable row does nothing.
void COperationEngineBase::ChangeFundAt(std::uint32_t index, const FundEdit& change, bool deliverAtOnce) {
  std::lock_guard guard(lock_);
  EngineTable& funds = TableAt(Table::kFunds);
  std::optional<FundRow> fund = typed_rows::RowAt<FundRow>(funds, index);
  if (!fund) return;
  fund_balances::FundMoney money(*fund);
  change(money);
  fund_balances::Store(funds, index, money);
  RaiseChange(fund_balances::Change(*fund), deliverAtOnce);
}

// A copy read under the lock; nothing for an account with no fund row.
std::optional<FundRow> COperationEngineBase::FundOf(std::string_view account) const {
  std::lock_guard guard(lock_);
  const EngineTable& funds = TableAt(Table::kFunds);
  const std::optional<std::uint32_t> index = fundBook_->FindFund(funds, account);
  return index ? typed_rows::RowAt<FundRow>(funds, *index) : std::nullopt;
}

// Takes no lock itself; SumOptionValues locks while it reads the sums.
void COperationEngineBase::RevalueFund(fund_balances::FundMoney& fund) const {
  fund_balances::Revalue(fund, SumOptionValues(Text(fund.Row().szTradeAccount)), FloatingProfitCounts());
}

OptionValueSums COperationEngineBase::SumOptionValues(std::string_view account) const {
  std::lock_guard guard(lock_);
  return fundBook_->ValuesOf(TableAt(Table::kPositionSummary), account);
}

}  // namespace engine
