// The middleware through a real SOCKS5 proxy (microsocks, with and without a
// user) on a loopback port to the loopback test server: calls go through
// the tunnel, the server test too, and a refused user, a stopped proxy and
// an unreachable server each fail with their code and a trace line that
// names the proxy, never its password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "middleware/Halvost.h"
#include "middleware/test_server.h"
#include "ordinals.h"
#include "portal/testing/proxy_server.h"

namespace {

using namespace halvost_test;
using halvost::TestServer;
using portal_testing::ProxyProgram;
using portal_testing::ProxyServer;
using portal_testing::ProxyUser;
using testing::HasSubstr;
using testing::Not;

// The user that the mode-3 proxy requires. Its password is also checked never to appear in a
// trace.
const ProxyUser kProxyUser{"trader", "Pr0xy-Pa55"};
constexpr int kConnection = 2;

// The trace hook has no context and runs on the middleware's threads, so lines collect in a locked
// global.
std::mutex traceMutex;
std::vector<std::string> traces;

void OnTrace(const char* text) {
  std::lock_guard lock(traceMutex);
  traces.emplace_back(text);
}

std::vector<std::string> Traces() {
  std::lock_guard lock(traceMutex);
  return traces;
}

class MiddlewareThroughProxy : public testing::Test {
 protected:
  void SetUp() override {
    // The tests need the proxy program and are skipped rather than failed without it.
    if (!ProxyServer::Installed(ProxyProgram::kMicrosocks)) GTEST_SKIP() << "microsocks is not installed";
    {
      // The vector is global, so each test starts it empty.
      std::lock_guard lock(traceMutex);
      traces.clear();
    }
    HalvostStartRecord start{};
    start.size = sizeof start;
    start.answerTimeoutMs = 15000;
    start.traceHook = OnTrace;
    start.connectionCount = 4;
    ASSERT_EQ(Initialize(&start), kHalvostOk);
    ASSERT_EQ(Start(), kHalvostOk);
    // Function 1258 answers the login. Function 5001 echoes the request text, so a reply proves
    // the request went through the tunnel.
    server.Answer(1258, "Y|welcome|");
    server.Answer(5001, [](const halvost::ReceivedFrame& request) { return "echo:" + request.text; });
  }

  void TearDown() override {
    // Stop and Cleanup release the start record, so the next test's Initialize is not refused as
    // in use.
    Stop();
    Cleanup();
  }

  std::unique_ptr<ProxyServer> StartProxy(const std::optional<ProxyUser>& user) {
    std::string error;
    auto proxy = ProxyServer::Start(ProxyProgram::kMicrosocks, user, {}, error);
    // EXPECT, not ASSERT, so the helper can return. Callers assert on the null themselves.
    EXPECT_NE(proxy, nullptr) << error;
    return proxy;
  }

  // `password` is separate from kProxyUser so a case can send a wrong one under the right user
  // name.
  HalvostConnectRecord Through(std::uint16_t proxyPort, int mode, const std::string& password) const {
    HalvostConnectRecord record = server.ConnectRecord();
    record.proxyMode = mode;
    std::strcpy(record.proxyHost, "127.0.0.1");
    record.proxyPort = proxyPort;
    std::strcpy(record.proxyUser, kProxyUser.user.c_str());
    std::strcpy(record.proxyPassword, password.c_str());
    return record;
  }

  static int LogIn(const HalvostConnectRecord& record) {
    char reply[64];
    // Always connection kConnection, so each login replaces what the last one left, after a Close.
    return LoginCall(kConnection, reinterpret_cast<HalvostParam>(&record), 1258, 0, 0, "R|login|", reply, sizeof reply,
                     0, 60000);
  }

  TestServer server;
};

TEST_F(MiddlewareThroughProxy, CallsAndTheServerTestGoThroughTheProxyWithOrWithoutUser) {
  // Mode 2 runs against a proxy without a user, mode 3 against one that requires kProxyUser.
  for (const int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    const auto proxy = StartProxy(mode == 3 ? std::optional(kProxyUser) : std::nullopt);
    ASSERT_NE(proxy, nullptr);
    const HalvostConnectRecord record = Through(proxy->Port(), mode, kProxyUser.password);
    ASSERT_EQ(LogIn(record), kHalvostOk);
    char reply[64];
    EXPECT_EQ(Call(kConnection, 5001, "R|through|", reply, sizeof reply, nullptr, -2), kHalvostOk);
    EXPECT_STREQ(reply, "echo:R|through|");
    // The server test (4) goes through the same proxy settings.
    EXPECT_EQ(TestServerFn(4, &record, -2), kHalvostOk);

    // The tunnel is the connection: without the proxy it is gone (lost
    // under the call, or already when the call comes).
    proxy->Kill();
    EXPECT_THAT(Call(kConnection, 5001, "R|after|", reply, sizeof reply, nullptr, -2),
                testing::AnyOf(kHalvostTransport, kHalvostNotConnected));
    // Closing lets the next mode log in afresh on the same connection number.
    Close(kConnection);
  }
}

TEST_F(MiddlewareThroughProxy, AFailedProxyGivesItsCodeAndATraceNamingIt) {
  const auto proxy = StartProxy(kProxyUser);
  ASSERT_NE(proxy, nullptr);
  // The scope destroys this proxy, leaving its port as a proxy address nobody serves.
  std::uint16_t stopped = 0;
  {
    const auto gone = StartProxy(std::nullopt);
    ASSERT_NE(gone, nullptr);
    stopped = gone->Port();
  }
  // The prefix with which the traces name the working proxy.
  const std::string name = "SOCKS5代理服务器127.0.0.1:" + std::to_string(proxy->Port());
  HalvostConnectRecord noServer = Through(proxy->Port(), 3, kProxyUser.password);
  {
    TestServer gone;
    // The same scope trick gives a server port that is gone, while the proxy and its user stay
    // valid.
    noServer.servers[0].port = gone.Port();
  }
  struct Case {
    const char* what;
    HalvostConnectRecord record;
    int code;
    std::string trace;
  };
  // A wrong password and an unauthenticated mode-2 try both give RefusedUser. An unreachable proxy
  // gives ProxyFailed, and a server the proxy cannot reach gives RefusedServer.
  const Case cases[] = {
      {"wrong password", Through(proxy->Port(), 3, "not-the-password"), kHalvostProxyRefusedUser,
       name + "拒绝了用户验证（用户名或密码错误）！"},
      {"user not verified", Through(proxy->Port(), 2, kProxyUser.password), kHalvostProxyRefusedUser,
       name + "要求验证用户"},
      {"proxy stopped", Through(stopped, 3, kProxyUser.password), kHalvostProxyFailed,
       "无法连接SOCKS5代理服务器127.0.0.1:" + std::to_string(stopped) + "："},
      {"server unreachable", noServer, kHalvostProxyRefusedServer, name + "无法连接服务器127.0.0.1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogIn(c.record), c.code);
    // The traces accumulate across cases, so Contains only asks that some line so far carries this
    // case's text.
    EXPECT_THAT(Traces(), testing::Contains(HasSubstr(c.trace)));
  }
  // Every case fails before the login frame, so the server records nothing.
  EXPECT_TRUE(server.Received().empty()) << "nothing reached the server";
  for (const std::string& line : Traces()) EXPECT_THAT(line, Not(HasSubstr(kProxyUser.password)));
  char text[64];
  ASSERT_EQ(ErrorText(kHalvostProxyRefusedUser, text, sizeof text), kHalvostOk);
  EXPECT_STREQ(text, "代理服务器拒绝了用户验证");
}

}  // namespace
