/*
 * Tests the frame's logic apart from its windows. It covers the capped output-line queue with its
 * cut and its stamp, the alert chosen for an event, the connection texts, which views a table
 * change reaches, the lines of a batch cancel, the tab menu items, the hide and lock state, and
 * the exchange clock strip. Each part is driven through plain values or injected callbacks, so no
 * terminal starts.
 */
#include <gtest/gtest.h>

#include "shell/exchange_clock.h"
#include "shell/frame_routing.h"
#include "shell/hide_state.h"
#include "shell/output_lines.h"
#include "transport/request_record.h"

namespace {

TEST(OutputLines, ATickTakesEveryWaitingLineAndAFullQueueCountsWhatItDrops) {
  // With a cap of 20, the first 20 of 25 lines are kept in order. The last five are counted as
  // dropped rather than pushing out older lines.
  shell::PendingOutputLines pending(20);
  for (int i = 0; i < 25; ++i) pending.PushOutputLine(1, "撤单：" + std::to_string(i));
  EXPECT_EQ(pending.Count(), 20u);
  shell::OutputBatch batch = pending.TakeAll();
  ASSERT_EQ(batch.lines.size(), 20u);
  EXPECT_EQ(batch.lines.front().text, "撤单：0");
  EXPECT_EQ(batch.lines.back().text, "撤单：19");
  EXPECT_EQ(batch.dropped, 5u);
  EXPECT_EQ(shell::DroppedLinesText(batch.dropped), "信息输出过多，略去了5条信息。");
  // The next tick starts afresh.
  pending.PushOutputLine(6, "失败");
  batch = pending.TakeAll();
  ASSERT_EQ(batch.lines.size(), 1u);
  EXPECT_EQ(batch.lines[0].type, 6);
  EXPECT_EQ(batch.dropped, 0u);
  EXPECT_TRUE(pending.TakeAll().lines.empty());
}

TEST(OutputLines, ALongLineIsCutOnACharacterBoundary) {
  shell::PendingOutputLines pending;
  // 1022 − 700 = 322 bytes is 161 characters of two bytes each, so the cut ends right after a
  // whole character.
  std::string text(700, 'x');
  for (int i = 0; i < 400; ++i) text += "行";
  pending.PushOutputLine(6, text);
  const std::string cut = pending.TakeAll().lines.at(0).text;
  EXPECT_EQ(cut.size(), 1022u);  // 700 single bytes and 161 whole characters
  EXPECT_EQ(cut, text.substr(0, 1022));
}

// The stamp is the zero-padded date and time followed by " > ". StatusTextOf keeps what follows
// the '>', including its leading space.
TEST(OutputLines, TheStampAndTheStatusText) {
  const platform::LocalTime now{.year = 2026, .month = 3, .day = 9, .hour = 8, .minute = 5, .second = 7};
  const std::string line = shell::StampOutputLine(now, "交易网关：已经连接。");
  EXPECT_EQ(line, "20260309 08:05:07 > 交易网关：已经连接。");
  EXPECT_EQ(shell::StatusTextOf(line), " 交易网关：已经连接。");
}

// Voice type 1 beeps even for event 6, which has no item. Type 2 plays the item's file and gives
// nothing for events without one. Type 0 is silent.
TEST(OutputLines, TheAlertFollowsTheVoiceType) {
  shell::VoiceSettings voice;
  shell::VoiceItem item;
  item.eventId = 1;
  shell::SetField(item.soundFile, "/res/撤单.wav");
  voice.items = {item};
  voice.voiceType = 1;
  EXPECT_EQ(shell::AlertFor(voice, 6).kind, shell::Alert::kBeep);
  voice.voiceType = 2;
  EXPECT_EQ(shell::AlertFor(voice, 1).soundFile, "/res/撤单.wav");
  EXPECT_EQ(shell::AlertFor(voice, 6).kind, shell::Alert::kNone);
  voice.voiceType = 0;
  EXPECT_EQ(shell::AlertFor(voice, 1).kind, shell::Alert::kNone);
}

// Slot 0 gives the trading-gateway texts and slot 1 the quote-gateway texts. Slot 2 gives a bare
// line with pane 0 and no pane text.
TEST(ConnectionState, LinesAndPanesByStateAndSlot) {
  struct Case {
    int state, slot;
    const char* line;
    int pane;
    const char* paneText;
  };
  const Case cases[] = {
      {1, 0, "交易网关：已经连接。", shell::kTradingStatePane, "交易:正常"},
      {2, 0, "交易网关：正在重新连接。", shell::kTradingStatePane, "交易:重连"},
      {3, 1, "行情网关：正在重新连接。", shell::kQuoteStatePane, "行情:重连"},
      {0, 1, "行情网关：断开连接。", shell::kQuoteStatePane, "行情:断连"},
      {1, 2, "已经连接。", 0, ""},
  };
  for (const Case& c : cases) {
    const shell::ConnectionDisplay display = shell::DescribeConnectionState(c.state, c.slot, 1);
    EXPECT_TRUE(display.shown);
    EXPECT_EQ(display.line, c.line);
    EXPECT_EQ(display.pane, c.pane);
    EXPECT_EQ(display.paneText, c.paneText);
  }
  // State 4 produces no display at all.
  EXPECT_FALSE(shell::DescribeConnectionState(4, 0, 1).shown);
  // A connected back end that does not answer; a lost connection says only that.
  const shell::ConnectionDisplay stalled = shell::DescribeConnectionState(1, 0, 1, false);
  EXPECT_EQ(stalled.line, "交易网关：后台无应答。");
  EXPECT_EQ(stalled.paneText, "交易:无应答");
  EXPECT_EQ(shell::DescribeConnectionState(2, 1, 1, false).paneText, "行情:重连");
}

// Change 5 reaches three views in this order, 1 and 2 reach a bar and the order panel, 21 reaches
// a single view, and 14 and 3 reach none.
TEST(TableRouting, APositionChangeReachesTheBarTheExerciseViewAndTheOrderPanel) {
  using shell::TableView;
  EXPECT_EQ(shell::RouteTableChange(5),
            (std::vector<TableView>{TableView::kPositionBar, TableView::kExerciseApplyView, TableView::kOrderPanel}));
  EXPECT_EQ(shell::RouteTableChange(1), (std::vector<TableView>{TableView::kFundBar, TableView::kOrderPanel}));
  EXPECT_EQ(shell::RouteTableChange(2), (std::vector<TableView>{TableView::kOrderBar, TableView::kOrderPanel}));
  EXPECT_EQ(shell::RouteTableChange(21), std::vector<TableView>{TableView::kExerciseOrdersView});
  EXPECT_TRUE(shell::RouteTableChange(14).empty());
  EXPECT_TRUE(shell::RouteTableChange(3).empty());
}

TEST(CancelResults, ABatchSaysItsFailedCancelsOnly) {
  transport::RequestPtr record = transport::CreateRequest("撤单", 0, 2, "_DeleteAllOrder", 3);
  ASSERT_NE(record, nullptr);
  record->At(0)->answer.AddText("A|1|2|Y|1|ok|101|x|S1|");
  record->At(1)->answer.AddText("A|1|3|N|-7|委托已成交|");
  record->At(2)->answer.AddText("A|1|4|Y|1|ok|103|x|S3|");
  // Only the sub-answer marked N contributes a line, and that line is its message field.
  EXPECT_EQ(shell::CancelResultLines(*record), (std::vector<std::string>{"委托已成交"}));
  transport::RequestPtr empty = transport::CreateRequest("撤单", 0, 2, "_DeleteAllOrder", 0);
  // A batch with no sub-requests yields a fixed line saying that no results came back.
  EXPECT_EQ(shell::CancelResultLines(*empty), std::vector<std::string>{"多笔撤单没有返回结果！"});
}

// Mask 0x1F with the flag off gives five items in order. A single allowed item is returned but the
// menu is not shown for it.
TEST(TabMenu, ItemsAreFilteredByTheAllowedBitsAndOneItemShowsNothing) {
  EXPECT_EQ(shell::TabMenuItems(false, 0x1F), (std::vector<int>{32874, 32875, 32876, 32877, 32878}));
  EXPECT_EQ(shell::TabMenuItems(false, 2), std::vector<int>{32875});
  EXPECT_FALSE(shell::ShowTabMenu(shell::TabMenuItems(false, 2)));
  // With the flag on, mask 1|8 gives three items, including one that is not among the five above.
  EXPECT_EQ(shell::TabMenuItems(true, 1 | 8), (std::vector<int>{32876, 32877, 32879}));
  EXPECT_TRUE(shell::ShowTabMenu(shell::TabMenuItems(true, 1 | 8)));
}

// From the unlocked hidden state the hot key shows the window again without a prompt.
TEST(HideState, TheLockAsksForThePasswordTheHotKeyNever) {
  int prompts = 0;
  bool accept = false;
  shell::HideState state([&] {
    ++prompts;
    return accept;
  });
  ASSERT_TRUE(state.HotKey());
  EXPECT_EQ(state.State(), shell::WindowState::kHiddenUnlocked);
  EXPECT_TRUE(state.HotKey());
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(state.State(), shell::WindowState::kShown);

  // Lock hides the window as locked. A refused Restore prompts once and stays locked, and the
  // accepted HotKey prompts again, so the count ends at 2.
  ASSERT_TRUE(state.Lock());
  EXPECT_FALSE(state.Restore());
  EXPECT_EQ(state.State(), shell::WindowState::kHiddenLocked);
  accept = true;
  EXPECT_TRUE(state.HotKey());
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(state.State(), shell::WindowState::kShown);
}

// The prompt calls Restore on the same object while the first Restore is still running. That
// nested call must return false, while the outer call succeeds.
TEST(HideState, ASecondRestoreWhileThePromptIsOpenIsIgnored) {
  shell::HideState* self = nullptr;
  bool nested = true;
  shell::HideState state([&] {
    nested = self->Restore();
    return true;
  });
  self = &state;
  state.Lock();
  EXPECT_TRUE(state.Restore());
  EXPECT_FALSE(nested);
}

// The fake sources give three seats, one of them flagged false, a 60-second extra difference for
// dce, and market states for sfe and dce only.
class ClockTest : public ::testing::Test {
 protected:
  ClockTest() {
    sources.seats = [](std::vector<shell::ClockSeat>& seats) {
      seats = {{"上海", "sfe", true}, {"大连", "dce", true}, {"郑州", "czce", false}};
      return true;
    };
    sources.systemDate = [this](std::string& d, std::string& t) {
      d = date;
      t = time;
      return true;
    };
    sources.seatDifferences = [](std::vector<std::pair<std::string, int>>& differences) {
      differences = {{"dce", 60}};
      return true;
    };
    sources.marketStates = [](std::vector<std::pair<std::string, std::string>>& states) {
      states = {{"sfe", "0"}, {"dce", "4"}};
      return true;
    };
    sources.now = [this] { return now; };
  }
  shell::ClockSources sources;
  // The server time 09:00:10 against the local 09:00:00 gives a 10-second difference. dce adds 60
  // more, for 70, so Dalian shows 09:01:10.
  std::string date = "20260309", time = "09:00:10";
  platform::LocalTime now{.year = 2026, .month = 3, .day = 9, .hour = 9, .minute = 0, .second = 0};
};

TEST_F(ClockTest, ShownExchangesWithTheirTimeAndState) {
  shell::ExchangeClockStrip strip;
  // Nothing is shown before the first refresh. After it, only the two seats flagged true appear.
  EXPECT_EQ(strip.FormatExchangeClockText(now), "");
  strip.RefreshExchangeClockList(sources);
  // The sfe state "0" shows 开市 and the dce state "4" shows 暂停.
  EXPECT_EQ(strip.FormatExchangeClockText(now), "上海:09:00:10开市| 大连:09:01:10暂停|");
  // An empty exchange name applies state "2" to every clock. The later sfe update changes Shanghai
  // alone.
  EXPECT_TRUE(strip.UpdateState({"", "2"}));
  EXPECT_EQ(strip.FormatExchangeClockText(now), "上海:09:00:10收盘| 大连:09:01:10收盘|");
  EXPECT_TRUE(strip.UpdateState({"sfe", "3"}));
  EXPECT_EQ(strip.FormatExchangeClockText(now), "上海:09:00:10收市| 大连:09:01:10收盘|");
}

TEST_F(ClockTest, AnInvalidServerTimeKeepsThePreviousDifferences) {
  shell::ExchangeClockStrip strip;
  strip.RefreshExchangeClockList(sources);
  // 25:00:00 is not a valid time. The refresh does not query the time again, and UpdateState
  // returns false.
  time = "25:00:00";
  strip.RefreshExchangeClockList(sources);
  EXPECT_FALSE(strip.TimeQueried());
  EXPECT_FALSE(strip.UpdateState({"", "2"}));
  // The differences stay at the 10 and 70 seconds from the first refresh.
  EXPECT_EQ(strip.Clocks().at(0).difference, 10);
  EXPECT_EQ(strip.Clocks().at(1).difference, 70);
}

}  // namespace
