/*
 * Keeps a simulated market behind one mutex, records which contracts each connection follows, and
 * moves the market either on a worker thread once per interval or on explicit Advance calls.
 * Subscribe and Advance share per-subscriber state. Subscribe takes a subscriber's sending lock
 * before mutex_, while Advance builds every delivery under mutex_ in StepLocked and sends only
 * after releasing it, so a slow connection blocks only its own sending lock. A generation counter,
 * bumped by each subscription, lets Advance drop updates built for a set that has since been
 * replaced. Subscribers are created on first use by connection id and dropped at the next step
 * once their connection is gone or closed.
 */
#include "floor/quote_feed.h"

#include <algorithm>

#include "answers/quote_lines.h"
#include "network/connection.h"
#include "portal/frame.h"

namespace simbackend {

QuoteFeed::QuoteFeed(const BackendData& data, std::uint64_t seed, std::chrono::milliseconds interval)
    : data_(data), interval_(interval), market_(data, seed) {}

void QuoteFeed::Start(const ThreadFailure& failed) {
  // A non-positive interval starts no thread, so the market then moves only when Advance is
  // called.
  if (interval_.count() <= 0) return;
  // The loop steps the market each time the wait on the stop event runs out, and ends as soon as
  // the wait reports the event set by Stop.
  thread_.Start([this, failed](platform::Event& stop) {
    RunOrTell("the market's thread", failed, [&] {
      while (!stop.Wait(interval_)) Advance();
    });
  });
}

void QuoteFeed::Stop() { thread_.Stop(); }

void QuoteFeed::Subscribe(const std::shared_ptr<Connection>& connection, std::vector<std::size_t> contracts,
                          const std::function<void()>& sendAnswer) {
  // The subscriber is found or created under mutex_ alone and the lock is released, so that its
  // sending lock can be taken below before mutex_ is taken again.
  const std::shared_ptr<Subscriber> subscriber = SubscriberOf(connection);
  // Held through the answer and the full-quote push, so a delivery from Advance for this
  // connection cannot go out between them.
  std::lock_guard sending(subscriber->sending);
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    subscriber->contracts = std::move(contracts);
    // Bumping the generation makes any delivery that StepLocked already built for the old set
    // stale, and Advance skips it.
    ++subscriber->generation;
    // The full lines are built while mutex_ is held, so every quote in the push comes from the
    // same market step.
    for (const std::size_t contract : subscriber->contracts)
      lines.push_back(FullQuoteLine(data_, contract, market_.QuoteOf(contract)));
  }
  // The answer goes out before the full quotes and still under the sending lock; an empty set
  // sends the answer and no push.
  sendAnswer();
  if (!lines.empty()) connection->Send(PushFrame(lines));
}

void QuoteFeed::Unsubscribe(std::uint64_t connection) {
  std::lock_guard lock(mutex_);
  // Erasing drops only the map's reference: a delivery already built keeps its subscriber alive
  // through its shared_ptr until it is sent or skipped.
  subscribers_.erase(connection);
}

std::size_t QuoteFeed::Advance() {
  std::vector<Delivery> deliveries;
  {
    std::lock_guard lock(mutex_);
    // The step and the building of the update lines happen under mutex_; the sends below happen
    // outside it.
    deliveries = StepLocked();
  }
  std::size_t reached = 0;
  for (const Delivery& delivery : deliveries) {
    // Waits for any Subscribe in progress on this connection, so its answer and full quotes go out
    // before this update.
    std::lock_guard sending(delivery.subscriber->sending);
    // A subscription that came in since the step has sent newer quotes.
    if (delivery.subscriber->generation != delivery.generation) continue;
    const std::shared_ptr<Connection> connection = delivery.subscriber->connection.lock();
    // Only connections that still exist and whose SendQuoteUpdates reports success are counted.
    // For example, three deliveries, one stale and one to a connection that has gone, return 1.
    if (connection && connection->SendQuoteUpdates(delivery.updates)) ++reached;
  }
  // The listener runs after the sends and with no feed lock held.
  if (stepListener_) stepListener_();
  return reached;
}

Quote QuoteFeed::QuoteOf(std::size_t contract) const {
  std::lock_guard lock(mutex_);
  return market_.QuoteOf(contract);
}

MarketPrices QuoteFeed::Prices() const {
  MarketPrices prices;
  prices.quotes.reserve(data_.contracts.size());
  std::lock_guard lock(mutex_);
  // All quotes and the indexes are read under one hold of mutex_, so they all come from the same
  // step.
  for (std::size_t contract = 0; contract < data_.contracts.size(); ++contract)
    prices.quotes.push_back(market_.QuoteOf(contract));
  prices.indexes = market_.Indexes();
  return prices;
}

void QuoteFeed::Resume(const std::map<std::size_t, Quote>& quotes, const std::map<std::size_t, std::int64_t>& indexes) {
  std::lock_guard lock(mutex_);
  // Contracts and varieties absent from the maps keep the state the market already had.
  for (const auto& [contract, quote] : quotes) market_.Resume(contract, quote);
  for (const auto& [variety, last] : indexes) market_.ResumeIndex(variety, last);
}

std::shared_ptr<QuoteFeed::Subscriber> QuoteFeed::SubscriberOf(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  // operator[] inserts an empty pointer for an unseen id, which is filled below. A repeated call
  // with the same id returns the existing subscriber with its contracts and generation.
  std::shared_ptr<Subscriber>& subscriber = subscribers_[connection->Id()];
  if (!subscriber) {
    subscriber = std::make_shared<Subscriber>();
    subscriber->connection = connection;
  }
  return subscriber;
}

std::vector<QuoteFeed::Delivery> QuoteFeed::StepLocked() {
  // Subscribers whose connection expired or closed are removed before the step, so no lines are
  // built for them.
  std::erase_if(subscribers_, [](const auto& entry) {
    const std::shared_ptr<Connection> connection = entry.second->connection.lock();
    return !connection || connection->Closed();
  });
  market_.Step();

  std::vector<Delivery> deliveries;
  for (const auto& [id, subscriber] : subscribers_) {
    // A subscriber following no contracts gets no delivery and is not counted by Advance.
    if (subscriber->contracts.empty()) continue;
    std::vector<QuoteUpdate> updates;
    for (const std::size_t contract : subscriber->contracts)
      updates.push_back({contract, QuoteUpdateLine(data_, contract, market_.QuoteOf(contract))});
    // The generation is captured now, so Advance can tell whether a subscription came in after
    // this step.
    deliveries.push_back({subscriber, subscriber->generation, std::move(updates)});
  }
  return deliveries;
}

std::string QuoteFeed::PushFrame(const std::vector<std::string>& lines) {
  std::string text;
  // Every line goes into one push text, which is wrapped in a single frame of kind kPush.
  for (const std::string& line : lines) portal::AppendPushLine(text, line);
  std::string frame;
  portal::AppendFrame(frame, portal::FrameKind::kPush, 0, text);
  return frame;
}

}  // namespace simbackend
