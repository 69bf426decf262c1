/*
 * Helpers that log accounts in and start an engine against the test doubles. EngineFixture::Start
 * logs the accounts in and watches the engine's lock for the back end. It then merges the GUI's
 * callbacks with the back end's senders, starts the engine and waits until the GUI has logged a
 * line.
 */
#include "engine/testing/started_engine.h"

#include <chrono>
#include <thread>

#include "transport/field_text.h"

namespace engine_testing {

void LogIn(transport::AccountTable& accounts, const EngineStart& start) {
  for (std::size_t slot = 0; slot < start.customers.size(); ++slot) {
    transport::AccountKey key;
    // Customer numbers are copied bounded by the key field's size. Each account gets its slot
    // index and the same fixed password.
    transport::CopyTextBounded(start.customers[slot].c_str(), key.customerNo, sizeof key.customerNo);
    transport::CopyTextBounded("secret", key.password, sizeof key.password);
    key.slot = static_cast<int>(slot);
    accounts.AddAccount(key);
    // The login answer is applied only when one is given.
    if (!start.loginAnswer.empty()) accounts.UpdateAccountFromAnswer(start.customers[slot], start.loginAnswer);
  }
}

bool StartEngine(engine::COperationEngine& engine, const transport::AccountTable& accounts, int loginType,
                 engine::EngineCallbacks callbacks, std::string_view machineAddress) {
  // A missing sequence source falls back to the constant kSequenceNo.
  if (!callbacks.nextSequenceNo) callbacks.nextSequenceNo = [] { return kSequenceNo; };
  return engine.Start({.machineAddress = machineAddress,
                       .requestPrefix = "",
                       .applicationTag = kApplicationTag,
                       .accounts = &accounts,
                       .loginType = loginType},
                      std::move(callbacks));
}

// Polls done every 5 ms and returns false once 10 seconds have passed without it turning true.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void EngineFixture::Start(OpenEngine& engine) {
  LogIn(accounts, start_);
  backEnd.WatchLock(engine.lock_);
  engine::EngineCallbacks callbacks = gui.Callbacks();
  callbacks.sendSync = backEnd.Sync();
  callbacks.sendAsync = backEnd.Async();
  // ASSERT_TRUE returns from Start on failure, so the wait below runs only after a successful
  // start.
  ASSERT_TRUE(StartEngine(engine, accounts, start_.loginType, std::move(callbacks)));
  ASSERT_TRUE(Eventually([this] { return !gui.LogTexts().empty(); }));
}

}  // namespace engine_testing
