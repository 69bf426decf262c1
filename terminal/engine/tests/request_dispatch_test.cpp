/*
 * Tests how the engine routes requests, answers and pushes according to its state. It uses a
 * RecordingEngine that records which update each applied answer reaches (applied) and which push
 * lines reach its dispatcher (pushLines). Its back end counts sync and async sends and can script
 * answers per function and sub-request. The fixture readies the engine before each test, and
 * Reconnecting drives it into a reconnect download through a connection event. Tests cover
 * refusals during downloads, locally answered fee-rate queries, per-function updates, GUI change
 * records held until OnPushBatchDone, accounts put in doubt by unanswered async changes, table
 * pushes held during a download up to a cap, and checked sends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/testing/answers.h"
#include "engine/testing/recording_engine.h"
#include "engine/testing/started_engine.h"

namespace {

using engine::EngineState;
using engine::TableChangeRecord;
using engine_testing::AppliedAnswer;
using engine_testing::Leading;
using engine_testing::MakeRequest;
namespace table_id = engine::table_id;

// Functions that both send paths refuse during a download. 5474 and 5478 are refused only on the
// async path and are added separately below.
const std::vector<int> kAccountChanging{5002, 5011, 5012, 5240, 5241, 5321, 5322, 5460, 5464,
                                        5466, 5467, 5473, 5475, 5476, 5477, 5479, 5480, 5481};
// kDone has status Y. kRefused has status N with a code and a message, and that message is what
// gets logged and reported.
const std::string kDone = "A|1|2|Y|0|";
const std::string kRefused = "A|1|2|N|1002|资金不足|";

// Gathers each answer line of one sub-request as a string, for comparing whole answers.
std::vector<std::string> Lines(const transport::SubRequest& subRequest) {
  std::vector<std::string> lines;
  for (std::size_t line = 0; line < subRequest.answer.GetCount(); ++line) {
    lines.emplace_back(transport::AnswerLine(subRequest, line));
  }
  return lines;
}

transport::RequestPtr PushRecord(const std::vector<std::string>& lines) {
  // A one-sub-request record tagged for the push handler, with the given lines as its answer; an
  // empty list gives a push with no lines.
  transport::RequestPtr record = transport::CreateRequest("", 0, 0, transport::kPushHandlerTag, 1);
  for (const std::string& line : lines) record->subRequests[0].answer.AddText(line);
  return record;
}

class RequestDispatch : public engine_testing::StartedEngine<engine_testing::RecordingEngine> {
 protected:
  void SetUp() override {
    StartedEngine::SetUp();
    // Every test starts from kReady, so that refusals below come only from the state a test sets.
    MakeReady();
  }
  void Reconnecting() {
    // From kReady, this connection event starts a reconnect download.
    engine.OnConnectionState(1, 2, 0);
    ASSERT_EQ(engine.GetEngineState(), EngineState::kReconnectDownload);
  }
};

TEST_F(RequestDispatch, AccountChangingRequestsAreRefusedWhileTheEngineDownloads) {
  Reconnecting();
  std::vector<int> asyncGuarded = kAccountChanging;
  asyncGuarded.insert(asyncGuarded.end(), {5474, 5478});
  for (const int functionNo : asyncGuarded) {
    transport::RequestPtr record = MakeRequest(functionNo, Leading());
    std::string error;
    // The sync path lets 5474 and 5478 through, so only the async refusal is checked for them.
    const bool syncGuarded = functionNo != 5474 && functionNo != 5478;
    if (syncGuarded) {
      EXPECT_FALSE(engine.SendRequest(*record, error)) << functionNo;
      EXPECT_EQ(error, "计算引擎正在处理断线重连。") << functionNo;
    }
    error.clear();
    EXPECT_EQ(engine.SendRequestAsync(record, error), -1) << functionNo;
    EXPECT_EQ(error, "计算引擎正在处理断线重连。") << functionNo;
  }
  // A refusal reaches neither the back end nor any update.
  EXPECT_EQ(backEnd.syncSends, 0);
  EXPECT_EQ(backEnd.asyncSends, 0);
  EXPECT_TRUE(engine.applied.empty());
}

TEST_F(RequestDispatch, OtherRequestsAreSentWhileTheEngineDownloads) {
  Reconnecting();
  transport::RequestPtr logout = MakeRequest(5461, Leading());
  std::string error;
  EXPECT_TRUE(engine.SendRequest(*logout, error));
  // Only the asynchronous hook applies the profit/loss-order list.
  transport::RequestPtr list = MakeRequest(5474, Leading());
  EXPECT_TRUE(engine.SendRequest(*list, error));
  transport::RequestPtr history = MakeRequest(5003, Leading());
  // A queued async send returns 0 and takes the RequestPtr from the caller; a refused one returns
  // -1 and leaves it, as a later test shows.
  EXPECT_EQ(engine.SendRequestAsync(history, error), 0);
  EXPECT_EQ(history, nullptr) << "a queued record is taken over";
  EXPECT_EQ(backEnd.syncSends, 2);
  EXPECT_EQ(backEnd.asyncSends, 1);
}

TEST(RequestDispatchBeforeStart, TheEngineStartsBusyWithItsInitialDownload) {
  engine_testing::OpenEngine engine;
  transport::RequestPtr order = MakeRequest(5011, Leading());
  std::string error;
  // CheckBusy returns false while busy and fills error with the initial-download text.
  EXPECT_FALSE(engine.CheckBusy(error));
  EXPECT_EQ(error, "计算引擎正在处理初始化下载数据。");
  error.clear();
  EXPECT_FALSE(engine.SendRequest(*order, error));
  EXPECT_EQ(error, "计算引擎正在处理初始化下载数据。");

  transport::RequestPtr logout = MakeRequest(5461, Leading());
  // 5461 is not refused as busy, but without a started engine it still fails with a different
  // error.
  EXPECT_FALSE(engine.SendRequest(*logout, error));
  EXPECT_EQ(error, "计算前移未初始化！");
}

TEST_F(RequestDispatch, FeeRateQueriesAreAnsweredLocallyByEitherHook) {
  const std::vector<std::string> parameters = Leading({"F1", "S01", "cu2601", "1", "20261210", "0"});
  for (const bool async : {false, true}) {
    gui.Clear();
    engine.applied.clear();
    transport::RequestPtr record = MakeRequest(5016, parameters);
    std::string error;
    if (async) {
      // 1 means answered locally, unlike 0 for queued and -1 for refused.
      EXPECT_EQ(engine.SendRequestAsync(record, error), 1);
    } else {
      EXPECT_TRUE(engine.SendRequest(*record, error));
    }
    // The record gets a one-line done answer without reaching the back end.
    EXPECT_EQ(Lines(record->subRequests[0]), std::vector<std::string>{"A|||Y||"});
    EXPECT_EQ(record->done, 1);
    ASSERT_EQ(engine.applied.size(), 1u);
    // The slot's customer and the first three parameter fields go to the update.
    EXPECT_EQ(engine.applied[0].customer, "8001");
    EXPECT_EQ(engine.applied[0].texts, (std::vector<std::string>{"F1", "S01", "cu2601"}));
    // The request text is logged with its password masked.
    EXPECT_EQ(gui.LogTexts(),
              (std::vector<std::string>{"计算引擎：查询费率(5016)，本地后台联合处理。",
                                        "计算引擎：R|00-11-22-33-44-55|1|5016||Pellora|8001|********|F1|S01|cu2601|1|"
                                        "20261210|0|"}));
  }
  EXPECT_EQ(backEnd.syncSends + backEnd.asyncSends, 0);

  Reconnecting();
  transport::RequestPtr record = MakeRequest(5016, parameters);
  std::string error;
  // Once reconnecting, the async fee-rate path is refused with the reconnect text.
  EXPECT_EQ(engine.SendRequestAsync(record, error), -1);
  EXPECT_EQ(error, "计算引擎正在处理断线重连。");
}

TEST_F(RequestDispatch, SynchronousAnswersAreAppliedForTheSlotsCustomerWithTheirRecordsHeld) {
  backEnd.Answer(5011, {kDone});
  transport::RequestPtr order = MakeRequest(5011, Leading());
  std::string error;
  ASSERT_TRUE(engine.SendRequest(*order, error));
  ASSERT_EQ(engine.applied.size(), 1u);
  EXPECT_EQ(engine.applied[0].update, "order");
  EXPECT_EQ(engine.applied[0].customer, "8001");
  EXPECT_EQ(engine.applied[0].texts, std::vector<std::string>{kDone});
  // A sync answer is applied with deliverAtOnce false, so its changes are held rather than sent to
  // the GUI at once.
  EXPECT_FALSE(engine.applied[0].deliverAtOnce);
}

TEST_F(RequestDispatch, RefusedOrFailedAnswersAreLoggedNotApplied) {
  backEnd.Answer(5011, {kRefused});
  transport::RequestPtr order = MakeRequest(5011, Leading());
  std::string error;
  // A refusal still returns true from SendRequest; it is only logged.
  EXPECT_TRUE(engine.SendRequest(*order, error));
  EXPECT_TRUE(engine.applied.empty());
  EXPECT_EQ(gui.LogTexts(), std::vector<std::string>{"计算引擎：资金不足"});

  gui.Clear();
  // A transport error makes SendRequest return false and sets both the error and a log line to the
  // same text.
  backEnd.transportError = true;
  transport::RequestPtr again = MakeRequest(5011, Leading());
  EXPECT_FALSE(engine.SendRequest(*again, error));
  EXPECT_EQ(error, "通讯连接中断！");
  EXPECT_TRUE(engine.applied.empty());
  EXPECT_EQ(gui.LogTexts(), std::vector<std::string>{"计算引擎：通讯连接中断！"});
}

TEST_F(RequestDispatch, EachAnsweredCancelOfABatchIsCheckedOnItsOwn) {
  transport::CxDataSet parameters;
  for (const std::string& text : Leading({"F1", "17"})) parameters.AddText(text);
  std::string message;
  transport::RequestPtr cancels =
      transport::BuildRequestCommand("撤单", 2, 0, 2, "", "00-11-22-33-44-55", 1, 5012, true, parameters, message);
  // Adds a second cancel sub-request, so the batch has indexes 0 and 1, which the back end answers
  // separately below.
  ASSERT_TRUE(transport::AddCancelSubRequest(*cancels, parameters, "00-11-22-33-44-55", 2, 1));
  backEnd.Answer(5012, {kRefused}, 0);
  backEnd.Answer(5012, {kDone}, 1);
  std::string error;
  ASSERT_TRUE(engine.SendRequest(*cancels, error));
  // Only the done sub-request at index 1 is applied; the refused one at index 0 is skipped.
  ASSERT_EQ(engine.applied.size(), 1u);
  EXPECT_EQ(engine.applied[0].update, "cancel");
  EXPECT_EQ(engine.applied[0].texts, std::vector<std::string>{kDone});
}

TEST_F(RequestDispatch, HeldRecordsOfASynchronousAnswerReachTheGuiAtTheBatchCloseWithTheirCurrentRows) {
  // The order update inserts the order and then sees it updated twice.
  engine.onOrderAnswer = [this](bool deliverAtOnce) {
    // Inserts a 1126-byte order row and raises 'i', then two 'u' changes, passing on
    // deliverAtOnce, which is false for a sync answer. Byte 132 is the byte each record is checked
    // for later.
    engine::EngineTable& orders = engine.TableAt(engine::Table::kOrders);
    std::vector<std::uint8_t> row(1126, 0);
    std::memcpy(row.data() + 52, "17", 2);
    std::memcpy(row.data() + 132, "n", 1);
    orders.AddEntry(row.data(), row.size(), transport::data_set_block::kRawType);
    engine.RaiseChange(TableChangeRecord::RowChange(table_id::kOrders, 'i', 1, 0, row), deliverAtOnce);
    for (const char* state : {"a", "p"}) {
      std::memcpy(orders.GetDataPtr(0) + 132, state, 1);
      engine.RaiseChange(TableChangeRecord::RowChange(table_id::kOrders, 'u', 1, 0, orders.GetValue(0)), deliverAtOnce);
    }
  };
  backEnd.Answer(5011, {kDone});
  transport::RequestPtr order = MakeRequest(5011, Leading());
  std::string error;
  ASSERT_TRUE(engine.SendRequest(*order, error));
  // Held changes do not reach the GUI when SendRequest returns.
  EXPECT_TRUE(gui.changes.empty());
  // Changed once more before the close.
  std::memcpy(engine.TableAt(engine::Table::kOrders).GetDataPtr(0) + 132, "c", 1);

  // The batch close delivers all three held records. Each carries the row as it is now ('c'), not
  // as it was when raised.
  engine.OnPushBatchDone();
  ASSERT_EQ(gui.changes.size(), 3u);
  std::string letters;
  for (const TableChangeRecord& record : gui.changes) {
    letters += record.Operation();
    EXPECT_EQ(record.Row()[132], 'c');
  }
  EXPECT_EQ(letters, "iuu");
}

TEST_F(RequestDispatch, AsynchronousAnswersAreAppliedAtOnceOnlyWhileTheEngineIsReady) {
  transport::RequestPtr order = MakeRequest(5011, Leading());
  order->subRequests[0].answer.AddText(kDone);
  order->done = 1;
  // An async answer in kReady is applied at once, with deliverAtOnce true.
  engine.OnAsyncAnswer(*order);
  ASSERT_EQ(engine.applied.size(), 1u);
  EXPECT_TRUE(engine.applied[0].deliverAtOnce);

  transport::RequestPtr history = MakeRequest(5003, Leading());
  history->subRequests[0].answer.AddText(kDone);
  history->done = 1;
  engine.OnAsyncAnswer(*history);
  EXPECT_EQ(engine.applied.size(), 1u) << "not an account-changing request";

  Reconnecting();
  // In a reconnect download the same async answer is not applied.
  engine.OnAsyncAnswer(*order);
  EXPECT_EQ(engine.applied.size(), 1u);
}

// Only a change the back end may have made without saying so puts the
// account in doubt: asynchronous cancels among them.
TEST_F(RequestDispatch, AnAsynchronousChangeThatWentOutWithoutAnAnswerHasTheAccountDownloadedAgain) {
  const struct {
    int function;
    bool unanswered;
    bool inDoubt;
  } cases[] = {{5012, false, false}, {5003, true, false}, {5012, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    transport::RequestPtr record = MakeRequest(c.function, Leading());
    record->errorFlag = 1;
    record->unanswered = c.unanswered;
    record->errorText = "通讯连接中断！";
    engine.OnAsyncAnswer(*record);
    EXPECT_EQ(record->errorText, c.inDoubt ? "下单结果未知（通讯连接中断！），后台可能已经执行，请勿重复操作，"
                                             "恢复应答后将重新下载帐户数据。"
                                           : "通讯连接中断！");
    EXPECT_EQ(engine.GetEngineState(), c.inDoubt ? EngineState::kReconnectDownload : EngineState::kReady);
    // No case applies anything, since each record carries an error.
    EXPECT_TRUE(engine.applied.empty());
  }
}

TEST_F(RequestDispatch, EachAnswerReachesTheUpdateOfItsFunction) {
  // Each async done answer reaches the update named for its function, including 5474 and 5478.
  const std::vector<std::pair<int, std::string>> routes{
      {5002, "fund"},
      {5011, "order"},
      {5012, "cancel"},
      {5240, "exercise order"},
      {5241, "exercise cancel"},
      {5321, "special order"},
      {5322, "special cancel"},
      {5460, "stored order change"},
      {5464, "stored order add"},
      {5466, "stored order delete"},
      {5467, "stored order send"},
      {5473, "profit/loss add"},
      {5474, "profit/loss load"},
      {5475, "profit/loss change"},
      {5476, "profit/loss delete"},
      {5477, "condition add"},
      {5478, "condition load"},
      {5479, "condition change"},
      {5480, "condition cancel"},
      {5481, "condition state"},
  };
  for (const auto& [functionNo, update] : routes) {
    engine.applied.clear();
    transport::RequestPtr record = MakeRequest(functionNo, Leading({"7"}));
    record->subRequests[0].answer.AddText(kDone);
    record->done = 1;
    engine.OnAsyncAnswer(*record);
    ASSERT_EQ(engine.applied.size(), 1u) << functionNo;
    EXPECT_EQ(engine.applied[0].update, update) << functionNo;
  }
}

TEST_F(RequestDispatch, AProfitLossOrderListReloadsItsTableAtOnce) {
  transport::RequestPtr list = MakeRequest(5474, Leading());
  list->subRequests[0].answer.AddText(kDone);
  list->done = 1;
  // On the async path the profit/loss list is applied and its table reported at once as an 'f'
  // change, without waiting for a batch close.
  engine.OnAsyncAnswer(*list);
  ASSERT_EQ(engine.applied.size(), 1u);
  EXPECT_EQ(engine.applied[0].update, "profit/loss load");
  EXPECT_EQ(gui.ChangedTableIds(), std::vector<int>{table_id::kProfitLossOrders});
  EXPECT_EQ(gui.changes[0].Operation(), 'f');
}

TEST_F(RequestDispatch, StoredOrderChangeFieldsAreCutToTheFieldsTheyFill) {
  std::string wide;
  for (int i = 0; i < 20; ++i) wide += "中";
  // Cut lengths checked below: the 19-character number to 15, "SHFE" to 3, the 40 x's to 31, the 8
  // and 10 digits to 7, and the 20 wide characters to 14 bytes. Fields 2, 3, 5, 6 and 7 are not
  // checked.
  const std::vector<std::string> fields{
      "0000000000000000001", "SHFE", "cu2601", "cu2602", std::string(40, 'x'), "0", "1", "0", "12345678", wide,
      "1234567890"};
  backEnd.Answer(5460, {kDone});
  transport::RequestPtr change = MakeRequest(5460, Leading(fields));
  std::string error;
  ASSERT_TRUE(engine.SendRequest(*change, error));
  ASSERT_EQ(engine.applied.size(), 1u);
  const std::vector<std::string>& cut = engine.applied[0].texts;
  ASSERT_EQ(cut.size(), 11u);
  EXPECT_EQ(cut[0], "000000000000000");
  EXPECT_EQ(cut[1], "SHF");
  EXPECT_EQ(cut[4], std::string(31, 'x'));
  EXPECT_EQ(cut[8], "1234567");
  EXPECT_EQ(cut[9], wide.substr(0, 14)) << "seven whole characters, not half of the eighth";
  EXPECT_EQ(cut[10], "1234567");
}

TEST_F(RequestDispatch, StoredOrderDeleteTakesItsNumberFromTheRequest) {
  backEnd.Answer(5466, {kDone});
  // The number given as the request's only parameter is passed to the update unchanged.
  transport::RequestPtr remove = MakeRequest(5466, Leading({"42"}));
  std::string error;
  ASSERT_TRUE(engine.SendRequest(*remove, error));
  ASSERT_EQ(engine.applied.size(), 1u);
  EXPECT_EQ(engine.applied[0].update, "stored order delete");
  EXPECT_EQ(engine.applied[0].texts, std::vector<std::string>{"42"});
}

TEST_F(RequestDispatch, PushesReachThePushDispatcherOnlyWhileTheEngineIsReady) {
  const std::string orderState = engine_testing::RoutablePush("15002", "x");
  // In kReady a push line is dispatched and an empty push adds nothing. The push raised after
  // Reconnecting is not dispatched in this test.
  engine.OnPushData(*PushRecord({orderState}));
  engine.OnPushData(*PushRecord({}));
  Reconnecting();
  engine.OnPushData(*PushRecord({engine_testing::RoutablePush("15005", "y")}));
  EXPECT_EQ(engine.pushLines, std::vector<std::string>{orderState});
}

TEST_F(RequestDispatch, ThePushesOfTheTablesThatComeDuringADownloadAreAppliedInTheirOrderOnceItHasEnded) {
  Reconnecting();
  std::vector<std::string> tablePushes;
  // Nine table pushes with 15003 twice, each tagged so order can be checked.
  for (const auto& [code, tag] : std::vector<std::pair<std::string, std::string>>{{"15005", "a"},
                                                                                  {"15003", "b"},
                                                                                  {"15009", "c"},
                                                                                  {"15002", "d"},
                                                                                  {"15012", "e"},
                                                                                  {"15008", "f"},
                                                                                  {"15004", "g"},
                                                                                  {"15013", "h"},
                                                                                  {"15003", "i"}}) {
    tablePushes.push_back(engine_testing::RoutablePush(code, tag));
  }
  // Between them a quote, a message box and a message that asks for a
  // download, which change no table and are not held.
  const std::vector<std::string> others{"A|1|2|15001|q|", "A|1|2|15007|box|", "A|1|2|15006|m||||1|"};
  for (std::size_t push = 0; push < tablePushes.size(); ++push) {
    engine.OnPushData(*PushRecord({tablePushes[push]}));
    // Each table push is followed by one of the three other pushes in turn.
    engine.OnPushData(*PushRecord({others[push % others.size()]}));
  }
  // A batch close during the download delivers nothing held.
  engine.OnPushBatchDone();
  EXPECT_TRUE(engine.pushLines.empty()) << "nothing while the download runs";

  // After the download ends, the next batch close delivers only the table pushes, in arrival
  // order.
  engine.FinishDownload();
  engine.OnPushBatchDone();
  EXPECT_EQ(engine.pushLines, tablePushes);
  engine.pushLines.clear();
  // Delivered pushes are dropped from the hold, so a later close sends none again.
  engine.OnPushBatchDone();
  EXPECT_TRUE(engine.pushLines.empty()) << "each once";
}

TEST_F(RequestDispatch, TooManyPushesForADownloadToHoldHaveTheAccountDownloadedAgain) {
  Reconnecting();
  // No download brings back a condition-order push: it waits for the next.
  engine.OnPushData(*PushRecord({"A|1|2|15003|question|"}));
  // One more push than kMaxPushesHeldForDownload overflows the hold.
  for (std::size_t push = 0; push <= engine::COperationEngine::kMaxPushesHeldForDownload; ++push) {
    engine.OnPushData(*PushRecord({engine_testing::RoutablePush("15005", std::to_string(push))}));
  }
  engine.OnPushData(*PushRecord({engine_testing::RoutablePush("15009", "after")}));
  // After the overflow, ending the download delivers nothing and starts a new initial download.
  engine.FinishDownload();
  engine.OnPushBatchDone();
  EXPECT_TRUE(engine.pushLines.empty());
  EXPECT_EQ(engine.GetEngineState(), EngineState::kInitialDownload);

  // After the new download, only the condition-order push from before the overflow is delivered;
  // the 15005 pushes and the 15009 after them are not.
  engine.FinishDownload();
  engine.OnPushBatchDone();
  EXPECT_EQ(engine.pushLines, std::vector<std::string>{"A|1|2|15003|question|"});
}

TEST_F(RequestDispatch, AnAnswerThatComesOnceADownloadHasBegunIsLeftToIt) {
  backEnd.Answer(5011, {kDone});
  // The connection comes back from a drop while the order is answered.
  backEnd.OnRequest(5011, [this] { engine.OnConnectionState(1, 2, 0); });
  transport::RequestPtr order = MakeRequest(5011, Leading());
  std::string error;
  // The send still succeeds, but the answer is not applied.
  EXPECT_TRUE(engine.SendRequest(*order, error)) << error;
  EXPECT_EQ(engine.GetEngineState(), EngineState::kReconnectDownload);
  EXPECT_TRUE(engine.applied.empty());
}

TEST_F(RequestDispatch, SendFailuresAreLoggedAndReported) {
  // With the async send refused, the error names the operation and the same text is logged with
  // the engine prefix.
  backEnd.refuseAsync = true;
  transport::RequestPtr history = MakeRequest(5003, Leading());
  std::string error;
  EXPECT_EQ(engine.SendRequestAsync(history, error), -1);
  EXPECT_NE(history, nullptr) << "a refused record stays with its caller";
  EXPECT_EQ(error, "执行操作[下单]时，还没有建立通讯连接！");
  EXPECT_EQ(gui.LogTexts(), std::vector<std::string>{"计算引擎：执行操作[下单]时，还没有建立通讯连接！"});
}

TEST_F(RequestDispatch, CheckedSendsPassOnlyWithADoneAnswer) {
  struct Case {
    std::vector<std::string> answer;
    bool transportError;
    bool passes;
    std::string error;
  };
  // Cases: a done answer passes with an empty error; a refusal fails with its message; an empty
  // answer fails with its own text; a transport error fails even with a done answer.
  for (const Case& c : {Case{{kDone}, false, true, ""}, Case{{kRefused}, false, false, "资金不足"},
                        Case{{}, false, false, "IO返回数据为空！"}, Case{{kDone}, true, false, "通讯连接中断！"}}) {
    backEnd.Answer(5122, c.answer);
    backEnd.transportError = c.transportError;
    transport::RequestPtr date = MakeRequest(5122, Leading());
    std::string error;
    EXPECT_EQ(engine.SendSyncChecked(*date, error), c.passes) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
