// The password prompt (dialog 172) that brings the locked main window back:
// the trading password of the logged-in account, typed or through the keypad.
#pragma once

#include <functional>
#include <string>

#include "shell/views/password_edit.h"
#include "ui/dialog_base.h"

namespace shell {

class UnlockPrompt : public ui::CTQDialog {
 public:
  // `password` gives the password that unlocks, read at each confirm: a
  // password changed while the window was locked, or before, is the one
  // that counts.
  UnlockPrompt(QWidget* parent, std::function<std::string()> password);

 private:
  std::function<std::string()> password_;
  CTQEditPassword* edit_;
};

}  // namespace shell
