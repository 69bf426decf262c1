/*
 * Fetches one contract's quote, first from the quote object's cache and otherwise by a
 * single-packet synchronous query to the quote slot of the server rotation. QueryQuotation signs
 * the request with slot 0's account and sends it. QueryQuoteRecord checks the reply's error flag
 * and result, splits the rows from answer field 5 on into 48 fields, and has FillQuote map them
 * onto a freshly reset QuoteRecord. Both reply failures share FailQuery's log line and message,
 * and GetQuoteOrQuery posts that message as a notice only when both the cache and the query fail.
 */
#include "client/quote_operations.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "client/operation_frame.h"
#include "client/shell_services.h"
#include "leading_number.h"
#include "protocol/function_numbers.h"
#include "quotes/quote_object.h"
#include "transport/field_text.h"
#include "transport/program_log.h"
#include "transport/server_rotation.h"

namespace client {
namespace {

constexpr Operation kQuotationQuery{
    .title = "查询行情", .functionNo = protocol::function_no::kQueryQuotation, .singlePacket = true};

// The answer is read from its field 5 on, 48 fields.
constexpr int kFirstAnswerField = 5;
// With the split starting at field 5, these 48 fields are answer fields 5 to 52.
constexpr int kAnswerFieldCount = 48;
constexpr std::size_t kDepthLevels = transport::QuoteRecord::kDepthLevels;

// The fields of a split answer by their number in the answer line.
class AnswerFields {
 public:
  // Holds a reference to the split set, which must outlive it; QueryQuoteRecord keeps both in one
  // scope.
  explicit AnswerFields(const transport::CxDataSet& fields) : fields_(fields) {}

  std::string_view operator()(int n) const {
    // Answer field n sits at split index n - 5, so field(7), the code, is index 2.
    const auto value = fields_.GetValue(static_cast<std::size_t>(n - kFirstAnswerField));
    if (value.data() == nullptr) return {};
    const std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
    // A value with no data reads as empty, and text stops at its first NUL, so padding after the
    // text is dropped.
    return text.substr(0, text.find('\0'));
  }

 private:
  const transport::CxDataSet& fields_;
};

// "nan", "inf" and numbers beyond a double are no prices: they read as 0.
double Decimal(std::string_view text) { return LeadingDecimal(text).value_or(0); }

// The double is narrowed to float; a non-number reads as 0.
float Price(std::string_view text) { return static_cast<float>(Decimal(text)); }

std::int32_t Whole(std::string_view text) {
  // The copy gives strtoll the NUL-terminated text that a view need not have.
  const std::string number(text);
  const long long value = std::strtoll(number.c_str(), nullptr, 10);
  // No digits give 0, and values beyond 32 bits are clamped: "3000000000" becomes 2147483647.
  return static_cast<std::int32_t>(
      std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A volume field "first,second": the part before the first comma and the
// part after it (0 without a comma).
void SplitVolume(std::string_view text, std::int32_t& first, std::int32_t& second) {
  const std::size_t comma = text.find(',');
  first = Whole(text.substr(0, comma));
  // "12,5" gives 12 and 5; "12" gives 12 and 0, since substr up to npos takes the whole text.
  second = comma == std::string_view::npos ? 0 : Whole(text.substr(comma + 1));
}

template <std::size_t N>
void SetText(char (&member)[N], std::string_view text) {
  const std::string value(text);
  // The bound is the array's own size N, so no caller passes a length.
  transport::CopyTextBounded(value.c_str(), member, N);
}

// Each answer field fills the member that quote push field n + 4 fills
// (n + 12 for the deeper book, answer fields 29 to 44).
void FillQuote(const AnswerFields& field, transport::QuoteRecord& quote) {
  // The reset leaves every member the answer does not fill, such as the close price, at zero
  // rather than holding a stale value.
  quote = transport::QuoteRecord{};
  // Only the first byte of field 5 is kept as the exchange.
  SetText(quote.szExchange, field(5).substr(0, 1));
  SetText(quote.szCode, field(7));
  SetText(quote.szName, field(8));
  quote.fLastClosePrice = Price(field(9));
  quote.fOpenPrice = Price(field(10));
  quote.fHighestPrice = Price(field(11));
  quote.fLowestPrice = Price(field(12));
  quote.fNewPrice = Price(field(13));
  quote.dwVolume = Whole(field(14));
  quote.dAmount = Decimal(field(15));
  quote.fBuyPrice1 = Price(field(17));
  quote.fSellPrice1 = Price(field(18));
  SplitVolume(field(19), quote.dwBuyVolume1, quote.dwBuyVolumeSecond);
  SplitVolume(field(20), quote.dwSellVolume1, quote.dwSellVolumeSecond);
  quote.fUpperLimitPrice = Price(field(21));
  quote.fLowerLimitPrice = Price(field(22));
  quote.fPreSettlementPrice = Price(field(23));
  quote.fSettlementPrice = Price(field(24));
  quote.dwOpenInterest = Whole(field(27));
  // Level 0 reads fields 29, 30, 37 and 38, and level 1 reads 31, 32, 39 and 40; buy and sell
  // sides each take two fields per level.
  for (std::size_t level = 0; level < kDepthLevels; ++level) {
    const int step = 2 * static_cast<int>(level);
    transport::QuoteDepthLevel& depth = quote.depth[level];
    depth.dwBuyVolume = Whole(field(29 + step));
    depth.fBuyPrice = Price(field(30 + step));
    depth.dwSellVolume = Whole(field(37 + step));
    depth.fSellPrice = Price(field(38 + step));
  }
}

// Overwrites any message the send set, logs it as a note and returns false, so callers can return
// its result directly.
bool FailQuery(std::string_view contractCode, std::string& message) {
  message = "查询合约" + std::string(contractCode) + " 价格失败！";
  transport::WriteLogLine(transport::kLogNote, message.c_str());
  return false;
}

}  // namespace

transport::RequestPtr QueryQuotation(std::string_view exchangeCode, std::string_view contractCode,
                                     std::string& message) {
  OperationParameters parameters(SlotAccount(0));
  parameters.Add(exchangeCode).Add(contractCode);
  // The request goes to the rotation's quote slot, not the signing account's slot.
  return SendSyncRequest(kQuotationQuery, transport::TheServerRotation().QuoteSlot(), parameters, message);
}

bool QueryQuoteRecord(std::string_view exchangeCode, std::string_view contractCode, transport::QuoteRecord& quote,
                      std::string& message) {
  const transport::RequestPtr record = QueryQuotation(exchangeCode, contractCode, message);
  // A null record means the send failed, and the message stays as SendSyncRequest left it.
  if (!record) return false;
  std::string ignored;
  // CheckReplyResult's own text is discarded; a set error flag and a nonzero result give the same
  // failure text.
  if (record->errorFlag != 0 || transport::CheckReplyResult(0, ignored, record.get()) != 0) {
    return FailQuery(contractCode, message);
  }
  transport::CxDataSet fields;
  if (!transport::SplitReplyRows(0, *record, kFirstAnswerField, kAnswerFieldCount, fields)) {
    return FailQuery(contractCode, message);
  }
  FillQuote(AnswerFields(fields), quote);
  return true;
}

bool GetQuoteOrQuery(std::string_view exchangeCode, std::string_view contractCode, transport::QuoteRecord& quote,
                     std::string& message) {
  // A cache hit returns at once and leaves the message untouched.
  if (quotes::TheQuoteObject().FindQuote(exchangeCode, contractCode, quote)) return true;
  if (QueryQuoteRecord(exchangeCode, contractCode, quote, message)) return true;
  // Only this path posts the failure, so direct callers of QueryQuoteRecord see no notice line.
  PostOutputLine(kNoticeLine, message);
  return false;
}

}  // namespace client
