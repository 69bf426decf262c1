// Real proxy servers for tests, from the distribution's packages, each run in
// the foreground on a free loopback port with a configuration of its own in a
// temporary folder: dante's sockd (SOCKS4), microsocks (SOCKS5, with or
// without a user) and tinyproxy (HTTP CONNECT, with or without Basic
// authentication). A test can kill a server, taking every tunnel through it
// down, and start it again on the same port.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/temporary_folder.h"

namespace portal_testing {

enum class ProxyProgram { kDante, kMicrosocks, kTinyproxy };

struct ProxyUser {
  std::string user;
  std::string password;
};

class ProxyServer {
 public:
  // The program's path when it is installed; nothing otherwise.
  static std::optional<std::string> Installed(ProxyProgram program);

  // Starts the program, requiring `user` when given and (tinyproxy) letting
  // CONNECT reach the loopback ports `targetPorts` only. Null with the reason
  // in `error` when the program is missing or does not come up.
  static std::unique_ptr<ProxyServer> Start(ProxyProgram program, const std::optional<ProxyUser>& user,
                                            const std::vector<std::uint16_t>& targetPorts, std::string& error);
  ~ProxyServer();
  ProxyServer(const ProxyServer&) = delete;
  ProxyServer& operator=(const ProxyServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // The name of the program, for messages.
  const char* Name() const;

  // Kills the server and every process it made; its tunnels drop.
  void Kill();
  // Starts it again on the same port; false with the reason.
  bool Restart(std::string& error);

 private:
  ProxyServer(ProxyProgram program, std::string path, std::optional<ProxyUser> user,
              std::vector<std::uint16_t> targetPorts);
  // Starts the program on port_ and waits until it takes connections.
  bool Launch(std::string& error);
  std::vector<std::string> Arguments() const;
  void WriteConfiguration() const;
  std::string LogText() const;

  const ProxyProgram program_;
  const std::string path_;
  const std::optional<ProxyUser> user_;
  const std::vector<std::uint16_t> targetPorts_;
  platform_testing::TemporaryFolder folder_{"quentara-proxy"};
  std::uint16_t port_ = 0;
  pid_t group_ = -1;  // the server's process group, -1 when not running
};

}  // namespace portal_testing
