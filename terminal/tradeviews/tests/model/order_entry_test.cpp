/*
 * Tests the order panel's entry path. Typed form input is built into an order record, validated
 * into newline-ended messages, and sent as a list of seventeen texts. It also covers helpers used
 * when filling the form: price formatting by tick, contract trimming and matching, default lots
 * and position labels. FakeOrderServices supplies contracts, ticks, customers, look-ups and a busy
 * text, and records every submission and log line.
 */
#include "tradeviews/model/order_entry.h"

#include <gtest/gtest.h>

#include "../support/fake_order_services.h"

namespace tradeviews {
namespace {

using engine::Text;
using testing::FakeOrderServices;

// A limit buy to open ("0", "0"); each test changes only the fields it checks.
OrderFormInput LimitBuy(std::string contract = "cu2105", std::string volume = "2", std::string price = "71230") {
  OrderFormInput input;
  input.contract = std::move(contract);
  input.buySell = "0";
  input.openClose = "0";
  input.volume = std::move(volume);
  input.price = std::move(price);
  return input;
}

std::string Validate(const OrderFormInput& input, FakeOrderServices& services, bool multiAccount = false) {
  std::string lookUpError;
  // The look-up error is not checked here; only the validation messages are returned.
  const order_module::OrderRecord record = BuildOrderRecord(input, services, false, lookUpError);
  std::string messages;
  const bool valid = ValidateOrderInput(record, services, multiAccount, messages);
  // Validation must return true exactly when it added no message.
  EXPECT_EQ(valid, messages.empty());
  return messages;
}

TEST(OrderValidation, LotsAndPricesAreCheckedAsTyped) {
  struct Case {
    std::string contract, volume, price, messages;
  } const cases[] = {
      {"cu2105", "1", "71230", ""},
      {"cu2105", "0", "71230", "委托手数必须大于1 !\n委托手数第一位不能为0 !\n"},
      {"cu2105", "05", "71230", "委托手数第一位不能为0 !\n"},
      {"cu2105", "", "71230", "委托手数不能为空!\n"},
      // Lots that are no whole number are refused as typed, never read as
      // another number ("1.5" is not 15 lots, nor "-2" two).
      {"cu2105", "1.5", "71230", "委托手数必须是大于零的整数!\n"},
      {"cu2105", "0.5", "71230", "委托手数必须是大于零的整数!\n"},
      {"cu2105", "1,5", "71230", "委托手数必须是大于零的整数!\n"},
      {"cu2105", "2e1", "71230", "委托手数必须是大于零的整数!\n"},
      {"cu2105", "-2", "71230", "委托手数必须是大于零的整数!\n"},
      {"cu2105", "2 5", "71230", "委托手数必须是大于零的整数!\n"},
      {"cu2105", "99999", "71230", ""},
      {"cu2105", "100000", "71230", "委托手数不能大于99999!\n"},
      // Longer than the record holds: never cut to a number that passes.
      {"cu2105", "123456789", "71230", "委托手数不能大于99999!\n"},
      {"cu2105", "2", "", "委托价格不能为空!\n"},
      {"cu2105", "2", "71235", "委托价格不符合最小变动价位!\n"},
      {"IF2103", "2", "3.45", "委托价格不符合最小变动价位!\n"},
      {"IF2103", "2", "3.4", ""},
      // Only plain decimals reach the tick check and the back end.
      {"cu2105", "2", "71230.", "委托价格：71230.不合法!\n"},
      {"IF2103", "2", ".4", "委托价格：.4不合法!\n"},
      {"cu2105", "2", "7e4", "委托价格：7e4不合法!\n"},
      {"cu2105", "2", "-71230", "委托价格：-71230不合法!\n"},
      // The contract's letter case counts: the panel puts the list's own
      // spelling in when the contract edit is left.
      {"CU2105", "2", "71230", "合约: CU2105 不合法!\n"},
      {"", "2", "71230", "合约不能为空!\n"},
  };
  FakeOrderServices services;
  for (const Case& c : cases) {
    // One services object serves every case, since validation records nothing in it.
    EXPECT_EQ(Validate(LimitBuy(c.contract, c.volume, c.price), services), c.messages)
        << c.contract << " " << c.volume << " " << c.price;
  }
}

TEST(OrderValidation, EveryFaultIsCollectedInTheOrderOfTheChecks) {
  FakeOrderServices services;
  services.firstCustomer.clear();
  OrderFormInput input = LimitBuy("xx9999", "0", "");
  input.buySell = "5";
  input.openClose = "";
  // Each check adds its own message, in a fixed order: customer, contract, side, open/close, lots,
  // then price.
  EXPECT_EQ(Validate(input, services),
            "客户号不能为空!\n合约: xx9999 不合法!\n买卖标志：5不合法!\n开平标志不能为空!\n"
            "委托手数必须大于1 !\n委托手数第一位不能为0 !\n委托价格不能为空!\n");
}

// While the engine downloads the account no order could go out: that is
// said instead of a contract it cannot look up now.
TEST(OrderValidation, WhileTheEngineDownloadsOnlyThatIsSaid) {
  FakeOrderServices services;
  services.busy = "计算引擎正在处理断线重连。";
  // Only the busy text is returned, ended with a newline like any other message.
  EXPECT_EQ(Validate(LimitBuy(), services), "计算引擎正在处理断线重连。\n");
}

TEST(OrderValidation, AMultiAccountPanelTakesOnlyTheLoggedInCustomers) {
  FakeOrderServices services;
  services.customers = {"10001", "10002"};
  OrderFormInput input = LimitBuy();
  input.customerShown = true;
  input.customer = "10003";
  // A typed customer outside the logged-in list is refused, and one on it passes.
  EXPECT_EQ(Validate(input, services, true), "传入的客户号非法!\n");
  input.customer = "10002";
  EXPECT_EQ(Validate(input, services, true), "");
  // Outside multi-account mode the customer is that of the first account.
  input.customerShown = false;
  // With the customer field hidden, the typed customer is ignored.
  EXPECT_EQ(Validate(input, services, false), "");
}

TEST(OrderValidation, AStopOrderNeedsItsTriggerAndAnExchangeThatTakesItsType) {
  struct Case {
    std::string contract, priceType, price, trigger, messages;
  } const cases[] = {
      {"m2109", "3-市价止损", "0", "2950", ""},
      {"IF2103", "6-限价止盈", "3.4", "3.6", ""},
      {"cu2105", "3-市价止损", "0", "71230", "sfe交易所不接受定单类型“3-市价止损”!\n"},
      {"SR105", "5-限价止损", "5900", "5890", "czce交易所不接受定单类型“5-限价止损”!\n"},
      {"m2109", "5-限价止损", "2950", "", "触发价格不能为空!\n"},
      {"IF2103", "4-市价止盈", "0", "3.45", "触发价格不符合最小变动价位!\n"},
      {"m2109", "4-市价止盈", "0", "29.", "触发价格：29.不合法!\n"},
      // Limit and market orders have no trigger to check.
      {"cu2105", "1-限价", "71230", "abc", ""},
      {"cu2105", "2-市价", "0", "", ""},
  };
  FakeOrderServices services;
  for (const Case& c : cases) {
    OrderFormInput input = LimitBuy(c.contract, "1", c.price);
    input.withPriceType = true;
    input.priceType = c.priceType;
    input.dealAttribute = "1-当日有效[GFD]";
    input.triggerPrice = c.trigger;
    // The trigger is checked only for triggered kinds. Its checks and messages follow those for
    // the price, and a stop kind is refused by each exchange that does not take it.
    EXPECT_EQ(Validate(input, services), c.messages) << c.contract << " " << c.priceType << " " << c.trigger;
  }
}

TEST(OrderRecordBuilding, TheRowStyleCodesItsPriceTypeDealAttributeAndTrigger) {
  struct Case {
    std::string priceType, dealAttribute, priceCode, dealCode;
  } const cases[] = {
      {"1-限价", "1-当日有效[GFD]", "0", "0"},
      {"2-市价", "3-剩余即撤销[FAK]", "1", "2"},
      {"3-市价止损", "2-全成或全撤[FOK]", "3", "1"},
      {"6-限价止盈", "1-当日有效[GFD]", "6", "0"},
  };
  FakeOrderServices services;
  for (const Case& c : cases) {
    OrderFormInput input = LimitBuy();
    input.withPriceType = true;
    input.priceType = c.priceType;
    input.dealAttribute = c.dealAttribute;
    input.triggerPrice = "1234567890.123456789";
    input.hedge = true;
    std::string error;
    // The true flag does the look-up, filling the customer, exchange, seat and trade code from the
    // fake services.
    const order_module::OrderRecord record = BuildOrderRecord(input, services, true, error);
    EXPECT_EQ(Text(record.priceType), c.priceCode) << c.priceType;
    EXPECT_EQ(Text(record.dealAttribute), c.dealCode) << c.dealAttribute;
    // The trigger text is cut to fifteen characters, not rounded.
    EXPECT_EQ(Text(record.triggerPrice), "1234567890.1234");
    // A hedge flag of true is written as "1".
    EXPECT_EQ(Text(record.hedge), "1");
    EXPECT_EQ(Text(record.customerNo), "10001");
    EXPECT_EQ(Text(record.exchange), "A");
    EXPECT_EQ(Text(record.seat), "SA");
    EXPECT_EQ(Text(record.tradeCode), "T10001");
    EXPECT_EQ(error, "");
  }
}

TEST(SendingAnOrder, HandsTheSeventeenTextsToTheSubmissionAndLogsTheAction) {
  FakeOrderServices services;
  // Blanks around the lots are no part of them.
  OrderFormInput input = LimitBuy("cu2105", " 3\t", "71230");
  input.openClose = "1";
  EXPECT_EQ(SendNormalOrder(input, services, false), "");
  ASSERT_EQ(services.submitted.size(), 1u);
  // The third text is the panels' caller tag.
  EXPECT_EQ(services.submitted[0], (std::vector<std::string>{"", "", "1", "A", "cu2105", "0", "1", "0", "3", "71230",
                                                             "T10001", "SA", "", "", "", "0", "10001"}));
  EXPECT_EQ(services.logged, std::vector<std::string>{"操作：普通下单。"});
}

TEST(SendingAnOrder, AFailedTradeCodeLookUpStopsTheOrderWithItsText) {
  FakeOrderServices services;
  services.lookUpFailure = "交易编码不存在！";
  EXPECT_EQ(SendNormalOrder(LimitBuy(), services, false), "交易编码不存在！");
  EXPECT_TRUE(services.submitted.empty());
  // A failed look-up stops the order before anything is sent or logged.
  EXPECT_TRUE(services.logged.empty());
}

TEST(SendingAnOrder, InvalidInputIsShownAndNothingGoesOut) {
  FakeOrderServices services;
  EXPECT_EQ(SendNormalOrder(LimitBuy("cu2105", "0"), services, false),
            "委托手数必须大于1 !\n委托手数第一位不能为0 !\n");
  EXPECT_TRUE(services.submitted.empty());
}

TEST(OrderFieldList, TheLastTextIsTheRecordsCustomerOnlyInMultiAccountMode) {
  order_module::OrderRecord record{};
  engine::SetText(record.customerNo, "10002");
  EXPECT_STREQ(OrderFieldList(record, true, "10001").GetAt(16), "10002");
  // The last of the seventeen texts comes from the record only when the mode is multi-account;
  // otherwise it is the customer passed in.
  EXPECT_STREQ(OrderFieldList(record, false, "10001").GetAt(16), "10001");
  EXPECT_EQ(OrderFieldList(record, false, "10001").GetCount(), 17u);
}

TEST(FillingFromARecord, PricesTakeTheDecimalsOfTheTick) {
  EXPECT_EQ(PriceTextForTick("3.4", 0.2), "3.4");
  EXPECT_EQ(PriceTextForTick("71230.0000", 10), "71230");
  // The decimals come from the tick: 0.05 gives two, and 10 gives none, so trailing zeros are cut.
  EXPECT_EQ(PriceTextForTick("2.5", 0.05), "2.50");
  EXPECT_EQ(PriceTextForTick("1.2346", 0.0001), "1.2346");
  // With a zero tick the text is kept as it stands.
  EXPECT_EQ(PriceTextForTick("1.2346", 0), "1.2346");
  EXPECT_EQ(PriceTextForTick("", 0.2), "");
  // A price of zero or below is no price for an order.
  EXPECT_EQ(PriceTextForTick("0", 0.2), "");
  // Any price at or below zero gives an empty text.
  EXPECT_EQ(PriceTextForTick("-4979505.00", 5), "");
}

TEST(ChoosingAContract, BlanksAroundTheCodeGoAndAPriceOfAnotherContractIsStale) {
  EXPECT_EQ(TrimmedContract("  m2705\t "), "m2705");
  EXPECT_EQ(TrimmedContract(" \t"), "");
  EXPECT_EQ(TrimmedContract("cu2701"), "cu2701");
  EXPECT_TRUE(PriceStale("al2703", "m2705"));
  // The comparison ignores letter case, so only a different contract makes the price stale.
  EXPECT_FALSE(PriceStale("AL2703", "al2703"));
  EXPECT_FALSE(PriceStale("", "m2705")) << "typed before any contract was chosen";
}

TEST(ChoosingAContract, TheCodeMatchesWithoutRegardToCaseAndBringsItsDefaultLots) {
  FakeOrderServices services;
  transport::CxDataSet contracts;
  ASSERT_TRUE(services.QueryContracts(contracts));
  // The typed code matches the list's own spelling whatever its case.
  const std::optional<engine::ReducedContractRow> row = MatchContract(contracts, "CU2105");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(Text(row->szContractCode), "cu2105");
  // A prefix of a code does not match.
  EXPECT_FALSE(MatchContract(contracts, "cu21").has_value());

  client::VarietyParamRows rows(2);
  engine::SetText(rows[1].contractCode, "cu2105");
  rows[1].defaultLots = 5;
  EXPECT_EQ(DefaultLots(rows, "cu2105", ""), 5);
  EXPECT_EQ(DefaultLots(rows, "cu2105", "0"), 5);
  // The default lots apply only while the lots field is empty or "0"; lots the trader typed are
  // kept.
  EXPECT_EQ(DefaultLots(rows, "cu2105", "3"), std::nullopt);
  // A contract with no parameter row has no default.
  EXPECT_EQ(DefaultLots(rows, "m2109", ""), std::nullopt);
}

TEST(ClosableVolumes, TheLabelsShowTheSideOfTheBuySellChoice) {
  engine::QuantityRecord answer{};
  answer.usableMoney = 12345.678;
  answer.closableBuy = 1;
  answer.closableSell = 2;
  answer.closableTodayBuy = 3;
  answer.closableTodaySell = 4;
  answer.openableBuy = 5;
  answer.openableSell = 6;
  answer.heldBuy = 7;
  answer.heldSell = 8;
  const VolumeLabels buy = VolumeLabelsOf(answer, true);
  // The buy choice shows the buy-side figures, and the usable money is rounded to two decimals.
  EXPECT_EQ(buy.closable + buy.closableToday + buy.openable + buy.usable, "可平：1可平今：3可开：5可用：12345.68");
  const VolumeLabels sell = VolumeLabelsOf(answer, false);
  EXPECT_EQ(sell.closable + sell.closableToday + sell.openable, "可平：2可平今：4可开：6");
  EXPECT_EQ(FundsText(answer), "12345.68");
  // Holdings show buy before sell, separated by a slash.
  EXPECT_EQ(HoldingsText(answer), "7/8");
}

}  // namespace
}  // namespace tradeviews
