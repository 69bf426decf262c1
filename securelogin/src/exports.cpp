// The engine's exports over its one engine object. None lets an exception
// out: a failure inside is reported as the engine's failure.
#include <mutex>

#include "login_engine.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kNestedCall = "不能在安全登录的回调函数中调用安全登录接口";

// Built when the library loads and destroyed when it unloads. A supplier's
// plug-in still loaded then (the host did not call GTN_ExitInstance) is left
// loaded and is not called: at process exit its code and the libraries it
// uses may already be torn down.
class ExportedEngine {
 public:
  ~ExportedEngine() { engine_.LeavePluginLoaded(); }

  // Runs `body` on the engine; `failed` when it throws. The engine holds the
  // state of the log-in in progress, so host calls run one at a time: a
  // second host thread waits for the first. A call made from inside one
  // (from the host's log function) cannot wait for it: it gets `failed` at
  // once, with `refuse` run to say why.
  template <typename Refuse, typename Body>
  int Run(int failed, Refuse refuse, Body body) noexcept {
    try {
      if (insideCall_) {
        refuse();
        return failed;
      }
      std::lock_guard lock(lock_);
      const Inside inside;
      return body(engine_);
    } catch (...) {
      return failed;
    }
  }
  template <typename Body>
  int Run(int failed, Body body) noexcept {
    return Run(
        failed, [] {}, body);
  }

 private:
  struct Inside {
    Inside() { insideCall_ = true; }
    ~Inside() { insideCall_ = false; }
  };

  std::mutex lock_;
  static thread_local bool insideCall_;
  gatelin::LoginEngine engine_;
};

thread_local bool ExportedEngine::insideCall_ = false;

ExportedEngine exported;

// The engine's folder: "GTNdll" beside the host executable.
std::string HostSubFolder(const char* name) { return platform::ProgramFolder() + "/" + name; }

}  // namespace

extern "C" {

int GTN_InitInstance(GtnLogFunction log) {
  return exported.Run(0,
                      [&](gatelin::LoginEngine& engine) { return engine.InitInstance(log, HostSubFolder("GTNdll")); });
}

int GTN_ExitInstance(void) {
  return exported.Run(0, [](gatelin::LoginEngine& engine) { return engine.ExitInstance(); });
}

int GTN_Login(int connection, GtnHostParam a, GtnHostParam b, GtnHostParam c, GtnHostParam d, const char* request,
              const char* secret, int policy, char* reply, int replySize, GtnHostParam e, GtnHostParam f) {
  return exported.Run(
      GTN_FAILED, [&] { gatelin::CopyToBuffer(kNestedCall, reply, replySize); },
      [&](gatelin::LoginEngine& engine) {
        return engine.Login(connection, {a, b, c, d, e, f}, request, secret, policy, reply, replySize);
      });
}

int GTN_ReLogin(GtnHostParam a, const char* request, char* reply, int replySize, GtnHostParam e, GtnHostParam f) {
  return exported.Run(
      GTN_FAILED, [&] { gatelin::CopyToBuffer(kNestedCall, reply, replySize); },
      [&](gatelin::LoginEngine& engine) { return engine.ReLogin(a, request, reply, replySize, e, f); });
}

int GTN_ChangeSEpassword(int policy, const char* oldSecret, const char* newSecret, char* error, int errorSize) {
  return exported.Run(
      0, [&] { gatelin::CopyToBuffer(kNestedCall, error, errorSize); },
      [&](gatelin::LoginEngine& engine) {
        return engine.ChangePassword(policy, oldSecret, newSecret, error, errorSize);
      });
}

int GTN_GetGTNpolicyList(unsigned char* list) {
  if (!list) return 0;
  return exported.Run(0, [&](gatelin::LoginEngine& engine) {
    engine.PolicyList(list);
    return 1;
  });
}

char* GTN_GetDllVersion(char* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  const std::string_view version = gatelin::kGatelinVersion;
  const std::size_t length = std::min(version.size(), static_cast<std::size_t>(size) - 1);
  version.copy(buffer, length);
  buffer[length] = '\0';
  return buffer;
}

}  // extern "C"
