/*
 * Opens, writes and reads one TCP connection on a POSIX socket. Connect resolves the host and
 * tries each address in turn with a non-blocking connect. Each attempt looks at the caller's
 * cancel condition every 50 ms until it connects, the deadline passes or it is cancelled. The
 * connected descriptor is then made blocking for reads, with Nagle's algorithm off. Writes stay
 * non-blocking per call and are serialized by a mutex, polling for room until their deadline, and
 * Shutdown is what wakes a thread blocked in Read.
 */
#include "tcp_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/format.h"
#include "platform/sync.h"
#include "platform/system_error.h"

namespace portal {
namespace {

using std::chrono::milliseconds;

// How often a wait that the system cannot interrupt for us (a connect in
// progress, a full send buffer) looks at its cancel condition.
constexpr milliseconds kTick{50};

// The system's error for the user in Chinese, its own words for the log.
SocketFailure SystemFailure(const std::string& prefix, int error) {
  return {prefix + platform::SystemErrorText(error), platform::SystemErrorLogText(error)};
}

int PollTimeout(Deadline deadline, milliseconds cap) {
  // Rounded up so that 0.3 ms left waits 1 ms instead of spinning with 0; past the deadline it
  // gives 0, and the cap bounds it, e.g. 120 ms left with a 50 ms cap polls 50 ms.
  const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp(left, milliseconds{0}, cap).count());
}

// Waits for `events` on the descriptor for at most `timeoutMs`; true when any
// arrived. EINTR counts as nothing arrived: callers loop on their deadline.
bool PollOnce(int descriptor, short events, int timeoutMs) {
  pollfd entry{.fd = descriptor, .events = events, .revents = 0};
  return ::poll(&entry, 1, timeoutMs) > 0;
}

// Result of one connect attempt: the descriptor, or -1 with `failure` set.
int ConnectOne(const addrinfo& address, Deadline deadline, const std::function<bool()>& cancelled,
               const std::string& peer, SocketFailure& failure) {
  const std::string failed = platform::Format("连接%s失败：", peer.c_str());
  const int descriptor = ::socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    failure = SystemFailure(failed, errno);
    return -1;
  }
  int result = ::connect(descriptor, address.ai_addr, address.ai_addrlen);
  // A non-blocking connect normally reports EINPROGRESS; an immediate success skips the wait, and
  // any other error falls to the failure path with its errno.
  if (result != 0 && errno == EINPROGRESS) {
    for (;;) {
      if (cancelled()) {
        failure = {"连接已被关闭！", ""};
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        failure = {platform::Format("连接%s超时！", peer.c_str()), ""};
        break;
      }
      // The poll ends at least every tick, so a cancel or the deadline is noticed within about 50
      // ms even while the socket stays silent.
      if (!PollOnce(descriptor, POLLOUT, PollTimeout(deadline, kTick))) continue;
      int socketError = 0;
      socklen_t length = sizeof socketError;
      ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &socketError, &length);
      result = socketError == 0 ? 0 : -1;
      errno = socketError;
      break;
    }
  }
  if (result == 0) {
    // Reads block (Shutdown wakes them); writes pass MSG_DONTWAIT themselves.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return descriptor;
  }
  // A cancel or a time-out has already set its own text; only system errors are worded here.
  if (failure.text.empty()) failure = SystemFailure(failed, errno);
  ::close(descriptor);
  return -1;
}

}  // namespace

std::shared_ptr<TcpSocket> TcpSocket::Connect(const ServerAddress& server, const std::string& peer,
                                              milliseconds timeout, const std::function<bool()>& cancelled,
                                              SocketFailure& failure) {
  const Deadline deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as digits, so no service-name lookup is made.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(server.host.c_str(), std::to_string(server.port).c_str(), &hints, &found);
  if (lookup != 0) {
    failure = {platform::Format("找不到%s（地址无法解析）！", peer.c_str()), ::gai_strerror(lookup)};
    return nullptr;
  }
  std::shared_ptr<TcpSocket> socket;
  for (const addrinfo* address = found; address != nullptr && !socket; address = address->ai_next) {
    // Cleared for each address, so when every address fails, the reason reported is that of the
    // last one.
    failure = {};
    const int descriptor = ConnectOne(*address, deadline, cancelled, peer, failure);
    if (descriptor >= 0) socket = std::make_shared<TcpSocket>(descriptor);
    // A cancel stops the remaining addresses from being tried.
    if (cancelled()) break;
  }
  ::freeaddrinfo(found);
  return socket;
}

TcpSocket::~TcpSocket() { ::close(descriptor_); }

TcpSocket::WriteResult TcpSocket::WriteAll(std::string_view bytes, const platform::Event* abort, Deadline deadline,
                                           SocketFailure& failure) {
  std::lock_guard lock(writeMutex_);
  std::size_t written = 0;
  auto giveUp = [&](WriteResult result) {
    // Once some bytes have gone out, the peer holds part of a message; shutting the socket down
    // ends the connection instead of letting a later write continue mid-message.
    if (written > 0) Shutdown();
    return result;
  };
  while (written < bytes.size()) {
    if (abort != nullptr && abort->IsSet()) return giveUp(WriteResult::kAborted);
    const ssize_t sent =
        ::send(descriptor_, bytes.data() + written, bytes.size() - written, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      written += static_cast<std::size_t>(sent);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      failure = SystemFailure("", errno);
      return giveUp(WriteResult::kFailed);
    }
    // The deadline is checked only when the send buffer is full, so a write that keeps making
    // progress is not cut off.
    if (std::chrono::steady_clock::now() >= deadline) return giveUp(WriteResult::kTimedOut);
    PollOnce(descriptor_, POLLOUT, PollTimeout(deadline, kTick));
  }
  return WriteResult::kDone;
}

long TcpSocket::Read(char* buffer, std::size_t size, SocketFailure& failure) {
  for (;;) {
    const ssize_t received = ::recv(descriptor_, buffer, size, 0);
    // 0 means the peer closed the connection or Shutdown was called; interrupts are retried, and
    // other errors give -1 with the failure set.
    if (received >= 0) return static_cast<long>(received);
    if (errno == EINTR) continue;
    failure = SystemFailure("", errno);
    return -1;
  }
}

bool TcpSocket::WaitReadable(Deadline deadline) {
  for (;;) {
    const int timeoutMs = PollTimeout(deadline, milliseconds::max());
    // poll also reports a hangup or an error whatever events were asked for, so true means a Read
    // will not block, not that data is waiting.
    if (PollOnce(descriptor_, POLLIN, timeoutMs)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

void TcpSocket::Shutdown() { ::shutdown(descriptor_, SHUT_RDWR); }

}  // namespace portal
