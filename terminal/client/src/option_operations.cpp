/*
 * Sends three options requests: an abandon application, an exercise/abandon order and the cancel
 * of that order. Each is signed with the named customer's account and run through RunSync on that
 * account's slot. The abandon application updates the caller's OptionsAbandonApplication in place:
 * three of its members go out, and every member is then overwritten from consecutive status-line
 * fields. The order and cancel answers are copied field by field into an ExerciseOrderRow, which
 * is reset first. Fields 5 to 15 share one layout in both answers, and the later fields differ.
 */
#include "client/option_operations.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "client/operation_frame.h"
#include "platform/separated_fields.h"
#include "protocol/function_numbers.h"

namespace client {
namespace {

constexpr Operation kAbandonApplication{
    .title = "期权放弃执行申请", .functionNo = protocol::function_no::kApplyOptionsAbandon, .singlePacket = true};
constexpr Operation kExerciseOrder{.title = "期权执行放弃委托发送",
                                   .functionNo = protocol::function_no::kSendOptionsExerciseOrder,
                                   .singlePacket = true};
constexpr Operation kExerciseCancel{.title = "撤销期权执行放弃委托[同步]",
                                    .functionNo = protocol::function_no::kCancelOptionsExerciseOrder,
                                    .singlePacket = true};

// The members of an abandon application the request carries (0-based).
constexpr std::size_t kAbandonRequestMembers[] = {4, 6, 12};
// Member k is read back from status field 5 + k, so member 0 comes from field 5 and member 12 from
// field 17.
constexpr int kFirstAbandonField = 5;
// The exercise order sends six empty texts and the order kind after the
// caller's eight.
constexpr int kExerciseOrderBlanks = 6;
constexpr std::string_view kPlainOrderKind = "A";

// Money as the engine stores it: floor(x * 100 + 0.55) / 100 as "%.2f".
template <std::size_t N>
void SetMoney(char (&member)[N], std::string_view field) {
  const std::string text(field);
  // For example, "12.345" gives 1234.5 + 0.55 = 1235.05, floored to 1235, so "12.35"; "12.344"
  // gives 1234.95, floored to 1234, so "12.34". Text that is not a number parses as 0 and gives
  // "0.00".
  const double rounded = std::floor(std::strtod(text.c_str(), nullptr) * 100 + 0.55) / 100;
  std::snprintf(member, N, "%.2f", rounded);
}

// Answer fields 5 to 15, which both answers place alike.
void FillCommonMembers(std::string_view line, transport::ExerciseOrderRow& row) {
  CopyFieldInto(row.szAccount, line, 5);
  CopyFieldInto(row.szApplicationNo, line, 6);
  CopyFieldInto(row.szExchangeCode, line, 7);
  CopyFieldInto(row.szContractCode, line, 8);
  CopyFieldInto(row.szStateCode, line, 9);
  CopyFieldInto(row.szTexts10[0], line, 10);
  CopyFieldInto(row.szTexts10[1], line, 11);
  CopyFieldInto(row.szLots, line, 12);
  CopyFieldInto(row.szTexts16A[0], line, 13);
  CopyFieldInto(row.szTexts16A[1], line, 14);
  CopyFieldInto(row.szText32, line, 15);
}

void FillSentOrder(std::string_view line, transport::ExerciseOrderRow& row) {
  // Reset first so members this answer does not fill are empty rather than left over from an
  // earlier use of the row.
  row = transport::ExerciseOrderRow{};
  FillCommonMembers(line, row);
  // Fields 16 to 22 go to szTexts16B[0] to [6].
  for (int k = 0; k < 7; ++k) CopyFieldInto(row.szTexts16B[k], line, 16 + k);
  CopyFieldInto(row.szTexts12A[0], line, 23);
  CopyFieldInto(row.szTexts12A[1], line, 24);
  CopyFieldInto(row.szKey, line, 25);
  for (int k = 0; k < 4; ++k) CopyFieldInto(row.szTexts16C[k], line, 26 + k);
  CopyFieldInto(row.szText12B, line, 30);
  CopyFieldInto(row.szText64, line, 31);
  CopyFieldInto(row.szTexts16D[0], line, 32);
  CopyFieldInto(row.szTexts16D[1], line, 33);
  SetMoney(row.szAmounts[0], platform::FieldValue(line, 34));
  SetMoney(row.szAmounts[1], platform::FieldValue(line, 35));
  CopyFieldInto(row.szKindFlag, line, 38);
}

void FillCancelledOrder(std::string_view line, transport::ExerciseOrderRow& row) {
  // The cancel answer is shorter, so most of the row stays at its reset value after the common
  // members.
  row = transport::ExerciseOrderRow{};
  FillCommonMembers(line, row);
  // Only szTexts16B[3], [4] and [6] are filled, from fields 16 to 18. The key and kind flag sit at
  // fields 20 and 25 here, against 25 and 38 in the sent-order answer.
  CopyFieldInto(row.szTexts16B[3], line, 16);
  CopyFieldInto(row.szTexts16B[4], line, 17);
  CopyFieldInto(row.szTexts16B[6], line, 18);
  CopyFieldInto(row.szTexts12A[1], line, 19);
  CopyFieldInto(row.szKey, line, 20);
  CopyFieldInto(row.szTexts16C[0], line, 21);
  CopyFieldInto(row.szText12B, line, 22);
  CopyFieldInto(row.szKindFlag, line, 25);
}

}  // namespace

// Own parameters: the customer's login value, then members 4, 6 and 12. On failure the application
// is left as the caller passed it.
bool ApplyOptionsAbandon(std::string_view customerNo, OptionsAbandonApplication& application, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  parameters.Add(LoginValueOf(customerNo));
  for (const std::size_t member : kAbandonRequestMembers) parameters.Add(application.members[member]);
  const transport::RequestPtr record = RunSync(kAbandonApplication, signer.slot, parameters, message);
  if (!record) return false;
  const std::string_view status = StatusLine(*record);
  for (std::size_t member = 0; member < OptionsAbandonApplication::kMemberCount; ++member) {
    application.members[member] = platform::FieldValue(status, kFirstAbandonField + static_cast<int>(member));
  }
  return true;
}

bool SendOptionsExerciseOrder(const std::array<std::string_view, 8>& texts, std::string_view customerNo,
                              transport::ExerciseOrderRow& row, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  // Own parameters: the caller's eight texts, six empty texts and kind "A", fifteen in all after
  // the four fixed ones.
  for (const std::string_view text : texts) parameters.Add(text);
  for (int blank = 0; blank < kExerciseOrderBlanks; ++blank) parameters.Add("");
  parameters.Add(kPlainOrderKind);
  const transport::RequestPtr record = RunSync(kExerciseOrder, signer.slot, parameters, message);
  if (!record) return false;
  FillSentOrder(StatusLine(*record), row);
  return true;
}

bool CancelOptionsExerciseOrder(const std::array<std::string_view, 5>& texts, std::string_view customerNo,
                                transport::ExerciseOrderRow& row, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  // Only the caller's five texts follow the four fixed parameters.
  for (const std::string_view text : texts) parameters.Add(text);
  const transport::RequestPtr record = RunSync(kExerciseCancel, signer.slot, parameters, message);
  if (!record) return false;
  FillCancelledOrder(StatusLine(*record), row);
  return true;
}

}  // namespace client
