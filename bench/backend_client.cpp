/*
 * Connects a TCP socket to a back end on the loopback and talks to it in request and answer
 * frames. TradingLogin builds a 28-field request line and hands it to Call. Call numbers each
 * request, sends all of it, then decodes frames until the answer with that number arrives,
 * skipping any other frames. ReadToTheEnd drains everything until the connection ends, and
 * Shutdown from another thread makes it return.
 */
#include "backend_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "simbackend/field_line.h"

namespace bench {

BackEndClient::BackEndClient(std::uint16_t port) {
  descriptor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // connect is tried only when the socket was made; on failure the descriptor stays open for the
  // destructor to close.
  connected_ = descriptor_ >= 0 && ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

BackEndClient::~BackEndClient() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string BackEndClient::TradingLogin(std::string_view customer, std::string_view password,
                                        std::string_view address) {
  std::vector<std::string> login = {"R",
                                    kMachine,
                                    "1",
                                    "5001",
                                    "",
                                    "Pellora",
                                    std::string(customer),
                                    std::string(password),
                                    std::string(address),
                                    "1",
                                    "1",
                                    "",
                                    "20091204",
                                    "1.0.0.1"};
  // Pads with empty fields up to 28, so field 20 starts empty and becomes "1".
  login.resize(28);
  login[20].push_back('1');
  return Call(simbackend::FieldLine().AddAll(login).Text());
}

std::string BackEndClient::Call(std::string_view text) {
  // The first call gets sequence 1.
  const std::uint32_t sequence = ++frames_;
  std::string frame;
  portal::AppendFrame(frame, portal::FrameKind::kRequest, sequence, text);
  // send may take only part of the frame, so the rest is sent again; MSG_NOSIGNAL turns a closed
  // peer into an error instead of SIGPIPE.
  for (std::string_view left = frame; !left.empty();) {
    const ssize_t sent = ::send(descriptor_, left.data(), left.size(), MSG_NOSIGNAL);
    if (sent <= 0) return {};
    left.remove_prefix(static_cast<std::size_t>(sent));
  }
  for (;;) {
    // Frames already buffered are decoded before any more is read.
    portal::DecodeResult next = reader_.Next();
    if (next.status == portal::DecodeStatus::kComplete) {
      if (next.frame.kind == portal::FrameKind::kAnswer && next.frame.sequence == sequence) return next.frame.text;
      continue;
    }
    // Any status other than complete or incomplete counts as a broken frame.
    if (next.status != portal::DecodeStatus::kIncomplete) return {};
    char buffer[1 << 16];
    const ssize_t received = ::recv(descriptor_, buffer, sizeof buffer, 0);
    if (received <= 0) return {};
    reader_.Append(std::string_view(buffer, static_cast<std::size_t>(received)));
  }
}

void BackEndClient::ReadToTheEnd() {
  char buffer[1 << 16];
  while (::recv(descriptor_, buffer, sizeof buffer, 0) > 0) {
  }
}

void BackEndClient::Shutdown() { ::shutdown(descriptor_, SHUT_RDWR); }

}  // namespace bench
