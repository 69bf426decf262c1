/*
 * Controls named by number, and the Enter key moving the focus as Tab does inside a dialog or
 * property page, each of which makes its own application-wide filter bound to itself.
 */
#include "ui/dialog_base.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include "ui/gbk_text.h"

namespace ui {

// For example, id 1001 gives the name "id1001".
QString ControlName(int id) { return QString("id%1").arg(id); }

void SetControlId(QWidget* control, int id) { control->setObjectName(ControlName(id)); }

EnterMovesFocus::EnterMovesFocus(QWidget* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event) {
  if (!enabled_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // Only a bare Enter or Return counts; the keypad's modifier alone is let through.
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sees every object's key events, so it acts only on the focus widget inside its own
  // window.
  if (widget == nullptr || widget != QApplication::focusWidget() || !window_->isAncestorOf(widget)) return false;
  // A push button with the focus is pressed, as the space bar would.
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    if (button->isEnabled()) button->click();
    return true;
  }
  QWidget* next = widget->nextInFocusChain();
  while (next != widget && (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) ||
                            !window_->isAncestorOf(next))) {
    next = next->nextInFocusChain();
  }
  // Back where it started, no other control can take the focus: Enter goes on as usual.
  if (next == widget) return false;
  next->setFocus(Qt::TabFocusReason);
  return true;
}

CTQDialog::CTQDialog(QWidget* parent, int id, std::string_view caption)
    : QDialog(parent), enter_(new EnterMovesFocus(this)) {
  setWindowTitle(FromGbk(caption));
  setProperty("dialogId", id);
}

CTQPropertyPage::CTQPropertyPage(QWidget* parent) : QWidget(parent), enter_(new EnterMovesFocus(this)) {}

}  // namespace ui
