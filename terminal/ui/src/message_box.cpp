/*
 * Builds message boxes from GBK texts with the desktop's button labels and maps the clicked button
 * to an Answer. RunMessageBox shows one modally and owns it until it returns. MessageBoxQueue
 * instead shows posted messages one at a time without blocking, each box deleting itself on close
 * and the next one following from its destroyed signal.
 */
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <memory>

#include "ui/gbk_text.h"

namespace ui {
namespace {

// Every button these sets give has a label in LabelOf.
QMessageBox::StandardButtons ButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk: return QMessageBox::Ok;
    case Buttons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::kRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::kAbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

// A box asked for without an icon shows the one of its kind: a question
// for a choice, a warning for a retry, else an information.
QMessageBox::Icon IconOf(BoxIcon icon, Buttons buttons) {
  switch (icon) {
    case BoxIcon::kNone: break;
    case BoxIcon::kInformation: return QMessageBox::Information;
    case BoxIcon::kQuestion: return QMessageBox::Question;
    case BoxIcon::kWarning: return QMessageBox::Warning;
    case BoxIcon::kStop: return QMessageBox::Critical;
  }
  switch (buttons) {
    case Buttons::kYesNo:
    case Buttons::kOkCancel: return QMessageBox::Question;
    case Buttons::kRetryCancel:
    case Buttons::kAbortRetryIgnore: return QMessageBox::Warning;
    case Buttons::kOk: break;
  }
  return QMessageBox::Information;
}

// A short text makes a narrow box, whose title the window manager would cut
// ("Que…ara"): the box is made wide enough for its whole title beside the
// title bar's icon and buttons.
void RoomForTitle(QMessageBox& box) {
  constexpr int kTitleBarExtras = 160;
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// The buttons' own texts, as the desktop's boxes label them.
const char* LabelOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return "确定";
    case QMessageBox::Cancel: return "取消";
    case QMessageBox::Yes: return "是(&Y)";
    case QMessageBox::No: return "否(&N)";
    case QMessageBox::Retry: return "重试(&R)";
    case QMessageBox::Abort: return "中止(&A)";
    case QMessageBox::Ignore: return "忽略(&I)";
    default: return "";
  }
}

// Any other button, including none, counts as the declining answer for the box's buttons.
Answer AnswerOf(QMessageBox::StandardButton button, Buttons buttons) {
  switch (button) {
    case QMessageBox::Ok: return Answer::kOk;
    case QMessageBox::Cancel: return Answer::kCancel;
    case QMessageBox::Yes: return Answer::kYes;
    case QMessageBox::No: return Answer::kNo;
    case QMessageBox::Retry: return Answer::kRetry;
    case QMessageBox::Abort: return Answer::kAbort;
    case QMessageBox::Ignore: return Answer::kIgnore;
    default: return DecliningAnswer(buttons);
  }
}

}  // namespace

// The answer a box gives when dismissed without a choice: the only button for kOk, the negative
// one otherwise.
Answer DecliningAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk: return Answer::kOk;
    case Buttons::kYesNo: return Answer::kNo;
    case Buttons::kOkCancel:
    case Buttons::kRetryCancel: return Answer::kCancel;
    case Buttons::kAbortRetryIgnore: return Answer::kAbort;
  }
  return Answer::kCancel;
}

QMessageBox* MakeMessageBox(QWidget* parent, std::string_view text, std::string_view caption, Buttons buttons,
                            BoxIcon icon) {
  // With no parent the active window is used so the box sits over it; that may still be null.
  if (parent == nullptr) parent = QApplication::activeWindow();
  auto* box = new QMessageBox(IconOf(icon, buttons), FromGbk(caption), FromGbk(text), ButtonsOf(buttons), parent);
  box->setObjectName("MessageBox");
  RoomForTitle(*box);
  for (QAbstractButton* button : box->buttons()) {
    button->setText(FromGbk(LabelOf(box->standardButton(button))));
  }
  // Escape and the close button take the declining button.
  switch (buttons) {
    case Buttons::kYesNo: box->setEscapeButton(QMessageBox::No); break;
    case Buttons::kAbortRetryIgnore: box->setEscapeButton(QMessageBox::Abort); break;
    default: break;
  }
  return box;
}

Answer RunMessageBox(QWidget* parent, std::string_view text, std::string_view caption, Buttons buttons, BoxIcon icon) {
  // The box is deleted when this returns, after its clicked button has been read.
  const std::unique_ptr<QMessageBox> box(MakeMessageBox(parent, text, caption, buttons, icon));
  box->exec();
  return AnswerOf(box->standardButton(box->clickedButton()), buttons);
}

void ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption, BoxIcon icon) {
  RunMessageBox(parent, text, caption, Buttons::kOk, icon);
}

bool AskYesNo(QWidget* parent, std::string_view text, std::string_view caption) {
  return RunMessageBox(parent, text, caption, Buttons::kYesNo, BoxIcon::kQuestion) == Answer::kYes;
}

MessageBoxQueue::MessageBoxQueue(QWidget* parent) : parent_(parent) {}

// A box still up when the queue goes is deleted with it; shown_ is already null once the box is
// gone.
MessageBoxQueue::~MessageBoxQueue() { delete shown_.data(); }

void MessageBoxQueue::Post(std::string text, std::string caption, BoxIcon icon) {
  waiting_.push_back({std::move(text), std::move(caption), icon});
  ShowNext();
}

// While held, posted messages wait; releasing shows the next one at once.
void MessageBoxQueue::Hold(bool held) {
  held_ = held;
  ShowNext();
}

void MessageBoxQueue::ShowNext() {
  // One box at a time: nothing shows while held, while a box is up, or with nothing waiting.
  if (held_ || shown_ != nullptr || waiting_.empty()) return;
  const Message message = std::move(waiting_.front());
  waiting_.pop_front();
  QMessageBox* box = MakeMessageBox(parent_, message.text, message.caption, Buttons::kOk, message.icon);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Application modal yet shown without exec, so the caller goes on while the box blocks input to
  // other windows.
  box->setWindowModality(Qt::ApplicationModal);
  // shown_ is guarded: it is null by the time the queued ShowNext runs after the box's deletion,
  // and tying the connection to context_ drops it when the queue itself is destroyed.
  shown_ = box;
  // The next box comes once this one is gone, however it went.
  QObject::connect(
      box, &QObject::destroyed, &context_, [this] { ShowNext(); }, Qt::QueuedConnection);
  box->show();
}

}  // namespace ui
