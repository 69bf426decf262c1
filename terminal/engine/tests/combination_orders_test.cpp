/*
 * Exercises how the engine records two-leg special orders of account 8001 and moves their leg
 * amounts into and out of that account's fund row. Each test builds back-end lines with DataLine,
 * field number by field number, and feeds them through ApplySpecialOrderAnswer,
 * ApplySpecialCancelAnswer or the two push handlers. It then reads the special-order and fund
 * tables and the change records. With kHeld the order's record is kept for Held(), and with
 * kAtOnce it goes straight to gui.Changes(). A state change is taken only when its sequence
 * exceeds the stored one, and a cancel or a push whose flag calls for it gives the frozen legs
 * back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/testing/answers.h"
#include "engine/testing/rows.h"
#include "engine/testing/started_engine.h"

namespace {

using engine::SpecialOrderRow;
using engine::Table;
using engine::Text;
using engine_testing::Answer;
using engine_testing::Change;
using engine_testing::DataLine;
using engine_testing::SellFrozenFund;

// The fund amounts that frozen orders move.
struct FundAmounts {
  std::string usable;
  std::string buyFrozen;
  std::string sellFrozen;
  std::string totalFrozen;
  std::string feeFrozen;
  // The defaulted comparison checks all five texts, so EXPECT_EQ on amounts fails on any one
  // differing figure.
  bool operator==(const FundAmounts&) const = default;
};

// Copies the texts into owned strings so the result outlives the row it was read from, which in
// FundOf lives in a temporary vector.
FundAmounts AmountsOf(const engine::FundRow& fund) {
  return {std::string(Text(fund.szUsableMoney)), std::string(Text(fund.szBFreeze)), std::string(Text(fund.szSFreeze)),
          std::string(Text(fund.szTotalFreeze)), std::string(Text(fund.szFreezeCommissionCharge))};
}

// Lets gtest print a failing FundAmounts as usable/buy/sell/total/fee.
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const FundAmounts& amounts) {
  return out << amounts.usable << "/" << amounts.buyFrozen << "/" << amounts.sellFrozen << "/" << amounts.totalFrozen
             << "/" << amounts.feeFrozen;
}

// What SellFrozenFund holds.
const FundAmounts kUntouchedFund{"10000.00", "0.00", "200.00", "200.00", "0.00"};

// The last argument of the Apply calls: kHeld leaves the order's record for Held(), and kAtOnce
// delivers it to gui.Changes() at once.
constexpr bool kHeld = false;
constexpr bool kAtOnce = true;

// The send answer (5321) of a two-leg order of account 8001 on strategy
// "DS", whose first leg buys and second sells: leg 1 freezes 1000.00 and a
// fee of 3.00, leg 2 800.00 and 3.00.
transport::CxDataSet SendAnswer(const std::string& orderNo, const std::string& strategy = "DS") {
  // Field 27 carries the strategy, so passing a strategy with no order kind, such as "XYZ", gives
  // an order with nothing frozen. Field 38 "1000.004" is stored as 1000.00 and field 39 "800" as
  // 800.00.
  return Answer({DataLine(
      45, {{4, "Y"},         {5, "8001"},   {6, orderNo},     {7, "a"},       {8, "3"},  {11, "D"},   {13, "D01"},
           {18, "09:30:01"}, {23, "0"},     {25, "2"},        {27, strategy}, {30, "0"}, {31, "0"},   {32, "0"},
           {34, "m2701"},    {35, "m2705"}, {38, "1000.004"}, {39, "800"},    {42, "3"}, {43, "3.00"}})});
}

// The cancel answer (5322) of order 00321 on exchange D, seat D01.
transport::CxDataSet CancelAnswer(const std::string& state, const std::string& sequence) {
  // Field 7 is the new state and field 8 its sequence; the number "321" still finds the stored
  // order "00321".
  return Answer(
      {DataLine(24, {{4, "Y"}, {6, "321"}, {7, state}, {8, sequence}, {11, "D"}, {13, "D01"}, {20, "10:00:00"}})});
}

// A pushed line of a special order of account 8001 (15008 or 15009).
std::string Push(const std::string& code, const std::string& sequence, const std::string& releaseFlag) {
  // Field 4 carries the push code, field 11 the state sequence and field 41 the release flag;
  // every line gives state "c".
  return DataLine(41, {{4, code},
                       {8, "8001"},
                       {9, "00321"},
                       {10, "c"},
                       {11, sequence},
                       {14, "D"},
                       {16, "D01"},
                       {21, "09:30:01"},
                       {22, "09:30:02"},
                       {23, "09:31:00"},
                       {26, "2"},
                       {27, "3650"},
                       {41, releaseFlag}});
}

// The order as 5134 answers it, for an order the engine has not seen.
std::string DownloadedOrderLine() {
  // Used as the row of a 5134 answer; it carries the same strategy, leg amounts (1000 and 800) and
  // fees (3 and 3) as SendAnswer, so adding it freezes what a send would.
  return DataLine(56, {{5, "00321"},
                       {6, "D"},
                       {9, "a"},
                       {12, "0"},
                       {29, "3"},
                       {32, "D01"},
                       {34, "DS"},
                       {48, "1000"},
                       {49, "800"},
                       {52, "3"},
                       {53, "3"}});
}

// Worked from SellFrozenFund: usable 10000 - 1000 - 800 - 3 - 3 = 8194; the buy leg puts 1000 into
// buy frozen and the sell leg adds 800 to the 200 already sell frozen; total frozen is 200 + 1000
// + 800 + 6 = 2006.
const FundAmounts kLegsFrozen{"8194.00", "1000.00", "1000.00", "2006.00", "6.00"};

// Frozen money of legs 1 to 4, then frozen charge of legs 1 to 4, in the order kSentLegs and
// kReleasedLegs use.
std::vector<std::string> LegAmounts(const SpecialOrderRow& row) {
  return {std::string(Text(row.szLegFrozenMoney1)),  std::string(Text(row.szLegFrozenMoney2)),
          std::string(Text(row.szLegFrozenMoney3)),  std::string(Text(row.szLegFrozenMoney4)),
          std::string(Text(row.szLegFrozenCharge1)), std::string(Text(row.szLegFrozenCharge2)),
          std::string(Text(row.szLegFrozenCharge3)), std::string(Text(row.szLegFrozenCharge4))};
}

// After a send: 1000 and 800 with fees of 3 each, and legs 3 and 4 unused.
const std::vector<std::string> kSentLegs{"1000.00", "800.00", "0.00", "0.00", "3.00", "3.00", "0.00", "0.00"};
// After a release every leg amount is zero.
const std::vector<std::string> kReleasedLegs(8, "0.00");

class SpecialOrders : public engine_testing::StartedEngine<> {
 protected:
  // Account 8002 exists beside 8001 so the tests can see that amounts never land on the wrong
  // fund.
  SpecialOrders() : StartedEngine({.customers = {"8001", "8002"}, .scriptedUser = true}) {}

  // The fund rows of 8002 and 8001, in this order, so that only the order's
  // own account can take its amounts.
  void TwoFunds() {
    engine.Add(Table::kFunds, SellFrozenFund("8002"));
    engine.Add(Table::kFunds, SellFrozenFund("8001"));
  }
  // Gives empty amounts when the account has no fund row, which matches no expected value.
  FundAmounts FundOf(std::string_view account) {
    for (const engine::FundRow& fund : engine.Rows<engine::FundRow>(Table::kFunds)) {
      if (Text(fund.szTradeAccount) == account) return AmountsOf(fund);
    }
    return {};
  }
  // Returns a copy taken at the call, so rows read earlier do not follow later changes.
  std::vector<SpecialOrderRow> Orders() { return engine.Rows<SpecialOrderRow>(Table::kSpecialOrders); }

  // The sent order in the table with its legs frozen, its records forgotten.
  void SentOrder() {
    // The looping tests call this once per case, so each case starts from the same sent order.
    Reset();
    TwoFunds();
    engine.ApplySpecialOrderAnswer("8001", SendAnswer("00321").View(), kAtOnce);
    // An ASSERT in a helper returns only from this function; the calling test goes on.
    ASSERT_EQ(FundOf("8001"), kLegsFrozen);
    // Drops the insert and fund records so the tests see only what their own steps record.
    gui.changes.clear();
  }
};

TEST_F(SpecialOrders, ASentOrderIsAddedOnceWithItsLegsFrozenByTheirSides) {
  TwoFunds();
  engine.ApplySpecialOrderAnswer("8001", SendAnswer("00321").View(), kHeld);
  ASSERT_EQ(Orders().size(), 1u);
  const SpecialOrderRow order = Orders()[0];
  EXPECT_EQ(Text(order.szTradeAccount), "8001");
  EXPECT_EQ(Text(order.szOrderNo), "00321");
  EXPECT_EQ(Text(order.szFlagOrderState), "a");
  EXPECT_EQ(Text(order.szStateSequence), "3");
  EXPECT_EQ(Text(order.szExchangeCode), "D");
  EXPECT_EQ(Text(order.szOrderSeat), "D01");
  EXPECT_EQ(Text(order.szOrderTime), "09:30:01");
  EXPECT_EQ(Text(order.szOrderHands), "2");
  EXPECT_EQ(Text(order.szStrategyCode), "DS");
  EXPECT_EQ(Text(order.szLegContractCode1), "m2701");
  EXPECT_EQ(Text(order.szLegContractCode2), "m2705");
  EXPECT_EQ(LegAmounts(order), kSentLegs);
  EXPECT_EQ(FundOf("8001"), kLegsFrozen);
  EXPECT_EQ(FundOf("8002"), kUntouchedFund);
  // The insert of the order (3) and the update of the fund (1) are both held, and nothing is
  // delivered at once.
  EXPECT_EQ(Held(), (std::vector<Change>{{3, 'i', 0}, {1, 'u', 0}}));
  EXPECT_TRUE(gui.Changes().empty());

  // The same answer again, its number written another way.
  engine.ApplySpecialOrderAnswer("8001", SendAnswer("321").View(), kHeld);
  EXPECT_EQ(Orders().size(), 1u);
  EXPECT_EQ(FundOf("8001"), kLegsFrozen);
  // The repeated answer adds no row, freezes nothing more and records nothing.
  EXPECT_TRUE(Held().empty());
}

TEST_F(SpecialOrders, AnOrderOfAnUnknownKindFreezesNothingAndItsCancelReleasesNothing) {
  TwoFunds();
  // Strategy XYZ has no order kind, so the order and its legs are stored but the fund is left
  // alone.
  engine.ApplySpecialOrderAnswer("8001", SendAnswer("00321", "XYZ").View(), kAtOnce);
  EXPECT_EQ(Orders().size(), 1u);
  EXPECT_EQ(FundOf("8001"), kUntouchedFund);
  EXPECT_EQ(gui.Changes(), (std::vector<Change>{{3, 'i', 0}}));

  gui.changes.clear();
  engine.ApplySpecialCancelAnswer("8001", CancelAnswer("d", "4").View(), kAtOnce);
  EXPECT_EQ(Text(Orders()[0].szFlagOrderState), "d");
  // The legs keep their sent amounts because nothing was frozen to give back.
  EXPECT_EQ(LegAmounts(Orders()[0]), kSentLegs);
  EXPECT_EQ(FundOf("8001"), kUntouchedFund);
  EXPECT_EQ(gui.Changes(), (std::vector<Change>{{3, 'u', 0}}));
}

TEST_F(SpecialOrders, ACancelAnswerTakesOnlyANewerStateAndACancelGivesTheLegsBackToTheOrdersAccount) {
  SentOrder();
  // Not newer than the stored sequence 3: nothing changes.
  engine.ApplySpecialCancelAnswer("8001", CancelAnswer("d", "3").View(), kHeld);
  EXPECT_EQ(Text(Orders()[0].szFlagOrderState), "a");
  EXPECT_TRUE(Held().empty());

  // State "f" is newer but keeps the legs frozen; only the row's state and cancel time change.
  engine.ApplySpecialCancelAnswer("8001", CancelAnswer("f", "4").View(), kHeld);
  EXPECT_EQ(Text(Orders()[0].szFlagOrderState), "f");
  EXPECT_EQ(Text(Orders()[0].szDelOrderTime), "10:00:00");
  EXPECT_EQ(FundOf("8001"), kLegsFrozen);
  EXPECT_EQ(Held(), (std::vector<Change>{{3, 'u', 0}}));

  // State "d" releases: the legs become zero, 8001 returns to its untouched amounts and 8002 is
  // never touched.
  engine.ApplySpecialCancelAnswer("8001", CancelAnswer("d", "5").View(), kHeld);
  EXPECT_EQ(Text(Orders()[0].szFlagOrderState), "d");
  EXPECT_EQ(LegAmounts(Orders()[0]), kReleasedLegs);
  EXPECT_EQ(FundOf("8001"), kUntouchedFund);
  EXPECT_EQ(FundOf("8002"), kUntouchedFund);
  // The fund record goes at once, the order's by the answer's delivery.
  EXPECT_EQ(gui.Changes(), (std::vector<Change>{{1, 'u', 0}}));
  EXPECT_EQ(Held(), (std::vector<Change>{{3, 'u', 0}}));
}

TEST_F(SpecialOrders, EachPushAdvancesTheOrderAndReleasesByItsOwnFlagRule) {
  // Which push the case sends, the flag it carries and whether the legs must be released.
  struct Case {
    const char* code;
    const char* releaseFlag;
    bool releases;
  };
  for (const Case& c :
       {Case{"15008", "1", true}, Case{"15008", "0", false}, Case{"15009", "0", true}, Case{"15009", "1", false}}) {
    SCOPED_TRACE(std::string(c.code) + " flag " + c.releaseFlag);
    SentOrder();
    const std::string line = Push(c.code, "4", c.releaseFlag);
    // 15008 goes to OnSpecialOrderPush and 15009 to OnSpecialOrderStatePush.
    if (std::string(c.code) == "15008") {
      engine.OnSpecialOrderPush(line);
    } else {
      engine.OnSpecialOrderStatePush(line);
    }
    const SpecialOrderRow order = Orders().at(0);
    EXPECT_EQ(Text(order.szFlagOrderState), "c");
    EXPECT_EQ(Text(order.szStateSequence), "4");
    EXPECT_EQ(Text(order.szDeclareTime), "09:30:02");
    // Only the state-and-deal push carries the deal.
    EXPECT_EQ(Text(order.szDealHands), std::string(c.code) == "15009" ? "2" : "0");
    EXPECT_EQ(LegAmounts(order), c.releases ? kReleasedLegs : kSentLegs);
    EXPECT_EQ(FundOf("8001"), c.releases ? kUntouchedFund : kLegsFrozen);
    // A release delivers the fund record before the order's.
    EXPECT_EQ(gui.Changes(),
              c.releases ? (std::vector<Change>{{1, 'u', 0}, {3, 'u', 0}}) : (std::vector<Change>{{3, 'u', 0}}));
    // The record shows the row as stored.
    EXPECT_EQ(LegAmounts(*engine::RowFromBytes<SpecialOrderRow>(gui.changes.back().Row())), LegAmounts(order));

    // The same push again is not newer.
    gui.changes.clear();
    // Sequence 4 again is not newer than the stored 4, whichever push stored it.
    engine.OnSpecialOrderStatePush(Push("15009", "4", "0"));
    EXPECT_TRUE(gui.Changes().empty());
  }
}

TEST_F(SpecialOrders, AnOrderTheEngineLacksIsFetchedWithoutHoldingTheLock) {
  // A name for the trace, the call to apply, and the state the fetched order must end in.
  struct Case {
    const char* name;
    std::function<void(engine_testing::OpenEngine&)> apply;
    const char* state;
  };
  const std::vector<Case> cases{
      {"cancel answer",
       [](auto& engine) { engine.ApplySpecialCancelAnswer("8001", CancelAnswer("d", "4").View(), kAtOnce); }, "d"},
      {"push", [](auto& engine) { engine.OnSpecialOrderPush(Push("15008", "4", "1")); }, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    TwoFunds();
    // The back end does not know it either: nothing changes.
    backEnd.Answer(5134, {"A|||Y|0|"});
    c.apply(engine);
    EXPECT_TRUE(Orders().empty());
    // Exactly one 5134 request went out for the unknown order.
    EXPECT_EQ(backEnd.Sent().size(), 1u);

    // Now the answer holds one row, the downloaded order, so the same input applies to it.
    backEnd.Answer(5134, {"A|||Y|1|", DownloadedOrderLine()});
    c.apply(engine);
    ASSERT_EQ(Orders().size(), 1u);
    EXPECT_EQ(Text(Orders()[0].szFlagOrderState), c.state);
    // Added with its legs frozen, then cancelled or filled and released.
    EXPECT_EQ(FundOf("8001"), kUntouchedFund);
    // Order insert, fund freeze, fund release and order update, in that order.
    EXPECT_EQ(gui.Changes(), (std::vector<Change>{{3, 'i', 0}, {1, 'u', 0}, {1, 'u', 0}, {3, 'u', 0}}));
    // The 5134 request was sent while the engine's lock was free.
    EXPECT_TRUE(backEnd.LockFreeWhenSent());
  }
}

}  // namespace
