// Numbers as the views show them (a fixed count of decimals) and take them
// (plain decimals).
#pragma once

#include <string>
#include <string_view>

namespace client {

// The value with `decimals` decimals (at least 0), rounded half to even on
// the exact binary value as "%.*f" rounds, without the printf family's
// format parsing, which a grid would call for every cell.
std::string FixedText(double value, int decimals);

// Digits with at most one point, and digits on both sides of it: a price or
// lot count typed in full, which "60.", ".5", "12abc", "1e3" or "-5" are not
// (the back end refuses them).
bool IsPlainDecimal(std::string_view text);

}  // namespace client
