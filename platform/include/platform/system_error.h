// The system's error numbers in the user's words: a message in Chinese
// shows no English, and the system's own words are kept for the log.
#pragma once

#include <string>

namespace platform {

// What went wrong, in Chinese ("对方拒绝连接"); an error without words of
// its own here is named by its number ("系统错误 95").
std::string SystemErrorText(int error);
// The system's own words with the number, for the log ("Connection
// refused, errno 111").
std::string SystemErrorLogText(int error);

}  // namespace platform
