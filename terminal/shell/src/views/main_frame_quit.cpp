// Quitting: asked on close, without asking from the tray and at a desktop's
// end, and the shut-down that follows either way.
#include <QCloseEvent>
#include <QCoreApplication>

#include "program_title.h"
#include "shell/views/main_frame.h"
#include "ui/message_box.h"
#include "ui/quit_signals.h"

namespace shell {

void CMainFrame::CloseFromTray() {
  FinishShutdown();
  close();
}

void CMainFrame::QuitWithoutAsking() {
  if (shutDown_) return;
  ui::CloseModalWindows();
  // Once their loops have ended: a window that a loop below still uses is
  // not destroyed under it, so every loop is ended and the program, back
  // in its main loop, destroys the frame.
  QTimer::singleShot(0, this, [this] {
    ui::CloseModalWindows();
    FinishShutdown();
    hide();
    QCoreApplication::exit(0);
  });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // While the shut-down runs, the window stays; it closes once it is done.
  // Locked, it is closed only by the tray's close or the desktop's end.
  const bool locked = hideState_.State() == WindowState::kHiddenLocked;
  if (shutdownRunning_ || (!shutDown_ && (locked || !ui::AskYesNo(this, "确定退出程序吗？", kProgramTitle)))) {
    event->ignore();
    return;
  }
  FinishShutdown();
  event->accept();
}

void CMainFrame::FinishShutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  shutdownRunning_ = true;
  EndLock();
  if (context_.watchArrivals) context_.watchArrivals({});
  pumpTimer_.stop();
  wakeTimer_.stop();
  outputTimer_.stop();
  // The clock goes on and the window paints while the log-out waits for the
  // back end.
  status_->SetPaneText(0, kQuittingText);
  context_.shutdown();
  clockTimer_.stop();
  KeepLayout();
  tray_->Remove();
  hotKey_.Unregister();
  shutdownRunning_ = false;
}

}  // namespace shell
