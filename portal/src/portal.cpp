/*
 * Keeps the library's single set of settings and its table of connections by number, both under
 * one mutex that is taken only to look up or change the table, never while a connection connects,
 * waits or closes. Connect checks the connect block and enters a new Connection into the table. It
 * then opens it outside the lock, and takes it out again when opening fails or throws. Stop and
 * Disconnect first take connections out of the table and then close them unlocked, and both refuse
 * to run on a reader thread. The other calls look a connection up and hold it by shared pointer
 * for the call, so a concurrent disconnect does not destroy it under them.
 */
#include "portal.h"

#include <utility>

#include "platform/format.h"

namespace portal {
namespace {

// The proxy kinds of the connect block: 0 none, 1 SOCKS4, 2 and 3 SOCKS5,
// 4 and 5 HTTP; the second of each pair verifies the user.
enum ProxyKind : std::int32_t {
  kNoProxy = 0,
  kSocks4 = 1,
  kSocks5 = 2,
  kSocks5VerifyingUser = 3,
  kHttp = 4,
  kHttpVerifyingUser = 5,
};

// Reads the proxy members of a connect block: nothing in `proxy` for kind 0;
// false with the reason in `text` when they are unusable.
bool ReadProxy(const OV_ConnectBlock& block, std::optional<proxy_tunnel::Proxy>& proxy, std::string& text) {
  using proxy_tunnel::Protocol;
  const std::int32_t kind = orvanet::GetI32(block.proxyKind);
  proxy.reset();
  if (kind == kNoProxy) return true;
  if (kind < kSocks4 || kind > kHttpVerifyingUser) {
    text = platform::Format("不支持的代理类型%d！", kind);
    return false;
  }
  const std::optional<std::string_view> host = orvanet::GetText(block.proxyHost);
  const std::optional<std::string_view> user = orvanet::GetText(block.proxyUser);
  const std::optional<std::string_view> password = orvanet::GetText(block.proxyPassword);
  // User and password are read even for kinds that do not verify the user, so they must still be
  // readable; one reason covers all three fields.
  if (!host || !user || !password) {
    text = "代理服务器的地址、用户或密码超长！";
    return false;
  }
  // After the range check, the second branch's kind <= 3 can only be 2 or 3; e.g. kind 5 yields
  // HTTP CONNECT with authenticate set, and kind 2 yields SOCKS5 without it.
  proxy = proxy_tunnel::Proxy{
      .protocol = kind == kSocks4                ? Protocol::kSocks4
                  : kind <= kSocks5VerifyingUser ? Protocol::kSocks5
                                                 : Protocol::kHttpConnect,
      .host = std::string(*host),
      .port = orvanet::GetU16(block.proxyPort),
      .authenticate = kind == kSocks5VerifyingUser || kind == kHttpVerifyingUser,
      .user = std::string(*user),
      .password = std::string(*password),
  };
  // The assembled proxy is judged as a whole by proxy_tunnel::Check, and only its message is
  // passed on.
  const proxy_tunnel::Outcome checked = proxy_tunnel::Check(*proxy);
  if (!checked.Opened()) text = checked.message;
  return checked.Opened();
}

// Reads the server, the login text and the proxy from a connect block;
// false with the reason in `text` when one of them is unusable.
bool ReadConnectBlock(const OV_ConnectBlock& block, ServerAddress& server, std::string& loginText,
                      std::optional<proxy_tunnel::Proxy>& proxy, std::string& text) {
  // Login text comes first, and an unreadable login and an empty one get different reasons.
  const std::optional<std::string_view> login = orvanet::GetText(block.loginText);
  if (!login || login->empty()) {
    text = login ? "登录请求为空！" : "登录请求超长！";
    return false;
  }
  // The proxy is read before the server, so a bad proxy is reported even when the server fields
  // are also wrong.
  if (!ReadProxy(block, proxy, text)) return false;
  const std::optional<std::string_view> host = orvanet::GetText(block.serverAddress);
  if (!host || host->empty()) {
    text = "服务器地址为空！";
    return false;
  }
  // The signed value is read as unsigned so that one comparison rejects both ends: -1 becomes
  // 4294967295, which is above 65535 and is reported as that number, and 0 is rejected separately.
  const auto port = static_cast<std::uint32_t>(orvanet::GetI32(block.serverPort));
  if (port == 0 || port > 65535) {
    text = platform::Format("服务器端口%u无效！", port);
    return false;
  }
  server = ServerAddress{std::string(*host), static_cast<std::uint16_t>(port)};
  loginText.assign(*login);
  return true;
}

}  // namespace

Portal& Portal::Instance() {
  // The function-local static is built on first use, safely even when several threads call at
  // once, and destroyed at exit, where the destructor stops whatever is still running.
  static Portal instance;
  return instance;
}

Portal::~Portal() { Stop(); }

bool Portal::Start(const Settings& settings, std::string& message) {
  // Values are checked before the lock; a retry pause of 0 passes, and only a negative one fails.
  if (settings.reconnectAttempts < 0 || settings.answerTimeout.count() <= 0 || settings.connectTimeout.count() <= 0 ||
      settings.retryPause.count() < 0) {
    message = "通讯库启动参数无效！";
    return false;
  }
  std::lock_guard lock(mutex_);
  // Stored settings are what mark the library as started; a second Start without a Stop is refused
  // and keeps the first settings.
  if (settings_) {
    message = "通讯库已经启动！";
    return false;
  }
  settings_ = std::make_shared<const Settings>(settings);
  return true;
}

bool Portal::Stop() {
  // Close joins the reader thread, so when called from inside a callback this would wait for
  // itself.
  if (Connection::OnReaderThread()) return false;
  std::map<int, std::shared_ptr<Connection>> closing;
  {
    std::lock_guard lock(mutex_);
    if (!settings_) return false;
    // The table is emptied and the settings dropped under the lock, then each connection is closed
    // outside it: Close waits for callbacks to return, and a callback calling back into the
    // library, for instance for a state, would block on mutex_ if it were still held.
    closing.swap(connections_);
    settings_.reset();
  }
  for (auto& [number, connection] : closing) connection->Close();
  return true;
}

bool Portal::Connect(OV_ConnectBlock& block, std::string& text) {
  // The number comes from the block and is written back to it, unchanged, only on success.
  const std::int32_t number = orvanet::GetI32(block.connection);
  ServerAddress server;
  std::string loginText;
  std::optional<proxy_tunnel::Proxy> proxy;
  std::shared_ptr<Connection> connection;
  std::shared_ptr<const Settings> settings;
  {
    std::lock_guard lock(mutex_);
    if (!settings_) {
      text = "通讯库尚未启动！";
      return false;
    }
    // Valid numbers run from 0 to OV_MAX_CONNECTIONS - 1.
    if (number < 0 || number >= OV_MAX_CONNECTIONS) {
      text = platform::Format("连接号%d无效！", number);
      return false;
    }
    if (connections_.contains(number)) {
      text = platform::Format("连接号%d已经建立连接！", number);
      return false;
    }
    if (!ReadConnectBlock(block, server, loginText, proxy, text)) return false;
    settings = settings_;
    // Taken before connecting, so that the number is not opened twice at once
    // and a disconnect or stop meanwhile ends the attempt.
    connection = std::make_shared<Connection>(number, settings, server, std::move(loginText), std::move(proxy));
    connections_.emplace(number, connection);
  }
  bool opened = false;
  try {
    // Opened without the lock, since it connects and waits for the login answer; an exception
    // frees the number and is rethrown for the exported function to turn into a failure.
    opened = connection->Open(text);
  } catch (...) {
    Forget(number, connection);
    throw;
  }
  // The reason stays in `text` for the caller and is also logged together with the route that
  // failed.
  if (!opened) {
    settings->Log(kLogConnection,
                  platform::Format("连接%d连接%s失败：%s", number, connection->Route(server).c_str(), text.c_str()));
    Forget(number, connection);
    return false;
  }
  settings->Log(kLogConnection, platform::Format("连接%d已连接到%s。", number, connection->Route(server).c_str()));
  orvanet::SetI32(block.connection, number);
  return true;
}

bool Portal::Disconnect(int number) {
  // Same reason as in Stop: Close would join the calling reader thread.
  if (Connection::OnReaderThread()) return false;
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    const auto found = connections_.find(number);
    if (found == connections_.end()) return false;
    // Taken out of the table before Close, so new calls no longer find it, while calls already
    // holding it see their waiting sends finished by Close.
    connection = std::move(found->second);
    connections_.erase(found);
  }
  connection->Close();
  return true;
}

int Portal::State(int number) const {
  const std::shared_ptr<Connection> connection = Find(number);
  // A number with no connection reads as disconnected rather than as an error.
  return connection ? connection->State() : OV_STATE_DISCONNECTED;
}

bool Portal::SetLoginText(int number, std::string text) {
  const std::shared_ptr<Connection> connection = Find(number);
  // Only the text for later reconnects changes; the session already open is not logged in again.
  if (connection) connection->SetLoginText(std::move(text));
  return connection != nullptr;
}

bool Portal::Send(int number, int function, platform::Event* abort, std::string_view request, std::string& text) {
  const std::shared_ptr<Connection> connection = FindConnected(number, text);
  return connection && connection->Call(function, abort, request, text);
}

std::optional<std::uint32_t> Portal::SendOnly(int number, int function, platform::Event* abort,
                                              std::string_view request, std::string& text) {
  const std::shared_ptr<Connection> connection = FindConnected(number, text);
  return connection ? connection->Send(function, abort, request, text) : std::nullopt;
}

bool Portal::SendOnlyMany(int number, int function, platform::Event* abort, std::span<const std::string_view> requests,
                          std::vector<std::uint32_t>& sequences, std::string& text) {
  const std::shared_ptr<Connection> connection = FindConnected(number, text);
  return connection && connection->SendMany(function, abort, requests, sequences, text);
}

bool Portal::Receive(int number, std::uint32_t sequence, platform::Event* abort, std::string& text) {
  const std::shared_ptr<Connection> connection = FindConnected(number, text);
  return connection && connection->Receive(sequence, abort, text);
}

bool Portal::Abandon(int number, std::uint32_t sequence) {
  // Uses Find rather than FindConnected, because there is no text to put a reason in.
  const std::shared_ptr<Connection> connection = Find(number);
  return connection && connection->Abandon(sequence);
}

void Portal::Forget(int number, const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  // A stop or disconnect meanwhile may have taken the number already.
  if (const auto found = connections_.find(number); found != connections_.end() && found->second == connection)
    connections_.erase(found);
}

std::shared_ptr<Connection> Portal::FindConnected(int number, std::string& text) const {
  std::shared_ptr<Connection> connection = Find(number);
  // Only the not-connected reason is set here; when a connection is found, `text` is left for the
  // call to fill.
  if (!connection) text = platform::Format("连接号%d没有建立连接！", number);
  return connection;
}

std::shared_ptr<Connection> Portal::Find(int number) const {
  std::lock_guard lock(mutex_);
  const auto found = connections_.find(number);
  return found == connections_.end() ? nullptr : found->second;
}

}  // namespace portal
