#include "ui/quit_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDialog>
#include <QMenu>
#include <QTimer>

#include "ui/message_box.h"
#include "ui/testing/gui_test.h"

namespace {

// The signal's action as it is now.
void (*ActionOf(int signal))(int) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

// A desktop's log-out comes while a modal dialog, a message box over it and
// a menu run their loops: each signal reaches the GUI thread there, and the
// windows it closes end their loops.
TEST(QuitSignals, EachSignalIsACallOnTheGuiThreadThatCanEndEveryModalLoop) {
  int calls = 0;
  auto quitSignals = std::make_unique<ui::QuitSignals>([&] {
    ++calls;
    ui::CloseModalWindows();
  });
  ASSERT_TRUE(quitSignals->Installed());

  QDialog dialog;
  QMenu menu;
  menu.addAction("x");
  ui::Answer boxAnswer = ui::Answer::kYes;
  QTimer::singleShot(0, &dialog, [&] {
    QTimer::singleShot(0, &dialog, [&] {
      QTimer::singleShot(0, &dialog, [&] { ::raise(SIGTERM); });
      menu.exec();
    });
    boxAnswer = ui::RunMessageBox(&dialog, "确定退出程序吗？", "Quentara", ui::Buttons::kYesNo);
  });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_EQ(boxAnswer, ui::Answer::kNo) << "a box closed without a button declines";
  EXPECT_FALSE(menu.isVisible());
  EXPECT_EQ(calls, 1);

  ::raise(SIGHUP);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return calls == 2; }));

  quitSignals.reset();
  EXPECT_EQ(ActionOf(SIGTERM), SIG_DFL);
  EXPECT_EQ(ActionOf(SIGHUP), SIG_DFL);
}

TEST(KeepPaintingUntil, TimersRunUntilTheConditionHoldsOrTheBoundPasses) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  EXPECT_TRUE(ui::KeepPaintingUntil([&] { return ticks >= 3; }, std::chrono::minutes(1)));
  EXPECT_FALSE(ui::KeepPaintingUntil([] { return false; }, std::chrono::milliseconds(20)));
  EXPECT_GT(ticks, 3);
}

}  // namespace
