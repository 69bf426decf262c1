/*
 * Builds test data for the operations' tests and runs the fixtures that start and tear down the
 * engine and back ends. ClientTest's destructor uninstalls and stops the engine, drains the result
 * queue, clears the account table and resets the log-in type and server rotation, so no global
 * state reaches the next test. SimulatedBackEndTest starts a loopback server and the real
 * transport before the engine. ScriptedBackEndTest instead hands the script's send callbacks to
 * the engine in its SetUp. ExpectRequests checks each case against exactly one sent request.
 */
#include "client/testing/client_test.h"

#include "client/operation_frame.h"
#include "engine/testing/started_engine.h"
#include "transport/account_table.h"
#include "transport/field_text.h"
#include "transport/program_log.h"
#include "transport/request_queue.h"
#include "transport/sequence_number.h"
#include "transport/server_rotation.h"
#include "transport/transport.h"

namespace client_testing {

// Customer number and password are copied bounded into the key's fixed buffers.
void AddAccount(const char* customerNo, const char* password, int slot) {
  transport::AccountKey key;
  transport::CopyTextBounded(customerNo, key.customerNo, sizeof key.customerNo);
  transport::CopyTextBounded(password, key.password, sizeof key.password);
  key.slot = slot;
  transport::TheAccountTable().AddAccount(key);
}

std::string AnswerLine(int count, const std::vector<std::pair<int, std::string>>& set) {
  std::vector<std::string> fields;
  for (int n = 1; n <= count; ++n) fields.push_back("f" + std::to_string(n));
  // count must be at least 4, since field 4 is always set to "Y". The indices in set are 1-based
  // and must not exceed count.
  fields[3] = "Y";
  for (const auto& [n, value] : set) fields[static_cast<std::size_t>(n - 1)] = value;
  std::string line;
  // Example: AnswerLine(5, {{5, "x"}}) gives "f1|f2|f3|Y|x|".
  for (const std::string& field : fields) line += field + "|";
  return line;
}

transport::CGlobalStringList StringList(const std::vector<std::string>& items) {
  transport::CGlobalStringList list;
  for (const std::string& item : items) list.Append(item);
  return list;
}

std::vector<std::string> ListTexts(const transport::CxDataSetView& list) {
  std::vector<std::string> texts;
  for (std::size_t index = 0; index < list.GetCount(); ++index) {
    // Each entry's data is read as NUL-terminated text.
    texts.emplace_back(reinterpret_cast<const char*>(list.GetDataPtr(index)));
  }
  return texts;
}

std::vector<std::vector<std::string>> ListRows(const transport::CxDataSet& list) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t index = 0; index < list.GetCount(); ++index) {
    // Each value of the outer list is itself a list, read through a view.
    rows.push_back(ListTexts(transport::CxDataSetView(list.GetValue(index))));
  }
  return rows;
}

std::string ExpectedText(const engine_testing::SentRequest& request, std::string_view rest) {
  // Example: sequence number 7 and rest "5002|" give "R|<address>|7|5002|".
  return "R|" + transport::LocalMachineAddress() + "|" + std::to_string(request.sequenceNo) + "|" + std::string(rest);
}

// --- ClientTest

ClientTest::~ClientTest() {
  // The engine is uninstalled before it stops. Leftover results are then drained, so the next test
  // starts with an empty queue.
  client::InstallOperationEngine(nullptr);
  engine.Stop();
  // Takes records until the queue returns null.
  while (transport::TheResultQueue().TakeNext()) {
  }
  transport::TheAccountTable().Clear();
  transport::SetLoginType(transport::kTradingLogin);
  transport::ServerRotation& rotation = transport::TheServerRotation();
  // Empty gateway and quote server lists, with quote slot 1, are the state each test starts from.
  rotation.SetGateways({}, 0);
  rotation.SetQuoteServers({}, 0);
  rotation.SetQuoteSlot(1);
}

engine::EngineCallbacks ClientTest::SendingCallbacks(engine::SyncSendCallback sendSync,
                                                     engine::AsyncSendCallback sendAsync) {
  engine::EngineCallbacks callbacks;
  callbacks.sendSync = std::move(sendSync);
  callbacks.sendAsync = std::move(sendAsync);
  // Requests are numbered from the transport's own sequence, so ExpectedText can use the number
  // each one got.
  callbacks.nextSequenceNo = transport::GetNextSequenceNo;
  return callbacks;
}

void ClientTest::StartEngine(engine::SyncSendCallback sendSync, engine::AsyncSendCallback sendAsync) {
  engine::EngineCallbacks callbacks = SendingCallbacks(std::move(sendSync), std::move(sendAsync));
  callbacks.log = transport::WriteLogLine;
  StartEngine(std::move(callbacks));
}

void ClientTest::StartEngine(engine::EngineCallbacks callbacks) {
  // ASSERT_TRUE returns from this method on failure, so a failed start is never installed.
  ASSERT_TRUE(engine_testing::StartEngine(engine, transport::TheAccountTable(), transport::GetLoginType(),
                                          std::move(callbacks), transport::LocalMachineAddress()));
  client::InstallOperationEngine(&engine);
}

// --- SimulatedBackEndTest

void SimulatedBackEndTest::SetUp() {
  std::string error;
  simbackend::ServerOptions options;
  options.quoteInterval = std::chrono::milliseconds(0);
  server = simbackend::Server::Start(std::move(options), error);
  // A null server stops SetUp and prints the start error.
  ASSERT_NE(server, nullptr) << error;
  ASSERT_TRUE(transport::StartCommunication("1.0.0", error)) << error;
  // Set only after communication started, so TearDown stops only what was started.
  communicating_ = true;
  shell.SetVersionText("5.2.0.1");
  // The trading log-in points at the loopback server's own port.
  shell.SelectGateway("127.0.0.1", server->Port());
}

void SimulatedBackEndTest::TearDown() {
  client::InstallOperationEngine(nullptr);
  engine.Stop();
  if (communicating_) transport::StopCommunication();
}

void SimulatedBackEndTest::StartEngineOverTransport() {
  StartEngine(transport::ExecuteRequest, transport::PostRequest);
}

std::vector<std::string> SimulatedBackEndTest::RequestsOf(int function) const {
  std::vector<std::string> texts;
  for (const simbackend::ReceivedRequest& request : server->Requests()) {
    if (request.function == function) texts.push_back(request.text);
  }
  return texts;
}

// Slots in use are the total minus the free ones.
int SimulatedBackEndTest::ConnectedSlots() { return transport::kSlotCount - transport::CountFreeSlots(); }

// --- ScriptedBackEndTest

void ScriptedBackEndTest::SetUp() { StartEngine(backEnd.Sync(), backEnd.Async()); }

void ScriptedBackEndTest::TearDown() {
  client::InstallOperationEngine(nullptr);
  engine.Stop();
}

void ScriptedBackEndTest::ExpectRequests(std::span<const ExpectedRequest> cases, const std::string& message) {
  for (const ExpectedRequest& test : cases) {
    // Sent is cleared before each case, so it holds only that call's requests.
    backEnd.ClearSent();
    EXPECT_TRUE(test.call()) << test.title << ": " << message;
    const std::vector<engine_testing::SentRequest> sent = backEnd.Sent();
    // ASSERT stops the loop at the first case that sent a wrong number of requests.
    ASSERT_EQ(sent.size(), 1u) << test.title;
    EXPECT_EQ(sent[0].text, ExpectedText(sent[0], test.text));
    EXPECT_EQ(sent[0].title, test.title);
    EXPECT_EQ(sent[0].slot, test.slot) << test.text;
    EXPECT_EQ(sent[0].priority, test.priority) << test.text;
    // The case's int flag is compared as a bool.
    EXPECT_EQ(sent[0].singlePacket, test.singlePacket != 0) << test.text;
  }
}

void ScriptedBackEndTest::AddTwoAccounts() {
  AddAccount("10001", "111111", 0);
  std::string answer = "A|m|1|Y|";
  // The answer has fields 1 to 43: "A|m|1|Y" and then empty fields, except "LV9" at 9 and "S42" at
  // 42.
  for (int n = 5; n <= 43; ++n) answer += (n == 9 ? "LV9" : n == 42 ? "S42" : "") + std::string("|");
  transport::TheAccountTable().UpdateAccountFromAnswer("10001", answer);
  AddAccount("20001", "222222", 1);
}

transport::RequestPtr ScriptedBackEndTest::TakeResult() { return transport::TheResultQueue().TakeNext(); }

}  // namespace client_testing
