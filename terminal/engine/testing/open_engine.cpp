/*
 * Test access to an engine's internals. LockIsFree checks a lock from a second thread.
 * OpenEngine's booking, summary and fund-value calls each hold lock_ while they reach the position
 * and fund books. MakeReady moves the engine to ready by marking the download done and ending a
 * push batch.
 */
#include "engine/testing/open_engine.h"

#include <thread>

#include "fill_booking.h"
#include "fund_book.h"

namespace engine_testing {

// The lock is tried on a separate thread, so a lock held by the caller reports as taken. A
// successful try is undone at once, which leaves the lock as it was found.
bool LockIsFree(engine::EngineLock& lock) {
  bool free = false;
  std::thread other([&] {
    free = lock.try_lock();
    if (free) lock.unlock();
  });
  other.join();
  return free;
}

bool OpenEngine::MakeReady() {
  SetDownloadState(engine::DownloadState::kDone);
  OnPushBatchDone();
  return GetEngineState() == engine::EngineState::kReady;
}

void OpenEngine::BookOpening(const engine::OpeningFill& fill) {
  std::lock_guard guard(lock_);
  Fills().Positions().BookOpening(fill);
}

void OpenEngine::BookClosing(const engine::ClosingFill& fill, const engine::LegList& legs) {
  std::lock_guard guard(lock_);
  Fills().Positions().BookClosing(fill, legs);
}

engine::PositionSummaryRow OpenEngine::SummaryOf(const engine::PositionKey& position) {
  std::lock_guard guard(lock_);
  return Fills().Positions().SummaryOf(position);
}

engine::OptionValueSums OpenEngine::ValuesOf(std::string_view account) {
  std::lock_guard guard(lock_);
  return Funds().ValuesOf(account);
}

bool OpenEngine::FloatingProfitCounts() { return Funds().FloatingProfitCounts(); }
void OpenEngine::SetFloatingProfitCounts(bool counts) { Funds().SetFloatingProfitCounts(counts); }

}  // namespace engine_testing
