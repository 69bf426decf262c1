/*
 * Supplies the items, code mappings and dependent-control rules for the order panel's choice
 * boxes. Price types and deal attributes appear as numbered "n-name" items, and item numbers map
 * to record codes. RulesForPriceType then decides which fields a chosen type enables and what they
 * hold. The classic buy/sell and open/close boxes label items with the user's shortcut digits, so
 * their texts and codes are rebuilt from ShortcutKeys on every lookup. Further helpers map typed
 * digits to codes and cycle or colour the shown texts.
 */
#include "tradeviews/model/order_choices.h"

#include "engine/row_field.h"

namespace tradeviews {
namespace {

// An item's position in these arrays is its 1-based number, which PriceTypeCode and
// DealAttributeCode turn into the code sent, so reordering an entry changes what goes out.
constexpr std::string_view kPriceTypeNames[] = {"限价", "市价", "市价止损", "市价止盈", "限价止损", "限价止盈"};
constexpr std::string_view kDealAttributeNames[] = {"当日有效[GFD]", "全成或全撤[FOK]", "剩余即撤销[FAK]"};
// The exchange whose stop and take-profit types the panel does not offer.
constexpr std::string_view kCzce = "czce";

// Entry 0 becomes "1-" followed by its name, entry 1 becomes "2-" followed by its name, and so on.
template <std::size_t N>
std::vector<std::string> NumberedItems(const std::string_view (&names)[N]) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < N; ++i) items.push_back(std::to_string(i + 1) + "-" + std::string(names[i]));
  return items;
}

// Whether the type of a listed item number waits for its trigger: the rule
// on the record's codes.
bool IsTriggeredItem(int number) { return IsTriggeredPriceType(PriceTypeCode(number)); }

// One entry of a shortcut-labelled box: the digit key shown, the shown name and the code written
// to the record.
struct ClassicItem {
  int digit;
  std::string_view name;
  std::string_view code;
};

std::vector<ClassicItem> ClassicBuySell(const ShortcutKeys& keys) {
  return {{keys.buy, kBuyText, "0"}, {keys.sell, kSellText, "1"}};
}

// The close-today entry, with code "2", exists only when closeToday is set.
std::vector<ClassicItem> ClassicOpenClose(const ShortcutKeys& keys, bool closeToday) {
  std::vector<ClassicItem> items = {{keys.open, kOpenText, "0"}, {keys.close, kCloseText, "1"}};
  if (closeToday) items.push_back({keys.closeToday, kCloseTodayText, "2"});
  return items;
}

std::vector<std::string> TextsOf(const std::vector<ClassicItem>& items) {
  std::vector<std::string> texts;
  for (const ClassicItem& item : items) texts.push_back(ClassicItemText(item.digit, item.name));
  return texts;
}

// Matches the whole rebuilt "digit name" text, so a text shown under different shortcut keys no
// longer matches. No match gives an empty code.
std::string CodeOf(const std::vector<ClassicItem>& items, std::string_view text) {
  for (const ClassicItem& item : items) {
    if (ClassicItemText(item.digit, item.name) == text) return std::string(item.code);
  }
  return {};
}

std::string TextOf(const std::vector<ClassicItem>& items, std::string_view code) {
  for (const ClassicItem& item : items) {
    if (item.code == code) return ClassicItemText(item.digit, item.name);
  }
  return {};
}

}  // namespace

std::vector<std::string> PriceTypeItems() { return NumberedItems(kPriceTypeNames); }

std::vector<std::string> DealAttributeItems() { return NumberedItems(kDealAttributeNames); }

// Reads leading decimal digits and stops at the first non-digit, such as the dash in "12-x", which
// gives 12. A text with no leading digits gives 0. The cap is tested before each digit, so at most
// one more digit follows 100000 and the result stays well inside int.
int NumberBeforeDash(std::string_view text) {
  int number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || number > 100000) break;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Item 1 gives "0" and the market item gives "1". Any other number gives the first character of
// its decimal text, so 3 gives "3" and 12 gives "1".
std::string PriceTypeCode(int number) {
  if (number == 1) return "0";
  if (number == kMarketPriceType) return "1";
  return std::to_string(number).substr(0, 1);
}

// Item n gives the first character of n-1: item 1 gives "0" and item 3 gives "2". Item 0 gives
// "-", taken from "-1".
std::string DealAttributeCode(int number) { return std::to_string(number - 1).substr(0, 1); }

// Reverses PriceTypeCode by trying each listed item number in turn. The first number whose code
// matches wins, and an unknown code gives an empty text.
std::string PriceTypeItemText(std::string_view code) {
  const std::vector<std::string> items = PriceTypeItems();
  for (int number = 1; number <= static_cast<int>(items.size()); ++number) {
    if (PriceTypeCode(number) == code) return items[static_cast<std::size_t>(number - 1)];
  }
  return {};
}

bool IsTriggeredPriceType(std::string_view code) { return code == "3" || code == "4" || code == "5" || code == "6"; }

// An unlisted number, or a triggered type asked for on kCzce, falls back to item 1, and
// rules.priceType reports the number actually used. The deal attribute is the fill-and-kill item
// for market orders and item 1 for all others.
PriceTypeRules RulesForPriceType(int number, std::string_view exchangeCode, std::string_view lastPrice) {
  const bool listed = number >= 1 && number <= static_cast<int>(std::size(kPriceTypeNames));
  if (!listed || (IsTriggeredItem(number) && exchangeCode == kCzce)) number = 1;
  PriceTypeRules rules;
  rules.priceType = number;
  rules.triggerEnabled = IsTriggeredItem(number);
  // Stop orders keep the day's deal attribute; limit and market choose.
  rules.dealAttributeEnabled = number <= kMarketPriceType;
  rules.dealAttribute = number == kMarketPriceType ? kFillAndKillItem : 1;
  // Market kinds go without a price; limit kinds take the last one again,
  // but never a market kind's 0, which would go out as a market order.
  rules.priceEnabled = number == 1 || number >= 5;
  // A lastPrice that does not parse, or is not above 1e-6, counts as none. Switching from a market
  // kind with "0" to a limit kind therefore leaves the price empty for the user to type.
  const bool pricedBefore = engine::ParseNumber(lastPrice).value_or(0) > 1e-6;
  rules.price = !rules.priceEnabled ? "0" : pricedBefore ? std::string(lastPrice) : "";
  return rules;
}

// Names the refused type by its item text and the substitute by the first price-type item, which
// is the one RulesForPriceType falls back to.
std::string PriceTypeFallbackText(std::string_view exchangeName, int number) {
  return std::string(exchangeName) + "不接受定单类型“" + PriceTypeItemText(PriceTypeCode(number)) + "”，已改为“" +
         PriceTypeItems().front() + "”。";
}

ShortcutKeys ShortcutKeysOf(const client::OrderSettings& settings) {
  return {settings.ShortcutKeyBuy, settings.ShortcutKeySell, settings.ShortcutKeyOpen, settings.ShortcutKeyClose,
          settings.ShortcutKeyCloseToday};
}

// The buy key is tested first, so if both keys share a digit the digit means buy. Likewise open
// wins over close, and close over close-today.
std::optional<std::string_view> BuySellForDigit(const ShortcutKeys& keys, int digit) {
  if (digit == keys.buy) return "0";
  if (digit == keys.sell) return "1";
  return std::nullopt;
}

std::optional<std::string_view> OpenCloseForDigit(const ShortcutKeys& keys, int digit, bool closeToday) {
  if (digit == keys.open) return "0";
  if (digit == keys.close) return "1";
  if (closeToday && digit == keys.closeToday) return "2";
  return std::nullopt;
}

// Any text other than the buy text, including an empty one, toggles to the buy text.
std::string_view ToggledBuySell(std::string_view text) { return text == kBuyText ? kSellText : kBuyText; }

// Cycles open, then close, then close-today (only when allowed), then open again. Unknown text
// restarts at open.
std::string_view NextOpenClose(std::string_view text, bool closeToday) {
  if (text == kOpenText) return kCloseText;
  if (text == kCloseText && closeToday) return kCloseTodayText;
  return kOpenText;
}

// Index form of the same cycle: item 2 is reached only when the box holds at least three items.
int NextOpenCloseItem(int item, int itemCount) {
  if (item == 0) return 1;
  if (item == 1 && itemCount >= 3) return 2;
  return 0;
}

std::uint32_t BuySellColour(std::string_view text) { return text == kBuyText ? 0x0000FF : 0x00FF00; }

std::uint32_t OpenCloseColour(std::string_view text) {
  if (text == kOpenText) return 0x0000FF;
  if (text == kCloseText) return 0x00FF00;
  if (text == kCloseTodayText) return 0xFF0000;
  return 0x000000;
}

std::string ClassicItemText(int digit, std::string_view name) {
  return std::to_string(digit) + " " + std::string(name);
}

std::vector<std::string> ClassicBuySellItems(const ShortcutKeys& keys) { return TextsOf(ClassicBuySell(keys)); }

std::vector<std::string> ClassicOpenCloseItems(const ShortcutKeys& keys, bool closeToday) {
  return TextsOf(ClassicOpenClose(keys, closeToday));
}

std::string BuySellTextToCode(const ShortcutKeys& keys, std::string_view text) {
  return CodeOf(ClassicBuySell(keys), text);
}

// Built with close-today always present, so a "2" text decodes even if the shown box left that
// item out.
std::string OpenCloseTextToCode(const ShortcutKeys& keys, std::string_view text) {
  return CodeOf(ClassicOpenClose(keys, true), text);
}

std::string BuySellCodeToText(const ShortcutKeys& keys, std::string_view code) {
  return TextOf(ClassicBuySell(keys), code);
}

std::string OpenCloseCodeToText(const ShortcutKeys& keys, std::string_view code) {
  return TextOf(ClassicOpenClose(keys, true), code);
}

}  // namespace tradeviews
