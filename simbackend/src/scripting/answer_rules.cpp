/*
 * Keeps the script's answer rules in a map keyed by function number, with every call taking one
 * mutex so that threads can set, clear and look up rules at once.
 */
#include "scripting/answer_rules.h"

#include <utility>

namespace simbackend {

void AnswerRules::Set(int function, AnswerRule rule) {
  std::lock_guard lock(mutex_);
  rules_[function] = std::move(rule);
}

void AnswerRules::Clear(int function) {
  std::lock_guard lock(mutex_);
  rules_.erase(function);
}

void AnswerRules::ClearAll() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<AnswerRule> AnswerRules::Find(int function) const {
  std::lock_guard lock(mutex_);
  const auto found = rules_.find(function);
  // Returns a copy, so the caller's rule stays the same if Set or Clear changes the map later.
  return found == rules_.end() ? std::nullopt : std::optional<AnswerRule>(found->second);
}

}  // namespace simbackend
