// The terminal started on a monitor's screen and a laptop's in turn, each
// start a program of its own on a screen of that size: the layout the user
// arranged on the monitor comes back there whole, however the laptop's
// start fitted it to its smaller screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/testing/child_program.h"
#include "shell/testing/terminal_session.h"

namespace {

class ScreenLayout : public shell::testing::TerminalSession {
 protected:
  // Where the bars are at the start on a screen of the size, once arranged
  // ("arrange") or as they come ("look"); the program's errors on failure.
  std::string Start(const char* screen, const char* mode) {
    platform_testing::ChildProgram program({SCREEN_PROBE_PROGRAM, folder_.string(), screen, mode});
    EXPECT_TRUE(program.Started());
    const std::optional<std::string> bars = program.ReadLine();
    EXPECT_EQ(program.WaitForExit(), 0) << program.Errors();
    return bars.value_or(program.Errors());
  }
};

TEST_F(ScreenLayout, TheArrangementOfTheMonitorComesBackThereAfterAStartOnTheLaptop) {
  const std::string arranged = Start("1920x1080", "arrange");
  ASSERT_EQ(arranged.rfind("bars ", 0), 0u) << arranged;
  const std::string laptop = Start("1366x768", "look");
  ASSERT_EQ(laptop.rfind("bars ", 0), 0u) << laptop;
  EXPECT_EQ(Start("1920x1080", "look"), arranged) << "on the laptop: " << laptop;
}

}  // namespace
