/*
 * Exercises how the engine closes a push batch: while a download is scheduled or running,
 * OnPushBatchDone delivers nothing, and once FinishDownload has run, the next close delivers the
 * reload records, the post-download hook and the held connection states, then returns the engine
 * to kReady. The StartedEngine fixture supplies a started engine and a RecordingGui that records
 * each callback, and MakeReady takes the engine past its initial download. OnConnectionState takes
 * (state, flag, connection), and the flag decides which download gets scheduled. The last tests
 * drive the real download thread through a subclass whose download methods only count calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/testing/started_engine.h"

namespace {

using engine::DownloadState;
using engine::EngineState;
using engine::TableChangeRecord;
using engine_testing::ConnectionStateCall;
namespace table_id = engine::table_id;

// Table ids reloaded at the close of a reconnect download; EXPECT_EQ compares the whole vector, so
// the order is asserted too.
const std::vector<int> kReconnectReloads{1, 2, 3, 4, 5, 7, 20, 21, 11};
// Table ids reloaded at the close of the initial download: the reconnect list followed by four
// more tables, also in order.
const std::vector<int> kInitialReloads{1, 2, 3, 4, 5, 7, 20, 21, 11, 12, 8, 10, 17};

// True when every record is a bare reload: operation 'f' with zero row count and row index. It is
// also true for an empty vector, so callers check the table ids separately.
bool OnlyReloads(const std::vector<TableChangeRecord>& records) {
  return std::ranges::all_of(records, [](const TableChangeRecord& record) {
    return record.Operation() == 'f' && record.RowCount() == 0 && record.RowIndex() == 0;
  });
}

using BatchClose = engine_testing::StartedEngine<>;

// A close before FinishDownload delivers nothing and leaves the state alone. The close after it
// delivers everything once, and a later close with nothing pending runs the hook no more.
TEST_F(BatchClose, TheInitialDownloadEndsWithEveryReloadAndThePostDownloadHook) {
  EXPECT_EQ(engine.GetEngineState(), EngineState::kInitialDownload);
  engine.OnPushBatchDone();
  EXPECT_TRUE(gui.changes.empty()) << "nothing before the download is done";
  EXPECT_EQ(engine.GetEngineState(), EngineState::kInitialDownload);

  engine.FinishDownload();
  engine.OnPushBatchDone();
  EXPECT_EQ(gui.ChangedTableIds(), kInitialReloads);
  EXPECT_TRUE(OnlyReloads(gui.changes));
  EXPECT_EQ(gui.downloadDoneCalls, 1);
  // The connection report held since start is delivered at this same close, not before.
  EXPECT_EQ(gui.connectionStates, (std::vector<ConnectionStateCall>{{.connection = 0, .flag = 0, .state = 1}}));
  EXPECT_EQ(engine.GetEngineState(), EngineState::kReady);
  EXPECT_EQ(engine.GetDownloadState(), DownloadState::kIdle);

  // A second close with nothing queued delivers no records and does not run the post-download hook
  // again.
  gui.Clear();
  engine.OnPushBatchDone();
  EXPECT_TRUE(gui.changes.empty());
  EXPECT_EQ(gui.downloadDoneCalls, 0);
}

TEST_F(BatchClose, AReconnectDownloadReloadsTheAccountTablesAndTheContractsAndRunsThePostDownloadHook) {
  MakeReady();
  engine.OnConnectionState(2, 1, 0);  // the connection is lost ...
  engine.OnConnectionState(1, 2, 0);  // ... and comes back from reconnecting
  // The comeback carries flag 2, which schedules the reconnect download rather than the initial
  // one.
  EXPECT_EQ(engine.GetEngineState(), EngineState::kReconnectDownload);
  EXPECT_EQ(engine.GetDownloadState(), DownloadState::kScheduled);

  engine.FinishDownload();
  engine.OnPushBatchDone();
  // Only the shorter reconnect list is reloaded, not the extra tables of the initial download.
  EXPECT_EQ(gui.ChangedTableIds(), kReconnectReloads);
  EXPECT_EQ(gui.downloadDoneCalls, 1);
  // The loss and the reconnect are both told, each once.
  EXPECT_EQ(gui.connectionStates, (std::vector<ConnectionStateCall>{{.connection = 0, .flag = 1, .state = 2},
                                                                    {.connection = 0, .flag = 2, .state = 1}}));
  EXPECT_EQ(engine.GetEngineState(), EngineState::kReady);
}

// Each case reports state 1 for connection 0 with a different flag. Flag 0 schedules the initial
// download, flags 2 and 3 schedule the reconnect download, and flag 1 schedules nothing.
TEST_F(BatchClose, ConnectionChangesScheduleTheDownloadTheirPreviousStateCallsFor) {
  struct Case {
    int flag;
    EngineState expected;
  };
  MakeReady();
  for (const Case& c : {Case{0, EngineState::kInitialDownload}, Case{2, EngineState::kReconnectDownload},
                        Case{3, EngineState::kReconnectDownload}, Case{1, EngineState::kReady}}) {
    engine.OnConnectionState(1, c.flag, 0);
    EXPECT_EQ(engine.GetEngineState(), c.expected) << "flag " << c.flag;
    const bool scheduled = c.expected != EngineState::kReady;
    EXPECT_EQ(engine.GetDownloadState(), scheduled ? DownloadState::kScheduled : DownloadState::kIdle);
    // FinishDownload is called only when a download was scheduled, so that each case's close
    // brings the engine back to kReady before the next case.
    if (scheduled) engine.FinishDownload();
    engine.OnPushBatchDone();
    EXPECT_EQ(engine.GetEngineState(), EngineState::kReady);
  }
}

// While a reconnect download is scheduled, neither RequestFullDownload nor a flag-0 report turns
// it into an initial download. Once it has finished and been closed, RequestFullDownload schedules
// an initial one.
TEST_F(BatchClose, AScheduledDownloadIsNotScheduledAgain) {
  MakeReady();
  engine.OnConnectionState(1, 2, 0);
  engine.RequestFullDownload();
  engine.OnConnectionState(1, 0, 0);
  EXPECT_EQ(engine.GetEngineState(), EngineState::kReconnectDownload);

  engine.FinishDownload();
  engine.OnPushBatchDone();
  engine.RequestFullDownload();
  EXPECT_EQ(engine.GetEngineState(), EngineState::kInitialDownload);
  EXPECT_EQ(engine.GetDownloadState(), DownloadState::kScheduled);
}

// From RequestFullDownload to the close, at-once records, notified changes and connection reports
// all stay held, both before and after FinishDownload.
TEST_F(BatchClose, NoRecordReachesTheGuiFromTheSchedulingOfADownloadToItsClose) {
  MakeReady();
  const TableChangeRecord update = TableChangeRecord::RowChange(table_id::kTrades, 'i', 1, 0, {});
  engine.RequestFullDownload();
  engine.RaiseChange(update, true);
  engine.NotifyTableChange(update);
  engine.FinishDownload();
  engine.RaiseChange(update, true);
  // A report that the connection is still up (a drop would make the
  // finished download run again).
  engine.OnConnectionState(1, 1, 0);
  EXPECT_TRUE(gui.changes.empty());
  EXPECT_TRUE(gui.connectionStates.empty());

  engine.OnPushBatchDone();
  // ChangedTableIds equals exactly the reload list, so the held row changes are not delivered as
  // extra entries.
  EXPECT_EQ(gui.ChangedTableIds(), kInitialReloads);
}

// The engine with downloads that succeed, run by its real download thread.
class DownloadingEngine : public engine::COperationEngine {
 public:
  // Stops the thread in the derived destructor, before the counters it increments are destroyed
  // and before the overrides stop being callable.
  ~DownloadingEngine() override { StopDownloadThread(); }
  // Written by the download thread and read by the test thread, hence atomic.
  std::atomic<int> initialDownloads{0};
  std::atomic<int> reconnectDownloads{0};

 protected:
  // Returning true reports success, so the download state can reach kDone.
  bool DownloadAll() override {
    ++initialDownloads;
    return true;
  }
  bool DownloadAfterReconnect() override {
    ++reconnectDownloads;
    return true;
  }
};

// Uses its own GUI recorder and account table instead of the fixture. Start launches the download
// thread, which runs DownloadAll once, yet the engine stays in kInitialDownload until the test
// calls OnPushBatchDone.
TEST(DownloadThread, RunsTheDownloadTheEngineStateAsksForAndWaitsForTheClose) {
  engine_testing::RecordingGui gui;
  transport::AccountTable accounts;
  DownloadingEngine engine;
  ASSERT_TRUE(engine.Start({.accounts = &accounts}, gui.Callbacks()));
  // Polls the state, since the download runs on another thread.
  ASSERT_TRUE(engine_testing::Eventually([&] { return engine.GetDownloadState() == DownloadState::kDone; }));
  EXPECT_EQ(engine.initialDownloads.load(), 1);
  // The first log line is the thread-start text with the engine prefix that WriteLog adds.
  EXPECT_EQ(gui.LogTexts().front(), "计算引擎：下载线程启动。");
  EXPECT_EQ(engine.GetEngineState(), EngineState::kInitialDownload) << "ready only after the close";
  engine.OnPushBatchDone();
  EXPECT_EQ(gui.ChangedTableIds(), kInitialReloads);

  gui.Clear();
  // Flag 2 makes the thread run DownloadAfterReconnect next, and that is counted separately.
  engine.OnConnectionState(1, 2, 0);
  ASSERT_TRUE(engine_testing::Eventually([&] { return engine.GetDownloadState() == DownloadState::kDone; }));
  EXPECT_EQ(engine.reconnectDownloads.load(), 1);
  engine.OnPushBatchDone();
  EXPECT_EQ(gui.ChangedTableIds(), kReconnectReloads);
  EXPECT_EQ(engine.GetEngineState(), EngineState::kReady);

  engine.Stop();
  // After Stop, the last log line is the thread-exit text.
  EXPECT_EQ(gui.LogTexts().back(), "计算引擎：下载线程退出。");
}

// Connection 1 goes lost, then reconnecting, then back, and the last report is repeated. The loss
// and the reconnecting step merge into one record with the first flag 1 and the latest state 3.
// The return to state 1 starts a second record, and its repeat merges into it, keeping flag 3.
// TakeChangeQueue removes the queued records so they can be inspected.
TEST_F(BatchClose, ADownloadKeepsTheConnectionStatesStillToBeToldAndAReconnectIsToldApartFromTheLoss) {
  MakeReady();
  constexpr int kQuoteConnection = 1;
  engine.OnConnectionState(2, 1, kQuoteConnection);  // lost ...
  engine.OnConnectionState(3, 2, kQuoteConnection);  // ... still reconnecting ...
  engine.OnConnectionState(1, 3, kQuoteConnection);  // ... and back
  engine.OnConnectionState(1, 3, kQuoteConnection);  // told twice
  engine.RunReconnectDownload();
  std::vector<std::pair<int, int>> told;  // flag, state
  for (const TableChangeRecord& record : engine.TakeChangeQueue()) {
    if (record.TableId() == table_id::kConnectionState && record.ConnectionNumber() == kQuoteConnection) {
      told.emplace_back(record.ConnectionFlag(), record.ConnectionStateValue());
    }
  }
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 3}, {3, 1}}));
}

}  // namespace
