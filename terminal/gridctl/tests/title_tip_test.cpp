/*
 * Tests CxTitleTip over a plain owner widget that relays the cursor to the tip. A tip appears only
 * after it is created and the cursor rests on the owner. It sits 24 px below the cursor and is as
 * wide as its longest line plus 12. The tip hides on the second move, on a press, or when the
 * cursor leaves the owner.
 */
#include "gridctl/views/title_tip.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

#include "gridctl/views/paint_support.h"
#include "ui/testing/gui_test.h"

namespace {

class CxTitleTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner.setGeometry(100, 100, 200, 120);
    owner.show();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return owner.isVisible(); }));
  }
  // The cursor rests on the owner at the point, and the owner says so.
  QPoint RestAt(QPoint local) {
    const QPoint global = owner.mapToGlobal(local);
    QCursor::setPos(global);
    tip.RelayEvent(QEvent::MouseMove, global);
    return global;
  }
  QWidget owner;
  // The owner is declared first, so it exists when the tip is built with it as parent.
  gridctl::CxTitleTip tip{&owner};
};

TEST_F(CxTitleTipTest, ShowsItsLinesBelowTheRestingCursorAsWideAsTheLongest) {
  transport::CxDataSet lines;
  lines.AddText("平仓");
  lines.AddText("可平数量: 12345");
  ASSERT_TRUE(tip.CreateLines(&owner, lines, 0));
  const QPoint global = RestAt({40, 30});
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return tip.isVisible(); }));
  // The expected sizes are measured with this font.
  const QFont font = gridctl::ToQFont({"宋体", 14});
  EXPECT_EQ(tip.pos(), global + QPoint(0, 24));
  // Width: the longer line's width plus 12.
  EXPECT_EQ(tip.width(), gridctl::MeasureText("可平数量: 12345", font).width + 12);
  // Height: two line heights plus 8.
  EXPECT_EQ(tip.height(), 2 * gridctl::MeasureText("平仓", font).height + 8);
  ui::testing::SaveScreenshot(&tip, "title_tip_two_lines");

  // The first move after showing is absorbed, the next hides the tip.
  RestAt({41, 30});
  EXPECT_TRUE(tip.isVisible());
  RestAt({42, 30});
  EXPECT_FALSE(tip.isVisible());
}

TEST_F(CxTitleTipTest, APressHidesTheTipAndNothingIsShownBeforeCreation) {
  RestAt({10, 10});
  QTest::qWait(30);
  EXPECT_FALSE(tip.isVisible());  // not created: relaying does nothing

  ASSERT_TRUE(tip.CreateText(&owner, "委托价格", 0));
  const QPoint global = RestAt({10, 10});
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return tip.isVisible(); }));
  // A relayed press hides the tip at once.
  tip.RelayEvent(QEvent::MouseButtonPress, global);
  EXPECT_FALSE(tip.isVisible());
  QTest::qWait(30);
  EXPECT_FALSE(tip.isVisible());  // the timer stopped with the press
}

TEST_F(CxTitleTipTest, ACursorThatLeavesTheOwnerHidesTheTip) {
  ASSERT_TRUE(tip.CreateText(&owner, "tip", 0));
  RestAt({10, 10});
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return tip.isVisible(); }));
  // (500, 500) lies outside the owner's 200 by 120 area. No event is relayed, yet the tip hides by
  // itself.
  QCursor::setPos(owner.mapToGlobal(QPoint(500, 500)));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return !tip.isVisible(); }));
}

}  // namespace
