/*
 * A loopback back end that a single thread serves with a poll loop: it accepts clients, reads wire
 * frames, records each one, and answers requests carrying a nonzero sequence through the handler
 * scripted for their function. Test threads script handlers, hold and release answers, push, drop
 * connections and wait on the record. All of this shares `mutex_`, and `changed_` wakes waiters
 * whenever a frame arrives or a client comes or goes. Held answers belong to their client and are
 * discarded when it leaves or when connections are dropped. The destructor sets `stopping_` and
 * signals the eventfd to end the loop, and closes the sockets only after the thread has joined.
 */
#include "middleware/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "wire.h"

namespace halvost {
namespace {

int ListenOnLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("test server: no socket");
  // The zeroed port lets the kernel choose a free one, which getsockname then reads back into
  // `port`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    // The socket is closed before throwing, so a failed constructor leaves nothing open.
    throw std::runtime_error("test server: cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

TestServer::TestServer() {
  listenFd_ = ListenOnLoopback(port_);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
  // Started last, once both descriptors exist, because Serve polls them at once.
  thread_ = std::thread([this] { Serve(); });
}

TestServer::~TestServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the loop's check at the top of each round sees it even if the wake
    // arrives between rounds.
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  thread_.join();
  // Closed only after join, so the thread never polls a descriptor already closed.
  for (const Client& client : clients_) ::close(client.fd);
  ::close(listenFd_);
  ::close(wakeFd_);
}

HalvostConnectRecord TestServer::ConnectRecord() const {
  HalvostConnectRecord record{};
  std::strcpy(record.servers[0].host, "127.0.0.1");
  record.servers[0].port = port_;
  return record;
}

void TestServer::Answer(int function, std::string text) {
  // Every request of the function gets the same text. A later Answer replaces the script.
  Answer(function, [text = std::move(text)](const ReceivedFrame&) { return text; });
}

void TestServer::Answer(int function, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[function] = std::move(handler);
}

void TestServer::Hold(int function) {
  std::lock_guard lock(mutex_);
  held_.insert(function);
}

void TestServer::Release(int function) {
  std::lock_guard lock(mutex_);
  held_.erase(function);
  // stable_partition moves this function's answers to the end while keeping their order. Answers
  // held for client 1 then client 2 are sent in that order.
  auto waiting = std::stable_partition(heldAnswers_.begin(), heldAnswers_.end(),
                                       [function](const HeldAnswer& held) { return held.function != function; });
  for (auto it = waiting; it != heldAnswers_.end(); ++it) SendToClient(it->client, it->frame);
  heldAnswers_.erase(waiting, heldAnswers_.end());
}

void TestServer::DropConnections() {
  std::lock_guard lock(mutex_);
  // The server thread sees the end of each stream and forgets the client.
  for (const Client& client : clients_) ::shutdown(client.fd, SHUT_RDWR);
  heldAnswers_.clear();
}

void TestServer::Push(std::string_view line) {
  std::string text(line);
  text.push_back('\0');
  PushData(0, text);
}

void TestServer::PushData(int client, std::string_view data) {
  // Encoded once, outside the lock, with sequence and function 0. A client number of 0 reaches
  // every client, and any other number reaches only the client with that number.
  const std::string frame = wire::Encode({wire::FrameKind::kPush, 0, 0, std::string(data)});
  std::lock_guard lock(mutex_);
  for (const Client& known : clients_) {
    if (client == 0 || known.number == client) wire::WriteAll(known.fd, frame);
  }
}

std::vector<ReceivedFrame> TestServer::Received() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

bool TestServer::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
}

int TestServer::ConnectedClients() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(clients_.size());
}

bool TestServer::WaitForConnectedClients(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Equality rather than "at least", so this can also wait for clients to leave.
  return changed_.wait_for(lock, timeout, [&] { return static_cast<int>(clients_.size()) == count; });
}

void TestServer::Serve() {
  for (;;) {
    // Rebuilt each round from the current clients. `numbers` runs parallel to `polled`, with its
    // first two slots unused.
    std::vector<pollfd> polled{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
    std::vector<int> numbers{0, 0};
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      for (const Client& client : clients_) {
        polled.push_back({client.fd, POLLIN, 0});
        numbers.push_back(client.number);
      }
    }
    // No time-out, so only a wake, a connection or data ends the wait. An interrupted poll
    // retries, and any other error ends serving.
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (polled[0].revents) return;
    if (polled[1].revents & POLLIN) Accept();
    for (std::size_t i = 2; i < polled.size(); ++i) {
      // Any event, including a hang-up, leads to a read, and a failed read removes the client.
      if (polled[i].revents && !ReadFrom(polled[i].fd, numbers[i])) RemoveClient(polled[i].fd);
    }
  }
}

void TestServer::Accept() {
  const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  // Small frames leave at once instead of waiting to be coalesced.
  const int noDelay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  {
    std::lock_guard lock(mutex_);
    // Numbers start at 1 and are never reused.
    clients_.push_back({fd, nextClient_++});
  }
  changed_.notify_all();
}

bool TestServer::ReadFrom(int fd, int client) {
  wire::Frame frame;
  if (wire::ReadFrame(fd, frame) != wire::ReadStatus::kFrame) return false;
  ReceivedFrame request{client, static_cast<int>(frame.kind), frame.sequence, frame.function, std::move(frame.text)};
  {
    std::lock_guard lock(mutex_);
    frames_.push_back(request);
  }
  changed_.notify_all();
  // Requests with sequence 0 and frames of other kinds are only recorded, never answered.
  if (request.kind == static_cast<int>(wire::FrameKind::kRequest) && request.sequence != 0) Reply(request);
  return true;
}

void TestServer::Reply(const ReceivedFrame& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = handlers_.find(request.function); found != handlers_.end()) handler = found->second;
  }
  // The handler runs unlocked: it may script the server further.
  std::string text = handler ? handler(request) : std::string();
  const std::string frame =
      wire::Encode({wire::FrameKind::kAnswer, request.sequence, request.function, std::move(text)});
  std::lock_guard lock(mutex_);
  // Checked when the answer is ready, not when the request arrived.
  if (held_.contains(request.function)) {
    heldAnswers_.push_back({request.client, request.function, frame});
  } else {
    SendToClient(request.client, frame);
  }
}

void TestServer::SendToClient(int client, const std::string& frame) {
  for (const Client& known : clients_) {
    // A client that has already gone matches nothing, so the frame is dropped.
    if (known.number == client) wire::WriteAll(known.fd, frame);
  }
}

void TestServer::RemoveClient(int fd) {
  std::lock_guard lock(mutex_);
  const auto found =
      std::find_if(clients_.begin(), clients_.end(), [fd](const Client& client) { return client.fd == fd; });
  if (found == clients_.end()) return;
  // The answers held for this client go with it, so a later Release sends nothing to a reused
  // descriptor.
  std::erase_if(heldAnswers_, [&](const HeldAnswer& held) { return held.client == found->number; });
  ::close(fd);
  clients_.erase(found);
  changed_.notify_all();
}

}  // namespace halvost
