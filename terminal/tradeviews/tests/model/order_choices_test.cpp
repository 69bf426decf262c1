/*
 * Tests the order panel's choice helpers. They map numbered price-type and deal-attribute items to
 * record codes and back, set which fields are enabled for each price type per exchange, and map
 * shortcut digits to side and open/close codes. They also step through toggles, pick colours and
 * build the classic digit-prefixed combo items. The helpers read no shared state; they work only
 * from their arguments and the ShortcutKeys derived from the settings.
 */
#include "tradeviews/model/order_choices.h"

#include <gtest/gtest.h>

namespace tradeviews {
namespace {

TEST(RowStyleCombos, ItemsCarryTheirNumbersAndTheRecordCodesFollowFromThem) {
  EXPECT_EQ(PriceTypeItems(),
            (std::vector<std::string>{"1-限价", "2-市价", "3-市价止损", "4-市价止盈", "5-限价止损", "6-限价止盈"}));
  EXPECT_EQ(DealAttributeItems(),
            (std::vector<std::string>{"1-当日有效[GFD]", "2-全成或全撤[FOK]", "3-剩余即撤销[FAK]"}));
  EXPECT_EQ(NumberBeforeDash("4-市价止盈"), 4);
  // The number is the leading integer before the dash; a text without one reads as 0.
  EXPECT_EQ(NumberBeforeDash(""), 0);
  const std::pair<int, std::string> priceTypes[] = {{1, "0"}, {2, "1"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}};
  // Item 1 (limit) codes as "0" and item 2 (market) as "1"; items 3 to 6 keep their own digit.
  for (const auto& [number, code] : priceTypes) EXPECT_EQ(PriceTypeCode(number), code);
  EXPECT_EQ(DealAttributeCode(1), "0");
  // Deal attribute item n codes as n - 1.
  EXPECT_EQ(DealAttributeCode(3), "2");
  for (const auto& [number, code] : priceTypes) EXPECT_EQ(PriceTypeItemText(code), PriceTypeItems()[number - 1]);
  // No item codes as "2", so that code has no item text.
  EXPECT_EQ(PriceTypeItemText("2"), "");
  EXPECT_FALSE(IsTriggeredPriceType("1"));
  EXPECT_TRUE(IsTriggeredPriceType("3"));
  EXPECT_TRUE(IsTriggeredPriceType("6"));
}

TEST(PriceTypeRules, EachTypeSetsTriggerDealAttributeAndPrice) {
  struct Case {
    int number;
    std::string exchange;
    // Aggregate order: price type, trigger enabled, deal attribute enabled, deal attribute, price
    // enabled, price.
    PriceTypeRules rules;
  } const cases[] = {
      {1, "sfe", {1, false, true, 1, true, "71230"}},
      {2, "sfe", {2, false, true, 3, false, "0"}},
      {3, "sfe", {3, true, false, 1, false, "0"}},
      {4, "sfe", {4, true, false, 1, false, "0"}},
      {5, "dce", {5, true, false, 1, true, "71230"}},
      {6, "dce", {6, true, false, 1, true, "71230"}},
      // Stop orders are not taken on czce: back to a limit order.
      {4, "czce", {1, false, true, 1, true, "71230"}},
      {2, "czce", {2, false, true, 3, false, "0"}},
  };
  for (const Case& c : cases) {
    // The last argument is the price currently in the form. Limit kinds keep it, market kinds put
    // "0" in a disabled price field, and every stop kind fixes the deal attribute at 1.
    const PriceTypeRules rules = RulesForPriceType(c.number, c.exchange, "71230");
    EXPECT_EQ(rules.priceType, c.rules.priceType) << c.number << c.exchange;
    EXPECT_EQ(rules.triggerEnabled, c.rules.triggerEnabled) << c.number << c.exchange;
    EXPECT_EQ(rules.dealAttributeEnabled, c.rules.dealAttributeEnabled) << c.number << c.exchange;
    EXPECT_EQ(rules.dealAttribute, c.rules.dealAttribute) << c.number << c.exchange;
    EXPECT_EQ(rules.priceEnabled, c.rules.priceEnabled) << c.number << c.exchange;
    EXPECT_EQ(rules.price, c.rules.price) << c.number << c.exchange;
  }
  // A limit kind chosen after a market kind has no price to take back: the
  // trader types one, rather than a limit of 0 going out at the market.
  EXPECT_EQ(RulesForPriceType(1, "sfe", "0").price, "");
  // A previous price of "0" or empty is dropped, not carried into a limit order.
  EXPECT_EQ(RulesForPriceType(5, "dce", "").price, "");
  // The fallback text names the exchange and both item texts.
  EXPECT_EQ(PriceTypeFallbackText("郑商所", 4), "郑商所不接受定单类型“4-市价止盈”，已改为“1-限价”。");
}

TEST(ShortcutDigits, PickSidesAndCloseTodayOnlyWhereTheExchangeTakesIt) {
  const ShortcutKeys keys;  // buy 1, sell 3, open 1, close 2, close today 3
  EXPECT_EQ(BuySellForDigit(keys, 1), "0");
  EXPECT_EQ(BuySellForDigit(keys, 3), "1");
  // A digit that is neither the buy nor the sell key maps to no side.
  EXPECT_EQ(BuySellForDigit(keys, 2), std::nullopt);
  EXPECT_EQ(OpenCloseForDigit(keys, 1, true), "0");
  EXPECT_EQ(OpenCloseForDigit(keys, 2, true), "1");
  EXPECT_EQ(OpenCloseForDigit(keys, 3, true), "2");
  // The close-today digit gives "2" only when the flag says the exchange takes close-today;
  // otherwise it gives nothing.
  EXPECT_EQ(OpenCloseForDigit(keys, 3, false), std::nullopt);

  client::OrderSettings settings;
  settings.ShortcutKeySell = 7;
  // A digit set in the settings replaces the default sell key.
  EXPECT_EQ(BuySellForDigit(ShortcutKeysOf(settings), 7), "1");
}

TEST(Toggles, StepThroughTheSidesAndTheOpenCloseChoices) {
  EXPECT_EQ(ToggledBuySell("买入"), "卖出");
  EXPECT_EQ(ToggledBuySell("卖出"), "买入");
  // Any text that is not a known side toggles to buy.
  EXPECT_EQ(ToggledBuySell("x"), "买入");
  EXPECT_EQ(NextOpenClose("开仓", true), "平仓");
  EXPECT_EQ(NextOpenClose("平仓", true), "平今");
  EXPECT_EQ(NextOpenClose("平仓", false), "开仓");
  EXPECT_EQ(NextOpenClose("平今", true), "开仓");
  // Close is followed by close-today only when allowed; unknown text starts over at open.
  EXPECT_EQ(NextOpenClose("", true), "开仓");
  EXPECT_EQ(NextOpenCloseItem(0, 3), 1);
  EXPECT_EQ(NextOpenCloseItem(1, 3), 2);
  EXPECT_EQ(NextOpenCloseItem(1, 2), 0);
  // The index wraps at the item count given, so 1 of 2 goes back to 0.
  EXPECT_EQ(NextOpenCloseItem(2, 3), 0);
}

TEST(Colours, FollowTheChoice) {
  EXPECT_EQ(BuySellColour("买入"), 0x0000FFu);
  EXPECT_EQ(BuySellColour("卖出"), 0x00FF00u);
  EXPECT_EQ(OpenCloseColour("开仓"), 0x0000FFu);
  EXPECT_EQ(OpenCloseColour("平仓"), 0x00FF00u);
  EXPECT_EQ(OpenCloseColour("平今"), 0xFF0000u);
  // Close-today has a colour of its own, and unknown text gets 0.
  EXPECT_EQ(OpenCloseColour(""), 0x000000u);
}

TEST(ClassicCombos, ItemsShowTheirDigitsAndMapBothWays) {
  client::OrderSettings settings;
  settings.ShortcutKeyClose = 2;
  settings.ShortcutKeyCloseToday = 3;
  const ShortcutKeys keys = ShortcutKeysOf(settings);
  EXPECT_EQ(ClassicBuySellItems(keys), (std::vector<std::string>{"1 买入", "3 卖出"}));
  EXPECT_EQ(ClassicOpenCloseItems(keys, true), (std::vector<std::string>{"1 开仓", "2 平仓", "3 平今"}));
  EXPECT_EQ(ClassicOpenCloseItems(keys, false), (std::vector<std::string>{"1 开仓", "2 平仓"}));
  EXPECT_EQ(BuySellTextToCode(keys, "3 卖出"), "1");
  EXPECT_EQ(OpenCloseTextToCode(keys, "3 平今"), "2");
  // Text to code needs the digit prefix; a bare label maps to an empty code.
  EXPECT_EQ(OpenCloseTextToCode(keys, "平今"), "");
  EXPECT_EQ(BuySellCodeToText(keys, "0"), "1 买入");
  EXPECT_EQ(OpenCloseCodeToText(keys, "1"), "2 平仓");
  // A code with no item maps to empty text.
  EXPECT_EQ(OpenCloseCodeToText(keys, "9"), "");
}

}  // namespace
}  // namespace tradeviews
