/*
 * Opens the help file with the desktop's viewer and falls back to the program's own help window,
 * made once and then reused. A missing file, or one that loads as empty text, brings a message box
 * instead.
 */
#include "shell/views/guide_viewer.h"

#include "desktop_viewer.h"
#include "platform/files.h"
#include "program_title.h"
#include "ui/message_box.h"

namespace shell {

void GuideViewer::Open() {
  const std::string guide = platform::ResolvePath(kHelpFile);
  if (!platform::IsRegularFile(guide)) {
    ui::ShowMessageBox(owner_, "帮助文档不存在", kProgramTitle);
    return;
  }
  OpenInDesktopViewer(owner_, guide, [this, guide] { ShowInOwnWindow(guide); });
}

void GuideViewer::ShowInOwnWindow(const std::string& path) {
  if (window_.isNull()) window_ = new HelpWindow(owner_);
  if (!window_->Load(path)) {
    ui::ShowMessageBox(owner_, "加载帮助系统失败，帮助文档为：" + path, kProgramTitle);
    return;
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace shell
