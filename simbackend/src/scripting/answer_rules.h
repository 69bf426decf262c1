// What happens to the answers of a function: the script's rules, set per
// function number from any thread and read at each request.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace simbackend {

// What the script does with the requests of one function, or the back end
// with an answer that goes out late.
struct AnswerRule {
  enum class Kind { kRefuse, kHold, kDelay } kind = Kind::kRefuse;
  int code = 0;
  std::string text;
  std::chrono::milliseconds delay{0};
  bool holdsReading = false;  // nothing more of the connection is read until it went out
};

// The rules per function number (0 names the follow-ups); a rule replaces
// the one set before for the same function.
class AnswerRules {
 public:
  void Set(int function, AnswerRule rule);
  void Clear(int function);
  void ClearAll();
  std::optional<AnswerRule> Find(int function) const;

 private:
  mutable std::mutex mutex_;  // guards rules_
  std::map<int, AnswerRule> rules_;
};

}  // namespace simbackend
