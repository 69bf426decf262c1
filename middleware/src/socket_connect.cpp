/*
 * Opens a TCP connection to the first usable server of a connect record, either directly or
 * through a SOCKS5 tunnel, and reports the socket with an error code and a trace message.
 * ConnectToFirstServer picks the path by proxy mode. Directly, it tries each server place in order
 * through ConnectToHost, which resolves the name to IPv4 addresses and connects each one with a
 * non-blocking connect bounded by the time-out. Through a proxy, it checks the proxy description,
 * then for each place opens a fresh socket to the proxy and asks proxy_tunnel to open the tunnel
 * on it. The caller owns the returned descriptor.
 */
#include "socket_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "proxy_tunnel.h"

namespace halvost {
namespace {

enum ProxyMode : std::int32_t { kNoProxy = 0, kProxyWithoutUser = 2, kProxyWithUser = 3 };

// A text of the record, which need not be NUL-terminated within its field.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // Scanning stops at N, so a 20-byte host field filled without a terminator gives all 20 bytes
  // instead of reading past the field.
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

// False with errno set (ETIMEDOUT when the time ran out).
bool WaitConnected(int fd, std::chrono::milliseconds timeout) {
  pollfd polled{fd, POLLOUT, 0};
  int ready;
  do {
    // After EINTR the poll is retried with the full time-out again, not with what was left of it.
    ready = ::poll(&polled, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) errno = ETIMEDOUT;
  if (ready <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // Being writable does not mean the connect worked: SO_ERROR holds its outcome, such as
  // ECONNREFUSED, which becomes errno.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  errno = error;
  return error == 0;
}

// The connected socket, or -1 with errno telling why.
int ConnectTo(const addrinfo& address, std::chrono::milliseconds timeout) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const bool connected =
      ::connect(fd, address.ai_addr, address.ai_addrlen) == 0 || (errno == EINPROGRESS && WaitConnected(fd, timeout));
  if (!connected) {
    // close may change errno, so the connect error is saved and restored for the caller's reason
    // text.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, flags);
  const int noDelay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  return fd;
}

// The connected socket, or -1 with the reason in `reason`.
int ConnectToHost(const std::string& host, std::int32_t port, std::chrono::milliseconds timeout, std::string& reason) {
  // An empty host or a port outside 1..65535 fails without a lookup; a port of 0 marks an unused
  // place.
  if (host.empty() || port <= 0 || port > 65535) {
    reason = "地址或端口无效";
    return -1;
  }
  addrinfo hints{};
  // Only IPv4 addresses are looked up. Each one is tried in turn until one connects, and the
  // reason kept is the last failure's.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); lookup != 0) {
    reason = ::gai_strerror(lookup);
    return -1;
  }
  int fd = -1;
  for (const addrinfo* address = found; address && fd < 0; address = address->ai_next) {
    fd = ConnectTo(*address, timeout);
    if (fd < 0) reason = std::system_category().message(errno);
  }
  ::freeaddrinfo(found);
  return fd;
}

std::optional<proxy_tunnel::Proxy> ProxyOf(const HalvostConnectRecord& record) {
  if (record.proxyMode != kProxyWithoutUser && record.proxyMode != kProxyWithUser) return std::nullopt;
  // An out-of-range proxy port becomes 0 instead of being cut to 16 bits, where 70000 would wrap
  // to 4464.
  const std::int32_t port = record.proxyPort > 0 && record.proxyPort <= 65535 ? record.proxyPort : 0;
  return proxy_tunnel::Proxy{.protocol = proxy_tunnel::Protocol::kSocks5,
                             .host = FieldText(record.proxyHost),
                             .port = static_cast<std::uint16_t>(port),
                             .authenticate = record.proxyMode == kProxyWithUser,
                             .user = FieldText(record.proxyUser),
                             .password = FieldText(record.proxyPassword)};
}

int ErrorOf(proxy_tunnel::Failure failure) {
  switch (failure) {
    case proxy_tunnel::Failure::kNone: return kHalvostOk;
    case proxy_tunnel::Failure::kLoginRefused: return kHalvostProxyRefusedUser;
    case proxy_tunnel::Failure::kTargetRefused: return kHalvostProxyRefusedServer;
    // A proxy that cannot be reached or that broke the exchange maps to the general proxy failure.
    case proxy_tunnel::Failure::kUnreachable:
    case proxy_tunnel::Failure::kBroken: break;
  }
  return kHalvostProxyFailed;
}

OpenedSocket ThroughProxy(const HalvostConnectRecord& record, const proxy_tunnel::Proxy& proxy,
                          std::chrono::milliseconds timeout) {
  OpenedSocket opened;
  if (proxy_tunnel::Outcome checked = proxy_tunnel::Check(proxy); !checked.Opened())
    return {-1, ErrorOf(checked.failure), std::move(checked.message)};
  for (const HalvostServerPlace& place : record.servers) {
    const std::string host = FieldText(place.host);
    if (host.empty() || place.port <= 0 || place.port > 65535) continue;
    std::string reason;
    // Each server place gets a fresh connection to the proxy, because a SOCKS5 tunnel carries one
    // target.
    const int fd = ConnectToHost(proxy.host, proxy.port, timeout, reason);
    // Failing to reach the proxy itself ends the search, since every other place would go through
    // the same proxy.
    if (fd < 0) return {-1, kHalvostProxyFailed, proxy_tunnel::Unreachable(proxy, reason).message};
    proxy_tunnel::Outcome tunnel = proxy_tunnel::Open(fd, proxy, host, static_cast<std::uint16_t>(place.port),
                                                      std::chrono::steady_clock::now() + timeout);
    if (tunnel.Opened()) return {fd, kHalvostOk, {}};
    ::close(fd);
    opened = {-1, ErrorOf(tunnel.failure), std::move(tunnel.message)};
    // Only a refused target moves on to the next place. A refused login or a broken proxy would
    // fail the same way for each place, so the loop stops with that error.
    if (tunnel.failure != proxy_tunnel::Failure::kTargetRefused) break;
  }
  return opened;
}

}  // namespace

OpenedSocket ConnectToFirstServer(const HalvostConnectRecord& record, std::chrono::milliseconds timeout) {
  if (record.proxyMode != kNoProxy) {
    const std::optional<proxy_tunnel::Proxy> proxy = ProxyOf(record);
    // Proxy modes other than 0, 2 and 3, such as 1, are a bad argument and not a connect failure.
    if (!proxy) return {-1, kHalvostBadArgument, "代理方式" + std::to_string(record.proxyMode) + "无效"};
    return ThroughProxy(record, *proxy, timeout);
  }
  for (const HalvostServerPlace& place : record.servers) {
    std::string reason;
    // Unusable places fail inside ConnectToHost and are passed over; the reason each server failed
    // is not kept.
    if (const int fd = ConnectToHost(FieldText(place.host), place.port, timeout, reason); fd >= 0)
      return {fd, kHalvostOk, {}};
  }
  return {};
}

}  // namespace halvost
