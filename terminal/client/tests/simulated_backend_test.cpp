/*
 * Drives the client's log-ins, quote gateway log-ins, asynchronous cancels and online-time count
 * against a simulated back end over the real transport. The helpers rebuild the exact text the
 * terminal should have sent, taking the sequence number from the sent text itself, so comparisons
 * hold whatever number the transport chose. LoginTest can restart the server on a copied data
 * folder with its own accounts file and point the shell's gateway at it. Most tests check which
 * slots stay connected afterwards, showing that a failed log-in frees each slot it opened.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/async_operations.h"
#include "client/login.h"
#include "client/testing/client_test.h"
#include "platform/separated_fields.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temporary_folder.h"
#include "simbackend/backend_data.h"
#include "transport/account_table.h"
#include "transport/field_text.h"
#include "transport/global_string_list.h"
#include "transport/server_rotation.h"
#include "transport/testing/request_texts.h"
#include "transport/testing/transport_calls.h"
#include "transport/transport.h"

namespace {

using client_testing::ClientTest;
using client_testing::Fields;
using client_testing::kBound;
using client_testing::SimulatedBackEndTest;
using client_testing::StringList;
using transport::kManagementLogin;
using transport::kTradingLogin;
using transport_testing::kManagementRole;
using transport_testing::kSubAccountRole;
using transport_testing::kTradingRole;
using transport_testing::TakeResults;

// The sequence number is field 3 of a sent text. A field that does not parse gives -1, so the
// rebuilt text then differs from the sent one.
int SequenceOf(const std::string& text) { return transport::ParseDecimal(platform::FieldValue(text, 3)).value_or(-1); }

// The log-in text the terminal sends for an account in a role, numbered as
// `sent` is.
std::string LoginTextLike(const std::string& sent, const char* customer, const char* password,
                          const char* role = kTradingRole, const char* manager = "") {
  // A trading log-in passes an empty manager; a sub-account passes its manager's number.
  return transport_testing::LoginText({.sequence = SequenceOf(sent),
                                       .customer = customer,
                                       .password = password,
                                       .version = "5.2.0.1",
                                       .role = role,
                                       .manager = manager});
}

std::string QuoteText(const std::string& sent, const char* user, const char* password) {
  char text[1024];
  // Every field is followed by "|". With the two empty fields after the local IP address, this
  // gives the 14 fields the quote test counts.
  std::snprintf(text, sizeof text, "R|%s|%d|5001|%s|%s|%s|%s|%s|||1|20091204|%s|",
                transport::LocalMachineAddress().c_str(), SequenceOf(sent), "", "Pellora", user, password,
                transport::LocalIpAddress().c_str(), "9.0.20110712.1");
  return text;
}

void ExpectAccount(int slot, const char* customer, const char* password) {
  // ASSERT_NE in a void helper returns only from the helper, so the calling test goes on to its
  // next line.
  const transport::AccountRecord* account = transport::TheAccountTable().FindAccountBySlot(slot);
  ASSERT_NE(account, nullptr) << "slot " << slot;
  EXPECT_STREQ(account->key.customerNo, customer);
  EXPECT_STREQ(account->key.password, password);
}

class LoginTest : public SimulatedBackEndTest {
 protected:
  // A copy of the simulated back end's data folder with these accounts.
  static void WriteDataFolder(const platform_testing::TemporaryFolder& folder, const std::string& accounts) {
    // Without the recursive option, std::filesystem::copy copies only the files directly in the
    // default folder. The accounts file is then overwritten, with truncation, so only the given
    // accounts remain.
    std::filesystem::copy(simbackend::DefaultDataFolder(), folder.Path());
    std::ofstream(folder.PathOf("accounts.txt"), std::ios::binary | std::ios::trunc) << accounts;
  }

  void RestartServer(const std::string& dataFolder) {
    // The old server is stopped first, and the shell is re-pointed at whatever port the new server
    // reports, so later log-ins reach it.
    server->Stop();
    std::string error;
    simbackend::ServerOptions options;
    options.dataFolder = dataFolder;
    server = simbackend::Server::Start(std::move(options), error);
    ASSERT_NE(server, nullptr) << error;
    shell.SelectGateway("127.0.0.1", server->Port());
  }

  // The default password is the one the back end's own quote server query returns, so passing
  // another value yields a refused quote log-in.
  client::QuoteServerInfo SimulatedQuoteServer(const char* password = "quote123") const {
    client::QuoteServerInfo info;
    info.gatewayUser = "quote";
    info.gatewayPassword = password;
    info.servers = {{"127.0.0.1", server->Port()}};
    return info;
  }
};

TEST_F(LoginTest, ATradingAccountLogsInOnSlotZeroWithItsTwentyEightFields) {
  std::string message;
  ASSERT_TRUE(client::Login(message, {kTradingLogin, "10001", "111111"})) << message;

  EXPECT_EQ(transport::GetLoginType(), kTradingLogin);
  EXPECT_EQ(transport::TheAccountTable().Count(), 1u);
  ExpectAccount(0, "10001", "111111");
  EXPECT_EQ(transport::TheAccountTable().At(0).Field(5), "张明");
  EXPECT_EQ(ConnectedSlots(), 1);
  const std::vector<std::string> logins = RequestsOf(5001);
  ASSERT_EQ(logins.size(), 1u);
  // Comparing against the rebuilt text checks every field while taking the sequence number from
  // the sent text.
  EXPECT_EQ(logins[0], LoginTextLike(logins[0], "10001", "111111"));
  EXPECT_EQ(Fields(logins[0]).size(), 28u);
  EXPECT_GT(SequenceOf(logins[0]), 0);
  // A dropped trading connection reconnects through the gateway list.
  EXPECT_EQ(transport::TheServerRotation().Next(0), (transport::ServerRow{"127.0.0.1", server->Port()}));
}

TEST_F(LoginTest, ARefusedLoginShowsTheBackEndsCodeAndTextAndLeavesItsSlotFree) {
  std::string message;
  EXPECT_FALSE(client::Login(message, {kTradingLogin, "10001", "11|11"}));

  // A refused log-in shows the back end's code in brackets, followed by its text.
  EXPECT_EQ(message, "[1002]密码错误！");
  EXPECT_EQ(ConnectedSlots(), 0);
  EXPECT_EQ(transport::TheAccountTable().Count(), 0u);
  // A "|" inside a value travels as 0x01, so the password stays one field.
  const std::vector<std::string> logins = RequestsOf(5001);
  ASSERT_EQ(logins.size(), 1u);
  // The match includes the surrounding "|10001|" and the closing "|", which shows that the
  // password kept its place as a single field.
  EXPECT_NE(logins[0].find("|10001|11\x01"
                           "11|"),
            std::string::npos)
      << logins[0];
}

TEST_F(LoginTest, AManagementLoginTakesThreeSlotsAndLeavesOneForTheQuoteGateway) {
  std::string message;
  ASSERT_TRUE(client::Login(message, {kManagementLogin, "90001", "999999"})) << message;

  EXPECT_EQ(transport::GetLoginType(), kManagementLogin);
  // The manager takes slot 0 and its two sub-accounts take slots 1 and 2, all with the manager's
  // password.
  EXPECT_EQ(transport::TheAccountTable().Count(), 3u);
  ExpectAccount(0, "90001", "999999");
  ExpectAccount(1, "20001", "999999");
  ExpectAccount(2, "20002", "999999");
  EXPECT_EQ(ConnectedSlots(), 3);

  const std::vector<std::string> logins = RequestsOf(5001);
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[0], LoginTextLike(logins[0], "90001", "999999", kManagementRole));
  EXPECT_EQ(logins[1], LoginTextLike(logins[1], "20001", "999999", kSubAccountRole, "90001"));
  EXPECT_EQ(logins[2], LoginTextLike(logins[2], "20002", "999999", kSubAccountRole, "90001"));
  const std::vector<std::string> managedQueries = RequestsOf(5056);
  ASSERT_EQ(managedQueries.size(), 1u);
  // The sub-account list query carries the manager's number both as the signing account and as its
  // argument.
  EXPECT_EQ(Fields(managedQueries[0]), (std::vector<std::string>{"R", transport::LocalMachineAddress(),
                                                                 std::to_string(SequenceOf(managedQueries[0])), "5056",
                                                                 "", "Pellora", "90001", "999999", "90001", "1"}));

  EXPECT_TRUE(client::LoginQuoteGateway(message, SimulatedQuoteServer())) << message;
  // The quote gateway takes the one remaining slot, making four connected slots.
  EXPECT_EQ(ConnectedSlots(), 4);
}

TEST_F(LoginTest, TheQuoteGatewayLogsInWithItsFourteenFieldsOnTheNextFreeSlot) {
  std::string message;
  ASSERT_TRUE(client::Login(message, {kTradingLogin, "10001", "111111"})) << message;
  StartEngineOverTransport();

  client::QuoteServerInfo info;
  // The gateway user, password and server list come from the back end through the engine.
  ASSERT_TRUE(client::QueryQuoteServerInfo(info, message)) << message;
  EXPECT_EQ(info.gatewayUser, "quote");
  EXPECT_EQ(info.gatewayPassword, "quote123");
  EXPECT_EQ(info.servers, (std::vector<client::QuoteServerRow>{{"127.0.0.1", server->Port()}}));
  const std::vector<std::string> serverQueries = RequestsOf(5451);
  ASSERT_EQ(serverQueries.size(), 1u);
  EXPECT_EQ(Fields(serverQueries[0]), (std::vector<std::string>{"R", transport::LocalMachineAddress(),
                                                                std::to_string(SequenceOf(serverQueries[0])), "5451",
                                                                "", "Pellora", "10001", "111111"}));

  ASSERT_TRUE(client::LoginQuoteGateway(message, info)) << message;
  EXPECT_EQ(ConnectedSlots(), 2);
  // Slot 1 is the next free slot. The rotation's quote slot and the engine's quote connection
  // index both follow it.
  EXPECT_EQ(transport::TheServerRotation().QuoteSlot(), 1);
  EXPECT_EQ(transport::TheServerRotation().Next(1), info.servers[0]);
  EXPECT_EQ(engine.QuoteConnectionIndex(), 1);
  EXPECT_EQ(transport::TheAccountTable().Count(), 1u) << "the quote gateway is no account";
  const std::vector<std::string> logins = RequestsOf(5001);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[1], QuoteText(logins[1], "quote", "quote123"));
  EXPECT_EQ(Fields(logins[1]).size(), 14u);
}

TEST_F(LoginTest, ARefusedQuoteLoginFreesItsSlot) {
  std::string message;
  ASSERT_TRUE(client::Login(message, {kTradingLogin, "10001", "111111"})) << message;

  EXPECT_FALSE(client::LoginQuoteGateway(message, SimulatedQuoteServer("wrong")));
  EXPECT_EQ(message, "[1002]密码错误！");
  EXPECT_EQ(ConnectedSlots(), 1);
  // The refused quote log-in disconnects slot 1 again, leaving only the trading slot.
  EXPECT_FALSE(transport::IsSlotConnected(1));
  // Nothing holds the slot, so a second try can take it.
  ASSERT_TRUE(client::LoginQuoteGateway(message, SimulatedQuoteServer())) << message;
  EXPECT_EQ(transport::TheServerRotation().QuoteSlot(), 1);
}

TEST_F(LoginTest, ASelectionOutsideItsListCountsAsNoSelection) {
  client::GatewayRow gateway = shell.traderServers.gateways.at(0);
  const struct {
    std::vector<client::GatewayRow> rows;
    int selected;
  } gatewayCases[] = {{{}, 0}, {{gateway}, -1}, {{gateway}, 1}, {{gateway}, 7}};
  for (const auto& test : gatewayCases) {
    shell.traderServers = {test.rows, test.selected};
    std::string message;
    EXPECT_FALSE(client::Login(message, {kTradingLogin, "10001", "111111"})) << test.selected;
    EXPECT_EQ(message, "请选择正确的网关！");
    EXPECT_EQ(ConnectedSlots(), 0);
  }

  shell.traderServers = {{gateway}, 0};
  std::string message;
  ASSERT_TRUE(client::Login(message, {kTradingLogin, "10001", "111111"})) << message;
  for (const int selected : {-1, 1, 2}) {
    client::QuoteServerInfo info = SimulatedQuoteServer();
    info.selectedServer = selected;
    EXPECT_FALSE(client::LoginQuoteGateway(message, info)) << selected;
    EXPECT_EQ(message, "请选择正确的网关！");
  }
  // An empty server list is refused with the same message as a bad selection.
  client::QuoteServerInfo empty = SimulatedQuoteServer();
  empty.servers.clear();
  EXPECT_FALSE(client::LoginQuoteGateway(message, empty));
  EXPECT_EQ(message, "请选择正确的网关！");
  // Only the successful trading log-in's slot is still connected.
  EXPECT_EQ(ConnectedSlots(), 1);
}

TEST_F(LoginTest, AManagementLoginThatRunsOutOfSlotsClosesExactlyTheSlotsItOpened) {
  std::string message;
  ASSERT_TRUE(client::Login(message, {kTradingLogin, "10001", "111111"})) << message;
  // Logging in the same account twice takes slots 0 and 1.
  ASSERT_TRUE(client::Login(message, {kTradingLogin, "10001", "111111"})) << message;

  // The management account now lands on slot 2 and its first sub-account on
  // slot 3; the second finds no slot.
  EXPECT_FALSE(client::Login(message, {kManagementLogin, "90001", "999999"}));
  EXPECT_EQ(message, "无空闲连接！");
  EXPECT_TRUE(transport::IsSlotConnected(0));
  EXPECT_TRUE(transport::IsSlotConnected(1));
  // Slots 0 and 1 from the earlier log-ins stay open, while 2 and 3, opened by the failed
  // management log-in, are closed.
  EXPECT_FALSE(transport::IsSlotConnected(2));
  EXPECT_FALSE(transport::IsSlotConnected(3));
  // Two trading log-ins, the manager and its first sub-account sent log-ins; the second
  // sub-account sent none.
  EXPECT_EQ(RequestsOf(5001).size(), 4u);
}

TEST_F(LoginTest, ARefusedSubAccountClosesTheManagementSlotAndItsOwn) {
  // Every log-in from the sub-accounts' on is refused: the rule is set while
  // the management log-in waits for its list of sub-accounts.
  server->HoldAnswers(5056);
  // The script waits until the server holds one answer, then makes every later 5001 request fail
  // with code 1004, then releases the held answer so the log-in continues.
  std::thread script([this] {
    server->WaitForHeld(1, kBound);
    server->RefuseFunction(5001, 1004, "交易账号不可用！");
    server->ReleaseHeld(5056);
  });
  std::string message;
  const bool loggedIn = client::Login(message, {kManagementLogin, "90001", "999999"});
  // The join comes before any check, so the server's rules no longer change while the results are
  // read.
  script.join();

  EXPECT_FALSE(loggedIn);
  EXPECT_EQ(message, "[1004]交易账号不可用！");
  EXPECT_EQ(ConnectedSlots(), 0);
}

TEST_F(LoginTest, AFailedListOfSubAccountsDisconnectsTheManagementSlot) {
  server->RefuseFunction(5056, 1006, "只有管理账号可以查询对应的交易账号！");
  std::string message;
  EXPECT_FALSE(client::Login(message, {kManagementLogin, "90001", "999999"}));
  // This refusal comes through without a bracketed code, unlike a refused log-in.
  EXPECT_EQ(message, "只有管理账号可以查询对应的交易账号！");
  EXPECT_EQ(ConnectedSlots(), 0);
}

TEST_F(LoginTest, AManagementAccountWithoutSubAccountsIsRefusedAndDisconnected) {
  const platform_testing::TemporaryFolder folder("client-data");
  // The only account is a manager with no sub-accounts listed.
  WriteDataFolder(folder, "manager|90009|999999|孤立经理|\n");
  RestartServer(folder.Path());
  std::string message;
  EXPECT_FALSE(client::Login(message, {kManagementLogin, "90009", "999999"}));
  EXPECT_EQ(message, "请设置管理角色对应的交易角色账号！");
  EXPECT_EQ(ConnectedSlots(), 0);
}

TEST_F(LoginTest, AnUnknownRoleIsRefusedWithoutAMessage) {
  std::string message;
  // Role 3 is neither of the two log-in types used here. It gives an empty message and opens no
  // slot.
  EXPECT_FALSE(client::Login(message, {3, "10001", "111111"}));
  EXPECT_EQ(message, "");
  EXPECT_EQ(ConnectedSlots(), 0);
}

// The asynchronous operations through the real transport: the finished
// record comes back through the result queue under its handler tag.
using AsyncThroughTheTransport = LoginTest;

TEST_F(AsyncThroughTheTransport, CancelsComeBackThroughTheResultQueue) {
  std::string message;
  ASSERT_TRUE(client::Login(message, {kTradingLogin, "10001", "111111"})) << message;
  StartEngineOverTransport();
  ASSERT_TRUE(engine.MakeReady());

  ASSERT_TRUE(client::DeleteOrder("10001", "555", "S1", "O1", message)) << message;
  ASSERT_TRUE(client::DeleteAllOrder("10001", StringList({"556", "557"}), StringList({"S1", "S1"}),
                                     StringList({"O1", "O1"}), message))
      << message;

  // Both calls return once posted; their finished records are collected from the result queue in
  // posting order.
  const std::vector<transport::RequestPtr> results = TakeResults(2);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_STREQ(results[0]->handlerTag, "_DeleteOrder");
  EXPECT_STREQ(results[1]->handlerTag, "_DeleteAllOrder");
  // A done count of 2 shows that both cancels of the batch finished before the record was
  // returned.
  ASSERT_EQ(results[1]->done, 2);
  for (const transport::RequestPtr& record : results) {
    for (int index = 0; index < record->count; ++index) {
      // The simulated back end does not cancel orders yet: each cancel is
      // answered, with its refusal.
      EXPECT_EQ(transport::GetAnswerStatus(transport::AnswerLine(*record->At(index), 0)),
                transport::AnswerStatus::kRefused);
    }
  }
  // One single cancel plus the two in the batch make three requests at the back end.
  EXPECT_EQ(RequestsOf(5012).size(), 3u);
}

using OnlineTime = ClientTest;

TEST_F(OnlineTime, IsCountedOnTheCalendarAcrossMidnightAndNeverNegative) {
  platform::FakeClock clock({2026, 12, 31, 5, 23, 59, 50, 0}, 1000);
  std::string message;
  shell.traderServers = {};
  EXPECT_FALSE(client::Login(message, {kTradingLogin, "10001", "111111"}));  // the time counts from its start

  clock.Set({2026, 12, 31, 5, 23, 59, 58, 0}, 9000);
  // From 23:59:50 to 23:59:58 is 8 seconds.
  EXPECT_EQ(client::OnlineSeconds(), 8);
  clock.Set({2027, 1, 1, 6, 0, 0, 10, 0}, 21000);
  // Ten seconds before midnight and ten after, across the year's end, make 20.
  EXPECT_EQ(client::OnlineSeconds(), 20);
  clock.Set({2027, 1, 2, 7, 0, 0, 10, 0}, 21000);
  // The tick count has not moved, but the calendar is a day later, so the result is 86400 + 20;
  // the count follows the calendar.
  EXPECT_EQ(client::OnlineSeconds(), 86400 + 20);
  clock.Set({2026, 12, 31, 5, 23, 0, 0, 0}, 22000);
  // A calendar time before the start gives 0 rather than a negative count.
  EXPECT_EQ(client::OnlineSeconds(), 0);
}

}  // namespace
