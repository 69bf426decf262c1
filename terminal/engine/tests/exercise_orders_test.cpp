/*
 * Tests how the engine keeps exercise applications and the exercisable quantities they freeze in
 * step with downloads, send and cancel answers, and exchange pushes. Each test drives the started
 * engine through the ExerciseOrders fixture, whose fake back end answers queries and whose gui
 * records delivered changes; Held() returns the changes kept back by calls made with kHeld. The
 * helpers build data lines whose account, number, exchange, contract and key all match. This lets
 * every message find the same application and the same exercisable row. Reset() restores a fresh
 * engine between cases of one test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/answers.h"
#include "engine/testing/rows.h"
#include "engine/testing/started_engine.h"

namespace {

using engine::ExercisableQuantityRow;
using engine::SetText;
using engine::Table;
using engine::Text;
using engine_testing::Answer;
using engine_testing::Change;
using engine_testing::DataLine;
using transport::ExerciseOrderRow;

// The two frozen quantities of an exercisable row: of kinds other than "1",
// and of kind "1".
using FrozenLots = std::pair<std::string, std::string>;

// Passed as the last argument of the answer handlers and AddExerciseOrder; with it,
// application-table changes (21) land in Held() while quantity changes (20) still reach the gui at
// once, as the tests below expect.
constexpr bool kHeld = false;
constexpr bool kAtOnce = true;

// Application 77 of account 8001 on option cu2702C76000 at exchange "S", key
// "S001", waiting ("a") with 3 lots of kind "1".
ExerciseOrderRow Application(std::string_view state = "a", std::string_view kind = "1") {
  // Key and seat are both "S001" so the application meets Quantity()'s row; the kind chooses which
  // of the two frozen quantities its lots move.
  return engine_testing::Application({.applicationNo = "77",
                                      .exchange = "S",
                                      .contract = "cu2702C76000",
                                      .state = state,
                                      .tradeCode = "81000101",
                                      .seat = "S001",
                                      .lots = "3",
                                      .key = "S001",
                                      .kind = kind});
}

// The exercisable quantity of that option position: 4 lots frozen by
// abandon applications and 5 by exercise applications.
ExercisableQuantityRow Quantity() {
  // The starting point of the cancel tests: 3 more lots of kind "1" make {"4", "8"}, 3 of kind "2"
  // make {"7", "5"}.
  return engine_testing::ExercisableQuantity(
      {.exchange = "S", .contract = "cu2702C76000", .key = "S001", .frozenLots = "4", .frozenLotsOfKind1 = "5"});
}

// The application's line of the exercise-order answer (5246).
std::string DownloadedLine(const char* state, const char* sequence, const char* kind) {
  // Field 31 carries the sequence that later pushes are compared against and field 35 the kind;
  // field 24 comes back as szText256.
  return DataLine(35, {{4, "8001"},
                       {5, "77"},
                       {6, "S"},
                       {7, "cu2702C76000"},
                       {8, state},
                       {9, "81000101"},
                       {10, "S001"},
                       {11, "3"},
                       {24, "note"},
                       {25, "not kept"},
                       {26, "S001"},
                       {31, sequence},
                       {35, kind}});
}

// A cancel answer (5241) of the application.
transport::CxDataSet CancelAnswer(const char* kind) {
  // State "d" at field 9 marks the application cancelled; the time at 16 and the text at 17 end up
  // in szTexts16B[3] and [4].
  return Answer({DataLine(
      25,
      {{4, "Y"}, {6, "77"}, {7, "S"}, {9, "d"}, {12, "3"}, {16, "10:00:01"}, {17, "x17"}, {20, "S001"}, {25, kind}})});
}

class ExerciseOrders : public engine_testing::StartedEngine<> {
 protected:
  // The status line alone answers every query, as the back end answers for
  // a row it does not know.
  void SetUp() override {
    StartedEngine::SetUp();
    // The answer to an unknown application therefore adds nothing unless a test sets rows of its
    // own.
    backEnd.OtherwiseRows({});
  }

  std::vector<ExerciseOrderRow> Applications() { return engine.Rows<ExerciseOrderRow>(Table::kExerciseOrders); }
  std::vector<ExercisableQuantityRow> Quantities() {
    return engine.Rows<ExercisableQuantityRow>(Table::kExercisableQuantities);
  }
  // The two frozen quantities of the first exercisable row.
  FrozenLots FrozenNow() {
    // at(0) makes a missing exercisable row fail the test instead of reading past the end.
    const ExercisableQuantityRow row = Quantities().at(0);
    return {std::string(Text(row.szFrozenHands)), std::string(Text(row.szFrozenHandsKind1))};
  }
  void SeatsKnowExchangeS() {
    // Exchange "S" must be known before any application arrives, or szExchangeName stays empty.
    engine.LoadExchangeSeats(
        Answer({"A|||Y|", DataLine(9, {{4, "S"}, {5, "上期所"}, {6, "sfe"}, {7, "S001"}})}).View());
  }
};

TEST_F(ExerciseOrders, TheDownloadAddsOneApplicationPerDataLineWithItsExchangeName) {
  SeatsKnowExchangeS();
  // A status line with no data lines adds no application.
  engine.LoadExerciseOrders(Answer({"A|||Y|0|"}).View());
  EXPECT_TRUE(Applications().empty());

  engine.LoadExerciseOrders(Answer({"A|||Y|1|", DownloadedLine("a", "4", "2")}).View());
  const std::vector<ExerciseOrderRow> applications = Applications();
  ASSERT_EQ(applications.size(), 1u);
  EXPECT_EQ(Text(applications[0].szApplicationNo), "77");
  EXPECT_EQ(Text(applications[0].szExchangeName), "上期所");
  EXPECT_EQ(Text(applications[0].szLots), "3");
  EXPECT_EQ(Text(applications[0].szKey), "S001");
  // The sequence of field 31 is kept as szText12B.
  EXPECT_EQ(Text(applications[0].szText12B), "4");
  EXPECT_EQ(Text(applications[0].szKindFlag), "2");
  EXPECT_EQ(Text(applications[0].szText256), "note");
  // A download freezes nothing and tells nothing: its end reloads the tables.
  EXPECT_TRUE(Quantities().empty());
  EXPECT_TRUE(gui.Changes().empty());
  EXPECT_TRUE(Held().empty());
}

TEST_F(ExerciseOrders, ASendAnswerAddsItsApplicationOnceAndFreezesItsLots) {
  SeatsKnowExchangeS();
  const transport::CxDataSet answer = Answer({DataLine(38, {{4, "Y"},
                                                            {5, "8001"},
                                                            {6, "77"},
                                                            {7, "S"},
                                                            {8, "cu2702C76000"},
                                                            {9, "a"},
                                                            {10, "81000101"},
                                                            {11, "S001"},
                                                            {12, "3"},
                                                            {13, "81000101"},
                                                            {14, "09:30:05"},
                                                            {15, "09:30:06"},
                                                            {16, "S001"},
                                                            {25, "S001"},
                                                            {34, "12.345"},
                                                            {35, "1"},
                                                            {38, "1"}})});
  // The same answer again must neither add a second row nor freeze another 3 lots.
  engine.OnExerciseOrderAnswer("8001", answer.View(), kHeld);
  engine.OnExerciseOrderAnswer("8001", answer.View(), kHeld);
  // An answer without an application number names no application.
  engine.OnExerciseOrderAnswer("8001", Answer({"A|||Y|"}).View(), kHeld);

  const std::vector<ExerciseOrderRow> applications = Applications();
  ASSERT_EQ(applications.size(), 1u);
  EXPECT_EQ(Text(applications[0].szExchangeName), "上期所");
  // Field 34 "12.345" is shown to two decimals as "12.35"; field 38 "1" as "1.00".
  EXPECT_EQ(Text(applications[0].szAmounts[0]), "12.35");
  EXPECT_EQ(Text(applications[0].szAmounts[1]), "1.00");
  // Its order time, application time and seat, as the orders view shows them.
  EXPECT_EQ(Text(applications[0].szTexts16A[1]), "09:30:05");
  EXPECT_EQ(Text(applications[0].szText32), "09:30:06");
  EXPECT_EQ(Text(applications[0].szTexts16B[0]), "S001");
  // The position had no exercisable row: one is made for it.
  const std::vector<ExercisableQuantityRow> quantities = Quantities();
  ASSERT_EQ(quantities.size(), 1u);
  EXPECT_EQ(Text(quantities[0].szExerciseKey), "S001");
  EXPECT_EQ(Text(quantities[0].szFlagBS), "81000101");
  EXPECT_EQ(Text(quantities[0].szFlagSH), "S001");
  // The kind is "1" (field 35), so the 3 lots go to the second quantity and the first stays empty.
  EXPECT_EQ(FrozenNow(), (FrozenLots{"", "3"}));
  // The insert is held back under kHeld; the new quantity row still reaches the gui once as an
  // update.
  EXPECT_EQ(Held(), (std::vector<Change>{{21, 'i', 0}}));
  EXPECT_EQ(gui.Changes(), (std::vector<Change>{{20, 'u', 0}}));
}

TEST_F(ExerciseOrders, ACancelAnswerLowersTheQuantityOfItsKindOnceAndTellsItAtOnce) {
  struct Case {
    const char* kind;
    FrozenLots added;
    FrozenLots cancelled;
  };
  for (const Case& c : {Case{"1", {"4", "8"}, {"4", "5"}}, Case{"2", {"7", "5"}, {"4", "5"}}}) {
    // Each case starts from a fresh engine so the quantities of the previous kind do not carry
    // over.
    Reset();
    engine.Add(Table::kExercisableQuantities, Quantity());
    ASSERT_TRUE(engine.AddExerciseOrder(Application("a", c.kind), kHeld).has_value());
    EXPECT_EQ(FrozenNow(), c.added) << c.kind;
    // Clearing both lists leaves only the changes made by the cancel answers to be checked.
    gui.changes.clear();
    (void)Held();

    // Both rounds expect {"4", "5"}: the second cancel finds the lots already released.
    for (int repeat = 0; repeat < 2; ++repeat) {
      engine.OnExerciseCancelAnswer("8001", CancelAnswer(c.kind).View(), kHeld);
      EXPECT_EQ(FrozenNow(), c.cancelled) << c.kind << repeat;
    }
    EXPECT_EQ(gui.Changes(), (std::vector<Change>{{20, 'u', 0}})) << c.kind;
    // Every cancel answer rewrites the application, though only the first moves the quantity.
    EXPECT_EQ(Held(), (std::vector<Change>{{21, 'u', 0}, {21, 'u', 0}})) << c.kind;
    const ExerciseOrderRow application = Applications().at(0);
    EXPECT_EQ(Text(application.szStateCode), "d");
    EXPECT_EQ(Text(application.szTexts16B[3]), "10:00:01");
    EXPECT_EQ(Text(application.szTexts16B[4]), "x17");
    // A known application needs no query.
    EXPECT_TRUE(backEnd.SentFunctions().empty());
  }
}

TEST_F(ExerciseOrders, ACancelAnswerForAnUnknownApplicationAsksTheBackEndOnce) {
  // The back end knows no such application.
  engine.OnExerciseCancelAnswer("8001", CancelAnswer("1").View(), kHeld);
  // The unknown application is looked up by a single 5246 query; the empty reply leaves nothing to
  // add or tell.
  EXPECT_EQ(backEnd.SentFunctions(), std::vector<int>{5246});
  EXPECT_TRUE(Applications().empty());
  EXPECT_TRUE(gui.Changes().empty());
  EXPECT_TRUE(Held().empty());

  // It does: the application is added at once, frozen, and then cancelled.
  Reset();
  engine.Add(Table::kExercisableQuantities, Quantity());
  // The reply now holds the application waiting with kind "1", so adding it freezes 3 lots (5 to
  // 8) before the cancel releases them (8 to 5).
  backEnd.OtherwiseRows({DownloadedLine("a", "4", "1")});
  engine.OnExerciseCancelAnswer("8001", CancelAnswer("1").View(), kHeld);
  EXPECT_EQ(backEnd.SentFunctions(), std::vector<int>{5246});
  // The fake back end records that the lock was free when the query went out.
  EXPECT_TRUE(backEnd.LockFreeWhenSent());
  EXPECT_EQ(Text(Applications().at(0).szStateCode), "d");
  EXPECT_EQ(FrozenNow(), (FrozenLots{"4", "5"}));
  // The fetched application is inserted and told at once, then each quantity move (freeze, then
  // release) is told.
  EXPECT_EQ(gui.Changes(), (std::vector<Change>{{21, 'i', 0}, {20, 'u', 0}, {20, 'u', 0}}));
  EXPECT_EQ(Held(), (std::vector<Change>{{21, 'u', 0}}));
}

// An exercise push (15012, or with "d" the cancel push 15013) of the
// application.
std::string ExercisePush(const char* code, const char* state, const char* sequence) {
  // Kind "2" at field 42 moves only the first quantity; field 28 is the sequence, and x16 and x20
  // land in szTexts16A[0] and szTexts16B[1].
  return DataLine(42, {{4, code},
                       {8, "8001"},
                       {9, "77"},
                       {10, "S"},
                       {12, state},
                       {15, "3"},
                       {16, "x16"},
                       {20, "x20"},
                       {28, sequence},
                       {31, "S001"},
                       {42, "2"}});
}

TEST_F(ExerciseOrders, PushesFreezeTheLotsOnTheWayIntoWaitingAndReleaseThemOnTheWayIntoCancelled) {
  struct Step {
    const char* code;
    const char* state;
    const char* sequence;
    const char* frozenAfter;  // the first quantity: kind "2"
    std::vector<Change> delivered;
  };
  // The first push fetches the application, in state "n" with sequence 3,
  // and is itself no newer.
  const std::vector<Step> steps = {
      {"15012", "n", "3", "4", {{21, 'i', 0}}},
      {"15012", "a", "4", "7", {{21, 'u', 0}, {20, 'u', 0}}},
      {"15012", "a", "5", "7", {{21, 'u', 0}}},  // still waiting
      {"15012", "a", "5", "7", {}},              // not newer
      {"15013", "d", "6", "4", {{21, 'u', 0}, {20, 'u', 0}}},
      {"15013", "d", "7", "4", {{21, 'u', 0}}},  // cancelled already
      {"15013", "d", "6", "4", {}},              // not newer
  };
  engine.Add(Table::kExercisableQuantities, Quantity());
  // The first push's query finds the application in state "n" with sequence 3, which freezes
  // nothing, so the first quantity stays at 4.
  backEnd.OtherwiseRows({DownloadedLine("n", "3", "2")});
  for (const Step& step : steps) {
    gui.changes.clear();
    const std::string line = ExercisePush(step.code, step.state, step.sequence);
    // Order pushes and cancel pushes go to separate handlers; neither takes a held flag, so all
    // their changes reach the gui.
    if (std::string_view(step.code) == "15012") {
      engine.OnExerciseOrderPush(line);
    } else {
      engine.OnExerciseCancelPush(line);
    }
    EXPECT_EQ(FrozenNow().first, step.frozenAfter) << step.code << step.state << step.sequence;
    // Kind "2" pushes never touch the kind "1" quantity.
    EXPECT_EQ(FrozenNow().second, "5");
    EXPECT_EQ(gui.Changes(), step.delivered) << step.code << step.state << step.sequence;
  }
  // Only the first push needed a query; later pushes find the row already there.
  EXPECT_EQ(backEnd.SentFunctions(), std::vector<int>{5246});
  const ExerciseOrderRow application = Applications().at(0);
  EXPECT_EQ(Text(application.szStateCode), "d");
  // Sequence 7 survives the later push with the older sequence 6, which was ignored.
  EXPECT_EQ(Text(application.szText12B), "7");
  EXPECT_EQ(Text(application.szTexts16A[0]), "x16");
  EXPECT_EQ(Text(application.szTexts16B[1]), "x20");
}

}  // namespace
