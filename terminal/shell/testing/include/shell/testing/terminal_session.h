// The logged-in terminal of the GUI tests: a program folder of its own, the
// demo back end on a free loopback port as its one gateway, and the demo
// customer logged in through the login dialog as a user would, with the
// start-up dialogs confirmed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/views/main_frame.h"
#include "shell/views/terminal.h"
#include "simbackend/server.h"

namespace shell::testing {

inline constexpr std::string_view kDemoCustomer = "10001";
inline constexpr std::string_view kDemoPassword = "111111";

// Who logs in through the login dialog; the demo customer unless told.
struct DemoLogin {
  std::string_view customer = kDemoCustomer;
  std::string_view password = kDemoPassword;
  std::string_view role;  // the role list's text; the list's own choice when empty
};
// The demo institution's manager, who orders for its accounts 20001 and
// 20002.
inline constexpr DemoLogin kDemoManager{"90001", "999999", "管理角色"};

// Arms the answers of the login dialog (customer, password, the role when
// given, the drawn code, "登录" clicked) and of the customer information and
// statement dialogs.
void AnswerLoginDialogs(std::string_view customer = kDemoCustomer, std::string_view password = kDemoPassword,
                        std::string_view role = {});
// Runs the terminal's start-up with the answers for the login armed; true
// when its main window shows.
bool StartLoggedIn(CQuentaraApp& terminal, const DemoLogin& login = {});
// Ends every answer still armed.
void DisarmAnswers();
// The terminal as the program runs it, in a test's program of its own: the
// toolkit (made by the caller) set up as the program's is, the program
// folder given, the demo customer logged in; null when its main window
// does not show.
std::unique_ptr<CQuentaraApp> StartProgramLoggedIn(const std::string& programFolder);

// The output pane's lines that hold the text.
int CountOutputLines(const CMainFrame& frame, std::string_view part);
// A limit buy to open one lot of the demo customer.
struct DemoOrder {
  std::string exchange = "S";
  std::string contract = "cu2701";
  std::string price = "80000";
  std::string tradeCode = "81000101";
  std::string seat = "S001";
};
// Hands in the order (by default cu2701 at 80000, beyond the demo's money),
// as the order panel lists it; true when the submission took it.
bool SubmitDemoOrder(CQuentaraApp& terminal, const DemoOrder& order = {});

// Returns once whatever the terminal had queued for the back end on the
// connections of its logged-in accounts has reached it: on each, a query
// that changes nothing goes behind every request waiting there (no request
// of the terminal has a lower priority) and its answer comes back. Before a
// test checks in the back end's requests (Server::Requests) that an action
// sent nothing. It covers what was queued on the connections by then, not
// what the order thread has yet to send. False, the test failed, when a
// query came back without an answer.
bool RoundTripToBackEnd();

bool HasOutputLine(const CMainFrame& frame, std::string_view part);
bool WaitForOutputLine(const CMainFrame& frame, std::string_view part,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The regular files of a folder, by name: their bytes, to compare a
// configuration folder before and after.
std::map<std::string, std::string> ConfigFiles(const std::filesystem::path& folder);

// The back end's options with a market that stands still until a test
// steps it (Server::AdvanceQuotes): an order fills when it is placed across
// the quotes or not at all, and the demo's working orders stay as they are.
simbackend::ServerOptions StillMarket();

// The back end's options on a copy of the demo data in `folder` (made
// there), which a test may change.
simbackend::ServerOptions CopiedDemoData(const std::filesystem::path& folder);
// The file's bytes; empty for one that is missing or cannot be read.
std::string FileBytes(const std::filesystem::path& file);
// Replaces the first `from` of the file by `to`; false when it holds none.
bool ReplaceInFile(const std::filesystem::path& file, std::string_view from, std::string_view to);

class TerminalSession : public ::testing::Test {
 protected:
  // The back end starts with these options; its market moves by itself
  // unless they say otherwise.
  explicit TerminalSession(simbackend::ServerOptions options = {}) : serverOptions_(std::move(options)) {}

  void SetUp() override;
  void TearDown() override;
  // The back end goes and comes back on its port with its options (its
  // data as the test has left it), as a restarted one would: the terminal
  // reconnects to it.
  void RestartServer();

  simbackend::ServerOptions serverOptions_;
  std::filesystem::path folder_;
  std::unique_ptr<simbackend::Server> server_;
};

// The session with the demo customer logged in for each test; after it the
// answers still armed end and the terminal is closed.
class LoggedInSession : public TerminalSession {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes what the terminal reads as it is made (its settings in folder_).
  virtual void BeforeStart() {}

  std::unique_ptr<CQuentaraApp> terminal_;
  CMainFrame* frame_ = nullptr;
};

}  // namespace shell::testing
