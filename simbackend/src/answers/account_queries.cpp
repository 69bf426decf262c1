// What the terminal's engine downloads of each account: trade codes, funds,
// orders, exercise applications, positions and trades. The field layouts are
// told in functions.h.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "answers/functions.h"
#include "answers/order_lines.h"
#include "datafiles/record_kinds.h"
#include "floor/account_day.h"

namespace simbackend {
namespace {

// 5134 and 5246
constexpr std::size_t kOrderNumberParameter = 5;
// An empty parameter drops its filter. Number and exchange go through NumberSelected and
// ExchangeSelected, while the seat is compared as text where it is used.
constexpr std::size_t kOrderExchangeParameter = 6;
constexpr std::size_t kOrderSeatParameter = 7;
// 5003
constexpr std::size_t kFirstDayParameter = 5;
// Either day may be empty. A non-empty day must pass CheckDate before Trades compares it with the
// trading day.
constexpr std::size_t kLastDayParameter = 6;

// Written into field 23 of every position-detail row.
constexpr const char* kOrdinaryPosition = "ordinary";
// Written as the last column of every trade-code row.
constexpr const char* kNormalTradeCode = "0";
// The only currency the funds answer ever reports.
constexpr const char* kCurrency = "CNY";

// True when the selector is empty or names the same number.
bool NumberSelected(const std::string& selector, std::int64_t number) {
  // std::atoll returns 0 for text that does not start with a number, so a selector such as "x"
  // matches only order number 0. Selector "12" matches number 12 and nothing else.
  return selector.empty() || std::atoll(selector.c_str()) == number;
}

// Compares addresses rather than ids, so it matches only when FindExchange returns the very
// element at index `exchange` of data.exchanges. If FindExchange answers nullptr for an unknown
// name, nothing matches, because an element's address is never null.
bool ExchangeSelected(const BackendData& data, const std::string& selector, std::size_t exchange) {
  return selector.empty() || data.FindExchange(selector) == &data.exchanges[exchange];
}

// Lays out the funds answer in the fixed order the terminal reads, starting with an empty first
// value. The risk ratio appears twice, and right after the first one comes "2" when the ratio is 1
// or more, otherwise "0". The value after closing profit adds yesterday's balance to today's
// money, for example 100000 and 5000 give 105000. Several slots are fixed at zero.
std::vector<std::string> FundValues(const Funds& f) {
  return {"",
          MoneyText(f.yesterdayBalance),
          MoneyText(f.buyFrozen),
          MoneyText(f.sellFrozen),
          MoneyText(f.buyMargin),
          MoneyText(f.sellMargin),
          MoneyText(f.depositsToday),
          MoneyText(f.withdrawalsToday),
          MoneyText(f.available),
          MoneyText(f.equity),
          RiskDegreeText(f.RiskRatio()),
          f.RiskRatio() >= 1 ? "2" : "0",
          MoneyText(f.fees),
          MoneyText(f.floatingProfit),
          MoneyText(f.closingProfit),
          MoneyText(f.yesterdayBalance + f.MoneyToday()),
          MoneyText(0),
          MoneyText(f.MoneyToday()),
          MoneyText(f.frozenFee),
          MoneyText(f.TotalFrozen()),
          MoneyText(f.TotalMargin()),
          MoneyText(0),
          MoneyText(0),
          MoneyText(f.credit),
          kCurrency,
          RiskDegreeText(f.RiskRatio()),
          MoneyText(f.premiumOut),
          MoneyText(f.premiumIn),
          MoneyText(f.frozenPremium),
          MoneyText(f.optionValue),
          MoneyText(f.optionFloatingMargin)};
}

}  // namespace

// Maps the request's customer field to a trading account. For an unknown customer or a management
// account it leaves a refusal line in `refusal` and returns nullptr. Every account query returns
// that refusal unchanged as its one-line answer.
const Account* Functions::Trader(const Request& request, std::string& refusal) const {
  const Account* account = data_.FindAccount(request.Field(kCustomerField));
  if (account == nullptr || account->kind != AccountKind::kTrading) {
    refusal = RefusedLine(&request, kWrongRole, "管理账号没有交易数据，请查询它的交易账号！");
    return nullptr;
  }
  return account;
}

// Scans every trade code in data order and keeps those of this account. The code's exchange index
// is turned into the exchange id. If none match, the answer carries no rows.
Answer Functions::TradeCodes(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  std::vector<std::vector<std::string>> rows;
  for (const TradeCode& code : data_.tradeCodes)
    if (code.customer == account->customer)
      rows.push_back(
          {code.customer, data_.exchanges[code.exchange].id, code.code, code.type, code.seat, kNormalTradeCode});
  return RowsAnswer(request, rows);
}

// The funds are worked out by floor_ at the moment of the query, so repeated queries follow the
// day's trading.
Answer Functions::FundsQuery(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  return OneLine(AcceptedLine(request, FundValues(floor_.FundsOf(*account))));
}

// Each of the account's records in data_.positions is turned by PreOpenDetail into the values
// shown. The row spans fields 4 to 25. The open date fills fields 4 and 5, and the margin fills 20
// and 21. Fields 9, 11 and 24 keep whatever FieldValues starts them with.
Answer Functions::PositionDetails(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  std::vector<std::vector<std::string>> rows;
  for (const PositionDetail& position : data_.positions) {
    if (position.customer != account->customer) continue;
    const HeldDetail d = PreOpenDetail(data_, position);
    const Contract& contract = data_.contracts[d.contract];
    const Variety& variety = data_.VarietyOf(contract);
    rows.push_back(FieldValues(4, 25)
                       .Set(4, d.openDate)
                       .Set(5, d.openDate)
                       .Set(6, std::to_string(d.dealNumber))
                       .Set(7, d.seat)
                       .Set(8, position.customer)
                       .Set(10, data_.ExchangeOf(contract).id)
                       .Set(12, d.tradeCode)
                       .Set(13, variety.code)
                       .Set(14, contract.period)
                       .Set(15, d.buySell)
                       .Set(16, d.hedge)
                       .Set(17, std::to_string(d.lots))
                       .Set(18, data_.PriceText(contract, d.positionPrice))
                       .Set(19, data_.PriceText(contract, d.openPrice))
                       .Set(20, MoneyText(d.margin))
                       .Set(21, MoneyText(d.margin))
                       .Set(22, std::to_string(variety.multiplier))
                       .Set(23, kOrdinaryPosition)
                       .Set(25, contract.code)
                       .Take());
  }
  return RowsAnswer(request, rows);
}

// Still checks the account, so a management login gets the same refusal here as in the other
// queries.
Answer Functions::CombinationDetails(const Request& request, Session&) {
  std::string refusal;
  if (Trader(request, refusal) == nullptr) return OneLine(std::move(refusal));
  // The accounts of the data folder hold no combination positions.
  return RowsAnswer(request, {});
}

// Filters the account's orders by optional number, exchange and seat parameters. Everything is
// read inside one ReadBusiness call, so the index that ProgressOf receives refers to the same
// business.orders vector that is being scanned.
Answer Functions::Orders(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& number = Parameter(request, kOrderNumberParameter);
  const std::string& exchange = Parameter(request, kOrderExchangeParameter);
  const std::string& seat = Parameter(request, kOrderSeatParameter);
  AnswerRows answer(request);
  floor_.ReadBusiness([&](const DayBusiness& business) {
    for (std::size_t index = 0; index < business.orders.size(); ++index) {
      const BookOrder& book = business.orders[index];
      const DayOrder& order = book.order;
      const Contract& contract = data_.contracts[order.contract];
      // The customer test comes first, so other accounts' orders are never matched against the
      // selectors.
      if (order.customer == account->customer && NumberSelected(number, order.number) &&
          ExchangeSelected(data_, exchange, contract.exchange) && (seat.empty() || seat == order.seat))
        answer.Add(OrderRow(book, ProgressOf(data_, business, index)));
    }
  });
  return answer.Take();
}

// Builds a row spanning fields 4 to 57. The order number fills fields 5 and 18, the time fills 19
// and 20, and the seat fills 26 and 32. A special book shows its CombinationCode instead of the
// contract code and adds its second leg further down.
std::vector<std::string> Functions::OrderRow(const BookOrder& book, const OrderProgress& progress) const {
  const DayOrder& order = book.order;
  const Contract& contract = data_.contracts[order.contract];
  const std::string orderNumber = std::to_string(order.number);
  FieldValues row(4, 57);
  row.Set(4, order.customer);
  row.Set(5, orderNumber);
  row.Set(6, data_.ExchangeOf(contract).id);
  row.Set(7, book.IsSpecial() ? CombinationCode(data_, book) : contract.code);
  row.Set(9, order.state);
  row.Set(10, order.openClose);
  row.Set(11, order.hedge);
  row.Set(12, order.buySell);
  row.Set(13, data_.PriceText(contract, order.price));
  row.Set(14, std::to_string(order.lots));
  row.Set(15, std::to_string(progress.working));
  // The average fill price comes from the progress that Orders computed for this order's index.
  row.Set(16, AveragePriceText(progress));
  row.Set(17, std::to_string(progress.filled));
  row.Set(18, orderNumber);
  row.Set(19, order.time);
  row.Set(20, order.time);
  row.Set(21, order.tradeCode);
  row.Set(24, order.cancelTime);
  row.Set(25, book.kind);
  row.Set(26, order.seat);
  row.Set(29, std::to_string(book.stateSequence));
  row.Set(32, order.seat);
  row.Set(39, book.priceType);
  row.Set(40, book.validity);
  row.Set(42, TriggerText(data_, book));
  row.Set(48, MoneyText(book.frozen.margin));
  row.Set(52, MoneyText(book.frozen.fee));
  row.Set(57, MoneyText(book.frozen.premium));
  if (book.IsSpecial()) {
    // Its strategy and legs, with what each leg freezes; the hedge code
    // is the third key of the terminal's order kinds.
    row.Set(34, book.strategy);
    row.Set(35, contract.code);
    // book.secondLeg is an index into data_.contracts, just as order.contract is.
    row.Set(36, data_.contracts[book.secondLeg].code);
    row.Set(41, order.hedge);
    row.Set(49, MoneyText(book.secondFrozen.margin));
    row.Set(53, MoneyText(book.secondFrozen.fee));
  }
  return row.Take();
}

// Unlike Orders, this compares the exchange parameter with the application's exchange id as text.
// A non-empty parameter that FindExchange cannot resolve therefore selects nothing. The
// application number is text, so atoll parses it first.
Answer Functions::ExerciseOrders(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& number = Parameter(request, kOrderNumberParameter);
  const Exchange* exchange = data_.FindExchange(Parameter(request, kOrderExchangeParameter));
  const std::string& seat = Parameter(request, kOrderSeatParameter);
  // Reads the raw exchange parameter again to tell "no filter" apart from "unknown exchange".
  const auto selected = [&](const ExerciseApplication& a) {
    return a.customer == account->customer && NumberSelected(number, std::atoll(a.number.c_str())) &&
           (Parameter(request, kOrderExchangeParameter).empty() ||
            (exchange != nullptr && exchange->id == a.exchange)) &&
           (seat.empty() || seat == a.orderSeat);
  };
  std::vector<ExerciseApplication> applications;
  // Only the matching applications are copied out while the business is being read. The rows are
  // then formatted after ReadBusiness returns.
  floor_.ReadBusiness([&](const DayBusiness& business) {
    std::copy_if(business.exercises.begin(), business.exercises.end(), std::back_inserter(applications), selected);
  });
  std::vector<std::vector<std::string>> rows;
  for (const ExerciseApplication& a : applications) {
    FieldValues row(4, 35);
    row.Set(4, a.customer);
    row.Set(5, a.number);
    row.Set(6, a.exchange);
    row.Set(7, a.contract);
    row.Set(8, a.state);
    row.Set(9, a.buySell);
    row.Set(10, a.hedge);
    row.Set(11, std::to_string(a.lots));
    row.Set(12, a.tradingCode);
    row.Set(13, a.orderTime);
    row.Set(14, a.applyTime);
    row.Set(15, a.seat);
    row.Set(18, a.cancelTime);
    row.Set(21, a.tradingCode);
    row.Set(26, a.orderSeat);
    // Fields 27 and 28 are always a zero amount.
    row.Set(27, MoneyText(0));
    row.Set(28, MoneyText(0));
    row.Set(31, std::to_string(a.StateSequence()));
    row.Set(35, a.type);
    rows.push_back(row.Take());
  }
  return RowsAnswer(request, rows);
}

// Answers the current trading day's trades only. When the asked range leaves out that day, an
// accepted answer with no rows comes back.
Answer Functions::Trades(const Request& request, Session&) {
  std::string refusal;
  const Account* account = Trader(request, refusal);
  if (account == nullptr) return OneLine(std::move(refusal));
  const std::string& first = Parameter(request, kFirstDayParameter);
  const std::string& last = Parameter(request, kLastDayParameter);
  // Each non-empty day must pass CheckDate, where an empty result means valid. The first bad day
  // is refused before anything is read.
  for (const std::string* day : {&first, &last})
    if (!day->empty() && !CheckDate("", *day).empty())
      return Refusal(request, kBadParameter, "查询日期'" + *day + "'应为八位的年月日！");
  // The trades of the data folder are those of the current trading day.
  const std::string today = floor_.TradingDay();
  AnswerRows answer(request);
  // The opening prices are fetched once and shared by every TradeRow of this answer.
  const PriceSource opening = floor_.OpeningPrices();
  // The days are compared as strings. This orders them correctly only because valid days are all
  // eight digits long.
  if ((first.empty() || first <= today) && (last.empty() || today <= last))
    floor_.ReadBusiness([&](const DayBusiness& business) {
      for (const DayTrade& trade : business.trades)
        if (trade.customer == account->customer) answer.Add(TradeRow(business, trade, today, opening));
    });
  return answer.Take();
}

// The leg is taken from the trade's order book entry, so a combination fill reports the contract
// of the leg that traded.
std::vector<std::string> Functions::TradeRow(const DayBusiness& business, const DayTrade& trade,
                                             const std::string& today, const PriceSource& opening) const {
  const DayOrder& order = business.orders[trade.order].order;
  const OrderLeg leg = LegOf(business.orders[trade.order], trade.leg);
  const Contract& contract = data_.contracts[leg.contract];
  // Turnover is price times lots times the variety multiplier, for example 3500 × 2 × 10 = 70000.
  const double turnover = data_.Price(contract, trade.price) * static_cast<double>(trade.lots) *
                          static_cast<double>(data_.VarietyOf(contract).multiplier);
  // The margin as the book holds it: a sold option's taken at its
  // underlying's price when it filled, which the terminal cannot know.
  const std::string margin =
      order.openClose == "0" ? MoneyText(LegMargin(leg, TradeLot(data_, business, trade, opening), trade.lots)) : "";
  // Field 24 is not set. Field 25 holds the margin, which is empty for a trade whose order is not
  // an opening one (open/close code other than "0").
  return FieldValues(4, 25)
      .Set(4, data_.ExchangeOf(contract).id)
      .Set(5, today)
      .Set(6, std::to_string(order.number))
      .Set(7, contract.code)
      .Set(8, contract.name)
      .Set(9, leg.buySell)
      .Set(10, BuySellText(leg.buySell))
      .Set(11, order.openClose)
      .Set(12, OpenCloseText(order.openClose))
      .Set(13, order.hedge)
      .Set(14, HedgeText(order.hedge))
      .Set(15, std::to_string(trade.lots))
      .Set(16, data_.PriceText(contract, trade.price))
      .Set(17, MoneyText(turnover))
      .Set(18, order.tradeCode)
      .Set(19, std::to_string(order.number))
      .Set(20, std::to_string(trade.dealNumber))
      .Set(21, contract.period)
      .Set(22, trade.time)
      .Set(23, order.seat)
      .Set(25, margin)
      .Take();
}

}  // namespace simbackend
