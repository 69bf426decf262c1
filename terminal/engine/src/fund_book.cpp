/*
 * Keeps the engine's fund rows and what they take from the position-summary table. Fund rows are
 * found by account through a KeyedRows index, edited through fund_balances::FundMoney, stored and,
 * except in a rebuild, raised to the change sink. Summary rows are found by their whole position
 * key through KeyedIds, while per-account cents and per-contract row counts follow the table.
 * FollowSums adds the rows appended since SeenRows last looked, and sums afresh when the table no
 * longer sits as seen. Writes in place and removals go through RewriteSummary and RemoveSummary,
 * so the sums and the index move with the row.
 */
#include "fund_book.h"

#include <algorithm>
#include <cassert>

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

// Whether two rows are of the same position, by which a summary row is
// found.
bool SamePosition(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return SameHolder(a, b) && FieldIn(a, &PositionSummaryRow::szFlagBS) == FieldIn(b, &PositionSummaryRow::szFlagBS) &&
         FieldIn(a, &PositionSummaryRow::szSeatCode) == FieldIn(b, &PositionSummaryRow::szSeatCode) &&
         FieldIn(a, &PositionSummaryRow::szMapCode) == FieldIn(b, &PositionSummaryRow::szMapCode) &&
         FieldIn(a, &PositionSummaryRow::szFlagSH) == FieldIn(b, &PositionSummaryRow::szFlagSH);
}

// A money field of a summary row in cents: "-" and an empty field count 0.
template <std::size_t Width>
std::int64_t FieldCents(std::span<const std::uint8_t> row, const char (PositionSummaryRow::*member)[Width]) {
  return row_field_detail::ReadMoneyCents(FieldIn(row, member));
}

// The key of a summary row: its position's texts, each closed by a zero
// byte, which no field text holds.
void AppendSummaryKey(std::string& key, std::string_view account, std::string_view exchangeCode,
                      std::string_view seatCode, std::string_view tradeCode, std::string_view contractCode,
                      std::string_view hedge, std::string_view buySell) {
  // The texts go in the order SummaryKeyOf passes them (map code as trade code, SH flag as hedge,
  // BS flag as buy-sell), so a key built from a PositionKey matches the one read from its row; the
  // closing zero keeps "AB" then "C" apart from "A" then "BC".
  for (const std::string_view text : {account, exchangeCode, seatCode, tradeCode, contractCode, hedge, buySell}) {
    key.append(text).push_back('\0');
  }
}

// The same read in place from a summary row.
bool SummaryKeyOf(std::span<const std::uint8_t> row, std::string& key) {
  // A row too short to hold the struct gets no key, and KeyedIds then leaves it out of its index.
  if (row.size() < sizeof(PositionSummaryRow)) return false;
  AppendSummaryKey(key, AccountOf(row), FieldIn(row, &PositionSummaryRow::szExchangeCode),
                   FieldIn(row, &PositionSummaryRow::szSeatCode), FieldIn(row, &PositionSummaryRow::szMapCode),
                   FieldIn(row, &PositionSummaryRow::szContractCode), FieldIn(row, &PositionSummaryRow::szFlagSH),
                   FieldIn(row, &PositionSummaryRow::szFlagBS));
  return true;
}

// The entry of `key`, made with a value of 0 when there is none.
template <typename Map>
typename Map::mapped_type& EntryOf(Map& map, std::string_view key) {
  auto found = map.find(key);
  // A missing key is inserted with a zero value, so a first Add or += starts from nothing.
  if (found == map.end()) found = map.emplace(key, typename Map::mapped_type{}).first;
  return found->second;
}

}  // namespace

// The fund rows are keyed by the trade account alone, matching the one-text key FindFund passes;
// the summary rows are keyed by the whole position key that SummaryKeyOf builds.
FundBook::FundBook(EngineTable& funds, EngineTable& summary, ChangeSink& changes, const EngineLock& lock)
    : funds_(funds),
      summary_(summary),
      changes_(changes),
      lock_(lock),
      fundRows_(sizeof(FundRow), {KeyFieldOf(&FundRow::szTradeAccount)}),
      summaryRows_(SummaryKeyOf) {}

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

// The sums are brought up to the table first; an account with no summary rows gets all-zero
// values.
OptionValueSums FundBook::ValuesOf(std::string_view account) {
  FollowSums();
  const auto found = totals_.values.find(account);
  if (found == totals_.values.end()) return {};
  const Cents& sums = found->second;
  return {.floatingProfit = CentsAmount(sums.floatingProfit),
          .marketValue = CentsAmount(sums.marketValue),
          .sellersFloatingMargin = CentsAmount(sums.sellersFloatingMargin)};
}

bool FundBook::Holds(std::string_view exchangeCode, std::string_view contractCode) {
  FollowSums();
  const auto found = totals_.contractRows.find(ContractKeyOf(exchangeCode, contractCode));
  // A contract whose rows were all taken out keeps its entry at zero, hence the test above zero: a
  // row counted +1 and removed -1 leaves 0 and answers false.
  return found != totals_.contractRows.end() && found->second > 0;
}

std::optional<std::uint32_t> FundBook::FindSummary(const PositionKey& position) {
  CheckLocked();
  summaryKey_.clear();
  AppendSummaryKey(summaryKey_, position.account, position.exchangeCode, position.seatCode, position.tradeCode,
                   position.contractCode, position.hedge, position.buySell);
  return summaryRows_.Find(summary_, summaryKey_);
}

void FundBook::RewriteSummary(std::uint32_t index, const PositionSummaryRow& row) {
  // The sums must already count the held row before its contribution is taken out, or a row
  // appended since the last look would be subtracted before it was ever added.
  FollowSums();
  const std::span<const std::uint8_t> held = summary_.GetValue(index);
  if (held.size() < sizeof(PositionSummaryRow)) return;
  const std::span<const std::uint8_t> written = RowBytes(row);
  if (SameHolder(held, written)) {
    // The row's own change: one lookup of its account, its contract still
    // held, and only the fields whose texts changed read.
    EntryOf(totals_.values, AccountOf(written)).Add(ChangeOf(held, written), 1);
  } else {
    // A change of account or contract moves the whole row: with held account A written as account
    // B, A loses the held row's cents, B gains the written row's, and the contract counts shift
    // the same way.
    Count(totals_, held, -1);
    Count(totals_, written, 1);
  }
  // The rows are found by their positions: a row written over with another
  // position's has them read afresh.
  if (!SamePosition(held, written)) summaryRows_.Forget();
  // Stored only after the counting, which reads the held bytes; the row keeps its index.
  typed_rows::StoreRow(summary_, index, row);
}

bool FundBook::AppendSummary(const PositionSummaryRow& row) {
  FollowSums();
  // The first follow counts rows appended by others; the second counts the new row, which now lies
  // past seen_'s count.
  if (!typed_rows::AppendRow(summary_, row)) return false;
  FollowSums();
  return true;
}

void FundBook::RemoveSummary(std::uint32_t index) {
  FollowSums();
  const std::span<const std::uint8_t> held = summary_.GetValue(index);
  if (held.data() == nullptr) return;
  Count(totals_, held, -1);
  summaryKey_.clear();
  // The contribution and the key are both taken before RemoveEntry, while the held bytes are still
  // the row's.
  const bool keyed = SummaryKeyOf(held, summaryKey_);
  summary_.RemoveEntry(index);
  if (keyed) summaryRows_.Removed(summaryKey_);
  // Recording the table after the removal keeps the next FollowSums from summing afresh for a
  // change it has already taken in.
  seen_.ReadAll(summary_);
}

bool FundBook::Resum() {
  FollowSums();
  Totals fresh = SumAfresh();
  const auto within = [](const StringMap<Cents>& some, const StringMap<Cents>& other) {
    return std::ranges::all_of(some, [&](const auto& account) {
      const auto found = other.find(account.first);
      // A missing account counts as all-zero sums, so an account kept at zero matches one the
      // fresh sum never made; checking both directions catches a nonzero account on either side
      // only.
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
  summaryRows_.Forget();
  seen_.Forget();
  // Emptying the totals together with seen_ leaves the next FollowSums counting the summary from
  // its start, as when it finds the table moved.
  totals_ = {};
}

void FundBook::Follow() {
  FollowSums();
  summaryRows_.Follow(summary_);
}

FundBook::Cents FundBook::ChangeOf(std::span<const std::uint8_t> held, std::span<const std::uint8_t> written) {
  const auto change = [&](const auto member) -> std::int64_t {
    // Equal texts need no parse; a changed field gives the new cents less the old: "100.50" over
    // "100.25" gives 25, and "12.00" over "-" gives 1200.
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
  // Rows too short for the struct add nothing on any path that counts, so adding and taking out
  // stay balanced.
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

void FundBook::FollowSums() {
  CheckLocked();
  if (!seen_.InPlace(summary_)) {
    totals_ = {};
    seen_.Forget();
  }
  // Only rows past seen_'s count are new: with 10 rows seen and 12 in the table, rows 10 and 11
  // are added.
  for (std::uint32_t index = seen_.Count(); index < summary_.GetCount(); ++index) {
    Count(totals_, summary_.GetValue(index), 1);
  }
  seen_.ReadAll(summary_);
}

void FundBook::CheckLocked() const {
  assert(lock_.HeldByThisThread() && "the fund book is used under the engine lock");
}

}  // namespace engine
