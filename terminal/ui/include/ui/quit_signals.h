// A quit that asks nothing: SIGTERM and SIGHUP, which a desktop sends its
// programs at log-out and shut-down, handed to the GUI thread as a call;
// the windows that hold the program in a modal loop closed; and a wait for
// the end's work that keeps the windows painting.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace ui {

// While it lives, SIGTERM and SIGHUP call `onSignal` on the GUI thread, in
// whatever event loop runs there (a modal dialog's too), once per signal
// received. The handler itself only writes a byte to a pipe. One at a time;
// its end gives the signals their default action again.
class QuitSignals {
 public:
  explicit QuitSignals(std::function<void()> onSignal);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // False when the pipe or the handlers could not be set up (the signals
  // then keep their default action).
  bool Installed() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Rejects every dialog shown and closes every popup (a menu, a drop-down
// list): their modal loops end once the event under way is handled. True
// when there was one.
bool CloseModalWindows();

// Runs the event loop, the windows painting and the timers firing but no
// key or mouse taken, until `done` holds or `bound` has passed; true when
// `done` held.
bool KeepPaintingUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

}  // namespace ui
