// What the frame's layouts, default and restored, measure of the frame and
// its docks.
#pragma once

#include <QDockWidget>
#include <algorithm>

namespace ui {

// The centre (the market window) keeps at least this share of the frame's
// width: a quarter.
inline constexpr int kCentreShareDivisor = 4;

// What the dock adds around its content along the orientation (frame and
// caption); nothing before the dock is laid out.
inline int DockChrome(const QDockWidget& dock, Qt::Orientation along) {
  const QWidget* content = dock.widget();
  if (content == nullptr || !dock.isVisible()) return 0;
  return std::max(0, along == Qt::Horizontal ? dock.width() - content->width() : dock.height() - content->height());
}

}  // namespace ui
