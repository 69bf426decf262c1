// The fields of a trade push line (15005) that the engine reads: the trade,
// its order, and the order's progress after the fill.
#pragma once

namespace engine::trade_push_field {

inline constexpr int kAccount = 8;
inline constexpr int kExchangeCode = 9;
inline constexpr int kOrderNo = 11;
inline constexpr int kOrderState = 12;
inline constexpr int kOrderStateText = 13;
inline constexpr int kContractCode = 14;
inline constexpr int kAnswerField8 = 15;
inline constexpr int kLots = 22;
inline constexpr int kOrderLotsOpen = 23;  // of the order, after this fill
inline constexpr int kPrice = 24;
inline constexpr int kOrderAveragePrice = 25;
inline constexpr int kAnswerField17 = 26;
inline constexpr int kSystemNo = 28;
inline constexpr int kAccountDay = 30;
inline constexpr int kStateSequence = 35;
inline constexpr int kOrderSeat = 37;
// A leg of a special order: the order's combinations filled and still open
// after this fill, and their average price.
inline constexpr int kCombinationsFilled = 44;
inline constexpr int kCombinationsOpen = 45;
inline constexpr int kCombinationAveragePrice = 46;

}  // namespace engine::trade_push_field
