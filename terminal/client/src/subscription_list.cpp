/*
 * Turns quote slots into subscription entries and sends them to the sender as text, keeping one
 * list in flight at a time. A list given while one is busy replaces any earlier waiting list, and
 * is started by the next commit or retry. A refused list is resent once at once; after that,
 * resends are timed by the clock with a spacing that doubles up to a cap, and RetryWhenDue sends
 * when that time comes. busy_ holds only while the sender accepted the last send.
 */
#include "client/subscription_list.h"

#include <algorithm>
#include <utility>

#include "quotes/contract_key.h"
#include "transport/field_text.h"

namespace client {
namespace {

std::vector<SubscriptionEntry> EntriesOf(std::span<const transport::QuoteSlot> slots) {
  std::vector<SubscriptionEntry> entries;
  // At most kMaxEntries slots become entries; any beyond that are dropped.
  for (const transport::QuoteSlot& slot : slots.first(std::min(slots.size(), SubscriptionList::kMaxEntries))) {
    entries.push_back(EntryOf(slot));
  }
  return entries;
}

}  // namespace

SubscriptionEntry EntryOf(const transport::QuoteSlot& slot) {
  SubscriptionEntry entry;
  // Each field is read as text and then copied bounded into the entry's fixed buffers, so longer
  // text is cut.
  const std::string exchange(quotes::FieldText(slot.quote.szExchange));
  const std::string code(quotes::FieldText(slot.quote.szCode));
  transport::CopyTextBounded(exchange.c_str(), entry.exchange, sizeof entry.exchange);
  transport::CopyTextBounded(code.c_str(), entry.code, sizeof entry.code);
  entry.subscribeFlag = slot.subscribeFlag;
  return entry;
}

std::string BuildSubscriptionText(std::span<const SubscriptionEntry> entries) {
  std::string text;
  for (const SubscriptionEntry& entry : entries) {
    text += quotes::FieldText(entry.exchange);
    text += ',';
    text += quotes::FieldText(entry.code);
    // Example: an entry X,a with flag 1 and an entry Y,b with flag 0 give "X,a;#;Y,b;".
    text += entry.subscribeFlag != 0 ? ";#;" : ";";
  }
  return text;
}

SubscriptionList::SubscriptionList(SubscriptionSender send, SubscriptionClock clock)
    : send_(std::move(send)), clock_(std::move(clock)) {}

void SubscriptionList::SetSubscriptionList(std::span<const transport::QuoteSlot> slots) {
  // Only the newest list waits: a second call while busy overwrites the first waiting one.
  if (busy_) {
    waiting_ = EntriesOf(slots);
    return;
  }
  StartList(EntriesOf(slots));
}

void SubscriptionList::CommitSubscriptionList() {
  if (!busy_) return;
  busy_ = false;
  sent_.clear();
  // Clearing retriesTold_ lets the next refusal after this commit be reported again.
  retriesTold_ = false;
  if (!waiting_) return;
  std::vector<SubscriptionEntry> next = std::move(*waiting_);
  waiting_.reset();
  StartList(std::move(next));
}

bool SubscriptionList::RetrySubscriptionList() {
  if (!busy_) return false;
  busy_ = false;
  if (waiting_) {
    std::vector<SubscriptionEntry> next = std::move(*waiting_);
    waiting_.reset();
    StartList(std::move(next));
    return false;
  }
  // The first refusal of a list gets one immediate resend; the timed back-off starts only at the
  // second.
  if (!resent_) {
    resent_ = true;
    SendSubscriptionList();
    return false;
  }
  // Refused again: asked again later, never in a tight loop.
  retryAt_ = clock_() + spacing_;
  // Example: with a first spacing s, resends fall due s, then 2s, then 4s after each refusal,
  // until the spacing reaches kLongestRetrySpacing.
  spacing_ = std::min(spacing_ * 2, kLongestRetrySpacing);
  // True only for the first timed retry since the last commit, so a caller reports the refusal
  // once.
  return !std::exchange(retriesTold_, true);
}

void SubscriptionList::RetryWhenDue() {
  // Does nothing when no retry is scheduled or it is not yet due.
  if (!retryAt_ || clock_() < *retryAt_) return;
  retryAt_.reset();
  SendSubscriptionList();
}

void SubscriptionList::StartList(std::vector<SubscriptionEntry> entries) {
  sent_ = std::move(entries);
  resent_ = false;
  retryAt_.reset();
  // A new list restarts the back-off and gets its own immediate resend.
  spacing_ = kFirstRetrySpacing;
  SendSubscriptionList();
}

// busy_ stays false when no sender is set or the sender refuses; commit and retry then do nothing
// until a new list is set.
void SubscriptionList::SendSubscriptionList() { busy_ = send_ && send_(BuildSubscriptionText(sent_)); }

}  // namespace client
