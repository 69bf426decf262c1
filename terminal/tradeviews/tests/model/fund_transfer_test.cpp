/*
 * Tests TransferFunds against a fake back end that records each enter, review and refresh call as
 * a text line. A test can name one step to fail. Bad input must be refused before any call is
 * made. A good transfer must run enter, review and refresh for the paying account and then for the
 * receiving one. A failure must stop the transfer with its reason, or with a message naming the
 * completed withdrawal and its serial.
 */
#include "tradeviews/model/fund_transfer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The back end of a transfer, recording every call; a named step fails.
struct FakeBackEnd {
  // One line per call, in call order, as "enter <direction> <account> <amount>", "review <entry>"
  // or "refresh <account>".
  std::vector<std::string> calls;
  // Matched whole against the step's text, so "enter 2" fails only the entry in direction "2".
  std::string failing;  // "enter 2", "review 1", "refresh 20001" ...
  // Pre-incremented before use, so the first entry is "501" and the second "502".
  int serial = 500;

  tradeviews::FundTransferServices Services() {
    tradeviews::FundTransferServices services;
    services.enter = [this](std::string_view account, std::string_view direction, std::string_view amount,
                            std::string& entry, std::string& message) {
      calls.push_back("enter " + std::string(direction) + " " + std::string(account) + " " + std::string(amount));
      if (failing == "enter " + std::string(direction)) {
        message = "出入金失败";
        return false;
      }
      entry = std::to_string(++serial);
      return true;
    };
    services.review = [this](std::string_view entry, std::string& message) {
      calls.push_back("review " + std::string(entry));
      if (failing == "review " + std::string(entry)) {
        message = "复核失败";
        return false;
      }
      return true;
    };
    // The message is set on every call, but it only matters when false is returned, which happens
    // only for the account named in failing.
    services.refreshFunds = [this](std::string_view account, std::string& message) {
      calls.push_back("refresh " + std::string(account));
      message = "查询资金失败";
      return failing != "refresh " + std::string(account);
    };
    return services;
  }
};

TEST(FundTransfer, RefusesMissingEqualAndNonPositiveInputWithoutAsking) {
  using Case = std::tuple<const char*, const char*, const char*, std::string_view>;
  // Each case pairs inputs with the exact text expected back; amounts must be plain positive
  // decimals with at most two places, with no sign, blanks, exponent or bare point.
  for (const auto& [paying, receiving, amount, message] :
       {Case{"", "20002", "100", "转出、转入交易帐号和金额都不能为空!"},
        {"20001", "20002", "", "转出、转入交易帐号和金额都不能为空!"},
        {"20001", "20001", "100", "转出和转入交易帐号不能相同!"},
        {"20001", "20002", "0", tradeviews::kBadAmountText},
        {"20001", "20002", "-5", tradeviews::kBadAmountText},
        {"20001", "20002", "+5", tradeviews::kBadAmountText},
        {"20001", "20002", "0.00", tradeviews::kBadAmountText},
        {"20001", "20002", "12a", tradeviews::kBadAmountText},
        {"20001", "20002", "1234.", tradeviews::kBadAmountText},
        {"20001", "20002", ".5", tradeviews::kBadAmountText},
        {"20001", "20002", "1.005", tradeviews::kBadAmountText},
        {"20001", "20002", "1e3", tradeviews::kBadAmountText},
        {"20001", "20002", " 100", tradeviews::kBadAmountText}}) {
    FakeBackEnd backEnd;
    EXPECT_EQ(tradeviews::TransferFunds(paying, receiving, amount, backEnd.Services()), message) << amount;
    // Every refusal must come before the back end is asked anything.
    EXPECT_TRUE(backEnd.calls.empty());
  }
}

TEST(FundTransfer, WithdrawsReviewsDepositsReviewsAndRefreshesBoth) {
  FakeBackEnd backEnd;
  EXPECT_EQ(tradeviews::TransferFunds("20001", "20002", "1234.56", backEnd.Services()), "资金调拨成功!");
  // The paying account goes first with direction "2", and its entry 501 is reviewed; then the
  // receiving account gets direction "1" and entry 502.
  EXPECT_EQ(backEnd.calls, (std::vector<std::string>{"enter 2 20001 1234.56", "review 501", "refresh 20001",
                                                     "enter 1 20002 1234.56", "review 502", "refresh 20002"}));
}

TEST(FundTransfer, AFailedWithdrawalStopsWithItsReason) {
  FakeBackEnd backEnd;
  backEnd.failing = "review 501";
  EXPECT_EQ(tradeviews::TransferFunds("20001", "20002", "10", backEnd.Services()), "复核失败");
  // Only the withdrawal's enter and review ran; nothing was refreshed or deposited.
  EXPECT_EQ(backEnd.calls.size(), 2u);
}

TEST(FundTransfer, AFailedRefreshDoesNotLeaveTheMoneyHalfMoved) {
  FakeBackEnd backEnd;
  backEnd.failing = "refresh 20001";
  EXPECT_EQ(tradeviews::TransferFunds("20001", "20002", "10", backEnd.Services()), "资金调拨成功!");
  // The deposit still ran all three of its steps after the failed refresh.
  EXPECT_EQ(backEnd.calls.size(), 6u);
}

TEST(FundTransfer, AFailedDepositSaysTheWithdrawalWentThroughWithItsSerial) {
  FakeBackEnd backEnd;
  backEnd.failing = "enter 1";
  // The serial 501 comes from the withdrawal's entry, and the tail is the enter step's own failure
  // message.
  EXPECT_EQ(tradeviews::TransferFunds("20001", "20002", "10", backEnd.Services()),
            "交易帐号20001的出金已经完成（流水号501），但交易帐号20002的入金没有完成：出入金失败");
}

}  // namespace
