// A tunnel through a proxy server: on a socket connected to the proxy, asks
// it to connect on to a back end (SOCKS4, SOCKS5 with or without user and
// password, HTTP CONNECT with or without Basic authentication). Once the
// tunnel stands, the socket carries the back end's bytes as if connected to
// it directly. Shared by the portal and the middleware.
//
// Messages name the proxy (its kind, address and port) and the reason, and
// never hold the password.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace proxy_tunnel {

// A host name as the messages show it: the connect block's 99 bytes, each
// escaped at worst.
inline constexpr std::size_t kShownHostBytes = 4 * 99;

enum class Protocol { kSocks4, kSocks5, kHttpConnect };

struct Proxy {
  Protocol protocol = Protocol::kSocks5;
  std::string host;
  std::uint16_t port = 0;
  // Whether the user and password are offered (SOCKS5 and HTTP); SOCKS4
  // sends the user as its user id and knows no password.
  bool authenticate = false;
  std::string user;
  std::string password;
};

// Why a tunnel did not open, for callers that report a code.
enum class Failure {
  kNone,
  kUnreachable,    // the proxy itself could not be reached
  kLoginRefused,   // the proxy wants a user, or refused the one given
  kTargetRefused,  // the proxy would not or could not reach the back end
  kBroken,         // the proxy closed, timed out or answered what no proxy answers
};

struct Outcome {
  Failure failure = Failure::kNone;
  std::string message;     // empty on success
  std::string systemText;  // the system's own words, for the log; "" for none

  bool Opened() const { return failure == Failure::kNone; }
};

using Deadline = std::chrono::steady_clock::time_point;

// The proxy as messages name it: "SOCKS5代理服务器127.0.0.1:1080".
std::string Describe(const Proxy& proxy);

// What a caller says when it could not connect to the proxy at all.
Outcome Unreachable(const Proxy& proxy, std::string_view reason);

// Checks the settings before anything is sent: a host, a port, and a user
// where the user is to be verified. Failure::kNone when usable.
Outcome Check(const Proxy& proxy);

// Asks the proxy, to which `descriptor` is connected, for a tunnel to
// `targetHost`:`targetPort`, waiting for it at most until `deadline`. Reads
// no byte past the proxy's answer: what follows is the back end's. A
// shutdown of the socket from another thread ends the wait.
Outcome Open(int descriptor, const Proxy& proxy, std::string_view targetHost, std::uint16_t targetPort,
             Deadline deadline);

}  // namespace proxy_tunnel
