// Where the library runs its host's code: the hooks, a block's per-sub-call
// callback, and everything on a connection's worker thread. Some calls back
// into the library cannot be served from there (a synchronous call would
// wait for the thread that waits for it; a connection cannot stop the worker
// that is running its hook), so they are refused at once.
#pragma once

namespace connpool {

// Marks the calling thread, while alive, as running host code for
// `connection` (kNoConnection when none in particular). Scopes nest.
class HookScope {
 public:
  static constexpr int kNoConnection = -1;

  explicit HookScope(int connection);
  ~HookScope();
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

  // Whether the calling thread runs host code of the library.
  static bool Inside();
  // Whether it does so for `connection`, at any depth.
  static bool InsideFor(int connection);

 private:
  const int connection_;
  const HookScope* const outer_;
};

}  // namespace connpool
