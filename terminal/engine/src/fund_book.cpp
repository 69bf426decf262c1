#include "fund_book.h"

#include <algorithm>
#include <cstring>

#include "engine/money.h"
#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::FieldIn;

std::string_view AccountOf(std::span<const std::uint8_t> row) {
  return FieldIn(row, &PositionSummaryRow::szTradeAccount);
}

// A money field of a summary row in cents: "-" and an empty field count 0.
template <std::size_t Width>
std::int64_t FieldCents(std::span<const std::uint8_t> row, const char (PositionSummaryRow::*member)[Width]) {
  return row_field_detail::ReadMoneyCents(FieldIn(row, member));
}

OptionValueSums AmountsOf(std::int64_t floatingProfit, std::int64_t marketValue, std::int64_t inTheMoney) {
  return {.floatingProfit = CentsAmount(floatingProfit),
          .marketValue = CentsAmount(marketValue),
          .inTheMoney = CentsAmount(inTheMoney)};
}

}  // namespace

FundBook::FundBook() : fundRows_(sizeof(FundRow), {KeyFieldOf(&FundRow::szTradeAccount)}) {}

void FundBook::Cents::Add(const Cents& other, int sign) {
  floatingProfit += sign * other.floatingProfit;
  marketValue += sign * other.marketValue;
  inTheMoney += sign * other.inTheMoney;
}

std::optional<std::uint32_t> FundBook::FindFund(const EngineTable& funds, std::string_view account) {
  const std::string_view key[] = {account};
  return fundRows_.Find(funds, key);
}

OptionValueSums FundBook::ValuesOf(const EngineTable& summary, std::string_view account) {
  Follow(summary);
  const auto found = values_.find(account);
  if (found == values_.end()) return {};
  const Cents& sums = found->second;
  return AmountsOf(sums.floatingProfit, sums.marketValue, sums.inTheMoney);
}

void FundBook::Rewrite(EngineTable& summary, std::uint32_t index, const PositionSummaryRow& row) {
  Follow(summary);
  const std::span<const std::uint8_t> held = summary.GetValue(index);
  if (held.size() < sizeof(PositionSummaryRow)) return;
  const std::span<const std::uint8_t> written = RowBytes(row);
  if (AccountOf(held) == AccountOf(written)) {
    // The row's own change, with one lookup of its account.
    Cents change = CentsOf(written);
    change.Add(CentsOf(held), -1);
    AccountSum(values_, AccountOf(written)).Add(change, 1);
  } else {
    Count(values_, held, -1);
    Count(values_, written, 1);
  }
  std::memcpy(summary.GetDataPtr(index), &row, sizeof row);
}

bool FundBook::Append(EngineTable& summary, const PositionSummaryRow& row) {
  Follow(summary);
  if (!typed_rows::AppendRow(summary, row)) return false;
  Follow(summary);
  return true;
}

void FundBook::Remove(EngineTable& summary, std::uint32_t index) {
  Follow(summary);
  const std::span<const std::uint8_t> held = summary.GetValue(index);
  if (held.data() == nullptr) return;
  Count(values_, held, -1);
  summary.RemoveEntry(index);
  seen_.ReadAll(summary);
}

bool FundBook::Resum(const EngineTable& summary) {
  Follow(summary);
  AccountCents fresh = SumAfresh(summary);
  const auto within = [](const AccountCents& some, const AccountCents& other) {
    return std::ranges::all_of(some, [&](const auto& account) {
      const auto found = other.find(account.first);
      return (found == other.end() ? Cents{} : found->second) == account.second;
    });
  };
  const bool same = within(values_, fresh) && within(fresh, values_);
  values_ = std::move(fresh);
  return same;
}

void FundBook::Forget() {
  fundRows_.Forget();
  seen_.Forget();
  values_.clear();
}

FundBook::Cents FundBook::CentsOf(std::span<const std::uint8_t> row) {
  return {.floatingProfit = FieldCents(row, &PositionSummaryRow::szProfitAndLoss_CC),
          .marketValue = FieldCents(row, &PositionSummaryRow::szOptionMarketValue),
          .inTheMoney = FieldCents(row, &PositionSummaryRow::szFLOATINGMARGIN)};
}

FundBook::Cents& FundBook::AccountSum(AccountCents& sums, std::string_view account) {
  auto found = sums.find(account);
  if (found == sums.end()) found = sums.emplace(account, Cents{}).first;
  return found->second;
}

void FundBook::Count(AccountCents& sums, std::span<const std::uint8_t> row, int sign) {
  if (row.size() < sizeof(PositionSummaryRow)) return;
  AccountSum(sums, AccountOf(row)).Add(CentsOf(row), sign);
}

FundBook::AccountCents FundBook::SumAfresh(const EngineTable& summary) {
  AccountCents sums;
  summary.ForEach([&](std::uint32_t, std::span<const std::uint8_t> row) { Count(sums, row, 1); });
  return sums;
}

void FundBook::Follow(const EngineTable& summary) {
  if (!seen_.InPlace(summary)) {
    values_.clear();
    seen_.Forget();
  }
  for (std::uint32_t index = seen_.Count(); index < summary.GetCount(); ++index)
    Count(values_, summary.GetValue(index), 1);
  seen_.ReadAll(summary);
}

}  // namespace engine
