/*
 * Tests how the GUI-side engine callbacks react to engine events. A reconnect of the quote
 * connection resends the quote subscription, and each download end loads and watches the
 * optional-contract groups before the shell is told the contracts are ready. Every engine event
 * also reaches the installed shell. The fixture links a quote table to a SubscriptionList whose
 * sender records each text it is given. StepShell notes the groups' load count and watching state
 * at the moment the shell learns of the contracts, so the order of steps can be checked.
 */
#include "client/engine_callbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/subscription_list.h"
#include "client/testing/recording_shell.h"
#include "engine/operation_engine.h"
#include "platform/files.h"
#include "platform/testing/temporary_folder.h"
#include "quotes/optional_contract.h"

namespace {

using client_testing::ConnectionStateCall;
using engine::connection_state::kConnected;
using engine::connection_state::kDisconnected;

// Set in the fixture as the engine's quote connection index. Only a reconnect on this slot resends
// the subscription.
constexpr int kQuoteSlot = 1;
constexpr int kReconnecting = 3;

// The views learn of the contracts once the groups are loaded and watched.
class StepShell : public client_testing::RecordingShell {
 public:
  // Holds references, so steps and the groups must outlive the shell. The fixture declares both
  // before the shell.
  StepShell(std::vector<std::string>& steps, const quotes::CtbOptionalContract& groups)
      : steps_(steps), groups_(groups) {}
  // The step is recorded before the base records the call, so the text shows the groups' state at
  // the moment the views are told.
  void OnContractsReady() override {
    steps_.push_back("contracts ready, load " + std::to_string(groups_.LoadCount()) +
                     (groups_.IsWatching() ? ", watched" : ""));
    RecordingShell::OnContractsReady();
  }

 private:
  std::vector<std::string>& steps_;
  const quotes::CtbOptionalContract& groups_;
};

class EngineCallbacksTest : public ::testing::Test {
 protected:
  // After this constructor the list holds one contract key and has nothing in flight. sent is
  // emptied so the tests count only what later events send.
  EngineCallbacksTest() {
    engine.SetQuoteConnectionIndex(kQuoteSlot);
    quoteTable.SetQuoteSubscriber(&subscriptions);
    transport::CxDataSet keys;
    quotes::AppendContractKey(keys, quotes::MakeContractKey("1", "cu2607"));
    quoteTable.AddQuoteRefs(keys.View());
    // Marks the send caused by AddQuoteRefs as delivered, so the list is idle when each test
    // starts.
    subscriptions.CommitSubscriptionList();  // the first subscription went through
    sent.clear();
  }

  // Gives the test its own program folder, so the group file the download end saves lands there
  // and not in a shared place.
  platform_testing::ScopedProgramFolder programFolder{"engine_callbacks"};
  quotes::CtbOptionalContract quoteTable;
  std::vector<std::string> steps;
  StepShell shell{steps, quoteTable};
  // Installs the shell for the fixture's lifetime, so the callbacks' shell calls reach it.
  client_testing::ScopedShell installed{shell};
  engine::COperationEngine engine;
  std::vector<std::string> sent;
  // The sender reports every text as accepted and keeps it for inspection.
  client::SubscriptionList subscriptions{[this](std::string_view text) {
    sent.emplace_back(text);
    return true;
  }};
  // Declared last, so the engine and the quote table it refers to already exist when it is built.
  client::EngineGuiCallbacks callbacks{engine, quoteTable};
};

TEST_F(EngineCallbacksTest, TheQuotesAreSubscribedAgainWhenTheQuoteConnectionComesBack) {
  // A reconnect on the quote slot resends the whole list: one key, written as "1,cu2607;".
  callbacks.OnEngineConnectionState(kQuoteSlot, kReconnecting, kConnected);
  EXPECT_EQ(sent, (std::vector<std::string>{"1,cu2607;"}));

  // Neither another slot nor a report of a connection that never dropped.
  subscriptions.CommitSubscriptionList();
  callbacks.OnEngineConnectionState(0, kReconnecting, kConnected);
  callbacks.OnEngineConnectionState(kQuoteSlot, kConnected, kConnected);
  callbacks.OnEngineConnectionState(kQuoteSlot, kConnected, kDisconnected);
  EXPECT_EQ(sent.size(), 1u);

  // The shell is told of every call, including those that sent nothing. Each entry holds the new
  // state first, then the slot.
  EXPECT_EQ(shell.ConnectionStates(),
            (std::vector<ConnectionStateCall>{
                {kConnected, kQuoteSlot}, {kConnected, 0}, {kConnected, kQuoteSlot}, {kDisconnected, kQuoteSlot}}));
}

// The reconnect send and two retries leave the list idle with two texts sent. A later reconnect
// must then send at once instead of waiting for a retry.
TEST_F(EngineCallbacksTest, AReconnectGivesASubscriptionRefusedTwiceAnotherChance) {
  callbacks.OnEngineConnectionState(kQuoteSlot, kReconnecting, kConnected);
  subscriptions.RetrySubscriptionList();
  subscriptions.RetrySubscriptionList();
  ASSERT_FALSE(subscriptions.Busy());
  ASSERT_EQ(sent.size(), 2u);

  callbacks.OnEngineConnectionState(kQuoteSlot, kReconnecting, kConnected);
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_TRUE(subscriptions.Busy());
  EXPECT_FALSE(subscriptions.RetryPending()) << "sent at once, not at its retry time";
}

TEST_F(EngineCallbacksTest, EachDownloadsEndLoadsAndWatchesTheGroupsBeforeTheContractViews) {
  callbacks.OnEngineDownloadDone();
  callbacks.OnEngineDownloadDone();
  // Both download ends load and watch the groups before the views hear of the contracts. The load
  // count rises by one each time.
  EXPECT_EQ(steps, (std::vector<std::string>{"contracts ready, load 1, watched", "contracts ready, load 2, watched"}));
  EXPECT_EQ(quoteTable.FilePath(), platform::ProgramFolder() + "/Config/Common/tbOptionalContractMQ.dat");
  EXPECT_TRUE(platform::IsRegularFile(quoteTable.FilePath()));  // saved before the second load
}

// BindTo fills the engine's callback set. Calling each member must reach the shell, just as the
// direct calls do.
TEST_F(EngineCallbacksTest, TheEnginesCallbacksReachTheShell) {
  engine::EngineCallbacks bound;
  callbacks.BindTo(bound);
  bound.tableChanged(engine::TableChangeRecord::Reload(engine::table_id::kFunds));
  // Arguments are slot, old state, new state. The shell keeps only the new state and the slot.
  bound.connectionState(0, kConnected, kReconnecting);
  bound.downloadDone();

  ASSERT_EQ(shell.TableChanges().size(), 1u);
  EXPECT_EQ(shell.TableChanges()[0].TableId(), engine::table_id::kFunds);
  EXPECT_EQ(shell.ConnectionStates(), (std::vector<ConnectionStateCall>{{kReconnecting, 0}}));
  EXPECT_EQ(shell.ContractsReadyCalls(), 1);
}

}  // namespace
