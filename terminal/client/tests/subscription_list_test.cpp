#include "client/subscription_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using client::SubscriptionList;
using transport::QuoteSlot;

QuoteSlot Slot(const std::string& exchange, const std::string& code, int subscribeFlag = 0) {
  QuoteSlot slot;
  exchange.copy(slot.quote.szExchange, sizeof slot.quote.szExchange - 1);
  code.copy(slot.quote.szCode, sizeof slot.quote.szCode - 1);
  slot.subscribeFlag = subscribeFlag;
  slot.refCount = 1;
  return slot;
}

// A subscription list whose sends are recorded, on a clock the test moves;
// each send succeeds unless the test says otherwise.
class SubscriptionListTest : public ::testing::Test {
 protected:
  void Set(const std::vector<QuoteSlot>& slots) { list.SetSubscriptionList(slots); }
  // Moves the clock on and gives a retry that is due its chance.
  void Wait(std::chrono::seconds seconds) {
    now += seconds;
    list.RetryWhenDue();
  }

  std::vector<std::string> sent;
  bool sendSucceeds = true;
  std::chrono::steady_clock::time_point now;
  SubscriptionList list{[this](std::string_view text) {
                          sent.emplace_back(text);
                          return sendSucceeds;
                        },
                        [this] { return now; }};
};

TEST_F(SubscriptionListTest, TheTextListsEachContractWithItsSubscribeMark) {
  Set({Slot("1", "a1", 1), Slot("2", "b2", 0)});
  EXPECT_EQ(sent, (std::vector<std::string>{"1,a1;#;2,b2;"}));
  EXPECT_TRUE(list.Busy());
}

TEST_F(SubscriptionListTest, AtMostAFullTableOfContractsIsTaken) {
  constexpr std::size_t kMax = client::SubscriptionList::kMaxEntries;
  std::vector<QuoteSlot> slots;
  for (std::size_t index = 0; index <= kMax; ++index) slots.push_back(Slot("1", "c" + std::to_string(index)));
  Set(slots);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("1,c" + std::to_string(kMax - 1) + ";"), std::string::npos);
  EXPECT_EQ(sent[0].find("c" + std::to_string(kMax) + ";"), std::string::npos);
}

TEST_F(SubscriptionListTest, OnlyTheNewestListWaitsBehindTheOutstandingOne) {
  Set({Slot("1", "a1")});
  Set({Slot("1", "b1")});
  Set({Slot("1", "c1")});
  EXPECT_EQ(sent.size(), 1u);

  list.CommitSubscriptionList();
  EXPECT_EQ(sent, (std::vector<std::string>{"1,a1;", "1,c1;"}));
  EXPECT_TRUE(list.Busy());

  // Nothing waits any more: the list rests.
  list.CommitSubscriptionList();
  EXPECT_FALSE(list.Busy());
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(SubscriptionListTest, ReleasingEveryContractWhileBusyStillSendsTheEmptyList) {
  Set({Slot("1", "a1")});
  Set({});
  list.CommitSubscriptionList();
  EXPECT_EQ(sent, (std::vector<std::string>{"1,a1;", ""}));
}

// Sent once more at once, then again at spaced times for as long as it is
// refused; the caller is to tell the user once.
TEST_F(SubscriptionListTest, ARefusedSubscriptionIsRetriedSpacedOutUntilItIsTaken) {
  Set({Slot("1", "a1")});
  EXPECT_FALSE(list.RetrySubscriptionList());
  EXPECT_EQ(sent, (std::vector<std::string>{"1,a1;", "1,a1;"}));
  EXPECT_TRUE(list.Busy());

  EXPECT_TRUE(list.RetrySubscriptionList()) << "the first wait is told";
  EXPECT_FALSE(list.Busy());
  EXPECT_TRUE(list.RetryPending());
  // The drains before its time send nothing.
  list.RetryWhenDue();
  EXPECT_EQ(sent.size(), 2u);

  // Each retry comes after the spacing, which doubles up to its bound.
  std::vector<int> spacings;
  for (int retry = 0; retry < 7; ++retry) {
    const std::size_t before = sent.size();
    int waited = 0;
    while (sent.size() == before && waited < 100) {
      Wait(std::chrono::seconds(1));
      ++waited;
    }
    spacings.push_back(waited);
    EXPECT_EQ(sent.back(), "1,a1;");
    EXPECT_TRUE(list.Busy());
    EXPECT_FALSE(list.RetrySubscriptionList()) << "told only once";
  }
  EXPECT_EQ(spacings, (std::vector<int>{1, 2, 4, 8, 16, 30, 30}));

  // Taken: nothing more, and a later refusal starts afresh and is told again.
  Wait(std::chrono::seconds(30));
  list.CommitSubscriptionList();
  EXPECT_FALSE(list.Busy());
  EXPECT_FALSE(list.RetryPending());
  const std::size_t taken = sent.size();
  Wait(std::chrono::seconds(60));
  EXPECT_EQ(sent.size(), taken);
  // A stray answer of an idle list changes nothing.
  EXPECT_FALSE(list.RetrySubscriptionList());
  list.CommitSubscriptionList();
  EXPECT_EQ(sent.size(), taken);

  Set({Slot("1", "b1")});
  EXPECT_FALSE(list.RetrySubscriptionList());
  EXPECT_TRUE(list.RetrySubscriptionList());
  Wait(std::chrono::seconds(1));
  EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(taken), sent.end()),
            (std::vector<std::string>{"1,b1;", "1,b1;", "1,b1;"}));
}

// A change of the contracts goes out at once, with its own second chance; a
// retry whose send cannot start (the quote connection gone) leaves the list
// idle until the connection, coming back, sets it anew.
TEST_F(SubscriptionListTest, AChangeOrALostConnectionEndsTheWaitForARetry) {
  Set({Slot("1", "a1")});
  list.RetrySubscriptionList();
  list.RetrySubscriptionList();
  ASSERT_TRUE(list.RetryPending());
  Set({Slot("1", "b1")});
  EXPECT_FALSE(list.RetryPending());
  EXPECT_TRUE(list.Busy());
  list.RetrySubscriptionList();
  EXPECT_EQ(sent, (std::vector<std::string>{"1,a1;", "1,a1;", "1,b1;", "1,b1;"}));

  list.RetrySubscriptionList();
  sendSucceeds = false;
  Wait(std::chrono::seconds(1));
  EXPECT_EQ(sent.size(), 5u);
  EXPECT_FALSE(list.Busy());
  EXPECT_FALSE(list.RetryPending());
  Wait(std::chrono::seconds(60));
  EXPECT_EQ(sent.size(), 5u);
}

TEST_F(SubscriptionListTest, AFailedSubscriptionGivesWayToTheWaitingList) {
  Set({Slot("1", "a1")});
  list.RetrySubscriptionList();  // the second send of a1
  Set({Slot("1", "b1")});
  list.RetrySubscriptionList();  // a1 failed again; b1 goes in its place
  EXPECT_EQ(sent, (std::vector<std::string>{"1,a1;", "1,a1;", "1,b1;"}));
  // b1 has its own second chance.
  list.RetrySubscriptionList();
  EXPECT_EQ(sent.back(), "1,b1;");
  EXPECT_EQ(sent.size(), 4u);
}

TEST_F(SubscriptionListTest, ASendThatCannotStartLeavesTheListIdle) {
  sendSucceeds = false;
  Set({Slot("1", "a1")});
  EXPECT_FALSE(list.Busy());
  // The next change is not stuck behind an answer that never comes.
  sendSucceeds = true;
  Set({Slot("1", "b1")});
  EXPECT_EQ(sent, (std::vector<std::string>{"1,a1;", "1,b1;"}));
  EXPECT_TRUE(list.Busy());
}

}  // namespace
