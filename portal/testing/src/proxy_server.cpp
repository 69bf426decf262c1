#include "portal/testing/proxy_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace portal_testing {
namespace {

using namespace std::chrono_literals;

// A loaded machine may take a while to start a program; a server that does
// not listen by then is broken.
constexpr auto kStartBound = 30s;
constexpr auto kPollPause = 20ms;
constexpr int kStartTries = 3;  // another free port each, should one be taken meanwhile

const char* ProgramFile(ProxyProgram program) {
  switch (program) {
    case ProxyProgram::kDante: return "danted";
    case ProxyProgram::kMicrosocks: return "microsocks";
    case ProxyProgram::kTinyproxy: return "tinyproxy";
  }
  return "";
}

// A loopback port nothing listens on at the moment.
std::uint16_t FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (probe >= 0) ::close(probe);
  return port;
}

// The inodes of the sockets that listen on the loopback port.
std::vector<std::string> ListeningSockets(std::uint16_t port) {
  char local[16];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  constexpr const char* kListening = "0A";
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  std::vector<std::string> inodes;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state, queues, timer, retransmits, user, timeout, inode;
    fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> user >> timeout >> inode;
    if (address == local && state == kListening) inodes.push_back("socket:[" + inode + "]");
  }
  return inodes;
}

// Whether the process itself listens on the loopback port. A port found
// free may be taken by another program before the server binds it; a probe
// that connects would then take that program for the server.
bool Listens(pid_t pid, std::uint16_t port) {
  const std::vector<std::string> sockets = ListeningSockets(port);
  if (sockets.empty()) return false;
  std::error_code error;
  for (const auto& descriptor : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(descriptor.path(), error).string();
    if (std::ranges::find(sockets, target) != sockets.end()) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> ProxyServer::Installed(ProxyProgram program) {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
    std::string path = std::string(folder) + ProgramFile(program);
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

std::unique_ptr<ProxyServer> ProxyServer::Start(ProxyProgram program, const std::optional<ProxyUser>& user,
                                                const std::vector<std::uint16_t>& targetPorts, std::string& error) {
  const std::optional<std::string> path = Installed(program);
  if (!path) {
    error = std::string(ProgramFile(program)) + " is not installed (scripts/install-deps installs it)";
    return nullptr;
  }
  std::unique_ptr<ProxyServer> server(new ProxyServer(program, *path, user, targetPorts));
  for (int attempt = 0; attempt < kStartTries; ++attempt) {
    server->port_ = FreePort();
    if (server->Launch(error)) return server;
  }
  return nullptr;
}

ProxyServer::ProxyServer(ProxyProgram program, std::string path, std::optional<ProxyUser> user,
                         std::vector<std::uint16_t> targetPorts)
    : program_(program), path_(std::move(path)), user_(std::move(user)), targetPorts_(std::move(targetPorts)) {}

ProxyServer::~ProxyServer() { Kill(); }

const char* ProxyServer::Name() const { return ProgramFile(program_); }

void ProxyServer::Kill() {
  if (group_ < 0) return;
  ::kill(-group_, SIGKILL);
  ::waitpid(group_, nullptr, 0);
  group_ = -1;
  // The processes the server forked (dante's) are not ours to wait for and
  // may hold its listening socket a moment longer: a connection made then is
  // reset instead of refused. The server is gone once nothing listens on its
  // port.
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!ListeningSockets(port_).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kPollPause);
}

bool ProxyServer::Restart(std::string& error) {
  Kill();
  // The port may linger for a moment after the kill; the bound covers it.
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!Launch(error)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollPause);
  }
  return true;
}

bool ProxyServer::Launch(std::string& error) {
  WriteConfiguration();
  const std::vector<std::string> arguments = Arguments();
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string log = folder_.PathOf("server.log");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so that a kill takes the helpers it forks too.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path_.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    error = std::string("cannot start ") + path_;
    return false;
  }
  group_ = pid;

  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      group_ = -1;
      ::kill(-pid, SIGKILL);
      error = std::string(Name()) + " ended at start: " + LogText();
      return false;
    }
    if (Listens(pid, port_)) return true;
    std::this_thread::sleep_for(kPollPause);
  }
  Kill();
  error = std::string(Name()) + " did not listen in time: " + LogText();
  return false;
}

std::vector<std::string> ProxyServer::Arguments() const {
  const std::string port = std::to_string(port_);
  switch (program_) {
    case ProxyProgram::kDante: return {path_, "-f", folder_.PathOf("danted.conf"), "-p", folder_.PathOf("danted.pid")};
    case ProxyProgram::kMicrosocks: {
      std::vector<std::string> arguments = {path_, "-i", "127.0.0.1", "-p", port};
      if (user_) arguments.insert(arguments.end(), {"-u", user_->user, "-P", user_->password});
      return arguments;
    }
    case ProxyProgram::kTinyproxy: return {path_, "-d", "-c", folder_.PathOf("tinyproxy.conf")};
  }
  return {};
}

void ProxyServer::WriteConfiguration() const {
  switch (program_) {
    case ProxyProgram::kDante: {
      std::ofstream file(folder_.PathOf("danted.conf"), std::ios::trunc);
      file << "logoutput: stderr\n"
           << "internal: 127.0.0.1 port = " << port_ << "\n"
           << "external: 127.0.0.1\n"
           << "clientmethod: none\n"
           << "socksmethod: none\n";
      // Run as root, it must be told whom to run its work as.
      if (::geteuid() == 0) file << "user.privileged: root\nuser.unprivileged: nobody\n";
      file << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
           << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n";
      break;
    }
    case ProxyProgram::kMicrosocks: break;
    case ProxyProgram::kTinyproxy: {
      std::ofstream file(folder_.PathOf("tinyproxy.conf"), std::ios::trunc);
      file << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 600\nMaxClients 64\nAllow 127.0.0.1\nLogLevel Info\n";
      for (const std::uint16_t target : targetPorts_) file << "ConnectPort " << target << "\n";
      if (user_) file << "BasicAuth " << user_->user << " " << user_->password << "\n";
      break;
    }
  }
}

std::string ProxyServer::LogText() const {
  std::ifstream file(folder_.PathOf("server.log"));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace portal_testing
