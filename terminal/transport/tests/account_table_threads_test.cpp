// A password change while other threads copy the keys: every copy holds the
// old password or the new one whole, never a mix of the two.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "transport/account_table.h"

TEST(AccountTableThreads, AKeyCopiedDuringAPasswordChangeHoldsOnePasswordWhole) {
  transport::AccountTable accounts;
  transport::AccountKey key{};
  std::strcpy(key.customerNo, "10001");
  std::strcpy(key.password, "111111");
  accounts.AddAccount(key);

  const std::string passwords[] = {"111111", "NewPassword99"};
  std::atomic<bool> done{false};
  std::thread changer([&] {
    for (int i = 0; i < 20000; ++i) accounts.SetPassword("10001", passwords[i % 2]);
    done = true;
  });
  int copies = 0;
  while (!done || copies == 0) {
    transport::AccountKey copy{};
    ASSERT_TRUE(accounts.CopyAccountKeyBySlot(0, copy));
    const std::string seen(copy.password);
    ASSERT_TRUE(seen == passwords[0] || seen == passwords[1]) << seen;
    ++copies;
  }
  changer.join();
}
