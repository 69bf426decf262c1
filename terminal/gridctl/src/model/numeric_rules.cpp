/*
 * Holds the rules behind the numeric edits: reading lots counts with a fault and a message,
 * reading prices, stepping text within bounds, and whether a typed character may replace the
 * selection. SpinRepeat paces held spin presses, stepping faster the longer they last.
 */
#include "gridctl/model/numeric_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "client/code_tables.h"

namespace gridctl {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The text once the typed character replaced the selection.
std::string AfterTyping(const EditState& state, char typed) {
  // Selection ends come in any order and are clamped: "123" with 1..2 selected and '9' typed gives
  // "193".
  const auto size = static_cast<int>(state.text.size());
  const int start = std::clamp(std::min(state.selectionStart, state.selectionEnd), 0, size);
  const int end = std::clamp(std::max(state.selectionStart, state.selectionEnd), 0, size);
  std::string result = state.text.substr(0, static_cast<std::size_t>(start));
  result += typed;
  result += state.text.substr(static_cast<std::size_t>(end));
  return result;
}

// Whole digits of the upper bound: those of "%d" of it for whole numbers,
// those before the point of "%0.2f" for real ones.
std::size_t WholeDigitsAllowed(const NumericBounds& bounds) {
  // "%0.2f" ends in a point and two decimals: an upper of 99999.99 allows 5 whole digits, while a
  // whole upper of 1000 allows 4.
  if (bounds.realNumbers) return Printed("%0.2f", bounds.upper).size() - 3;
  return std::to_string(static_cast<long>(bounds.upper)).size();
}

// Whether a typed digit keeps the whole part within the upper bound's
// digits: digits typed after the point always do.
bool DigitFits(const EditState& state, const NumericBounds& bounds) {
  if (state.text.empty()) return true;
  const std::size_t point = state.text.find('.');
  if (bounds.realNumbers && point != std::string::npos &&
      static_cast<std::size_t>(std::max(state.selectionStart, state.selectionEnd)) > point) {
    return true;
  }
  // Any digit adds one character, so '0' measures: upper 1000, text "1000" and the caret at the
  // end give "10000", 5 digits against 4, so the digit is refused.
  const std::string after = AfterTyping(state, '0');
  return std::min(after.find('.'), after.size()) <= WholeDigitsAllowed(bounds);
}

// Whether the text outside the selection already holds a point.
bool KeepsAPoint(const EditState& state) { return AfterTyping(state, 'x').find('.') != std::string::npos; }

}  // namespace

// Blanks are trimmed, then every character must be a digit: "  007 " reads 7 with kLeadingZero,
// "000" is kZero, "-3" is kNotWhole; the other faults give 0 lots.
LotsReading ReadLots(std::string_view text, long largest) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {0, LotsFault::kEmpty};
  text = text.substr(start, text.find_last_not_of(" \t") - start + 1);
  if (!std::all_of(text.begin(), text.end(), IsDigit)) return {0, LotsFault::kNotWhole};
  const std::size_t first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return {0, LotsFault::kZero};
  // Read without the zeros in front, so that no length of them overflows.
  const std::string_view significant = text.substr(first);
  long value = 0;
  const auto [end, error] = std::from_chars(significant.data(), significant.data() + significant.size(), value);
  // A number too long for long fails in from_chars and counts as above the largest.
  if (error != std::errc() || value > largest) return {0, LotsFault::kAboveLargest};
  return {value, first == 0 ? LotsFault::kNone : LotsFault::kLeadingZero};
}

// Only text that is no whole number or is too large gives nothing; empty and zero readings give 0.
std::optional<long> LotsFromZero(const LotsReading& reading) {
  switch (reading.fault) {
    case LotsFault::kNone:
    case LotsFault::kEmpty:
    case LotsFault::kZero:
    case LotsFault::kLeadingZero: return reading.lots;
    case LotsFault::kNotWhole:
    case LotsFault::kAboveLargest: return std::nullopt;
  }
  return std::nullopt;
}

std::string LotsMessage(std::string_view text, long largest, std::string_view name, const LotsWords& words,
                        std::string_view ending) {
  return LotsMessage(ReadLots(text, largest), largest, name, words, ending);
}

std::string LotsMessage(const LotsReading& reading, long largest, std::string_view name, const LotsWords& words,
                        std::string_view ending) {
  switch (reading.fault) {
    case LotsFault::kNone: return {};
    case LotsFault::kEmpty: return std::string(words.empty);
    case LotsFault::kZero: return std::string(words.zero);
    case LotsFault::kLeadingZero: return std::string(words.leadingZero);
    case LotsFault::kNotWhole: return std::string(name) + "必须是大于零的整数!" + std::string(ending);
    case LotsFault::kAboveLargest:
      return std::string(name) + "不能大于" + std::to_string(largest) + "!" + std::string(ending);
  }
  return {};
}

// At least one digit, at most one point and nothing else, so signs and blanks give nothing.
std::optional<double> ParsePrice(std::string_view text) {
  int digits = 0;
  int points = 0;
  for (const char c : text) {
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || points > 1) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> SteppedText(std::string_view text, const NumericBounds& bounds, int direction) {
  if (bounds.step == 0) return std::nullopt;
  if (bounds.realNumbers) {
    double value = ParsePrice(text).value_or(0);
    const double next = value + direction * bounds.step;
    // A step past the bound in its direction leaves the value, which is still printed anew.
    if (direction > 0 ? next <= bounds.upper : next >= bounds.lower) value = next;
    // The step's decimal count, as CountDecimalPlaces gives it, picks the format: with 1, a value
    // of 10 stepped up past an upper of 10 stays and prints "10.0".
    switch (client::CountDecimalPlaces(bounds.step)) {
      case 0: return Printed("%.0f", value);
      case 1: return Printed("%.01f", value);
      case 2: return Printed("%.02f", value);
      case 3: return Printed("%.03f", value);
      default: return Printed("%f", value);
    }
  }
  // What the digits are worth, above the bound too; no number counts as 0.
  long value = ReadLots(text, std::numeric_limits<long>::max()).lots;
  const long next = value + direction * static_cast<long>(bounds.step);
  // Up checks only the upper bound and down only the lower: "5" with step 1 and upper 10 becomes
  // "6".
  if (direction > 0 ? next <= bounds.upper : next >= bounds.lower) value = next;
  return std::to_string(value);
}

std::optional<int> AllowedDecimals(double tick) {
  // A tick of about zero sets no decimal limit.
  if (std::fabs(tick) < 0.0000005) return std::nullopt;
  return client::CountDecimalPlaces(tick);
}

bool NumericEditTakes(char typed, const EditState& state, const NumericBounds& bounds) {
  // Edits without an upper bound, and whole-number ones, take any character.
  if (bounds.upper <= 0 || !bounds.realNumbers) return true;
  if (IsDigit(typed)) return DigitFits(state, bounds);
  return typed == '.' && !KeepsAPoint(state);
}

bool PriceEditTakes(char typed, const EditState& state, const NumericBounds& bounds, std::optional<int> decimals) {
  if (typed == '.') {
    // Refused at the very start with nothing selected, in whole-number edits, or while a point
    // remains.
    const bool atStart = state.selectionStart == 0 && state.selectionEnd == 0;
    return bounds.realNumbers && !atStart && !KeepsAPoint(state);
  }
  if (!IsDigit(typed)) return false;
  const std::size_t point = state.text.find('.');
  const int start = std::min(state.selectionStart, state.selectionEnd);
  const int end = std::max(state.selectionStart, state.selectionEnd);
  if (point != std::string::npos && static_cast<std::size_t>(start) > point && decimals) {
    // Decimals after typing: "1.25" with the caret at 4 and 2 allowed gives 4 - 4 + 4 - 1 = 3, so
    // the digit is refused.
    const int after = static_cast<int>(state.text.size()) - end + start - static_cast<int>(point);
    if (after > *decimals) return false;
  }
  return bounds.upper <= 0 || DigitFits(state, bounds);
}

void SpinRepeat::Press(int direction) {
  direction_ = direction;
  // Counter 15 of 16 makes the first tick step; the wait then halves to 8, 4, 2 and finally 1
  // tick.
  ticksPerStep_ = 16;
  counter_ = 15;  // the first step at the next tick
}

int SpinRepeat::Tick() {
  if (direction_ == 0 || ++counter_ < ticksPerStep_) return 0;
  counter_ = 0;
  if (ticksPerStep_ > 1) ticksPerStep_ /= 2;
  return direction_;
}

}  // namespace gridctl
