/*
 * Turns SIGTERM and SIGHUP into calls made from the Qt event loop, using a pipe. The handler
 * writes one byte to the pipe's non-blocking write end. A socket notifier on the read end calls
 * Drain, which runs the callback once for each byte. Only one QuitSignals installs handlers at a
 * time, because the shared write end guards construction. The file also has helpers that dismiss
 * visible dialogs and popups, and that keep the loop painting while a condition is waited on.
 */
#include "ui/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>

namespace ui {
namespace {

constexpr std::array kQuitSignals{SIGTERM, SIGHUP};
// How often the wait looks at its condition.
constexpr std::chrono::milliseconds kLookEvery{10};

// The pipe's write end, for the handler; -1 while no QuitSignals lives.
volatile sig_atomic_t theWriteEnd = -1;

void OnQuitSignal(int) {
  // The handler can interrupt code that is about to read errno, so errno is restored after the
  // write.
  const int saved = errno;
  const char byte = 1;
  if (theWriteEnd >= 0) {
    // A full pipe holds a quit that is pending already.
    [[maybe_unused]] const ssize_t written = ::write(theWriteEnd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

class QuitSignals::Impl {
 public:
  explicit Impl(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    // If another instance holds the write end, or the pipe fails, nothing is set up: installed_
    // stays false and the destructor does nothing.
    if (theWriteEnd >= 0 || ::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
    // The write end is published before the handlers are installed, so the first signal already
    // finds it.
    theWriteEnd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls another thread is in go on rather than fail.
    action.sa_flags = SA_RESTART;
    // Every signal is still attempted after one fails; previous_[i] pairs with kQuitSignals[i] so
    // the destructor can restore each one.
    installed_ = true;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
      if (sigaction(kQuitSignals[i], &action, &previous_[i]) != 0) installed_ = false;
    }
  }

  ~Impl() {
    if (notifier_ == nullptr) return;
    // The old actions are restored before the write end is cleared and closed, so a late signal
    // goes to the old action or still sees an open pipe.
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) sigaction(kQuitSignals[i], &previous_[i], nullptr);
    theWriteEnd = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }

  bool Installed() const { return installed_; }

 private:
  void Drain() {
    std::array<char, 64> bytes{};
    ssize_t received = 0;
    int quits = 0;
    while ((received = ::read(pipe_[0], bytes.data(), bytes.size())) > 0) quits += static_cast<int>(received);
    for (int i = 0; i < quits; ++i) onSignal_();
  }

  std::function<void()> onSignal_;
  std::array<int, 2> pipe_{-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::array<struct sigaction, kQuitSignals.size()> previous_{};
  bool installed_ = false;
};

QuitSignals::QuitSignals(std::function<void()> onSignal) : impl_(std::make_unique<Impl>(std::move(onSignal))) {}
QuitSignals::~QuitSignals() = default;
bool QuitSignals::Installed() const { return impl_->Installed(); }

// Returns true when at least one visible dialog was rejected or popup closed; hidden windows are
// skipped.
bool CloseModalWindows() {
  bool closed = false;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      dialog->reject();
      closed = true;
    } else if (window->windowType() == Qt::Popup) {
      window->close();
      closed = true;
    }
  }
  return closed;
}

bool KeepPaintingUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  // A condition that already holds returns at once, without a nested loop.
  if (done()) return true;
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  // The single shot bounds the wait: at the latest, the loop quits after `bound`.
  QTimer::singleShot(bound, &loop, &QEventLoop::quit);
  look.start(kLookEvery);
  // Paint, timer and socket events keep running, but clicks and keys are held back for the wait.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The condition is read again, so a timeout returns false unless it held by the end.
  return done();
}

}  // namespace ui
