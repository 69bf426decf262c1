/*
 * Assembles a 46-field trade push line for a fill. The constructor sets the usual account's fixed
 * fields, Set and Order overwrite single fields in a chain, and Line joins all fields with "|".
 */
#include "engine/testing/fill_push.h"

#include "engine/testing/rows.h"

namespace engine_testing {

FillPush::FillPush(std::string_view dealNo, std::string_view buySell, std::string_view openClose, int lots,
                   std::string_view price, std::string_view contract) {
  Set(4, "15005").Set(8, kAccount).Set(9, kExchange).Set(10, kToday).Set(11, kOrderNo).Set(14, contract);
  Set(16, buySell).Set(18, openClose).Set(20, "0").Set(22, std::to_string(lots)).Set(24, price);
  // Field 28 gets "S" followed by the order number, which is "S12". Field 30 gets the contract
  // minus its first two characters, so "cu2609" becomes "2609".
  Set(27, kTradeCode).Set(28, "S" + std::string(kOrderNo)).Set(29, dealNo).Set(30, contract.substr(2));
  Set(31, "09:30:05").Set(32, kSeat).Set(37, kOrderSeat);
}

FillPush& FillPush::Set(int field, std::string_view text) {
  // Fields are 1-based, and at() throws std::out_of_range for field 0 or for any field above 46.
  fields_.at(static_cast<std::size_t>(field) - 1) = text;
  return *this;
}

FillPush& FillPush::Order(std::string_view state, int lotsOpen, std::string_view sequence) {
  return Set(12, state).Set(23, std::to_string(lotsOpen)).Set(35, sequence);
}

std::string FillPush::Line() const {
  std::string line;
  // All 46 fields are written, including empty ones, so every line has 46 separators.
  for (const std::string& field : fields_) line += field + "|";
  return line;
}

}  // namespace engine_testing
