/*
 * Gives the public server on top of a Serving. Start builds and starts it, returning null with
 * `error` filled when that fails. The Server then owns the Serving and forwards its own calls, and
 * the ServerScript calls of its base, to that same object.
 */
#include "simbackend/server.h"

#include <utility>

#include "serving.h"

namespace simbackend {

std::unique_ptr<Server> Server::Start(ServerOptions options, std::string& error) {
  auto serving = std::make_unique<Serving>(std::move(options));
  if (!serving->Start(error)) return nullptr;
  return std::unique_ptr<Server>(new Server(std::move(serving)));
}

// The ServerScript base is built first from *serving. Moving the unique_ptr afterwards leaves the
// Serving where it was, so the base's reference stays valid.
Server::Server(std::unique_ptr<Serving> serving) : ServerScript(*serving), serving_(std::move(serving)) {}
Server::~Server() = default;

std::uint16_t Server::Port() const { return serving_->Port(); }
const std::string& Server::TradingDay() const { return serving_->TradingDay(); }
void Server::Stop() { serving_->Stop(); }
bool Server::CloseDay(std::string& error) { return serving_->CloseDay(error); }

std::size_t Server::ConnectionCount() const { return serving_->Connections().CountLive(); }
bool Server::WaitForConnectionCount(std::size_t count, std::chrono::milliseconds timeout) const {
  return serving_->Connections().WaitForCount(count, timeout);
}

}  // namespace simbackend
