/*
 * Blocks user input to every window except those let through, with one event filter on the whole
 * application; a refused press calls back so the caller can respond. LetsThrough finds the widget
 * an event is for and climbs its parent widgets looking for an opened window.
 */
#include "ui/input_gate.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace ui {
namespace {

// Only these event types are weighed; every other event passes untouched.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
  }
}

// The widget the input is for: the receiver, the widget of the toolkit's
// window, or the widget an action or shortcut belongs to.
const QWidget* WidgetOf(const QObject* receiver) {
  // An event for a toolkit window belongs to the top-level widget that owns it; with no such
  // widget it is refused.
  if (const auto* window = qobject_cast<const QWindow*>(receiver)) {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowHandle() == window) return widget;
    }
    return nullptr;
  }
  // Other receivers climb their QObject parents to the first widget; with none, the event is
  // refused.
  for (const QObject* object = receiver; object != nullptr; object = object->parent()) {
    if (object->isWidgetType()) return static_cast<const QWidget*>(object);
  }
  return nullptr;
}

}  // namespace

InputGate::InputGate(std::function<void()> refused) : refused_(std::move(refused)) { qApp->installEventFilter(this); }

InputGate::~InputGate() { qApp->removeEventFilter(this); }

// The QPointer turns null when the window is destroyed, after which it lets nothing through.
void InputGate::LetThrough(QWidget* window) { open_.emplace_back(window); }

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  if (!IsInput(event->type()) || LetsThrough(watched)) return false;
  // Only a button or key press calls refused_, so the moves and releases swallowed with it do not
  // repeat the call.
  const bool pressed = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
  if (pressed && refused_) refused_();
  return true;
}

bool InputGate::LetsThrough(const QObject* receiver) const {
  // A window owns the windows made as its children: up through them.
  for (const QWidget* widget = WidgetOf(receiver); widget != nullptr; widget = widget->parentWidget()) {
    if (std::any_of(open_.begin(), open_.end(), [&](const QPointer<QWidget>& open) { return open.data() == widget; })) {
      return true;
    }
  }
  return false;
}

}  // namespace ui
