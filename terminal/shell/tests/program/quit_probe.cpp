// The terminal as the program runs it, for the program test of its end on a
// signal: logged in through its login dialog to the gateway of the program
// folder's settings, its layout arranged (a bar closed), then, in its main
// loop, with a modal dialog open ("dialog") or the window locked
// ("locked"). Prints "ready" then, and "ended" once its main loop has
// returned and the terminal is gone.
// Usage: quentara_quit_probe PROGRAM_FOLDER dialog|locked
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "shell/testing/terminal_session.h"
#include "ui/testing/gui_test.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if (mode != "dialog" && mode != "locked") {
    std::fprintf(stderr, "usage: %s PROGRAM_FOLDER dialog|locked\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("NO_AT_BRIDGE", "1", 0);
  QApplication application(argc, argv);
  std::unique_ptr<shell::CQuentaraApp> terminal = shell::testing::StartProgramLoggedIn(argv[1]);
  if (terminal == nullptr) return 1;
  shell::CMainFrame* frame = terminal->Frame();
  // The user's layout to keep: the fund bar brought forward, then closed.
  frame->ToggleBar(shell::bar::kFund);
  frame->ToggleBar(shell::bar::kFund);
  if (mode == "locked") {
    QTimer::singleShot(0, frame, [frame] {
      frame->RunCommand(shell::command::kLock);
      Say("ready");
    });
  } else {
    ui::testing::WhenShown(
        "CTQChangePassword",
        [frame](QWidget* dialog) {
          ui::testing::SaveScreenshot({frame, dialog}, "quit_signal_with_a_dialog_open");
          Say("ready");
        },
        std::chrono::minutes(1));
    QTimer::singleShot(0, frame, [frame] { frame->RunCommand(shell::command::kChangePassword); });
  }
  const int result = QApplication::exec();
  terminal.reset();
  Say("ended");
  return result;
}
