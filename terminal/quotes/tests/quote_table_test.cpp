/*
 * Tests the quote table, which holds one slot for each contract with a count of references. It
 * tells its subscriber the slot list whenever the set of slotted contracts changes, and its
 * listeners each quote it takes. A named quote replaces a slot whole; a nameless one updates only
 * the values that change during the day, and a contract it reaches before any named quote makes
 * the table ask for the subscription again. The table has at most kMaxSlots slots; contracts past
 * that wait in order, keeping their references, and take slots as they free. The tests also cover
 * replacing and moving lists of references and the one process-wide quote object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quote_test_support.h"
#include "quotes/quotation_ctrl.h"
#include "quotes/quote_object.h"

namespace {

using quotes::ContractKey;
using quotes::MakeContractKey;
using quotes::testing::Codes;
using quotes::testing::KeyList;
using quotes::testing::Quote;
using transport::QuoteRecord;
using SubscribedLists = std::vector<std::vector<std::string>>;

// All on exchange S; the tests use D keys to show that the exchange is part of a slot's identity.
const ContractKey kCopper = MakeContractKey("S", "cu2409");
const ContractKey kAluminium = MakeContractKey("S", "al2409");
const ContractKey kZinc = MakeContractKey("S", "zn2409");

class QuoteTable : public ::testing::Test {
 protected:
  QuoteTable() {
    table.SetQuoteSubscriber(&subscriber);
    table.RegisterWatch(&listener);
  }

  // AddQuoteRefs answers true here even when every contract already has a slot or must wait, so
  // true does not mean a new subscription.
  void Add(std::initializer_list<ContractKey> keys) { EXPECT_TRUE(table.AddQuoteRefs(KeyList(keys).View())); }
  // True when a slot was freed; false when only a count dropped or the contract was not
  // referenced.
  bool Release(std::initializer_list<ContractKey> keys) { return table.ReleaseQuoteRefs(KeyList(keys).View()); }
  QuoteRecord Held(const ContractKey& key) {
    QuoteRecord quote;
    EXPECT_TRUE(table.FindQuote(key.Exchange(), key.Code(), quote)) << key.Code();
    return quote;
  }
  bool Holds(const ContractKey& key) {
    QuoteRecord quote;
    return table.FindQuote(key.Exchange(), key.Code(), quote);
  }
  // Counts in slot order, the same order as CopySlots.
  std::vector<int> RefCounts() {
    std::vector<int> counts;
    for (const transport::QuoteSlot& slot : table.CopySlots()) counts.push_back(slot.refCount);
    return counts;
  }

  quotes::testing::RecordingSubscriber subscriber;
  quotes::testing::RecordingListener listener;
  quotes::CtbQuotationCtrl table;
};

// Every value of the record set, distinct per field, from `base` on.
QuoteRecord FullQuote(const ContractKey& key, std::string_view name, float base) {
  // Each field gets base plus its own offset, so a value shows which quote it came from; with base
  // 100 the last close is 105.
  QuoteRecord quote = Quote(key, name, base + 1);
  quote.dAmount = base + 2;
  quote.dwVolume = static_cast<int>(base) + 3;
  quote.dwOpenInterest = static_cast<int>(base) + 4;
  quote.fLastClosePrice = base + 5;
  quote.fOpenPrice = base + 6;
  quote.fHighestPrice = base + 7;
  quote.fLowestPrice = base + 8;
  quote.fLowerLimitPrice = base + 9;
  quote.fUpperLimitPrice = base + 10;
  quote.dwPreOpenInterest = static_cast<int>(base) + 11;
  quote.fPreSettlementPrice = base + 12;
  quote.fSettlementPrice = base + 13;
  quote.fClosePrice = base + 14;
  quote.fBuyPrice1 = base + 15;
  quote.dwBuyVolume1 = static_cast<int>(base) + 16;
  quote.fSellPrice1 = base + 17;
  quote.dwSellVolume1 = static_cast<int>(base) + 18;
  // The four depth levels are book levels 2 to 5.
  for (int level = 0; level < 4; ++level) {
    quote.depth[level] = {base + 20 + level, static_cast<int>(base) + 30 + level, base + 40 + level,
                          static_cast<int>(base) + 50 + level};
  }
  quote.dwBuyVolumeSecond = static_cast<int>(base) + 60;
  quote.dwSellVolumeSecond = static_cast<int>(base) + 61;
  return quote;
}

TEST_F(QuoteTable, NamedQuoteReplacesTheSlotAndNotifies) {
  Add({kCopper});
  const QuoteRecord named = FullQuote(kCopper, "沪铜2409", 100);
  ASSERT_TRUE(table.ApplyQuote(named));
  ASSERT_EQ(listener.events, std::vector<int>{quotes::kQuoteEvent});
  // The listener gets the named quote byte for byte, and the slot holds the same bytes.
  EXPECT_EQ(std::memcmp(&listener.quotes[0], &named, sizeof named), 0);
  const QuoteRecord held = Held(kCopper);
  EXPECT_EQ(std::memcmp(&held, &named, sizeof named), 0);
}

TEST_F(QuoteTable, NamelessQuoteUpdatesOnlyTheChangingValues) {
  Add({kCopper});
  ASSERT_TRUE(table.ApplyQuote(FullQuote(kCopper, "沪铜2409", 100)));
  // Base 500 differs from base 100 in every field, so each field shows whether it was updated or
  // kept.
  const QuoteRecord update = FullQuote(kCopper, "", 500);
  ASSERT_TRUE(table.ApplyQuote(update));

  const QuoteRecord held = Held(kCopper);
  // The name and the values fixed for the day (last close 105, open 106, previous open interest
  // 111, previous settlement 112, close 114) stay from the named quote.
  EXPECT_STREQ(held.szName, "沪铜2409");
  EXPECT_EQ(held.fLastClosePrice, 105);
  EXPECT_EQ(held.fOpenPrice, 106);
  EXPECT_EQ(held.dwPreOpenInterest, 111);
  EXPECT_EQ(held.fPreSettlementPrice, 112);
  EXPECT_EQ(held.fClosePrice, 114);

  EXPECT_EQ(held.fNewPrice, update.fNewPrice);
  EXPECT_EQ(held.dAmount, update.dAmount);
  EXPECT_EQ(held.dwVolume, update.dwVolume);
  EXPECT_EQ(held.dwOpenInterest, update.dwOpenInterest);
  EXPECT_EQ(held.fHighestPrice, update.fHighestPrice);
  EXPECT_EQ(held.fLowestPrice, update.fLowestPrice);
  EXPECT_EQ(held.fLowerLimitPrice, update.fLowerLimitPrice);
  EXPECT_EQ(held.fUpperLimitPrice, update.fUpperLimitPrice);
  EXPECT_EQ(held.fSettlementPrice, update.fSettlementPrice);
  // The whole book: level 1, levels 2 to 5 and the two second volumes.
  constexpr std::size_t kBookStart = offsetof(QuoteRecord, fBuyPrice1);
  // The bytes from fBuyPrice1 up to reserved2 hold the whole book, compared at once.
  constexpr std::size_t kBookEnd = offsetof(QuoteRecord, reserved2);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&held) + kBookStart,
                        reinterpret_cast<const char*>(&update) + kBookStart, kBookEnd - kBookStart),
            0);
  ASSERT_EQ(listener.quotes.size(), 2u);
  // The listener gets the merged record, not the nameless update.
  EXPECT_EQ(std::memcmp(&listener.quotes[1], &held, sizeof held), 0);
}

TEST_F(QuoteTable, NamelessQuoteKeepsTheDaysExtremesUnlessItSetsThem) {
  struct Case {
    const char* what;
    float heldHigh, heldLow;
    float reportedHigh, reportedLow, last;
    float high, low;
  };
  // Each case: held high and low, reported high, low and last price, then the expected high and
  // low; e.g. held 10 and 5 with last price 12 give 12 and 5.
  const Case cases[] = {
      {"a last price above the high raises it", 10, 5, 0, 0, 12, 12, 5},
      {"a last price inside the range keeps both", 10, 5, 0, 0, 8, 10, 5},
      {"a last price below the low lowers it", 10, 5, 0, 0, 4, 10, 4},
      {"reported extremes are taken as they come", 10, 5, 9, 6, 8, 9, 6},
      {"with no extremes held yet the last price starts both", 0, 0, 0, 0, 7, 7, 7},
      {"no last price leaves both", 10, 5, 0, 0, 0, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh table for each case, with no subscriber or listener attached.
    quotes::CtbQuotationCom quotesOnly;
    ASSERT_TRUE(quotesOnly.AddQuoteRefs(KeyList({kCopper}).View()));
    QuoteRecord named = Quote(kCopper, "沪铜2409", 6);
    named.fHighestPrice = c.heldHigh;
    named.fLowestPrice = c.heldLow;
    ASSERT_TRUE(quotesOnly.ApplyQuote(named));
    QuoteRecord update = Quote(kCopper, "", c.last);
    update.fHighestPrice = c.reportedHigh;
    update.fLowestPrice = c.reportedLow;
    ASSERT_TRUE(quotesOnly.ApplyQuote(update));
    QuoteRecord held;
    ASSERT_TRUE(quotesOnly.FindQuote("S", "cu2409", held));
    EXPECT_EQ(held.fHighestPrice, c.high);
    EXPECT_EQ(held.fLowestPrice, c.low);
  }
}

TEST_F(QuoteTable, NamelessQuoteBeforeAnyNamedOneAsksForTheSubscriptionAgain) {
  Add({kCopper, kAluminium});
  ASSERT_EQ(subscriber.lists, (SubscribedLists{{"cu2409", "al2409"}}));

  // Copper's slot has no name yet, so the nameless quote is refused, the whole list is subscribed
  // again and no event is sent.
  EXPECT_FALSE(table.ApplyQuote(Quote(kCopper, "", 42)));
  EXPECT_EQ(subscriber.lists, (SubscribedLists{{"cu2409", "al2409"}, {"cu2409", "al2409"}}));
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(Held(kCopper).fNewPrice, 0);

  EXPECT_TRUE(table.ApplyQuote(Quote(kCopper, "沪铜2409", 43)));
  // After one named quote the nameless one is taken, and no further subscription follows.
  EXPECT_TRUE(table.ApplyQuote(Quote(kCopper, "", 44)));
  EXPECT_EQ(listener.events.size(), 2u);
  EXPECT_EQ(Held(kCopper).fNewPrice, 44);
  EXPECT_EQ(subscriber.lists.size(), 2u);
}

TEST_F(QuoteTable, QuoteForAContractWithoutSlotIsDropped) {
  Add({kCopper});
  EXPECT_FALSE(table.ApplyQuote(Quote(kZinc, "沪锌2409", 1)));
  // The code matches but exchange D does not, so it has no slot.
  EXPECT_FALSE(table.ApplyQuote(Quote(MakeContractKey("D", "cu2409"), "沪铜2409", 1)));
  EXPECT_FALSE(Holds(kZinc));
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(subscriber.lists.size(), 1u);
}

TEST_F(QuoteTable, ReferencesKeepASlotUntilTheLastIsReleased) {
  // Copper listed twice in one call gets two references but only one slot.
  Add({kCopper, kCopper, kAluminium, kZinc});
  EXPECT_EQ(subscriber.lists, (SubscribedLists{{"cu2409", "al2409", "zn2409"}}));
  EXPECT_EQ(RefCounts(), (std::vector<int>{2, 1, 1}));

  // A dropped count frees nothing, so nothing is subscribed.
  EXPECT_FALSE(Release({kCopper}));
  EXPECT_EQ(RefCounts(), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(subscriber.lists.size(), 1u);

  // The later slots move down in order.
  EXPECT_TRUE(Release({kAluminium}));
  EXPECT_EQ(Codes(table.CopySlots()), (std::vector<std::string>{"cu2409", "zn2409"}));
  // Two slots freed in one call give one subscription with an empty list; copper, no longer held,
  // then returns false.
  EXPECT_TRUE(Release({kCopper, kZinc}));
  EXPECT_FALSE(Release({kCopper}));
  EXPECT_EQ(subscriber.lists, (SubscribedLists{{"cu2409", "al2409", "zn2409"}, {"cu2409", "zn2409"}, {}}));
}

constexpr int kFullTable = static_cast<int>(quotes::CtbQuotationCom::kMaxSlots);

// Distinct codes c0, c1 and so on, all on exchange S.
std::vector<ContractKey> FillerKeys(int count) {
  std::vector<ContractKey> keys;
  for (int n = 0; n < count; ++n) keys.push_back(MakeContractKey("S", "c" + std::to_string(n)));
  return keys;
}

std::vector<std::string> KeyCodes(const std::vector<ContractKey>& keys) {
  std::vector<std::string> codes;
  for (const ContractKey& key : keys) codes.emplace_back(key.Code());
  return codes;
}

TEST_F(QuoteTable, FullTableKeepsCountingSoOneOwnerCannotSilenceAnother) {
  // One more key than the table holds: the last waits without a slot and is not subscribed.
  const std::vector<ContractKey> fill = FillerKeys(kFullTable + 1);
  const ContractKey& first = fill.front();
  const ContractKey& late = fill.back();
  table.ReplaceWatchedContracts({}, fill);
  ASSERT_EQ(subscriber.lists.size(), 1u);
  EXPECT_EQ(subscriber.lists[0].size(), quotes::CtbQuotationCom::kMaxSlots);
  EXPECT_FALSE(Holds(late));

  // A second owner asks for the late contract while the table is still
  // full; the slot that frees goes to it at once, with both references, and
  // a third owner's adds to them: the slot stays until all three let go.
  Add({late});
  EXPECT_EQ(subscriber.lists.size(), 1u);
  // Freeing c0's slot hands it to the late contract at once, subscribed at the end of the list.
  EXPECT_TRUE(Release({first}));
  ASSERT_TRUE(Holds(late));
  EXPECT_EQ(subscriber.lists.size(), 2u);
  EXPECT_EQ(subscriber.lists.back().back(), "c" + std::to_string(kFullTable));
  Add({late});
  // Counts: one from the replacement, one from each Add.
  EXPECT_EQ(table.CopySlots().back().refCount, 3);
  EXPECT_FALSE(Release({late}));
  EXPECT_FALSE(Release({late}));
  // A slotted late contract takes quotes; the third release frees its slot and no contract is left
  // waiting.
  EXPECT_TRUE(table.ApplyQuote(Quote(late, "late", 1)));
  EXPECT_TRUE(Release({late}));
  EXPECT_FALSE(Holds(late));
  EXPECT_TRUE(table.UnslottedContracts().empty());
}

TEST_F(QuoteTable, FreedSlotsGoToTheWaitingContractsInTheirOrderAndNoHolderLosesItsSlot) {
  const std::vector<ContractKey> fill = FillerKeys(kFullTable);
  table.ReplaceWatchedContracts({}, fill);
  // A full table: copper (twice), zinc and then aluminium wait in the order asked.
  Add({kCopper, kCopper, kZinc});
  Add({kAluminium});
  EXPECT_EQ(KeyCodes(table.UnslottedContracts()), (std::vector<std::string>{"cu2409", "zn2409", "al2409"}));

  // Adding more never moves a held contract out.
  for (const ContractKey& key : fill) EXPECT_TRUE(Holds(key));

  // The freed slot goes to the first waiter, copper, with both its references.
  EXPECT_TRUE(Release({fill[5]}));
  ASSERT_TRUE(Holds(kCopper));
  EXPECT_EQ(table.CopySlots().back().refCount, 2);
  EXPECT_EQ(KeyCodes(table.UnslottedContracts()), (std::vector<std::string>{"zn2409", "al2409"}));

  // Copper's slot frees only with its last reference, and zinc takes it.
  EXPECT_FALSE(Release({kCopper}));
  EXPECT_TRUE(Release({kCopper}));
  EXPECT_TRUE(Holds(kZinc));
  EXPECT_FALSE(Holds(kCopper));
  // A waiting contract let go of leaves the queue without a slot.
  EXPECT_FALSE(Release({kAluminium}));
  EXPECT_TRUE(table.UnslottedContracts().empty());
  // Every filler except the released fill[5] keeps its slot throughout.
  for (std::size_t n = 0; n < fill.size(); ++n) EXPECT_EQ(Holds(fill[n]), n != 5);
}

TEST_F(QuoteTable, EveryHeldContractFindsItsOwnSlotAfterSlotsMoveDown) {
  // A full table, each code on two exchanges, so that lookups collide and
  // the exchange tells slots apart; then every third slot goes.
  std::vector<ContractKey> keys;
  // Each code on both S and D, so slots share codes and only the exchange tells them apart.
  for (int n = 0; n < kFullTable / 2; ++n) {
    keys.push_back(MakeContractKey("S", "c" + std::to_string(n)));
    keys.push_back(MakeContractKey("D", "c" + std::to_string(n)));
  }
  table.ReplaceWatchedContracts({}, keys);
  std::vector<ContractKey> released;
  // Every third key, 0, 3, 6 and so on, is released, so later slots move down.
  for (std::size_t n = 0; n < keys.size(); n += 3) released.push_back(keys[n]);
  ASSERT_EQ(table.ReplaceWatchedContracts(released, {}), 1);

  for (std::size_t n = 0; n < keys.size(); ++n) {
    const ContractKey& key = keys[n];
    if (n % 3 == 0) {
      // A released key's quote finds no slot.
      EXPECT_FALSE(table.ApplyQuote(Quote(key, "name", 1))) << key.Exchange() << key.Code();
      continue;
    }
    // Each price is the key's position, so a quote landing in a wrong slot shows as a wrong price
    // or exchange.
    ASSERT_TRUE(table.ApplyQuote(Quote(key, "name", static_cast<float>(n)))) << key.Exchange() << key.Code();
    EXPECT_EQ(Held(key).fNewPrice, static_cast<float>(n));
    EXPECT_STREQ(Held(key).szExchange, std::string(key.Exchange()).c_str());
  }
}

TEST_F(QuoteTable, ReferenceToAHeldContractNotifiesAtOnceWithItsQuote) {
  Add({kCopper, kAluminium});
  ASSERT_TRUE(table.ApplyQuote(Quote(kCopper, "沪铜2409", 71)));
  listener.events.clear();
  listener.quotes.clear();

  // Both already have slots: each is told at once in the order asked, aluminium with no name yet
  // and copper with its held quote; nothing is subscribed.
  Add({kAluminium, kCopper});
  ASSERT_EQ(listener.events, (std::vector<int>{quotes::kQuoteEvent, quotes::kQuoteEvent}));
  EXPECT_STREQ(listener.quotes[0].szCode, "al2409");
  EXPECT_STREQ(listener.quotes[1].szName, "沪铜2409");
  EXPECT_EQ(listener.quotes[1].fNewPrice, 71);
  EXPECT_EQ(subscriber.lists.size(), 1u);
}

TEST_F(QuoteTable, NewCombinationContractShowsItsPlaceholderPrice) {
  // A code with '&' is a combination; its new slot starts at the price 100000, a plain contract at
  // 0.
  const ContractKey spread = MakeContractKey("S", "cu2409&cu2410");
  Add({spread, kCopper});
  EXPECT_EQ(Held(spread).fNewPrice, 100000.0f);
  EXPECT_EQ(Held(kCopper).fNewPrice, 0);
}

// Listeners and the subscriber run outside the table's lock, so they may
// read and change the table.
TEST_F(QuoteTable, ListenersAndTheSubscriberMayCallBackIntoTheTable) {
  class ReenteringListener : public quotes::CWatchCallback {
   public:
    explicit ReenteringListener(quotes::CtbQuotationCom& table) : table_(table) {}
    // Reads the table and, the first time only, adds zinc from inside the callback; watchingZinc
    // keeps later quotes from adding again.
    bool OnQuote(int, const QuoteRecord* quote) override {
      QuoteRecord copy;
      found = table_.FindQuote(quote->szExchange, quote->szCode, copy);
      if (!watchingZinc) {
        watchingZinc = true;
        table_.AddQuoteRefs(KeyList({kZinc}).View());
      }
      return true;
    }
    bool found = false;
    bool watchingZinc = false;

   private:
    quotes::CtbQuotationCom& table_;
  };
  class ReenteringSubscriber : public quotes::QuoteSubscriber {
   public:
    explicit ReenteringSubscriber(quotes::CtbQuotationCom& table) : table_(table) {}
    // Records the list it is given and the table's own size read from inside the call; equal sizes
    // show the list matches the table when it is told.
    void SetSubscriptionList(std::span<const transport::QuoteSlot> slots) override {
      sizes.push_back(slots.size());
      tableSizes.push_back(table_.CopySlots().size());
    }
    std::vector<std::size_t> sizes, tableSizes;

   private:
    quotes::CtbQuotationCom& table_;
  };

  ReenteringListener reentering(table);
  ReenteringSubscriber reenteringSubscriber(table);
  table.RegisterWatch(&reentering);
  table.SetQuoteSubscriber(&reenteringSubscriber);
  Add({kCopper});
  ASSERT_TRUE(table.ApplyQuote(Quote(kCopper, "沪铜2409", 1)));
  EXPECT_TRUE(reentering.found);
  EXPECT_TRUE(Holds(kZinc));
  // One list for copper, then one of two when the listener adds zinc.
  EXPECT_EQ(reenteringSubscriber.sizes, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(reenteringSubscriber.tableSizes, reenteringSubscriber.sizes);
}

TEST_F(QuoteTable, ReplacingWatchedContractsReleasesTheOldBeforeAddingTheNew) {
  // Nothing old and nothing new: returns 0 and subscribes nothing.
  EXPECT_EQ(table.ReplaceWatchedContracts({}, {}), 0);
  EXPECT_TRUE(subscriber.lists.empty());

  EXPECT_EQ(table.ReplaceWatchedContracts({}, {kCopper, kAluminium}), 1);
  EXPECT_EQ(table.ReplaceWatchedContracts({kCopper, kAluminium}, {kAluminium, kZinc}), 1);
  // The old slots are released before the new ones are added, so aluminium's slot is freed and
  // made again: an empty list, then al2409 and zn2409.
  EXPECT_EQ(subscriber.lists, (SubscribedLists{{"cu2409", "al2409"}, {}, {"al2409", "zn2409"}}));
  EXPECT_EQ(table.ReplaceWatchedContracts({kAluminium, kZinc}, {}), 1);
  EXPECT_TRUE(table.CopySlots().empty());
}

TEST_F(QuoteTable, MovingReferencesKeepsTheContractsOfBothListsWithTheirQuotes) {
  Add({kCopper, kAluminium});
  ASSERT_TRUE(table.ApplyQuote(Quote(kAluminium, "沪铝2409", 7)));
  subscriber.lists.clear();
  listener.quotes.clear();

  const std::vector<ContractKey> before = {kCopper, kAluminium};
  const std::vector<ContractKey> after = {kAluminium, kZinc};
  // Unlike replacing, aluminium keeps its slot, count and quote of 7; copper leaves and zinc joins
  // in one subscription.
  table.MoveQuoteRefs(before, after);
  EXPECT_EQ(subscriber.lists, (SubscribedLists{{"al2409", "zn2409"}}));
  EXPECT_EQ(Held(kAluminium).fNewPrice, 7);
  EXPECT_EQ(RefCounts(), (std::vector<int>{1, 1}));
  // The listener hears the held quote of the contract that stays.
  ASSERT_EQ(listener.quotes.size(), 1u);  // the held quote of the contract that stays
  EXPECT_STREQ(listener.quotes[0].szCode, "al2409");

  // Nothing that changes the set of contracts: no subscription.
  table.MoveQuoteRefs(after, after);
  EXPECT_EQ(subscriber.lists.size(), 1u);

  // A full table makes room before it takes the new contracts.
  std::vector<ContractKey> fill;
  // The two held contracts plus these 38 give 40 slots, the table the comment above calls full.
  for (int i = 0; i < 38; ++i) fill.push_back(MakeContractKey("D", "m" + std::to_string(2400 + i)));
  table.MoveQuoteRefs({}, fill);
  const std::vector<ContractKey> dropped = {kZinc};
  const std::vector<ContractKey> late = {MakeContractKey("D", "y2409")};
  // Zinc's slot is released before y2409 is added, so y2409 takes it instead of waiting, and the
  // count stays at 40.
  table.MoveQuoteRefs(dropped, late);
  EXPECT_TRUE(Holds(late[0]));
  EXPECT_FALSE(Holds(kZinc));
  EXPECT_EQ(table.CopySlots().size(), 40u);
}

TEST(QuoteObject, ChangeQuoteContractsMovesTheOneQuoteObjectsReferences) {
  const ContractKey key = MakeContractKey("Z", "SR409");
  QuoteRecord quote;
  // No contracts returns 0; a change returns 1.
  EXPECT_EQ(quotes::ChangeQuoteContracts({}, {}), 0);
  EXPECT_EQ(quotes::ChangeQuoteContracts({}, {key}), 1);
  EXPECT_TRUE(quotes::TheQuoteObject().FindQuote("Z", "SR409", quote));
  // The key is released again, so the process-wide quote object ends as the test found it.
  EXPECT_EQ(quotes::ChangeQuoteContracts({key}, {}), 1);
  EXPECT_FALSE(quotes::TheQuoteObject().FindQuote("Z", "SR409", quote));
}

}  // namespace
