// The idle refresh of last prices: the contracts held are priced in
// batches, each position's floating profit and option values follow, then
// every fund row; the GUI hears of it at the next batch close.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/operation_engine_base.h"
#include "fund_balances.h"
#include "fund_book.h"
#include "platform/separated_fields.h"
#include "priced_contracts.h"
#include "typed_rows.h"

namespace engine {
namespace {

// A batch of at most this many contracts goes into one last-price query,
// within a list text of at most kListTextSize bytes with its terminator.
constexpr std::size_t kMaxBatchContracts = 100;
constexpr std::size_t kListTextSize = 1024;

std::string ItemOf(const PriceContractRow& row) { return ListItem(Text(row.szExchangeCode), Text(row.szContractCode)); }

// The end of the batch that starts at `first`: it ends early where the next
// contract would not fit the list text, and holds at least one contract.
std::size_t BatchEnd(const std::vector<PriceContractRow>& rows, std::size_t first) {
  std::size_t length = ItemOf(rows[first]).size();
  std::size_t end = first + 1;
  while (end < rows.size() && end - first < kMaxBatchContracts) {
    length += ItemOf(rows[end]).size();
    if (length >= kListTextSize) break;
    ++end;
  }
  return end;
}

// Item k of the answer, counted from 1, kept to the contract's decimals; a
// missing item is 0.
std::string PriceOf(const std::string& answer, int item, int decimals) {
  return PriceText(row_field_detail::ReadNumber(platform::FieldValue(answer, item, kPriceItemEnd)), decimals);
}

bool SameContract(const OptionParamsRow& a, const OptionParamsRow& b) {
  return Text(a.szExchangeCode) == Text(b.szExchangeCode) && Text(a.szContractCode) == Text(b.szContractCode);
}

}  // namespace

void COperationEngineBase::ForgetMovedOptionParams() {
  std::vector<OptionParamsRow> held;
  {
    std::lock_guard guard(lock_);
    held = optionParams_;
  }
  // The underlying each option is priced on, when the exchanges list it:
  // each asked once, item k of the answer pricing underlying k.
  std::vector<std::string> underlyings;
  std::vector<std::optional<std::size_t>> underlyingOf;
  for (const OptionParamsRow& params : held) {
    std::optional<std::size_t> item;
    ContractRow option{};
    ContractRow underlying{};
    const std::string_view exchangeCode = Text(params.szExchangeCode);
    if (FindContract(exchangeCode, Text(params.szContractCode), option) &&
        FindContract(exchangeCode, UnderlyingContractOf(option), underlying)) {
      const std::string listed = ListItem(exchangeCode, Text(underlying.szContractCode));
      item = static_cast<std::size_t>(std::ranges::find(underlyings, listed) - underlyings.begin());
      if (*item == underlyings.size()) underlyings.push_back(listed);
    }
    underlyingOf.push_back(item);
  }
  if (underlyings.empty()) return;
  std::string list;
  for (const std::string& item : underlyings) list.append(item);
  std::string answer;
  if (!QueryLastPrice(list, answer)) return;

  std::vector<OptionParamsRow> moved;
  for (std::size_t index = 0; index < held.size(); ++index) {
    if (!underlyingOf[index]) continue;
    const int item = static_cast<int>(*underlyingOf[index]) + 1;
    const double last =
        Round(row_field_detail::ReadNumber(platform::FieldValue(answer, item, kPriceItemEnd)), kLastPriceRounding);
    if (!IsNoPrice(last) && last != Round(ReadNumber(held[index].szUnderlyingPrice), kLastPriceRounding)) {
      moved.push_back(held[index]);
    }
  }
  std::lock_guard guard(lock_);
  std::erase_if(optionParams_, [&](const OptionParamsRow& params) {
    return std::ranges::any_of(moved, [&](const OptionParamsRow& gone) { return SameContract(params, gone); });
  });
}

void COperationEngineBase::RefreshPrices() {
  ForgetMovedOptionParams();
  std::vector<PriceContractRow> contracts;
  {
    std::lock_guard guard(lock_);
    contracts = typed_rows::AllRows<PriceContractRow>(TableAt(Table::kPriceContracts));
  }
  if (contracts.empty()) return;

  // The back end and the quote fallback are asked without the lock; the
  // contracts answered are valued at their prices, each summary row once.
  std::vector<PriceContractRow> answered;
  for (std::size_t first = 0; first < contracts.size();) {
    const std::size_t end = BatchEnd(contracts, first);
    std::string list;
    for (std::size_t index = first; index < end; ++index) list.append(ItemOf(contracts[index]));
    std::string answer;
    if (QueryLastPrice(list, answer)) {
      const std::span<PriceContractRow> batch(contracts.begin() + static_cast<std::ptrdiff_t>(first),
                                              contracts.begin() + static_cast<std::ptrdiff_t>(end));
      for (std::size_t item = 0; item < batch.size(); ++item) {
        ContractRow contract{};
        FindContract(Text(batch[item].szExchangeCode), Text(batch[item].szContractCode), contract);
        SetText(batch[item].szNewPrice, PriceOf(answer, static_cast<int>(item) + 1, PriceDecimalsOf(contract)));
      }
      {
        // Into the rows of the same contracts that the table holds now.
        std::lock_guard guard(lock_);
        EngineTable& prices = TableAt(Table::kPriceContracts);
        for (const PriceContractRow& priced : batch) {
          const std::optional<std::uint32_t> index =
              pricedContracts_->Find(Text(priced.szExchangeCode), Text(priced.szContractCode));
          if (!index) continue;
          PriceContractRow row = *typed_rows::RowAt<PriceContractRow>(prices, *index);
          SetText(row.szNewPrice, Text(priced.szNewPrice));
          typed_rows::StoreRow(prices, *index, row);
        }
      }
      answered.insert(answered.end(), batch.begin(), batch.end());
    }
    first = end;
  }
  ValueSummaryAt(TableAt(Table::kPositionSummary), answered);

  std::lock_guard guard(lock_);
  // The prices were asked without the lock: a reset or a download may have
  // emptied the tables meanwhile. Nothing left to price leaves the funds as
  // they are, as a refresh that started now would.
  if (TableAt(Table::kPriceContracts).GetCount() == 0) return;
  const EngineTable& summary = TableAt(Table::kPositionSummary);
  const int rowCount = static_cast<int>(summary.GetCount());
  for (std::uint32_t index = 0; index < summary.GetCount(); ++index) {
    AppendToChangeQueue(TableChangeRecord::RowChange(table_id::kPositionSummary, TableChangeRecord::kUpdate, rowCount,
                                                     static_cast<int>(index), summary.GetValue(index), 1));
    AppendToChangeQueue(
        TableChangeRecord::RowChange(table_id::kPositionSummary, TableChangeRecord::kUpdate, rowCount, -1, {}, 1));
  }
  // The refresh walks every row anyway: the values of the positions are
  // summed afresh, and the sums the fills kept must have come to the same.
  FundBook& funds = Funds();
  [[maybe_unused]] const bool inStep = funds.Resum();
  assert(inStep && "a write of the position summary did not keep the values of the positions");
  funds.ChangeEach(
      [&](fund_balances::FundMoney& fund) {
        using fund_balances::Money;
        const OptionValueSums positions = funds.ValuesOf(Text(fund.Row().szTradeAccount));
        const fund_balances::DayFigures day{.closingProfit = fund[Money::kClosingProfit],
                                            .fees = fund[Money::kFees],
                                            .totalFrozen = fund[Money::kTotalFrozen],
                                            .totalMargin = fund[Money::kTotalMargin]};
        fund_balances::WriteBalances(
            fund, fund_balances::ComputeBalances(fund, day, positions, funds.FloatingProfitCounts()), positions);
      },
      /*deliverAtOnce=*/false);
}

}  // namespace engine
