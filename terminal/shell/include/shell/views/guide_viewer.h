// The user guide that help shows: in the desktop's viewer, or in the
// program's own window where the desktop has none that opens it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "shell/views/help_window.h"

namespace shell {

// The user guide beside the program, which help opens.
inline constexpr const char* kHelpFile = "Quentara.html";

class GuideViewer {
 public:
  // Messages and the guide's own window belong to `owner`.
  explicit GuideViewer(QWidget* owner) : owner_(owner) {}

  // Opens the guide; a message says when it is missing or cannot be shown.
  void Open();

 private:
  // The guide in the program's own window; where it shows nothing, the
  // message names the guide's file.
  void ShowInOwnWindow(const std::string& path);

  QWidget* owner_;
  QPointer<HelpWindow> window_;
};

}  // namespace shell
