/*
 * Builds the parameter lists for order and cancel requests, reads best prices out of the quote
 * answer, and filters the push stream by code and by order number. OrderTest's Placed, BookOrder
 * and StepUntil build on these for the demo account. Every push is taken from the client as it is
 * read, so a push passed over here is gone for any later call.
 */
#include "order_client.h"

#include <algorithm>

namespace simbackend_test {

// Sixteen parameters in the order the request carries them; the 13th to 15th stay empty.
std::vector<std::string> OrderParameters(const OrderFields& o) {
  return {o.exchange, o.contract,  o.buySell,  o.openClose, o.hedge, o.lots, o.price, o.tradeCode,
          o.seat,     o.priceType, o.validity, o.trigger,   "",      "",     "",      o.kind};
}

std::vector<std::string> CancelParameters(const std::string& number, const std::string& orderSeat) {
  // The order number goes in the 8th place and the order seat in both the 11th and the 12th.
  return {"", "", "", "", "", "", "", number, "", "", orderSeat, orderSeat};
}

BestPrices BestOf(RawClient& client, const std::string& customer, const std::string& password,
                  const std::string& exchange, const std::string& contract) {
  const std::string quote = client.Call(RequestText(2, 5007, customer, password, {exchange, contract}));
  EXPECT_EQ(Field(quote, 4), "Y") << quote;
  // A volume field may be a number followed by a comma and more; only the part before the first
  // comma counts. The leading "0" makes an empty field read as 0, so "12,3" becomes "012", which
  // is 12.
  const auto volume = [&](std::size_t field) {
    return std::stoll("0" + Field(quote, field).substr(0, Field(quote, field).find(',')));
  };
  return {Field(quote, 17), Field(quote, 18), volume(19), volume(20)};
}

int PushCode(const std::string& line) { return std::atoi(Field(line, 4).c_str()); }

// A trade push (15005) carries the order number in field 11; other pushes carry it in field 9.
std::string PushedOrderNumber(const std::string& line) { return Field(line, PushCode(line) == 15005 ? 11 : 9); }

std::vector<std::string> PushesWithCodes(RawClient& client, const std::vector<int>& codes, std::size_t count) {
  std::vector<std::string> lines;
  while (lines.size() < count) {
    std::optional<std::string> line = client.NextPushLine();
    // No line means none came in time, so fewer than `count` lines come back.
    if (!line) break;
    if (std::find(codes.begin(), codes.end(), PushCode(*line)) != codes.end()) lines.push_back(std::move(*line));
  }
  return lines;
}

std::vector<std::string> PushesOfOrder(RawClient& client, const std::string& number, std::size_t count) {
  std::vector<std::string> lines;
  while (lines.size() < count) {
    // Pushes are taken one at a time so that each push of another order is dropped as it is read.
    std::vector<std::string> next = PushesWithCodes(client, {15002, 15004, 15005}, 1);
    if (next.empty()) break;
    if (PushedOrderNumber(next[0]) == number) lines.push_back(std::move(next[0]));
  }
  return lines;
}

std::string OrderTest::Placed(RawClient& client, const std::string& customer, const std::string& password,
                              const OrderFields& order) {
  // Field 5 of an accepted answer is the order number; the loop below waits for its push in state
  // "a".
  const std::string answer = client.Call(RequestText(++sequence_, 5011, customer, password, OrderParameters(order)));
  if (Field(answer, 4) == "Y") {
    const std::vector<std::string> taken = PushesOfOrder(client, Field(answer, 5), 1);
    EXPECT_EQ(taken.size(), 1u) << answer;
    for (const std::string& push : taken) EXPECT_EQ(Field(push, 14), "a") << push;
  }
  return answer;
}

simbackend::OrderView OrderTest::BookOrder(const std::string& number) const {
  const std::optional<simbackend::AccountView> book = server_->Book("10001");
  if (book)
    for (const simbackend::OrderView& order : book->orders)
      if (order.number == number) return order;
  // The failure does not stop the test: an empty OrderView comes back, so the caller's own checks
  // still run.
  ADD_FAILURE() << "no order " << number << " in the book";
  return {};
}

bool OrderTest::StepUntil(const std::string& number, const std::string& state) {
  constexpr int kMaxSteps = 2000;
  for (int step = 0; step < kMaxSteps; ++step) {
    // The state is checked before each step, so an order that is already in that state takes no
    // step.
    if (BookOrder(number).state == state) return true;
    server_->AdvanceQuotes();
  }
  return false;
}

}  // namespace simbackend_test
