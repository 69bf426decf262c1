// Message boxes with every button set the terminal uses, drawn by the
// toolkit (so tests find and press their buttons like any other window's),
// and a queue of OK boxes shown without holding the caller.
// Texts are GBK. GUI thread only; questions from other threads go through
// QuestionBridge.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <string>
#include <string_view>

namespace ui {

enum class Buttons { kOk, kYesNo, kOkCancel, kRetryCancel, kAbortRetryIgnore };
enum class BoxIcon { kNone, kInformation, kQuestion, kWarning, kStop };
// The button pressed; a box closed without one answers the set's declining
// button (Cancel, No, Abort, or OK for a plain message).
enum class Answer { kOk, kCancel, kYes, kNo, kRetry, kAbort, kIgnore };

Answer DecliningAnswer(Buttons buttons);

// Runs a modal box over `parent` (null: over the active window). Without an
// icon the box shows the one of its kind: a question for Yes/No and
// OK/Cancel, a warning for Retry and Abort, an information for OK.
Answer RunMessageBox(QWidget* parent, std::string_view text, std::string_view caption, Buttons buttons,
                     BoxIcon icon = BoxIcon::kNone);
// An OK box; a fault the user must mend shows with BoxIcon::kWarning.
void ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                    BoxIcon icon = BoxIcon::kInformation);
// Yes and No; true for Yes.
bool AskYesNo(QWidget* parent, std::string_view text, std::string_view caption);

// The box RunMessageBox runs, made and not yet shown; the caller owns it.
QMessageBox* MakeMessageBox(QWidget* parent, std::string_view text, std::string_view caption, Buttons buttons,
                            BoxIcon icon = BoxIcon::kNone);

// OK boxes that hold nobody up: Post returns at once and the box stands,
// modal to the user's input, while the event loop (timers, queued calls)
// runs on. Texts posted while a box stands show in turn, each once the one
// before it is closed.
class MessageBoxQueue {
 public:
  // The boxes show over `parent`, which outlives the queue.
  explicit MessageBoxQueue(QWidget* parent);
  // The box shown goes; the texts waiting are dropped.
  ~MessageBoxQueue();
  MessageBoxQueue(const MessageBoxQueue&) = delete;
  MessageBoxQueue& operator=(const MessageBoxQueue&) = delete;

  void Post(std::string text, std::string caption, BoxIcon icon = BoxIcon::kNone);
  // While held, the texts posted wait (a box already shown stays); they
  // show in turn once released.
  void Hold(bool held);
  // The texts not shown yet, the one shown not counted.
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  struct Message {
    std::string text;
    std::string caption;
    BoxIcon icon;
  };
  void ShowNext();

  QWidget* parent_;
  std::deque<Message> waiting_;
  QPointer<QMessageBox> shown_;
  bool held_ = false;
  // Ends the boxes' calls back with the queue.
  QObject context_;
};

}  // namespace ui
