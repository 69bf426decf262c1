#include "tradeviews/model/fund_transfer.h"

#include <cstdlib>
#include <string>

#include "client/fixed_text.h"

namespace tradeviews {
namespace {

constexpr std::string_view kWithdrawal = "2";
constexpr std::string_view kDeposit = "1";

constexpr std::size_t kMostDecimals = 2;

// An amount is a plain decimal number above zero, to the cent at most.
bool IsAmount(std::string_view text) {
  if (!client::IsPlainDecimal(text)) return false;
  const std::size_t point = text.find('.');
  if (point != std::string_view::npos && text.size() - point - 1 > kMostDecimals) return false;
  return std::strtod(std::string(text).c_str(), nullptr) > 0;
}

// One leg: the entry and its review.
bool MoveLeg(std::string_view account, std::string_view direction, std::string_view amount,
             const FundTransferServices& services, std::string& serial, std::string& message) {
  return services.enter(account, direction, amount, serial, message) && services.review(serial, message);
}

}  // namespace

std::string TransferFunds(std::string_view payingAccount, std::string_view receivingAccount, std::string_view amount,
                          const FundTransferServices& services) {
  if (payingAccount.empty() || receivingAccount.empty() || amount.empty()) {
    return "转出、转入交易帐号和金额都不能为空!";
  }
  if (payingAccount == receivingAccount) return "转出和转入交易帐号不能相同!";
  if (!IsAmount(amount)) return std::string(kBadAmountText);
  std::string serial;
  std::string message;
  if (!MoveLeg(payingAccount, kWithdrawal, amount, services, serial, message)) return message;
  // The funds are asked for only to show the move; a refresh that fails
  // must not leave the money withdrawn and not deposited.
  std::string ignored;
  services.refreshFunds(payingAccount, ignored);
  const std::string withdrawalSerial = serial;
  if (!MoveLeg(receivingAccount, kDeposit, amount, services, serial, message)) {
    return "交易帐号" + std::string(payingAccount) + "的出金已经完成（流水号" + withdrawalSerial + "），但交易帐号" +
           std::string(receivingAccount) + "的入金没有完成：" + message;
  }
  services.refreshFunds(receivingAccount, ignored);
  return std::string(kTransferDoneText);
}

}  // namespace tradeviews
