// Hiding the frame to the tray, by the lock command or the hot key, and
// showing it again; while locked, nothing but the lock takes input.
#include "shell/views/lock_window.h"
#include "shell/views/main_frame.h"
#include "shell/views/unlock_prompt.h"
#include "ui/context_menus.h"
#include "ui/gbk_text.h"

namespace shell {

void CMainFrame::BuildTray() {
  trayMenu_ = std::make_unique<QMenu>();
  QObject::connect(ui::AddCommand(trayMenu_.get(), command::kTrayOpen, "打开Quentara(&O)"), &QAction::triggered, this,
                   [this] { RestoreFromTray(); });
  QObject::connect(ui::AddCommand(trayMenu_.get(), command::kTrayClose, "关闭Quentara(&C)"), &QAction::triggered, this,
                   [this] { CloseFromTray(); });
  tray_ = std::make_unique<ui::TrayIcon>(trayMenu_.get(), [this] { RestoreFromTray(); });
}

bool CMainFrame::AskUnlock() {
  QWidget* owner = LockWindowShown();
  UnlockPrompt prompt(owner != nullptr ? owner : this, context_.password);
  if (lockGate_ != nullptr) lockGate_->LetThrough(&prompt);
  return prompt.exec() == QDialog::Accepted;
}

void CMainFrame::HideToTray(bool locked) {
  tray_->Add("Pellora:" + context_.customerName + " -已登录");
  if (locked) {
    // Nothing but the lock takes input; a press on a window shown by force
    // (which the desktop keeps over the lock) brings the lock's window
    // forward. The boxes posted meanwhile wait for the unlock, as the
    // questions do (WaitWhileLocked).
    lockGate_ = std::make_unique<ui::InputGate>([this] {
      if (QWidget* lock = LockWindowShown()) {
        lock->raise();
        lock->activateWindow();
      }
    });
    lockGate_->LetThrough(trayMenu_.get());
    boxes_.Hold(true);
  }
  if (ui::TrayIcon::Available()) {
    HideWithBars();
  } else if (locked) {
    // No notification area to restore from: a window of its own asks.
    HideWithBars();
    if (lockWindow_ == nullptr) {
      lockWindow_ = std::make_unique<LockWindow>(ui::ToGbk(windowTitle()), [this] { RestoreFromTray(); });
    }
    lockGate_->LetThrough(lockWindow_.get());
    lockWindow_->show();
    lockWindow_->raise();
  } else {
    showMinimized();
  }
}

QWidget* CMainFrame::LockWindowShown() const {
  return lockWindow_ != nullptr && lockWindow_->isVisible() ? lockWindow_.get() : nullptr;
}

bool CMainFrame::WaitWhileLocked() {
  if (hideState_.State() == WindowState::kHiddenLocked && !shutDown_) {
    QEventLoop loop;
    lockWaits_.push_back(&loop);
    loop.exec();
    std::erase(lockWaits_, &loop);
  }
  return !shutDown_;
}

void CMainFrame::EndLock() {
  lockGate_.reset();
  for (QEventLoop* wait : lockWaits_) wait->quit();
}

// The one way back, for the tray and the hot key alike: the icon goes, the
// window comes back in front as it was, with the boxes that waited.
void CMainFrame::ShowFromTray() {
  tray_->Remove();
  EndLock();
  boxes_.Hold(false);
  if (lockWindow_ != nullptr) lockWindow_->hide();
  if (isHidden()) {
    ShowWithBars();
    return;
  }
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void CMainFrame::OnHotKey() {
  if (!hideState_.HotKey()) return;
  if (hideState_.State() == WindowState::kShown) {
    ShowFromTray();
  } else {
    HideToTray(false);
  }
}

void CMainFrame::RestoreFromTray() {
  if (hideState_.Restore()) ShowFromTray();
}

}  // namespace shell
