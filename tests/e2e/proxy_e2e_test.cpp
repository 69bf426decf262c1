// The terminal behind a proxy, end to end: with each kind of the proxy page
// set, the trading and the market log-ins reach the simulated back end
// through a real proxy server (dante for SOCKS4, microsocks for SOCKS5,
// tinyproxy for HTTP CONNECT) on a loopback port, an order is filled, and
// when the proxy dies both connections drop, try again through it, and come
// back once it runs again. A wrong proxy password and a stopped proxy fail
// the log-in with a message that names the proxy; the proxy's password never
// reaches the program log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/login.h"
#include "client/testing/recording_shell.h"
#include "logfile/testing/log_files.h"
#include "platform/separated_fields.h"
#include "platform/testing/temporary_folder.h"
#include "portal/Orvanet.h"
#include "portal/testing/proxy_server.h"
#include "simbackend/backend_data.h"
#include "simbackend/server.h"
#include "transport/account_table.h"
#include "transport/program_log.h"
#include "transport/request_queue.h"
#include "transport/request_record.h"
#include "transport/server_rotation.h"
#include "transport/testing/request_texts.h"
#include "transport/testing/transport_calls.h"
#include "transport/transport.h"

namespace {

using namespace std::chrono_literals;
using portal_testing::ProxyProgram;
using portal_testing::ProxyServer;
using portal_testing::ProxyUser;
using testing::HasSubstr;

// A reconnect waits its retry pause (3 s) between tries; a loaded machine
// may take much longer for everything else.
constexpr auto kBound = 60s;
constexpr auto kPollPause = 10ms;
constexpr const char* kCustomer = "10001";
constexpr const char* kPassword = "111111";
const ProxyUser kProxyUser{"trader", "Pr0xy-Pa55"};
constexpr int kTradingSlot = 0;
constexpr int kQuoteSlot = 1;

struct ProxyKind {
  const char* name;
  int type;  // of the proxy page
  ProxyProgram program;
  bool withUser;
  const char* described;  // how messages name the proxy, before its address
};

const ProxyKind kKinds[] = {
    {"Socks4", 1, ProxyProgram::kDante, false, "SOCKS4代理服务器"},
    {"Socks5", 2, ProxyProgram::kMicrosocks, false, "SOCKS5代理服务器"},
    {"Socks5WithUser", 3, ProxyProgram::kMicrosocks, true, "SOCKS5代理服务器"},
    {"Http", 4, ProxyProgram::kTinyproxy, false, "HTTP代理服务器"},
    {"HttpWithUser", 5, ProxyProgram::kTinyproxy, true, "HTTP代理服务器"},
};

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollPause);
  }
  return true;
}

// Whether a line of `text` holds both `first` and `second`.
bool HasLineWithBoth(const std::string& text, const std::string& first, const std::string& second) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line(text.data() + start, end - start);
    if (line.find(first) != std::string_view::npos && line.find(second) != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

class ProxyEndToEnd : public testing::TestWithParam<ProxyKind> {
 protected:
  void SetUp() override {
    if (!ProxyServer::Installed(GetParam().program)) GTEST_SKIP() << "the proxy server is not installed";
    ASSERT_TRUE(transport::OpenProgramLog());
    std::string error;
    ASSERT_TRUE(simbackend::LoadBackendData(simbackend::DefaultDataFolder(), data_, error)) << error;
    // The market moves only when the test asks, so an order at the ask fills.
    simbackend::ServerOptions options;
    options.quoteInterval = 0ms;
    server_ = simbackend::Server::Start(std::move(options), error);
    ASSERT_NE(server_, nullptr) << error;
    ASSERT_TRUE(transport::StartCommunication("1.0.0.1", error)) << error;
    communicating_ = true;
    shell_.SetVersionText("1.0.0.1");
    shell_.SelectGateway("127.0.0.1", server_->Port());
    transport::SetConnectionStateHook([this](int connection, int flag, int state) {
      std::lock_guard lock(statesMutex_);
      if (flag == OV_STATE_RECONNECTING && state == OV_STATE_RETRY_WAIT) ++failedTries_[connection];
    });
  }

  void TearDown() override {
    transport::SetConnectionStateHook(nullptr);
    if (communicating_) transport::StopCommunication();
    while (transport::TheResultQueue().TakeNext()) {
    }
    transport::TheAccountTable().Clear();
    transport::ServerRotation& rotation = transport::TheServerRotation();
    rotation.SetGateways({}, 0);
    rotation.SetQuoteServers({}, 0);
    rotation.SetQuoteSlot(1);
    transport::CloseProgramLog();
    proxy_.reset();
    server_.reset();
  }

  // Starts the kind's proxy server, letting it reach the back end only.
  void StartProxy() {
    std::string error;
    proxy_ = ProxyServer::Start(GetParam().program, GetParam().withUser ? std::optional(kProxyUser) : std::nullopt,
                                {server_->Port()}, error);
    ASSERT_NE(proxy_, nullptr) << error;
  }

  // The proxy page's settings, as the log-ins read them.
  void SetProxy(int type, std::uint16_t port, const std::string& password) {
    client::ProxyServerConfigData& proxy = shell_.proxyServer;
    proxy.proxyType = type;
    SetText(proxy.proxyIp, "127.0.0.1");
    proxy.proxyPort = port;
    SetText(proxy.user, kProxyUser.user);
    SetText(proxy.userPassword, password);
  }

  std::string ProxyName(std::uint16_t port) const {
    return std::string(GetParam().described) + "127.0.0.1:" + std::to_string(port);
  }

  bool LogIn(std::string& message) { return client::Login(message, {transport::kTradingLogin, kCustomer, kPassword}); }

  bool LogInQuotes(std::string& message) {
    client::QuoteServerInfo info;
    info.gatewayUser = data_.quoteUser;
    info.gatewayPassword = data_.quotePassword;
    info.servers = {{"127.0.0.1", server_->Port()}};
    return client::LoginQuoteGateway(message, info);
  }

  // Runs a request of the demo customer on `slot`; its answer's status line.
  std::string Execute(const char* title, int function, int slot, const std::vector<std::string>& parameters) {
    transport::CxDataSet frame = transport_testing::BusinessFrame(kCustomer, kPassword);
    for (const std::string& parameter : parameters) frame.AddText(parameter);
    transport::RequestPtr record = transport_testing::BuildRequest(title, function, 2, slot, true, frame);
    std::string message;
    EXPECT_TRUE(transport::ExecuteRequest(*record, message)) << message;
    return record->errorFlag == 0 ? std::string(transport::AnswerLine(*record->At(0), 0)) : std::string();
  }

  // An order at the ask, its price asked on the quote connection, filled at
  // the back end: its trade is in the book and its trade push arrived.
  void Trade() {
    const std::string quote = Execute("查询行情", 5007, kQuoteSlot, {"D", "m2705"});
    const std::string ask = platform::FieldValue(quote, 18);
    ASSERT_FALSE(ask.empty()) << quote;
    const std::string answer =
        Execute("下单", 5011, kTradingSlot, {"D", "m2705", "0", "0", "0", "1", ask, "", "", "0", "0"});
    const std::string number = platform::FieldValue(answer, 5);
    ASSERT_EQ(platform::FieldValue(answer, 4), "Y") << answer;
    EXPECT_TRUE(WaitUntil([&] {
      const std::optional<simbackend::AccountView> book = server_->Book(kCustomer);
      return book && std::ranges::any_of(book->trades, [&](const auto& trade) { return trade.orderNumber == number; });
    })) << "order "
        << number << " was not filled";
    EXPECT_TRUE(TradePushArrived()) << "no trade push came through the proxy";
  }

  bool TradePushArrived() {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline) {
      const transport::RequestPtr item = transport_testing::NextResult();
      if (!item || !item->IsPush()) continue;
      for (std::uint32_t line = 0; line < transport::PushLineCount(*item); ++line)
        if (platform::FieldValue(transport::PushLineAt(*item, line), 4) == "15005") return true;
    }
    return false;
  }

  int FailedTries(int slot) {
    std::lock_guard lock(statesMutex_);
    return failedTries_[slot];
  }

  static bool BothConnected() {
    return OV_GetConnectionState(kTradingSlot) == OV_STATE_CONNECTED &&
           OV_GetConnectionState(kQuoteSlot) == OV_STATE_CONNECTED;
  }

  // The program log's texts so far, the log closed.
  static std::string ProgramLogText() {
    const std::string file = transport::TheProgramLog().FileName();
    transport::CloseProgramLog();
    std::string log;
    for (const std::string& text : logfile_testing::TextsReadBack(file)) log += text + "\n";
    return log;
  }

  platform_testing::ScopedProgramFolder programFolder_{"proxy-e2e"};
  client_testing::RecordingShell shell_;
  client_testing::ScopedShell installed_{shell_};
  simbackend::BackendData data_;
  std::unique_ptr<simbackend::Server> server_;
  std::unique_ptr<ProxyServer> proxy_;

 private:
  bool communicating_ = false;
  std::mutex statesMutex_;
  std::map<int, int> failedTries_;
};

TEST_P(ProxyEndToEnd, LogsInTradesAndReconnectsThroughTheProxy) {
  ASSERT_NO_FATAL_FAILURE(StartProxy());
  SetProxy(GetParam().type, proxy_->Port(), kProxyUser.password);
  std::string message;
  ASSERT_TRUE(LogIn(message)) << message;
  ASSERT_TRUE(LogInQuotes(message)) << message;
  ASSERT_NO_FATAL_FAILURE(Trade());

  // Both connections run through the proxy: killed, it takes them down, and
  // each try while it is down fails at the proxy, with the back end up.
  proxy_->Kill();
  ASSERT_TRUE(WaitUntil([&] { return FailedTries(kTradingSlot) > 0 && FailedTries(kQuoteSlot) > 0; }))
      << "a connection did not try again through the stopped proxy";
  EXPECT_FALSE(BothConnected());

  std::string error;
  ASSERT_TRUE(proxy_->Restart(error)) << error;
  ASSERT_TRUE(WaitUntil(BothConnected)) << "no reconnect through the proxy";
  ASSERT_NO_FATAL_FAILURE(Trade());

  const std::string log = ProgramLogText();
  const std::string via = "，经" + ProxyName(proxy_->Port());
  EXPECT_THAT(log, HasSubstr("连接0已连接到服务器127.0.0.1:" + std::to_string(server_->Port()) + via));
  EXPECT_THAT(log, HasSubstr("连接1已重连到服务器127.0.0.1:" + std::to_string(server_->Port()) + via));
  // Refused, or reset when the try met the dying proxy's listener.
  EXPECT_TRUE(HasLineWithBoth(log, ProxyName(proxy_->Port()), "失败")) << "no failed try names the proxy:\n" << log;
  EXPECT_EQ(log.find(kProxyUser.password), std::string::npos) << "the proxy's password is in the log:\n" << log;
}

TEST_P(ProxyEndToEnd, AStoppedProxyOrAWrongProxyPasswordFailsTheLoginWithItsMessage) {
  ASSERT_NO_FATAL_FAILURE(StartProxy());
  const std::uint16_t port = proxy_->Port();
  std::string message;
  if (GetParam().withUser) {
    SetProxy(GetParam().type, port, "not-" + kProxyUser.password);
    EXPECT_FALSE(LogIn(message));
    EXPECT_EQ(message, ProxyName(port) + "拒绝了用户验证（用户名或密码错误）！");
    EXPECT_EQ(transport::FindFreeSlot(), 0) << "no slot stays taken";
  }
  proxy_->Kill();
  SetProxy(GetParam().type, port, kProxyUser.password);
  EXPECT_FALSE(LogIn(message));
  EXPECT_THAT(message, HasSubstr("连接" + ProxyName(port) + "失败："));
  EXPECT_EQ(transport::FindFreeSlot(), 0);
  EXPECT_TRUE(server_->Requests().empty()) << "no log-in reached the back end";
  EXPECT_EQ(ProgramLogText().find(kProxyUser.password), std::string::npos) << "the proxy's password is in the log";
}

INSTANTIATE_TEST_SUITE_P(EachKind, ProxyEndToEnd, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<ProxyKind>& kind) { return std::string(kind.param.name); });

}  // namespace
