/*
 * Serves one socket on the event loop. ReadNext waits until the socket is readable, OnReadable
 * reads into the loop's buffer and feeds the frame reader, and TakeFrames hands each request to
 * onRequest_. Sends from any thread go through Queue, which adds to the outgoing queue under
 * mutex_ and posts WriteNext only when no writer runs. Close lets the writer drain the queue for
 * at most kDrainTime before Finish, while Abort and any read or write failure go straight to
 * Finish, which runs once and reports through onClosed_. One timer serves first as the login
 * deadline and then as the drain limit, and deadlineGeneration makes any deadline that was
 * replaced do nothing when it fires.
 */
#include "network/connection.h"

#include <unistd.h>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <utility>

#include "floor/password_guard.h"
#include "network/event_loop.h"

namespace simbackend {
namespace {

// A write takes at most about this much of the queue at a time, so that the
// rest can still take newer quotes in place of older ones.
constexpr std::size_t kWriteBatch = 64 * 1024;
// How long a connection that the server drops goes on writing what waits.
constexpr std::chrono::milliseconds kDrainTime{1000};

}  // namespace

struct Connection::Io {
  Io(asio::io_context& context, int descriptor) : socket(context), timer(context) {
    asio::error_code failure;
    socket.assign(asio::ip::tcp::v4(), descriptor, failure);
    // If the socket cannot take the descriptor, the descriptor is closed here.
    if (failure) ::close(descriptor);
    // Read when readable, never waiting in the read itself.
    socket.non_blocking(true, failure);
  }

  asio::ip::tcp::socket socket;
  // The login deadline; once the connection closes, the end of the drain.
  asio::steady_timer timer;
  // Each arm or cancel increments it. A firing handler compares it with the value it captured, so
  // a deadline that has already fired but was then replaced is ignored.
  std::uint64_t deadlineGeneration = 0;  // names the deadline that counts
  std::string writing;                   // the batch being written
  std::string closeReason;
};

Connection::Connection(EventLoop& loop, std::uint64_t id, int descriptor, std::string peer, Limits limits)
    : loop_(loop),
      id_(id),
      peer_(std::move(peer)),
      limits_(limits),
      io_(std::make_unique<Io>(loop.Context(), descriptor)),
      frames_(limits.maxRequestBytes),
      queue_(limits.maxQueuedBytes) {
  session_.address = GuardedAddress(peer_);
}

Connection::~Connection() = default;

void Connection::Start(RequestHandler onRequest, ClosedHandler onClosed) {
  onRequest_ = std::move(onRequest);
  onClosed_ = std::move(onClosed);
  // The deadline is armed before the first read, so a client that never sends anything still times
  // out.
  ArmLoginDeadline();
  ReadNext();
}

bool Connection::Send(std::string frames) {
  return Queue([&](OutgoingQueue& queue) { return queue.AddFrames(std::move(frames)); });
}

bool Connection::SendQuoteUpdates(const std::vector<QuoteUpdate>& updates) {
  return Queue([&](OutgoingQueue& queue) { return queue.AddQuoteUpdates(updates); });
}

// The decision is made under the lock, and posting happens outside it. Once the queue overflows,
// closing_ is set under the same lock, so every later send returns false.
bool Connection::Queue(const std::function<bool(OutgoingQueue&)>& add) {
  bool startWriter = false;
  bool overflow = false;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    overflow = !add(queue_);
    // writing_ is set here, in the same locked step, so two senders racing on an idle queue post
    // only one WriteNext.
    startWriter = !overflow && !writing_;
    writing_ = writing_ || startWriter;
    if (overflow) closing_ = true;
  }
  const std::shared_ptr<Connection> self = shared_from_this();
  if (!overflow) {
    if (startWriter) loop_.Post([self] { self->WriteNext(); });
    return true;
  }
  // Order states, cancels and fills are never dropped: a client that does
  // not take them loses its connection instead.
  loop_.Post([self] {
    // Abort runs on the loop thread, so it is posted rather than called from the sending thread.
    self->Abort("closed: more than " + std::to_string(self->limits_.maxQueuedBytes) + " bytes waited to be written");
  });
  return false;
}

void Connection::Shutdown() {
  // Only the first Shutdown posts Close. Setting closing_ at once makes new sends fail and stops
  // reading, while the writer still drains what is queued.
  if (closing_.exchange(true)) return;
  loop_.Post([self = shared_from_this()] { self->Close("closed by the server"); });
}

// The queue is dropped: Finish closes the socket without writing what waits.
void Connection::Abort(const std::string& reason) { Finish(reason); }

bool Connection::HasInput() const {
  asio::error_code failure;
  // Counts bytes that the socket already holds; an error counts as no input.
  return io_->socket.available(failure) > 0 && !failure;
}

Session Connection::CurrentSession() const {
  std::lock_guard lock(sessionMutex_);
  return session_;
}

void Connection::SetSession(Session session) {
  bool wasLoggedIn = false;
  bool loggedIn = false;
  {
    std::lock_guard lock(sessionMutex_);
    wasLoggedIn = session_.kind != SessionKind::kNone;
    session_ = std::move(session);
    loggedIn = session_.kind != SessionKind::kNone;
  }
  // Once closing, the timer counts the drain.
  if (closing_ || wasLoggedIn == loggedIn) return;
  if (loggedIn) {
    // The increment makes a deadline handler that has already been queued stale, and the cancel
    // wakes the pending one with an error.
    ++io_->deadlineGeneration;
    io_->timer.cancel();
  } else {
    ArmLoginDeadline();
  }
}

void Connection::KeepRows(const std::string& sequence, std::vector<std::string> rows) {
  // A repeated sequence replaces its earlier rows, which also leave the order list.
  if (rows_.erase(sequence) > 0) std::erase(rowsOrder_, sequence);
  if (rows.empty()) return;
  // For example, with 64 answers waiting, a new one drops the oldest; an answer that replaces its
  // own rows has already left the count.
  if (rowsOrder_.size() >= kMaxWaitingAnswers) {
    rows_.erase(rowsOrder_.front());
    rowsOrder_.pop_front();
  }
  rows_.emplace(sequence,
                std::deque<std::string>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end())));
  rowsOrder_.push_back(sequence);
}

std::optional<std::string> Connection::TakeRow(const std::string& sequence) {
  const auto found = rows_.find(sequence);
  if (found == rows_.end()) return std::nullopt;
  std::string row = std::move(found->second.front());
  found->second.pop_front();
  // The last row taken removes the answer, so the next TakeRow for it returns nullopt.
  if (found->second.empty()) {
    rows_.erase(found);
    std::erase(rowsOrder_, sequence);
  }
  return row;
}

void Connection::ReadNext() {
  // Waits for bytes without a buffer of its own: an idle connection costs
  // its socket and little more.
  io_->socket.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](const asio::error_code& failure) {
    // While the connection drains, what the client sends is no longer read.
    if (self->finished_ || self->closing_) return;
    // Cancellation by Finish also lands here, but finished_ has returned first.
    if (failure) {
      self->Finish("read failed (" + failure.message() + ")");
      return;
    }
    self->OnReadable();
  });
}

void Connection::OnReadable() {
  // The buffer belongs to the loop, so the bytes are handed to frames_ before this handler
  // returns.
  auto& buffer = loop_.ReadBuffer();
  asio::error_code failure;
  const std::size_t received = io_->socket.read_some(asio::buffer(buffer), failure);
  // The socket is non-blocking and readiness can be spurious, so no data yet just means waiting
  // again.
  if (failure == asio::error::would_block || failure == asio::error::interrupted) {
    ReadNext();
    return;
  }
  if (failure == asio::error::eof) {
    Finish("closed by the client");
    return;
  }
  if (failure) {
    Finish("read failed (" + failure.message() + ")");
    return;
  }
  frames_.Append(std::string_view(buffer.data(), received));
  TakeFrames();
}

void Connection::TakeFrames() {
  // onRequest_ may call HoldReading, which stops the loop without arming a read; ResumeReading
  // later continues from here.
  while (!closing_ && !readingHeld_) {
    portal::DecodeResult next = frames_.Next();
    // This is the only place that arms the next read after data has arrived.
    if (next.status == portal::DecodeStatus::kIncomplete) return ReadNext();
    // An oversized frame is still handed on, without its text.
    if (next.status != portal::DecodeStatus::kComplete && next.status != portal::DecodeStatus::kOversized)
      return Abort("broken frame from the client");
    // A client sends requests only; anything else is ignored.
    if (next.frame.kind == portal::FrameKind::kRequest) onRequest_(*this, next.frame);
  }
}

void Connection::HoldReading() { readingHeld_ = true; }

void Connection::ResumeReading() {
  loop_.Post([self = shared_from_this()] {
    // The exchange makes a second ResumeReading do nothing, so two reads are never armed at once.
    if (!std::exchange(self->readingHeld_, false) || self->finished_) return;
    self->TakeFrames();
  });
}

void Connection::WriteNext() {
  if (finished_) return;
  {
    std::lock_guard lock(mutex_);
    io_->writing = queue_.TakeBatch(kWriteBatch);
    // writing_ is cleared in the same locked step that finds the queue empty, so a Queue call
    // right after sees the writer as idle and posts a new one.
    if (io_->writing.empty()) writing_ = false;
  }
  if (io_->writing.empty()) {
    // Drained: a connection that closes ends now.
    if (closing_) Finish(io_->closeReason);
    return;
  }
  // io_->writing holds the bytes until the handler runs, as asio requires for the buffer.
  asio::async_write(io_->socket, asio::buffer(io_->writing),
                    [self = shared_from_this()](const asio::error_code& failure, std::size_t) {
                      if (self->finished_) return;
                      if (failure)
                        self->Finish("write failed (" + failure.message() + ")");
                      else
                        self->WriteNext();
                    });
}

void Connection::ArmLoginDeadline() {
  const std::uint64_t generation = ++io_->deadlineGeneration;
  io_->timer.expires_after(limits_.loginDeadline);
  io_->timer.async_wait([self = shared_from_this(), generation](const asio::error_code& failure) {
    // A cancelled timer reports a failure and returns here.
    if (failure || self->closing_ || generation != self->io_->deadlineGeneration) return;
    self->Abort("closed: no login within " + std::to_string(self->limits_.loginDeadline.count()) + " ms");
  });
}

void Connection::Close(const std::string& reason) {
  if (finished_) return;
  io_->closeReason = reason;
  // Increasing the generation retires the login deadline; expires_after then cancels its pending
  // wait, and the timer now bounds the drain.
  ++io_->deadlineGeneration;
  io_->timer.expires_after(kDrainTime);
  io_->timer.async_wait([self = shared_from_this()](const asio::error_code& failure) {
    if (!failure) self->Finish(self->io_->closeReason);
  });
  bool writerIdle = false;
  {
    std::lock_guard lock(mutex_);
    writerIdle = !writing_;
    writing_ = true;
  }
  // The writer is started even on an empty queue, so a close with nothing waiting finishes at
  // once.
  if (writerIdle) WriteNext();
}

void Connection::Finish(const std::string& reason) {
  if (finished_) return;
  // closing_ is set too, so that sends fail and any read or deadline handler still queued returns.
  finished_ = true;
  closing_ = true;
  asio::error_code ignored;
  io_->timer.cancel();
  io_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  // Closing the socket completes the pending reads and writes with errors, and their handlers stop
  // on finished_.
  io_->socket.close(ignored);
  if (onClosed_) onClosed_(*this, reason);
}

}  // namespace simbackend
