/*
 * Stands in for the engine's answer handling and records each call instead of acting on it. Every
 * Apply, On and Load method passes a label, the customer and some texts to Record. Record appends
 * them as one entry of `applied`, so tests can read the calls back in the order they came.
 * RecordAnswer turns a View into those texts. The local fee rate call both records its keys and
 * writes a scripted answer back, and push lines go to their own list.
 */
#include "engine/testing/recording_engine.h"

#include <mutex>
#include <utility>

namespace engine_testing {

void RecordingEngine::ApplyFundAnswer(std::string_view customer, const View& answer, bool deliverAtOnce) {
  RecordAnswer("fund", customer, answer, deliverAtOnce);
}
// Only order answers hold lock_. The onOrderAnswer hook, when set, runs inside that guard and
// receives the delivery flag.
void RecordingEngine::ApplyOrderAnswer(std::string_view customer, const View& answer, bool deliverAtOnce) {
  std::lock_guard guard(lock_);
  RecordAnswer("order", customer, answer, deliverAtOnce);
  if (onOrderAnswer) onOrderAnswer(deliverAtOnce);
}
void RecordingEngine::ApplyCancelAnswer(std::string_view customer, const View& answer, bool deliverAtOnce) {
  RecordAnswer("cancel", customer, answer, deliverAtOnce);
}
void RecordingEngine::OnExerciseOrderAnswer(std::string_view customer, const View& answer, bool deliverAtOnce) {
  RecordAnswer("exercise order", customer, answer, deliverAtOnce);
}
void RecordingEngine::OnExerciseCancelAnswer(std::string_view customer, const View& answer, bool deliverAtOnce) {
  RecordAnswer("exercise cancel", customer, answer, deliverAtOnce);
}
void RecordingEngine::ApplySpecialOrderAnswer(std::string_view customer, const View& answer, bool deliverAtOnce) {
  RecordAnswer("special order", customer, answer, deliverAtOnce);
}
void RecordingEngine::ApplySpecialCancelAnswer(std::string_view customer, const View& answer, bool deliverAtOnce) {
  RecordAnswer("special cancel", customer, answer, deliverAtOnce);
}
// Change fields are kept as given, one text per field, and never marked for delivery at once.
void RecordingEngine::ApplyStoredOrderChange(std::string_view customer, std::span<const std::string> fields) {
  Record("stored order change", customer, {fields.begin(), fields.end()}, false);
}
void RecordingEngine::ApplyStoredOrderAdd(std::string_view customer, const View& answer) {
  RecordAnswer("stored order add", customer, answer, false);
}
void RecordingEngine::ApplyStoredOrderDelete(std::string_view customer, std::string_view storedOrderNo) {
  Record("stored order delete", customer, {std::string(storedOrderNo)}, false);
}
// The answer view is ignored; only the stored order number is kept.
void RecordingEngine::ApplyStoredOrderSend(std::string_view customer, const View&, std::string_view storedOrderNo) {
  Record("stored order send", customer, {std::string(storedOrderNo)}, false);
}
// Profit/loss and condition answers carry no customer, so each is recorded with an empty customer
// text.
void RecordingEngine::ApplyProfitLossOrderAdd(const View& answer) {
  RecordAnswer("profit/loss add", "", answer, false);
}
void RecordingEngine::ApplyProfitLossOrderChange(const View& answer) {
  RecordAnswer("profit/loss change", "", answer, false);
}
void RecordingEngine::ApplyProfitLossOrderDelete(const View& answer) {
  RecordAnswer("profit/loss delete", "", answer, false);
}
void RecordingEngine::ApplyConditionOrderAnswer(const View& answer) {
  RecordAnswer("condition add", "", answer, false);
}
void RecordingEngine::ApplyConditionOrderChange(const View& answer) {
  RecordAnswer("condition change", "", answer, false);
}
void RecordingEngine::ApplyConditionOrderCancel(const View& answer) {
  RecordAnswer("condition cancel", "", answer, false);
}
void RecordingEngine::ApplyConditionOrderState(const View& answer) {
  RecordAnswer("condition state", "", answer, false);
}
void RecordingEngine::LoadProfitLossOrders(const View& answer) { RecordAnswer("profit/loss load", "", answer, false); }
void RecordingEngine::LoadConditionOrders(const View& answer) { RecordAnswer("condition load", "", answer, false); }

// Records the exchange, seat and contract codes under the customer. It then adds feeRateAnswer as
// a text to the caller's answer set, so a test decides the rate the caller reads back.
void RecordingEngine::LocalFeeRateAnswer(std::string_view exchangeCode, std::string_view seatCode,
                                         std::string_view contractCode, std::string_view customer,
                                         transport::CxDataSet& answer) {
  Record("local fee rate", customer, {std::string(exchangeCode), std::string(seatCode), std::string(contractCode)},
         false);
  answer.AddText(feeRateAnswer);
}

// The optional second argument is dropped; lines are kept in arrival order.
void RecordingEngine::OnPushLine(std::string_view line, std::optional<int>) { pushLines.emplace_back(line); }

// Every recorded call ends here as one entry of label, customer, texts and delivery flag, appended
// after the earlier ones.
void RecordingEngine::Record(std::string update, std::string_view customer, std::vector<std::string> texts,
                             bool deliverAtOnce) {
  applied.push_back({std::move(update), std::string(customer), std::move(texts), deliverAtOnce});
}

void RecordingEngine::RecordAnswer(std::string update, std::string_view customer, const View& answer,
                                   bool deliverAtOnce) {
  std::vector<std::string> lines;
  // Each row of the view is read as a null-terminated character string. A view with a count of
  // zero records an empty text list.
  for (std::uint32_t index = 0; index < answer.GetCount(); ++index) {
    lines.emplace_back(reinterpret_cast<const char*>(answer.GetDataPtr(index)));
  }
  Record(std::move(update), customer, std::move(lines), deliverAtOnce);
}

}  // namespace engine_testing
