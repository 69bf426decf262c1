// The rules of the order panels' numeric and price edits: what a text is
// worth, how the spin steps it, which keystrokes may change it, and how a
// held spin button repeats. Lots are whole numbers of digits only, read the
// one way every quantity field reads them; prices are digits with at most
// one decimal point, as many decimals as the price tick has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridctl {

// The most lots an order panel's order takes.
inline constexpr long kMostLots = 99999;
// The bounds the order panels give their spins: lots 1 to kMostLots, prices
// from 0 to a bound above every real price.
inline constexpr double kLotsLower = 1;
inline constexpr double kLotsUpper = kMostLots;
inline constexpr double kPriceLower = 0;
inline constexpr double kPriceUpper = 99999999;

// Why a quantity's text is no whole number of lots from 1 to the field's
// largest.
enum class LotsFault {
  kNone,
  kEmpty,
  kNotWhole,      // anything but digits: a point, a sign, a comma, a letter
  kZero,          // digits worth 0
  kLeadingZero,   // digits worth more than 0, the first of them 0 ("05")
  kAboveLargest,  // more than the field takes
};

// A quantity field's text, read the one way every quantity field reads it.
// The field keeps what was typed or pasted; when the quantity is used, this
// says whether it is a whole number of lots and, if not, why. Blanks and
// tabs around the digits do not count: what goes out is `lots`, written
// afresh.
struct LotsReading {
  long lots = 0;  // the digits' value (also with a leading zero); 0 for any other fault
  LotsFault fault = LotsFault::kNone;
};
LotsReading ReadLots(std::string_view text, long largest);

// The lots of a field that also takes 0: none or 0 lots are 0, and a
// leading zero is read past; nothing for text that is no whole number or
// more than the field takes.
std::optional<long> LotsFromZero(const LotsReading& reading);

// A field's own words for lots that are none, 0 or written with a leading
// 0; empty words take them.
struct LotsWords {
  std::string_view empty;
  std::string_view zero;
  std::string_view leadingZero;
};
// What a field (named `name`, taking up to `largest` lots) says of its lots
// text: its own words for the faults they name, and for lots that are no
// whole number "<name>必须是大于零的整数!" or for more than it takes
// "<name>不能大于<largest>!", each followed by `ending`. Empty when the field
// takes the lots.
std::string LotsMessage(std::string_view text, long largest, std::string_view name, const LotsWords& words,
                        std::string_view ending = {});
// The same of lots already read (with the same `largest`).
std::string LotsMessage(const LotsReading& reading, long largest, std::string_view name, const LotsWords& words,
                        std::string_view ending = {});

// A price: digits with at most one decimal point and at least one digit,
// nothing else.
std::optional<double> ParsePrice(std::string_view text);

struct NumericBounds {
  double lower = 0;
  double upper = 0;  // 0: no limit on the digits typed
  double step = 1.0;
  bool realNumbers = false;
};

// The text after one step up (+1) or down (-1): the value moves by the step
// when it stays within the bounds, and is written again either way (a text
// that is no number counts as 0). Nothing for a step of 0.
std::optional<std::string> SteppedText(std::string_view text, const NumericBounds& bounds, int direction);

// The decimals a price may have: those of the tick, or no limit (nothing)
// for a tick too small to show in six decimals.
std::optional<int> AllowedDecimals(double tick);

// An edit's text and selection when a key comes.
struct EditState {
  std::string text;
  int selectionStart = 0;
  int selectionEnd = 0;
};

// Whether a numeric edit takes a typed character (printable; backspace and
// keys without a character always pass). An edit without an upper bound
// and a whole-number (lots) edit take everything: what a quantity field was
// given is refused where it is used (ReadLots), never turned into another
// number as it is typed. A real-number edit takes digits and one point,
// digits only while the whole number stays within the digits of the upper
// bound.
bool NumericEditTakes(char typed, const EditState& state, const NumericBounds& bounds);
// A price edit: digits within the tick's decimals and the upper bound's
// whole digits, one point (not first, not in a whole-number edit), nothing
// else.
bool PriceEditTakes(char typed, const EditState& state, const NumericBounds& bounds, std::optional<int> decimals);

// The repeat of a held spin button, on a 30 ms tick: the first step at the
// first tick, then after 8, 4, 2 ticks, then at every tick until release.
class SpinRepeat {
 public:
  // +1 for a press in the upper half, -1 in the lower.
  static int DirectionOf(int y, int height) { return y > height / 2 ? -1 : 1; }
  void Press(int direction);
  void Release() { direction_ = 0; }
  // The direction to step at this tick, or 0.
  int Tick();
  int Direction() const { return direction_; }

 private:
  int direction_ = 0;
  int counter_ = 0;
  int ticksPerStep_ = 16;
};

}  // namespace gridctl
