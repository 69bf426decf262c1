/*
 * Keeps one framed session to a back end, reached directly or through a proxy tunnel, and matches
 * answers to requests by sequence number. Open connects, tunnels, logs in and starts a reader
 * thread; callers then register calls in pending_ under mutex_ before writing, and the reader
 * decodes frames, completes calls by sequence and hands pushes to settings_->onPush. When the
 * socket drops, the reader fails the waiting calls, reconnects through NextServer and reports each
 * state through onState. Close sets closing_, shuts the socket to wake every blocked wait and
 * stops the reader. frames_ and earlyPushes_ are used by one thread at a time: by the opener until
 * the reader starts, then by the reader.
 */
#include "connection.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/separated_fields.h"
#include "proxy_tunnel.h"

namespace portal {
namespace {

using Clock = std::chrono::steady_clock;

// kClosedText is what any wait ended by Close reports, and kNotConnectedText what a dropped socket
// reports.
constexpr const char* kNotConnectedText = "通讯连接中断！";
constexpr const char* kClosedText = "通讯连接已关闭！";
constexpr const char* kAbortedText = "通讯操作被中止！";

// Each read asks for up to 65536 bytes.
constexpr std::size_t kReadChunk = 64 * 1024;
// 2147483647; TakeSequenceLocked wraps back to 1 past it.
constexpr std::uint32_t kMaxSequence = std::numeric_limits<std::int32_t>::max();

// Set only at the start of RunReader, so code run from onState or onPush can tell through
// OnReaderThread that it is on the reader thread.
thread_local bool tOnReaderThread = false;

// True when the answer's status field (the fourth, closed or not) says "N":
// the back end refused the request.
bool IsRefusal(std::string_view answer) {
  // A missing field gives nullopt, which equals neither letter, so an answer with fewer than four
  // fields counts as accepted.
  const std::optional<std::string_view> status =
      platform::FindField(answer, 4, platform::kFieldSeparator, platform::LastField::kOpen);
  return status == "N" || status == "n";
}

// `what` names the text sent: the login or a request with its function number.
std::string WriteFailureText(TcpSocket::WriteResult result, const std::string& what, const std::string& reason) {
  // Callers pass only a result other than kDone; kDone joins kFailed just to keep the switch
  // complete.
  switch (result) {
    case TcpSocket::WriteResult::kAborted: return kAbortedText;
    case TcpSocket::WriteResult::kTimedOut: return platform::Format("发送%s超时！", what.c_str());
    case TcpSocket::WriteResult::kFailed:
    case TcpSocket::WriteResult::kDone: break;
  }
  return platform::Format("发送%s失败：%s", what.c_str(), reason.c_str());
}

// Function 1001, for example, gives a name carrying 1001, used in write, size and time-out
// messages.
std::string RequestName(int function) { return platform::Format("请求[功能号%d]", function); }

// A host name from the user's settings may hold any bytes: the message
// shows them escaped.
std::string ServerName(const ServerAddress& server) {
  // With kShownHostBytes the shown host is cut at 4 × 99 = 396 escaped bytes.
  return platform::Format("服务器%s:%u", platform::VisibleText(server.host, proxy_tunnel::kShownHostBytes).c_str(),
                          server.port);
}

}  // namespace

// Does no I/O; an empty proxy means a direct connection to the server.
Connection::Connection(int number, std::shared_ptr<const Settings> settings, ServerAddress server,
                       std::string loginText, std::optional<proxy_tunnel::Proxy> proxy)
    : number_(number),
      settings_(std::move(settings)),
      proxy_(std::move(proxy)),
      server_(std::move(server)),
      loginText_(std::move(loginText)) {}

// Closing here stops the reader thread before the members it uses are destroyed.
Connection::~Connection() { Close(); }

bool Connection::OnReaderThread() { return tOnReaderThread; }

// Returns true on any login answer: a refusal inside text is left to the caller, whereas Reconnect
// checks it with IsRefusal. The second check of closing_ covers a Close that ran while Establish
// was working.
bool Connection::Open(std::string& text) {
  if (!Establish(server_, text)) return false;
  std::lock_guard lock(mutex_);
  if (closing_) {
    text = kClosedText;
    return false;
  }
  // RunReader reports the change from disconnected to connected through onState once the thread
  // runs.
  state_ = OV_STATE_CONNECTED;
  // Started under the mutex so that Close either sees the thread or has
  // already stopped the open.
  reader_.Start([this](platform::Event& stop) { RunReader(stop); });
  return true;
}

std::string Connection::Route(const ServerAddress& server) const {
  std::string route = ServerName(server);
  if (proxy_) route += "，经" + proxy_tunnel::Describe(*proxy_);
  return route;
}

// With a proxy, the first hop is the proxy itself and the server is reached later through
// OpenTunnel; the cancelled check lets Connect give up once Close has run.
std::shared_ptr<TcpSocket> Connection::ConnectFirstHop(const ServerAddress& server, std::string& text) {
  const auto cancelled = [this] { return IsClosing(); };
  SocketFailure failure;
  std::shared_ptr<TcpSocket> socket =
      proxy_ ? TcpSocket::Connect({proxy_->host, proxy_->port}, proxy_tunnel::Describe(*proxy_),
                                  settings_->connectTimeout, cancelled, failure)
             : TcpSocket::Connect(server, ServerName(server), settings_->connectTimeout, cancelled, failure);
  if (!socket) text = Told(failure);
  return socket;
}

// Only the user-facing text is returned; the system's words go to the transport log alone.
std::string Connection::Told(const SocketFailure& failure) const {
  if (!failure.systemText.empty()) {
    settings_->Log(kLogTransportError,
                   platform::Format("%s（系统：%s）", failure.text.c_str(), failure.systemText.c_str()));
  }
  return failure.text;
}

// The proxy's answer is bounded as an answer of the back end is: it comes
// once the proxy has reached the back end.
bool Connection::OpenTunnel(TcpSocket& socket, const ServerAddress& server, std::string& text) {
  // Because socket_ is already published, Close's Shutdown ends this wait.
  const proxy_tunnel::Outcome outcome = proxy_tunnel::Open(socket.Descriptor(), *proxy_, server.host, server.port,
                                                           Clock::now() + settings_->answerTimeout);
  if (outcome.Opened()) return true;
  // A failure caused by Close's shutdown is reported as closed rather than as the proxy's fault.
  text = IsClosing() ? kClosedText : Told({outcome.message, outcome.systemText});
  return false;
}

// Runs the first hop, the tunnel and the login in turn; after socket_ is published, any failure
// goes through DropSocket so it is cleared and waiting calls fail.
bool Connection::Establish(const ServerAddress& server, std::string& text) {
  std::shared_ptr<TcpSocket> socket = ConnectFirstHop(server, text);
  if (!socket) return false;
  std::uint32_t sequence = 0;
  std::string loginText;
  {
    std::lock_guard lock(mutex_);
    if (closing_) {
      text = kClosedText;
      return false;
    }
    // Published before the proxy's handshake and the login so that Close
    // can wake the waits for their answers.
    socket_ = socket;
    // The login takes its number from the same counter as requests, so it cannot collide with a
    // call still waiting.
    sequence = TakeSequenceLocked();
    // Copied under the mutex because SetLoginText may replace it from another thread.
    loginText = loginText_;
  }
  if (proxy_ && !OpenTunnel(*socket, server, text)) {
    DropSocket(kNotConnectedText);
    return false;
  }
  // Fresh decoder and push list, so bytes and pushes left from an earlier socket are not mixed
  // with this one's.
  frames_ = FrameReader();
  earlyPushes_.clear();
  settings_->Log(kLogCommunication, loginText);
  const Deadline deadline = Clock::now() + settings_->answerTimeout;
  std::string frame;
  AppendFrame(frame, FrameKind::kRequest, sequence, loginText);
  SocketFailure failure;
  // No abort event: only the deadline or Close's shutdown can stop the login write.
  const TcpSocket::WriteResult written = socket->WriteAll(frame, nullptr, deadline, failure);
  bool loggedIn = false;
  if (written == TcpSocket::WriteResult::kDone)
    loggedIn = AwaitLoginAnswer(*socket, sequence, deadline, text);
  else
    text = WriteFailureText(written, "登录请求", Told(failure));
  if (!loggedIn) DropSocket(kNotConnectedText);
  return loggedIn;
}

// Answers with another sequence are skipped and pushes are kept for DeliverEarlyPushes; frames
// decoded after the login answer stay in frames_ for ReadUntilDropped.
bool Connection::AwaitLoginAnswer(TcpSocket& socket, std::uint32_t sequence, Deadline deadline, std::string& text) {
  std::vector<char> buffer(kReadChunk);
  for (std::size_t bytes = 0;;) {
    for (DecodeResult next = frames_.Next(); next.status != DecodeStatus::kIncomplete; next = frames_.Next()) {
      if (next.status != DecodeStatus::kComplete) {
        text = "登录应答格式错误！";
        return false;
      }
      Frame& frame = next.frame;
      if (frame.kind == FrameKind::kAnswer && frame.sequence == sequence) {
        text = std::move(frame.text);
        return true;
      }
      if (frame.kind == FrameKind::kPush) earlyPushes_.push_back(std::move(frame.text));
    }
    // The message shows answerTimeout in milliseconds, e.g. 30000.
    if (!socket.WaitReadable(deadline)) {
      text =
          platform::Format("等待登录应答超时（%lld毫秒）！", static_cast<long long>(settings_->answerTimeout.count()));
      return false;
    }
    SocketFailure failure;
    const long received = socket.Read(buffer.data(), buffer.size(), failure);
    // Close's shutdown also makes Read return, so closing is checked first and reported as closed,
    // not as the server's disconnect.
    if (IsClosing()) {
      text = kClosedText;
      return false;
    }
    if (received <= 0) {
      text = received == 0 ? "登录时服务器断开了连接！"
                           : platform::Format("登录时读取应答失败：%s", Told(failure).c_str());
      return false;
    }
    // A back end pushes little, if anything, before it answers the login:
    // one that goes on is not followed any further.
    bytes += static_cast<std::size_t>(received);
    // The count includes the chunk holding the answer itself, and it is checked before Append, so
    // an excess chunk is never decoded.
    if (bytes > kMaxBytesBeforeLoginAnswer) {
      text = platform::Format("登录应答之前收到的数据超过%zu字节，协议错误，连接被拒绝！", kMaxBytesBeforeLoginAnswer);
      return false;
    }
    frames_.Append(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
  }
}

// Send then Receive on the caller's thread; if Send fails, nothing stays registered.
bool Connection::Call(int function, platform::Event* abort, std::string_view request, std::string& text) {
  const std::optional<std::uint32_t> sequence = Send(function, abort, request, text);
  return sequence && Receive(*sequence, abort, text);
}

std::optional<std::uint32_t> Connection::Send(int function, platform::Event* abort, std::string_view request,
                                              std::string& text) {
  std::vector<std::uint32_t> sequences;
  if (!SendMany(function, abort, std::span(&request, 1), sequences, text)) return std::nullopt;
  return sequences.front();
}

// One deadline, taken at the start, bounds both the write and the later wait for answers. The
// sizes are checked before any number is taken, so an oversized request leaves nothing registered.
bool Connection::SendMany(int function, platform::Event* abort, std::span<const std::string_view> requests,
                          std::vector<std::uint32_t>& sequences, std::string& text) {
  sequences.clear();
  const Deadline deadline = Clock::now() + settings_->answerTimeout;
  if (abort != nullptr && abort->IsSet()) {
    text = kAbortedText;
    return false;
  }
  for (const std::string_view request : requests) {
    if (request.size() > kMaxFrameTextSize) {
      text = platform::Format("%s超长（%zu字节）！", RequestName(function).c_str(), request.size());
      return false;
    }
  }
  std::shared_ptr<TcpSocket> socket;
  {
    std::lock_guard lock(mutex_);
    if (state_ != OV_STATE_CONNECTED || !socket_) {
      text = closing_ ? kClosedText : kNotConnectedText;
      return false;
    }
    socket = socket_;
    // Waiting before they go out: an answer may come before WriteAll returns.
    for (std::size_t i = 0; i < requests.size(); ++i) {
      sequences.push_back(TakeSequenceLocked());
      pending_.emplace(sequences.back(), std::make_shared<PendingCall>(function, deadline));
    }
  }
  // One write for all: the back end takes them in together.
  std::string frames;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    AppendFrame(frames, FrameKind::kRequest, sequences[i], requests[i]);
    settings_->Log(kLogCommunication, std::string(requests[i]));
  }
  SocketFailure failure;
  // The abort event can end the write early.
  const TcpSocket::WriteResult written = socket->WriteAll(frames, abort, deadline, failure);
  if (written == TcpSocket::WriteResult::kDone) return true;
  // On a failed write every registered call is taken out again and sequences is emptied, so the
  // caller holds no numbers.
  std::lock_guard lock(mutex_);
  text = WriteFailureText(written, RequestName(function), Told(failure));
  bool dropped = false;
  for (const std::uint32_t sequence : sequences) {
    const auto found = pending_.find(sequence);
    if (found == pending_.end()) continue;
    // The connection dropped under the write: that is the reason.
    if (found->second->failed && !dropped) text = found->second->text;
    dropped = dropped || found->second->failed;
    pending_.erase(found);
  }
  sequences.clear();
  if (!dropped) settings_->Log(kLogTransportError, text);
  return false;
}

// The shared_ptr keeps the call alive outside the mutex even if Abandon or another thread erases
// its entry. An unknown number means it was already taken, abandoned or never sent.
bool Connection::Receive(std::uint32_t sequence, platform::Event* abort, std::string& text) {
  std::shared_ptr<PendingCall> call;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(sequence);
    if (found == pending_.end()) {
      text = platform::Format("请求[序号%u]没有等待中的应答！", sequence);
      return false;
    }
    call = found->second;
  }
  WaitForAnswer(*call, abort);
  return TakeAnswer(sequence, *call, abort, text);
}

// The entry is erased only if it still holds this very call: after Abandon the number may have
// been reused, and the newcomer must stay.
bool Connection::TakeAnswer(std::uint32_t sequence, PendingCall& call, platform::Event* abort, std::string& text) {
  std::lock_guard lock(mutex_);
  if (const auto found = pending_.find(sequence); found != pending_.end() && found->second.get() == &call)
    pending_.erase(found);
  // finished covers both a real answer and a failure set by FailPendingLocked; failed tells them
  // apart.
  if (call.finished) {
    // An answer that beat the abort or the time-out is still the answer.
    text = std::move(call.text);
    return !call.failed;
  }
  if (abort != nullptr && abort->IsSet()) {
    text = kAbortedText;
    return false;
  }
  text = platform::Format("等待%s的应答超时（%lld毫秒）！", RequestName(call.function).c_str(),
                          static_cast<long long>(settings_->answerTimeout.count()));
  settings_->Log(kLogTransportError, text);
  return false;
}

// A later answer for this number is then dropped by FinishCall as stale; false when nothing was
// waiting.
bool Connection::Abandon(std::uint32_t sequence) {
  std::lock_guard lock(mutex_);
  return pending_.erase(sequence) > 0;
}

void Connection::WaitForAnswer(PendingCall& call, platform::Event* abort) {
  // Rounded up and clamped: 1.2 ms left waits 2 ms, and a past deadline waits 0 ms, only checking.
  // A wait that times out leaves done unset for TakeAnswer to judge.
  const auto left = std::max(std::chrono::ceil<std::chrono::milliseconds>(call.deadline - Clock::now()),
                             std::chrono::milliseconds{0});
  if (abort == nullptr)
    call.done.Wait(left);
  else
    platform::WaitForAny({&call.done, abort}, left);
}

int Connection::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void Connection::SetLoginText(std::string text) {
  std::lock_guard lock(mutex_);
  loginText_ = std::move(text);
}

// Under the mutex: closing_ blocks further opens and state changes, Shutdown wakes the reader and
// any tunnel or login wait, and waiting calls fail. The reader is stopped only after the mutex is
// released, since its steps take mutex_ and would otherwise wait forever; socket_ is reset once it
// has stopped.
void Connection::Close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    state_ = OV_STATE_DISCONNECTED;
    if (socket_) socket_->Shutdown();
    FailPendingLocked(kClosedText);
  }
  reader_.Stop();
  std::lock_guard lock(mutex_);
  socket_.reset();
}

void Connection::RunReader(platform::Event& stop) {
  tOnReaderThread = true;
  if (settings_->onState != nullptr && !IsClosing())
    settings_->onState(number_, OV_STATE_DISCONNECTED, OV_STATE_CONNECTED);
  // Pushes received during the first login are delivered here, after the state report.
  DeliverEarlyPushes();
  for (;;) {
    if (std::shared_ptr<TcpSocket> socket = CurrentSocket()) ReadUntilDropped(*socket);
    if (IsClosing()) return;
    // Waiting calls fail at once with kNotConnectedText instead of waiting out the reconnect.
    DropSocket(kNotConnectedText);
    if (!Reconnect(stop)) break;
  }
  if (!IsClosing()) {
    settings_->Log(kLogConnection, platform::Format("连接%d重连失败，已放弃。", number_));
    ChangeState(OV_STATE_DISCONNECTED);
  }
}

// Returns on malformed data, end of stream or a read error; RunReader then drops the socket and
// reconnects.
void Connection::ReadUntilDropped(TcpSocket& socket) {
  std::vector<char> buffer(kReadChunk);
  for (;;) {
    for (DecodeResult next = frames_.Next(); next.status != DecodeStatus::kIncomplete; next = frames_.Next()) {
      if (next.status != DecodeStatus::kComplete) {
        settings_->Log(kLogConnection, platform::Format("连接%d收到的数据格式错误，断开重连。", number_));
        return;
      }
      Dispatch(std::move(next.frame));
    }
    SocketFailure failure;
    const long received = socket.Read(buffer.data(), buffer.size(), failure);
    if (received <= 0) {
      if (!IsClosing())
        settings_->Log(kLogConnection, received == 0
                                           ? platform::Format("连接%d被服务器断开。", number_)
                                           : platform::Format("连接%d读取失败：%s", number_, Told(failure).c_str()));
      return;
    }
    frames_.Append(std::string_view(buffer.data(), static_cast<std::size_t>(received)));
  }
}

// With 3 attempts: connect, pause, connect, pause, connect; no pause before the first. A true
// result from stop.Wait ends the attempts, and with reconnectAttempts at 0 or below none is made.
bool Connection::Reconnect(platform::Event& stop) {
  ChangeState(OV_STATE_RETRY_WAIT);
  for (int attempt = 1; attempt <= settings_->reconnectAttempts; ++attempt) {
    if (attempt > 1 && stop.Wait(settings_->retryPause)) return false;
    if (IsClosing()) return false;
    const ServerAddress server = NextServer();
    ChangeState(OV_STATE_RECONNECTING);
    settings_->Log(kLogConnection, platform::Format("连接%d第%d次重连%s。", number_, attempt, Route(server).c_str()));
    std::string text;
    bool loggedIn = Establish(server, text);
    // Unlike Open, a refused login here counts as a failed attempt and its socket is dropped.
    if (loggedIn && IsRefusal(text)) {
      DropSocket(kNotConnectedText);
      text = "重连时登录被拒绝：" + text;
      loggedIn = false;
    }
    if (loggedIn) {
      // server_ changes only on success, so NextServer's fallback stays the last server that
      // worked.
      server_ = server;
      ChangeState(OV_STATE_CONNECTED);
      settings_->Log(kLogConnection, platform::Format("连接%d已重连到%s。", number_, Route(server).c_str()));
      DeliverEarlyPushes();
      return true;
    }
    if (IsClosing()) return false;
    settings_->Log(kLogConnection, text);
    ChangeState(OV_STATE_RETRY_WAIT);
  }
  return false;
}

// A callback result of 0 keeps the current server; an empty or unreadable host, or port 0, also
// keeps it, with a log line.
ServerAddress Connection::NextServer() {
  if (settings_->onNextServer == nullptr) return server_;
  char address[OV_SERVER_ADDRESS_SIZE] = {};
  unsigned short port = 0;
  if (settings_->onNextServer(number_, address, sizeof address, &port) == 0) return server_;
  const std::optional<std::string_view> host = orvanet::GetText(address);
  if (!host || host->empty() || port == 0) {
    settings_->Log(kLogConnection, platform::Format("连接%d的下一个服务器地址无效，仍用%s:%u。", number_,
                                                    server_.host.c_str(), server_.port));
    return server_;
  }
  return ServerAddress{std::string(*host), port};
}

// Answers complete their calls, stale ones are only noted; pushes go to the caller; requests from
// the server are ignored.
void Connection::Dispatch(Frame frame) {
  switch (frame.kind) {
    case FrameKind::kAnswer:
      if (!FinishCall(frame.sequence, std::move(frame.text)))
        settings_->Log(kLogNote, platform::Format("连接%d丢弃过期的应答[序号%u]。", number_, frame.sequence));
      break;
    case FrameKind::kPush: DeliverPush(frame.text); break;
    case FrameKind::kRequest:
      settings_->Log(kLogConnection, platform::Format("连接%d忽略服务器发来的请求[序号%u]。", number_, frame.sequence));
      break;
  }
}

// False for a number not waiting or already finished; otherwise the answer is stored and done
// wakes the waiter.
bool Connection::FinishCall(std::uint32_t sequence, std::string answer) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(sequence);
  // Abandoned, or answered twice: the answer is no longer wanted.
  if (found == pending_.end() || found->second->finished) return false;
  PendingCall& call = *found->second;
  call.finished = true;
  call.text = std::move(answer);
  call.done.Set();
  return true;
}

void Connection::DeliverPush(std::string_view text) {
  if (text.empty() || settings_->onPush == nullptr) return;
  // Already terminated text goes out without a copy, its size including the zero; "abc" otherwise
  // becomes 4 bytes.
  if (text.back() == '\0') {
    settings_->onPush(number_, text.data(), static_cast<int>(text.size()));
    return;
  }
  // Every line the caller receives ends with a zero byte, the last one too.
  std::string terminated(text);
  terminated.push_back('\0');
  settings_->onPush(number_, terminated.data(), static_cast<int>(terminated.size()));
}

void Connection::DeliverEarlyPushes() {
  for (const std::string& push : earlyPushes_) DeliverPush(push);
  earlyPushes_.clear();
}

// No callback while closing or when the state is unchanged; the callback runs after the mutex is
// released, so it may call back into this object.
void Connection::ChangeState(int state) {
  int before = OV_STATE_DISCONNECTED;
  {
    std::lock_guard lock(mutex_);
    if (closing_ || state_ == state) return;
    before = state_;
    state_ = state;
  }
  if (settings_->onState != nullptr) settings_->onState(number_, before, state);
}

// Shutdown before reset, so a thread still holding its own shared_ptr to the socket sees its read
// or write end.
void Connection::DropSocket(const std::string& reason) {
  std::lock_guard lock(mutex_);
  if (socket_) {
    socket_->Shutdown();
    socket_.reset();
  }
  FailPendingLocked(reason);
}

// The caller holds mutex_.
void Connection::FailPendingLocked(const std::string& reason) {
  // Answers already in stay the answers; their senders take them out.
  for (auto& [sequence, call] : pending_) {
    if (call->finished) continue;
    call->finished = true;
    call->failed = true;
    call->text = reason;
    call->done.Set();
  }
}

// The caller holds mutex_. From 2147483647 the call returns it and the next one wraps to 1; if 1
// is still waiting it moves on to 2.
std::uint32_t Connection::TakeSequenceLocked() {
  // 0 marks a push on the wire; numbers stay within a positive int, as
  // OV_SendOnly hands them out; a number still waiting is never reused.
  for (;; ++nextSequence_) {
    if (nextSequence_ == 0 || nextSequence_ > kMaxSequence) nextSequence_ = 1;
    if (!pending_.contains(nextSequence_)) return nextSequence_++;
  }
}

std::shared_ptr<TcpSocket> Connection::CurrentSocket() const {
  std::lock_guard lock(mutex_);
  return socket_;
}

bool Connection::IsClosing() const {
  std::lock_guard lock(mutex_);
  return closing_;
}

}  // namespace portal
