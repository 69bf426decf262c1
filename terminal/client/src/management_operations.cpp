/*
 * Wraps five back-office requests: a managed-account query, a CTP check-in, customer status
 * upkeep, and editing and reviewing a customer's money in and out. Each one builds an
 * OperationParameters list signed with an account key and sends it through the operation frame.
 * The query runs through RunDirect on the caller's slot. The other four are signed on slot 0, go
 * through RunSync and read their results from the answer's status line. Every function returns
 * false when its request could not be built or sent, or failed its answer check, with message as
 * the frame left it.
 */
#include "client/management_operations.h"

#include "client/operation_frame.h"
#include "platform/separated_fields.h"
#include "protocol/function_numbers.h"
#include "transport/transport.h"

namespace client {
namespace {

// Only this operation leaves singlePacket unset, and only its answer is read as a list of rows;
// the four below read just the status line.
constexpr Operation kManagedAccountsQuery{.title = "查询管理账号对应的交易账号",
                                          .functionNo = protocol::function_no::kQueryManagedTradingAccounts};
constexpr Operation kCtpCheckIn{
    .title = "签入到CTP系统", .functionNo = protocol::function_no::kCheckInToCTP, .singlePacket = true};
constexpr Operation kCustomerStatus{
    .title = "客户状态维护", .functionNo = protocol::function_no::kMaintainCustomerStatus, .singlePacket = true};
constexpr Operation kIOMoneyEdit{
    .title = "客户出入金增删改", .functionNo = protocol::function_no::kEditCustomerIOMoney, .singlePacket = true};
constexpr Operation kIOMoneyReview{
    .title = "客户出入金复核", .functionNo = protocol::function_no::kReviewCustomerIOMoney, .singlePacket = true};

// Each answer row's field 6 holds one trading account, which FieldOf cuts to at most 132 bytes.
constexpr int kSubAccountField = 6;
constexpr std::size_t kSubAccountWidth = 132;
constexpr int kEntryNoField = 5;
constexpr int kCheckInResultField = 7;
constexpr int kCheckInTextField = 8;

// The parameters of a request signed on slot 0 that names the slot-0
// customer again as its first own parameter.
OperationParameters SlotZeroParameters() {
  const transport::AccountKey signer = SlotAccount(0);
  OperationParameters parameters(signer);
  parameters.Add(signer.customerNo);
  return parameters;
}

}  // namespace

// Results are appended to subAccounts, which is not cleared first. Own parameters are the signer's
// customer number, then "1". RunDirect executes the request through the transport without the
// engine, so this works before an engine is installed.
bool QueryManagedTradingAccounts(std::vector<std::string>& subAccounts, std::string& message, int slot) {
  const transport::AccountKey signer = SlotAccount(slot);
  OperationParameters parameters(signer);
  parameters.Add(signer.customerNo).Add("1");
  const transport::RequestPtr record = RunDirect(kManagedAccountsQuery, slot, parameters, message);
  if (!record) return false;
  const int rows = AnswerRowCount(*record);
  // Row 0 is the status line, so data rows start at 1. AnswerRowCount already clamps the count to
  // the rows actually held.
  for (int row = 1; row <= rows; ++row) {
    subAccounts.push_back(FieldOf(AnswerRow(*record, row), kSubAccountField, kSubAccountWidth));
  }
  return true;
}

bool CheckInToCTP(std::string_view first, std::string_view second, std::string_view third, std::string& result,
                  std::string& message) {
  // Own parameters after the slot-0 customer: the three caller texts, "0", the local IP address
  // and the machine address.
  OperationParameters parameters = SlotZeroParameters();
  parameters.Add(first)
      .Add(second)
      .Add(third)
      .Add("0")
      .Add(transport::LocalIpAddress())
      .Add(transport::LocalMachineAddress());
  const transport::RequestPtr record = RunSync(kCtpCheckIn, 0, parameters, message);
  if (!record) return false;
  result = platform::FieldValue(StatusLine(*record), kCheckInResultField);
  // On success message is overwritten with the status line's text field, so callers read it as the
  // check-in text rather than an error.
  message = platform::FieldValue(StatusLine(*record), kCheckInTextField);
  return true;
}

bool MaintainCustomerStatus(std::string_view first, std::string_view second, std::string& message) {
  OperationParameters parameters = SlotZeroParameters();
  parameters.Add(first).Add(second);
  // Own parameters are the slot-0 customer, first and second. Only pass or fail comes back.
  return RunSync(kCustomerStatus, 0, parameters, message) != nullptr;
}

bool EditCustomerIOMoney(std::string_view first, std::string_view second, std::string_view third,
                         std::string_view fourth, std::string_view fifth, std::string_view sixth, std::string& entryNo,
                         std::string& message) {
  OperationParameters parameters = SlotZeroParameters();
  // Order matters, since the back end reads parameters by position: slot-0 customer, first,
  // second, slot 0's login value, third, "", "1", "", then fourth, fifth and sixth.
  parameters.Add(first).Add(second).Add(SlotZeroLoginValue()).Add(third).Add("").Add("1").Add("");
  parameters.Add(fourth).Add(fifth).Add(sixth);
  const transport::RequestPtr record = RunSync(kIOMoneyEdit, 0, parameters, message);
  if (!record) return false;
  // The entry number from status field 5 is what ReviewCustomerIOMoney takes to review this entry.
  entryNo = platform::FieldValue(StatusLine(*record), kEntryNoField);
  return true;
}

bool ReviewCustomerIOMoney(std::string_view entryNo, std::string& message) {
  OperationParameters parameters = SlotZeroParameters();
  // Own parameters: slot-0 customer, slot 0's login value, then the entry number.
  parameters.Add(SlotZeroLoginValue()).Add(entryNo);
  return RunSync(kIOMoneyReview, 0, parameters, message) != nullptr;
}

}  // namespace client
