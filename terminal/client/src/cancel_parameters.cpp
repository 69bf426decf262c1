/*
 * Builds the positional parameter list of one cancel; the loop adds the seven empty places 5 to
 * 11, so that the order number lands at 12.
 */
#include "cancel_parameters.h"

namespace client {

OperationParameters CancelParameters(const transport::AccountKey& signer, std::string_view orderNo,
                                     std::string_view seatCode, std::string_view orderingSeat) {
  OperationParameters parameters(signer);
  for (int k = 5; k <= 11; ++k) parameters.Add("");
  parameters.Add(orderNo).Add("").Add("").Add(seatCode).Add(orderingSeat);
  return parameters;
}

}  // namespace client
