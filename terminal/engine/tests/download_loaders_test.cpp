/*
 * Tests the engine's download loaders, which turn back-end answers into table rows.
 * DownloadLoaders feeds hand-built answers to an already started engine and checks field mapping,
 * trimming, rounding and ordering, and whether a load adds to a table or replaces it.
 * SimulatedDownload instead logs accounts in to a simulated back end over the terminal's
 * transport. It builds each request with the engine, sends it through AskBackEnd and hands the
 * answer to the matching loader. It follows the order of the initial download: reference tables
 * first, then each account's trade codes, funds, orders, positions, combinations and trades.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/testing/answers.h"
#include "engine/testing/over_transport.h"
#include "engine/testing/started_engine.h"
#include "platform/testing/fake_clock.h"
#include "simbackend/server.h"
#include "transport/sequence_number.h"
#include "transport/testing/request_texts.h"
#include "transport/testing/transport_calls.h"
#include "transport/testing/transport_fixture.h"
#include "transport/transport.h"

namespace {

using engine::Table;
using engine::TableChangeRecord;
using engine::Text;
using engine_testing::Answer;
using engine_testing::DataLine;
using engine_testing::kStatusLine;

// Fixture whose engine is already started; Orders and SpecialOrders read the two order tables back
// as rows.
class DownloadLoaders : public engine_testing::StartedEngine<> {
 protected:
  // Field 9 of the log-in answer is the trading date.
  DownloadLoaders() : StartedEngine({.loginAnswer = "A|||Y|||||20261210|"}) {}

  std::vector<engine::OrderRow> Orders() { return engine.Rows<engine::OrderRow>(Table::kOrders); }
  std::vector<engine::SpecialOrderRow> SpecialOrders() {
    return engine.Rows<engine::SpecialOrderRow>(Table::kSpecialOrders);
  }
};

TEST_F(DownloadLoaders, OrderLinesWithAStrategyCodeAreSpecialOrders) {
  // Puts cu2702 in the contract table with field 22 set to "1", so orders naming it take trade
  // class "1".
  engine.LoadContracts(Answer({kStatusLine, DataLine(24, {{4, "S"}, {6, "cu2702"}, {22, "1"}})}).View());
  const transport::CxDataSet answer = Answer({
      kStatusLine,
      // Field 56 names the contract, whatever field 7 holds.
      DataLine(57, {{5, "1"}, {6, "S"}, {7, "cu2701"}, {14, "2"}, {48, "1.005"}, {52, "2.344"}, {56, "cu2702"}}),
      DataLine(57, {{5, "2"}, {6, "S"}, {14, "2"}, {34, "SP"}, {35, "cu2701"}, {48, "1.005"}, {55, "x"}}),
      // Blanks are no strategy code; field 56 "0" keeps field 7.
      DataLine(57, {{5, "3"}, {6, "S"}, {7, "cu2701"}, {14, "2"}, {34, " \t "}, {56, "0"}}),
  });
  // Both loaders get the same answer, and each keeps only its own lines, chosen by whether field
  // 34 holds a strategy code.
  engine.LoadOrders("8001", answer.View());
  engine.LoadSpecialOrders("8001", answer.View());

  const std::vector<engine::OrderRow> orders = Orders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(Text(orders[0].szTradeAccount), "8001");
  EXPECT_EQ(Text(orders[0].szContractCode), "cu2702");
  EXPECT_EQ(Text(orders[0].szTradeClass), "1");
  // Money fields are kept to two decimals with rounding: 1.005 becomes 1.01 and 2.344 becomes
  // 2.34; an empty field becomes 0.00.
  EXPECT_EQ(Text(orders[0].szFrozenCautionMoney), "1.01");
  EXPECT_EQ(Text(orders[0].szFrozenCharge), "2.34");
  EXPECT_EQ(Text(orders[0].szFrozenPremium), "0.00");
  // The second answer line holds a strategy code and went to the special orders, so the ordinary
  // table's second row comes from the third line.
  EXPECT_EQ(Text(orders[1].szOrderNo), "3");
  EXPECT_EQ(Text(orders[1].szContractCode), "cu2701");
  EXPECT_EQ(Text(orders[1].szTradeClass), "");  // no such contract

  const std::vector<engine::SpecialOrderRow> specialOrders = SpecialOrders();
  ASSERT_EQ(specialOrders.size(), 1u);
  EXPECT_EQ(Text(specialOrders[0].szOrderNo), "2");
  EXPECT_EQ(Text(specialOrders[0].szStrategyCode), "SP");
  // The first leg's contract comes from field 35 and its frozen money from field 48, rounded the
  // same way; legs not given read 0.00.
  EXPECT_EQ(Text(specialOrders[0].szLegContractCode1), "cu2701");
  EXPECT_EQ(Text(specialOrders[0].szLegFrozenMoney1), "1.01");
  EXPECT_EQ(Text(specialOrders[0].szLegFrozenCharge4), "0.00");
}

TEST_F(DownloadLoaders, TradesEndInTheNumericOrderOfTheirDealNumbers) {
  // The trades differ only in their deal number, in field 20.
  const auto trade = [](const char* dealNo) {
    return DataLine(24, {{6, "1"}, {15, "1"}, {16, "70000"}, {20, dealNo}});
  };
  engine.LoadTrades("8001", Answer({kStatusLine, trade("12"), trade("3")}).View());
  engine.LoadTrades("8002", Answer({kStatusLine, trade("100"), trade("5")}).View());
  std::vector<std::string> dealNos;
  for (const engine::TradeRow& trade : engine.Rows<engine::TradeRow>(Table::kTrades)) {
    dealNos.emplace_back(Text(trade.szDealNo));
  }
  // Sorted as numbers across both accounts' loads; sorted as text, 100 and 12 would come before 3.
  EXPECT_EQ(dealNos, (std::vector<std::string>{"3", "5", "12", "100"}));
}

TEST_F(DownloadLoaders, APositionDetailTakesItsAccountFromTheLine) {
  // Only the first line names an account, in field 8; the second line's account stays empty.
  engine.LoadPositionDetails(Answer({kStatusLine, DataLine(25, {{8, "8002"}, {17, "1"}, {18, "70000"}, {25, "cu2701"}}),
                                     DataLine(25, {{17, "1"}, {18, "70000"}, {25, "cu2702"}})})
                                 .View());
  const std::vector<engine::PositionDetailRow> details =
      engine.Rows<engine::PositionDetailRow>(Table::kPositionDetails);
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(Text(details[0].szTradeAccount), "8002");
  EXPECT_EQ(Text(details[1].szTradeAccount), "");
  EXPECT_EQ(Text(details[1].szContractCode), "cu2702");
}

TEST_F(DownloadLoaders, AnExchangeSeatSplitsItsFlagsAndTakesTheInstructionOfItsAbbreviation) {
  struct Case {
    const char* abbreviation;
    const char* flags;
    std::vector<std::string> expected;  // close today, market orders, third item, instruction
  } cases[] = {
      {"sfe", "1,0,", {"1", "0", "", "1"}},    {"dce", "1", {"1", "", "", "1"}},
      {"czce", "0,1,1", {"0", "1", "1", "3"}}, {"cffex", "", {"", "", "", "2"}},
      {"SFE", "1,1,1", {"1", "1", "1", ""}},
  };
  // Each load replaces the seats, so the table holds only this case's row. The instruction follows
  // the abbreviation: sfe and dce give 1, czce gives 3 and cffex gives 2, while upper-case SFE
  // gives none, so the lookup is case-sensitive.
  for (const Case& c : cases) {
    // Field 9 is split on commas into the close-today, market-order and third flags; parts that
    // are missing or empty stay empty.
    engine.LoadExchangeSeats(Answer({kStatusLine, DataLine(9, {{6, c.abbreviation}, {9, c.flags}})}).View());
    const std::vector<engine::ExchangeSeatRow> seats = engine.Rows<engine::ExchangeSeatRow>(Table::kExchangeSeats);
    ASSERT_EQ(seats.size(), 1u);
    EXPECT_EQ((std::vector<std::string>{
                  std::string(Text(seats[0].szCloseTodayFlag)), std::string(Text(seats[0].szMarketOrderFlag)),
                  std::string(Text(seats[0].szGroupFlag)), std::string(Text(seats[0].szExerciseInstruction))}),
              c.expected)
        << c.abbreviation;
    // The combination flag stays empty in every case here.
    EXPECT_EQ(Text(seats[0].szCombinationFlag), "");
  }
}

TEST_F(DownloadLoaders, AContractWithoutOptionFlagIsFuturesAndALongNameIsCutOnACharacter) {
  // Nineteen characters of two bytes each; the name field holds 31 bytes.
  const std::string name = "沪铜二七零一期货合约测试名称太长了吧对";
  // No field 22 is given, so the contract is futures with trade class "0"; the name is longer than
  // the 31-byte field.
  engine.LoadContracts(Answer({kStatusLine, DataLine(24, {{4, "S"}, {6, "cu2701"}, {7, name}})}).View());
  const std::vector<engine::ContractRow> contracts = engine.Rows<engine::ContractRow>(Table::kContracts);
  ASSERT_EQ(contracts.size(), 1u);
  EXPECT_EQ(Text(contracts[0].szTradeClass), "0");
  // The stored name is the first 30 bytes, where a character ends, rather than 31 bytes, which
  // would split one.
  EXPECT_EQ(Text(contracts[0].szContractName), name.substr(0, 30));
}

TEST_F(DownloadLoaders, OrderTypesAndTradeCodesAreStoredWithoutBlanks) {
  // Leading and trailing spaces and tabs are stripped from every stored field.
  engine.LoadOrderTypes(Answer({kStatusLine, DataLine(7, {{4, " S\t"}, {5, "\t0 "}})}).View());
  engine.LoadTradeCodes(
      Answer({kStatusLine, DataLine(9, {{4, " 8001 "}, {5, "S"}, {6, "81000101 "}, {7, " 0"}, {8, "\tS001"}})}).View());
  const engine::OrderTypeRow orderType = engine.Rows<engine::OrderTypeRow>(Table::kOrderTypes).at(0);
  EXPECT_EQ(Text(orderType.szExchangeCode), "S");
  EXPECT_EQ(Text(orderType.szOrderFormType), "0");
  const engine::TradeCodeRow tradeCode = engine.Rows<engine::TradeCodeRow>(Table::kTradeCodes).at(0);
  EXPECT_EQ(Text(tradeCode.szTradeAccount), "8001");
  EXPECT_EQ(Text(tradeCode.szMapCode), "81000101");
  EXPECT_EQ(Text(tradeCode.szSeatCode), "S001");
  EXPECT_EQ(Text(tradeCode.szTradeCodeType), "0");
}

TEST_F(DownloadLoaders, FundsOfABareStatusLineGiveTheAccountsRowAndOneUpdate) {
  // Runs once with the change queued and once with it sent at once; the table and the GUI's record
  // list are emptied before each pass.
  for (const bool notifyNow : {false, true}) {
    gui.changes.clear();
    engine.TableAt(Table::kFunds).Clear();
    // A status line with no data line still writes one fund row, holding just the account.
    engine.LoadFunds(Answer({"A|||Y|"}).View(), "8001", notifyNow);

    const std::vector<engine::FundRow> funds = engine.Rows<engine::FundRow>(Table::kFunds);
    ASSERT_EQ(funds.size(), 1u);
    engine::FundRow expected{};
    engine::SetText(expected.szTradeAccount, "8001");
    EXPECT_EQ(std::memcmp(&funds[0], &expected, sizeof expected), 0);
    // With notifyNow the record reaches the GUI straight away; otherwise it waits in the engine's
    // change queue until taken.
    const std::vector<TableChangeRecord> records = notifyNow ? gui.changes : engine.TakeChangeQueue();
    ASSERT_EQ(records.size(), 1u) << notifyNow;
    // One update of one row at index 0 of table 1, carrying the row's bytes.
    EXPECT_EQ(records[0].TableId(), 1);
    EXPECT_EQ(records[0].Operation(), 'u');
    EXPECT_EQ(records[0].RowCount(), 1);
    EXPECT_EQ(records[0].RowIndex(), 0);
    EXPECT_EQ(std::memcmp(records[0].Row().data(), &expected, sizeof expected), 0);
  }
}

TEST_F(DownloadLoaders, ReferenceTablesAreReplacedByEachLoad) {
  // The first load has two strategies and the second has one; the table ends with only the second
  // load's row.
  engine.LoadCloseStrategies(Answer({kStatusLine, "A|||S|1|策略1|", "A|||D|1|策略1|"}).View());
  engine.LoadCloseStrategies(Answer({kStatusLine, "A|||J|3|策略3|"}).View());
  const std::vector<engine::CloseStrategyRow> strategies =
      engine.Rows<engine::CloseStrategyRow>(Table::kCloseStrategies);
  ASSERT_EQ(strategies.size(), 1u);
  EXPECT_EQ(Text(strategies[0].szExchangeCode), "J");
  EXPECT_EQ(Text(strategies[0].szCloseStrategy), "策略3");
}

TEST_F(DownloadLoaders, ProfitLossOrdersReplaceTheTableWithFieldTenBeforeFieldNine) {
  // The first load's row must be gone after the second load.
  engine.LoadProfitLossOrders(Answer({kStatusLine, DataLine(35, {{4, "1"}})}).View());
  engine.LoadProfitLossOrders(Answer({kStatusLine, DataLine(35, {{4, "2"}, {9, "nine"}, {10, "ten"}})}).View());
  const std::vector<engine::ProfitLossOrderRow> rows =
      engine.Rows<engine::ProfitLossOrderRow>(Table::kProfitLossOrders);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Text(rows[0].szProfitLossOrderNo), "2");
  // Fields 9 and 10 are kept in their own columns, each with its own text.
  EXPECT_EQ(Text(rows[0].szAnswerField9), "nine");
  EXPECT_EQ(Text(rows[0].szAnswerField10), "ten");
}

// The current and the downloaded copy of a detail table hold the same rows.
void ExpectSameBytes(const engine::EngineTable& current, const engine::EngineTable& downloaded) {
  ASSERT_EQ(current.GetCount(), downloaded.GetCount());
  for (std::uint32_t index = 0; index < current.GetCount(); ++index) {
    // Compares the raw row bytes, so every field must match, not only the account.
    const auto a = current.GetValue(index);
    const auto b = downloaded.GetValue(index);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << index;
  }
}

TEST_F(DownloadLoaders, PerAccountTablesKeepEveryAccountAndARepeatedDownloadAddsNothing) {
  // A position row whose account is in field 8.
  const auto position = [](const char* account) { return DataLine(25, {{8, account}, {17, "1"}, {18, "70000"}}); };
  const transport::CxDataSet positions1 = Answer({kStatusLine, position("8001"), position("8001")});
  const transport::CxDataSet positions2 = Answer({kStatusLine, position("8002")});
  const transport::CxDataSet combinations = Answer({kStatusLine, DataLine(38, {{7, "8001"}, {19, "1"}})});
  const transport::CxDataSet tradeCodes = Answer({kStatusLine, DataLine(9, {{4, "8001"}})});
  // Two whole downloads; each starts by clearing the per-account tables, so both must end with the
  // same counts.
  for (int download = 0; download < 2; ++download) {
    engine.ClearPerAccountDownloadTables();
    for (const transport::CxDataSet* positions : {&positions1, &positions2}) {
      // Trade codes and combinations are loaded once for each positions answer, which gives two
      // rows of each per download.
      engine.LoadTradeCodes(tradeCodes.View());
      engine.LoadPositionDetails(positions->View());
      engine.LoadCombinationDetails(combinations.View());
      // After every load, the downloaded copies match the current tables row for row.
      ExpectSameBytes(engine.TableAt(Table::kPositionDetails), engine.TableAt(Table::kDownloadedPositionDetails));
      ExpectSameBytes(engine.TableAt(Table::kCombinationDetails), engine.TableAt(Table::kDownloadedCombinationDetails));
    }
    std::vector<std::string> accounts;
    for (const auto& detail : engine.Rows<engine::PositionDetailRow>(Table::kPositionDetails)) {
      accounts.emplace_back(Text(detail.szTradeAccount));
    }
    // Positions append: the first answer's two rows, then the second answer's one, in load order.
    EXPECT_EQ(accounts, (std::vector<std::string>{"8001", "8001", "8002"})) << download;
    EXPECT_EQ(engine.TableAt(Table::kCombinationDetails).GetCount(), 2u) << download;
    EXPECT_EQ(engine.TableAt(Table::kTradeCodes).GetCount(), 2u) << download;
  }
}

// --- The answers of the simulated back end, through the terminal's transport

class SimulatedDownload : public transport_testing::TransportFixture {
 protected:
  SimulatedDownload() : TransportFixture("5.2.0.1") {}

  void SetUp() override {
    TransportFixture::SetUp();
    std::string error;
    // Starts the simulated back end with default options; a failure reports its error text.
    server_ = simbackend::Server::Start({}, error);
    ASSERT_NE(server_, nullptr) << error;
  }

  void TearDown() override {
    // The engine is stopped first, while the transport it was started on still exists.
    engine.Stop();
    TransportFixture::TearDown();
  }

  // Logs the customer into the given account slot with sequence 1; a sub-account names its
  // manager, and other roles leave it empty.
  void LogIn(int slot, const char* customer, const char* password, const char* role = transport_testing::kTradingRole,
             const char* manager = "") {
    std::string message;
    ASSERT_TRUE(transport_testing::LogIn(accounts, server_->Port(), slot,
                                         {.sequence = 1,
                                          .customer = customer,
                                          .password = password,
                                          .version = "5.2.0.1",
                                          .role = role,
                                          .manager = manager},
                                         message))
        << message;
  }

  // Starts the engine on the logged-in accounts with the given login type and the local machine
  // address.
  void StartEngine(int loginType) {
    ASSERT_TRUE(engine_testing::StartEngine(engine, accounts, loginType, engine_testing::TransportCallbacks(),
                                            transport::LocalMachineAddress()));
  }

  // Sends one request and returns the answer; a failed send fails the test and returns the empty
  // set.
  transport::CxDataSet Ask(transport::RequestPtr record) {
    transport::CxDataSet answer;
    std::string error;
    EXPECT_TRUE(engine.AskBackEnd(std::move(record), answer, error)) << error;
    return answer;
  }

  // Reference tables are loaded before the accounts, so order and trade rows can look up their
  // contracts' trade class.
  void DownloadReferenceTables() {
    engine.LoadExchangeSeats(Ask(engine.BuildExchangeSeatRequest()).View());
    engine.LoadCloseStrategies(Ask(engine.BuildCloseStrategyRequest()).View());
    engine.LoadOrderTypes(Ask(engine.BuildOrderTypeRequest()).View());
    engine.LoadContracts(Ask(engine.BuildContractRequest()).View());
  }

  // The accounts' tables in the order of the initial download.
  void DownloadAccounts(std::size_t firstAccount) {
    // Cleared once before the loop, because the per-account tables then collect the rows of every
    // account in turn.
    engine.ClearPerAccountDownloadTables();
    for (std::size_t index = firstAccount; index < accounts.Count(); ++index) {
      const transport::AccountKey& key = accounts.At(index).key;
      engine.LoadTradeCodes(Ask(engine.BuildTradeCodeRequest(key)).View());
      // Funds are loaded with notification on, so the fund row reaches the GUI at once.
      engine.LoadFunds(Ask(engine.BuildFundRequest(key)).View(), key.customerNo, true);
      // One order answer feeds both order tables, as in the unit test above.
      const transport::CxDataSet orders = Ask(engine.BuildOrderRequest(key));
      engine.LoadOrders(key.customerNo, orders.View());
      engine.LoadSpecialOrders(key.customerNo, orders.View());
      engine.LoadPositionDetails(Ask(engine.BuildPositionDetailRequest(key)).View());
      engine.LoadCombinationDetails(Ask(engine.BuildCombinationDetailRequest(key)).View());
      engine.LoadTrades(key.customerNo, Ask(engine.BuildTradeRequest(key)).View());
    }
  }

  template <engine::EngineRow Row>
  std::vector<std::string> AccountsOf(Table table) {
    std::vector<std::string> accountsFound;
    for (const Row& row : engine.Rows<Row>(table)) accountsFound.emplace_back(Text(row.szTradeAccount));
    return accountsFound;
  }

  // 2026-12-10 09:30:05, a Thursday, as the demo data expects.
  platform::FakeClock clock_{{2026, 12, 10, 4, 9, 30, 5, 0}, 1000};
  std::unique_ptr<simbackend::Server> server_;
  transport::AccountTable accounts;
  // Declared last, the engine is destroyed first, before the accounts, the server and the clock.
  engine_testing::OpenEngine engine;
};

TEST_F(SimulatedDownload, TheDemoAccountLoadsAsTheBackEndAnswersIt) {
  // A single trading log-in in slot 0, so DownloadAccounts starts from index 0.
  LogIn(0, "10001", "111111");
  StartEngine(transport::kTradingLogin);
  DownloadReferenceTables();
  DownloadAccounts(0);

  const std::vector<engine::ExchangeSeatRow> seats = engine.Rows<engine::ExchangeSeatRow>(Table::kExchangeSeats);
  ASSERT_EQ(seats.size(), 4u);
  EXPECT_EQ(Text(seats[0].szExchangeAbbr), "sfe");
  EXPECT_EQ(Text(seats[0].szSeatCode), "S001");
  EXPECT_EQ(Text(seats[0].szCloseTodayFlag), "1");
  EXPECT_EQ(Text(seats[0].szExerciseInstruction), "1");
  EXPECT_EQ(engine.Rows<engine::CloseStrategyRow>(Table::kCloseStrategies).size(), 4u);
  EXPECT_FALSE(engine.Rows<engine::OrderTypeRow>(Table::kOrderTypes).empty());
  engine::ContractRow option{};
  // An option contract is found by exchange and code; its trade class is "1" and its option type
  // is carried through.
  ASSERT_TRUE(engine.FindContract("S", "cu2702C76000", option));
  EXPECT_EQ(Text(option.szTradeClass), "1");
  EXPECT_EQ(Text(option.szOptionType), "C");

  // Five trade codes, all for the one account.
  EXPECT_EQ(AccountsOf<engine::TradeCodeRow>(Table::kTradeCodes), std::vector<std::string>(5, "10001"));
  const std::vector<engine::FundRow> funds = engine.Rows<engine::FundRow>(Table::kFunds);
  ASSERT_EQ(funds.size(), 1u);
  EXPECT_EQ(Text(funds[0].szTradeAccount), "10001");
  EXPECT_EQ(Text(funds[0].szDepositYesterday), "1185620.50");

  const std::vector<engine::OrderRow> orders = engine.Rows<engine::OrderRow>(Table::kOrders);
  ASSERT_EQ(orders.size(), 12u);
  // None of this account's orders holds a strategy code, so the special orders stay empty.
  EXPECT_TRUE(engine.Rows<engine::SpecialOrderRow>(Table::kSpecialOrders).empty());
  EXPECT_EQ(Text(orders[0].szOrderNo), "1001");
  EXPECT_EQ(Text(orders[0].szExchangeCode), "S");
  EXPECT_EQ(Text(orders[0].szContractCode), "cu2701");
  EXPECT_EQ(Text(orders[0].szTradeClass), "0");

  EXPECT_EQ(AccountsOf<engine::PositionDetailRow>(Table::kPositionDetails), std::vector<std::string>(20, "10001"));
  EXPECT_EQ(engine.TableAt(Table::kDownloadedPositionDetails).GetCount(), 20u);
  EXPECT_EQ(engine.TableAt(Table::kCombinationDetails).GetCount(), 0u);

  const std::vector<engine::TradeRow> trades = engine.Rows<engine::TradeRow>(Table::kTrades);
  ASSERT_FALSE(trades.empty());
  // Deal numbers compare as integers, matching the loader's numeric sort.
  EXPECT_TRUE(std::is_sorted(trades.begin(), trades.end(), [](const auto& a, const auto& b) {
    return engine::ReadInt(a.szDealNo) < engine::ReadInt(b.szDealNo);
  }));
  const auto optionTrade = std::find_if(trades.begin(), trades.end(),
                                        [](const auto& trade) { return Text(trade.szContractCode) == "m2705-C-3000"; });
  ASSERT_NE(optionTrade, trades.end());
  // A trade takes its trade class from the contract table loaded before it.
  EXPECT_EQ(Text(optionTrade->szTradeClass), "1");
}

TEST_F(SimulatedDownload, AManagementDownloadKeepsThePositionsOfEverySubAccount) {
  // Slot 0 holds the management log-in, and the two sub-accounts follow under it.
  LogIn(0, "90001", "999999", transport_testing::kManagementRole);
  LogIn(1, "20001", "999999", transport_testing::kSubAccountRole, "90001");
  LogIn(2, "20002", "999999", transport_testing::kSubAccountRole, "90001");
  StartEngine(transport::kManagementLogin);
  DownloadReferenceTables();
  // A repeated download holds the same rows.
  for (int download = 0; download < 2; ++download) {
    // Funds are cleared here before each pass, so each pass holds only its own fund rows.
    engine.TableAt(Table::kFunds).Clear();
    // Starting from slot 1 downloads the sub-accounts only, not the management account.
    DownloadAccounts(1);
    const std::vector<std::string> positionAccounts = AccountsOf<engine::PositionDetailRow>(Table::kPositionDetails);
    EXPECT_EQ(std::count(positionAccounts.begin(), positionAccounts.end(), "20001"), 4) << download;
    EXPECT_EQ(std::count(positionAccounts.begin(), positionAccounts.end(), "20002"), 3) << download;
    // Four plus three: the positions of both sub-accounts are kept, not only the last one's.
    EXPECT_EQ(positionAccounts.size(), 7u) << download;
    // The downloaded copy lists the same accounts in the same order.
    EXPECT_EQ(AccountsOf<engine::PositionDetailRow>(Table::kDownloadedPositionDetails), positionAccounts);
    EXPECT_EQ(engine.TableAt(Table::kTradeCodes).GetCount(), 8u) << download;
    EXPECT_EQ(AccountsOf<engine::FundRow>(Table::kFunds), (std::vector<std::string>{"20001", "20002"}));
  }
}

}  // namespace
