// The engine's questions to the user (on condition orders) as message boxes
// of the program, asked from the engine's thread.
#pragma once

#include <memory>

#include "engine/user_prompt.h"
#include "ui/question_bridge.h"

namespace shell {

// Asks through `questions`, with the program's title and the buttons and
// icon the engine asks for.
std::shared_ptr<engine::UserPrompt> MakeEnginePrompt(std::shared_ptr<ui::QuestionBridge> questions);

}  // namespace shell
