// The index of the day's orders, kept as orders come in, fill, are
// cancelled and are taken back, finds every order and the working ones as
// an index built afresh over the same day does.
#include "journal/day_business.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace simbackend {
namespace {

BookOrder Order(const std::string& customer, std::int64_t number, std::size_t contract) {
  BookOrder order;
  order.order.customer = customer;
  order.order.number = number;
  order.order.contract = contract;
  order.order.buySell = "0";
  order.order.lots = 3;
  order.order.state = "a";
  return order;
}

void Fill(DayBusiness& business, std::size_t order, std::int64_t lots, const std::string& state) {
  AddTrade(business, {business.orders[order].order.customer, order, 1, lots, 100, "09:30:00", 1, 0});
  business.orders[order].order.state = state;
  NoteState(business, order);
}

void ExpectTheIndexBuiltAfresh(const DayBusiness& business) {
  DayBusiness afresh = business;
  IndexBusiness(afresh);
  EXPECT_TRUE(afresh.index == business.index);
}

TEST(DayBusinessIndex, FindsEveryOrderAndTheWorkingOnesAsTheyFillAreCancelledAndAreTakenBack) {
  DayBusiness business;
  const std::size_t partly = AddOrder(business, Order("10001", 1, 3));
  BookOrder special = Order("10001", 2, 3);
  special.strategy = "SPD";
  special.secondLeg = 4;
  const std::size_t cancelled = AddOrder(business, special);
  const std::size_t filled = AddOrder(business, Order("20001", 7, 5));
  Fill(business, partly, 1, "p");
  business.orders[cancelled].order.state = "d";
  NoteState(business, cancelled);
  Fill(business, filled, 3, "c");

  // Every order is found, the finished ones too.
  EXPECT_EQ(FindOrder(business, "10001", 1), partly);
  EXPECT_EQ(FindOrder(business, "10001", 2), cancelled);
  EXPECT_EQ(FindOrder(business, "20001", 7), filled);
  EXPECT_EQ(FindOrder(business, "10001", 7), business.orders.size());
  EXPECT_EQ(LastOrderNumber(business, "10001"), 2);
  EXPECT_EQ(LastOrderNumber(business, "20001"), 7);
  EXPECT_EQ(LastOrderNumber(business, "20002"), 0);
  // Only the partly filled order works.
  EXPECT_EQ(WorkingOrdersOf(business, "10001"), std::set<std::size_t>{partly});
  EXPECT_TRUE(WorkingOrdersOf(business, "20001").empty());
  EXPECT_EQ(business.index.working, std::set<std::size_t>{partly});
  ExpectTheIndexBuiltAfresh(business);

  // The last order and its fill taken back, as a change the journal refused.
  DropSince(business, filled, 1);
  EXPECT_EQ(FindOrder(business, "20001", 7), business.orders.size());
  EXPECT_EQ(LastOrderNumber(business, "20001"), 0);
  EXPECT_EQ(business.trades.size(), 1u);
  ExpectTheIndexBuiltAfresh(business);
  // The cancelled order back as it was before its cancel: working again.
  business.orders[cancelled].order.state = "a";
  NoteState(business, cancelled);
  EXPECT_EQ(WorkingOrdersOf(business, "10001"), (std::set<std::size_t>{partly, cancelled}));
  ExpectTheIndexBuiltAfresh(business);
}

}  // namespace
}  // namespace simbackend
