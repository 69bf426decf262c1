// The exported functions: the current pool, the error buffers, and no
// exception let out of the library.
#include "connpool/Linkara.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "hook_scope.h"
#include "library.h"
#include "platform/gbk.h"
#include "text.h"

namespace {

using connpool::Library;

void OnMiddlewareState(int connection, int oldState, int newState);
void OnMiddlewareReceive(int connection, const char* data, int length);
void OnMiddlewareTrace(const char* text);

// The pool a host made, built when the library loads and destroyed when it
// unloads. A pool that the host left standing is then shut down in order
// (Library::Shutdown) before the library's code goes: the middleware's
// threads would otherwise go on calling into it, and its clean-up returns
// only once none does. At process exit likewise: the middleware, loaded
// before the library, ends after it.
class ExportedPool {
 public:
  ExportedPool() : mac_(connpool::HalvostApi().localMac) {}
  ~ExportedPool() { Destroy(); }
  ExportedPool(const ExportedPool&) = delete;
  ExportedPool& operator=(const ExportedPool&) = delete;

  // The current pool, or null. An export keeps this reference while it
  // runs, so a pool destroyed meanwhile stays alive until that export
  // returns.
  std::shared_ptr<Library> Current() {
    std::lock_guard lock(currentLock_);
    return current_;
  }
  // Replaces the current pool; false with `error` set.
  bool Create(const connpool::LibrarySetup& setup, std::string& error) {
    std::lock_guard lock(lifecycle_);
    ShutDownCurrent();
    std::shared_ptr<Library> library = Library::Create(
        connpool::HalvostApi(), mac_, setup, {OnMiddlewareState, OnMiddlewareReceive, OnMiddlewareTrace}, error);
    if (library == nullptr) return false;
    Exchange(std::move(library));
    return true;
  }
  // Does nothing on a hook's thread, which the shutdown would wait for.
  void Destroy() noexcept {
    try {
      if (connpool::HookScope::Inside()) return;
      std::lock_guard lock(lifecycle_);
      ShutDownCurrent();
    } catch (...) {
    }
  }
  connpool::MacAddressCache& Mac() { return mac_; }

 private:
  void ShutDownCurrent() {
    if (std::shared_ptr<Library> old = Exchange(nullptr)) old->Shutdown();
  }
  std::shared_ptr<Library> Exchange(std::shared_ptr<Library> replacement) {
    std::lock_guard lock(currentLock_);
    return std::exchange(current_, std::move(replacement));
  }

  connpool::MacAddressCache mac_;  // outlives every pool, whose workers read it
  std::mutex lifecycle_;           // Create and Destroy, one at a time
  std::mutex currentLock_;
  std::shared_ptr<Library> current_;  // guarded by currentLock_
};

ExportedPool exported;

void GiveError(char* buffer, int size, std::string_view text) {
  if (buffer != nullptr && size > 0) connpool::CopyToField(buffer, static_cast<std::size_t>(size), text);
}

// Runs `body`, which returns the export's result and may set a failure
// text; an exception becomes `failed` with a text of its own.
template <typename Body>
int Guarded(char* error, int errorSize, int failed, Body body) noexcept {
  try {
    std::string text;
    const int result = body(text);
    if (!text.empty()) GiveError(error, errorSize, text);
    return result;
  } catch (const std::bad_alloc&) {
    GiveError(error, errorSize, "申请内存堆出错！");
  } catch (...) {
    GiveError(error, errorSize, "通讯库内部错误！");
  }
  return failed;
}

// The middleware's hooks: they reach the pool that is current.
void OnMiddlewareState(int connection, int oldState, int newState) {
  try {
    if (auto library = exported.Current()) library->OnStateChange(connection, oldState, newState);
  } catch (...) {
  }
}

void OnMiddlewareReceive(int connection, const char* data, int length) {
  try {
    if (auto library = exported.Current()) library->OnReceive(connection, data, length);
  } catch (...) {
  }
}

void OnMiddlewareTrace(const char* text) {
  try {
    if (auto library = exported.Current()) library->OnMiddlewareTrace(text);
  } catch (...) {
  }
}

// The address text, cut to LINKARA_ADDRESS_SIZE - 1 bytes, and its
// terminator: a host sizes its buffer for the text, so not one byte more is
// written.
char* GiveAddress(char* buffer, std::string_view text) {
  if (buffer == nullptr) return nullptr;
  const std::size_t length = platform::GbkFitLength(text, LINKARA_ADDRESS_SIZE - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return buffer;
}

}  // namespace

extern "C" {

int LinkaraCreate(LinkaraTraceHook trace, LinkaraStateHook state, LinkaraResultHook result, const char* firstName,
                  const char* secondName, int connectionCount, char* error, int errorSize) {
  return Guarded(error, errorSize, 0, [&](std::string& text) {
    // The pool would wait for the hook that is running.
    if (connpool::HookScope::Inside()) {
      text = "创建通讯线程池时，不能在回调函数中调用！";
      return 0;
    }
    const connpool::LibrarySetup setup{.hooks = {trace, state, result},
                                       .firstName = firstName != nullptr ? firstName : "",
                                       .secondName = secondName != nullptr ? secondName : "",
                                       .connectionCount = connectionCount};
    return exported.Create(setup, text) ? 1 : 0;
  });
}

void LinkaraDestroy() { exported.Destroy(); }

int LinkaraConnect(int connection, const connpool::ServerInfo* server, connpool::SubCall* login, char* error,
                   int errorSize) {
  return Guarded(error, errorSize, -1, [&](std::string& text) {
    const auto library = exported.Current();
    if (library == nullptr) {
      text = "建立连接时，还没有创建通讯线程池！";
      return -1;
    }
    if (server == nullptr || login == nullptr) {
      text = "建立连接时，服务器信息或登录请求为空！";
      return -1;
    }
    return library->Connect(connection, *server, *login, text);
  });
}

int LinkaraDisConnect(int connection, char* error, int errorSize) {
  return Guarded(error, errorSize, 0, [&](std::string& text) {
    const auto library = exported.Current();
    if (library == nullptr) {
      text = "断开连接时，还没有创建通讯线程池！";
      return 0;
    }
    return library->Disconnect(connection, text) ? 1 : 0;
  });
}

int LinkaraDoFunction(int connection, connpool::CallBlock* block, char* error, int errorSize) {
  return Guarded(error, errorSize, 0, [&](std::string& text) {
    const auto library = exported.Current();
    if (library == nullptr) {
      text = "同步通讯调用时，还没有创建通讯线程池！";
      return 0;
    }
    return library->DoFunction(connection, block, text) ? 1 : 0;
  });
}

int LinkaraDoFunctionSA(int connection, connpool::CallBlock* block, char* error, int errorSize) {
  return Guarded(error, errorSize, 0, [&](std::string& text) {
    const auto library = exported.Current();
    if (library == nullptr) {
      text = "异步讯调用时，还没有创建通讯线程池！";
      return 0;
    }
    return library->DoFunctionAsync(connection, block, text) ? 1 : 0;
  });
}

int LinkaraGetFreeConnectionCount() {
  try {
    const auto library = exported.Current();
    return library != nullptr ? library->FreeConnectionCount() : 0;
  } catch (...) {
    return 0;
  }
}

int LinkaraTestServer(const connpool::ServerInfo* server) {
  try {
    const auto library = exported.Current();
    return library != nullptr && server != nullptr ? library->TestServer(*server) : 0;
  } catch (...) {
    return 0;
  }
}

char* LinkaraGetLocalIPAddress(char* buffer) {
  try {
    std::string text;
    const connpool::MiddlewareApi& api = connpool::HalvostApi();
    char address[connpool::kMiddlewareTextSize] = {};
    if (api.localIp != nullptr && api.localIp(address, sizeof address) == kHalvostOk)
      text = connpool::TextIn(address, sizeof address);
    return GiveAddress(buffer, text);
  } catch (...) {
    return GiveAddress(buffer, {});
  }
}

char* LinkaraGetLocalMacAddress(char* buffer) {
  try {
    return GiveAddress(buffer, exported.Mac().Get());
  } catch (...) {
    return GiveAddress(buffer, {});
  }
}

}  // extern "C"
