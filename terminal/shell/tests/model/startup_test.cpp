/*
 * Tests the order in which Lifecycle starts and shuts down, through a fake StartupServices that
 * records each call by name. The fake fails the one step named in failing and reports a quit once
 * a set number of calls are recorded. Each test sets these fields, runs Start, and compares the
 * calls recorded after a step with the expected message and undoing. A Shutdown after that must
 * find nothing left to stop.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Services that record each call and fail the one step named.
class FakeServices : public shell::StartupServices {
 public:
  bool InitialiseToolkit() override { return Step("toolkit"); }
  bool OpenLog() override { return Step("open log"); }
  void CloseLog() override { calls.push_back("close log"); }
  bool ReadFileVersionText(std::string& version) override {
    version = "5.2.00010002.1";
    return Step("version");
  }
  void WriteLog(int, const std::string& text) override { log.push_back(text); }
  void StartOrderModule() override { calls.push_back("start order module"); }
  void StopOrderModule() override { calls.push_back("stop order module"); }
  bool StartCommunication(std::string& message) override {
    message = "通讯模块启动失败";
    return Step("communication");
  }
  void CloseConnections() override { calls.push_back("close connections"); }
  void StopCommunication() override { calls.push_back("stop communication"); }
  bool RunLoginDialog() override { return Step("login"); }
  bool StartEngine(std::string& message) override {
    message.clear();
    return Step("engine");
  }
  void StopEngine() override { calls.push_back("stop engine"); }
  bool QueryQuoteServers(client::QuoteServerInfo& info, std::string& message) override {
    message = "查询行情服务器失败";
    info.servers = quoteServers;
    return Step("quote servers");
  }
  std::optional<client::QuoteServerRow> ChosenGateway() override { return client::QuoteServerRow{"127.0.0.1", 17001}; }
  void ShowCustInformationDialog() override { calls.push_back("customer information"); }
  bool ConfirmSettlementStatement() override { return Step("statement"); }
  bool LoginQuoteGateway(const client::QuoteServerInfo& info, std::string& message) override {
    quoteLogin = info;
    message = "行情登录失败";
    return Step("quote login");
  }
  bool FirstLoginOfTheDay() override { return firstLoginOfTheDay; }
  void StartInvestorServicePage() override { calls.push_back("investor page"); }
  bool CreateMainFrame() override { return Step("frame"); }
  void Logout() override { calls.push_back("logout"); }
  void ShowMessage(const std::string& text) override { calls.push_back("message: " + text); }
  // Counts every recorded call, so with quitAfterCalls 6 the quit is seen right after the sixth
  // call, which is login in a full start.
  bool QuitRequested() override { return calls.size() >= quitAfterCalls; }

  // The one step whose Step returns false; left empty, no step fails.
  std::string failing;
  // The program is told to end once this many steps ran.
  std::size_t quitAfterCalls = SIZE_MAX;
  bool firstLoginOfTheDay = false;
  // Copied into info.servers by QueryQuoteServers; left empty, Lifecycle uses ChosenGateway
  // instead.
  std::vector<client::QuoteServerRow> quoteServers;
  std::vector<std::string> calls;
  std::vector<std::string> log;
  client::QuoteServerInfo quoteLogin;

 private:
  // Records the name before the check, so a failing step still appears in calls and After can find
  // it.
  bool Step(const std::string& name) {
    calls.push_back(name);
    return name != failing;
  }
};

// The calls after the failing step: its message and the undoing.
std::vector<std::string> After(const std::vector<std::string>& calls, const std::string& step) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == step) return {calls.begin() + static_cast<std::ptrdiff_t>(i) + 1, calls.end()};
  }
  // Returned for a step never called, so the comparison fails on a readable entry rather than
  // matching an empty expectation.
  return {"<step not reached>"};
}

TEST(Startup, EachFailingStepGivesItsMessageAndUndoesExactlyWhatStarted) {
  // The undoing once the engine is running.
  const std::vector<std::string> fullShutdown{
      "logout", "close connections", "stop engine", "stop order module", "stop communication", "close log"};
  struct Case {
    std::string step;
    std::vector<std::string> after;
  };
  // A failure before the communication start undoes only the log. A communication failure stops
  // the order module but not communication. A login failure shows no message and makes no logout.
  // An engine failure logs out but stops no engine. The statement and frame failures give no
  // message of their own.
  const std::vector<Case> cases = {
      {"toolkit", {"message: 初始化界面组件失败！"}},
      {"open log", {"message: 启动日志失败！"}},
      {"version", {"message: 获取文件版本错误！", "close log"}},
      {"communication", {"message: 通讯模块启动失败", "stop order module", "close log"}},
      {"login", {"close connections", "stop order module", "stop communication", "close log"}},
      {"engine",
       {"message: 启动计算引擎失败！", "logout", "close connections", "stop order module", "stop communication",
        "close log"}},
      {"quote servers",
       [&] {
         // Run at once so that the message comes before the shared shutdown list.
         std::vector<std::string> after{"message: 查询行情服务器失败"};
         after.insert(after.end(), fullShutdown.begin(), fullShutdown.end());
         return after;
       }()},
      {"statement", fullShutdown},
      {"quote login",
       [&] {
         std::vector<std::string> after{"message: 行情登录失败"};
         after.insert(after.end(), fullShutdown.begin(), fullShutdown.end());
         return after;
       }()},
      {"frame", fullShutdown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FakeServices services;
    services.failing = c.step;
    shell::Lifecycle lifecycle(services);
    EXPECT_FALSE(lifecycle.Start());
    EXPECT_EQ(After(services.calls, c.step), c.after);
    // A second shut-down (the frame's close after a failed start) stops nothing twice.
    const std::size_t count = services.calls.size();
    // Nothing more is recorded, so the failed Start left nothing for Shutdown to stop.
    lifecycle.Shutdown();
    EXPECT_EQ(services.calls.size(), count);
  }
}

TEST(Startup, TheVersionFailureIsAlsoLogged) {
  FakeServices services;
  services.failing = "version";
  shell::Lifecycle(services).Start();
  // Only the failure text is logged, with no version line, because the version is logged only
  // after a successful read.
  EXPECT_EQ(services.log, std::vector<std::string>{"获取文件版本错误！"});
}

TEST(Startup, ASuccessfulStartRunsEveryStepInOrderAndShutsDownInOrder) {
  FakeServices services;
  shell::Lifecycle lifecycle(services);
  ASSERT_TRUE(lifecycle.Start());
  // firstLoginOfTheDay defaults to false, so the investor page is absent. The order module starts
  // between the version read and communication, and customer information comes before the
  // statement.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"toolkit", "open log", "version", "start order module",
                                                      "communication", "login", "engine", "quote servers",
                                                      "customer information", "statement", "quote login", "frame"}));
  EXPECT_EQ(services.log, (std::vector<std::string>{"当前版本：5.2.00010002.1。", "初始化通讯模块。"}));
  services.calls.clear();
  // Logout comes first, connections close before the engine stops, the order module stops before
  // communication, and the log closes last.
  lifecycle.Shutdown();
  EXPECT_EQ(services.calls, (std::vector<std::string>{"logout", "close connections", "stop engine", "stop order module",
                                                      "stop communication", "close log"}));
}

// A desktop's log-out while the start-up's dialogs show ends the start-up
// at its next step, with the whole shut-down and no message.
TEST(Startup, AQuitRequestedDuringStartUpEndsItAtItsNextStep) {
  struct Case {
    std::string lastStep;  // the quit comes while it runs
    std::vector<std::string> after;
  };
  const std::vector<Case> cases = {
      {"login", {"logout", "close connections", "stop order module", "stop communication", "close log"}},
      {"customer information",
       {"logout", "close connections", "stop engine", "stop order module", "stop communication", "close log"}},
      {"quote login",
       {"logout", "close connections", "stop engine", "stop order module", "stop communication", "close log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastStep);
    // A full run gives each step's index, and the limit is set one past it. For example, login is
    // at index 5, so the limit is 6 and the quit is seen right after login.
    FakeServices probe;
    ASSERT_TRUE(shell::Lifecycle(probe).Start());
    FakeServices services;
    services.quitAfterCalls =
        static_cast<std::size_t>(std::find(probe.calls.begin(), probe.calls.end(), c.lastStep) - probe.calls.begin()) +
        1;
    EXPECT_FALSE(shell::Lifecycle(services).Start());
    // The quit ends start-up with logout and no message, and after login no engine is stopped
    // because none started.
    EXPECT_EQ(After(services.calls, c.lastStep), c.after);
  }
}

TEST(Startup, AnEmptyQuoteServerListLeavesExactlyTheChosenGateway) {
  FakeServices services;
  ASSERT_TRUE(shell::Lifecycle(services).Start());
  // With no listed servers, the quote login gets only the chosen gateway, at index 0 and in the
  // quote connection slot.
  ASSERT_EQ(services.quoteLogin.servers.size(), 1u);
  EXPECT_EQ(services.quoteLogin.servers[0], (client::QuoteServerRow{"127.0.0.1", 17001}));
  EXPECT_EQ(services.quoteLogin.selectedServer, 0);
  EXPECT_EQ(services.quoteLogin.quoteSlot, shell::kQuoteConnectionIndex);

  FakeServices listed;
  listed.quoteServers = {{"10.1.1.1", 9000}, {"10.1.1.2", 9000}};
  ASSERT_TRUE(shell::Lifecycle(listed).Start());
  EXPECT_EQ(listed.quoteLogin.servers, listed.quoteServers);
}

TEST(Startup, TheInvestorPageOpensOnlyOnTheDaysFirstLogin) {
  for (const bool first : {false, true}) {
    FakeServices services;
    services.firstLoginOfTheDay = first;
    ASSERT_TRUE(shell::Lifecycle(services).Start());
    // The call and its log line must each appear exactly once on the first login, and not at all
    // otherwise.
    const bool opened = std::count(services.calls.begin(), services.calls.end(), "investor page") == 1;
    const bool logged = std::count(services.log.begin(), services.log.end(), "启动监控中心自动登陆页面。") == 1;
    EXPECT_EQ(opened, first);
    EXPECT_EQ(logged, first);
  }
}

}  // namespace
