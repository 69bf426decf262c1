/*
 * Checks that Start picks the account whose slot the login type selects and serves that account's
 * texts from its log-in answer, cut to their field widths. It also checks that Stop clears the
 * connection indexes, so later connection callbacks reach no GUI. Each test passes the fixture's
 * two-account table and the recording GUI's callbacks to Start. A separate test checks which GUI
 * table ids StoredTableFor maps to a stored table.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/open_engine.h"
#include "engine/testing/recording_gui.h"

namespace {

using engine::EngineState;
using engine::Table;
namespace table_id = engine::table_id;

// Copies at most sizeof - 1 characters into each fixed field, so a longer text is cut and the copy
// never writes the field's last byte; std::string::copy adds no terminator of its own.
transport::AccountKey Key(const std::string& customerNo, const std::string& password, int slot) {
  transport::AccountKey key;
  customerNo.copy(key.customerNo, sizeof key.customerNo - 1);
  password.copy(key.password, sizeof key.password - 1);
  key.slot = slot;
  return key;
}

// A log-in answer whose field 9 is the trading date and field 24 the
// contract-cache tag.
std::string LoginAnswer(const std::string& date, const std::string& tag) {
  std::string line = "A|1|2|Y|";
  // Fields 1 to 4 are the status prefix and the loop appends fields 5 to 30, each followed by '|',
  // so the date is the fifth appended value and the tag the twentieth.
  for (int n = 5; n <= 30; ++n) line += (n == 9 ? date : n == 24 ? tag : "x") + "|";
  return line;
}

class Lifecycle : public ::testing::Test {
 protected:
  // Each account gets its own date and tag, so a case can tell from the served texts which slot
  // Start chose.
  void SetUp() override {
    accounts.AddAccount(Key("m01", "mpw", 0));
    accounts.AddAccount(Key("t01", "tpw", 1));
    accounts.UpdateAccountFromAnswer("m01", LoginAnswer("20261209", "tag-m"));
    accounts.UpdateAccountFromAnswer("t01", LoginAnswer("20261210", "tag-t"));
  }

  transport::AccountTable accounts;
  engine_testing::RecordingGui gui;
  engine_testing::OpenEngine engine;
};

TEST_F(Lifecycle, StartServesTheAccountOfTheLoginsSlot) {
  struct Case {
    int loginType;
    int slot;
    std::string customer, password, date, tag;
  };
  for (const Case& c : {Case{transport::kTradingLogin, 0, "m01", "mpw", "20261209", "tag-m"},
                        Case{transport::kManagementLogin, 1, "t01", "tpw", "20261210", "tag-t"}}) {
    ASSERT_TRUE(engine.Start({.machineAddress = "00-11-22-33-44-55",
                              .requestPrefix = "",
                              .applicationTag = "Pellora",
                              .accounts = &accounts,
                              .loginType = c.loginType},
                             gui.Callbacks()));
    EXPECT_EQ(engine.ConnectionIndex(), c.slot);
    const auto texts = engine.GetLoginTexts();
    EXPECT_EQ(texts.machineAddress, "00-11-22-33-44-55");
    EXPECT_EQ(texts.applicationTag, "Pellora");
    EXPECT_EQ(texts.customerNumber, c.customer);
    EXPECT_EQ(texts.password, c.password);
    EXPECT_EQ(texts.tradingDate, c.date);
    EXPECT_EQ(texts.contractCacheTag, c.tag);
    EXPECT_EQ(engine.GetEngineState(), EngineState::kInitialDownload);
    EXPECT_EQ(engine.GetDownloadState(), engine::DownloadState::kIdle);
    // Stop returns the connection index to -1, so the next case can Start the same engine again.
    engine.Stop();
    EXPECT_EQ(engine.ConnectionIndex(), -1);
  }
}

TEST_F(Lifecycle, StartCutsTheTextsToTheirFields) {
  std::string address;
  // In UTF-8 each of these characters is three bytes, so the text is 90 bytes; the expected
  // machine address is the first 48 bytes, sixteen whole characters.
  for (int i = 0; i < 30; ++i) address += "网";
  ASSERT_TRUE(engine.Start({.machineAddress = address, .accounts = &accounts}, gui.Callbacks()));
  EXPECT_EQ(engine.GetLoginTexts().machineAddress, address.substr(0, 48));
}

TEST_F(Lifecycle, AStoppedEngineClosesNothing) {
  ASSERT_TRUE(engine.Start({.accounts = &accounts}, gui.Callbacks()));
  engine.FinishDownload();
  engine.SetQuoteConnectionIndex(2);
  engine.Stop();
  EXPECT_EQ(engine.QuoteConnectionIndex(), -1);
  // FinishDownload was called, yet after Stop the state reads as initial download, and these
  // connection-state and push-batch callbacks record nothing in the GUI.
  engine.OnConnectionState(1, 0, 0);
  engine.OnPushBatchDone();
  EXPECT_TRUE(gui.changes.empty());
  EXPECT_TRUE(gui.connectionStates.empty());
  EXPECT_EQ(engine.GetEngineState(), EngineState::kInitialDownload);
}

TEST(TableCatalogue, MapsTheGuiIdsOfStoredTablesOnly) {
  EXPECT_EQ(engine::StoredTableFor(table_id::kFunds), Table::kFunds);
  EXPECT_EQ(engine::StoredTableFor(table_id::kOrders), Table::kOrders);
  EXPECT_EQ(engine::StoredTableFor(table_id::kAlwaysEmpty15), Table::kAlwaysEmpty15);
  EXPECT_EQ(engine::StoredTableFor(table_id::kProfitLossOrders), Table::kProfitLossOrders);
  EXPECT_EQ(engine::StoredTableFor(table_id::kConditionOrders), Table::kConditionOrders);
  EXPECT_EQ(engine::StoredTableFor(table_id::kExerciseOrders), Table::kExerciseOrders);
  // Ids without a stored table, including a negative one, give an empty optional.
  for (const int id : {0, 6, 7, 14, 22, -1}) EXPECT_FALSE(engine::StoredTableFor(id).has_value()) << id;
}

}  // namespace
