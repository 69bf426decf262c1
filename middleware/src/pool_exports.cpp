// None lets an exception out.
#include "pool_exports.h"

#include <unistd.h>

#include <chrono>
#include <string>

#include "middleware.h"
#include "platform/local_address.h"
#include "socket_connect.h"

namespace halvost {
namespace {

// Where a server test is given no time-out of its own.
constexpr std::chrono::seconds kTestConnectTimeout{5};

// Writes `text` into a caller's buffer; the code of the outcome.
int Give(const std::string& text, char* buffer, int size) {
  // A missing buffer or a size of 0 or less is the caller's argument error. It is checked here so
  // that this case returns kHalvostBadArgument and not kHalvostReplyTooLong.
  if (!buffer || size <= 0) return kHalvostBadArgument;
  // A text fails whole when it needs size bytes or more with its terminator. The 17-byte MAC text
  // needs a buffer of at least 18, otherwise the buffer is left empty.
  return CopyToBuffer(text, buffer, size) ? kHalvostOk : kHalvostReplyTooLong;
}

// Wraps each export body so that any exception from the middleware or a platform call returns
// kHalvostTransport instead of crossing the C boundary.
template <typename Body>
int Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return kHalvostTransport;
  }
}

}  // namespace
}  // namespace halvost

extern "C" {

int HalvostInitialize(const HalvostStartRecord* record) {
  // The size check rejects a record built for the other pointer width (124 against 144 bytes)
  // before the middleware copies it.
  if (!record || record->size != sizeof(HalvostStartRecord)) return kHalvostBadArgument;
  return halvost::Guarded([&] { return halvost::Middleware::Instance().TakeStartRecord(*record); });
}

int HalvostStart() {
  return halvost::Guarded([] {
    halvost::Middleware& middleware = halvost::Middleware::Instance();
    // Starting does nothing beyond the trace line; it only confirms that ordinal 1 has taken a
    // start record.
    if (!middleware.HoldsStartRecord()) return static_cast<int>(kHalvostNotInitialised);
    middleware.Trace("通讯中间件服务已启动。");
    return static_cast<int>(kHalvostOk);
  });
}

int HalvostStop() {
  return halvost::Guarded([] {
    halvost::Middleware& middleware = halvost::Middleware::Instance();
    // Stopping closes the connections but keeps the start record, so its trace hook still gets the
    // line below; only HalvostCleanup drops the hooks.
    middleware.CloseAll();
    middleware.Trace("通讯中间件服务已停止。");
    return kHalvostOk;
  });
}

int HalvostCleanup() {
  return halvost::Guarded([] {
    halvost::Middleware::Instance().ForgetStartRecord();
    return kHalvostOk;
  });
}

int HalvostSend(int connection, const char* request) {
  if (!request) return kHalvostBadArgument;
  return halvost::Guarded([&] { return halvost::Middleware::Instance().Send(connection, request); });
}

int HalvostLocalMac(char* buffer, int size) {
  return halvost::Guarded([&] { return halvost::Give(platform::FindLocalAddresses().machine, buffer, size); });
}

int HalvostLocalIp(char* buffer, int size) {
  return halvost::Guarded([&] { return halvost::Give(platform::FindLocalAddresses().ip, buffer, size); });
}

// The connection number is ignored: the test opens a socket of its own and closes it at once,
// touching no connection the middleware holds.
int HalvostTestServer(int, const HalvostConnectRecord* record, int timeoutMs) {
  if (!record) return kHalvostBadArgument;
  return halvost::Guarded([&] {
    const std::chrono::milliseconds timeout =
        timeoutMs > 0 ? std::chrono::milliseconds(timeoutMs) : halvost::kTestConnectTimeout;
    const halvost::OpenedSocket opened = halvost::ConnectToFirstServer(*record, timeout);
    if (opened.fd < 0) {
      if (!opened.message.empty()) halvost::Middleware::Instance().Trace(opened.message);
      // Every failure, proxy refusals included, returns this one code; only the trace line tells
      // the reasons apart.
      return static_cast<int>(kHalvostServerUnreachable);
    }
    ::close(opened.fd);
    return static_cast<int>(kHalvostOk);
  });
}

}  // extern "C"

// Maps the ordinals of this file's exports to their addresses; every other ordinal, 6 among them,
// yields null here.
void* halvost::PoolProcByOrdinal(int ordinal) {
  switch (ordinal) {
    case 1: return reinterpret_cast<void*>(&HalvostInitialize);
    case 2: return reinterpret_cast<void*>(&HalvostStart);
    case 3: return reinterpret_cast<void*>(&HalvostStop);
    case 5: return reinterpret_cast<void*>(&HalvostCleanup);
    case 7: return reinterpret_cast<void*>(&HalvostSend);
    case 18: return reinterpret_cast<void*>(&HalvostLocalMac);
    case 20: return reinterpret_cast<void*>(&HalvostLocalIp);
    case 22: return reinterpret_cast<void*>(&HalvostTestServer);
    default: return nullptr;
  }
}
