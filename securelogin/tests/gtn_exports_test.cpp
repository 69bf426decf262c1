// The engine as a host uses it: the exports of the real library, with the
// settings and test plug-ins in "GTNdll" beside this program.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "middleware/Halvost.h"
#include "middleware/test_server.h"
#include "platform/files.h"
#include "platform/separated_fields.h"
#include "securelogin/bnGatelin.h"
#include "securelogin/testing/engine_folder.h"
#include "securelogin/testing/fake_back_end.h"

namespace {

using gatelin_test::BackEndOptions;
using gatelin_test::FakeBackEnd;

// The connection id that every single-threaded test logs in on and that the fixture's destructor
// closes.
constexpr int kConnection = 8;
constexpr const char* kRequest = "R|00-11-22-33-44-55|1|5001|0|0|80001234|pw8888|";

// HostLog appends to this global, so the fixture clears it before registering the function.
std::vector<std::string> logLines;

int HostLog(const char* text) {
  logLines.emplace_back(text);
  // The distinct value 42 shows GTN_ExitInstance passing the log function's result back.
  return 42;
}

class GtnExportsTest : public testing::Test {
 protected:
  GtnExportsTest() {
    logLines.clear();
    EXPECT_EQ(GTN_InitInstance(HostLog), 1);
  }
  // Like a host that never calls GTN_ExitInstance, each test ends its
  // process with the plug-in loaded: the engine must not call into it then.
  ~GtnExportsTest() override { HalvostClose(kConnection); }

  int Login(int policy, const char* secret) {
    // Each log-in sends the fixed kRequest into the fixture's reply buffer; the policy chooses the
    // supplier.
    return GTN_Login(kConnection, Record(), 5001, 0, 0, kRequest, secret, policy, reply, sizeof reply, 0, 10000);
  }
  // The log-in requests the server received, as they came.
  std::vector<std::string> LoginRequests() const {
    std::vector<std::string> texts;
    for (const auto& frame : server.Received()) {
      if (frame.kind == 1 && frame.function == 5001) texts.push_back(frame.text);
    }
    return texts;
  }
  int ReLogin() { return GTN_ReLogin(Record(), kRequest, reply, sizeof reply, 0, 10000); }
  // The host parameter is the address of record, so a change to record.servers steers the next
  // call.
  GtnHostParam Record() const { return reinterpret_cast<GtnHostParam>(&record); }

  halvost::TestServer server;
  // record is declared after server, so server is already constructed when ConnectRecord runs.
  HalvostConnectRecord record = server.ConnectRecord();
  char reply[2048] = {};
};

TEST_F(GtnExportsTest, InitLogsTheVersionAndExitReturnsTheLogsResult) {
  EXPECT_EQ(logLines, (std::vector<std::string>{"[GTN]version:1.0.2011.0302", "[GTN]InitInstance..."}));
  EXPECT_EQ(GTN_ExitInstance(), 42);
  EXPECT_EQ(logLines.back(), "[GTN]ExitInstance...");

  char version[32];
  // The call returns its buffer; a size of 4 keeps three characters and the terminator.
  EXPECT_EQ(GTN_GetDllVersion(version, sizeof version), version);
  EXPECT_STREQ(version, "1.0.2011.0302");
  EXPECT_STREQ(GTN_GetDllVersion(version, 4), "1.0");
}

TEST_F(GtnExportsTest, WithoutALogFunctionLinesGoToTheDailyLogBesideTheSettings) {
  // Initializing again without a log function sends the lines to a file named after the local date
  // in GTNdll.
  ASSERT_EQ(GTN_InitInstance(nullptr), 1);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[32];
  std::strftime(name, sizeof name, "/GTNdll/GTN%Y%m%d.txt", &local);
  std::ifstream file(platform::ProgramFolder() + name, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(file), {});
  EXPECT_NE(text.find("[GTN]version:1.0.2011.0302\n[GTN]InitInstance...\n"), std::string::npos) << name;
}

TEST_F(GtnExportsTest, ListsThePoliciesOfTheSettingsFile) {
  unsigned char list[GTN_POLICY_LIST_SIZE];
  ASSERT_EQ(GTN_GetGTNpolicyList(list), 1);
  EXPECT_EQ(list[0], 7);
  // The name is read at byte 8 of the second entry, the entries starting after 4 leading bytes.
  const char* name = reinterpret_cast<const char*>(list + 4 + GTN_POLICY_ENTRY_SIZE + 8);
  EXPECT_STREQ(name, "测试厂商证书认证");
}

TEST_F(GtnExportsTest, PasswordLogInAndRelogIn) {
  FakeBackEnd backEnd(server, gatelin_test::DataFolder(), {.kind = 1});
  EXPECT_EQ(Login(1, "pass1"), GTN_LOGGED_IN) << reply;
  EXPECT_EQ(ReLogin(), GTN_LOGGED_IN) << reply;
}

TEST_F(GtnExportsTest, CertificateLogInAndRelogIn) {
  FakeBackEnd backEnd(server, gatelin_test::DataFolder(), {});
  EXPECT_EQ(Login(2, "123456"), GTN_LOGGED_IN) << reply;
  EXPECT_EQ(ReLogin(), GTN_LOGGED_IN) << reply;

  char error[256];
  EXPECT_EQ(GTN_ChangeSEpassword(2, "123456", "654321", error, sizeof error), 0);
  // After the certificate log-in, policy 2's plug-in is still current, so a change of its password
  // is refused.
  EXPECT_STREQ(error, "证书已加载，不能修改私钥密码，请在登录前修改密码。");
}

TEST_F(GtnExportsTest, ResultCodesOfRefusalCommunicationErrorAndPluginFailure) {
  FakeBackEnd backEnd(server, gatelin_test::DataFolder(), {.kind = 1});
  EXPECT_EQ(Login(1, "wrong"), GTN_REFUSED);

  // Policy 3's test plug-in fails to bind at SignData, and the reply carries that binding failure.
  EXPECT_EQ(Login(3, "123456"), GTN_FAILED);
  EXPECT_STREQ(reply, "加载接口<SignData>失败:");

  // Port 0 makes the connection fail, which gives the communication error rather than a refusal.
  record.servers[0].port = 0;
  EXPECT_EQ(Login(1, "pass1"), GTN_COMMUNICATION_ERROR);
  EXPECT_STREQ(reply, "连接服务器失败");
}

// A "|" byte of a secret, also the second byte of a GBK character (億 is
// 0x83 0x7C), travels as 0x01: the server reads the secret whole, and no
// piece of it reaches the log.
TEST_F(GtnExportsTest, ASecretHoldingTheSeparatorByteReachesTheServerWholeAndNeverTheLog) {
  // pieces are the substrings that no log line may hold, including the separator-holding character
  // both as typed and as it travels.
  const struct {
    std::string secret;
    std::string sent;  // field 19 as it travels
    std::vector<std::string> pieces;
  } cases[] = {
      {"Qx7|Zw9", "Qx7\x01Zw9", {"Qx7", "Zw9"}},
      {"Kq億Vp", "Kq\x83\x01Vp", {"Kq", "Vp", "億", "\x83\x01"}},
  };
  std::unique_ptr<FakeBackEnd> backEnd;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secret);
    // Each case gets a back end that expects that case's secret as the kind 1 password.
    backEnd = std::make_unique<FakeBackEnd>(server, gatelin_test::DataFolder(),
                                            BackEndOptions{.kind = 1, .kind1Secret = c.secret});
    logLines.clear();
    const std::size_t before = LoginRequests().size();
    EXPECT_EQ(Login(1, c.secret.c_str()), GTN_LOGGED_IN) << reply;
    EXPECT_EQ(ReLogin(), GTN_LOGGED_IN) << reply;
    const auto requests = LoginRequests();
    // Exactly two new requests arrive: the log-in and the re-login.
    ASSERT_EQ(requests.size(), before + 2);
    for (std::size_t i = before; i < requests.size(); ++i) {
      const platform::SeparatedFields fields(requests[i]);
      EXPECT_EQ(fields.Raw(19), c.sent);
      // Field 20 still reading "1" shows that the travelling byte did not split field 19 in two.
      EXPECT_EQ(fields.Raw(20), "1") << "no field moved";
    }
    for (const std::string& line : logLines) {
      for (const std::string& piece : c.pieces) EXPECT_EQ(line.find(piece), std::string::npos) << line;
    }
  }
}

// Host threads that log in at once take their turns.
TEST_F(GtnExportsTest, SixteenThreadsLoggingInAtOnceAllLogIn) {
  FakeBackEnd backEnd(server, gatelin_test::DataFolder(), {});
  constexpr int kThreads = 16;
  // Connections 20 to 35 stay clear of kConnection.
  constexpr int kFirstConnection = 20;
  // The value 99 marks a thread that never stored its result.
  std::vector<int> results(kThreads, 99);
  std::vector<std::string> replies(kThreads);
  std::vector<std::thread> hosts;
  for (int i = 0; i < kThreads; ++i) {
    hosts.emplace_back([&, i] {
      char own[2048] = {};
      // Each thread uses its own connection and reply buffer, so the threads share only the engine
      // and the back end.
      results[i] =
          GTN_Login(kFirstConnection + i, Record(), 5001, 0, 0, kRequest, "123456", 2, own, sizeof own, 0, 10000);
      replies[i] = own;
    });
  }
  for (auto& thread : hosts) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(results[i], GTN_LOGGED_IN) << i << ": " << replies[i];
    HalvostClose(kFirstConnection + i);
  }
}

// The result and reply of each nested call, filled from inside the log function.
std::vector<std::pair<int, std::string>> nestedCalls;

// A host whose log function calls the engine back.
int NestingLog(const char* text) {
  // The nested calls are made only from log lines with this prefix, which the outer log-in writes
  // while it is still running.
  if (std::string_view(text).starts_with("[GTN][5001-2]请求")) {
    char nestedReply[128] = {};
    const int result =
        GTN_Login(kConnection, 0, 5001, 0, 0, kRequest, "pass1", 1, nestedReply, sizeof nestedReply, 0, 10000);
    nestedCalls.emplace_back(result, nestedReply);
    unsigned char list[GTN_POLICY_LIST_SIZE];
    // The policy list call is nested too, and is expected to return 0.
    nestedCalls.emplace_back(GTN_GetGTNpolicyList(list), "");
  }
  return 1;
}

TEST_F(GtnExportsTest, ACallFromInsideAnotherIsRefusedAtOnceAndTheOuterOneGoesOn) {
  FakeBackEnd backEnd(server, gatelin_test::DataFolder(), {.kind = 1});
  ASSERT_EQ(GTN_InitInstance(NestingLog), 1);
  nestedCalls.clear();
  EXPECT_EQ(Login(1, "pass1"), GTN_LOGGED_IN) << reply;
  EXPECT_EQ(nestedCalls, (std::vector<std::pair<int, std::string>>{
                             {GTN_FAILED, "不能在安全登录的回调函数中调用安全登录接口"}, {0, ""}}));
}

TEST_F(GtnExportsTest, APasswordChangeWithAWrongSecretChangesNothing) {
  char error[64];
  EXPECT_EQ(GTN_ChangeSEpassword(2, "wrong", "654321", error, sizeof error), 0);
  EXPECT_STREQ(error, "私钥密码错误");
  // Size 5 keeps the two expected characters and the terminator, with no partial third character.
  EXPECT_EQ(GTN_ChangeSEpassword(2, "wrong", "654321", error, 5), 0);
  EXPECT_STREQ(error, "私钥") << "cut on a character within the size";
}

}  // namespace
