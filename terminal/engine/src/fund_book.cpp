#include "fund_book.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/money.h"
#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "position_rows.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::FieldIn;

std::string_view AccountOf(std::span<const std::uint8_t> row) {
  return FieldIn(row, &PositionSummaryRow::szTradeAccount);
}

// Whether two rows count in the same account's values and for the same
// contract.
bool SameHolder(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return AccountOf(a) == AccountOf(b) &&
         FieldIn(a, &PositionSummaryRow::szExchangeCode) == FieldIn(b, &PositionSummaryRow::szExchangeCode) &&
         FieldIn(a, &PositionSummaryRow::szContractCode) == FieldIn(b, &PositionSummaryRow::szContractCode);
}

// A money field of a summary row in cents: "-" and an empty field count 0.
template <std::size_t Width>
std::int64_t FieldCents(std::span<const std::uint8_t> row, const char (PositionSummaryRow::*member)[Width]) {
  return row_field_detail::ReadMoneyCents(FieldIn(row, member));
}

// The entry of `key`, made with a value of 0 when there is none.
template <typename Map>
typename Map::mapped_type& EntryOf(Map& map, std::string_view key) {
  auto found = map.find(key);
  if (found == map.end()) found = map.emplace(key, typename Map::mapped_type{}).first;
  return found->second;
}

}  // namespace

FundBook::FundBook(EngineTable& funds, EngineTable& summary, ChangeSink& changes, const EngineLock& lock)
    : funds_(funds),
      summary_(summary),
      changes_(changes),
      lock_(lock),
      fundRows_(sizeof(FundRow), {KeyFieldOf(&FundRow::szTradeAccount)}) {}

void FundBook::Cents::Add(const Cents& other, int sign) {
  floatingProfit += sign * other.floatingProfit;
  marketValue += sign * other.marketValue;
  sellersFloatingMargin += sign * other.sellersFloatingMargin;
}

bool FundBook::Change(std::string_view account, const Edit& edit, bool deliverAtOnce) {
  const std::optional<std::uint32_t> index = FindFund(account);
  if (!index) return false;
  ChangeAt(*index, edit, deliverAtOnce);
  return true;
}

void FundBook::ChangeEach(const Edit& edit, bool deliverAtOnce) {
  for (std::uint32_t index = 0; index < funds_.GetCount(); ++index) ChangeAt(index, edit, deliverAtOnce);
}

void FundBook::RebuildEach(const Edit& edit) {
  for (std::uint32_t index = 0; index < funds_.GetCount(); ++index) Store(index, edit);
}

std::optional<FundRow> FundBook::Of(std::string_view account) {
  const std::optional<std::uint32_t> index = FindFund(account);
  return index ? typed_rows::RowAt<FundRow>(funds_, *index) : std::nullopt;
}

void FundBook::Revalue(fund_balances::FundMoney& fund) {
  fund_balances::Revalue(fund, ValuesOf(Text(fund.Row().szTradeAccount)), FloatingProfitCounts());
}

OptionValueSums FundBook::ValuesOf(std::string_view account) {
  Follow();
  const auto found = totals_.values.find(account);
  if (found == totals_.values.end()) return {};
  const Cents& sums = found->second;
  return {.floatingProfit = CentsAmount(sums.floatingProfit),
          .marketValue = CentsAmount(sums.marketValue),
          .sellersFloatingMargin = CentsAmount(sums.sellersFloatingMargin)};
}

bool FundBook::Holds(std::string_view exchangeCode, std::string_view contractCode) {
  Follow();
  const auto found = totals_.contractRows.find(ContractKeyOf(exchangeCode, contractCode));
  return found != totals_.contractRows.end() && found->second > 0;
}

void FundBook::RewriteSummary(std::uint32_t index, const PositionSummaryRow& row) {
  Follow();
  const std::span<const std::uint8_t> held = summary_.GetValue(index);
  if (held.size() < sizeof(PositionSummaryRow)) return;
  const std::span<const std::uint8_t> written = RowBytes(row);
  if (SameHolder(held, written)) {
    // The row's own change: one lookup of its account, its contract still
    // held, and only the fields whose texts changed read.
    EntryOf(totals_.values, AccountOf(written)).Add(ChangeOf(held, written), 1);
  } else {
    Count(totals_, held, -1);
    Count(totals_, written, 1);
  }
  std::memcpy(summary_.GetDataPtr(index), &row, sizeof row);
}

bool FundBook::AppendSummary(const PositionSummaryRow& row) {
  Follow();
  if (!typed_rows::AppendRow(summary_, row)) return false;
  Follow();
  return true;
}

void FundBook::RemoveSummary(std::uint32_t index) {
  Follow();
  const std::span<const std::uint8_t> held = summary_.GetValue(index);
  if (held.data() == nullptr) return;
  Count(totals_, held, -1);
  summary_.RemoveEntry(index);
  seen_.ReadAll(summary_);
}

bool FundBook::Resum() {
  Follow();
  Totals fresh = SumAfresh();
  const auto within = [](const ByKey<Cents>& some, const ByKey<Cents>& other) {
    return std::ranges::all_of(some, [&](const auto& account) {
      const auto found = other.find(account.first);
      return (found == other.end() ? Cents{} : found->second) == account.second;
    });
  };
  const bool same = within(totals_.values, fresh.values) && within(fresh.values, totals_.values);
  totals_ = std::move(fresh);
  return same;
}

void FundBook::Forget() {
  CheckLocked();
  fundRows_.Forget();
  seen_.Forget();
  totals_ = {};
}

FundBook::Cents FundBook::ChangeOf(std::span<const std::uint8_t> held, std::span<const std::uint8_t> written) {
  const auto change = [&](const auto member) -> std::int64_t {
    if (FieldIn(held, member) == FieldIn(written, member)) return 0;
    return FieldCents(written, member) - FieldCents(held, member);
  };
  return {.floatingProfit = change(&PositionSummaryRow::szProfitAndLoss_CC),
          .marketValue = change(&PositionSummaryRow::szOptionMarketValue),
          .sellersFloatingMargin = change(&PositionSummaryRow::szFLOATINGMARGIN)};
}

FundBook::Cents FundBook::CentsOf(std::span<const std::uint8_t> row) {
  return {.floatingProfit = FieldCents(row, &PositionSummaryRow::szProfitAndLoss_CC),
          .marketValue = FieldCents(row, &PositionSummaryRow::szOptionMarketValue),
          .sellersFloatingMargin = FieldCents(row, &PositionSummaryRow::szFLOATINGMARGIN)};
}

const std::string& FundBook::ContractKeyOf(std::string_view exchangeCode, std::string_view contractCode) {
  contractKey_.clear();
  position_rows::AppendContractKey(contractKey_, exchangeCode, contractCode);
  return contractKey_;
}

const std::string& FundBook::ContractKeyOf(std::span<const std::uint8_t> row) {
  return ContractKeyOf(FieldIn(row, &PositionSummaryRow::szExchangeCode),
                       FieldIn(row, &PositionSummaryRow::szContractCode));
}

void FundBook::Count(Totals& totals, std::span<const std::uint8_t> row, int sign) {
  if (row.size() < sizeof(PositionSummaryRow)) return;
  EntryOf(totals.values, AccountOf(row)).Add(CentsOf(row), sign);
  EntryOf(totals.contractRows, ContractKeyOf(row)) += sign;
}

std::optional<std::uint32_t> FundBook::FindFund(std::string_view account) {
  CheckLocked();
  const std::string_view key[] = {account};
  return fundRows_.Find(funds_, key);
}

void FundBook::ChangeAt(std::uint32_t index, const Edit& edit, bool deliverAtOnce) {
  if (const std::optional<FundRow> stored = Store(index, edit)) {
    changes_.RaiseChange(fund_balances::Change(*stored), deliverAtOnce);
  }
}

std::optional<FundRow> FundBook::Store(std::uint32_t index, const Edit& edit) {
  CheckLocked();
  std::optional<FundRow> fund = typed_rows::RowAt<FundRow>(funds_, index);
  if (!fund) return std::nullopt;
  fund_balances::FundMoney money(*fund);
  edit(money);
  fund_balances::Store(funds_, index, money);
  return fund;
}

FundBook::Totals FundBook::SumAfresh() {
  Totals totals;
  summary_.ForEach([&](std::uint32_t, std::span<const std::uint8_t> row) { Count(totals, row, 1); });
  return totals;
}

void FundBook::Follow() {
  CheckLocked();
  if (!seen_.InPlace(summary_)) {
    totals_ = {};
    seen_.Forget();
  }
  for (std::uint32_t index = seen_.Count(); index < summary_.GetCount(); ++index) {
    Count(totals_, summary_.GetValue(index), 1);
  }
  seen_.ReadAll(summary_);
}

void FundBook::CheckLocked() const {
  assert(lock_.HeldByThisThread() && "the fund book is used under the engine lock");
}

}  // namespace engine
