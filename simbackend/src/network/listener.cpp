#include "network/listener.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>

#include "network/event_loop.h"

namespace simbackend {
namespace {

// Pause before accepting again after a passing failure.
constexpr std::chrono::milliseconds kRetryPause{50};

// Whether the failure is for want of a descriptor or of memory.
bool IsShortage(const asio::error_code& failure) {
  return failure == asio::error::no_descriptors || failure == asio::error::no_buffer_space ||
         failure == asio::error::no_memory || failure == std::errc::too_many_files_open_in_system;
}

}  // namespace

struct Listener::Acceptor {
  explicit Acceptor(asio::io_context& context) : socket(context), retry(context) {}
  asio::ip::tcp::acceptor socket;
  asio::steady_timer retry;
};

Listener::Listener(EventLoop& loop) : acceptor_(std::make_unique<Acceptor>(loop.Context())) {}

Listener::~Listener() = default;

bool Listener::Open(std::uint16_t port, std::string& error) {
  const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  asio::error_code failure;
  asio::ip::tcp::acceptor& socket = acceptor_->socket;
  socket.open(endpoint.protocol(), failure);
  if (!failure) socket.set_option(asio::socket_base::reuse_address(true), failure);
  if (failure) {
    error = "cannot create a socket: " + failure.message();
    return false;
  }
  socket.bind(endpoint, failure);
  if (failure) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + failure.message();
    return false;
  }
  socket.listen(asio::socket_base::max_listen_connections, failure);
  // Accepts only once a connection waits, never waiting in the accept.
  if (!failure) socket.non_blocking(true, failure);
  if (failure) {
    error = "cannot listen: " + failure.message();
    return false;
  }
  port_ = socket.local_endpoint().port();
  return true;
}

void Listener::Start(AcceptHandler onAccept, ShortageHandler onShortage) {
  onAccept_ = std::move(onAccept);
  onShortage_ = std::move(onShortage);
  asio::post(acceptor_->socket.get_executor(), [this] { AcceptNext(); });
}

void Listener::Close() {
  asio::error_code ignored;
  acceptor_->retry.cancel();
  acceptor_->socket.close(ignored);
}

// Waits for a connection to accept before it accepts it: an accept fails
// for want of a descriptor whether or not one waits, and room is made only
// for one that does.
void Listener::AcceptNext() {
  acceptor_->socket.async_wait(asio::socket_base::wait_read, [this](const asio::error_code& failure) {
    if (failure == asio::error::operation_aborted || !acceptor_->socket.is_open()) return;
    if (failure) return AcceptShortly();
    asio::error_code refused;
    asio::ip::tcp::socket client(acceptor_->socket.get_executor());
    acceptor_->socket.accept(client, refused);
    if (refused == asio::error::would_block || refused == asio::error::try_again) return AcceptNext();
    if (refused) {
      // A descriptor freed lets the connection waiting in the queue in now;
      // another failure (the client gave up) is tried again shortly.
      if (IsShortage(refused) && onShortage_(refused.message())) return AcceptNext();
      return AcceptShortly();
    }
    asio::error_code ignored;
    client.set_option(asio::ip::tcp::no_delay(true), ignored);
    const asio::ip::tcp::endpoint peer = client.remote_endpoint(ignored);
    onAccept_(client.release(), peer.address().to_string() + ":" + std::to_string(peer.port()));
    AcceptNext();
  });
}

void Listener::AcceptShortly() {
  acceptor_->retry.expires_after(kRetryPause);
  acceptor_->retry.async_wait([this](const asio::error_code& cancelled) {
    if (!cancelled) AcceptNext();
  });
}

}  // namespace simbackend
