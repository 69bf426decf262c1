/*
 * Opens a tunnel to a target host and port through a SOCKS4, SOCKS5 or HTTP CONNECT proxy, over a
 * socket the caller has already connected to the proxy. Open first checks the proxy settings, then
 * builds one Exchange over the descriptor and deadline and runs the handshake that matches the
 * protocol. Exchange does non-blocking whole writes and exact reads, polling until the shared
 * deadline, and keeps the first failure it meets for TakeOutcome. Each step returns an Outcome: a
 * default one when the tunnel is open, otherwise a Failure kind with a message that names the
 * proxy and shows host names escaped.
 */
#include "proxy_tunnel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/system_error.h"

namespace proxy_tunnel {
namespace {

using std::chrono::milliseconds;

// A proxy's answer header longer than this is not a proxy's answer.
constexpr std::size_t kMaxHttpHeader = 16 * 1024;
// SOCKS5 carries user, password and host name with a one-byte length.
constexpr std::size_t kMaxSocksText = 255;

// SOCKS4 command and reply codes; the reply code is byte 1 of the 8-byte answer.
constexpr std::uint8_t kSocks4Version = 4;
constexpr std::uint8_t kSocks4Connect = 1;
constexpr std::uint8_t kSocks4Granted = 90;
constexpr std::uint8_t kSocks4IdentUnreachable = 92;
constexpr std::uint8_t kSocks4IdentMismatch = 93;

// SOCKS5 version, authentication method codes and address types, with the version of the
// user/password sub-negotiation.
constexpr std::uint8_t kSocks5Version = 5;
constexpr std::uint8_t kSocks5NoAuthentication = 0;
constexpr std::uint8_t kSocks5UserPassword = 2;
constexpr std::uint8_t kSocks5NoAcceptableMethod = 0xFF;
constexpr std::uint8_t kUserPasswordVersion = 1;
constexpr std::uint8_t kSocks5Connect = 1;
constexpr std::uint8_t kSocks5Succeeded = 0;
constexpr std::uint8_t kAddressIpv4 = 1;
constexpr std::uint8_t kAddressName = 3;
constexpr std::uint8_t kAddressIpv6 = 4;

// Protocol names used in messages; an empty name for a value outside the enum.
const char* ProtocolName(Protocol protocol) {
  switch (protocol) {
    case Protocol::kSocks4: return "SOCKS4";
    case Protocol::kSocks5: return "SOCKS5";
    case Protocol::kHttpConnect: return "HTTP";
  }
  return "";
}

// A failed Outcome with no system error text; only Exchange::Broken fills that in.
Outcome Fail(Failure failure, std::string message) { return {failure, std::move(message), ""}; }

// Host names come from the user's settings and may hold any bytes: the
// messages show them escaped.
std::string Target(std::string_view host, std::uint16_t port) {
  // The host is escaped and cut to kShownHostBytes before formatting, e.g. "example.org:1080".
  return platform::Format("%s:%u", platform::VisibleText(host, proxy_tunnel::kShownHostBytes).c_str(), port);
}

// The socket's side of the talk: whole writes and exact reads within the
// deadline, each failure told as the proxy's.
class Exchange {
 public:
  // The proxy is held by reference, so it must outlive the Exchange; Open keeps both within one
  // call.
  Exchange(int descriptor, const Proxy& proxy, Deadline deadline)
      : descriptor_(descriptor), proxy_(proxy), deadline_(deadline) {}

  // Sends every byte or fails. MSG_DONTWAIT keeps each send from blocking, so all waiting goes
  // through WaitFor and its deadline; MSG_NOSIGNAL turns a closed peer into an EPIPE error instead
  // of a signal. EAGAIN and EINTR both wait for the socket to become writable again.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(sent));
      } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        if (!WaitFor(POLLOUT)) return false;
      } else {
        return Broken(errno);
      }
    }
    return true;
  }

  // Reads exactly `count` bytes, polling before each recv. A zero-byte read means the proxy closed
  // the connection, which is reported as kBroken.
  bool Receive(void* buffer, std::size_t count) {
    auto* bytes = static_cast<char*>(buffer);
    while (count > 0) {
      if (!WaitFor(POLLIN)) return false;
      const ssize_t received = ::recv(descriptor_, bytes, count, MSG_DONTWAIT);
      if (received > 0) {
        bytes += received;
        count -= static_cast<std::size_t>(received);
      } else if (received == 0) {
        return Stop(Failure::kBroken, Describe(proxy_) + "断开了连接！");
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return Broken(errno);
      }
    }
    return true;
  }

  // Reads an HTTP answer header up to and with its empty line, byte by byte
  // so that nothing of the tunnel's own bytes is taken.
  bool ReceiveHeader(std::string& header) {
    header.clear();
    while (!header.ends_with("\r\n\r\n")) {
      // The limit is checked before each byte, so a header that reaches 16384 bytes without its
      // empty line is refused.
      if (header.size() >= kMaxHttpHeader)
        return Stop(Failure::kBroken, Describe(proxy_) + "的应答头超长，不是代理服务器的应答！");
      char byte = 0;
      if (!Receive(&byte, 1)) return false;
      header.push_back(byte);
    }
    return true;
  }

  // Records why the talk ends; false, for the caller to return.
  bool Stop(Failure failure, std::string message) {
    // Overwrites any earlier outcome; returns false so that callers can write `return Stop(...)`.
    outcome_ = Fail(failure, std::move(message));
    return false;
  }

  // Moves the outcome out, so it is taken once per failure.
  Outcome TakeOutcome() { return std::move(outcome_); }

 private:
  // The remaining time is worked out again on each round, so EINTR retries never stretch the
  // deadline. Rounding up means 0.4 ms left polls for 1 ms and not 0. Each poll lasts at most 60
  // s, which fits an int; after a poll that times out, the next round finds the deadline passed
  // and stops.
  bool WaitFor(short events) {
    for (;;) {
      const auto left = std::chrono::ceil<milliseconds>(deadline_ - std::chrono::steady_clock::now());
      if (left <= milliseconds{0}) return Stop(Failure::kBroken, Describe(proxy_) + "没有及时应答！");
      pollfd entry{.fd = descriptor_, .events = events, .revents = 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(std::min<milliseconds::rep>(left.count(), 60000)));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return Broken(errno);
    }
  }

  // The user's message carries the error text, and the log text goes into systemText; callers pass
  // errno straight away, before anything else can change it.
  bool Broken(int error) {
    Stop(Failure::kBroken,
         platform::Format("与%s通讯失败：%s", Describe(proxy_).c_str(), platform::SystemErrorText(error).c_str()));
    outcome_.systemText = platform::SystemErrorLogText(error);
    return false;
  }

  const int descriptor_;
  const Proxy& proxy_;
  const Deadline deadline_;
  Outcome outcome_;
};

// With authentication on, the proxy refused the user or password; with it off, the message tells
// the user to turn on user authentication in the proxy settings and fill in user and password.
std::string LoginRefusedText(const Proxy& proxy) {
  return proxy.authenticate ? Describe(proxy) + "拒绝了用户验证（用户名或密码错误）！"
                            : Describe(proxy) + "要求验证用户，请在代理设置中选中“验证用户”并填写用户和密码！";
}

// The proxy was reached but could not, or would not, connect to the server.
Outcome TargetRefused(const Proxy& proxy, std::string_view host, std::uint16_t port, const std::string& reason) {
  return Fail(Failure::kTargetRefused, platform::Format("%s无法连接服务器%s：%s", Describe(proxy).c_str(),
                                                        Target(host, port).c_str(), reason.c_str()));
}

// Network byte order, high byte first: port 5001 (0x1389) gives the bytes 0x13 0x89.
void AppendPort(std::string& bytes, std::uint16_t port) {
  bytes.push_back(static_cast<char>(port >> 8));
  bytes.push_back(static_cast<char>(port & 0xFF));
}

// SOCKS4 carries an IPv4 address only: the host's, looked up here.
bool Ipv4Of(std::string_view host, in_addr& address, std::string& reason) {
  const std::string name(host);
  if (::inet_pton(AF_INET, name.c_str(), &address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
  if (lookup != 0) {
    reason = platform::Format("找不到服务器%s的IPv4地址（地址无法解析）",
                              platform::VisibleText(name, proxy_tunnel::kShownHostBytes).c_str());
    return false;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

// The request is version, command, port in two bytes, the four IPv4 address bytes (already in
// network order), the user id and a closing zero byte. The 8-byte answer carries its code in byte
// 1.
Outcome OpenSocks4(Exchange& exchange, const Proxy& proxy, std::string_view host, std::uint16_t port) {
  in_addr address{};
  std::string reason;
  if (!Ipv4Of(host, address, reason)) return TargetRefused(proxy, host, port, reason);
  std::string request{static_cast<char>(kSocks4Version), static_cast<char>(kSocks4Connect)};
  AppendPort(request, port);
  request.append(reinterpret_cast<const char*>(&address.s_addr), sizeof address.s_addr);
  request.append(proxy.user);
  request.push_back('\0');
  std::array<std::uint8_t, 8> reply{};
  if (!exchange.Send(request) || !exchange.Receive(reply.data(), reply.size())) return exchange.TakeOutcome();
  switch (reply[1]) {
    case kSocks4Granted: return {};
    case kSocks4IdentUnreachable:
      return Fail(Failure::kLoginRefused, Describe(proxy) + "拒绝了请求：无法向本机的identd核实用户！");
    case kSocks4IdentMismatch:
      return Fail(Failure::kLoginRefused, Describe(proxy) + "拒绝了请求：用户与identd报告的不符！");
    default: return TargetRefused(proxy, host, port, platform::Format("请求被拒绝或连接失败（应答码%u）", reply[1]));
  }
}

// Texts for the SOCKS5 reply codes 1 to 8; any other code is shown as its number.
std::string Socks5ReplyText(std::uint8_t code) {
  switch (code) {
    case 1: return "代理服务器内部错误";
    case 2: return "代理服务器的规则不允许该连接";
    case 3: return "网络不可达";
    case 4: return "主机不可达";
    case 5: return "连接被拒绝";
    case 6: return "连接超时";
    case 7: return "代理服务器不支持该命令";
    case 8: return "代理服务器不支持该地址类型";
    default: return platform::Format("应答码%u", code);
  }
}

// The RFC 1929 sub-negotiation: user and password, each with its length.
Outcome LogInSocks5(Exchange& exchange, const Proxy& proxy) {
  // Each length is one byte; Check has already limited user and password to 255 bytes for SOCKS5,
  // so the casts do not wrap.
  std::string request{static_cast<char>(kUserPasswordVersion), static_cast<char>(proxy.user.size())};
  request.append(proxy.user);
  request.push_back(static_cast<char>(proxy.password.size()));
  request.append(proxy.password);
  std::array<std::uint8_t, 2> reply{};
  if (!exchange.Send(request) || !exchange.Receive(reply.data(), reply.size())) return exchange.TakeOutcome();
  if (reply[1] != 0) return Fail(Failure::kLoginRefused, LoginRefusedText(proxy));
  return {};
}

// The target as SOCKS5 addresses it: an address literal as such, a name for
// the proxy to look up.
std::string Socks5Address(std::string_view host) {
  // Address type 1 with 4 bytes, type 4 with 16 bytes, or type 3 with a length byte and the name;
  // OpenSocks5 has already refused names over 255 bytes.
  const std::string name(host);
  std::array<unsigned char, 16> address{};
  if (::inet_pton(AF_INET, name.c_str(), address.data()) == 1)
    return std::string{static_cast<char>(kAddressIpv4)} + std::string(reinterpret_cast<const char*>(address.data()), 4);
  if (::inet_pton(AF_INET6, name.c_str(), address.data()) == 1)
    return std::string{static_cast<char>(kAddressIpv6)} +
           std::string(reinterpret_cast<const char*>(address.data()), 16);
  return std::string{static_cast<char>(kAddressName), static_cast<char>(name.size())} + name;
}

// The bound address that closes a SOCKS5 answer: read and dropped.
bool SkipBoundAddress(Exchange& exchange, std::uint8_t type, const Proxy& proxy) {
  // The address is followed by two port bytes, hence length + 2. The buffer of 257 bytes holds the
  // largest case, a 255-byte name plus its port.
  std::size_t length = 0;
  switch (type) {
    case kAddressIpv4: length = 4; break;
    case kAddressIpv6: length = 16; break;
    case kAddressName: {
      std::uint8_t nameLength = 0;
      if (!exchange.Receive(&nameLength, 1)) return false;
      length = nameLength;
      break;
    }
    default: return exchange.Stop(Failure::kBroken, Describe(proxy) + "的应答格式错误！");
  }
  std::array<char, kMaxSocksText + 2> skipped{};
  return exchange.Receive(skipped.data(), length + 2);
}

Outcome OpenSocks5(Exchange& exchange, const Proxy& proxy, std::string_view host, std::uint16_t port) {
  // Refused before any byte is sent, since the name must fit the one-byte length of Socks5Address.
  if (host.size() > kMaxSocksText) return TargetRefused(proxy, host, port, "服务器名称超过255字节");
  std::string greeting{static_cast<char>(kSocks5Version)};
  // Version, the number of methods, then the methods: 05 02 02 00 offers user/password and no
  // authentication; 05 01 00 offers only no authentication.
  if (proxy.authenticate)
    greeting += {2, static_cast<char>(kSocks5UserPassword), static_cast<char>(kSocks5NoAuthentication)};
  else
    greeting += {1, static_cast<char>(kSocks5NoAuthentication)};
  std::array<std::uint8_t, 2> chosen{};
  if (!exchange.Send(greeting) || !exchange.Receive(chosen.data(), chosen.size())) return exchange.TakeOutcome();
  if (chosen[0] != kSocks5Version) return Fail(Failure::kBroken, Describe(proxy) + "不是SOCKS5代理服务器！");
  if (chosen[1] == kSocks5NoAcceptableMethod) return Fail(Failure::kLoginRefused, LoginRefusedText(proxy));
  // The sub-negotiation runs only when the proxy picked user/password and it was offered. Any
  // other choice except no authentication fails, user/password included when it was not offered.
  if (chosen[1] == kSocks5UserPassword && proxy.authenticate) {
    if (Outcome login = LogInSocks5(exchange, proxy); !login.Opened()) return login;
  } else if (chosen[1] != kSocks5NoAuthentication) {
    return Fail(Failure::kBroken, platform::Format("%s选择了未提供的验证方式%u！", Describe(proxy).c_str(), chosen[1]));
  }

  // Version, CONNECT and the reserved zero byte, followed by the address and the port.
  std::string request{static_cast<char>(kSocks5Version), static_cast<char>(kSocks5Connect), 0};
  request += Socks5Address(host);
  AppendPort(request, port);
  // Version, reply code, reserved byte and address type; the bound address that follows is read
  // away so that the next byte on the socket belongs to the tunnel.
  std::array<std::uint8_t, 4> reply{};
  if (!exchange.Send(request) || !exchange.Receive(reply.data(), reply.size())) return exchange.TakeOutcome();
  if (reply[0] != kSocks5Version) return Fail(Failure::kBroken, Describe(proxy) + "的应答格式错误！");
  if (reply[1] != kSocks5Succeeded) return TargetRefused(proxy, host, port, Socks5ReplyText(reply[1]));
  if (!SkipBoundAddress(exchange, reply[3], proxy)) return exchange.TakeOutcome();
  return {};
}

// Each 3-byte group becomes 24 bits and four 6-bit digits. A final group of `count` bytes gives
// count + 1 digits padded with '=': "ab" (count 2) gives three digits and one '='.
std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) text.push_back(k <= count ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=');
  }
  return text;
}

// The status line's code and its reason phrase (printable ASCII only, cut
// short); nothing when the line is no HTTP status line.
bool ParseStatusLine(std::string_view header, int& code, std::string& phrase) {
  // The code must be the three digits right after the first space. For "HTTP/1.1 407 Proxy
  // Authentication Required", code is 407 and the phrase keeps the printable ASCII bytes after the
  // code, at most 64.
  const std::string_view line = header.substr(0, header.find("\r\n"));
  if (!line.starts_with("HTTP/")) return false;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return false;
  code = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
    code = code * 10 + (line[i] - '0');
  }
  phrase.clear();
  for (const char c : line.substr(space + 4)) {
    if (c >= 0x20 && c < 0x7F && phrase.size() < 64) phrase.push_back(c);
  }
  return true;
}

Outcome OpenHttp(Exchange& exchange, const Proxy& proxy, std::string_view host, std::uint16_t port) {
  const std::string name(host);
  in6_addr ipv6{};
  // An IPv6 literal is bracketed in the authority: "::1" on port 443 gives "[::1]:443".
  const std::string authority =
      ::inet_pton(AF_INET6, name.c_str(), &ipv6) == 1 ? Target("[" + name + "]", port) : Target(host, port);
  std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  // Basic credentials: "user:password" in Base64.
  if (proxy.authenticate) request += "Proxy-Authorization: Basic " + Base64(proxy.user + ":" + proxy.password) + "\r\n";
  request += "\r\n";
  std::string header;
  // The header is read byte by byte, up to its empty line, so the bytes after it stay on the
  // socket for the tunnel.
  if (!exchange.Send(request) || !exchange.ReceiveHeader(header)) return exchange.TakeOutcome();
  int code = 0;
  std::string phrase;
  if (!ParseStatusLine(header, code, phrase)) return Fail(Failure::kBroken, Describe(proxy) + "不是HTTP代理服务器！");
  // Any 2xx status opens the tunnel.
  if (code >= 200 && code < 300) return {};
  // 407 asks for the user; some proxies answer wrong credentials with 401.
  if (code == 407 || code == 401) return Fail(Failure::kLoginRefused, LoginRefusedText(proxy));
  return TargetRefused(proxy, host, port, platform::Format("HTTP %d %s", code, phrase.c_str()));
}

}  // namespace

// The protocol name followed by the escaped proxy host and port, used at the start of every
// message.
std::string Describe(const Proxy& proxy) {
  return platform::Format("%s代理服务器%s", ProtocolName(proxy.protocol), Target(proxy.host, proxy.port).c_str());
}

// For callers whose connect to the proxy itself failed; the reason is formatted by its length, so
// it need not end in a zero byte.
Outcome Unreachable(const Proxy& proxy, std::string_view reason) {
  return Fail(Failure::kUnreachable, platform::Format("无法连接%s：%.*s", Describe(proxy).c_str(),
                                                      static_cast<int>(reason.size()), reason.data()));
}

// Settings checked before any byte is sent: an empty host or a port of 0 is kUnreachable, and
// authentication without a user is kLoginRefused. Only SOCKS5 limits user and password to 255
// bytes, because of its one-byte lengths.
Outcome Check(const Proxy& proxy) {
  const char* name = ProtocolName(proxy.protocol);
  if (proxy.host.empty()) return Fail(Failure::kUnreachable, platform::Format("%s代理服务器地址为空！", name));
  if (proxy.port == 0) return Fail(Failure::kUnreachable, platform::Format("%s代理服务器端口为0！", name));
  if (proxy.authenticate && proxy.user.empty())
    return Fail(Failure::kLoginRefused, Describe(proxy) + "设置为验证用户，但没有填写用户！");
  if (proxy.protocol == Protocol::kSocks5 && proxy.authenticate &&
      (proxy.user.size() > kMaxSocksText || proxy.password.size() > kMaxSocksText))
    return Fail(Failure::kLoginRefused, Describe(proxy) + "的用户或密码超过255字节！");
  return {};
}

// The descriptor must already be connected to the proxy: the first handshake bytes go out on it at
// once.
Outcome Open(int descriptor, const Proxy& proxy, std::string_view targetHost, std::uint16_t targetPort,
             Deadline deadline) {
  if (Outcome checked = Check(proxy); !checked.Opened()) return checked;
  Exchange exchange(descriptor, proxy, deadline);
  switch (proxy.protocol) {
    case Protocol::kSocks4: return OpenSocks4(exchange, proxy, targetHost, targetPort);
    case Protocol::kSocks5: return OpenSocks5(exchange, proxy, targetHost, targetPort);
    case Protocol::kHttpConnect: return OpenHttp(exchange, proxy, targetHost, targetPort);
  }
  // Reached only for a protocol value outside the enum, which returns the default Outcome.
  return {};
}

}  // namespace proxy_tunnel
