/*
 * Takes the funds, trade-code, position, order and trade records of the accounts' business into
 * BackendData in three passes built by Passes(), so a record may refer to something that stands
 * later in the file. Funds and trade codes come first, then positions and orders, which look up
 * their trade code, then trades, which look up their order. Each Take method checks its values and
 * refuses duplicates, then either appends to the shared BackendData or returns a problem text. The
 * reader's own maps carry state across passes: deal numbers per customer, the order index by
 * customer and number, and each order's file line. CheckFills runs once all trades are in and
 * compares each order's state with the lots it filled.
 */
#include "datafiles/business_reader.h"

#include <algorithm>
#include <map>
#include <set>

#include "datafiles/record_kinds.h"

namespace simbackend {
namespace {

// Longest trade code TakeTradeCode accepts.
constexpr std::size_t kMaxTradeCode = 15;

// Order states whose orders were (partly) cancelled and carry a cancel time.
bool IsCancelledState(const std::string& state) { return state == "d" || state == "b" || state == "m"; }

// Holds the BackendData being filled and the lookups that later passes need from earlier ones; the
// lambdas from Passes capture this, so the reader must outlive the passes it returns.
class BusinessReader {
 public:
  explicit BusinessReader(BackendData& data) : data_(data) {}

  // In the order they must be taken: what the later ones refer to first.
  std::vector<std::vector<RecordKind>> Passes() {
    // The number beside each key is the count of values after the key, matching the layout comment
    // above each Take method; funds, for example, carries customer, balance and credit.
    return {
        {{"funds", 3, [this](const DataRecord& r) { return TakeFunds(r); }},
         {"tradecode", 5, [this](const DataRecord& r) { return TakeTradeCode(r); }}},
        {{"position", 9, [this](const DataRecord& r) { return TakePosition(r); }},
         {"order", 12, [this](const DataRecord& r) { return TakeOrder(r); }}},
        {{"trade", 6, [this](const DataRecord& r) { return TakeTrade(r); }}},
    };
  }

  // Each order's state fits the lots its trades filled.
  bool CheckFills(const std::string& path, std::string& error) const {
    // Sums the lots per order index; TakeTrade found each trade's order index, so it lies within
    // the vector.
    std::vector<std::int64_t> filled(data_.orders.size(), 0);
    for (const DayTrade& trade : data_.trades) filled[trade.order] += trade.lots;
    for (std::size_t index = 0; index < data_.orders.size(); ++index) {
      const DayOrder& order = data_.orders[index];
      // State c needs a full fill, p and b a partial one (at least one lot, fewer than ordered),
      // and any other state none. Example: an order of 5 lots with trades of 2 and 3 fills 5,
      // which fits c but not p.
      const bool fits = order.state == "c"                         ? filled[index] == order.lots
                        : order.state == "p" || order.state == "b" ? filled[index] > 0 && filled[index] < order.lots
                                                                   : filled[index] == 0;
      if (!fits) {
        // TakeOrder records a line for an order in the same step as it appends the order, so at()
        // finds the entry.
        error = LineError(path, orderLines_.at(index),
                          "the state '" + order.state + "' does not fit the " + std::to_string(filled[index]) + " of " +
                              std::to_string(order.lots) + " lots its trades filled");
        return false;
      }
    }
    return true;
  }

 private:
  // funds|customer|balance of the previous day|credit|
  std::string TakeFunds(const DataRecord& r) {
    Account* account = nullptr;
    std::int64_t balance = 0;
    std::int64_t credit = 0;
    // All checks in the braced list are evaluated before FirstProblem picks a problem; account is
    // used only when none came back.
    if (std::string problem =
            FirstProblem({FindTrader(r.values[0], account), ParseAmount("the balance", r.values[1], balance),
                          ParseAmount("the credit", r.values[2], credit)});
        !problem.empty())
      return problem;
    // A second funds record for the same customer is refused rather than overwriting the first.
    if (!fundsGiven_.insert(account->customer).second) return "the funds of '" + account->customer + "' appear twice";
    account->yesterdayBalance = balance;
    account->credit = credit;
    return {};
  }

  // tradecode|customer|exchange|trade code|seat|type|
  std::string TakeTradeCode(const DataRecord& r) {
    Account* account = nullptr;
    // The exchange slot starts at 0 and FindExchange fills it from the exchange code in the second
    // value.
    TradeCode code{r.values[0], 0, r.values[2], r.values[3], r.values[4]};
    if (std::string problem =
            FirstProblem({FindTrader(code.customer, account), FindExchange(r.values[1], code.exchange),
                          CheckText("the trade code", code.code, kMaxTradeCode, true),
                          CheckChoice("the trade code type", code.type, {"0", "1", "2", "3"})});
        !problem.empty())
      return problem;
    // The seat must already exist and belong to the same exchange as the trade code.
    const Seat* seat = data_.FindSeat(code.seat);
    if (seat == nullptr || seat->exchange != code.exchange)
      return "the seat '" + Printable(code.seat) + "' is no seat of '" + r.values[1] + "'";
    data_.tradeCodes.push_back(std::move(code));
    return {};
  }

  // position|customer|exchange|contract|buy/sell|hedge|lots|open price|open date|deal number|
  std::string TakePosition(const DataRecord& r) {
    const std::vector<std::string>& v = r.values;
    // Contract index, lots, open price and deal number start at 0 and are filled by the checks
    // below; the last two members receive the trade code and seat.
    PositionDetail position{v[0], 0, v[3], v[4], 0, 0, v[7], 0, {}, {}};
    Account* account = nullptr;
    if (std::string problem = FirstProblem(
            {FindTrader(position.customer, account), FindContract(v[1], v[2], position.contract),
             CheckChoice("the buy/sell code", position.buySell, {"0", "1"}),
             CheckChoice("the hedge code", position.hedge, {"0", "1"}),
             ParseWholeNumber("the lots", v[5], 1, kMaxLots, position.lots), CheckDate("the open date", v[7]),
             ParseWholeNumber("the deal number", v[8], 1, kMaxNumber, position.dealNumber)});
        !problem.empty())
      return problem;
    // Reached only when FindContract succeeded, so the index is valid; the price needs the
    // contract's variety and the trade code needs its exchange, hence the second group of checks.
    const Contract& contract = data_.contracts[position.contract];
    // NewDealNumber registers the number even if another check in this group fails.
    if (std::string problem = FirstProblem(
            {ParsePrice("the open price", v[6], data_.VarietyOf(contract), position.openPrice),
             NewDealNumber(position.customer, position.dealNumber),
             AssignTradeCode(position.customer, contract.exchange, position.hedge, position.tradeCode, position.seat)});
        !problem.empty())
      return problem;
    data_.positions.push_back(std::move(position));
    return {};
  }

  // order|customer|order number|exchange|contract|buy/sell|open/close|hedge|lots|price|state|time|cancel time|
  std::string TakeOrder(const DataRecord& r) {
    const std::vector<std::string>& v = r.values;
    // Number, contract, lots and price start at 0 and are set by the checks; state, time and
    // cancel time are kept as text.
    DayOrder order{v[0], 0, 0, v[4], v[5], v[6], 0, 0, v[9], v[10], v[11], {}, {}};
    Account* account = nullptr;
    if (std::string problem = FirstProblem(
            {FindTrader(order.customer, account),
             ParseWholeNumber("the order number", v[1], 1, kMaxNumber, order.number),
             FindContract(v[2], v[3], order.contract), CheckChoice("the buy/sell code", order.buySell, {"0", "1"}),
             CheckChoice("the open/close code", order.openClose, {"0", "1", "2"}),
             CheckChoice("the hedge code", order.hedge, {"0", "1"}),
             ParseWholeNumber("the lots", v[7], 1, kMaxLots, order.lots),
             CheckChoice("the order state", order.state,
                         {"n", "a", "p", "c", "f", "d", "q", "m", "e", "b", "g", "s", "t"}),
             CheckTime("the order time", order.time)});
        !problem.empty())
      return problem;
    // The price and cancel time are checked only after FindContract has succeeded, because both
    // need the contract.
    const Contract& contract = data_.contracts[order.contract];
    // The cancelled states d, b and m must carry a valid cancel time; any other state must leave
    // it empty.
    if (std::string problem = FirstProblem(
            {ParsePrice("the price", v[8], data_.VarietyOf(contract), order.price),
             IsCancelledState(order.state) ? CheckTime("the cancel time", order.cancelTime)
             : order.cancelTime.empty()    ? ""
                                           : "only a cancelled order has a cancel time",
             AssignTradeCode(order.customer, contract.exchange, order.hedge, order.tradeCode, order.seat)});
        !problem.empty())
      return problem;
    // Price and limits are both in ticks, so an order outside the contract's daily limits is
    // refused.
    if (order.price < contract.lowerLimit || order.price > contract.upperLimit)
      return "the price " + v[8] + " is beyond the limits of '" + contract.code + "'";
    // Order numbers are unique per customer only, so one number under two customers gives two
    // orders. The stored index is the slot the order is about to take in data_.orders.
    if (!orderIndex_.emplace(std::pair{order.customer, order.number}, data_.orders.size()).second)
      return "order " + v[1] + " of '" + order.customer + "' appears twice";
    // Kept under the same index so that CheckFills can name the order's line.
    orderLines_.emplace(data_.orders.size(), r.line);
    data_.orders.push_back(std::move(order));
    return {};
  }

  // trade|customer|order number|deal number|lots|price|time|
  std::string TakeTrade(const DataRecord& r) {
    const std::vector<std::string>& v = r.values;
    DayTrade trade{v[0], 0, 0, 0, 0, v[5]};
    Account* account = nullptr;
    std::int64_t number = 0;
    if (std::string problem = FirstProblem(
            {FindTrader(trade.customer, account), ParseWholeNumber("the order number", v[1], 1, kMaxNumber, number),
             ParseWholeNumber("the deal number", v[2], 1, kMaxNumber, trade.dealNumber),
             ParseWholeNumber("the lots", v[3], 1, kMaxLots, trade.lots), CheckTime("the time", trade.time)});
        !problem.empty())
      return problem;
    // All orders were taken in the previous pass, so a missing one means the file lists no order
    // with this customer and number.
    trade.order = FindOrder(trade.customer, number);
    if (trade.order == kNone) return "order " + v[1] + " of '" + trade.customer + "' is not listed";
    const DayOrder& order = data_.orders[trade.order];
    const Contract& contract = data_.contracts[order.contract];
    // The trade record names no contract, so its price is parsed with the order's contract.
    // Example for the limit check below: a buy order (code 0) at 3500 ticks refuses a trade at
    // 3501, and a sell order at 3500 refuses 3499.
    if (std::string problem = FirstProblem({ParsePrice("the price", v[4], data_.VarietyOf(contract), trade.price),
                                            NewDealNumber(trade.customer, trade.dealNumber)});
        !problem.empty())
      return problem;
    // A limit order fills at its price or better, never before it was placed.
    if (order.buySell == "0" ? trade.price > order.price : trade.price < order.price)
      return "the price " + v[4] + " is worse than the order's limit";
    if (trade.time < order.time) return "the trade is earlier than its order";
    data_.trades.push_back(std::move(trade));
    return {};
  }

  // The deal numbers of an account's positions and trades are all different.
  std::string NewDealNumber(const std::string& customer, std::int64_t number) {
    // The set for a customer is created on first use; positions (second pass) and trades (third
    // pass) share it, so a trade cannot reuse a position's deal number.
    if (!dealNumbers_[customer].insert(number).second)
      return "deal number " + std::to_string(number) + " of '" + customer + "' appears twice";
    return {};
  }

  // Looks up the customer's trade code for the exchange and hedge code and copies its code and
  // seat into the record; fails when TakeTradeCode took none for that combination.
  std::string AssignTradeCode(const std::string& customer, std::size_t exchange, const std::string& hedge,
                              std::string& code, std::string& seat) const {
    const TradeCode* found = data_.TradeCodeFor(customer, exchange, hedge);
    if (found == nullptr)
      return "'" + customer + "' has no trade code at '" + data_.exchanges[exchange].code + "' for hedge code " + hedge;
    code = found->code;
    seat = found->seat;
    return {};
  }

  // Returns kNone when the customer has no order with that number.
  std::size_t FindOrder(const std::string& customer, std::int64_t number) const {
    const auto found = orderIndex_.find(std::pair{customer, number});
    return found == orderIndex_.end() ? kNone : found->second;
  }

  // Linear search over the accounts; an account that exists but is not of the trading kind is
  // refused the same way as an unknown one.
  std::string FindTrader(const std::string& customer, Account*& account) {
    const auto found = std::find_if(data_.accounts.begin(), data_.accounts.end(),
                                    [&](const Account& a) { return a.customer == customer; });
    if (found == data_.accounts.end() || found->kind != AccountKind::kTrading)
      return "'" + Printable(customer) + "' is not a trading account";
    account = &*found;
    return {};
  }

  // Only a match on the exchange's code is accepted, whatever else data_.FindExchange may match;
  // the index is the pointer's offset into data_.exchanges.
  std::string FindExchange(const std::string& code, std::size_t& index) const {
    const Exchange* exchange = data_.FindExchange(code);
    if (exchange == nullptr || exchange->code != code) return "the exchange '" + Printable(code) + "' is not known";
    index = static_cast<std::size_t>(exchange - data_.exchanges.data());
    return {};
  }

  // The exchange is checked first so its problem is reported ahead of the contract's; its index is
  // discarded because data_.FindContract takes the code.
  std::string FindContract(const std::string& exchange, const std::string& code, std::size_t& index) const {
    std::size_t ignored = 0;
    if (std::string problem = FindExchange(exchange, ignored); !problem.empty()) return problem;
    index = data_.FindContract(exchange, code);
    if (index == BackendData::kNoContract)
      return "the contract '" + Printable(code) + "' is not listed at '" + exchange + "'";
    return {};
  }

  // Sentinel for no order, the largest size_t.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  BackendData& data_;
  // Customers whose funds record was already taken.
  std::set<std::string> fundsGiven_;
  std::map<std::string, std::set<std::int64_t>> dealNumbers_;               // by customer
  std::map<std::size_t, std::size_t> orderLines_;                           // line by order index
  std::map<std::pair<std::string, std::int64_t>, std::size_t> orderIndex_;  // by customer and order number
};

}  // namespace

// Each pass copies the records of its keys, keeping file order, and hands them to TakeRecords; a
// failing pass stops before the later passes run.
bool TakeBusiness(const std::string& path, const std::vector<DataRecord>& records, BackendData& data,
                  std::string& error) {
  BusinessReader reader(data);
  for (const std::vector<RecordKind>& pass : reader.Passes()) {
    std::vector<DataRecord> taken;
    std::copy_if(records.begin(), records.end(), std::back_inserter(taken), [&](const DataRecord& record) {
      return std::any_of(pass.begin(), pass.end(), [&](const RecordKind& kind) { return record.key == kind.key; });
    });
    if (!TakeRecords(path, taken, pass, error)) return false;
  }
  // Fills are checked only after the last pass, when every trade is in.
  return reader.CheckFills(path, error);
}

}  // namespace simbackend
