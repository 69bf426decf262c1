/*
 * Plays the back end for engine tests. Sync sends are recorded and answered from scripts keyed by
 * function number and sub-request index, with a fallback script. They can also be made to fail as
 * a broken connection or a timeout. Async sends are counted and either refused or queued in
 * posted. Sync() and Async() return callbacks that capture this, so the back end must outlive the
 * engine that calls them. Reset clears the scripts, failures, hooks and sent list.
 */
#include "engine/testing/scripted_back_end.h"

#include "engine/testing/open_engine.h"
#include "platform/separated_fields.h"
#include "transport/testing/request_texts.h"

namespace engine_testing {

std::string SentRequest::Field(int n) const { return platform::FieldValue(text, n); }

std::vector<std::string> SentRequest::Fields() const { return transport_testing::Fields(text); }

// Fixed lines become a script that returns them whatever the request.
void ScriptedBackEnd::Answer(int function, std::vector<std::string> lines, int subRequest) {
  Answer(
      function, [lines = std::move(lines)](const SentRequest&) { return lines; }, subRequest);
}

void ScriptedBackEnd::Answer(int function, Script script, int subRequest) {
  std::lock_guard guard(mutex_);
  // A later script for the same function and sub-request replaces the earlier one.
  scripts_[{function, subRequest}] = std::move(script);
}

void ScriptedBackEnd::Otherwise(Script script) {
  std::lock_guard guard(mutex_);
  otherwise_ = std::move(script);
}

void ScriptedBackEnd::OtherwiseRows(const std::vector<std::string>& rows) {
  // A header line with the row count comes before the rows, so two rows give "A|||Y|2|" followed
  // by both rows.
  std::vector<std::string> lines{"A|||Y|" + std::to_string(rows.size()) + "|"};
  lines.insert(lines.end(), rows.begin(), rows.end());
  Otherwise([lines](const SentRequest&) { return lines; });
}

void ScriptedBackEnd::Forget(int function) {
  std::lock_guard guard(mutex_);
  // Removes the scripts for every sub-request of the function, including any kEverySubRequest one.
  // The fallback script and the failure sets are not touched.
  std::erase_if(scripts_, [function](const auto& script) { return script.first.first == function; });
}

void ScriptedBackEnd::Lose(int function) {
  std::lock_guard guard(mutex_);
  // Requests of this function then fail as a broken connection until Reset.
  lost_.insert(function);
}

void ScriptedBackEnd::LoseAnswers(int function) {
  std::lock_guard guard(mutex_);
  // Requests of this function then fail as timed out. AnswerAgain clears every such function at
  // once, kEveryFunction included.
  unanswered_.insert(function);
}

void ScriptedBackEnd::AnswerAgain() {
  std::lock_guard guard(mutex_);
  unanswered_.clear();
}

void ScriptedBackEnd::OnRequest(int function, std::function<void()> hook) {
  std::lock_guard guard(mutex_);
  hooks_[function] = std::move(hook);
}

void ScriptedBackEnd::Reset() {
  std::lock_guard guard(mutex_);
  scripts_.clear();
  otherwise_ = nullptr;
  lost_.clear();
  unanswered_.clear();
  hooks_.clear();
  sent_.clear();
}

std::vector<SentRequest> ScriptedBackEnd::Sent() const {
  std::lock_guard guard(mutex_);
  return sent_;
}

std::vector<std::string> ScriptedBackEnd::SentTexts() const {
  std::vector<std::string> texts;
  // Sent() copies the list under the lock, so this walk runs on a snapshot.
  for (const SentRequest& request : Sent()) texts.push_back(request.text);
  return texts;
}

std::vector<int> ScriptedBackEnd::SentFunctions() const {
  std::vector<int> functions;
  for (const SentRequest& request : Sent()) functions.push_back(request.function);
  return functions;
}

void ScriptedBackEnd::ClearSent() {
  std::lock_guard guard(mutex_);
  sent_.clear();
}

engine::SyncSendCallback ScriptedBackEnd::Sync() {
  return [this](transport::RequestRecord& record, std::string& error) { return Send(record, error); };
}

engine::AsyncSendCallback ScriptedBackEnd::Async() {
  // Every async send is counted, refused or not. A refused send leaves the record with the caller
  // and sets the error text; an accepted one moves the record into posted.
  return [this](transport::RequestPtr& record, std::string& error) {
    ++asyncSends;
    if (refuseAsync) {
      error = "执行操作[" + std::string(record->title) + "]时，还没有建立通讯连接！";
      return false;
    }
    posted.push_back(std::move(record));
    return true;
  };
}

bool ScriptedBackEnd::Send(transport::RequestRecord& record, std::string& error) {
  ++syncSends;
  // The watched lock is checked from another thread. A single send made while it was held sets
  // lockFreeWhenSent_ to false.
  if (watched_ != nullptr && !LockIsFree(*watched_)) lockFreeWhenSent_ = false;
  std::vector<SentRequest> requests;
  // Each sub-request becomes one SentRequest that carries the record's title, connection and
  // priority.
  for (int index = 0; index < record.count; ++index) {
    const transport::SubRequest& subRequest = *record.At(index);
    requests.push_back({record.title, record.connection, record.priority, subRequest.functionNo, subRequest.sequenceNo,
                        subRequest.singlePacket != 0, subRequest.requestText});
  }
  // Hooks are collected under mutex_ but run after it is released, so a hook may call back into
  // this back end.
  std::vector<std::function<void()>> hooks;
  // A transport error or any lost function fails the whole record before the timeout check.
  // Neither failure adds any answer.
  bool lost = transportError;
  bool unanswered = false;
  {
    std::lock_guard guard(mutex_);
    for (const SentRequest& request : requests) {
      sent_.push_back(request);
      if (const auto hook = hooks_.find(request.function); hook != hooks_.end() && hook->second) {
        hooks.push_back(hook->second);
      }
      lost = lost || lost_.contains(request.function);
      unanswered = unanswered || unanswered_.contains(request.function) || unanswered_.contains(kEveryFunction);
    }
  }
  for (const std::function<void()>& hook : hooks) hook();
  if (lost) {
    record.errorFlag = 1;
    record.errorText = error = "通讯连接中断！";
    return false;
  }
  if (unanswered) {
    record.errorFlag = 1;
    record.unanswered = true;
    // The timeout text names only the first sub-request's function.
    record.errorText = error =
        "等待请求[功能号" + std::to_string(requests.front().function) + "]的应答超时（15000毫秒）！";
    return false;
  }
  // Sub-request i is answered by the script for (function, i), so the parts of one multi-part
  // request can get different answers.
  for (int index = 0; index < record.count; ++index) {
    for (const std::string& line : AnswerOf(requests[static_cast<std::size_t>(index)], index)) {
      record.At(index)->answer.AddText(line);
    }
  }
  // Marks every sub-request as done.
  record.done = record.count;
  return true;
}

// Lookup order is the exact sub-request, then kEverySubRequest, then otherwise_; with none of them
// the answer has no lines. The chosen script is copied under the lock and run outside it, so the
// script may itself use the back end.
std::vector<std::string> ScriptedBackEnd::AnswerOf(const SentRequest& request, int subRequest) const {
  Script script;
  {
    std::lock_guard guard(mutex_);
    auto found = scripts_.find({request.function, subRequest});
    if (found == scripts_.end()) found = scripts_.find({request.function, kEverySubRequest});
    script = found != scripts_.end() ? found->second : otherwise_;
  }
  return script ? script(request) : std::vector<std::string>{};
}

}  // namespace engine_testing
