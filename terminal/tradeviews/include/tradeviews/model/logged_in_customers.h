// The customer numbers of the accounts logged in, in the account table's
// order: what an account box lists and an order's customer is checked
// against.
#pragma once

#include <string>
#include <vector>

namespace tradeviews {

std::vector<std::string> LoggedInCustomers();

}  // namespace tradeviews
