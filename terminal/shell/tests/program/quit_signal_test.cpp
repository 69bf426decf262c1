// The terminal program told to end by a desktop's log-out or shut-down
// (SIGTERM, SIGHUP) while a modal dialog is open or the window is locked:
// it closes the dialog, logs out, keeps its layout and ends of itself.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/child_program.h"
#include "shell/testing/terminal_session.h"

namespace {

namespace fs = std::filesystem;

class QuitOnSignal : public shell::testing::TerminalSession {
 protected:
  // The registry file the terminal keeps its layout in.
  fs::path RegistryFile() const { return folder_ / "xdg" / "Tolvane" / "Brennark" / "Quentara.ini"; }
  std::string RegistryText() const {
    std::ifstream file(RegistryFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool LoggedOut() const {
    const std::vector<simbackend::ReceivedRequest> received = server_->Requests();
    return std::any_of(received.begin(), received.end(), [](const simbackend::ReceivedRequest& request) {
      return request.function == 5461 && request.customer == shell::testing::kDemoCustomer;
    });
  }
};

TEST_F(QuitOnSignal, TheProgramClosesItsDialogsLogsOutKeepsItsLayoutAndEnds) {
  const struct {
    const char* mode;
    int signal;
  } cases[] = {{"dialog", SIGTERM}, {"locked", SIGTERM}, {"dialog", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.signal));
    fs::remove(RegistryFile());
    server_->ClearRequests();
    platform_testing::ChildProgram program({QUIT_PROBE_PROGRAM, folder_.string(), c.mode});
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.ReadLine(), "ready") << program.Errors();
    EXPECT_FALSE(LoggedOut());

    program.Signal(c.signal);
    EXPECT_EQ(program.WaitForExit(), 0) << program.Errors();
    EXPECT_EQ(program.ReadLine(), "ended");
    EXPECT_TRUE(LoggedOut());
    EXPECT_NE(RegistryText().find("MainFrameLayout="), std::string::npos);
  }
}

}  // namespace
