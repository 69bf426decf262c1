// The listening socket of the back end on the loopback interface, accepting
// on the network loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace simbackend {

class EventLoop;

class Listener {
 public:
  explicit Listener(EventLoop& loop);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Binds 127.0.0.1:`port` (0 for a free one). False with the reason in `error`.
  bool Open(std::uint16_t port, std::string& error);
  std::uint16_t Port() const { return port_; }

  // Called on the loop thread with each accepted socket's descriptor (the
  // callee owns it) and "address:port".
  using AcceptHandler = std::function<void(int descriptor, const std::string& peer)>;
  // Called on the loop thread when a connection cannot be accepted for want
  // of a descriptor (or of memory), with why; true when it freed one, so
  // that the accept is tried again at once rather than shortly.
  using ShortageHandler = std::function<bool(const std::string& reason)>;
  // Accepts from now on; a failure is retried (another kind, as a client
  // that gave up, shortly and silently).
  void Start(AcceptHandler onAccept, ShortageHandler onShortage);
  // On the loop thread: stops accepting and closes the socket, so that later
  // connects are refused.
  void Close();

 private:
  struct Acceptor;

  void AcceptNext();
  void AcceptShortly();

  std::unique_ptr<Acceptor> acceptor_;
  std::uint16_t port_ = 0;
  AcceptHandler onAccept_;
  ShortageHandler onShortage_;
};

}  // namespace simbackend
