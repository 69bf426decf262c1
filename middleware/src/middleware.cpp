#include "middleware.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "socket_connect.h"

namespace halvost {
namespace {

constexpr std::chrono::seconds kConnectTimeout{5};
// What a reply hook may write, terminator included.
constexpr int kSessionTextSize = 1024;

// Built when the library loads, so that it outlives the libraries that use
// it: they load after it, and at their unload or at process exit they end
// before it does.
Middleware instance;

// The start record's hooks that the calling thread is running.
thread_local int hooksOnThisThread = 0;

}  // namespace

Middleware& Middleware::Instance() { return instance; }

Middleware::~Middleware() {
  CloseAll();
  // A reader whose connection broke is not among those CloseAll joins: it
  // may still be in a hook.
  ForgetStartRecord();
}

int Middleware::TakeStartRecord(const HalvostStartRecord& record) {
  std::lock_guard lock(mutex_);
  if (holdsStartRecord_) return kHalvostInUse;
  settings_ = record;
  holdsStartRecord_ = true;
  return kHalvostOk;
}

bool Middleware::HoldsStartRecord() const {
  std::lock_guard lock(mutex_);
  return holdsStartRecord_;
}

void Middleware::ForgetStartRecord() {
  std::unique_lock lock(mutex_);
  settings_ = {};
  holdsStartRecord_ = false;
  hookEnded_.wait(lock, [this] { return hooksRunning_ == hooksOnThisThread; });
}

template <typename Hook, typename... Args>
void Middleware::RunHook(Hook HalvostStartRecord::*which, Args... args) {
  Hook hook;
  {
    std::lock_guard lock(mutex_);
    hook = settings_.*which;
    if (!hook) return;
    ++hooksRunning_;
  }
  struct Running {
    explicit Running(Middleware& middleware) : middleware(middleware) { ++hooksOnThisThread; }
    // The last this thread touches of the middleware is its lock, which
    // whoever waits for the hooks takes after it.
    ~Running() {
      --hooksOnThisThread;
      std::lock_guard lock(middleware.mutex_);
      --middleware.hooksRunning_;
      middleware.hookEnded_.notify_all();
    }
    Middleware& middleware;
  } running(*this);
  hook(args...);
}

std::chrono::milliseconds Middleware::Timeout(int timeoutMs) const {
  if (timeoutMs > 0) return std::chrono::milliseconds(timeoutMs);
  std::lock_guard lock(mutex_);
  const int configured = settings_.answerTimeoutMs;
  return std::chrono::milliseconds(configured > 0 ? configured : kHalvostDefaultTimeoutMs);
}

std::shared_ptr<Connection> Middleware::OpenConnection(int number) {
  std::lock_guard lock(mutex_);
  const auto found = connections_.find(number);
  if (found == connections_.end()) return nullptr;
  if (found->second->IsOpen()) return found->second;
  connections_.erase(found);  // broken: the next log-in call opens it anew
  return nullptr;
}

std::shared_ptr<Connection> Middleware::Open(int number, const HalvostConnectRecord& record, int& error) {
  OpenedSocket opened = ConnectToFirstServer(record, kConnectTimeout);
  if (opened.fd < 0) {
    if (!opened.message.empty()) Trace(opened.message);
    error = opened.error;
    return nullptr;
  }
  auto connection = Connection::Start(number, opened.fd, *this);
  std::shared_ptr<Connection> replaced;
  {
    std::lock_guard lock(mutex_);
    auto& slot = connections_[number];
    if (slot && slot->IsOpen()) {
      replaced = connection;  // another thread opened it meanwhile
      connection = slot;
    } else {
      slot = connection;
    }
  }
  if (replaced) replaced->Close();
  return connection;
}

int Middleware::Call(int number, const HalvostConnectRecord* record, int function, std::string_view request,
                     std::string& answer, platform::Event* preempt, int timeoutMs) {
  if (request.size() > static_cast<std::size_t>(kHalvostMaxRequestLength)) return kHalvostRequestTooLong;
  auto connection = OpenConnection(number);
  if (!connection) {
    if (!record) return kHalvostNotConnected;
    int error = kHalvostOk;
    connection = Open(number, *record, error);
    if (!connection) return error;
  }
  return connection->Call(function, request, answer, preempt, Timeout(timeoutMs));
}

void Middleware::RunReplyHook(int number, HalvostReplyHook hook, const char* request, const std::string& answer) {
  std::vector<char> out(kSessionTextSize, '\0');
  const int length = hook(number, request, answer.c_str(), out.data(), kSessionTextSize);
  // A hook that claims more than it may write is not believed.
  if (length <= 0 || length >= kSessionTextSize) return;
  const std::size_t written = ::strnlen(out.data(), static_cast<std::size_t>(length));
  if (auto connection = OpenConnection(number)) connection->SendSession(std::string_view(out.data(), written));
}

int Middleware::Close(int number) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    const auto found = connections_.find(number);
    if (found == connections_.end()) return kHalvostNotConnected;
    connection = std::move(found->second);
    connections_.erase(found);
  }
  const bool wasOpen = connection->IsOpen();
  connection->Close();
  return wasOpen ? kHalvostOk : kHalvostNotConnected;
}

void Middleware::CloseAll() {
  std::map<int, std::shared_ptr<Connection>> closing;
  {
    std::lock_guard lock(mutex_);
    closing.swap(connections_);
  }
  for (auto& [number, connection] : closing) connection->Close();
}

int Middleware::Send(int number, std::string_view request) {
  auto connection = OpenConnection(number);
  if (!connection) return kHalvostNotConnected;
  return connection->Send(0, request);
}

void Middleware::Trace(std::string_view text) {
  const std::string line(text);
  RunHook(&HalvostStartRecord::traceHook, line.c_str());
}

void Middleware::OnPush(int connection, std::string_view data) {
  RunHook(&HalvostStartRecord::receiveHook, connection, data.data(), static_cast<int>(data.size()));
}

void Middleware::OnStateChange(int connection, int oldState, int newState) {
  RunHook(&HalvostStartRecord::stateHook, connection, oldState, newState);
}

bool CopyToBuffer(std::string_view text, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  if (text.size() >= static_cast<std::size_t>(size)) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

}  // namespace halvost
