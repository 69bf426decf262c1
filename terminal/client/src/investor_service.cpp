/*
 * Opens the investor service web page, logged in with a monitoring-centre key when one can be
 * fetched. A single background thread, kept in a function-local static, queries the key on slot 0.
 * It then builds the log-in page address with percent-encoded query values and passes it to a page
 * opener, by default xdg-open. Start refuses while a run is still working and replaces a thread
 * whose run has finished. Stop ends the thread, and a stop raised during the query keeps the page
 * from opening.
 */
#include "client/investor_service.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "client/operation_frame.h"
#include "leading_number.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/separated_fields.h"
#include "protocol/function_numbers.h"
#include "transport/field_text.h"

namespace client {
namespace {

// Single-packet, because the whole key is read from the status line.
constexpr Operation kKeyQuery{
    .title = "查询监控中心密钥", .functionNo = protocol::function_no::kQueryMonitorCentreKey, .singlePacket = true};

constexpr std::string_view kLoginPage = "/loginByKey.do";

// The key's password comes in three parts, joined without a separator.
constexpr int kFirstPasswordField = 8;
// Fields 8, 9 and 10 are appended in that order.
constexpr int kLastPasswordField = 10;

template <std::size_t N>
void SetText(char (&member)[N], std::string_view text) {
  const std::string value(text);
  // Copied to a std::string first so a terminated string can be handed over; N, the member's full
  // size, is the bound.
  transport::CopyTextBounded(value.c_str(), member, N);
}

// A query value: every byte but the unreserved ones of RFC 3986 as %XX, so
// that a password holding "&", "#" or "+" arrives as it is.
std::string PercentEncoded(std::string_view text) {
  // Example: a space (byte 0x20) becomes %20. A byte at or above 0x80 never passes the test, so
  // each byte of a multi-byte character is encoded on its own.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x80 && std::isalnum(byte) != 0) || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

// Created on first use and shared by the start and stop functions below.
InvestorServiceThread& TheInvestorServiceThread() {
  static InvestorServiceThread thread;
  return thread;
}

}  // namespace

bool QueryMonitorCentreKey(MonitorCentreKey& key, std::string& message) {
  // The whole answer check, not only the status letter: a lost connection
  // or an empty answer gives no key.
  const transport::RequestPtr record = RunSync(kKeyQuery, 0, OperationParameters(SlotAccount(0)), message);
  if (!record) return false;
  const std::string_view status = StatusLine(*record);
  // User and company come from fields 5 and 6. The key number comes from field 7 read as a leading
  // integer, so a non-numeric field gives 0.
  CopyFieldInto(key.userId, status, 5);
  CopyFieldInto(key.companyId, status, 6);
  key.keyId = LeadingInteger(platform::FieldValue(status, 7));
  std::string password;
  for (int n = kFirstPasswordField; n <= kLastPasswordField; ++n) password += platform::FieldValue(status, n);
  SetText(key.password, password);
  return true;
}

std::string InvestorServicePageAddress(std::string_view siteAddress, const MonitorCentreKey* key) {
  std::string address = std::string(siteAddress) + std::string(kLoginPage);
  // Without a key the bare log-in page address is returned.
  if (key == nullptr) return address;
  address += "?companyID=" + PercentEncoded(transport::FieldText(key->companyId));
  address += "&userid=" + PercentEncoded(transport::FieldText(key->userId));
  // The key number is written in decimal and needs no encoding.
  address += "&keyid=" + std::to_string(key->keyId);
  address += "&passwd=" + PercentEncoded(transport::FieldText(key->password));
  return address;
}

bool OpenWithDesktopHandler(const std::string& address) { return platform::StartProcess({"xdg-open", address}); }

InvestorServiceThread::InvestorServiceThread(PageOpener opener) : opener_(std::move(opener)) {}

bool InvestorServiceThread::Start(std::string_view siteAddress) {
  // An empty site address is refused before the lock is taken.
  if (siteAddress.empty()) return false;
  std::lock_guard lock(mutex_);
  // A running thread whose Run has set finished_ is stopped and replaced; one still working makes
  // Start return false.
  if (thread_.IsRunning()) {
    if (!finished_.load()) return false;
    thread_.Stop();
  }
  // Cleared before starting, since Run sets it only at its very end.
  finished_.store(false);
  // The site is copied into the lambda, because the caller's view need not outlive the thread.
  return thread_.Start([this, site = std::string(siteAddress)](platform::Event& stop) { Run(site, stop); });
}

void InvestorServiceThread::Stop() {
  std::lock_guard lock(mutex_);
  thread_.Stop();
}

void InvestorServiceThread::Run(const std::string& siteAddress, platform::Event& stop) {
  MonitorCentreKey key;
  // The user is preset to slot 0's customer number; a successful query overwrites it with field 5.
  SetText(key.userId, SlotAccount(0).customerNo);
  std::string message;
  const bool keyed = QueryMonitorCentreKey(key, message);
  // A failed key query still opens the page, only without credentials; a stop requested meanwhile
  // opens nothing.
  if (!stop.IsSet()) opener_(InvestorServicePageAddress(siteAddress, keyed ? &key : nullptr));
  // Set last, so Start takes a run as finished only after the opener has returned.
  finished_.store(true);
}

bool StartInvestorServiceThread(std::string_view siteAddress) { return TheInvestorServiceThread().Start(siteAddress); }

std::string InvestorServiceSite() {
  // An absent setting gives an empty address, which Start refuses.
  return platform::ReadIniString("\\Config\\Configs.ini", "InvestorService", "Address", "");
}

void StopInvestorServiceThread() { TheInvestorServiceThread().Stop(); }

}  // namespace client
