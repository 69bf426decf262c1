#include "ui/screen_layouts.h"

#include <gtest/gtest.h>

#include <tuple>

#include "temp_config_home.h"

namespace {

using ui::FrameLayout;
using ui::ScreenSize;

constexpr ScreenSize kMonitor{1920, 1080};
constexpr ScreenSize kLaptop{1366, 768};
constexpr ScreenSize kLarger{2560, 1440};

auto Texts(const FrameLayout& layout) { return std::tie(layout.layout, layout.placement, layout.layoutOwn); }

class ScreenLayoutsTest : public ::testing::Test {
 protected:
  ui::testing::TempConfigHome home_;
  ui::RegistryStore store_{"Tolvane\\Brennark\\Quentara"};
  ui::ScreenLayouts layouts_{store_, "Settings", "MainFrameLayout", "MainFramePlacement"};
};

// A month-end between a monitor and a laptop: the monitor keeps what the
// user arranged there however often the laptop's fit is saved; the laptop
// gets the monitor's arrangement to fit until the user arranges one of its
// own, which a screen never seen then starts from.
TEST_F(ScreenLayoutsTest, EachScreenGetsBackWhatTheUserArrangedThereAndOthersTheLastArrangement) {
  EXPECT_EQ(Texts(layouts_.For(kMonitor)), Texts(FrameLayout{}));
  ASSERT_TRUE(layouts_.Keep(kMonitor, {"monitor arranged", "monitor place"}, true));

  EXPECT_EQ(layouts_.LastPlacement(), "monitor place");
  EXPECT_EQ(Texts(layouts_.For(kLaptop)), Texts(FrameLayout{"monitor arranged", "monitor place", false}));
  ASSERT_TRUE(layouts_.Keep(kLaptop, {"laptop fit", "laptop place"}, false));

  EXPECT_EQ(layouts_.LastPlacement(), "laptop place");
  EXPECT_EQ(Texts(layouts_.For(kMonitor)), Texts(FrameLayout{"monitor arranged", "monitor place", true}));
  EXPECT_EQ(Texts(layouts_.For(kLaptop)), Texts(FrameLayout{"monitor arranged", "laptop place", false}));

  ASSERT_TRUE(layouts_.Keep(kLaptop, {"laptop arranged", "laptop place"}, true));
  EXPECT_EQ(Texts(layouts_.For(kLaptop)), Texts(FrameLayout{"laptop arranged", "laptop place", true}));
  EXPECT_EQ(Texts(layouts_.For(kMonitor)), Texts(FrameLayout{"monitor arranged", "monitor place", true}));
  EXPECT_EQ(Texts(layouts_.For(kLarger)), Texts(FrameLayout{"laptop arranged", "laptop place", false}));
  EXPECT_EQ(store_.GetString("Settings\\Screens\\1920x1080", "MainFrameLayout", ""), "monitor arranged");
}

// The layout and place a program that kept one layout saved: every screen
// starts from them, and they stay until the user arranges another.
TEST_F(ScreenLayoutsTest, TheSingleLayoutOfAnEarlierVersionServesEveryScreen) {
  ASSERT_TRUE(store_.SetString("Settings", "MainFrameLayout", "qt1:saved"));
  ASSERT_TRUE(store_.SetString("Settings", "MainFramePlacement", "qt1:place"));
  EXPECT_EQ(Texts(layouts_.For(kLaptop)), Texts(FrameLayout{"qt1:saved", "qt1:place", false}));
  ASSERT_TRUE(layouts_.Keep(kLaptop, {"laptop fit", "laptop place"}, false));
  EXPECT_EQ(store_.GetString("Settings", "MainFrameLayout", ""), "qt1:saved");
  EXPECT_EQ(Texts(layouts_.For(kMonitor)), Texts(FrameLayout{"qt1:saved", "laptop place", false}));
}

}  // namespace
