// A trade push (15005) as the back end sends it for a fill of the usual
// account's order, for tests.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace engine_testing {

// The order the pushed fills belong to: its number and its placing seat.
inline constexpr std::string_view kOrderNo = "12";
inline constexpr std::string_view kOrderSeat = "OS1";

// Fields 1 to 46: the fill's own and those of the usual account, exchange,
// seat and order; the rest empty.
class FillPush {
 public:
  FillPush(std::string_view dealNo, std::string_view buySell, std::string_view openClose, int lots,
           std::string_view price, std::string_view contract = "cu2609");
  FillPush& Set(int field, std::string_view text);
  // Fields 12, 23 and 35: the order's state and lots still open after the
  // fill, and its state sequence.
  FillPush& Order(std::string_view state, int lotsOpen, std::string_view sequence);
  std::string Line() const;

 private:
  std::array<std::string, 46> fields_;
};

}  // namespace engine_testing
