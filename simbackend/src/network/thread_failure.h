// A thread of the back end that cannot go on: an exception out of its body
// (memory ran out, no thread could be had) ends it and is told, as what ran
// out with the thread's name, to whoever ends the back end in order.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace simbackend {

using ThreadFailure = std::function<void(const std::string& what)>;

// What the exception says ran out, as a log line tells it.
std::string FailureText(const std::exception& exception);

// Runs the body; an exception out of it is told to `failed` (as the text
// says it when there is room for no other text).
template <typename Body>
void RunOrTell(const char* thread, const ThreadFailure& failed, Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& exception) {
    if (!failed) return;
    try {
      failed(std::string(thread) + ": " + FailureText(exception));
    } catch (const std::exception&) {
      failed(exception.what());
    }
  }
}

}  // namespace simbackend
