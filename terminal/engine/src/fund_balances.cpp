/*
 * Does the money arithmetic of a fund row in whole cents. FundMoney reads each money field of the
 * row lazily through kPlaces, which lies in the order of the Money enum, and its Write puts back
 * only the fields that were set or changed. The free functions move paired fields by a sign or an
 * amount, or derive the available funds and equity from the row, the day's figures and the
 * positions. Store must come after those steps, since it calls Write and takes both risk degrees
 * from the written money before storing the row.
 */
#include "fund_balances.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "engine/table_catalogue.h"
#include "order_flags.h"
#include "typed_rows.h"

namespace engine::fund_balances {
namespace {

// Where each money field lies in the row, in the order of Money.
struct FieldPlace {
  // The field's byte offset in FundRow and its width, which is the char array's size.
  std::size_t offset;
  std::size_t width;
};
#define QUENTARA_FUND_FIELD(member) \
  FieldPlace { offsetof(FundRow, member), sizeof FundRow::member }
// The entries must stay in Money's order slot for slot, since Slot indexes this array by the
// enum's value; a field moved in one and not the other reads and writes the wrong text.
constexpr std::array<FieldPlace, kMoneyFieldCount> kPlaces{
    QUENTARA_FUND_FIELD(szDepositYesterday),  QUENTARA_FUND_FIELD(szBFreeze),
    QUENTARA_FUND_FIELD(szSFreeze),           QUENTARA_FUND_FIELD(szBCautionMoney),
    QUENTARA_FUND_FIELD(szSCautionMoney),     QUENTARA_FUND_FIELD(szUsableMoney),
    QUENTARA_FUND_FIELD(szDynamicRights),     QUENTARA_FUND_FIELD(szCommissionCharge),
    QUENTARA_FUND_FIELD(szProfitAndLoss),     QUENTARA_FUND_FIELD(szOffsetProfitAndLoss),
    QUENTARA_FUND_FIELD(szIOMoneyToday),      QUENTARA_FUND_FIELD(szFreezeCommissionCharge),
    QUENTARA_FUND_FIELD(szTotalFreeze),       QUENTARA_FUND_FIELD(szTotalCautionMoney),
    QUENTARA_FUND_FIELD(szCreditMoney),       QUENTARA_FUND_FIELD(szRoyaltyOut),
    QUENTARA_FUND_FIELD(szRoyaltyIn),         QUENTARA_FUND_FIELD(szFrozenRoyalty),
    QUENTARA_FUND_FIELD(szOptionMarketValue), QUENTARA_FUND_FIELD(szFLOATINGMARGIN),
};
#undef QUENTARA_FUND_FIELD

// What a floating result adds to the available funds.
double AvailableFloating(double floating, bool floatingProfitCounts) {
  // A floating profit of 50 adds 50 when it counts and 0 when it does not; a loss of -30 takes 30
  // away either way.
  return floatingProfitCounts ? floating : std::min(floating, 0.0);
}

// The risk degree as the fund row shows it: "%.4f" of the fraction.
void SetRiskDegree(char (&field)[16], double risk) {
  char text[64];
  // Written fixed with four decimals, so 0.25 becomes "0.2500"; if to_chars fails, "0.0000" is
  // written instead.
  const auto [end, error] = std::to_chars(std::begin(text), std::end(text), risk, std::chars_format::fixed, 4);
  SetText(field, error == std::errc() ? std::string_view(text, static_cast<std::size_t>(end - text)) : "0.0000");
}

}  // namespace

std::int64_t FundMoney::Cents(std::size_t slot) const {
  // The row is read only on the first use of a slot that was not set. held_ keeps what the row
  // held, so Write can tell whether the amount changed.
  if (!known_.test(slot)) {
    const FieldPlace place = kPlaces[slot];
    held_[slot] = row_field_detail::ReadMoneyCents(
        row_field_detail::Text(reinterpret_cast<const char*>(&fund_) + place.offset, place.width));
    cents_[slot] = held_[slot];
    read_.set(slot);
    known_.set(slot);
  }
  return cents_[slot];
}

void FundMoney::Add(Money field, double amount) {
  const std::int64_t cents = MoneyCents(amount);
  // Nothing to add leaves the field unread.
  if (cents == 0) return;
  const std::size_t slot = Slot(field);
  // Cents reads the slot first when needed, so an Add after a Set builds on the set amount.
  cents_[slot] = Cents(slot) + cents;
}

void FundMoney::Set(Money field, double amount) {
  const std::size_t slot = Slot(field);
  // No read happens here and read_ stays clear, so Write writes this slot even when the row
  // already held the same amount.
  cents_[slot] = MoneyCents(amount);
  known_.set(slot);
}

void FundMoney::Write() {
  char* const row = reinterpret_cast<char*>(&fund_);
  for (std::size_t slot = 0; slot < kMoneyFieldCount; ++slot) {
    // Skips the slots that were never used, and read slots whose cents still equal what the row
    // held. After writing, held_ and read_ are updated so that a second Write writes nothing
    // again.
    if (!known_.test(slot) || (read_.test(slot) && cents_[slot] == held_[slot])) continue;
    const FieldPlace place = kPlaces[slot];
    row_field_detail::SetAsciiText(row + place.offset, place.width, CentsChars(cents_[slot]).View());
    held_[slot] = cents_[slot];
    read_.set(slot);
  }
}

void ShiftFrozen(FundMoney& fund, const FrozenSums& frozen, int sign) {
  fund.Add(Money::kBuyFrozen, sign * frozen.buy);
  fund.Add(Money::kSellFrozen, sign * frozen.sell);
  fund.Add(Money::kFrozenFee, sign * frozen.fee);
  fund.Add(Money::kFrozenPremium, sign * frozen.premium);
  // With sign 1, a buy of 100 and a fee of 5 raise buy frozen by 100 and frozen fee by 5; the
  // total frozen rises by frozen.Total() and the available funds fall by the same amount.
  fund.Add(Money::kTotalFrozen, sign * frozen.Total());
  fund.Add(Money::kUsable, -sign * frozen.Total());
}

void HoldMargin(FundMoney& fund, const MarginSums& margin, int sign) {
  // The total margin and the available funds move by both sides together: 300 buy and 200 sell add
  // 500 to the total and take 500 from the available funds.
  const double total = margin.buy + margin.sell;
  fund.Add(Money::kBuyMargin, sign * margin.buy);
  fund.Add(Money::kSellMargin, sign * margin.sell);
  fund.Add(Money::kTotalMargin, sign * total);
  fund.Add(Money::kUsable, -sign * total);
}

void TradePremium(FundMoney& fund, std::string_view buySell, double premium) {
  // Only a side equal to order_flags::kBuy pays; any other text counts as receiving.
  const bool paid = buySell == order_flags::kBuy;
  fund.Add(paid ? Money::kPremiumPaid : Money::kPremiumReceived, premium);
  const double change = paid ? -premium : premium;
  fund.Add(Money::kUsable, change);
  fund.Add(Money::kEquity, change);
}

void ChargeFee(FundMoney& fund, double fee) {
  fund.Add(Money::kFees, fee);
  fund.Add(Money::kUsable, -fee);
  fund.Add(Money::kEquity, -fee);
}

void BookClosingProfit(FundMoney& fund, double profit) {
  fund.Add(Money::kClosingProfit, profit);
  fund.Add(Money::kUsable, profit);
  fund.Add(Money::kEquity, profit);
}

Balances ComputeBalances(const FundMoney& fund, const DayFigures& day, const OptionValueSums& positions,
                         bool floatingProfitCounts) {
  // The day's closing profit and fees come from `day`, not from the row. Example: 10000 from
  // yesterday, 0 deposited today, profit 200, fees 20 and no premium give 10180.
  const double balance = fund[Money::kDepositsToday] + fund[Money::kDepositYesterday] + day.closingProfit - day.fees +
                         fund[Money::kPremiumReceived] - fund[Money::kPremiumPaid];
  const double floating = positions.floatingProfit;
  Balances balances;
  // Continuing the example: frozen 500, margin 3000, no credit, no floating margin and a floating
  // result of -100 give 10180 - 500 - 3000 - 100 = 6580 available. The equity is 10180 - 100 =
  // 10080 with no option value.
  balances.usable = balance - day.totalFrozen - day.totalMargin + fund[Money::kCredit] -
                    positions.sellersFloatingMargin + AvailableFloating(floating, floatingProfitCounts);
  balances.equity = balance + floating + positions.marketValue;
  return balances;
}

void WriteBalances(FundMoney& fund, const Balances& balances, const OptionValueSums& positions) {
  fund.Set(Money::kFloatingProfit, positions.floatingProfit);
  fund.Set(Money::kEquity, balances.equity);
  fund.Set(Money::kUsable, balances.usable);
  fund.Set(Money::kOptionValue, positions.marketValue);
  fund.Set(Money::kFloatingMargin, positions.sellersFloatingMargin);
}

void Revalue(FundMoney& fund, const OptionValueSums& now, bool floatingProfitCounts) {
  // The old three are read before the Sets below replace them, and the row moves by the
  // differences. A floating result going from 100 to 40, with profit not counting, moves equity by
  // -60 and the available funds by 0.
  const double floatingBefore = fund[Money::kFloatingProfit];
  const double valueBefore = fund[Money::kOptionValue];
  const double floatingMarginBefore = fund[Money::kFloatingMargin];
  fund.Add(Money::kEquity, (now.floatingProfit - floatingBefore) + (now.marketValue - valueBefore));
  fund.Add(Money::kUsable, AvailableFloating(now.floatingProfit, floatingProfitCounts) -
                               AvailableFloating(floatingBefore, floatingProfitCounts) -
                               (now.sellersFloatingMargin - floatingMarginBefore));
  fund.Set(Money::kFloatingProfit, now.floatingProfit);
  fund.Set(Money::kOptionValue, now.marketValue);
  fund.Set(Money::kFloatingMargin, now.sellersFloatingMargin);
}

void Store(EngineTable& funds, std::uint32_t index, FundMoney& fund) {
  // Write comes first so the cents are final. The risk then uses the equity and total margin as
  // written: 3000 over 12000 gives "0.2500" in both risk fields, and zero or negative equity gives
  // 0.
  fund.Write();
  const double equity = fund[Money::kEquity];
  const double risk = equity > 0.0 ? fund[Money::kTotalMargin] / equity : 0.0;
  SetRiskDegree(fund.Row().szDynamicRiskLevel, risk);
  SetRiskDegree(fund.Row().szDynamicRiskLevel2, risk);
  typed_rows::StoreRow(funds, index, fund.Row());
}

TableChangeRecord Change(const FundRow& fund) {
  // An update record for row 0 with a count of 1.
  return TableChangeRecord::RowChange(table_id::kFunds, TableChangeRecord::kUpdate, 1, 0, RowBytes(fund));
}

}  // namespace engine::fund_balances
