#include "ui/docking_frame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "ui/gbk_text.h"
#include "ui/looks.h"
#include "ui/testing/gui_test.h"

namespace {

using ui::DockSide;

class DockingFrameTest : public ::testing::Test {
 protected:
  // Two bars on the right, three at the bottom, one on the left.
  static void AddBars(ui::DockingFrame& frame) {
    const ui::BarLayout bars[] = {
        {32863, "成交", 300, 200, DockSide::kRight},      {32862, "委托", 300, 200, DockSide::kRight},
        {32873, "信息输出", 200, 100, DockSide::kBottom}, {32861, "资金", 200, 100, DockSide::kBottom},
        {32864, "持仓", 200, 100, DockSide::kBottom},     {142, "普通下单", 1800, 200, DockSide::kLeft}};
    for (const ui::BarLayout& bar : bars) ASSERT_TRUE(frame.AddBar(bar, new QWidget));
    frame.FinishDefaultLayout();
  }
};

TEST_F(DockingFrameTest, BarsOfOneSideDockTogetherAsTabsWithTheFirstInFront) {
  ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
  AddBars(frame);
  frame.show();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame.isVisible(); }));
  EXPECT_EQ(frame.TabGroupOf(32862), (std::vector<int>{32863, 32862}));
  EXPECT_EQ(frame.TabGroupOf(32873), (std::vector<int>{32873, 32861, 32864}));
  EXPECT_EQ(frame.TabGroupOf(142), std::vector<int>{142});
  EXPECT_TRUE(frame.IsBarInFront(32863));
  EXPECT_FALSE(frame.IsBarInFront(32862));
  EXPECT_TRUE(frame.IsBarInFront(32873));
  EXPECT_EQ(frame.SideOf(32862), DockSide::kRight);
  EXPECT_FALSE(frame.AddBar({32863, "again"}, new QWidget));
  EXPECT_FALSE(frame.AddBar({1, "none"}, nullptr));
  ui::testing::SaveScreenshot(&frame, "docking_frame");
}

TEST_F(DockingFrameTest, ToggleBringsABarBehindATabToTheFrontClosesOneInFrontAndOpensAClosedOne) {
  ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
  AddBars(frame);
  frame.show();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame.isVisible(); }));
  frame.ToggleBar(32862);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame.IsBarInFront(32862); }));
  EXPECT_TRUE(frame.IsBarOpen(32863));
  frame.ToggleBar(32862);
  EXPECT_FALSE(frame.IsBarOpen(32862));
  EXPECT_EQ(frame.TabGroupOf(32863), std::vector<int>{32863});
  frame.ToggleBar(32862);
  EXPECT_TRUE(frame.IsBarOpen(32862));
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame.IsBarInFront(32862); }));
  EXPECT_EQ(frame.TabGroupOf(32863), (std::vector<int>{32863, 32862}));
}

TEST_F(DockingFrameTest, TheSavedLayoutBringsBackClosedAndMovedBarsAndStrangeTextIsRefused) {
  std::string layout, placement;
  {
    ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
    AddBars(frame);
    frame.show();
    frame.ShowBar(32861, false);
    frame.removeDockWidget(frame.Bar(32864));
    frame.addDockWidget(Qt::LeftDockWidgetArea, frame.Bar(32864));
    frame.Bar(32864)->show();
    frame.resize(900, 640);
    layout = frame.SaveLayout();
    placement = frame.SavePlacement();
  }
  ui::DockingFrame again("布伦纳克", QSize(1024, 700));
  AddBars(again);
  EXPECT_TRUE(again.LoadPlacement(placement));
  EXPECT_TRUE(again.LoadLayout(layout));
  again.show();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return again.isVisible(); }));
  EXPECT_FALSE(again.IsBarOpen(32861));
  EXPECT_EQ(again.SideOf(32864), DockSide::kLeft);
  EXPECT_EQ(again.size(), QSize(900, 640));
  EXPECT_FALSE(again.LoadLayout(""));
  EXPECT_FALSE(again.LoadLayout("layout2|bar32863=..."));
  EXPECT_FALSE(again.LoadLayout("qt1:!!!"));
  EXPECT_TRUE(again.IsBarOpen(32863));
}

// The bars are the user's once the user changed them, not when the user
// only clicked; a layout saved on a screen of this size is the user's as it
// comes back, one saved on another is fitted to this frame first.
TEST_F(DockingFrameTest, WhatTheUserArrangedIsToldFromWhatTheProgramMade) {
  std::string layout;
  {
    ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
    AddBars(frame);
    frame.show();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame.isVisible() && !frame.DefaultLayoutPending(); }));
    frame.resize(1000, 680);
    ui::testing::Settle();
    EXPECT_FALSE(frame.ArrangedByUser());
    QTest::mouseClick(frame.Centre(), Qt::LeftButton);
    EXPECT_FALSE(frame.FollowingSize());
    EXPECT_FALSE(frame.ArrangedByUser());
    frame.ToggleBar(32863);
    EXPECT_TRUE(frame.ArrangedByUser());
    layout = frame.SaveLayout();
  }
  for (const auto savedOn : {ui::DockingFrame::SavedOn::kThisScreen, ui::DockingFrame::SavedOn::kAnotherScreen}) {
    const bool here = savedOn == ui::DockingFrame::SavedOn::kThisScreen;
    SCOPED_TRACE(here ? "saved on this screen" : "saved on another screen");
    ui::DockingFrame again("布伦纳克", QSize(1024, 700));
    AddBars(again);
    ASSERT_TRUE(again.LoadLayout(layout, savedOn));
    again.show();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return again.isVisible(); }));
    EXPECT_FALSE(again.IsBarOpen(32863));
    EXPECT_EQ(again.FollowingSize(), !here);
    EXPECT_EQ(again.ArrangedByUser(), here);
  }
}

TEST_F(DockingFrameTest, ABarOfItsOwnGroupDocksBelowTheOthersOfItsSideNotAsTheirTab) {
  ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
  ASSERT_TRUE(frame.AddBar({142, "普通下单", 1800, 200, DockSide::kLeft}, new QWidget));
  ASSERT_TRUE(frame.AddBar({32908, "期权T型报价", 500, 500, DockSide::kLeft, true}, new QWidget));
  ASSERT_TRUE(frame.AddBar({32865, "合约", 200, 100, DockSide::kLeft}, new QWidget));
  frame.FinishDefaultLayout();
  frame.show();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame.isVisible(); }));
  EXPECT_EQ(frame.TabGroupOf(142), (std::vector<int>{142, 32865}));
  EXPECT_EQ(frame.TabGroupOf(32908), std::vector<int>{32908});
  EXPECT_TRUE(frame.IsBarInFront(142));
  EXPECT_TRUE(frame.IsBarInFront(32908));
  const QRect order = frame.Bar(142)->geometry();
  const QRect board = frame.Bar(32908)->geometry();
  EXPECT_GE(board.top(), order.bottom());
  EXPECT_GT(board.height(), order.height());  // by the bars' sizes, 500 to 200
  ui::testing::SaveScreenshot(&frame, "docking_frame_own_group");
}

TEST_F(DockingFrameTest, OnADarkCaptionTheCaptionButtonsHaveALightFace) {
  ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
  AddBars(frame);
  frame.ApplyLook(32849);  // Office 2010 black
  frame.show();
  ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame.isVisible(); }));
  // As the frame paints them over the caption.
  const QImage shown = frame.grab().toImage();
  for (const char* name : {"pin", "float", "close"}) {
    const auto* button = frame.Bar(142)->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    const QRect face(button->mapTo(&frame, QPoint(0, 0)), button->size());
    int light = 0;
    for (int y = face.top(); y <= face.bottom(); ++y) {
      for (int x = face.left(); x <= face.right(); ++x) light += qGray(shown.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(light, face.width() * face.height() / 3) << name;
  }
  ui::testing::SaveScreenshot(frame.Bar(142), "docking_frame_dark_caption");
}

TEST_F(DockingFrameTest, PinnedBarsAreKeptWithTheLayoutAndStrangeIdsAfterThemAreIgnored) {
  std::string layout;
  {
    ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
    AddBars(frame);
    frame.show();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame.isVisible(); }));
    // The trade bar pins with the order bar tabbed beside it; a floating
    // bar does not pin.
    EXPECT_TRUE(frame.SetBarAutoHide(32863, true));
    frame.Bar(142)->setFloating(true);
    EXPECT_FALSE(frame.SetBarAutoHide(142, true));
    EXPECT_TRUE(frame.IsBarOpen(32862));
    EXPECT_FALSE(frame.IsBarInFront(32862));
    layout = frame.SaveLayout();
    EXPECT_NE(layout.find(";pinned=32863,32862"), std::string::npos);
  }
  ui::DockingFrame again("布伦纳克", QSize(1024, 700));
  AddBars(again);
  EXPECT_TRUE(again.LoadLayout(layout));
  EXPECT_TRUE(again.IsBarAutoHidden(32863));
  EXPECT_TRUE(again.IsBarAutoHidden(32862));
  EXPECT_FALSE(again.IsBarAutoHidden(142));
  // Docked back, then a text whose pinned ids are partly not bars.
  EXPECT_TRUE(again.SetBarAutoHide(32862, false));
  EXPECT_FALSE(again.SetBarAutoHide(32862, false));
  const std::string base = layout.substr(0, layout.find(";pinned="));
  EXPECT_TRUE(again.LoadLayout(base + ";pinned=x,99999,,32873 ,32861,"));
  EXPECT_FALSE(again.IsBarAutoHidden(32863));
  EXPECT_FALSE(again.IsBarAutoHidden(32873));
  EXPECT_TRUE(again.IsBarAutoHidden(32861));
  EXPECT_FALSE(again.LoadLayout("qt1:!!!;pinned=32861"));
  EXPECT_TRUE(again.IsBarAutoHidden(32861));
}

// Content that asks for a width of its own.
class Sized final : public QWidget {
 public:
  explicit Sized(int width) : width_(width) {}
  QSize sizeHint() const override { return {width_, 100}; }

 private:
  int width_;
};

// The left side's bars, two on the right (the second asking for 900) and
// three at the bottom, each content asking for a width of its own.
void AddSizedBars(ui::DockingFrame& frame) {
  const std::pair<ui::BarLayout, int> bars[] = {{{142, "普通下单", 1800, 200, DockSide::kLeft}, 400},
                                                {{32908, "期权T型报价", 500, 500, DockSide::kLeft, true}, 600},
                                                {{32863, "成交", 300, 200, DockSide::kRight}, 300},
                                                {{32862, "委托", 300, 200, DockSide::kRight}, 900},
                                                {{32873, "信息输出", 200, 100, DockSide::kBottom}, 200},
                                                {{32861, "资金", 200, 100, DockSide::kBottom}, 200},
                                                {{32864, "持仓", 200, 100, DockSide::kBottom}, 200}};
  for (const auto& [bar, width] : bars) ASSERT_TRUE(frame.AddBar(bar, new Sized(width)));
  frame.FinishDefaultLayout();
}

// The default layout follows the frame's size: the right side's bars stay
// there while the left side, they and a quarter of the frame for the centre
// fit across; else they dock beside the bottom's group where its tabs keep
// their room, else as its tabs after the first, in front. Once the user
// clicks into the frame, a new size moves nothing.
TEST_F(DockingFrameTest, TheRightBarsDockAtTheBottomWhileTheFrameIsTooNarrowForThemBesideTheOthers) {
  ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
  AddSizedBars(frame);
  frame.show();
  const struct {
    int width;
    DockSide side;
    std::vector<int> tradeGroup;
  } sizes[] = {
      {2400, DockSide::kRight, {32863, 32862}},
      {1700, DockSide::kBottom, {32863, 32862}},
      {1000, DockSide::kBottom, {32873, 32863, 32862, 32861, 32864}},
      {2400, DockSide::kRight, {32863, 32862}},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    frame.resize(size.width, 800);
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return !frame.DefaultLayoutPending() && frame.isVisible(); }));
    EXPECT_EQ(frame.SideOf(32863), size.side);
    EXPECT_EQ(frame.TabGroupOf(32862), size.tradeGroup);
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame.IsBarInFront(32863); }));
    EXPECT_EQ(frame.IsBarInFront(32873), size.tradeGroup.size() == 2);
    // The widest of them whole, and the board beside the centre.
    if (size.tradeGroup.size() == 2) {
      EXPECT_GE(frame.Bar(32863)->widget()->width(), 900);
    }
    EXPECT_GE(frame.Bar(32908)->widget()->width(), 600);
  }
  QTest::mouseClick(frame.Centre(), Qt::LeftButton);
  EXPECT_FALSE(frame.FollowingSize());
  frame.resize(1000, 800);
  EXPECT_TRUE(ui::testing::WaitUntil([&] { return frame.width() == 1000; }));
  EXPECT_FALSE(frame.DefaultLayoutPending());
  EXPECT_EQ(frame.SideOf(32863), DockSide::kRight);
}

// A layout saved with the right side's bars beside the bottom's group: on a
// narrower frame they get the width the widest of them needs out of that
// group, or become its tabs, in front, where it would be cut.
TEST_F(DockingFrameTest, ARestoredLayoutKeepsTheBarsBesideTheBottomWholeOrMakesThemItsTabs) {
  std::string layout;
  {
    ui::DockingFrame frame("布伦纳克", QSize(1700, 800));
    AddSizedBars(frame);
    frame.show();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return !frame.DefaultLayoutPending() && frame.isVisible(); }));
    ASSERT_EQ(frame.SideOf(32863), DockSide::kBottom);
    ASSERT_EQ(frame.TabGroupOf(32862), (std::vector<int>{32863, 32862}));
    layout = frame.SaveLayout();
  }
  const struct {
    int width;
    std::vector<int> tradeGroup;
  } sizes[] = {{1366, {32863, 32862}}, {1000, {32873, 32861, 32864, 32863, 32862}}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    ui::DockingFrame again("布伦纳克", QSize(1700, 800));
    AddSizedBars(again);
    ASSERT_TRUE(again.LoadLayout(layout));
    again.show();
    again.resize(size.width, 800);
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return !again.DefaultLayoutPending() && again.width() == size.width; }));
    EXPECT_EQ(again.TabGroupOf(32862), size.tradeGroup);
    EXPECT_TRUE(again.IsBarInFront(32863));
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return again.Bar(32863)->widget()->width() >= 900; }))
        << again.Bar(32863)->widget()->width();
    ui::testing::SaveScreenshot(&again, "docking_frame_restored_beside_bottom_" + std::to_string(size.width));
  }
}

// Content that wraps to the width it is given, as the order form's row.
class Wrapping final : public QWidget {
 public:
  explicit Wrapping(int height) : height_(height) {}
  int heightForWidth(int) const override { return height_; }
  QSize minimumSizeHint() const override { return {50, 20}; }

 private:
  int height_;
};

// A layout whose bottom took most of a taller frame: restored, the bar that
// wraps gets the height its content asks for, out of the bottom, while the
// bar below it keeps as much; the bottom keeps a quarter of the frame. The
// frame is resized once shown, or is maximized before it shows, at a size
// smaller than the layout's (the toolkit would lay the layout out as loaded
// again for a moment).
TEST_F(DockingFrameTest, ARestoredLayoutGivesAWrappingBarItsHeightOutOfTheBottomWhereItsSideLacksIt) {
  const auto build = [](ui::DockingFrame& frame) {
    ASSERT_TRUE(frame.AddBar({142, "普通下单", 400, 200, DockSide::kLeft}, new Wrapping(150)));
    ASSERT_TRUE(frame.AddBar({32908, "期权T型报价", 400, 500, DockSide::kLeft, true}, new Sized(300)));
    ASSERT_TRUE(frame.AddBar({32873, "信息输出", 200, 100, DockSide::kBottom}, new Sized(200)));
    frame.FinishDefaultLayout();
  };
  std::string layout;
  {
    ui::DockingFrame frame("布伦纳克", QSize(1024, 900));
    build(frame);
    frame.show();
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return !frame.DefaultLayoutPending() && frame.isVisible(); }));
    frame.resizeDocks({frame.Bar(32873)}, {650}, Qt::Vertical);
    ASSERT_TRUE(ui::testing::WaitUntil([&] { return frame.Bar(32873)->height() >= 600; }));
    layout = frame.SaveLayout();
  }
  for (const bool maximized : {false, true}) {
    SCOPED_TRACE(maximized ? "maximized" : "resized");
    ui::DockingFrame again("布伦纳克", QSize(1024, maximized ? 700 : 900));
    build(again);
    if (maximized) again.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(again.LoadLayout(layout));
    again.show();
    if (!maximized) again.resize(1024, 700);
    EXPECT_EQ(again.isMaximized(), maximized);
    const auto orderWhole = [&] { return again.BarContent(142)->height() >= 150; };
    EXPECT_TRUE(ui::testing::WaitUntil([&] { return !again.DefaultLayoutPending() && orderWhole(); }))
        << again.BarContent(142)->height();
    EXPECT_GE(again.BarContent(32908)->height(), again.BarContent(142)->height());
    EXPECT_GE(again.Bar(32873)->height(), again.height() / 4);
    ui::testing::SaveScreenshot(&again,
                                std::string("docking_frame_restored_wrapping_bar") + (maximized ? "_maximized" : ""));
  }
}

TEST_F(DockingFrameTest, TheMarketAreaHidesAndComesBackAndEveryLookApplies) {
  ui::DockingFrame frame("布伦纳克", QSize(1024, 700));
  AddBars(frame);
  EXPECT_TRUE(frame.IsCentreShown());
  frame.ToggleCentre();
  EXPECT_FALSE(frame.IsCentreShown());
  frame.ToggleCentre();
  EXPECT_TRUE(frame.IsCentreShown());
  for (int id = ui::kFirstLookId; id <= ui::kLastLookId; ++id) {
    frame.ApplyLook(id);
    EXPECT_EQ(frame.styleSheet().contains("QTabBar"), ui::LookHasColouredTabs(id)) << id;
  }
}

}  // namespace
