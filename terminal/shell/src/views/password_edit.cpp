/*
 * Pairs a masked line edit with a "..." button that opens a keypad dialog working on that same
 * edit; text crosses in and out as GBK bytes, converted in Text and SetText. The edit's length
 * limit comes from maxLength, and the widget hands its focus to the edit.
 */
#include "shell/views/password_edit.h"

#include <QHBoxLayout>

#include "shell/views/keypad_dialog.h"
#include "ui/dialog_base.h"
#include "ui/gbk_text.h"

namespace shell {

CTQEditPassword::CTQEditPassword(QWidget* parent, int id, std::size_t maxLength)
    : QWidget(parent), edit_(new QLineEdit(this)), browse_(new QPushButton("...", this)) {
  ui::SetControlId(edit_, id);
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMaxLength(static_cast<int>(maxLength));
  edit_->setMinimumWidth(150);
  browse_->setFixedWidth(40);
  browse_->setObjectName("browse");
  browse_->setAutoDefault(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(edit_, 1);
  layout->addWidget(browse_);
  setFocusProxy(edit_);
  QObject::connect(browse_, &QPushButton::clicked, this, [this] { OpenKeypad(); });
}

std::string CTQEditPassword::Text() const { return ui::ToGbk(edit_->text()); }
void CTQEditPassword::SetText(const std::string& text) { edit_->setText(ui::FromGbk(text)); }

void CTQEditPassword::OpenKeypad() {
  KeypadDialog keypad(window(), edit_);
  keypad.exec();
  // The focus moves on past the "..." button to the dialog's next control.
  QWidget* next = browse_->nextInFocusChain();
  // Walks the focus chain from the button and skips controls that are hidden, disabled or not
  // reachable by Tab. The loop also stops on browse_ itself, so with no other such control the
  // focus stays on the button.
  while (next != browse_ && (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus))) {
    next = next->nextInFocusChain();
  }
  next->setFocus(Qt::TabFocusReason);
}

}  // namespace shell
