// The password, settlement, notice, fund and date operations, and the
// log-out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/account_queries.h"
#include "client/module_directory.h"
#include "client/notice_operations.h"
#include "client/operation_frame.h"
#include "client/session_operations.h"
#include "client/settlement_operations.h"
#include "client/testing/client_test.h"
#include "platform/files.h"
#include "transport/account_table.h"

namespace {

using client_testing::AddAccount;
using client_testing::Fields;
using client_testing::ListRows;
using client_testing::ScriptedBackEndTest;

// The base SetUp starts the engine first; the two accounts are added afterwards.
class AccountOperations : public ScriptedBackEndTest {
 protected:
  void SetUp() override {
    ScriptedBackEndTest::SetUp();
    AddTwoAccounts();
  }

  std::string message;
  std::string notices;
  client::SystemDate systemDate;
  std::vector<client::BulletinRecord> bulletins;
  transport::CxDataSet rows;
};

TEST_F(AccountOperations, RequestsAreSignedByTheAccountTheirOperationNames) {
  // After a management log-in the first trading account is the one on slot 1.
  transport::SetLoginType(transport::kManagementLogin);
  ASSERT_TRUE(engine.MakeReady());
  // Every function the cases use is answered with a bare accepted answer.
  for (const int function : {5126, 5013, 5050, 5127, 5472, 5471, 5491, 5122, 5002, 5017, 5125}) {
    Answer(function, {"A|m|1|Y|0|"});
  }
  // Each case gives the call, title, slot, priority, single-packet flag, and text after
  // "R|address|sequence|". Under the management log-in most queries are signed with 20001/222222
  // on slot 1.
  const client_testing::ExpectedRequest cases[] = {
      {[&] { return client::QueryPasswordRules("1", message) != nullptr; }, "查询密码规则", 1, 2, 0,
       "5126||Pellora|20001|222222|1|"},
      {[&] { return client::ChangePassword("old", 2, "new", message); }, "修改密码", 0, 2, 0,
       "5013||Pellora|10001|old|new|2|"},
      {[&] { return client::QuerySettlementParams(rows, message); }, "查询交易结算参数", 1, 2, 0,
       "5127||Pellora|20001|222222|2||STATUS|0|"},
      {[&] { return client::QuerySettlementStatement("20001", "20261201", "1", rows, message); }, "查询结算单", 1, 2, 0,
       "5472||Pellora|20001|222222|1|20261201|"},
      {[&] { return client::ConfirmSettlementStatement(message); }, "确认结算单", 0, 2, 1,
       "5471||Pellora|10001|111111|"},
      {[&] { return client::QueryImportantNotices(notices, message); }, "查询重要通知", 0, 1, 0,
       "5491||Pellora|10001|111111|||"},
      {[&] { return client::QuerySystemDate(systemDate, message); }, "查询系统日期", 1, 2, 1,
       "5122||Pellora|20001|222222|"},
      {[&] { return client::QueryFunds("10001", message); }, "查询资金", 0, 1, 1, "5002||Pellora|10001|111111||"},
      {[&] { return client::QueryBulletins("20001", "2", "20261201", "20261210", bulletins, message); }, "查询公告信息",
       1, 2, 0, "5017||Pellora|20001|222222|2||20261201|20261210|"},
      {[&] { return client::QuerySeatTimeDifference(message) != nullptr; }, "查询席位时差", 1, 2, 0,
       "5125||Pellora|20001|222222||"},
      // Last: it changes the password the others are signed with.
      {[&] { return client::ChangePassword("old", 0, "new", message); }, "修改密码", 0, 2, 0,
       "5050||Pellora|10001|111111|10001|10001|old|new|"},
  };
  ExpectRequests(cases, message);
}

TEST_F(AccountOperations, APasswordChangeSucceedsOnlyWhenTheBackEndTookIt) {
  Answer(5013, {"A|m|1|Y|"});
  // Only an accepted answer gives true; the message is then the fixed success text.
  EXPECT_TRUE(client::ChangePassword("old", 2, "new", message));
  EXPECT_EQ(message, "修改成功");

  // A refusal hands back the back end's text from field 6.
  Answer(5013, {"A|m|1|N|1005|原密码错误！|"});
  EXPECT_FALSE(client::ChangePassword("bad", 2, "new", message));
  EXPECT_EQ(message, "原密码错误！");

  backEnd.transportError = true;
  EXPECT_FALSE(client::ChangePassword("old", 0, "new", message));
  // A transport failure gives the fixed broken-connection text.
  EXPECT_EQ(message, "通讯连接中断！");
}

TEST_F(AccountOperations, ANewLogInPasswordSignsTheLaterRequests) {
  struct Case {
    int kind;
    int function;
    const char* storedAfter;
  };
  // Kind 2 sends 5013 and leaves the stored log-in password alone. Kind 0 sends 5050 and kind 1
  // sends 5013, and each stores the new password.
  const Case cases[] = {{2, 5013, "111111"}, {0, 5050, "new0"}, {1, 5013, "new1"}};
  for (const Case& test : cases) {
    Answer(test.function, {"A|m|1|Y|"});
    // The stored password is passed as the old one, so each change starts from the last stored
    // value.
    ASSERT_TRUE(client::ChangePassword(transport::TheAccountTable().FindAccountBySlot(0)->key.password, test.kind,
                                       "new" + std::to_string(test.kind), message))
        << message;
    EXPECT_STREQ(transport::TheAccountTable().FindAccountBySlot(0)->key.password, test.storedAfter) << test.kind;
  }
  ASSERT_TRUE(engine.MakeReady());
  Answer(5002, {"A|m|1|Y|"});
  backEnd.ClearSent();
  client::QueryFunds("10001", message);
  ASSERT_EQ(backEnd.Sent().size(), 1u);
  // The later query must carry new1, the last stored password.
  EXPECT_NE(backEnd.Sent()[0].text.find("|10001|new1|"), std::string::npos) << backEnd.Sent()[0].text;
}

TEST_F(AccountOperations, RefusalsComeBackWithTheBackEndsText) {
  ASSERT_TRUE(engine.MakeReady());
  for (const int function : {5126, 5127, 5472, 5471, 5491, 5122, 5002, 5017, 5125}) {
    // Each refusal carries code 2002 and a text that must come back as the message.
    Answer(function, {"A|m|1|N|2002|不允许！|"});
  }
  const std::function<bool()> calls[] = {
      [&] { return client::QueryPasswordRules("1", message) != nullptr; },
      [&] { return client::QuerySettlementParams(rows, message); },
      [&] { return client::QuerySettlementStatement("20001", "", "1", rows, message); },
      [&] { return client::ConfirmSettlementStatement(message); },
      [&] { return client::QueryImportantNotices(notices, message); },
      [&] { return client::QuerySystemDate(systemDate, message); },
      [&] { return client::QueryFunds("20001", message); },
      [&] { return client::QueryBulletins("20001", "", "", "", bulletins, message); },
      [&] { return client::QuerySeatTimeDifference(message) != nullptr; },
  };
  for (const auto& call : calls) {
    // Cleared first, so a message left from an earlier call cannot pass.
    message.clear();
    EXPECT_FALSE(call());
    EXPECT_EQ(message, "不允许！");
  }
}

TEST_F(AccountOperations, SettlementAnswersComeBackAsRowLists) {
  // Fields after the third are trimmed of spaces, so " 1 " gives "1". The short "D" row comes back
  // with empty fields up to four.
  Answer(5127, {"A|m|1|Y|2|", "A|a|1|S|x| 1 |y|", "A|a|1|D|"});
  ASSERT_TRUE(client::QuerySettlementParams(rows, message)) << message;
  EXPECT_EQ(ListRows(rows), (std::vector<std::vector<std::string>>{{"S", "x", "1", "y"}, {"D", "", "", ""}}));

  // Statement rows keep one field each, trimmed of spaces and tabs; the extra "x" field is
  // dropped.
  Answer(5472, {"A|m|1|Y|2|", "A|a|1|  客户号 10001 |", "A|a|1|\t期末结存|x|"});
  ASSERT_TRUE(client::QuerySettlementStatement("20001", "", "1", rows, message)) << message;
  EXPECT_EQ(ListRows(rows), (std::vector<std::vector<std::string>>{{"客户号 10001"}, {"期末结存"}}));
}

TEST_F(AccountOperations, ImportantNoticesBecomeOneText) {
  // The earlier text is replaced. Each row is trimmed and ends with CR LF, and an answer with no
  // rows leaves it empty.
  notices = "old";
  Answer(5491, {"A|m|1|Y|2|", "A|a|1| 请及时追加保证金 |", "A|a|1|\t第二条|"});
  ASSERT_TRUE(client::QueryImportantNotices(notices, message)) << message;
  EXPECT_EQ(notices, "请及时追加保证金\r\n第二条\r\n");

  Answer(5491, {"A|m|1|Y|0|"});
  ASSERT_TRUE(client::QueryImportantNotices(notices, message)) << message;
  EXPECT_EQ(notices, "");
}

TEST_F(AccountOperations, TheSystemDateTakesThreeStatusFields) {
  // Field 5 becomes the trading date, field 6 the date and field 10 the time.
  Answer(5122, {"A|m|1|Y|20261201|20261202|x|x|x|14:30:00|"});
  ASSERT_TRUE(client::QuerySystemDate(systemDate, message)) << message;
  EXPECT_EQ(systemDate.date, "20261202");
  EXPECT_EQ(systemDate.time, "14:30:00");
  EXPECT_EQ(systemDate.tradingDate, "20261201");
}

TEST_F(AccountOperations, BulletinFieldsAreCutToTheirWidthsAndTheTextIsWhole) {
  const std::string longText(5000, 'x');
  // The entry already present stays, and the answer's rows are appended after it.
  bulletins.push_back({.level = "kept"});
  Answer(5017, {"A|m|1|Y|2|", "A|a|1|x|2|y|内容\x01含竖线|20261201|09:30:00|c10|c11|",
                "A|a|1|x|一二三四五|y|" + longText + "|2026120199|09:30:00:000|0123456789|c11|"});
  ASSERT_TRUE(client::QueryBulletins("20001", "", "20261201", "20261210", bulletins, message)) << message;
  ASSERT_EQ(bulletins.size(), 3u);
  EXPECT_EQ(bulletins[0].level, "kept");
  const client::BulletinRecord& first = bulletins[1];
  EXPECT_EQ(first.level, "2");
  EXPECT_EQ(first.text, "内容|含竖线");
  EXPECT_EQ(first.sendDate, "20261201");
  EXPECT_EQ(first.sendTime, "09:30:00");
  EXPECT_EQ(first.field10, "c10");
  EXPECT_EQ(first.field11, "c11");
  const client::BulletinRecord& second = bulletins[2];
  EXPECT_EQ(second.level, "一二三四") << "nine bytes of room hold four whole characters";
  EXPECT_EQ(second.text, longText);
  // The date is cut to 8 bytes, the time to 8 and field 10 to 9. The 5000-byte text is kept whole.
  EXPECT_EQ(second.sendDate, "20261201");
  EXPECT_EQ(second.sendTime, "09:30:00");
  EXPECT_EQ(second.field10, "012345678");
}

// --- Log-out

class Logout : public ScriptedBackEndTest {
 protected:
  // The requests' texts with the online seconds (field 9) taken out.
  std::vector<std::string> SentWithoutSeconds() const {
    // Field 9 must be digits only; it is replaced by "<s>" while the text is rebuilt from field 4
    // on.
    std::vector<std::string> texts;
    for (const engine_testing::SentRequest& request : backEnd.Sent()) {
      std::vector<std::string> fields = Fields(request.text);
      EXPECT_FALSE(fields.at(8).empty());
      EXPECT_EQ(fields.at(8).find_first_not_of("0123456789"), std::string::npos) << request.text;
      std::string text = client_testing::ExpectedText(request, "");
      for (std::size_t n = 3; n < fields.size(); ++n) text += (n == 8 ? "<s>" : fields[n]) + "|";
      texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(Logout, LogsOutThePlainAccount) {
  AddAccount("10001", "111111", 0);
  std::string answer = "A|m|1|Y|";
  // Only field 42 is set, and it appears in the log-out request after the seconds.
  for (int n = 5; n <= 43; ++n) answer += (n == 42 ? "S42|" : "|");
  transport::TheAccountTable().UpdateAccountFromAnswer("10001", answer);

  EXPECT_TRUE(client::Logout());
  ASSERT_EQ(backEnd.Sent().size(), 1u);
  EXPECT_EQ(backEnd.Sent()[0].title, "客户录出");
  EXPECT_EQ(backEnd.Sent()[0].singlePacket, 1);
  EXPECT_EQ(SentWithoutSeconds(), (std::vector<std::string>{client_testing::ExpectedText(
                                      backEnd.Sent()[0], "5461||Pellora|10001|111111|<s>|S42|||")}));
}

TEST_F(Logout, LogsOutTheManagementAccountAndEachSubAccount) {
  transport::SetLoginType(transport::kManagementLogin);
  AddAccount("90001", "999999", 0);
  AddAccount("20001", "999999", 1);
  AddAccount("20002", "999999", 2);

  // One request goes out per account. The first carries 1, the sub-accounts carry 2, and each ends
  // with the management account 90001.
  EXPECT_TRUE(client::Logout());
  ASSERT_EQ(backEnd.Sent().size(), 3u);
  EXPECT_EQ(SentWithoutSeconds(),
            (std::vector<std::string>{
                client_testing::ExpectedText(backEnd.Sent()[0], "5461||Pellora|90001|999999|<s>||1|90001|"),
                client_testing::ExpectedText(backEnd.Sent()[1], "5461||Pellora|20001|999999|<s>||2|90001|"),
                client_testing::ExpectedText(backEnd.Sent()[2], "5461||Pellora|20002|999999|<s>||2|90001|")}));
  // Each request goes on its own account's slot.
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(backEnd.Sent()[static_cast<std::size_t>(slot)].slot, slot);
}

TEST_F(Logout, ReportsTheLastSend) {
  // With no account there is nothing to send, and the result is true.
  EXPECT_TRUE(client::Logout()) << "nobody to log out";
  EXPECT_TRUE(backEnd.Sent().empty());

  AddAccount("10001", "111111", 0);
  backEnd.transportError = true;
  // A transport error on the only send gives false.
  EXPECT_FALSE(client::Logout());

  backEnd.transportError = false;
  client::InstallOperationEngine(nullptr);
  // Without an engine the result is false and nothing more is sent; the one recorded request is
  // from the failed send above.
  EXPECT_FALSE(client::Logout());
  EXPECT_EQ(backEnd.Sent().size(), 1u);
}

// --- The program's folder

TEST(ModuleDirectory, IsCutToTheBufferOnACharacterBoundary) {
  // The folder has multi-byte characters, so a small buffer must cut between characters. The
  // 9-byte and 8-byte buffers give the same text.
  platform::SetProgramFolder("/opt/行情");
  const struct {
    std::size_t size;
    const char* folder;
  } cases[] = {{64, "/opt/行情"}, {9, "/opt/行"}, {8, "/opt/行"}, {7, "/opt/"}, {1, ""}};
  for (const auto& test : cases) {
    char buffer[80];
    std::memset(buffer, 'z', sizeof buffer);
    // The return value is the length of the text written.
    EXPECT_EQ(client::GetModuleDirectory(buffer, test.size), std::strlen(test.folder)) << test.size;
    EXPECT_STREQ(buffer, test.folder);
    // The byte just past the given size must still be the fill byte.
    EXPECT_EQ(buffer[test.size], 'z') << "nothing written past the buffer";
  }
  char untouched = 'z';
  // A zero size writes nothing, and a null buffer gives 0.
  EXPECT_EQ(client::GetModuleDirectory(&untouched, 0), 0u);
  EXPECT_EQ(untouched, 'z');
  EXPECT_EQ(client::GetModuleDirectory(nullptr, 64), 0u);
  // The program folder is reset so later tests do not see this one.
  platform::SetProgramFolder("");
}

}  // namespace
