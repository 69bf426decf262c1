// The cached lookups of the cost calculation: fee rates, option parameters,
// last prices and the exchange-seat texts.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "engine/operation_engine_base.h"
#include "fee_rate_readings.h"
#include "keyed_rows.h"
#include "platform/separated_fields.h"
#include "priced_contracts.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::FindRow;

// Copies one text of the first exchange-seat row of the exchange code.
template <std::size_t Width>
bool CopySeatText(const EngineTable& seats, std::string_view exchangeCode, char (ExchangeSeatRow::*field)[Width],
                  std::string& text) {
  // Linear scan for the first seat row of the exchange; the callers hold lock_ around it.
  const std::optional<ExchangeSeatRow> seat = FindRow<ExchangeSeatRow>(
      seats, [&](const ExchangeSeatRow& row) { return Text(row.szExchangeCode) == exchangeCode; });
  if (!seat) return false;
  // field points at a char-array member, so one template serves both the abbreviation and the
  // name.
  text = Text((*seat).*field);
  return true;
}

// The customer takes no part in the match, so a cached row serves every customer of that option.
bool SameOption(const OptionParamsRow& params, std::string_view exchangeCode, std::string_view contractCode) {
  return Text(params.szExchangeCode) == exchangeCode && Text(params.szContractCode) == contractCode;
}

// The first price of a last-price answer ("price;price;..."); 0 without a
// ";" after it.
double FirstAnswerPrice(std::string_view answer) {
  // Takes field 1 of the answer, which ends at kPriceItemEnd.
  const std::string price = platform::FieldValue(answer, 1, kPriceItemEnd);
  return row_field_detail::ReadNumber(price);
}

}  // namespace

bool COperationEngineBase::FindFeeRate(std::string_view exchangeCode, std::string_view seatCode,
                                       std::string_view contractCode, std::string_view customer, FeeRateRow& row) {
  // The order of the four texts as feeRateRows_ matches them.
  const std::string_view key[] = {exchangeCode, seatCode, contractCode, customer};
  {
    std::lock_guard guard(lock_);
    const EngineTable& cache = TableAt(Table::kFeeRates);
    if (const std::optional<std::uint32_t> cached = feeRateRows_->Find(cache, key)) {
      row = *typed_rows::RowAt<FeeRateRow>(cache, *cached);
      return true;
    }
  }
  // The back end's answer is awaited without the lock.
  FeeRateRow asked{};
  // A failed ask returns false, leaves row untouched and caches nothing.
  if (!QueryFeeRate(exchangeCode, seatCode, contractCode, customer, asked)) return false;
  std::lock_guard guard(lock_);
  EngineTable& cache = TableAt(Table::kFeeRates);
  // A row the cache cannot take is simply asked for again next time; one
  // cached meanwhile stays.
  if (!feeRateRows_->Find(cache, key)) typed_rows::AppendRow(cache, asked);
  // The back end's answer is returned even when an earlier cached row is kept.
  row = asked;
  return true;
}

bool COperationEngineBase::FindFeeRates(std::string_view exchangeCode, std::string_view seatCode,
                                        std::string_view contractCode, std::string_view customer, FeeRates& rates) {
  {
    std::lock_guard guard(lock_);
    const EngineTable& cache = TableAt(Table::kFeeRates);
    const std::string_view key[] = {exchangeCode, seatCode, contractCode, customer};
    if (const std::optional<std::uint32_t> cached = feeRateRows_->Find(cache, key)) {
      // A cached row without a stored reading falls through to FindFeeRate, which finds it in the
      // cache again.
      if (const FeeRates* read = feeRateReadings_->Of(cache, *cached)) {
        rates = *read;
        return true;
      }
    }
  }
  FeeRateRow row{};
  // Called after the guard's scope has ended, because FindFeeRate takes lock_ itself.
  if (!FindFeeRate(exchangeCode, seatCode, contractCode, customer, row)) return false;
  rates = ReadFeeRates(row);
  return true;
}

bool COperationEngineBase::FindOptionParams(std::string_view exchangeCode, std::string_view contractCode,
                                            std::string_view customer, OptionParamsRow& row) {
  {
    std::lock_guard guard(lock_);
    const auto cached = std::ranges::find_if(
        optionParams_, [&](const OptionParamsRow& params) { return SameOption(params, exchangeCode, contractCode); });
    if (cached != optionParams_.end()) {
      row = *cached;
      return true;
    }
  }
  // A cache miss asks the back end; customer is used only in that ask.
  return AskOptionParams(exchangeCode, contractCode, customer, row);
}

bool COperationEngineBase::AskOptionParams(std::string_view exchangeCode, std::string_view contractCode,
                                           std::string_view customer, OptionParamsRow& row) {
  // The back end's answer is awaited without the lock.
  OptionParamsRow asked{};
  // The keys are set before the ask, so the stored row carries the texts SameOption matches on.
  SetText(asked.szExchangeCode, exchangeCode);
  SetText(asked.szContractCode, contractCode);
  if (!QueryOptionParams(exchangeCode, "", contractCode, customer, asked)) return false;
  std::lock_guard guard(lock_);
  // Any older row for the same exchange and contract is dropped under the same lock, so this path
  // keeps one row per pair.
  std::erase_if(optionParams_,
                [&](const OptionParamsRow& params) { return SameOption(params, exchangeCode, contractCode); });
  optionParams_.push_back(asked);
  row = asked;
  return true;
}

double COperationEngineBase::GetLastPrice(std::string_view exchangeCode, std::string_view contractCode) {
  const double held = HeldLastPrice(exchangeCode, contractCode);
  // A held price of exactly 0, whether unlisted or not yet priced, triggers a back-end ask.
  return held != 0.0 ? held : AskLastPrice(exchangeCode, contractCode);
}

double COperationEngineBase::HeldLastPrice(std::string_view exchangeCode, std::string_view contractCode) const {
  std::lock_guard guard(lock_);
  const std::optional<std::uint32_t> listed = pricedContracts_->Find(exchangeCode, contractCode);
  // Contracts missing from the price list give 0 here.
  if (!listed) return 0.0;
  return Round(ReadNumber(typed_rows::RowAt<PriceContractRow>(TableAt(Table::kPriceContracts), *listed)->szNewPrice),
               kLastPriceRounding);
}

double COperationEngineBase::AskLastPrice(std::string_view exchangeCode, std::string_view contractCode) {
  // The back end's answer is awaited without the lock.
  std::string answer;
  // A failed ask gives 0, the same as having no price.
  if (!QueryLastPrice(ListItem(exchangeCode, contractCode), answer)) return 0.0;
  return Round(FirstAnswerPrice(answer), kLastPriceRounding);
}

bool COperationEngineBase::FindExchangeAbbreviation(std::string_view exchangeCode, std::string& abbreviation) const {
  std::lock_guard guard(lock_);
  return CopySeatText(TableAt(Table::kExchangeSeats), exchangeCode, &ExchangeSeatRow::szExchangeAbbr, abbreviation);
}

bool COperationEngineBase::FindExchangeSeat(std::string_view exchangeCode, std::string& exchangeName) const {
  std::lock_guard guard(lock_);
  return CopySeatText(TableAt(Table::kExchangeSeats), exchangeCode, &ExchangeSeatRow::szExchangeName, exchangeName);
}

}  // namespace engine
