// What the locked terminal shows where the desktop has no notification
// area to keep its icon: a small window of its own on the task bar, in
// place of the hidden main window and bars, whose button asks for the
// trading password. It cannot be closed.
#pragma once

#include <QWidget>
#include <functional>
#include <string_view>

namespace shell {

class LockWindow final : public QWidget {
 public:
  LockWindow(std::string_view title, std::function<void()> unlock);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace shell
