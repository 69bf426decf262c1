/*
 * Lists the customer number of each account key in the account table, in the order GetAccountList
 * returns the keys, with one entry per key.
 */
#include "tradeviews/model/logged_in_customers.h"

#include "engine/row_field.h"
#include "transport/account_table.h"

namespace tradeviews {

std::vector<std::string> LoggedInCustomers() {
  std::vector<transport::AccountKey> keys;
  transport::TheAccountTable().GetAccountList(keys);
  std::vector<std::string> customers;
  customers.reserve(keys.size());
  for (const transport::AccountKey& key : keys) customers.emplace_back(engine::Text(key.customerNo));
  return customers;
}

}  // namespace tradeviews
