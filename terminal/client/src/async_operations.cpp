/*
 * Sends trading queries and order cancels asynchronously on the slot of the named customer's
 * account, without waiting for the answers. Each single operation builds an OperationParameters
 * list signed by that account and hands it, with a fixed Operation descriptor, to RunAsync, which
 * reports any failure through message. The batch cancel builds one request instead. The first
 * cancel fills sub-request 0, one cancel sub-request is appended for each further order, and the
 * whole record goes out through SendAsync. Each descriptor pairs a title, which also appears in
 * failure messages, with a function number and a handler tag.
 */
#include "client/async_operations.h"

#include <cstdint>
#include <utility>

#include "cancel_parameters.h"
#include "client/operation_frame.h"
#include "client/shell_services.h"
#include "protocol/function_numbers.h"
#include "transport/request_record.h"
#include "transport/sequence_number.h"
#include "transport/transport.h"

namespace client {
namespace {

// Unlike the cancels, this query leaves singlePacket unset, and it is the only descriptor here
// that sets a priority.
constexpr Operation kHisIOFundQuery{.title = "查询出入金",
                                    .functionNo = protocol::function_no::kQueryHisIOFund,
                                    .priority = 1,
                                    .handlerTag = kQueryHisIOFundTag};
constexpr Operation kOrderCancel{.title = "撤销委托[异步]",
                                 .functionNo = protocol::function_no::kCancelOrder,
                                 .singlePacket = true,
                                 .handlerTag = kDeleteOrderTag};
// Shares the single cancel's function number and differs from it only in title and handler tag.
constexpr Operation kBatchCancel{.title = "批量撤销委托[异步]",
                                 .functionNo = protocol::function_no::kCancelOrder,
                                 .singlePacket = true,
                                 .handlerTag = kDeleteAllOrderTag};
constexpr Operation kOptionsExerciseQuery{.title = "查询可放弃执行期权",
                                          .functionNo = protocol::function_no::kQueryOptionsExercise,
                                          .handlerTag = kQueryOptionsExerciseTag};

constexpr std::string_view kNoOrdersText = "没有要撤销的委托！";
constexpr std::string_view kUnequalListsText = "撤销委托的委托号、席位号和下单席位个数不一致！";

}  // namespace

// After the signer's own parameters come first, second, two empty places, third and one empty
// place, in that order; the empty ones only hold positions.
bool QueryHisIOFund(std::string_view customerNo, std::string_view first, std::string_view second,
                    std::string_view third, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  OperationParameters parameters(signer);
  parameters.Add(first).Add(second).Add("").Add("").Add(third).Add("");
  return RunAsync(kHisIOFundQuery, signer.slot, parameters, message);
}

bool DeleteOrder(std::string_view customerNo, std::string_view orderNo, std::string_view seatCode,
                 std::string_view orderingSeat, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  // The parameter layout is shared with the synchronous cancel through CancelParameters.
  return RunAsync(kOrderCancel, signer.slot, CancelParameters(signer, orderNo, seatCode, orderingSeat), message);
}

bool DeleteAllOrder(std::string_view customerNo, const transport::CGlobalStringList& orderNos,
                    const transport::CGlobalStringList& seatCodes, const transport::CGlobalStringList& orderingSeats,
                    std::string& message) {
  // The three lists are parallel, entry i of each describing the same order, so their counts must
  // match before any request is built.
  const std::uint32_t count = orderNos.GetCount();
  if (count == 0) {
    message = kNoOrdersText;
    return false;
  }
  if (seatCodes.GetCount() != count || orderingSeats.GetCount() != count) {
    message = kUnequalListsText;
    return false;
  }
  const transport::AccountKey signer = NamedAccount(customerNo);
  // The first order builds the record, and count is passed as the total number of cancels it will
  // carry.
  transport::RequestPtr record =
      BuildOperationRequest(kBatchCancel, signer.slot,
                            CancelParameters(signer, orderNos.GetAt(0), seatCodes.GetAt(0), orderingSeats.GetAt(0)),
                            message, static_cast<int>(count));
  if (!record) return false;
  // Read once, because every added sub-request carries the same machine address.
  const std::string machine = transport::LocalMachineAddress();
  for (std::uint32_t index = 1; index < count; ++index) {
    const OperationParameters parameters =
        CancelParameters(signer, orderNos.GetAt(index), seatCodes.GetAt(index), orderingSeats.GetAt(index));
    // Each further cancel gets its own sequence number and its list index as sub-request number.
    // An incomplete parameter list or a refused add abandons the whole batch, and the record is
    // dropped unsent.
    if (!parameters.Complete() ||
        !transport::AddCancelSubRequest(*record, parameters.List(), machine, transport::GetNextSequenceNo(),
                                        static_cast<int>(index))) {
      message = std::string(kBatchCancel.title) + "时，增加请求命令失败！";
      return false;
    }
  }
  // Ownership of the filled record passes to SendAsync.
  return SendAsync(std::move(record), message);
}

bool QueryOptionsExercise(std::string_view customerNo, std::string& message) {
  const transport::AccountKey signer = NamedAccount(customerNo);
  const std::string loginValue = LoginValueOf(customerNo);
  OperationParameters parameters(signer);
  // The customer's login value is sent twice, followed by three empty parameters.
  parameters.Add(loginValue).Add(loginValue).Add("").Add("").Add("");
  return RunAsync(kOptionsExerciseQuery, signer.slot, parameters, message);
}

}  // namespace client
