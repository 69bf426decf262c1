// The portal through real proxy servers (dante for SOCKS4, microsocks for
// SOCKS5, tinyproxy for HTTP CONNECT), each on a free loopback port, to a
// loopback back end: every kind carries the login and the requests, and
// every failure names the proxy and its reason. No password reaches a
// message or a log line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "portal/Orvanet.h"
#include "portal/testing/loopback_server.h"
#include "portal/testing/proxy_server.h"

namespace {

using portal_testing::Echo;
using portal_testing::LoopbackServer;
using portal_testing::ProxyProgram;
using portal_testing::ProxyServer;
using portal_testing::ProxyUser;
using testing::HasSubstr;
using testing::Not;

// The login text every connect block carries; the back end must answer it with
// LoopbackServer::kLoginAnswer, and it is never read field by field here.
constexpr const char* kLogin = "R|00-11-22-33-44-55|600001|5001||Pellora|8001|secret|";
// The credentials written into every block, whether or not its proxy verifies users; its password
// is the text ExpectNoPasswordIn searches for in each message and log line.
const ProxyUser kProxyUser{"trader", "Pr0xy-Pa55"};

// Serializes RecordLog's appends with LogLines' copy and SetUp's clearing, so no reader sees the
// vector mid-change.
std::mutex logMutex;
std::vector<std::string> logLines;

// The log function handed to OV_Start; the level argument is ignored and each line is kept whole
// for later substring checks.
void RecordLog(int, const char* text) {
  std::lock_guard lock(logMutex);
  logLines.emplace_back(text);
}

// Returns a copy taken under the lock, so callers iterate without holding it while the portal may
// still log.
std::vector<std::string> LogLines() {
  std::lock_guard lock(logMutex);
  return logLines;
}

// The connect block of connection 0 to the back end on `serverPort` through
// the proxy on `proxyPort`.
OV_ConnectBlock ProxiedBlock(std::uint16_t serverPort, int kind, std::uint16_t proxyPort, const ProxyUser& user) {
  // Value-initialized so every field not set below stays zero; a false SetText fails the test but
  // the block is still returned.
  OV_ConnectBlock block{};
  EXPECT_TRUE(orvanet::SetText(block.loginText, kLogin));
  EXPECT_TRUE(orvanet::SetText(block.serverAddress, "127.0.0.1"));
  orvanet::SetI32(block.serverPort, serverPort);
  orvanet::SetI32(block.proxyKind, kind);
  EXPECT_TRUE(orvanet::SetText(block.proxyHost, "127.0.0.1"));
  orvanet::SetU16(block.proxyPort, proxyPort);
  // User and password are written even for kinds without verification: kinds 2 and 4 against
  // verifying proxies must then fail with the verify-user message rather than send them.
  EXPECT_TRUE(orvanet::SetText(block.proxyUser, user.user));
  EXPECT_TRUE(orvanet::SetText(block.proxyPassword, user.password));
  return block;
}

OV_ConnectBlock WithoutProxyHost(OV_ConnectBlock block) {
  // Zeroes the whole host field, giving the "no proxy address" case an empty address while every
  // other field stays valid.
  std::memset(block.proxyHost, 0, sizeof block.proxyHost);
  return block;
}

// A port on which nothing listens.
std::uint16_t DeadPort() {
  // A server opened and closed at once leaves a port the system handed out with no listener, used
  // below both as a closed target and as a proxy nobody answers.
  LoopbackServer server(Echo);
  server.Close();
  return server.Port();
}

class PortalThroughProxy : public testing::Test {
 protected:
  void SetUp() override {
    {
      // Each test starts with an empty log so its checks see only its own lines.
      std::lock_guard lock(logMutex);
      logLines.clear();
    }
    std::string message;
    // RecordLog becomes the portal's log sink and any start-up error lands in `message`; the
    // ASSERT ends the test before any connect if the start fails.
    ASSERT_EQ(OV_Start("Pellora", "1.0", 3, 20000, 5, 0, 3, 3, nullptr, nullptr, RecordLog, nullptr, OV_AppendToString,
                       &message),
              1)
        << message;
  }

  // Stopping after every test lets the next SetUp start the portal afresh.
  void TearDown() override { OV_Stop(); }

  // The proxy, started; the test is skipped when its program is missing.
  std::unique_ptr<ProxyServer> StartProxy(ProxyProgram program, const std::optional<ProxyUser>& user,
                                          std::vector<std::uint16_t> targets = {}) {
    std::string error;
    auto proxy = ProxyServer::Start(program, user, targets, error);
    // An EXPECT, not an ASSERT, since this function returns a value; callers assert on the pointer
    // themselves.
    EXPECT_NE(proxy, nullptr) << error;
    return proxy;
  }

  static std::string Connect(OV_ConnectBlock& block, bool& connected) {
    std::string text;
    // OV_Connect returns 1 on success; either way the answer or the failure text is appended to
    // `text`.
    connected = OV_Connect(&block, OV_AppendToString, &text) == 1;
    return text;
  }

  // Neither the messages nor the log hold the proxy's password.
  void ExpectNoPasswordIn(const std::vector<std::string>& messages) {
    for (const std::string& text : messages) EXPECT_THAT(text, Not(HasSubstr(kProxyUser.password)));
    for (const std::string& line : LogLines()) EXPECT_THAT(line, Not(HasSubstr(kProxyUser.password)));
  }
};

TEST_F(PortalThroughProxy, EveryKindCarriesTheLoginAndTheRequests) {
  // The test is skipped as a whole when any of the three programs is missing, before any server
  // starts.
  for (const ProxyProgram program : {ProxyProgram::kDante, ProxyProgram::kMicrosocks, ProxyProgram::kTinyproxy}) {
    if (!ProxyServer::Installed(program)) GTEST_SKIP() << "a proxy server is not installed";
  }
  LoopbackServer backEnd(Echo);
  struct Case {
    int kind;
    ProxyProgram program;
    std::optional<ProxyUser> user;
    const char* named;
  };
  // Kind 1 goes through SOCKS4, kinds 2 and 3 through SOCKS5 and kinds 4 and 5 through HTTP; kinds
  // 3 and 5 run against proxies that verify kProxyUser, the others against proxies started without
  // a user.
  const Case cases[] = {
      {1, ProxyProgram::kDante, std::nullopt, "SOCKS4代理服务器127.0.0.1:"},
      {2, ProxyProgram::kMicrosocks, std::nullopt, "SOCKS5代理服务器127.0.0.1:"},
      {3, ProxyProgram::kMicrosocks, kProxyUser, "SOCKS5代理服务器127.0.0.1:"},
      {4, ProxyProgram::kTinyproxy, std::nullopt, "HTTP代理服务器127.0.0.1:"},
      {5, ProxyProgram::kTinyproxy, kProxyUser, "HTTP代理服务器127.0.0.1:"},
  };
  std::vector<std::string> messages;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The proxy is allowed the back end's port as its only target.
    const std::unique_ptr<ProxyServer> proxy = StartProxy(c.program, c.user, {backEnd.Port()});
    ASSERT_NE(proxy, nullptr);
    OV_ConnectBlock block = ProxiedBlock(backEnd.Port(), c.kind, proxy->Port(), kProxyUser);
    bool connected = false;
    const std::string answer = Connect(block, connected);
    ASSERT_TRUE(connected) << answer;
    EXPECT_EQ(answer, LoopbackServer::kLoginAnswer);

    // A second request on connection 0 under number 5002; the echo back end answers with "A:"
    // before the request, so the reply must be exactly "A:" plus these bytes.
    const std::string request = "R|00-11-22-33-44-55|600002|5002||Pellora|8001|secret|";
    std::string reply;
    EXPECT_EQ(
        OV_SendAndRecv(0, 5002, nullptr, request.data(), static_cast<int>(request.size()), OV_AppendToString, &reply),
        1);
    EXPECT_EQ(reply, "A:" + request);
    // Disconnecting frees connection 0 for the next case.
    EXPECT_EQ(OV_DisConnect(0), 1);

    const std::vector<std::string> lines = LogLines();
    EXPECT_THAT(lines, testing::Contains(HasSubstr(std::string("连接0已连接到服务器127.0.0.1:") +
                                                   std::to_string(backEnd.Port()) + "，经" + c.named +
                                                   std::to_string(proxy->Port()))));
    // Only the login answers are collected; the password check over them and the log runs once
    // after all cases.
    messages.push_back(answer);
  }
  ExpectNoPasswordIn(messages);
}

TEST_F(PortalThroughProxy, AFailureNamesTheProxyAndItsReason) {
  for (const ProxyProgram program : {ProxyProgram::kDante, ProxyProgram::kMicrosocks, ProxyProgram::kTinyproxy}) {
    if (!ProxyServer::Installed(program)) GTEST_SKIP() << "a proxy server is not installed";
  }
  LoopbackServer backEnd(Echo);
  // The same closed port serves as an unreachable target and as a stopped proxy.
  const std::uint16_t closedPort = DeadPort();
  const auto socks4 = StartProxy(ProxyProgram::kDante, std::nullopt);
  const auto socks5 = StartProxy(ProxyProgram::kMicrosocks, kProxyUser);
  // The HTTP proxy allows only the back end's port, so a connect to closedPort through it fails
  // with HTTP 403.
  const auto http = StartProxy(ProxyProgram::kTinyproxy, kProxyUser, {backEnd.Port()});
  ASSERT_TRUE(socks4 && socks5 && http);
  // A right user with a wrong password, and an empty user, to trigger the refusal and the
  // missing-user cases.
  const ProxyUser wrongPassword{kProxyUser.user, "not-the-password"};
  const ProxyUser noUser{"", ""};
  const std::string socks4Name = "SOCKS4代理服务器127.0.0.1:" + std::to_string(socks4->Port());
  const std::string socks5Name = "SOCKS5代理服务器127.0.0.1:" + std::to_string(socks5->Port());
  const std::string httpName = "HTTP代理服务器127.0.0.1:" + std::to_string(http->Port());
  const std::string closed = std::to_string(closedPort);
  struct Case {
    const char* what;
    OV_ConnectBlock block;
    std::string reason;
  };
  // Each case pairs a block with the text its failure message must contain: wrong passwords, kinds
  // without verification against verifying proxies, closed targets, stopped proxies, a missing
  // user and an empty proxy host.
  const Case cases[] = {
      {"wrong SOCKS5 password", ProxiedBlock(backEnd.Port(), 3, socks5->Port(), wrongPassword),
       socks5Name + "拒绝了用户验证（用户名或密码错误）！"},
      {"SOCKS5 user not verified", ProxiedBlock(backEnd.Port(), 2, socks5->Port(), kProxyUser),
       socks5Name + "要求验证用户，请在代理设置中选中“验证用户”并填写用户和密码！"},
      {"wrong HTTP password", ProxiedBlock(backEnd.Port(), 5, http->Port(), wrongPassword),
       httpName + "拒绝了用户验证（用户名或密码错误）！"},
      {"HTTP user not verified", ProxiedBlock(backEnd.Port(), 4, http->Port(), kProxyUser),
       httpName + "要求验证用户，请在代理设置中选中“验证用户”并填写用户和密码！"},
      {"HTTP target not allowed", ProxiedBlock(closedPort, 5, http->Port(), kProxyUser),
       httpName + "无法连接服务器127.0.0.1:" + closed + "：HTTP 403"},
      {"SOCKS5 target closed", ProxiedBlock(closedPort, 3, socks5->Port(), kProxyUser),
       socks5Name + "无法连接服务器127.0.0.1:" + closed + "："},
      {"SOCKS4 target closed", ProxiedBlock(closedPort, 1, socks4->Port(), noUser),
       socks4Name + "无法连接服务器127.0.0.1:" + closed + "：请求被拒绝或连接失败"},
      {"SOCKS4 proxy stopped", ProxiedBlock(backEnd.Port(), 1, closedPort, noUser),
       "连接SOCKS4代理服务器127.0.0.1:" + closed + "失败：对方拒绝连接"},
      {"SOCKS5 proxy stopped", ProxiedBlock(backEnd.Port(), 3, closedPort, kProxyUser),
       "连接SOCKS5代理服务器127.0.0.1:" + closed + "失败：对方拒绝连接"},
      {"HTTP proxy stopped", ProxiedBlock(backEnd.Port(), 5, closedPort, kProxyUser),
       "连接HTTP代理服务器127.0.0.1:" + closed + "失败：对方拒绝连接"},
      {"user to verify missing", ProxiedBlock(backEnd.Port(), 3, socks5->Port(), noUser),
       socks5Name + "设置为验证用户，但没有填写用户！"},
      {"no proxy address", WithoutProxyHost(ProxiedBlock(backEnd.Port(), 5, http->Port(), kProxyUser)),
       "HTTP代理服务器地址为空！"},
  };
  std::vector<std::string> messages;
  // Taken by value because Connect needs a non-const block.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    bool connected = false;
    const std::string message = Connect(c.block, connected);
    EXPECT_FALSE(connected);
    EXPECT_THAT(message, HasSubstr(c.reason));
    // After every failure connection 0 must be left disconnected.
    EXPECT_EQ(OV_GetConnectionState(0), OV_STATE_DISCONNECTED);
    messages.push_back(message);
  }
  // No failure may reach the back end, so it must have received no request at all.
  EXPECT_EQ(backEnd.Requests().size(), 0u) << "no login went out";
  ExpectNoPasswordIn(messages);
  // The system's own words for a proxy that is not there are in the log,
  // not in the message.
  for (const std::string& message : messages) EXPECT_THAT(message, Not(HasSubstr("refused"))) << message;
  // Only the stopped-SOCKS5 case is checked for the system's wording in the log, after the
  // portal's own text.
  const std::vector<std::string> log = LogLines();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
    return line.find("连接SOCKS5代理服务器127.0.0.1:" + closed + "失败：对方拒绝连接（系统：Connection refused") !=
           std::string::npos;
  }));
}

}  // namespace
