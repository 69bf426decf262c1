/*
 * Builds the exchanges, futures and option varieties, and contracts of BackendData from a
 * contracts file, one Take method per record key. Each method checks its values and appends to
 * data_, and every reference is looked up in data_, so a record can name only exchanges, varieties
 * and contracts taken before it. A futures contract gets its code from the variety code plus the
 * delivery period, and its daily limits from the previous settlement price and the variety's limit
 * percentage. An options record expands into calls and puts at strikes around the underlying
 * future's price, each priced through OptionTicks, with limits taken from the underlying's
 * variety. ReadContracts fails when no contract results.
 */
#include "datafiles/contracts_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datafiles/record_kinds.h"
#include "floor/option_pricing.h"

namespace simbackend {
namespace {

// Widths of the terminal's quote and contract records, terminator excluded.
constexpr std::size_t kMaxExchangeCode = 7;
constexpr std::size_t kMaxExchangeName = 15;
constexpr std::size_t kMaxVarietyCode = 7;
constexpr std::size_t kMaxContractText = 31;  // contract code and name

// Largest price tick a variety may declare, in price units.
constexpr double kMaxTick = 10'000;
constexpr std::int64_t kMaxMultiplier = 10'000'000;
constexpr std::int64_t kMaxStrikeStep = 1'000'000;
// Caps one options record at 2 × (2 × 20 + 1) = 82 contracts.
constexpr std::int64_t kMaxStrikesEachSide = 20;

// Formats value with a fixed number of decimals, as used for the tick bound in messages.
std::string DecimalText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// With lowerOnly, only a to z pass; otherwise ASCII letters of either case pass. An empty or too
// long value fails. Example: 'CU' fails as an exchange code but passes as a variety code.
std::string CheckCode(std::string_view what, const std::string& value, std::size_t maxLength, bool lowerOnly) {
  if (value.empty() || value.size() > maxLength || !std::all_of(value.begin(), value.end(), [&](char c) {
        return lowerOnly ? c >= 'a' && c <= 'z' : IsAsciiLetter(c);
      }))
    return std::string(what) + " '" + Printable(value) + "' is not 1 to " + std::to_string(maxLength) +
           (lowerOnly ? " lower-case letters" : " letters");
  return {};
}

// Accepts 3 or 4 digits whose last two form a month from 1 to 12: '2409' and '409' pass, while
// '2413' and '24' fail. stoi runs only on an all-digit value of at least 3 characters, so it never
// sees a non-number.
std::string CheckPeriod(const std::string& period) {
  const bool digits = std::all_of(period.begin(), period.end(), IsAsciiDigit);
  const int month = digits && period.size() >= 3 ? std::stoi(period.substr(period.size() - 2)) : 0;
  if ((period.size() != 3 && period.size() != 4) || !digits || month < 1 || month > 12)
    return "the delivery period '" + Printable(period) + "' is not YYMM or YMM";
  return {};
}

// Holds both code and name to kMaxContractText, and both messages name the contract code.
std::string CheckContractText(const Contract& contract) {
  return FirstProblem(
      {CheckText("the contract code '" + Printable(contract.code) + "'", contract.code, kMaxContractText, true),
       CheckText("the contract name of '" + Printable(contract.code) + "'", contract.name, kMaxContractText, true)});
}

class ContractsReader {
 public:
  explicit ContractsReader(BackendData& data) : data_(data) {}

  // The number is the count of values after the key; options may end with an optional exercise
  // date, so TakeOptionSeries checks its own count.
  std::vector<RecordKind> Kinds() {
    return {
        {"exchange", 4, [this](const DataRecord& r) { return TakeExchange(r); }},
        {"variety", 6, [this](const DataRecord& r) { return TakeVariety(r); }},
        {"future", 4, [this](const DataRecord& r) { return TakeFuture(r); }},
        {"optionvariety", 7, [this](const DataRecord& r) { return TakeOptionVariety(r); }},
        {"options", kAnyCount, [this](const DataRecord& r) { return TakeOptionSeries(r); }},
    };
  }

 private:
  // exchange|id|code|name|book depth|
  std::string TakeExchange(const DataRecord& r) {
    Exchange exchange{r.values[0], r.values[1], r.values[2], 0};
    std::int64_t depth = 0;
    // The id must be a single ASCII letter or digit.
    const bool idGood = exchange.id.size() == 1 && (IsAsciiLetter(exchange.id[0]) || IsAsciiDigit(exchange.id[0]));
    if (std::string problem =
            FirstProblem({idGood ? "" : "the exchange id '" + Printable(exchange.id) + "' is not one letter or digit",
                          CheckCode("the exchange code", exchange.code, kMaxExchangeCode, true),
                          CheckText("the exchange name", exchange.name, kMaxExchangeName, true),
                          ParseWholeNumber("the book depth", r.values[3], 1, 5, depth)});
        !problem.empty())
      return problem;
    // Depth is parsed within 1 to 5, and then only the two ends are allowed.
    if (depth != 1 && depth != 5) return "the book depth must be 1 or 5";
    // The new id and the new code are each looked up, so neither may repeat an exchange already
    // taken.
    for (const std::string* name : {&exchange.id, &exchange.code})
      if (data_.FindExchange(*name) != nullptr) return "the exchange '" + *name + "' appears twice";
    exchange.bookDepth = static_cast<int>(depth);
    data_.exchanges.push_back(std::move(exchange));
    return {};
  }

  // variety|exchange|code|name|multiplier|tick|limit percent|
  std::string TakeVariety(const DataRecord& r) {
    Variety variety;
    int limitDecimals = 0;
    if (std::string problem =
            FirstProblem({FindExchangeIndex(r.values[0], variety.exchange),
                          TakeVarietyHead(r.values[1], r.values[2], r.values[3], r.values[4], variety),
                          ParseDecimal("the price limit", r.values[5], 2, variety.limitPercent, limitDecimals)});
        !problem.empty())
      return problem;
    // The limit percentage has at most 2 decimals, such as 5 or 7.25, and must stay under 100.
    if (variety.limitPercent >= 100) return "the price limit must be below 100 %";
    return AddVariety(std::move(variety));
  }

  // optionvariety|exchange|code|name|underlying futures variety|multiplier|tick|code separator|
  std::string TakeOptionVariety(const DataRecord& r) {
    Variety variety;
    // An option variety reads no limit percentage; MakeOption takes its contracts' limits from the
    // underlying futures variety.
    variety.options = true;
    variety.underlying = r.values[3];
    variety.codeSeparator = r.values[6];
    if (std::string problem =
            FirstProblem({FindExchangeIndex(r.values[0], variety.exchange),
                          TakeVarietyHead(r.values[1], r.values[2], r.values[4], r.values[5], variety)});
        !problem.empty())
      return problem;
    // The underlying must be a futures variety of the same exchange, taken earlier.
    if (FindVariety(variety.exchange, variety.underlying, false) == kNone)
      return "'" + Printable(variety.underlying) + "' is no futures variety of '" + r.values[0] + "'";
    const std::string& separator = variety.codeSeparator;
    // One printable ASCII character other than space, letter or digit, such as '-'; it sits
    // between period, type letter and strike in option codes.
    const bool sign = separator.size() == 1 && separator[0] > ' ' && separator[0] <= '~' &&
                      !IsAsciiLetter(separator[0]) && !IsAsciiDigit(separator[0]);
    if (!separator.empty() && !sign)
      return "the code separator '" + Printable(separator) + "' is not empty or one sign";
    return AddVariety(std::move(variety));
  }

  // The values that futures and option varieties share.
  static std::string TakeVarietyHead(const std::string& code, const std::string& name, const std::string& multiplier,
                                     const std::string& tick, Variety& variety) {
    // Shared by TakeVariety and TakeOptionVariety, each passing the columns its own record uses.
    variety.code = code;
    variety.name = name;
    if (std::string problem =
            FirstProblem({CheckCode("the variety code", variety.code, kMaxVarietyCode, false),
                          CheckText("the variety name", variety.name, kMaxContractText, true),
                          ParseWholeNumber("the multiplier", multiplier, 1, kMaxMultiplier, variety.multiplier),
                          ParseDecimal("the price tick", tick, kMaxPriceDecimals, variety.tick, variety.decimals)});
        !problem.empty())
      return problem;
    // The tick and the decimals it was written with are stored in the variety before this bound is
    // checked.
    if (variety.tick > kMaxTick) return "the price tick must be at most " + DecimalText(kMaxTick, 0);
    return {};
  }

  // Refuses a second variety with the same exchange, code and futures-or-options kind.
  std::string AddVariety(Variety variety) {
    // A futures variety and the options on it may share their code.
    if (FindVariety(variety.exchange, variety.code, variety.options) != kNone)
      return std::string(variety.options ? "option " : "") + "variety '" + variety.code + "' appears twice at '" +
             data_.exchanges[variety.exchange].code + "'";
    data_.varieties.push_back(std::move(variety));
    return {};
  }

  // future|exchange|variety|period|previous settlement price|
  std::string TakeFuture(const DataRecord& r) {
    Contract contract;
    // The period is kept as text and later forms the contract code and name.
    contract.period = r.values[2];
    if (std::string problem =
            FirstProblem({FindExchangeIndex(r.values[0], contract.exchange), CheckPeriod(contract.period)});
        !problem.empty())
      return problem;
    // Only a futures variety of this exchange can carry a future.
    contract.variety = FindVariety(contract.exchange, r.values[1], false);
    if (contract.variety == kNone)
      return "'" + Printable(r.values[1]) + "' is no futures variety of '" + r.values[0] + "'";
    const Variety& variety = data_.varieties[contract.variety];
    // Example: variety code 'cu' and period '2409' give the contract 'cu2409'; the name follows
    // the same pattern.
    contract.code = variety.code + contract.period;
    contract.name = variety.name + contract.period;
    if (std::string problem = ParsePrice("the price", r.values[3], variety, contract.preSettlement); !problem.empty())
      return problem;
    // Converts from ticks back to price units for the limit calculation.
    const double price = static_cast<double>(contract.preSettlement) * variety.tick;
    // The limits are the whole ticks within the limit percentage.
    const double limit = price * variety.limitPercent / 100;
    // Example: tick 10 and previous settlement 7000 ticks give price 70000; at 5 % the limit is
    // 3500, so upper = floor(73500 / 10) = 7350 and lower = ceil(66500 / 10) = 6650. The 1e-9
    // keeps an exact multiple from losing a tick to floating-point error, and the lower limit is
    // never below 1 tick.
    contract.upperLimit = static_cast<std::int64_t>(std::floor((price + limit) / variety.tick + 1e-9));
    contract.lowerLimit =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((price - limit) / variety.tick - 1e-9)));
    return AddContract(std::move(contract));
  }

  // options|exchange|option variety|period|strike step|strikes each side|volatility percent|[exercise date|]
  std::string TakeOptionSeries(const DataRecord& r) {
    // 'options' is declared with kAnyCount, so its count is checked here: six values, or seven
    // with an exercise date.
    if (r.values.size() != 6 && r.values.size() != 7)
      return "'options' takes 6 or 7 values, found " + std::to_string(r.values.size());
    const std::string exerciseDate = r.values.size() == 7 ? r.values[6] : "";
    // Without a seventh value, or with an empty one, the exercise date stays empty and is not
    // checked.
    if (!exerciseDate.empty())
      if (std::string problem = CheckDate("the exercise date", exerciseDate); !problem.empty()) return problem;
    std::size_t exchange = 0;
    std::int64_t step = 0;
    std::int64_t eachSide = 0;
    double volatility = 0;
    int decimals = 0;
    if (std::string problem =
            FirstProblem({FindExchangeIndex(r.values[0], exchange), CheckPeriod(r.values[2]),
                          ParseWholeNumber("the strike step", r.values[3], 1, kMaxStrikeStep, step),
                          ParseWholeNumber("the strikes each side", r.values[4], 1, kMaxStrikesEachSide, eachSide),
                          ParseDecimal("the volatility", r.values[5], 2, volatility, decimals)});
        !problem.empty())
      return problem;
    // Volatility is a percentage with at most 2 decimals, passed to MakeOption as a fraction.
    if (volatility > 100) return "the volatility must be at most 100 %";
    const std::size_t varietyIndex = FindVariety(exchange, r.values[1], true);
    if (varietyIndex == kNone) return "'" + Printable(r.values[1]) + "' is no option variety of '" + r.values[0] + "'";
    // The underlying future's code is the option variety's underlying code plus the period, built
    // the same way TakeFuture builds it.
    const std::string underlyingCode = data_.varieties[varietyIndex].underlying + r.values[2];
    const std::size_t underlying = data_.FindContract(r.values[0], underlyingCode);
    if (underlying == BackendData::kNoContract)
      return "the underlying futures contract '" + Printable(underlyingCode) + "' is not listed above";
    const double forward = PriceOf(data_.contracts[underlying], data_.contracts[underlying].preSettlement);
    // Strikes are in price units: the forward divided by the step is rounded to the nearest whole
    // step. Example: forward 3480 and step 50 give 69.6, which rounds to 70 for an at-the-money
    // strike of 3500; with two each side the strikes run 3400, 3450, 3500, 3550 and 3600.
    const auto atTheMoney = static_cast<std::int64_t>(std::llround(forward / static_cast<double>(step))) * step;
    // Only the lowest strike is checked, since the strikes rise from it.
    if (atTheMoney - eachSide * step <= 0) return "the lowest strike would not be above 0";
    // Calls come first, then puts, each from the lowest strike to the highest. The first contract
    // that AddContract refuses stops the series, and the contracts added before it stay in data_.
    for (const char type : {'C', 'P'})
      for (std::int64_t k = -eachSide; k <= eachSide; ++k) {
        Contract option = MakeOption(varietyIndex, underlying, type, atTheMoney + k * step, volatility / 100);
        option.exerciseDate = exerciseDate;
        if (std::string problem = AddContract(std::move(option)); !problem.empty()) return problem;
      }
    return {};
  }

  // The option at `strike` on the futures contract `underlying`, priced
  // with the volatility `spread` over its life.
  Contract MakeOption(std::size_t varietyIndex, std::size_t underlying, char type, std::int64_t strike,
                      double spread) const {
    const Variety& variety = data_.varieties[varietyIndex];
    const Contract& future = data_.contracts[underlying];
    Contract option;
    option.kind = ContractKind::kOption;
    option.exchange = future.exchange;
    option.variety = varietyIndex;
    option.period = future.period;
    option.optionType = type;
    option.strike = strike;
    option.underlying = future.code;
    // Example: variety 'xo', period '2409', separator '-' and a call at 3500 give 'xo2409-C-3500';
    // with no separator the code is 'xo2409C3500'.
    const std::string suffix =
        option.period + variety.codeSeparator + type + variety.codeSeparator + std::to_string(strike);
    option.code = variety.code + suffix;
    option.name = variety.name + suffix;
    option.spread = spread;
    const double forward = PriceOf(future, future.preSettlement);
    // The previous settlement comes from the option model at the future's previous settlement
    // price, in ticks of the option variety.
    option.preSettlement = OptionTicks(option, variety.tick, forward);
    // The option may move by what its underlying may move in a day.
    const auto limit = static_cast<std::int64_t>(
        std::floor(forward * data_.VarietyOf(future).limitPercent / 100 / variety.tick + 1e-9));
    // Example: forward 3500, an underlying limit of 5 % and an option tick of 0.5 give floor(175 /
    // 0.5) = 350 ticks on either side of the settlement; the lower limit stays at least 1 tick.
    option.upperLimit = option.preSettlement + limit;
    option.lowerLimit = std::max<std::int64_t>(1, option.preSettlement - limit);
    return option;
  }

  // Converts ticks to a price using the tick of the contract's variety.
  double PriceOf(const Contract& contract, std::int64_t ticks) const {
    return static_cast<double>(ticks) * data_.VarietyOf(contract).tick;
  }

  // Futures and options both pass here: text widths, an upper limit within kMaxPriceTicks, and no
  // repeat of the code at the same exchange.
  std::string AddContract(Contract contract) {
    if (std::string problem = CheckContractText(contract); !problem.empty()) return problem;
    if (static_cast<double>(contract.upperLimit) > kMaxPriceTicks)
      return "the prices of '" + contract.code + "' exceed " +
             std::to_string(static_cast<std::int64_t>(kMaxPriceTicks)) + " ticks";
    // Duplicates are looked up by exchange code, the form data_.FindContract takes.
    const std::string& exchange = data_.exchanges[contract.exchange].code;
    if (data_.FindContract(exchange, contract.code) != BackendData::kNoContract)
      return "contract '" + contract.code + "' appears twice at '" + exchange + "'";
    data_.contracts.push_back(std::move(contract));
    return {};
  }

  // Only a match on the exchange code is accepted, whatever else data_.FindExchange may match; the
  // index is the pointer's offset into data_.exchanges.
  std::string FindExchangeIndex(const std::string& code, std::size_t& index) const {
    const Exchange* exchange = data_.FindExchange(code);
    if (exchange == nullptr || exchange->code != code)
      return "the exchange '" + Printable(code) + "' is not listed above";
    index = static_cast<std::size_t>(exchange - data_.exchanges.data());
    return {};
  }

  // Linear search; the options flag keeps apart a futures variety and an option variety that share
  // one code.
  std::size_t FindVariety(std::size_t exchange, std::string_view code, bool options) const {
    for (std::size_t i = 0; i < data_.varieties.size(); ++i) {
      const Variety& variety = data_.varieties[i];
      if (variety.exchange == exchange && variety.code == code && variety.options == options) return i;
    }
    return kNone;
  }

  // Sentinel for no variety, the largest size_t.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  BackendData& data_;
};

}  // namespace

// Reads the file's records, takes them all in one call, then requires at least one contract,
// futures or option.
bool ReadContracts(const std::string& path, BackendData& data, std::string& error) {
  std::vector<DataRecord> records;
  if (!ReadRecordFile(path, records, error)) return false;
  ContractsReader reader(data);
  if (!TakeRecords(path, records, reader.Kinds(), error)) return false;
  if (data.contracts.empty()) {
    error = path + ": no contract";
    return false;
  }
  return true;
}

}  // namespace simbackend
