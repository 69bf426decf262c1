// While a gate stands, the keys, clicks, wheel turns and shortcuts of the
// program reach only the windows it lets through and the windows they own
// (their dialogs, message boxes and menus). Every other window of the
// program takes none, even one that a desktop tool shows by force while the
// program holds it hidden. The locked terminal stands one: nothing but the
// lock takes input.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace ui {

class InputGate final : public QObject {
 public:
  // `refused` runs on each press of a key or a mouse button that a window
  // not let through was refused (to bring the lock forward).
  explicit InputGate(std::function<void()> refused = {});
  ~InputGate() override;
  InputGate(const InputGate&) = delete;
  InputGate& operator=(const InputGate&) = delete;

  // The window, and what it owns, takes input from now on.
  void LetThrough(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether the input that reaches `receiver` (a widget, the toolkit's
  // window of one, an action or shortcut of one) goes to a window let
  // through.
  bool LetsThrough(const QObject* receiver) const;

  std::function<void()> refused_;
  std::vector<QPointer<QWidget>> open_;
};

}  // namespace ui
