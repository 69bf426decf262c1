// The caption of a dock bar: its title, and buttons to pin it to its edge
// (auto-hide), to float or dock it, and to close it. Dragging and
// double-clicking the caption move and float the bar as the dock's own
// caption does.
#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <functional>

namespace ui {

// A drawing pin, upright (pinned in place) or lying (pinned to the edge).
QIcon PinIcon(bool upright);
// A flat caption button with its icon and tip (GBK).
QToolButton* MakeTitleButton(QWidget* parent, const char* name, const QIcon& icon, const char* tip);

class BarTitle final : public QWidget {
 public:
  // `pin` pins the bar; null for a bar that cannot be pinned.
  BarTitle(QDockWidget& dock, std::function<void()> pin);

 private:
  void Follow();

  QDockWidget& dock_;
  QLabel* caption_;
  QToolButton* pin_;
};

}  // namespace ui
