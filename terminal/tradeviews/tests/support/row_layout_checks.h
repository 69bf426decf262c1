// What a laid-out order panel must never show: two of its controls over
// each other, a control that a click at its centre does not reach, or one
// that passes the view's right edge or lies below the height the view asks
// for at its width.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

namespace tradeviews::testing {

// A control as a failure names it: its class, its caption (UTF-8), where it
// stands.
inline std::string Describe(const QWidget& control) {
  QString caption;
  if (const auto* label = qobject_cast<const QLabel*>(&control)) caption = label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) caption = button->text();
  const QRect at = control.geometry();
  return std::string(control.metaObject()->className()) + " \"" + caption.toStdString() + "\" at " +
         std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(at.width()) + "x" +
         std::to_string(at.height());
}

// Every pair of the view's shown controls (fields, captions, spins, buttons,
// volume labels) that overlap; empty when none do.
inline std::vector<std::string> OverlappingControls(const QWidget& view) {
  std::vector<const QWidget*> shown;
  for (const QWidget* control : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->isVisibleTo(&view) && !control->isWindow()) shown.push_back(control);
  }
  std::vector<std::string> overlaps;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      if (shown[i]->geometry().intersects(shown[j]->geometry())) {
        overlaps.push_back(Describe(*shown[i]) + " / " + Describe(*shown[j]));
      }
    }
  }
  return overlaps;
}

// Every shown control of the view that does not lie whole within its width
// and the height it asks for at that width; empty when all do.
inline std::vector<std::string> ControlsOutside(const QWidget& view) {
  const QRect room(0, 0, view.width(), view.heightForWidth(view.width()));
  std::vector<std::string> outside;
  for (const QWidget* control : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->isVisibleTo(&view) && !control->isWindow() && !room.contains(control->geometry())) {
      outside.push_back(Describe(*control));
    }
  }
  return outside;
}

// Whether a click at the centre of `control` lands on it and on nothing
// laid over it.
inline bool ReachedAtItsCentre(const QWidget& view, const QWidget& control) {
  return view.childAt(control.geometry().center()) == &control;
}

}  // namespace tradeviews::testing
