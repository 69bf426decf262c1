/*
 * Entries are either encoded frames or single quote lines, and bytes_ counts each quote line plus
 * one byte for its separator. Positions in trailingUpdates_ are absolute, and taken_ counts the
 * entries popped, so a position minus taken_ is the deque index. Adding a frame or emptying the
 * deque ends the trailing run, so the next update is appended rather than replacing.
 */
#include "network/outgoing_queue.h"

#include <utility>

#include "portal/frame.h"

namespace simbackend {

std::size_t OutgoingQueue::Cost(const Entry& entry) { return entry.bytes.size() + (entry.quote ? 1 : 0); }

bool OutgoingQueue::AddFrames(std::string frames) {
  if (frames.empty()) return true;
  // Subtracting instead of adding keeps a huge frame from overflowing the sum; bytes_ never
  // exceeds maxBytes_.
  if (frames.size() > maxBytes_ - bytes_) return false;
  bytes_ += frames.size();
  entries_.push_back({.bytes = std::move(frames)});
  // Updates from now on go behind these frames.
  trailingUpdates_.clear();
  return true;
}

bool OutgoingQueue::AddQuoteUpdates(const std::vector<QuoteUpdate>& updates) {
  // The cost of each contract's line once the updates are in (the last
  // update of a contract wins), checked before anything changes.
  std::unordered_map<std::size_t, std::size_t> costs;
  for (const QuoteUpdate& update : updates) costs[update.contract] = update.line.size() + 1;
  std::size_t after = bytes_;
  for (const auto& [contract, cost] : costs) {
    const auto waiting = trailingUpdates_.find(contract);
    after += cost;
    // For example, a waiting 9-byte line (cost 10) replaced by a 12-byte line adds 13 and removes
    // 10, a net of 3.
    if (waiting != trailingUpdates_.end()) after -= Cost(entries_[waiting->second - taken_]);
  }
  if (after > maxBytes_) return false;
  for (const QuoteUpdate& update : updates) {
    const auto waiting = trailingUpdates_.find(update.contract);
    if (waiting != trailingUpdates_.end()) {
      entries_[waiting->second - taken_].bytes = update.line;
      continue;
    }
    trailingUpdates_.emplace(update.contract, taken_ + entries_.size());
    entries_.push_back({.quote = true, .bytes = update.line});
  }
  bytes_ = after;
  return true;
}

std::string OutgoingQueue::TakeBatch(std::size_t batchBytes) {
  std::string batch;
  // The last frame may take the batch past batchBytes, and a run of quote lines always becomes one
  // push frame, whatever its size.
  while (!entries_.empty() && (batch.empty() || batch.size() < batchBytes)) {
    if (!entries_.front().quote) {
      batch += entries_.front().bytes;
      PopFront();
      continue;
    }
    std::string push;
    for (; !entries_.empty() && entries_.front().quote; PopFront())
      portal::AppendPushLine(push, entries_.front().bytes);
    portal::AppendFrame(batch, portal::FrameKind::kPush, 0, push);
  }
  return batch;
}

void OutgoingQueue::PopFront() {
  bytes_ -= Cost(entries_.front());
  entries_.pop_front();
  ++taken_;
  if (entries_.empty()) trailingUpdates_.clear();
}

}  // namespace simbackend
