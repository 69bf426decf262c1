/*
 * Turns the engine's questions into the program's message boxes. Each question becomes a box with
 * the program's title, asked through the shared question bridge, and the box's answer is turned
 * back into the engine's answer kinds.
 */
#include "engine_prompt.h"

#include <utility>

#include "program_title.h"

namespace shell {
namespace {

// Each engine button set maps to the box set of the same name; a value outside these cases falls
// back to a plain OK.
ui::Buttons ButtonsOf(engine::PromptButtons buttons) {
  switch (buttons) {
    case engine::PromptButtons::kOk: return ui::Buttons::kOk;
    case engine::PromptButtons::kYesNo: return ui::Buttons::kYesNo;
    case engine::PromptButtons::kOkCancel: return ui::Buttons::kOkCancel;
    case engine::PromptButtons::kRetryCancel: return ui::Buttons::kRetryCancel;
    case engine::PromptButtons::kAbortRetryIgnore: return ui::Buttons::kAbortRetryIgnore;
  }
  return ui::Buttons::kOk;
}

ui::BoxIcon IconOf(engine::PromptIcon icon) {
  switch (icon) {
    case engine::PromptIcon::kNone: return ui::BoxIcon::kNone;
    case engine::PromptIcon::kQuestion: return ui::BoxIcon::kQuestion;
    case engine::PromptIcon::kStop: return ui::BoxIcon::kStop;
  }
  return ui::BoxIcon::kNone;
}

// A value outside the listed answers counts as cancel.
engine::PromptAnswer AnswerOf(ui::Answer answer) {
  switch (answer) {
    case ui::Answer::kOk: return engine::PromptAnswer::kOk;
    case ui::Answer::kCancel: return engine::PromptAnswer::kCancel;
    case ui::Answer::kYes: return engine::PromptAnswer::kYes;
    case ui::Answer::kNo: return engine::PromptAnswer::kNo;
    case ui::Answer::kRetry: return engine::PromptAnswer::kRetry;
    case ui::Answer::kAbort: return engine::PromptAnswer::kAbort;
    case ui::Answer::kIgnore: return engine::PromptAnswer::kIgnore;
  }
  return engine::PromptAnswer::kCancel;
}

class EnginePrompt final : public engine::UserPrompt {
 public:
  // The bridge is shared, so it lives at least as long as any prompt made from it.
  explicit EnginePrompt(std::shared_ptr<ui::QuestionBridge> questions) : questions_(std::move(questions)) {}

  // Returns only once the bridge hands back the user's answer.
  engine::PromptAnswer Ask(const engine::UserQuestion& question) override {
    return AnswerOf(
        questions_->Ask({question.text, kProgramTitle, ButtonsOf(question.buttons), IconOf(question.icon)}));
  }

 private:
  std::shared_ptr<ui::QuestionBridge> questions_;
};

}  // namespace

std::shared_ptr<engine::UserPrompt> MakeEnginePrompt(std::shared_ptr<ui::QuestionBridge> questions) {
  return std::make_shared<EnginePrompt>(std::move(questions));
}

}  // namespace shell
