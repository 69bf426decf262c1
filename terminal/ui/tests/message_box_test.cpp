/*
 * Tests for message boxes, the question bridge that lets another thread ask through a box, and the
 * queue of boxes that do not block the loop. Most tests arm a watch (WhenMessageBox, WhenShown)
 * that acts on a box once it shows, then call RunMessageBox or Ask, which return only after the
 * watch has pressed a button or a stop has ended the wait. Watches that can outlive a test are
 * cleared with CancelWatches. The bridge tests ask from a second thread, with the GUI thread
 * running the event loop inside WaitUntil.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ui/gbk_text.h"
#include "ui/question_bridge.h"
#include "ui/testing/gui_test.h"

namespace {

using ui::Answer;
using ui::Buttons;

// labels and answers run in the same order, so answers[i] is what pressing labels[i] must return.
struct ButtonSet {
  Buttons buttons;
  std::vector<std::string> labels;
  std::vector<Answer> answers;
};

// The five button sets, each button as labelled and as answered.
const ButtonSet kSets[] = {
    {Buttons::kOk, {"确定"}, {Answer::kOk}},
    {Buttons::kYesNo, {"是(&Y)", "否(&N)"}, {Answer::kYes, Answer::kNo}},
    {Buttons::kOkCancel, {"确定", "取消"}, {Answer::kOk, Answer::kCancel}},
    {Buttons::kRetryCancel, {"重试(&R)", "取消"}, {Answer::kRetry, Answer::kCancel}},
    {Buttons::kAbortRetryIgnore,
     {"中止(&A)", "重试(&R)", "忽略(&I)"},
     {Answer::kAbort, Answer::kRetry, Answer::kIgnore}},
};

// Sorted, so the comparison does not depend on the order in which the box lays out its buttons.
std::vector<std::string> Labels(const QMessageBox* box) {
  std::vector<std::string> labels;
  for (const QAbstractButton* button : box->buttons()) labels.push_back(ui::ToGbk(button->text()));
  std::sort(labels.begin(), labels.end());
  return labels;
}

TEST(MessageBoxes, EveryButtonOfEverySetCanBePressedAndAnswersAsLabelled) {
  for (const ButtonSet& set : kSets) {
    std::vector<std::string> expected = set.labels;
    std::sort(expected.begin(), expected.end());
    // Each set is run once per answer: kAbortRetryIgnore runs three boxes, answered kAbort, kRetry
    // and kIgnore in turn, and each must return the answer pressed.
    for (const Answer answer : set.answers) {
      std::vector<std::string> labels;
      std::string text;
      ui::testing::WhenMessageBox(answer, [&](const std::string& seen) {
        text = seen;
        // Read inside the callback, while the box still stands; after RunMessageBox returns there
        // is no box left to read.
        labels = Labels(ui::testing::ShownMessageBox());
      });
      EXPECT_EQ(ui::RunMessageBox(nullptr, "条件单已触发，是否发送？", "Quentara", set.buttons, ui::BoxIcon::kStop),
                answer);
      EXPECT_EQ(text, "条件单已触发，是否发送？");
      EXPECT_EQ(labels, expected);
    }
  }
}

TEST(MessageBoxes, EscapeTakesTheDecliningButton) {
  for (const ButtonSet& set : kSets) {
    // Armed anew for every set; the expected result comes from DecliningAnswer, so this checks
    // that Escape and that function agree for all five sets.
    ui::testing::WhenShown("MessageBox", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(ui::RunMessageBox(nullptr, "?", "Quentara", set.buttons), ui::DecliningAnswer(set.buttons));
  }
  // The last watch may still be armed, and clearing it keeps it from pressing Escape on a box in a
  // later test.
  ui::testing::CancelWatches();
}

// Each box shows the icon of its kind and is wide enough for its whole
// title, however short its text; Enter on a focused button presses it.
TEST(MessageBoxes, TheIconTellsTheKindAndTheTitleShowsWhole) {
  // With kNone the icon follows the buttons (a yes/no question, a retry warning, a plain notice);
  // an explicit kWarning or kStop takes over even for a lone OK.
  const struct {
    Buttons buttons;
    ui::BoxIcon icon;
    QMessageBox::Icon shown;
  } cases[] = {
      {Buttons::kOk, ui::BoxIcon::kNone, QMessageBox::Information},
      {Buttons::kYesNo, ui::BoxIcon::kNone, QMessageBox::Question},
      {Buttons::kRetryCancel, ui::BoxIcon::kNone, QMessageBox::Warning},
      {Buttons::kOk, ui::BoxIcon::kWarning, QMessageBox::Warning},
      {Buttons::kOk, ui::BoxIcon::kStop, QMessageBox::Critical},
  };
  for (const auto& test : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int width = 0, titleWidth = 0;
    QString title;
    ui::testing::WhenShown("MessageBox", [&](QWidget* window) {
      auto* box = static_cast<QMessageBox*>(window);
      icon = box->icon();
      width = box->width();
      title = box->windowTitle();
      titleWidth = box->fontMetrics().horizontalAdvance(title);
      if (test.icon == ui::BoxIcon::kStop) ui::testing::SaveScreenshot(box, "message_box_stop_icon");
      // The first button has the focus: Enter presses it.
      QAbstractButton* first = box->buttons().front();
      // Focus is set explicitly, so the Enter check does not depend on which button the style
      // makes the default.
      first->setFocus();
      QTest::keyClick(first, Qt::Key_Return);
    });
    const Answer answer = ui::RunMessageBox(nullptr, "1", "Quentara", test.buttons, test.icon);
    EXPECT_NE(answer, Answer::kIgnore);
    EXPECT_EQ(icon, test.shown);
    EXPECT_EQ(ui::ToGbk(title), "Quentara");
    // 100 pixels leave room beside the title text for the title bar's own icon and buttons.
    EXPECT_GT(width, titleWidth + 100) << "room beside the title for the title bar's icon and buttons";
  }
  ui::testing::CancelWatches();
}

TEST(QuestionBridge, AQuestionFromAnotherThreadIsAnsweredInABoxOnTheGuiThread) {
  std::atomic<bool> askedOnGui = false;
  const std::thread::id gui = std::this_thread::get_id();
  ui::QuestionBridge bridge([&](const ui::Question& question) {
    askedOnGui = std::this_thread::get_id() == gui;
    return ui::RunMessageBox(nullptr, question.text, question.caption, question.buttons);
  });
  ui::testing::WhenMessageBox(Answer::kRetry);
  // Atomic because the asker thread writes it while the GUI thread polls it; -1 means no answer
  // yet.
  std::atomic<int> answer = -1;
  std::thread asker([&] {
    answer = static_cast<int>(bridge.Ask({"委托失败，是否重试？", "Quentara", Buttons::kRetryCancel}));
  });
  // WaitUntil keeps the event loop running, which delivers the queued question and so runs the
  // callback on this thread.
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return answer != -1; }));
  asker.join();
  EXPECT_EQ(answer, static_cast<int>(Answer::kRetry));
  EXPECT_TRUE(askedOnGui);
}

// Stops the bridge as the first queued call reaches the GUI thread: after
// the question was queued, before it could show.
class StopAtDelivery : public QObject {
 public:
  // An application-wide filter sees every event before its receiver does, so the first MetaCall,
  // the bridge's queued call, is caught before the callback runs. Returning false still delivers
  // it, now to a stopped bridge.
  explicit StopAtDelivery(ui::QuestionBridge& bridge) : bridge_(bridge) { qApp->installEventFilter(this); }
  ~StopAtDelivery() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall && !stopped) {
      bridge_.Stop();
      stopped = true;
    }
    return false;
  }
  bool stopped = false;

 private:
  ui::QuestionBridge& bridge_;
};

TEST(QuestionBridge, StopEndsAWaitAndDeclinesEveryLaterQuestion) {
  int shown = 0;
  ui::QuestionBridge bridge([&](const ui::Question&) {
    ++shown;
    return Answer::kOk;
  });
  std::atomic<int> answer = -1;
  StopAtDelivery stop(bridge);
  std::thread asker([&] { answer = static_cast<int>(bridge.Ask({"?", "", Buttons::kOkCancel})); });
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return stop.stopped && answer != -1; }));
  asker.join();
  EXPECT_EQ(answer, static_cast<int>(Answer::kCancel));
  // The call is still delivered after the stop, yet the callback must not run.
  EXPECT_EQ(shown, 0) << "a question queued before the stop never shows";
  // Once stopped, Ask declines at once, even on the GUI thread: kYesNo declines with kNo, and
  // nothing is queued.
  EXPECT_EQ(bridge.Ask({"?", "", Buttons::kYesNo}), Answer::kNo);
  ui::testing::Settle();
  EXPECT_EQ(shown, 0);
}

// Queued boxes hold nobody: Post returns with its box standing, modal to the
// user, while the event loop runs on; the next text shows once the box
// before it is closed, in the order posted.
TEST(MessageBoxQueue, BoxesStandWithoutHoldingTheLoopAndShowInTurn) {
  QWidget owner;
  owner.show();
  // Held by a pointer so that reset() can destroy the queue while a box stands.
  auto queue = std::make_unique<ui::MessageBoxQueue>(&owner);
  queue->Post("第一条", "Quentara");
  queue->Post("第二条", "Quentara");
  QMessageBox* first = ui::testing::ShownMessageBox();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ui::testing::BoxText(first), "第一条");
  EXPECT_EQ(first->windowModality(), Qt::ApplicationModal);
  // The first text is showing, so only the second counts as waiting.
  EXPECT_EQ(queue->Waiting(), 1u);
  bool ticked = false;
  QTimer::singleShot(0, [&] { ticked = true; });
  ui::testing::Settle();
  EXPECT_TRUE(ticked) << "the loop runs while the box stands";
  EXPECT_EQ(ui::testing::BoxText(ui::testing::ShownMessageBox()), "第一条");

  std::vector<std::string> seen;
  // seen must reach three, so this watch also answers the box already standing, not just boxes
  // shown from now on.
  ui::testing::WhenMessageBoxes(Answer::kOk, [&](const std::string& text) { seen.push_back(text); });
  queue->Post("第三条", "Quentara");
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return seen.size() == 3; }));
  ui::testing::CancelWatches();
  EXPECT_EQ(seen, (std::vector<std::string>{"第一条", "第二条", "第三条"}));
  ui::testing::Settle();
  EXPECT_EQ(ui::testing::ShownMessageBox(), nullptr);

  // Held (the terminal locked), the texts wait and show once released.
  queue->Hold(true);
  queue->Post("第四条", "Quentara");
  ui::testing::Settle();
  EXPECT_EQ(ui::testing::ShownMessageBox(), nullptr);
  EXPECT_EQ(queue->Waiting(), 1u);
  queue->Hold(false);
  // Checked with no Settle in between: releasing the hold shows the waiting text at once.
  ASSERT_NE(ui::testing::ShownMessageBox(), nullptr);
  EXPECT_EQ(ui::testing::BoxText(ui::testing::ShownMessageBox()), "第四条");

  // A queue that goes takes its box with it.
  queue.reset();
  ui::testing::Settle();
  EXPECT_EQ(ui::testing::ShownMessageBox(), nullptr);
}

// The box of the question shows, so the asking thread waits for it; a stop
// ends that wait at once, while the box still shows.
TEST(QuestionBridge, AStopWhileTheBoxShowsEndsTheWaitAtOnce) {
  std::atomic<int> answer = -1;
  bool endedWhileShown = false;
  // The callback needs the bridge that holds it, so the pointer is filled in after construction
  // and before the first Ask.
  ui::QuestionBridge* running = nullptr;
  ui::QuestionBridge bridge([&](const ui::Question&) {
    // The callback stops its own bridge, then spins without running the event loop for up to ten
    // seconds. If Ask returned only once the callback finished, answer would stay -1 here and
    // endedWhileShown would be false.
    running->Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer == -1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    endedWhileShown = answer != -1;
    return Answer::kOk;
  });
  running = &bridge;
  std::thread asker([&] { answer = static_cast<int>(bridge.Ask({"?", "", Buttons::kOkCancel})); });
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return answer != -1; }));
  asker.join();
  EXPECT_TRUE(endedWhileShown);
  EXPECT_EQ(answer, static_cast<int>(Answer::kCancel)) << "the stop declines, whatever the box gives later";
}

}  // namespace
