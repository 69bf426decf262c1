/*
 * Tests the pure models behind the settings pages. These are gateway field checks, the gateway
 * list's sort order and sort clicks, the proxy type and item mapping, hot key modifiers from text,
 * edits and batch changes on the variety parameter grid, watch list groups, and the price-level
 * check against each contract's daily band. The VarietyPage fixture gives the model four contracts
 * and their rows in the same order. The WatchList fixture loads quote groups from a temporary
 * folder over five contracts.
 */
#include "shell/settings_pages_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/testing/temporary_folder.h"
#include "quotes/optional_contract.h"

namespace {

using shell::GatewayFields;
using Strings = std::vector<std::string>;

// Each case gives name, address and port texts and the first problem expected, or null when the
// fields are accepted.
TEST(GatewayFields, TheFirstWrongFieldIsToldAndAPortOutsideItsRangeIsRefused) {
  const struct {
    GatewayFields fields;
    const char* problem;  // null: accepted
  } cases[] = {
      {{"  ", "10.0.0.1", "17001"}, "网关名称不能为空"},
      {{"", "", ""}, "网关名称不能为空"},
      {{"主站", " 0.0.0.0 ", "17001"}, "IP地址不正确"},
      {{"主站", "", "17001"}, "IP地址不正确"},
      {{"主站", "10.0.0.1", " "}, "端口不能为空"},
      {{"主站", "10.0.0.1", "0"}, "端口必须是1到65535之间的数字"},
      {{"主站", "10.0.0.1", "65536"}, "端口必须是1到65535之间的数字"},
      {{"主站", "10.0.0.1", "70001"}, "端口必须是1到65535之间的数字"},
      {{"主站", "10.0.0.1", "99999999999"}, "端口必须是1到65535之间的数字"},
      {{" 主站 ", "10.0.0.1", " 65535 "}, nullptr},
      {{"主站", "10.0.0.1", "1"}, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> problem = shell::ValidateFields(c.fields);
    if (c.problem == nullptr) {
      EXPECT_FALSE(problem) << c.fields.port << ": " << problem.value_or("");
    } else {
      EXPECT_EQ(problem.value_or("<none>"), c.problem) << c.fields.name << "|" << c.fields.port;
    }
  }
}

Strings Sorted(const Strings& cells, bool descending) {
  Strings sorted;
  // SortedRows returns row indices in sorted order, and they are mapped back to the cells here.
  for (const int row : shell::SortedRows(cells, descending)) sorted.push_back(cells[static_cast<std::size_t>(row)]);
  return sorted;
}

TEST(GatewayListSort, NoValueCellsComeLastEitherWayAndTextsCompareWithoutCase) {
  // Rows 0 to 5 hold b, --, A, --, c and a.
  const Strings cells{"b", "--", "A", "--", "c", "a"};
  EXPECT_EQ(Sorted(cells, false), (Strings{"A", "a", "b", "c", "--", "--"}));
  // The sort is stable and ignores case, so A (row 2) stays before a (row 5) in both directions,
  // while "--" sorts last either way.
  EXPECT_EQ(Sorted(cells, true), (Strings{"c", "b", "A", "a", "--", "--"}));
  // Equal texts keep the order they had (stable), in both directions.
  EXPECT_EQ(shell::SortedRows({"x", "X", "x"}, false), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(shell::SortedRows({"x", "X", "x"}, true), (std::vector<int>{0, 1, 2}));
  // A strict ordering: no text comes before itself, "--" never before any.
  for (const char* text : {"--", "a", ""}) {
    EXPECT_FALSE(shell::GatewayCellBefore(text, text, false));
    EXPECT_FALSE(shell::GatewayCellBefore(text, text, true));
    EXPECT_FALSE(shell::GatewayCellBefore("--", text, true));
  }
}

TEST(GatewayListSort, TheFirstClickOnTheLastColumnTurnsItAndAnotherColumnStartsAscending) {
  shell::ListSort sort;
  // A fresh sort is taken to start on column 0 ascending, since clicking column 0 turns it to
  // descending.
  sort.Click(0);
  EXPECT_TRUE(sort.descending);
  // Clicking another column switches to that column and starts it ascending. Clicking it again
  // turns it.
  sort.Click(3);
  EXPECT_EQ(sort.column, 3);
  EXPECT_FALSE(sort.descending);
  sort.Click(3);
  EXPECT_TRUE(sort.descending);
}

TEST(ProxyTypes, StoredTypesShowTheirItemAndItemsStoreByTheVerifyBox) {
  // Stored types 0 to 5 show items 0, 1, 2, 2, 3 and 3, so each pair 2–3 and 4–5 shares one item.
  // Types outside 0 to 5 show no item.
  const std::pair<int, std::optional<int>> shown[] = {{0, 0}, {1, 1}, {2, 2},  {3, 2},
                                                      {4, 3}, {5, 3}, {6, {}}, {-1, {}}};
  for (const auto& [type, item] : shown) EXPECT_EQ(shell::ProxyItemOfType(type), item) << type;
  EXPECT_EQ(shell::ProxyTypeOfItem(0, true), 0);
  EXPECT_EQ(shell::ProxyTypeOfItem(1, true), 1);
  EXPECT_EQ(shell::ProxyTypeOfItem(2, false), 2);
  // Items 2 and 3 store one of a pair of types, the higher one when the verify box is checked:
  // item 2 gives 2 or 3, item 3 gives 4 or 5.
  EXPECT_EQ(shell::ProxyTypeOfItem(2, true), 3);
  EXPECT_EQ(shell::ProxyTypeOfItem(3, false), 4);
  EXPECT_EQ(shell::ProxyTypeOfItem(3, true), 5);
}

// What each type shows, with "验证用户" checked by the user or not: a type
// without users shows the box unchecked, and the user's check comes back
// with a type that has them.
TEST(ProxyTypes, EachTypeEnablesItsFieldsAndShowsTheUsersCheckWhereItHasUsers) {
  const struct {
    int item;
    bool verifyWanted;
    shell::ProxyEnabling shown;
  } cases[] = {
      {0, true, {}},
      {1, true, {.address = true, .port = true}},
      {2, false, {.address = true, .port = true, .verifyBox = true}},
      {2, true, {.address = true, .port = true, .verifyBox = true, .verifyChecked = true, .user = true}},
      {3, true, {.address = true, .port = true, .verifyBox = true, .verifyChecked = true, .user = true}},
  };
  for (const auto& c : cases) {
    // Item 0 enables nothing, item 1 enables address and port only, and items 2 and 3 add the
    // verify box. The box is checked, and the user fields enabled, only when verification is
    // wanted.
    const shell::ProxyEnabling shown = shell::ProxyEnablingOf(c.item, c.verifyWanted);
    EXPECT_EQ(std::tie(shown.address, shown.port, shown.verifyBox, shown.verifyChecked, shown.user),
              std::tie(c.shown.address, c.shown.port, c.shown.verifyBox, c.shown.verifyChecked, c.shown.user))
        << c.item << " " << c.verifyWanted;
  }
}

TEST(ProxyTypes, AProxyWithoutItsAddressOrPortIsRefusedInTheLoginsWords) {
  const struct {
    int item;
    const char* address;
    const char* port;
    const char* refusal;
  } cases[] = {
      {0, "", "", ""},
      {1, "", "1080", "SOCKS4代理服务器地址为空！"},
      {2, "  ", "1080", "SOCKS5代理服务器地址为空！"},
      {3, "10.1.1.1", "", "HTTP代理服务器端口为空！"},
      {2, "10.1.1.1", " ", "SOCKS5代理服务器端口为空！"},
      {3, "10.1.1.1", "0", "HTTP代理服务器端口为0！"},
      {3, "10.1.1.1", "8080", ""},
  };
  for (const auto& c : cases) {
    // Items 1, 2 and 3 are named SOCKS4, SOCKS5 and HTTP in the refusal. A blank address or port
    // counts as empty, a port of "0" has its own message, and item 0 checks nothing.
    EXPECT_EQ(shell::ProxyFieldsRefusal(c.item, c.address, c.port), c.refusal) << c.item << " " << c.address;
  }
}

TEST(HotKeyText, ModifiersComeFromTheNamesInTheText) {
  // The names add up to the modifier value: Shift counts 4 and Ctrl with Alt counts 3, so all
  // three give 7, and a bare key gives 0.
  EXPECT_EQ(shell::HotKeyModifiersOfText("Ctrl+Alt+H"), 3);
  EXPECT_EQ(shell::HotKeyModifiersOfText("Ctrl+Shift+Alt+F5"), 7);
  EXPECT_EQ(shell::HotKeyModifiersOfText("Shift+Q"), 4);
  EXPECT_EQ(shell::HotKeyModifiersOfText("F12"), 0);
}

client::VarietyParamRow Row(const char* exchange, const char* varietyCode, const char* varietyName,
                            const char* contract, const char* tick) {
  // Only the text fields of a row are set. Lots and offsets keep the row's default values.
  client::VarietyParamRow row;
  shell::SetField(row.exchangeName, exchange);
  shell::SetField(row.varietyCode, varietyCode);
  shell::SetField(row.varietyName, varietyName);
  shell::SetField(row.contractCode, contract);
  shell::SetField(row.priceTick, tick);
  return row;
}

class VarietyPage : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::PageTables tables;
    tables.exchanges = {"上期所", "大商所"};
    tables.contracts = {{"上期所", "S", "cu2701", "铜2701", "cu", "铜", false},
                        {"上期所", "S", "au2702", "黄金2702", "au", "黄金", false},
                        {"大商所", "D", "m2701", "豆粕2701", "m", "豆粕", false},
                        {"上期所", "S", "cu2702", "铜2702", "cu", "铜", false}};
    model.SetTables(tables);
    model.SetRows({Row("上期所", "cu", "铜", "cu2701", "10"), Row("上期所", "au", "黄金", "au2702", "0.02"),
                   Row("大商所", "m", "豆粕", "m2701", "1"), Row("上期所", "cu", "铜", "cu2702", "10")});
  }
  // Offsets on a tick of 0.2.
  std::optional<shell::VarietyPageModel::Edit> Edit(int column, const char* text) {
    // The edit always targets the gold row au2702. A price passes when price ÷ 0.2 is within 1e-9
    // of a whole number, so 0.4 gives 2 and passes while 0.3 gives 1.5 and fails.
    return model.ApplyEdit("au2702", column, text, [](std::string_view code, std::string_view price) {
      EXPECT_EQ(code, "au2702");
      const double value = std::stod(std::string(price));
      return std::abs(value / 0.2 - std::round(value / 0.2)) < 1e-9;
    });
  }
  // The gold row is the second of the rows set in SetUp.
  const client::VarietyParamRow& Gold() const { return model.Rows()[1]; }

  shell::VarietyPageModel model;
};

TEST_F(VarietyPage, TheListsFollowTheExchangeAndTheGridTheFilters) {
  // The lists start with "全部" for all. Variety codes come out sorted and without duplicates,
  // although cu appears in two contracts.
  EXPECT_EQ(model.ExchangeItems(), (Strings{"全部", "上期所", "大商所"}));
  EXPECT_EQ(model.VarietyItems("全部"), (Strings{"全部", "au", "cu", "m"}));
  EXPECT_EQ(model.VarietyItems("上期所"), (Strings{"全部", "au", "cu"}));
  EXPECT_EQ(model.VarietyName("cu"), "铜");
  EXPECT_EQ(model.VarietyName("全部"), "全部");
  EXPECT_EQ(model.VarietyCodeOfName("豆粕"), "m");
  EXPECT_EQ(model.VarietyCodeOfName("全部"), "全部");
  EXPECT_EQ(model.ShownRows("全部", "全部"), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(model.ShownRows("上期所", "全部"), (std::vector<std::size_t>{0, 1, 3}));
  // Rows are filtered by exchange name and by variety name, not by code. A variety from another
  // exchange shows no rows.
  EXPECT_EQ(model.ShownRows("上期所", "铜"), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(model.ShownRows("大商所", "铜"), (std::vector<std::size_t>{}));
}

TEST_F(VarietyPage, OffsetsOffTheTickAndLotsThatAreNoWholeNumberAreRefusedAndZeroShowsEmpty) {
  // Column 6 holds the take-profit offset, and an accepted value is shown with two decimals.
  auto edit = Edit(6, "0.4");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->refusal, "");
  EXPECT_EQ(edit->cellText, "0.40");
  EXPECT_DOUBLE_EQ(Gold().takeProfitOffset, 0.4);

  // A refused offset stores 0, which the cell shows as empty: screen and
  // file agree.
  edit = Edit(6, "0.3");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->refusal, "你输入的价格不符合最小变动价位");
  EXPECT_EQ(edit->cellText, "");
  EXPECT_DOUBLE_EQ(Gold().takeProfitOffset, 0);

  // An empty offset is accepted and stores 0 in column 8, the close offset.
  edit = Edit(8, "");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->refusal, "");
  EXPECT_EQ(Gold().closeOffset, 0);

  // Column 3 holds the default lots and column 5 the maximum market lots. A stored 0 shows as an
  // empty cell.
  edit = Edit(3, "0");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->cellText, "");
  EXPECT_EQ(Gold().defaultLots, 0);
  edit = Edit(5, "12");
  EXPECT_EQ(edit->cellText, "12");
  EXPECT_EQ(Gold().maxMarketLots, 12);
  // Lots that are no whole number are refused with the reason and keep the
  // setting: "1.5" is never 15.
  for (const char* typed : {"1.5", "-2", "2e1", "100000"}) {
    edit = Edit(5, typed);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->cellText, "12") << typed;
    EXPECT_EQ(Gold().maxMarketLots, 12) << typed;
  }
  // Column 4 refuses anything over 99999 with its own message.
  EXPECT_EQ(Edit(3, "1.5")->refusal, "默认手数必须是大于零的整数!");
  EXPECT_EQ(Edit(4, "100000")->refusal, "最大现价拆单手数不能大于99999!");

  // Column 2 is not editable and gives no edit.
  EXPECT_FALSE(Edit(2, "x"));
  // An unknown contract code gives no edit, so the empty price checker is never called.
  EXPECT_FALSE(model.ApplyEdit("zz9999", 3, "1", {}));
}

TEST_F(VarietyPage, TheBatchAsksForTheSelectionsAndKeepsTheGridsEdits) {
  using M = shell::VarietyPageModel;
  // An empty or "0" lot count asks to clear the selected contracts' default lots. Otherwise the
  // question names the widest selection: all contracts, one exchange, or one variety by its name.
  EXPECT_EQ(M::BatchQuestion("", "上期所", "cu", "铜"), "是否确认要清空所选合约的默认手数？");
  EXPECT_EQ(M::BatchQuestion("0", "全部", "全部", "全部"), "是否确认要清空所选合约的默认手数？");
  EXPECT_EQ(M::BatchQuestion("5", "全部", "全部", "全部"), "是否确认对所有品种设置默认手数为5手？");
  EXPECT_EQ(M::BatchQuestion("5", "上期所", "全部", "全部"), "是否确认对上期所交易所所有品种设置默认手数为5手？");
  EXPECT_EQ(M::BatchQuestion("5", "上期所", "cu", "铜"), "是否确认对铜品种设置默认手数为5手？");
  EXPECT_EQ(M::BatchRefusal("1.5"), "默认手数必须是大于零的整数!");
  EXPECT_EQ(M::BatchRefusal(""), "");
  EXPECT_EQ(M::BatchRefusal("5"), "");

  // Column 7 holds the stop-loss offset. 0.6 is three ticks of 0.2.
  ASSERT_TRUE(Edit(7, "0.6"));
  // The batch changes only default lots, on rows that match the exchange, here rows 0, 1 and 3.
  model.ApplyBatch("上期所", "全部", "5");
  EXPECT_EQ(model.Rows()[0].defaultLots, 5);
  EXPECT_EQ(model.Rows()[1].defaultLots, 5);
  EXPECT_EQ(model.Rows()[2].defaultLots, 0);
  EXPECT_EQ(model.Rows()[3].defaultLots, 5);
  // The grid's edit made before the batch is still there.
  EXPECT_DOUBLE_EQ(Gold().stopLossOffset, 0.6);

  // An empty lot count clears the default lots. With the exchange "全部" and variety cu, both copper
  // rows are cleared and the gold row keeps its 5.
  model.ApplyBatch("全部", "cu", "");
  EXPECT_EQ(model.Rows()[0].defaultLots, 0);
  EXPECT_EQ(model.Rows()[1].defaultLots, 5);
  EXPECT_EQ(model.Rows()[3].defaultLots, 0);
}

// The quote object's groups over two exchanges' contracts.
class WatchList : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.exchanges = {"上期所", "大商所"};
    tables.contracts = {{"上期所", "S", "cu2701", "铜2701", "cu", "铜", false},
                        {"上期所", "S", "cu2701C60000", "铜期权", "cu", "铜", true},
                        {"大商所", "D", "m2701", "豆粕2701", "m", "豆粕", false},
                        {"大商所", "D", "m2705", "豆粕2705", "m", "豆粕", false},
                        {"大商所", "D", "m2709", "豆粕2709", "m", "豆粕", false}};
    quotes::GroupTables groupTables;
    groupTables.exchanges = {{"上期所", true, false}, {"大商所", true, false}};
    for (const shell::PageContract& contract : tables.contracts) {
      // Group keys are built from the exchange code and contract code, the same pair Key() builds
      // below.
      groupTables.contracts.push_back(
          {contract.exchangeName, quotes::MakeContractKey(contract.exchangeCode, contract.code), contract.option});
    }
    groups.Load(folder.Path(), groupTables);
  }
  Strings Codes(const std::vector<shell::WatchRow>& rows) const {
    Strings codes;
    for (const shell::WatchRow& row : rows) codes.push_back(row.code);
    return codes;
  }
  Strings GroupCodes(int kind) const {
    Strings codes;
    // Dereferences the group of that kind, so the group must exist.
    for (const quotes::ContractKey& key : groups.FindOptionalGroup(kind)->keys) codes.emplace_back(key.Code());
    return codes;
  }
  static quotes::ContractKey Key(const char* exchange, const char* code) {
    return quotes::MakeContractKey(exchange, code);
  }

  platform_testing::TemporaryFolder folder{"watch_list"};
  shell::PageTables tables;
  quotes::CtbOptionalContract groups;
};

TEST_F(WatchList, TheGridsSplitTheContractsByTheUsersGroup) {
  EXPECT_EQ(shell::OwnGroupNames(groups), (Strings{"自选"}));
  // Adding to the user's group puts both keys, future and option alike, into the groups of both
  // kinds, in the order given.
  ASSERT_TRUE(shell::AddWatchContracts(groups, "自选", {Key("D", "m2705"), Key("S", "cu2701C60000")}).empty());
  EXPECT_EQ(GroupCodes(quotes::kOptionKind), (Strings{"m2705", "cu2701C60000"}));
  EXPECT_EQ(GroupCodes(quotes::kFutureKind), (Strings{"m2705", "cu2701C60000"}));

  const std::vector<quotes::ContractKey> chosen = shell::OptionalGroupKeys(groups);
  // Unchosen rows are every contract not in the group, kept in table order and filtered by
  // exchange name unless the filter is "全部".
  EXPECT_EQ(Codes(shell::UnchosenRows(tables, "全部", chosen)), (Strings{"cu2701", "m2701", "m2709"}));
  const std::vector<shell::WatchRow> left = shell::UnchosenRows(tables, "上期所", chosen);
  ASSERT_EQ(Codes(left), (Strings{"cu2701"}));
  EXPECT_EQ(left[0].kind, "期货");
  // Chosen rows come back in group order and carry the contract's name, its future or option kind,
  // and its exchange code.
  const std::vector<shell::WatchRow> right = shell::ChosenRows(tables, chosen);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[1].name, "铜期权");
  EXPECT_EQ(right[1].kind, "期权");
  EXPECT_EQ(right[1].exchangeCode, "S");
}

TEST_F(WatchList, AddingWhatTheGroupHoldsIsToldAndRemovingTakesOnlyTheSelectedContracts) {
  ASSERT_TRUE(shell::AddWatchContracts(groups, "自选",
                                       {Key("D", "m2701"), Key("D", "m2705"), Key("D", "m2709"), Key("S", "cu2701")})
                  .empty());
  // Adding a key the group already holds adds nothing and returns two problems, the first naming
  // the contract.
  const Strings problems = shell::AddWatchContracts(groups, "自选", {Key("D", "m2705")});
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("m2705"), std::string::npos);
  EXPECT_EQ(GroupCodes(quotes::kOptionKind).size(), 4u);

  // Rows 0 and 2 selected: the one between stays.
  shell::RemoveWatchContracts(groups, "自选", {Key("D", "m2701"), Key("D", "m2709")});
  EXPECT_EQ(GroupCodes(quotes::kOptionKind), (Strings{"m2705", "cu2701"}));
  EXPECT_EQ(GroupCodes(quotes::kFutureKind), (Strings{"m2705", "cu2701"}));

  // A group name the lists do not have changes nothing.
  shell::RemoveWatchContracts(groups, "", {Key("D", "m2705")});
  EXPECT_TRUE(shell::AddWatchContracts(groups, "", {Key("D", "m2701")}).empty());
  EXPECT_EQ(GroupCodes(quotes::kOptionKind), (Strings{"m2705", "cu2701"}));
}

TEST(PriceLevel, ALevelWiderThanADayFromLimitToLimitIsRefused) {
  // cu at 10 a tick between 72000 and 84000; an m option at 0.5 between 1 and 120.
  const std::vector<shell::DayBand> bands = {{"cu2701", 10, 72000, 84000}, {"m2703-P-2950", 0.5, 1, 120}};
  const struct {
    int level;
    std::optional<std::string> past;
  } cases[] = {{0, std::nullopt},     {3, std::nullopt}, {-3, std::nullopt}, {238, std::nullopt},
               {239, "m2703-P-2950"}, {-1201, "cu2701"}, {-999999, "cu2701"}};
  // A level counts by its size in either direction. 238 fits every band, 239 exceeds only the
  // option, and −1201 exceeds both bands but names cu2701, the first band in the list.
  for (const auto& test : cases) EXPECT_EQ(shell::ContractPastItsLimits(test.level, bands), test.past) << test.level;
  EXPECT_EQ(shell::ContractPastItsLimits(-999999, {}), std::nullopt) << "nothing quoted, nothing to refuse by";
}

}  // namespace
