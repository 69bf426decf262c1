// The user guide in the program's own window, for a desktop that has no
// viewer for it: a read-only browser of the guide's page, whose links to
// its own sections work. Escape closes it, as it closes a dialog.
#pragma once

#include <QTextBrowser>
#include <string>

namespace shell {

class HelpWindow final : public QTextBrowser {
 public:
  explicit HelpWindow(QWidget* owner);

  // Shows the guide at the path; false when it holds nothing to show.
  bool Load(const std::string& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace shell
