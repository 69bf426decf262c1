/*
 * Builds an OrderStateChange from six texts, copying each into its fixed-size char array with a
 * bounded copy.
 */
#include "client/order_push_hooks.h"

#include "transport/field_text.h"

namespace client {
namespace {

template <std::size_t N>
void CopyInto(char (&field)[N], std::string_view text) {
  // A string_view need not end in a null, so it is copied into a std::string to give
  // CopyTextBounded a terminated source. The copy is bounded by the array size N.
  const std::string terminated(text);
  transport::CopyTextBounded(terminated.c_str(), field, N);
}

}  // namespace

OrderStateChange MakeOrderStateChange(std::string_view orderingSeat, std::string_view orderNo,
                                      std::string_view seatCode, std::string_view state, std::string_view volume,
                                      std::string_view remaining) {
  OrderStateChange change;
  // Members are filled in their own order, which differs from the argument order: orderingSeat
  // comes first among the arguments, orderNo first here.
  CopyInto(change.orderNo, orderNo);
  CopyInto(change.orderingSeat, orderingSeat);
  CopyInto(change.seatCode, seatCode);
  CopyInto(change.state, state);
  CopyInto(change.volume, volume);
  CopyInto(change.remaining, remaining);
  return change;
}

}  // namespace client
