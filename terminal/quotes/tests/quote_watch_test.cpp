/*
 * Tests the listener list of CtbQuotationCtrl: each applied quote calls the registered listeners
 * in registration order, duplicates included. The fixture gives three named recording listeners
 * that share one call log, and a table that references one copper contract. Notified clears the
 * log, applies one quote and returns who was called. The second test changes the list from inside
 * a handler and checks that the change takes effect in the same round.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote_test_support.h"
#include "quotes/quotation_ctrl.h"

namespace {

using quotes::testing::RecordingListener;

class QuoteWatch : public ::testing::Test {
 protected:
  QuoteWatch() {
    for (RecordingListener* listener : {&a, &b, &c}) listener->calls = &calls;
    // The quote that Notified applies is for this key.
    table.AddQuoteRefs(quotes::testing::KeyList({kKey}).View());
  }

  // The listeners called for one applied quote, in order.
  std::vector<std::string> Notified() {
    calls.clear();
    EXPECT_TRUE(table.ApplyQuote(quotes::testing::Quote(kKey, "沪铜2409", 1)));
    return calls;
  }

  const quotes::ContractKey kKey = quotes::MakeContractKey("S", "cu2409");
  std::vector<std::string> calls;
  RecordingListener a{"a"}, b{"b"}, c{"c"};
  quotes::CtbQuotationCtrl table;
};

using ListenerNames = std::vector<std::string>;

TEST_F(QuoteWatch, ListenersAreCalledInRegistrationOrderDuplicatesIncluded) {
  EXPECT_TRUE(table.RegisterWatch(&a));
  EXPECT_TRUE(table.RegisterWatch(&b));
  EXPECT_TRUE(table.RegisterWatch(&a));
  EXPECT_TRUE(table.RegisterWatch(&c));
  // A null listener is refused and adds nothing to the list.
  EXPECT_FALSE(table.RegisterWatch(nullptr));
  EXPECT_EQ(Notified(), (ListenerNames{"a", "b", "a", "c"}));

  // The first registration goes and the rest close up.
  table.UnregisterWatch(&a);
  EXPECT_EQ(Notified(), (ListenerNames{"b", "a", "c"}));
  RecordingListener stranger;
  // A listener that was never registered leaves the list as it was.
  table.UnregisterWatch(&stranger);
  table.UnregisterWatch(&a);
  EXPECT_EQ(Notified(), (ListenerNames{"b", "c"}));
  table.UnregisterWatch(&b);
  table.UnregisterWatch(&c);
  EXPECT_EQ(Notified(), ListenerNames{});
}

// A window may stop listening, or make another one listen, from inside its
// quote handler.
TEST_F(QuoteWatch, ListenersMayJoinAndLeaveWhileBeingCalled) {
  class Leaver : public RecordingListener {
   public:
    Leaver(quotes::CtbQuotationCtrl& table, quotes::CWatchCallback* leaving, quotes::CWatchCallback* joining)
        : RecordingListener("leaver"), table_(table), leaving_(leaving), joining_(joining) {}
    bool OnQuote(int event, const transport::QuoteRecord* quote) override {
      RecordingListener::OnQuote(event, quote);
      table_.UnregisterWatch(this);
      table_.UnregisterWatch(leaving_);
      // std::exchange nulls joining_, so c is registered on the first call only.
      if (joining_ != nullptr) table_.RegisterWatch(std::exchange(joining_, nullptr));
      return true;
    }

   private:
    quotes::CtbQuotationCtrl& table_;
    quotes::CWatchCallback* leaving_;
    quotes::CWatchCallback* joining_;
  };

  Leaver leaver(table, &b, &c);
  leaver.calls = &calls;
  table.RegisterWatch(&a);
  table.RegisterWatch(&leaver);
  table.RegisterWatch(&b);
  table.RegisterWatch(&a);
  // After leaver runs, b is skipped, the second a still runs, and c, which joined in that call,
  // runs at the end.
  EXPECT_EQ(Notified(), (ListenerNames{"a", "leaver", "a", "c"}));
  // leaver removed itself in the first round, so it is not called again.
  EXPECT_EQ(Notified(), (ListenerNames{"a", "a", "c"}));
}

}  // namespace
