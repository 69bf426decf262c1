// The output pane of the logged-in terminal under a burst of lines: one tick
// shows every waiting line, the pane and the queue stay within their bounds,
// and the lines a full queue dropped are counted in one line.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "client/shell_services.h"
#include "shell/testing/terminal_session.h"
#include "ui/testing/gui_test.h"

namespace {

class OutputPaneSession : public shell::testing::LoggedInSession {
 protected:
  void SetUp() override {
    LoggedInSession::SetUp();
    if (HasFatalFailure()) return;
    pane_ = frame_->OutputList();
    ASSERT_NE(pane_, nullptr);
  }

  void Burst(int lines, const std::string& tag) {
    for (int i = 0; i < lines; ++i) {
      terminal_->AppendOutputLine("成交：" + tag + "|" + std::to_string(i) + "|cu2701|买入|开仓|1|76000",
                                  client::kTradeLine);
    }
  }

  shell::COutputViewBar* pane_ = nullptr;
};

TEST_F(OutputPaneSession, ABurstIsShownAtTheNextTickAndThePaneStaysBounded) {
  frame_->DrainOutputLines();
  const int before = pane_->Count();
  Burst(10000, "A");
  frame_->DrainOutputLines();
  EXPECT_EQ(pane_->Count(), before + 10000);
  EXPECT_NE(pane_->Line(pane_->Count() - 1).find("成交：A|9999|"), std::string::npos);
  EXPECT_EQ(frame_->PaneText(0).find(" 成交：A|9999|"), 0u) << frame_->PaneText(0);
  ui::testing::Settle();
  ui::testing::SaveScreenshot(frame_, "output_pane_burst");

  // Twenty-five thousand lines between two ticks: the queue keeps its
  // bound, the pane keeps its newest lines, and one line says how many went.
  // Lines the session itself writes meanwhile (its pushes) are dropped and
  // counted with the burst's.
  frame_->DrainOutputLines();
  Burst(25000, "B");
  constexpr std::string_view kDropped = "信息输出过多，略去了";
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return shell::testing::HasOutputLine(*frame_, kDropped); }));
  EXPECT_EQ(pane_->Count(), static_cast<int>(shell::kOutputPaneMax));
  int told = pane_->Count() - 1;
  while (told > 0 && pane_->Line(told).find(kDropped) == std::string::npos) --told;
  const std::string line = pane_->Line(told);
  EXPECT_GE(std::stoi(line.substr(line.find(kDropped) + kDropped.size())), 15000) << line;
  EXPECT_NE(pane_->Line(told - 1).find("成交：B|9999|"), std::string::npos);
  EXPECT_EQ(shell::testing::CountOutputLines(*frame_, "成交：A|"), 0);
  EXPECT_EQ(shell::testing::CountOutputLines(*frame_, "略去了"), 1);
  // The pane keeps answering: a later line shows.
  terminal_->AppendOutputLine("公告：收盘提示。", client::kNoticeLine);
  EXPECT_TRUE(shell::testing::WaitForOutputLine(*frame_, "公告：收盘提示。"));
  frame_->Bar(shell::bar::kOutput)->raise();
  ui::testing::Settle();
  ui::testing::SaveScreenshot(frame_, "output_pane_dropped");
}

}  // namespace
