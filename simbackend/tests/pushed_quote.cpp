/*
 * Turns one line of a quote push into a PushedQuote that the tests can check. The line is split
 * with platform::SeparatedFields and then read by 1-based field position. Prices arrive as offsets
 * from a base price in field 39 and are made absolute by adding that base. The best bid and ask
 * come from fields 21 to 24, and four deeper levels per side come from fields 41 to 56.
 */
#include "pushed_quote.h"

#include <string>
#include <tuple>
#include <vector>

#include "platform/separated_fields.h"

namespace simbackend_test {
namespace {

// Empty text reads as 0, so a missing or blank field yields zero instead of making std::stod
// throw.
double Number(const std::string& text) { return text.empty() ? 0 : std::stod(text); }

// "v,x": v before the comma, x after it (0 without one).
std::pair<std::int64_t, std::int64_t> VolumePair(const std::string& text) {
  const std::size_t comma = text.find(',');
  const std::int64_t first = static_cast<std::int64_t>(Number(text.substr(0, comma)));
  // Without a comma, substr(0, npos) takes the whole text and the second value is 0. For example,
  // "12,3" gives {12, 3} and "12" gives {12, 0}.
  return {first, comma == std::string::npos ? 0 : static_cast<std::int64_t>(Number(text.substr(comma + 1)))};
}

}  // namespace

PushedQuote ReadQuotePush(std::string_view line) {
  std::vector<std::string> fields = platform::SeparatedFields(line).Values();
  // Padding to 58 lets a short line read its absent trailing fields as empty. Any fields past the
  // 58th are dropped.
  fields.resize(58);
  const auto field = [&](std::size_t n) -> const std::string& { return fields[n - 1]; };
  const double base = Number(field(39));
  // Deeper levels are priced only when the base is 0 or field 40 is nonzero. Otherwise their
  // prices stay 0, but their volumes are still read.
  const bool depth = base == 0 || Number(field(40)) != 0;
  // With base 76000, the field "510" gives 76510. An empty field stays 0 and does not become the
  // base.
  const auto price = [&](std::size_t n) { return field(n).empty() ? 0 : Number(field(n)) + base; };

  PushedQuote quote;
  quote.code = field(4);
  // Only the first character of field 9 is kept as the exchange.
  quote.exchange = field(9).substr(0, 1);
  quote.contract = field(11);
  quote.name = field(12);
  quote.preClose = price(13);
  quote.open = price(14);
  quote.high = price(15);
  quote.low = price(16);
  quote.last = price(17);
  quote.volume = static_cast<std::int64_t>(Number(field(18)));
  quote.upperLimit = price(25);
  quote.lowerLimit = price(26);
  quote.preSettlement = price(27);
  quote.openInterest = static_cast<std::int64_t>(Number(field(31)));
  quote.bids[0].price = price(21);
  quote.asks[0].price = price(22);
  std::tie(quote.bids[0].volume, quote.bidOrders) = VolumePair(field(23));
  std::tie(quote.asks[0].volume, quote.askOrders) = VolumePair(field(24));
  for (std::size_t k = 0; k < 4; ++k) {
    // Level k+1 reads its volume before its price. Bids use fields 41+2k and 42+2k, so k=3 reads
    // fields 47 and 48. Asks use fields 49 to 56 in the same way.
    quote.bids[k + 1] = {depth ? price(42 + 2 * k) : 0, static_cast<std::int64_t>(Number(field(41 + 2 * k)))};
    quote.asks[k + 1] = {depth ? price(50 + 2 * k) : 0, static_cast<std::int64_t>(Number(field(49 + 2 * k)))};
  }
  return quote;
}

}  // namespace simbackend_test
