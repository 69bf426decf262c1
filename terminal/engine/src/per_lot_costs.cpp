// The margin, fee and premium of one lot of a futures or option contract.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "engine/contract_kind.h"
#include "engine/operation_engine_base.h"
#include "fee_rate_readings.h"
#include "order_flags.h"

namespace engine {
namespace {

using order_flags::kBuy;
using order_flags::kClose;
using order_flags::kOpen;
using order_flags::kSell;
constexpr std::string_view kSpeculation = "0";
constexpr std::string_view kCall = "C";
constexpr std::string_view kCffex = "cffex";

// Hedge "0" selects the speculation rates and any other hedge code the hedge rates; every non-buy
// side takes the sell rates.
const Rate& MarginRate(const FeeRates& rates, std::string_view buySell, std::string_view hedge) {
  const bool buy = buySell == kBuy;
  if (hedge == kSpeculation) return buy ? rates.buySpeculationMargin : rates.sellSpeculationMargin;
  return buy ? rates.buyHedgeMargin : rates.sellHedgeMargin;
}

// Opening and closing pay the open/close fees; any other code the close-today fees.
double Fee(const FeeRates& rates, std::string_view openClose, double lotValue) {
  // Example: lotValue 50000 with one slot at 0.0001 by amount and 2 per lot gives 7; the other
  // slots add their own share.
  const std::array<Rate, 3>& fees =
      openClose == kOpen || openClose == kClose ? rates.openCloseFees : rates.closeTodayFees;
  double fee = 0.0;
  for (const Rate& rate : fees) fee += rate.byAmount * lotValue + rate.perLot;
  return fee;
}

// The terms of one sold option lot that both margin rules read.
struct SoldOption {
  bool call;
  double strike;
  double multiplier;
  double premium;
  // Both margin rules take this per-lot amount and by-amount rate from the sell-speculation rate,
  // whatever the order's hedge.
  Rate sellMargin;  // sell-speculation rate and amount per lot
};

// Example: a call with strike 3000 on underlying 2900 at multiplier 10 is 1000 out of the money;
// an option in the money gives 0.
double OutOfTheMoney(const SoldOption& option, double underlying) {
  const double distance = option.call ? option.strike - underlying : underlying - option.strike;
  return std::max(distance * option.multiplier, 0.0);
}

// The rule of "cffex", with the underlying price and the guarantee ratio of
// the option's parameters.
double CffexMargin(const SoldOption& option, double underlying, double guarantee) {
  const double otm = OutOfTheMoney(option, underlying);
  const double rate = option.sellMargin.byAmount;
  const double perLot = option.sellMargin.perLot;
  const double byUnderlying = rate * underlying * option.multiplier - otm;
  const double byGuarantee = rate * guarantee * (option.call ? underlying : option.strike) * option.multiplier;
  // A per-lot part reduced by the out-of-the-money amount but floored at guarantee times per-lot,
  // plus a rate part likewise floored by the guarantee ratio, plus the premium.
  return std::max(perLot - otm, guarantee * perLot) + std::max(byUnderlying, byGuarantee) + option.premium;
}

// The rule of every other exchange.
double GeneralMargin(const SoldOption& option, double underlying) {
  const double otm = OutOfTheMoney(option, underlying);
  const double base = option.sellMargin.perLot + option.sellMargin.byAmount * (option.multiplier * underlying);
  // Example: per-lot 100, rate 0.1, multiplier 10 and underlying 2900 give base 3000; premium 500
  // and 1000 out of the money give max(3000, 2000), so 3000.
  return std::max(base + option.premium - 0.5 * otm, option.premium + 0.5 * base);
}

// Rounds each part to kPerLotRounding, so that sums over lots use rounded amounts.
LotCosts RoundedPerLot(const LotCosts& costs) {
  return {Round(costs.margin, kPerLotRounding), Round(costs.fee, kPerLotRounding),
          Round(costs.premium, kPerLotRounding)};
}

}  // namespace

LotCostQuery LotOfTrade(const TradeRow& trade) {
  return {.exchangeCode = Text(trade.szExchangeCode),
          .seatCode = Text(trade.szSeatCode),
          .contractCode = Text(trade.szContractCode),
          .buySell = Text(trade.szNameBS),
          .openClose = Text(trade.szNameEO),
          .hedge = Text(trade.szNameSH),
          .customer = Text(trade.szTradeAccount),
          .price = ReadNumber(trade.szDealPrice)};
}

bool COperationEngineBase::CalcOptionMargin(const LotCostQuery& query, LotCosts& costs) {
  ContractRow contract{};  // an unknown contract is futures with multiplier 0
  // Its result is ignored: CalcLotCosts then reads the empty row.
  FindContract(query.exchangeCode, query.contractCode, contract);
  return CalcLotCosts(query, contract, costs);
}

bool COperationEngineBase::CalcLotCosts(const LotCostQuery& query, const ContractRow& contract, LotCosts& costs) {
  // Cleared first, so every false return, and the kOther return, leaves zero costs.
  costs = {};
  FeeRates rates;
  if (!FindFeeRates(query.exchangeCode, query.seatCode, query.contractCode, query.customer, rates)) return false;
  const ContractKind kind = KindOf(Text(contract.szTradeClass));
  if (kind == ContractKind::kOther) return true;

  // The price is rounded to the contract's decimals before it is multiplied; for example, 3.1415
  // at 2 decimals becomes 3.14.
  const double price = Round(query.price, PriceRounding(PriceDecimalsOf(contract)));
  const double lotValue = price * ReadInt(contract.szVolumePerHand);
  LotCosts lot{.fee = Fee(rates, query.openClose, lotValue)};
  if (kind == ContractKind::kFutures) {
    // Futures take margin only on opening; closing pays only the fee.
    if (query.openClose == kOpen) {
      const Rate& margin = MarginRate(rates, query.buySell, query.hedge);
      lot.margin = margin.byAmount * lotValue + margin.perLot;
    }
  } else {
    // The premium is the full lot value on every side; CostPerLot charges it only to buyers.
    lot.premium = lotValue;
    if (query.openClose == kOpen && query.buySell == kSell) {
      const std::optional<double> margin = SoldOptionMargin(query, contract, rates, lot.premium);
      // A sold option whose margin cannot be worked out fails the whole calculation.
      if (!margin) return false;
      lot.margin = *margin;
    }
  }
  costs = RoundedPerLot(lot);
  return true;
}

std::optional<double> COperationEngineBase::SoldOptionMargin(const LotCostQuery& query, const ContractRow& option,
                                                             const FeeRates& rates, double premium) {
  const SoldOption sold{.call = Text(option.szOptionType) == kCall,
                        .strike = ReadNumber(option.szStrikePrice),
                        .multiplier = static_cast<double>(ReadInt(option.szVolumePerHand)),
                        .premium = premium,
                        .sellMargin = rates.sellSpeculationMargin};
  std::string abbreviation;
  // Only the exchange whose abbreviation is "cffex" uses the guarantee rule; every other exchange,
  // or a failed lookup, takes the general rule.
  if (FindExchangeAbbreviation(query.exchangeCode, abbreviation) && abbreviation == kCffex) {
    // The parameters carry the underlying's price the back end takes.
    OptionParamsRow params{};
    // Parameters are asked for now only when the query wants a fresh underlying price; otherwise,
    // or when asking fails, the stored parameters are used.
    const bool asked = query.underlying == UnderlyingPrice::kAskedNow &&
                       AskOptionParams(query.exchangeCode, query.contractCode, query.customer, params);
    if (!asked && !FindOptionParams(query.exchangeCode, query.contractCode, query.customer, params)) {
      return std::nullopt;
    }
    // A zero denominator has no guarantee ratio, so there is no margin.
    if (ReadInt(params.szGuaranteeDenominator) == 0) return std::nullopt;
    const double guarantee = ReadNumber(params.szGuaranteeNumerator) / ReadNumber(params.szGuaranteeDenominator);
    return CffexMargin(sold, ReadNumber(params.szUnderlyingPrice), guarantee);
  }
  return GeneralMargin(sold, UnderlyingPriceOf(query, option));
}

double COperationEngineBase::UnderlyingPriceOf(const LotCostQuery& query, const ContractRow& option) {
  const std::string code = UnderlyingContractOf(option);
  ContractRow underlying{};
  const bool listed = FindContract(query.exchangeCode, code, underlying);
  // A fresh price is asked for only for a listed underlying when the query wants one.
  const bool askNow = listed && query.underlying == UnderlyingPrice::kAskedNow;
  double price = askNow ? AskLastPrice(query.exchangeCode, code) : 0.0;
  if (IsNoPrice(price)) {
    // Fallbacks: a listed underlying not asked for takes the last price, and otherwise the held
    // last price is used; a quote fills any gap that remains.
    price = listed && !askNow ? GetLastPrice(query.exchangeCode, code) : HeldLastPrice(query.exchangeCode, code);
  }
  if (double quoted = 0.0; IsNoPrice(price) && QuoteLastPrice(query.exchangeCode, code, quoted)) price = quoted;
  return price;
}

}  // namespace engine
