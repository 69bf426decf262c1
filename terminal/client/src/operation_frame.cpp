/*
 * Provides the shared frame for the operation files. It holds the installed engine, looks up
 * signing account keys, builds parameter lists and request records, and sends them either through
 * the engine (RunSync, SendSyncRequest, RunAsync) or straight through the transport (RunDirect). A
 * typical call builds OperationParameters, passes them to BuildOperationRequest, sends the record,
 * and checks sub-request 0 with CheckReplyResult. Answers are then read with StatusLine, AnswerRow
 * and AnswerRowCount, where row 0 is the status line and data rows start at 1. Every engine send
 * fails with kEngineMissingText until InstallOperationEngine has stored a non-null engine.
 */
#include "client/operation_frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "engine/operation_engine.h"
#include "platform/separated_fields.h"
#include "transport/request_queue.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"

namespace client {
namespace {

// Null until InstallOperationEngine runs. Every send loads it afresh, so a later install or reset
// takes effect on the next call.
std::atomic<engine::COperationEngine*> installedEngine{nullptr};

constexpr int kCountField = 5;
constexpr int kErrorTextField = 6;
// The field of the log-in answer that slot 0's requests carry.
constexpr int kLoginValueField = 9;
// The numeric answer routines read their field through a 16-byte buffer.
constexpr std::size_t kNumberFieldWidth = 16;

int NumberField(std::string_view line, int n) {
  // Reads field n through a 16-byte bounded copy and parses it. A missing or unparseable field
  // yields 0, so a count field "3" gives 3 and "x" gives 0.
  return transport::ParseDecimal(FieldOf(line, n, kNumberFieldWidth)).value_or(0);
}

// Checks sub-request 0's answer of a sent record; the record when it passed.
transport::RequestPtr Checked(transport::RequestPtr record, std::string& message) {
  if (!record || transport::CheckReplyResult(0, message, record.get()) != 0) return nullptr;
  return record;
}

// Sends the operation through the engine's dispatcher: the record it gave
// back; null, with the message and the code of why (kUnansweredCode for a
// request that went out without an answer), when it failed.
transport::RequestPtr SendSync(const Operation& operation, int slot, const OperationParameters& parameters,
                               std::string& message, int& code) {
  // Starts at the failure code so every early return reports failure; only the success path below
  // sets 0.
  code = transport::kReplyFailureCode;
  engine::COperationEngine* engine = TheOperationEngine();
  if (engine == nullptr) {
    message = kEngineMissingText;
    return nullptr;
  }
  transport::RequestPtr record = BuildOperationRequest(operation, slot, parameters, message);
  if (!record) return nullptr;
  if (!engine->SendRequest(*record, message)) {
    // A record the engine sent but got no answer for is reported as kUnansweredCode, so callers
    // can tell it from a failure before sending.
    if (record->unanswered) code = transport::kUnansweredCode;
    return nullptr;
  }
  code = 0;
  return record;
}

}  // namespace

void InstallOperationEngine(engine::COperationEngine* engine) { installedEngine.store(engine); }

engine::COperationEngine* TheOperationEngine() { return installedEngine.load(); }

transport::AccountKey NamedAccount(std::string_view customerNo) {
  transport::AccountKey key;
  transport::TheAccountTable().CopyAccountKey(customerNo, key);
  return key;
}

transport::AccountKey SlotAccount(int slot) {
  transport::AccountKey key;
  transport::TheAccountTable().CopyAccountKeyBySlot(slot, key);
  return key;
}

transport::AccountKey FirstTradingAccount() {
  // Slot 0 holds the trading account under a trading log-in; otherwise the trading account sits in
  // slot 1.
  return SlotAccount(transport::GetLoginType() == transport::kTradingLogin ? 0 : 1);
}

std::string SlotZeroLoginValue() {
  const transport::AccountRecord* account = transport::TheAccountTable().FindAccountBySlot(0);
  // Empty when slot 0 holds no account.
  return account == nullptr ? std::string() : std::string(account->Field(kLoginValueField));
}

std::string LoginValueOf(std::string_view customerNo) {
  const transport::AccountRecord* account = transport::TheAccountTable().FindAccountByCode(customerNo);
  return account == nullptr ? std::string() : std::string(account->Field(kLoginValueField));
}

// Every parameter list opens with four fixed texts: the reserved leading text, the application
// tag, the signer's customer number and the signer's password. Operation parameters follow these.
// strnlen bounds each key array by its size, since a full-length entry need not end in a null.
OperationParameters::OperationParameters(const transport::AccountKey& signer) {
  Add(kReservedLeadingText);
  Add(kApplicationTag);
  Add({signer.customerNo, strnlen(signer.customerNo, sizeof signer.customerNo)});
  Add({signer.password, strnlen(signer.password, sizeof signer.password)});
}

OperationParameters& OperationParameters::Add(std::string_view text) {
  // A failed AddText does not stop the chain; it only marks the list incomplete.
  // BuildOperationRequest then refuses the list with an "增加请求命令失败" message.
  if (!list_.AddText(text)) complete_ = false;
  return *this;
}

transport::RequestPtr BuildOperationRequest(const Operation& operation, int slot, const OperationParameters& parameters,
                                            std::string& message, int subRequestCount) {
  if (!parameters.Complete()) {
    message = std::string(operation.title) + "时，增加请求命令失败！";
    return nullptr;
  }
  // Priority, handler tag, function number and the single-packet flag come from the Operation.
  // Each build draws a fresh sequence number.
  return transport::BuildRequestCommand(operation.title, subRequestCount, slot, operation.priority,
                                        operation.handlerTag, transport::LocalMachineAddress(),
                                        transport::GetNextSequenceNo(), operation.functionNo, operation.singlePacket,
                                        parameters.List(), message);
}

// Only sends the request and does not run CheckReplyResult, so the caller must check the answer
// itself.
transport::RequestPtr SendSyncRequest(const Operation& operation, int slot, const OperationParameters& parameters,
                                      std::string& message) {
  int code = 0;
  return SendSync(operation, slot, parameters, message, code);
}

transport::RequestPtr RunSync(const Operation& operation, int slot, const OperationParameters& parameters,
                              std::string& message) {
  int code = 0;
  return RunSync(operation, slot, parameters, message, code);
}

transport::RequestPtr RunSync(const Operation& operation, int slot, const OperationParameters& parameters,
                              std::string& message, int& code) {
  transport::RequestPtr record = SendSync(operation, slot, parameters, message, code);
  // code ends as either SendSync's failure code or CheckReplyResult's result, and the record comes
  // back only when that is 0.
  if (record) code = transport::CheckReplyResult(0, message, record.get());
  return code == 0 ? std::move(record) : nullptr;
}

transport::RequestPtr RunDirect(const Operation& operation, int slot, const OperationParameters& parameters,
                                std::string& message) {
  // Bypasses the engine entirely, so no engine needs to be installed. A record that fails
  // ExecuteRequest or the answer check yields null.
  transport::RequestPtr record = BuildOperationRequest(operation, slot, parameters, message);
  if (!record || !transport::ExecuteRequest(*record, message)) return nullptr;
  return Checked(std::move(record), message);
}

bool SendAsync(transport::RequestPtr record, std::string& message) {
  engine::COperationEngine* engine = TheOperationEngine();
  if (engine == nullptr) {
    message = kEngineMissingText;
    return false;
  }
  // The title is copied before the switch because case 1 moves the record into the queue and still
  // needs the title if posting fails.
  const std::string title = record ? record->title : "";
  // 0 means the engine accepted the request. Any value other than 0 or 1 is a failure with message
  // as the engine set it.
  switch (engine->SendRequestAsync(record, message)) {
    case 0: return true;
    case 1:
      // Answered by the engine itself: it comes back as though the back end
      // had answered.
      if (transport::PostToResultQueue(std::move(record))) return true;
      message = title + "时，增加请求命令失败！";
      return false;
    default: return false;
  }
}

bool RunAsync(const Operation& operation, int slot, const OperationParameters& parameters, std::string& message) {
  transport::RequestPtr record = BuildOperationRequest(operation, slot, parameters, message);
  return record && SendAsync(std::move(record), message);
}

std::string_view StatusLine(const transport::RequestRecord& record) { return AnswerRow(record, 0); }

std::string_view AnswerRow(const transport::RequestRecord& record, int row) {
  const transport::SubRequest* first = record.At(0);
  // A negative row, or a record without sub-request 0, gives an empty view.
  if (first == nullptr || row < 0) return {};
  return transport::AnswerLine(*first, static_cast<std::size_t>(row));
}

int AnswerRowCount(const transport::RequestRecord& record) {
  const transport::SubRequest* first = record.At(0);
  if (first == nullptr || first->answer.GetCount() == 0) return 0;
  // Lines held minus the status line; the count from the status line is clamped to this. For
  // example, a claimed count of 5 with 4 lines held gives 3, and a negative count gives 0.
  const int rowsHeld = static_cast<int>(first->answer.GetCount() - 1);
  return std::clamp(GetReplyPacketCount(StatusLine(record)), 0, rowsHeld);
}

std::string FieldOf(std::string_view line, int n, std::size_t width) {
  // A field that is not present reads as empty text.
  return transport::BoundedFieldText(platform::FindField(line, n).value_or(std::string_view()), width);
}

bool CheckLoginAnswer(std::string_view statusLine, std::string& message) {
  if (transport::GetAnswerStatus(statusLine) == transport::AnswerStatus::kDone) return true;
  // Any status other than kDone fails with "[field 5]field 6", so fields "7" and "bad" give
  // "[7]bad".
  message =
      "[" + platform::FieldValue(statusLine, kCountField) + "]" + platform::FieldValue(statusLine, kErrorTextField);
  return false;
}

int GetReplyPacketCount(std::string_view statusLine) { return NumberField(statusLine, kCountField); }

// 0 when the line carries no push code.
int GetPushCode(std::string_view line) { return transport::PushCodeOf(line).value_or(0); }

}  // namespace client
