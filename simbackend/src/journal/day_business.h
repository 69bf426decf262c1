// The business of the trading day as the back end keeps it: every order
// with what it still freezes and how far its state went, every fill, every
// option exercise or abandon application, and the orders that stand at the
// back end for a condition. It opens as the data folder
// tells the day so far; the exchange adds to it as requests come in and the
// market moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "floor/per_lot.h"
#include "floor/standing_orders.h"
#include "simbackend/backend_data.h"

namespace simbackend {

// Price types and validities of orders, as the terminal codes them.
inline constexpr const char* kLimitPrice = "0";
inline constexpr const char* kMarketPrice = "1";
// Stop and take-profit orders wait ("t") for the last price to reach their
// trigger, then work as a market ("3", "4") or limit ("5", "6") order.
inline constexpr const char* kMarketStopLoss = "3";
inline constexpr const char* kMarketTakeProfit = "4";
inline constexpr const char* kLimitStopLoss = "5";
inline constexpr const char* kLimitTakeProfit = "6";
inline constexpr const char* kGoodForDay = "0";
inline constexpr const char* kFillOrKill = "1";
inline constexpr const char* kFillAndKill = "2";

// Order kinds: placed as they are, or by a condition order or a
// profit/loss order of the back end.
inline constexpr const char* kPlainOrder = "A";
inline constexpr const char* kConditionOrderKind = "G";
inline constexpr const char* kProfitLossOrderKind = "N";

struct BookOrder {
  // Its state and cancel time follow its life. A special order's contract
  // and side are those of its first leg, its price the first leg's price
  // less the second's.
  DayOrder order;
  std::string priceType = kLimitPrice;  // "0" limit, "1" market, "2" best price, "3" to "6" stops
  std::string validity = kGoodForDay;   // "0" the day, "1" fill or kill, "2" fill and kill
  std::string kind = kPlainOrder;
  // A special order's combination strategy and the contract of its second
  // leg, which takes the other side; no strategy for an order of one contract.
  std::string strategy;
  std::size_t secondLeg = 0;
  PerLot frozen;        // money that its (first leg's) working lots still freeze
  PerLot secondFrozen;  // and that of a special order's second leg
  // Counts the order's state changes: taken by the exchange, each fill, a
  // cancel; the terminal applies a pushed state only when it is newer.
  int stateSequence = 0;
  // Orders that came in as requests while the back end runs, with the
  // sequence number of their request; the data folder's have none.
  bool received = false;
  std::string requestSequence;
  // Its fills, as indexes into the day's trades, oldest first.
  std::vector<std::size_t> fills;
  // A stop or take-profit order's trigger price, ticks; 0 for the others.
  std::int64_t trigger = 0;

  bool IsSpecial() const { return !strategy.empty(); }
  bool operator==(const BookOrder&) const = default;
};

// A leg of an order: the order's own contract, or one of a special order's
// two. Every leg works as many lots as the order.
struct OrderLeg {
  int number = 1;  // as DayTrade::leg
  std::size_t contract = 0;
  std::string buySell;
};
std::vector<OrderLeg> LegsOf(const BookOrder& order);
OrderLeg LegOf(const BookOrder& order, int number);
PerLot& FrozenOf(BookOrder& order, int leg);
const PerLot& FrozenOf(const BookOrder& order, int leg);
// Only the first leg of a special order is margined: its factor is 1, the
// second's 0, as the terminal's built-in combination strategies give them.
double MarginFactor(int leg);
// The combination code of a special order: "SPD SR705&SR709".
std::string CombinationCode(const BackendData& data, const BookOrder& order);

// The types of an exercise application.
inline constexpr const char* kExercise = "1";
inline constexpr const char* kAbandon = "2";

// An application to exercise a long option position, or to abandon its
// exercise.
struct ExerciseApplication {
  std::string customer;
  std::string number;    // given by the back end, unique
  std::string exchange;  // the exchange id
  std::string contract;
  std::string state;  // "a" entered, "d" cancelled
  std::string buySell;
  std::string hedge;
  std::int64_t lots = 0;
  std::string tradingCode;
  std::string seat;
  std::string orderSeat;
  std::string type;       // "1" exercise, "2" abandon
  std::string orderTime;  // "HH:MM:SS": when the back end received it
  std::string applyTime;  // and when the exchange took it
  std::string cancelTime;

  // Entered counts one state change, a cancel another.
  int StateSequence() const { return state == "d" ? 2 : 1; }
  bool operator==(const ExerciseApplication&) const = default;
};

// Where the day's orders are found without walking the day, so that an
// order, a cancel or a fill costs the same late in a long day as early: each
// order by its customer and number, and the orders that still work (in the
// order they came in, all together and by customer).
struct BookIndex {
  std::map<std::string, std::map<std::int64_t, std::size_t>> orders;  // by customer and number
  std::set<std::size_t> working;
  std::map<std::string, std::set<std::size_t>> workingOf;

  bool operator==(const BookIndex&) const = default;
};

// Whether the price type waits for a trigger (a stop or take-profit order).
bool IsTriggeredType(const std::string& priceType);
// Whether an order of the price type fills only at its price or better:
// a limit order and a limit stop or take-profit order once triggered.
bool IsLimitType(const std::string& priceType);
// Whether a waiting stop or take-profit order's trigger is reached at the
// last price (ticks): a stop-loss buys once the price rose to it and sells
// once it fell to it, a take-profit the other way round.
bool TriggerReached(const BookOrder& order, std::int64_t lastPrice);

struct DayBusiness {
  // Added only by AddOrder; NoteState follows each change of a state. Held
  // where they were added, never moved: a long day grows without copying
  // itself.
  std::deque<BookOrder> orders;
  // In the order they were done; `order` indexes `orders`. Added only by
  // AddTrade, which keeps each order's fills.
  std::vector<DayTrade> trades;
  std::vector<ExerciseApplication> exercises;
  std::vector<ProfitLossOrder> profitLossOrders;
  std::vector<ConditionOrder> conditionOrders;
  // Of `orders` and `trades`: kept by the functions below, built afresh by
  // IndexBusiness after any other change.
  BookIndex index;
};

// Adds the order to the day; its index.
std::size_t AddOrder(DayBusiness& business, BookOrder order);
// Books a fill of the order that `trade.order` indexes.
void AddTrade(DayBusiness& business, DayTrade trade);
// Takes the order's state, just changed, into the index.
void NoteState(DayBusiness& business, std::size_t order);
// Removes the last orders and trades added, from those places on. The
// orders left must name none of the trades removed.
void DropSince(DayBusiness& business, std::size_t orders, std::size_t trades);
// Indexes the day's orders and trades afresh.
void IndexBusiness(DayBusiness& business);

// The day as the data folder tells it: its orders, each freezing what its
// working lots freeze at its price (options against the underlying's
// previous settlement), and its trades.
DayBusiness OpeningBusiness(const BackendData& data);

// Whether an order in that state still works in the market: waiting,
// entered, waiting for its trigger, partly filled or on its way to a
// cancel.
bool IsWorkingState(const std::string& state);

// An order's fills so far; a special order's in lots of its combination
// (each fills both legs) and at the price of the combination.
struct OrderProgress {
  std::int64_t filled = 0;
  double filledValue = 0;  // price times lots of its fills
  std::int64_t working = 0;
};

OrderProgress ProgressOf(const BackendData& data, const DayBusiness& business, std::size_t order);

// The customer's order with that number; `business.orders.size()` when none.
std::size_t FindOrder(const DayBusiness& business, const std::string& customer, std::int64_t number);
// The highest number of the customer's orders; 0 for none.
std::int64_t LastOrderNumber(const DayBusiness& business, const std::string& customer);
// The customer's orders that still work, in the order they came in.
const std::set<std::size_t>& WorkingOrdersOf(const DayBusiness& business, const std::string& customer);

}  // namespace simbackend
