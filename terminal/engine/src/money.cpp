#include "engine/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace engine {
namespace {

constexpr int kLeastPriceDecimals = 2;
// How far a tick scaled to whole units may lie from them and still count
// as whole: the error of a decimal text read as a double, with room to spare.
constexpr double kWholeTickTolerance = 1e-6;

int ClampDecimals(int decimals) { return std::clamp(decimals, 0, kMaxPriceDecimals); }

// The rule's whole units below the value: floor(x * scale + bias). Round and
// the texts take their units from this one computation.
double ScaledFloor(double value, RoundingRule rule) { return std::floor(value * rule.scale + rule.bias); }

// Below this many whole units the value they make lies well within half a
// unit of them, so the units written as digits are exactly what "%.<d>f"
// prints of the rounded value; beyond, the spacing of doubles nears a unit
// and the general conversion decides.
constexpr double kWholeUnitsLimit = 1e15;

// Whole units of 10^-decimals as "[-]whole.fraction".
std::size_t WriteUnits(std::int64_t units, int decimals, char* text, char* end) {
  char* out = text;
  if (units < 0) *out++ = '-';
  const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  const auto scale = static_cast<std::uint64_t>(PriceRounding(decimals).scale);
  out = std::to_chars(out, end, magnitude / scale).ptr;
  if (decimals > 0) {
    *out++ = '.';
    std::uint64_t fraction = magnitude % scale;
    for (int place = decimals - 1; place >= 0; --place) {
      out[place] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    out += decimals;
  }
  return static_cast<std::size_t>(out - text);
}

// The whole units of the rounded value, where they lie below the limit.
std::optional<std::int64_t> SmallWholeUnits(double value, RoundingRule rule) {
  if (!std::isfinite(value)) return std::nullopt;
  const double units = ScaledFloor(value, rule);
  if (!(std::fabs(units) < kWholeUnitsLimit)) return std::nullopt;
  return static_cast<std::int64_t>(units);
}

}  // namespace

double Round(double value, RoundingRule rule) {
  if (!std::isfinite(value)) return 0.0;
  const double rounded = ScaledFloor(value, rule) / rule.scale;
  // A huge value can overflow while scaled; it is no amount either.
  return std::isfinite(rounded) ? rounded : 0.0;
}

bool IsNoPrice(double price) { return !(std::fabs(price) >= kNoPriceThreshold); }

int PriceDecimals(double tick) {
  if (!(tick > 0.0) || !std::isfinite(tick)) return kLeastPriceDecimals;
  for (int decimals = 0; decimals < kMaxPriceDecimals; ++decimals) {
    const double scaled = tick * PriceRounding(decimals).scale;
    const double whole = std::round(scaled);
    if (whole >= 1.0 && std::fabs(scaled - whole) < kWholeTickTolerance * whole) {
      return std::max(decimals, kLeastPriceDecimals);
    }
  }
  return kMaxPriceDecimals;
}

DecimalChars::DecimalChars(double value, int decimals) {
  decimals = ClampDecimals(decimals);
  const RoundingRule rule = PriceRounding(decimals);
  char* const end = text_ + sizeof text_;
  if (const std::optional<std::int64_t> units = SmallWholeUnits(value, rule)) {
    length_ = WriteUnits(*units, decimals, text_, end);
    return;
  }
  // to_chars writes what "%.<d>f" prints, without the format parsing and
  // locale of the printf family.
  const auto [last, error] = std::to_chars(text_, end, Round(value, rule), std::chars_format::fixed, decimals);
  length_ = error == std::errc() ? static_cast<std::size_t>(last - text_) : WriteUnits(0, decimals, text_, end);
}

CentsChars::CentsChars(std::int64_t cents) : length_(WriteUnits(cents, 2, text_, text_ + sizeof text_)) {}

std::string PriceText(double price, int decimals) { return std::string(DecimalChars(price, decimals).View()); }

std::string MoneyText(double amount) { return std::string(MoneyChars(amount).View()); }

std::int64_t WholeUnits(double value, int decimals) {
  const RoundingRule rule = PriceRounding(decimals);
  if (const std::optional<std::int64_t> units = SmallWholeUnits(value, rule)) return *units;
  return std::llround(Round(value, rule) * rule.scale);
}

double UnitsValue(std::int64_t units, int decimals) {
  return static_cast<double>(units) / PriceRounding(decimals).scale;
}

}  // namespace engine
