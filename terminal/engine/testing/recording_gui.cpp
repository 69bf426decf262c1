/*
 * Collects what the engine reports to its GUI so tests can inspect it. Callbacks returns lambdas
 * that capture this and append log lines, table changes, connection states, download-done counts
 * and refusals under mutex_. The RecordingGui must therefore outlive the engine's use of those
 * callbacks. The getters copy or reduce the records under the same mutex, and Clear empties them
 * all.
 */
#include "engine/testing/recording_gui.h"

namespace engine_testing {

std::ostream& operator<<(std::ostream& out, const Change& change) {
  // No separator is written, so table 1, operation 2, row 3 prints as 123.
  return out << change.tableId << change.operation << change.rowIndex;
}

std::vector<Change> ChangesOf(const std::vector<engine::TableChangeRecord>& records) {
  std::vector<Change> changes;
  for (const engine::TableChangeRecord& record : records) {
    changes.push_back({record.TableId(), record.Operation(), record.RowIndex()});
  }
  return changes;
}

engine::EngineCallbacks RecordingGui::Callbacks() {
  engine::EngineCallbacks callbacks;
  callbacks.log = [this](int level, const char* text) {
    std::lock_guard guard(mutex_);
    logLines.emplace_back(level, text);
  };
  callbacks.tableChanged = [this](const engine::TableChangeRecord& record) {
    std::lock_guard guard(mutex_);
    changes.push_back(record);
  };
  callbacks.connectionState = [this](int connection, int flag, int state) {
    std::lock_guard guard(mutex_);
    connectionStates.push_back({connection, flag, state});
  };
  callbacks.downloadDone = [this] {
    std::lock_guard guard(mutex_);
    ++downloadDoneCalls;
  };
  // The refusal is stored under the lock. alsoTellRefusal runs only after the lock is released, so
  // the hook can call the getters, which take mutex_ again.
  callbacks.refused = [this](const std::string& text) {
    {
      std::lock_guard guard(mutex_);
      refusals.push_back(text);
    }
    if (alsoTellRefusal) alsoTellRefusal(text);
  };
  return callbacks;
}

// The table ids are copied out under the lock, in the order the changes arrived.
std::vector<int> RecordingGui::ChangedTableIds() const {
  std::lock_guard guard(mutex_);
  std::vector<int> ids;
  for (const engine::TableChangeRecord& record : changes) ids.push_back(record.TableId());
  return ids;
}

std::vector<Change> RecordingGui::Changes() const {
  std::lock_guard guard(mutex_);
  return ChangesOf(changes);
}

std::vector<std::string> RecordingGui::LogTexts() const {
  std::lock_guard guard(mutex_);
  std::vector<std::string> texts;
  for (const auto& line : logLines) texts.push_back(line.second);
  return texts;
}

std::vector<std::pair<int, std::string>> RecordingGui::LogLines() const {
  std::lock_guard guard(mutex_);
  return logLines;
}

std::vector<std::string> RecordingGui::Refusals() const {
  std::lock_guard guard(mutex_);
  return refusals;
}

void RecordingGui::Clear() {
  std::lock_guard guard(mutex_);
  refusals.clear();
  changes.clear();
  connectionStates.clear();
  logLines.clear();
  downloadDoneCalls = 0;
}

}  // namespace engine_testing
