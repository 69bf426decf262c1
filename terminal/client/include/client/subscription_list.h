// The quote subscription list: turns the quote table's set of contracts into
// the text of the asynchronous quote subscription and keeps one subscription
// outstanding at a time, the newest wanted list waiting behind it.
//
// A refused or failed subscription is sent once more at once; when that
// fails too, it is sent again and again while the quote connection is up,
// spaced out (one second, then twice as long each time, at most
// kLongestRetrySpacing), until it is taken or the quote table changes. A
// send that cannot even start (no connection) leaves the list idle: the
// quote connection coming back sends it anew.
//
// Used on the GUI thread only (quote table changes, connection-state
// records, subscription answers, the result queue's drains), so it has no
// lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/quotation_com.h"
#include "quotes/quote_subscriber.h"
#include "transport/quote_record.h"

namespace client {

// One contract of a subscription.
struct SubscriptionEntry {
  char exchange[4] = {};
  char code[32] = {};
  std::int32_t subscribeFlag = 0;
};
static_assert(sizeof(SubscriptionEntry) == 40);

// The entry for a quote slot: its exchange text, contract code and
// subscribe flag.
SubscriptionEntry EntryOf(const transport::QuoteSlot& slot);

// "<exchange>,<code>;" for each entry in order, with ";#;" in place of the
// last ";" when the entry's subscribe flag is set.
std::string BuildSubscriptionText(std::span<const SubscriptionEntry> entries);

// Sends a subscription text; true once it is under way (its answer will
// come back through the result queue).
using SubscriptionSender = std::function<bool(std::string_view contracts)>;

// The time the retries are spaced by; tests give their own.
using SubscriptionClock = std::function<std::chrono::steady_clock::time_point()>;

inline constexpr std::chrono::seconds kFirstRetrySpacing{1};
inline constexpr std::chrono::seconds kLongestRetrySpacing{30};

class SubscriptionList : public quotes::QuoteSubscriber {
 public:
  static constexpr std::size_t kMaxEntries = quotes::CtbQuotationCom::kMaxSlots;

  explicit SubscriptionList(
      SubscriptionSender send, SubscriptionClock clock = [] { return std::chrono::steady_clock::now(); });

  // The quote table's contracts (at most the first kMaxEntries slots are
  // taken).
  // While a subscription is outstanding they wait behind it, replacing any
  // list that waited before; otherwise they are sent now.
  void SetSubscriptionList(std::span<const transport::QuoteSlot> slots) override;
  // The outstanding subscription succeeded: the waiting list, if any, is
  // sent next.
  void CommitSubscriptionList();
  // The outstanding subscription failed: the waiting list, if any, is sent
  // in its place; else the failed list is sent once more at once, or, when
  // that was done already, at its next retry time. True the first time
  // since the last subscription taken that the list waits for a retry time,
  // so that the user is told once, not at every retry.
  bool RetrySubscriptionList();
  // Sends the failed list again when its retry time has come; the result
  // queue's pump calls it whenever it finds the queue empty.
  void RetryWhenDue();

  // A subscription is outstanding.
  bool Busy() const { return busy_; }
  // A failed list waits for its retry time.
  bool RetryPending() const { return retryAt_.has_value(); }

 private:
  // Sends the sent bank; busy while it is under way.
  void SendSubscriptionList();
  // A new list to send: it gets its own second chance and first spacing.
  void StartList(std::vector<SubscriptionEntry> entries);

  SubscriptionSender send_;
  SubscriptionClock clock_;
  bool busy_ = false;
  // The sent list was already sent a second time after a failure.
  bool resent_ = false;
  std::optional<std::chrono::steady_clock::time_point> retryAt_;
  std::chrono::seconds spacing_ = kFirstRetrySpacing;  // before the next retry after this one
  // The user heard of the retries since the last subscription taken.
  bool retriesTold_ = false;
  std::vector<SubscriptionEntry> sent_;
  // A list wanted while the sent one is outstanding; it may be empty (every
  // contract released), which is still a list to send.
  std::optional<std::vector<SubscriptionEntry>> waiting_;
};

}  // namespace client
