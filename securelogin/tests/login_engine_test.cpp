// The log-in flow against the loopback back end and the test plug-in.
#include "login_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "middleware/Halvost.h"
#include "middleware/test_server.h"
#include "platform/separated_fields.h"
#include "securelogin/testing/engine_folder.h"
#include "securelogin/testing/fake_back_end.h"

namespace {

using gatelin_test::BackEndOptions;
using gatelin_test::EngineFolder;
using gatelin_test::FakeBackEnd;
using gatelin_test::kSecret;

// The engine tags its log lines with this connection id as "CID=5", so the log searches below only
// match while the value stays 5.
constexpr int kConnection = 5;
// The host's own request: field 7 the customer, field 8 the password.
constexpr const char* kRequest = "R|00-11-22-33-44-55|1|5001|0|0|80001234|pw8888|";
// Policy numbers passed to Login: in the tests, policy 1 leads to the one-round password exchange
// and policy 2 to the two-round certificate handshake.
constexpr int kPasswordPolicy = 1;
constexpr int kCertificatePolicy = 2;

// Global because CaptureLog is handed to the engine as a plain function pointer with no context to
// carry a vector. The fixture clears it, so each test reads only its own lines.
std::vector<std::string> logLines;

// Field n of a request, an answer or a list inside a field, as it stands;
// empty when it is missing.
std::string Field(std::string_view text, int n, char separator = platform::kFieldSeparator) {
  // A missing field becomes an empty view through value_or, so tests can compare an absent field
  // with "" instead of handling an empty optional.
  return std::string(platform::FindField(text, n, separator, platform::LastField::kOpen).value_or(std::string_view()));
}

// Records every line the engine logs, in order, for LogText to search.
int CaptureLog(const char* text) {
  logLines.emplace_back(text);
  return 1;
}

class LoginEngineTest : public testing::Test {
 protected:
  // The engine is initialised before any Login or ReLogin. Function 1 is answered with "Y|" so
  // that ConnectionOpen's probe gets a reply while the connection is up.
  LoginEngineTest() {
    logLines.clear();
    engine.InitInstance(CaptureLog, folder.Path());
    server.Answer(1, "Y|");
  }
  // Closes connection 5 so the next test starts without it. The result is ignored because the
  // engine may already have closed it.
  ~LoginEngineTest() override { HalvostClose(kConnection); }

  void StartBackEnd(BackEndOptions options) {
    // Built per test because each test picks its own options; an earlier back end in the pointer
    // is destroyed and replaced.
    backEnd = std::make_unique<FakeBackEnd>(server, gatelin_test::DataFolder(), std::move(options));
  }

  int Login(int policy, const std::string& secret = kSecret, const std::string& request = kRequest) {
    // Set again on every call because ExpectFreshLoginRefused and some tests point host.a at a
    // record of their own.
    host.a = reinterpret_cast<HalvostParam>(&record);
    return engine.Login(kConnection, host, request.c_str(), secret.c_str(), policy, reply, sizeof reply);
  }

  int ReLogin(const std::string& request = kRequest) {
    // Reuses host.a from the last Login, so it targets whatever back end that log-in used.
    return engine.ReLogin(host.a, request.c_str(), reply, sizeof reply, host.e, host.f);
  }

  // A log-in through a fresh engine over `engineFolder` against a back end of
  // its own fails with `expected`, and the engine closed the connection.
  void ExpectFreshLoginRefused(const EngineFolder& engineFolder, BackEndOptions options, const std::string& expected,
                               const std::string& label) {
    // The server, back end and engine are all local, so a refused case leaves no session, file or
    // connection state behind for the next case or for the fixture's own engine.
    halvost::TestServer backEndServer;
    FakeBackEnd backEndOfCase(backEndServer, gatelin_test::DataFolder(), std::move(options));
    gatelin::LoginEngine loginEngine;
    loginEngine.InitInstance(CaptureLog, engineFolder.Path());
    HalvostConnectRecord where = backEndServer.ConnectRecord();
    // This points at the local record only for the duration of this call.
    host.a = reinterpret_cast<HalvostParam>(&where);
    EXPECT_EQ(loginEngine.Login(kConnection, host, kRequest, kSecret, kCertificatePolicy, reply, sizeof reply),
              GTN_FAILED)
        << label;
    EXPECT_STREQ(reply, expected.c_str()) << label;
    EXPECT_EQ(HalvostClose(kConnection), kHalvostNotConnected) << label << ": the engine closed it";
  }

  // The requests the back end received for a function, in order.
  std::vector<std::string> Requests(int function) const {
    // Frames of kind 1 are the requests. The function number tells them apart: 5001 is the log-in,
    // 5492 the certificate upload, 5493 the download request and 0 its continuations.
    std::vector<std::string> texts;
    for (const auto& frame : server.Received()) {
      if (frame.kind == 1 && frame.function == function) texts.push_back(frame.text);
    }
    return texts;
  }

  std::vector<std::string> SessionTexts() const {
    std::vector<std::string> texts;
    for (const auto& frame : server.Received()) {
      // Kind 4 frames carry the session texts the engine handed to the middleware.
      if (frame.kind == 4) texts.push_back(frame.text);
    }
    return texts;
  }

  bool ConnectionOpen() {
    char answer[16];
    // Only kHalvostNotConnected counts as closed; a timeout or any other error still reports the
    // connection as open.
    return HalvostCall(kConnection, 1, "R|", answer, sizeof answer, nullptr, 10000) != kHalvostNotConnected;
  }

  std::string LogText() const {
    std::string text;
    // Joined with newlines so one find covers all lines and a failure message prints them
    // readably.
    for (const auto& line : logLines) text += line + "\n";
    return text;
  }

  // The engine folder holds the TESTCA and NOSIGN suppliers.
  EngineFolder folder{{"TESTCA", "NOSIGN"}};
  halvost::TestServer server;
  // This is a copy, so a test may change it (for example its port) before calling Login.
  HalvostConnectRecord record = server.ConnectRecord();
  gatelin::HostParams host{0, 5001, 0, 0, 0, 10000};
  gatelin::LoginEngine engine;
  std::unique_ptr<FakeBackEnd> backEnd;
  // Zeroed so a test that fails before the engine writes prints an empty reply.
  char reply[2048] = {};
};

// ---------------------------------------------------------------------------
// Password log-in (kind 1)

TEST_F(LoginEngineTest, PasswordLogInSendsOneRoundAndTheRelogInOneMore) {
  // Kind 1 is the password log-in: one request per log-in and no challenge.
  StartBackEnd({.kind = 1});
  ASSERT_EQ(Login(kPasswordPolicy, "pass1"), GTN_LOGGED_IN) << reply;
  auto requests = Requests(5001);
  ASSERT_EQ(requests.size(), 1u);
  const std::string& first = requests[0];
  EXPECT_EQ(Field(first, 8), "pw8888");
  EXPECT_EQ(Field(first, 12), "3");
  // Field 15 is 2 here, the same value the certificate handshake uses in its second round;
  // relog-ins send 9.
  EXPECT_EQ(Field(first, 15), "2");
  EXPECT_EQ(Field(first, 16), "1");
  EXPECT_EQ(Field(first, 19), "pass1");
  EXPECT_EQ(Field(first, 20), "1");
  EXPECT_EQ(Field(first, 22), "TESTCA");

  ASSERT_EQ(ReLogin(), GTN_LOGGED_IN) << reply;
  requests = Requests(5001);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Field(requests[1], 15), "9");
  EXPECT_EQ(Field(requests[1], 19), "pass1");
  // The relog-in sends the password again in field 19 and returns, in field 23, the token from the
  // back end's first answer.
  EXPECT_EQ(Field(requests[1], 23), "K1TOKEN");
}

TEST_F(LoginEngineTest, TheLogShowsNeitherThePasswordNorTheSecret) {
  StartBackEnd({.kind = 1});
  ASSERT_EQ(Login(kPasswordPolicy, "pass1"), GTN_LOGGED_IN);
  const std::string log = LogText();
  EXPECT_EQ(log.find("pass1"), std::string::npos) << log;
  EXPECT_EQ(log.find("pw8888"), std::string::npos) << log;
  // The request is logged with field 8 masked by asterisks; the tag "5001-2" pairs the function
  // number with field 15.
  EXPECT_NE(log.find("[GTN][5001-2]请求(CID=5):R|00-11-22-33-44-55|1|5001|0|0|80001234|******|"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[GTN][5001-2]应答(CID=5):A|"), std::string::npos) << log;
}

TEST_F(LoginEngineTest, ARefusedLogInClosesTheConnection) {
  StartBackEnd({.kind = 1});
  EXPECT_EQ(Login(kPasswordPolicy, "wrong"), GTN_REFUSED);
  EXPECT_EQ(Field(reply, 7), "密码错误") << "the server's answer is the host's to read";
  // A refusal closes the connection but leaves the back end's answer in the reply.
  EXPECT_FALSE(ConnectionOpen());
}

TEST_F(LoginEngineTest, ACommunicationErrorLeavesTheMiddlewaresTextInTheReply) {
  StartBackEnd({.kind = 1});
  // Port 0 cannot be connected to, so the failure comes from the middleware before any request is
  // sent.
  record.servers[0].port = 0;  // nowhere to connect
  EXPECT_EQ(Login(kPasswordPolicy, "pass1"), GTN_COMMUNICATION_ERROR);
  EXPECT_STREQ(reply, "连接服务器失败");
  EXPECT_NE(LogText().find("[GTN][5001-2]通讯错误(CID=5):连接服务器失败"), std::string::npos);
}

TEST_F(LoginEngineTest, TheReplyBufferBoundsWhatTheMiddlewareWrites) {
  StartBackEnd({.kind = 1});
  char small[17];
  // 17 bytes but only 16 offered: the 17th byte stays '#' unless something writes past the size
  // given.
  std::memset(small, '#', sizeof small);
  host.a = reinterpret_cast<HalvostParam>(&record);
  EXPECT_EQ(engine.Login(kConnection, host, kRequest, "pass1", kPasswordPolicy, small, 16), GTN_COMMUNICATION_ERROR);
  EXPECT_STREQ(small, "应答超过缓冲区") << "the error text cut on a character within the size";
  EXPECT_EQ(small[16], '#');
}

TEST_F(LoginEngineTest, ATextBeyondWhatTheMiddlewareAcceptsFailsInsteadOfBeingCut) {
  StartBackEnd({.kind = 1});
  std::string request = kRequest;
  // Field 31 alone is as long as the middleware's maximum, so the whole request exceeds it. The
  // engine must fail without sending, which is why no 5001 request appears.
  platform::SetField(request, 31, std::string(kHalvostMaxRequestLength, 'x'));
  EXPECT_EQ(Login(kPasswordPolicy, "pass1", request), GTN_COMMUNICATION_ERROR);
  EXPECT_STREQ(reply, "请求超过允许长度");
  EXPECT_TRUE(Requests(5001).empty());
}

// ---------------------------------------------------------------------------
// Certificate log-in (kind 2)

TEST_F(LoginEngineTest, CertificateLogInSignsTheChallengeAndRelogsInShort) {
  // Default options give the certificate handshake: round 1 carries a challenge, round 2 the
  // signature.
  StartBackEnd({});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  auto requests = Requests(5001);
  ASSERT_EQ(requests.size(), 2u);
  const std::string& first = requests[0];
  EXPECT_EQ(Field(first, 15), "1");
  EXPECT_EQ(Field(first, 8), "") << "the password stays home in round 1";
  // 8 bytes make three base64 groups (the last one padded), and 3 × 4 = 12 characters.
  EXPECT_EQ(Field(first, 17).size(), 12u) << "base64 of 8 random bytes";
  EXPECT_EQ(Field(first, 18), "2002") << "the client certificate's detail";
  const std::string& second = requests[1];
  EXPECT_EQ(Field(second, 15), "2");
  EXPECT_EQ(Field(second, 8), "pw8888");
  EXPECT_EQ(Field(second, 17), "");
  EXPECT_EQ(Field(second, 18), "");
  const std::string field19 = Field(second, 19);
  // Field 19 is '#'-separated; only its first part varies, and the rest of round 2's field is
  // "##2##".
  EXPECT_EQ(field19.substr(field19.find('#')), "##2##");
  EXPECT_EQ(Field(second, 20), "1");
  EXPECT_EQ(Field(second, 23), "P01,8194,,#T1#T2");

  ASSERT_EQ(ReLogin(), GTN_LOGGED_IN) << reply;
  requests = Requests(5001);
  ASSERT_EQ(requests.size(), 3u) << "the same customer relogs in with one round";
  EXPECT_EQ(Field(requests[2], 15), "9");
  // The relog-in keeps the first part of field 19 but sends the rest as "#2##", in a single round.
  EXPECT_EQ(Field(requests[2], 19), field19.substr(0, field19.find('#')) + "#2##");
  EXPECT_EQ(Field(requests[2], 23), "P01,8194,,#T1#T2");

  std::string otherCustomer = kRequest;
  platform::SetField(otherCustomer, 7, "80009999");
  // A different customer in field 7 cannot reuse the session: requests grow from 3 to 5, and the
  // first of the two new ones is step 1 again.
  ASSERT_EQ(ReLogin(otherCustomer), GTN_LOGGED_IN) << reply;
  requests = Requests(5001);
  ASSERT_EQ(requests.size(), 5u) << "another customer goes through the whole handshake";
  EXPECT_EQ(Field(requests[3], 15), "1");
}

TEST_F(LoginEngineTest, EnvelopeModeTwoSendsThePasswordSealedAndChecksTheEcho) {
  // In envelope mode 2, field 8 stays empty and the back end recovers the password from the
  // envelope.
  StartBackEnd({.envelopeMode = 2});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  const auto requests = Requests(5001);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(Field(requests[1], 8), "") << "the password travels only in the envelope";
  EXPECT_EQ(backEnd->EnvelopedPassword(), "pw8888");
  ASSERT_TRUE(ConnectionOpen());  // a round trip after the session text
  EXPECT_EQ(SessionTexts(), std::vector<std::string>{"SESSION2"}) << "the reply hook's text reached the middleware";

  ASSERT_EQ(ReLogin(), GTN_LOGGED_IN) << reply;
  const auto relogin = Requests(5001).back();
  EXPECT_EQ(Field(relogin, 8), "");
  const std::string signedField = Field(requests[1], 19);
  // The relog-in rebuilds field 19 from the first and fourth '#'-parts of round 2's field, with 2
  // in between.
  EXPECT_EQ(Field(relogin, 19), Field(signedField, 1, '#') + "#2#" + Field(signedField, 4, '#') + "#");
  ASSERT_TRUE(ConnectionOpen());
  EXPECT_EQ(SessionTexts().back(), "SESSION9");
}

TEST_F(LoginEngineTest, ServerSideChecksFailWithTheirMessages) {
  struct Case {
    const char* name;
    BackEndOptions options;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"wrong echo", {.envelopeMode = 2, .echoWrongChallenge = true}, "验证码不匹配:"},
      {"bad server signature", {.signRandomWrongly = true}, "服务端签名不正确:验签失败"},
      {"bad random echo", {.randomEcho = true, .signRandomWrongly = true}, "(BNM)验证服务端签名不正确:"},
      {"revoked client certificate", {.clientSerial = "-1"}, "服务器端无该客户证书或已失效:"},
  };
  for (const Case& c : cases) {
    // A folder with only TESTCA, fresh for each case, so no case reuses another's files.
    EngineFolder fresh{{"TESTCA"}};
    ExpectFreshLoginRefused(fresh, c.options, c.expected, c.name);
  }
}

TEST_F(LoginEngineTest, TheRandomEchoProvesAServerWithoutCertificate) {
  // With the random echo, the server proves itself without a server certificate check failing the
  // log-in.
  StartBackEnd({.randomEcho = true});
  EXPECT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
}

TEST_F(LoginEngineTest, ModeZeroNeedsNoSignature) {
  StartBackEnd({.envelopeMode = 0, .randomEcho = true});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  const std::string second = Requests(5001).back();
  // Mode 0 sends 0 in fields 19 and 20 and -1 in field 23 instead of a signature and token.
  EXPECT_EQ(Field(second, 19), "0");
  EXPECT_EQ(Field(second, 20), "0");
  EXPECT_EQ(Field(second, 23), "-1");
}

TEST_F(LoginEngineTest, AnUnknownClientCertificateIsUploadedInChunks) {
  // Serial "0" means the back end does not know the client certificate, so the engine uploads it
  // with function 5492.
  StartBackEnd({.clientSerial = "0"});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  const auto uploads = Requests(5492);
  const std::string certificate = backEnd->UploadedCertificate();
  // Chunks of 128 bytes, rounded up: a 300-byte certificate gives (300 + 127) / 128 = 3 uploads,
  // and the last one holds 44 bytes.
  const std::size_t chunks = (certificate.size() + 127) / 128;
  ASSERT_EQ(uploads.size(), chunks);
  for (std::size_t i = 0; i < chunks; ++i) {
    EXPECT_EQ(Field(uploads[i], 4), "5492");
    EXPECT_EQ(Field(uploads[i], 8), "pw8888") << "fields 1 to 8 come from the log-in request";
    EXPECT_EQ(Field(uploads[i], 9), "1");
    EXPECT_EQ(Field(uploads[i], 10), "TESTCA");
    EXPECT_EQ(Field(uploads[i], 11), std::to_string(chunks));
    EXPECT_EQ(Field(uploads[i], 12), std::to_string(i + 1));
    EXPECT_EQ(Field(uploads[i], 13), certificate.substr(i * 128, 128));
  }
  EXPECT_TRUE(backEnd->HasClientCertificate());
  EXPECT_NE(LogText().find("[GTN][5492]请求(CID=5):R|00-11-22-33-44-55|1|5492|0|0|80001234|******|"),
            std::string::npos);
  // Once uploaded, field 23 carries the detail in the third comma position instead of a serial in
  // the second.
  EXPECT_EQ(Field(Requests(5001).back(), 23), "P01,,2002,#T1#T2") << "without serial: the detail";
}

TEST_F(LoginEngineTest, AMissingServerCertificateIsDownloadedAndStored) {
  // With no server certificate stored, the engine asks for one with 5493 and then reads the
  // packets through function-0 continuations.
  folder.RemoveServerCertificate("TESTCA");
  StartBackEnd({});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  EXPECT_EQ(Requests(5493).size(), 1u);
  EXPECT_GE(Requests(0).size(), 2u);
  // The first continuation's field 4 is the function number, 0.
  EXPECT_EQ(Field(Requests(0)[0], 4), "0");
  EXPECT_TRUE(std::filesystem::exists(folder.SupplierFolder("TESTCA") + "/server.crt"));
}

TEST_F(LoginEngineTest, TheDownloadIsRefusedOrBounded) {
  struct Case {
    const char* name;
    BackEndOptions options;
    std::string expected;
    std::size_t continuations;
  };
  const std::vector<Case> cases{
      {"download not offered", {.field35Tail = ",0"}, "客户端无服务器证书或已失效:无服务器证书", 0},
      {"absurd packet count", {.downloadPackets = "999999"}, "下载证书失败:", 0},
      {"certificate too long", {.downloadPackets = "3", .downloadFiller = std::string(1000, 'A')}, "下载证书失败:", 3},
      {"too few packets", {.downloadPackets = "1"}, "下载证书失败:证书格式错误", 1},
  };
  for (const Case& c : cases) {
    EngineFolder fresh{{"TESTCA"}};
    fresh.RemoveServerCertificate("TESTCA");
    halvost::TestServer backEndServer;
    FakeBackEnd failing(backEndServer, gatelin_test::DataFolder(), c.options);
    gatelin::LoginEngine loginEngine;
    loginEngine.InitInstance(CaptureLog, fresh.Path());
    HalvostConnectRecord where = backEndServer.ConnectRecord();
    host.a = reinterpret_cast<HalvostParam>(&where);
    EXPECT_EQ(loginEngine.Login(kConnection, host, kRequest, kSecret, kCertificatePolicy, reply, sizeof reply),
              GTN_FAILED)
        << c.name;
    EXPECT_STREQ(reply, c.expected.c_str()) << c.name;
    std::size_t continuations = 0;
    // Counts function-0 frames of every kind, which gives how many continuations the engine sent
    // before giving up.
    for (const auto& frame : backEndServer.Received()) continuations += frame.function == 0 ? 1 : 0;
    EXPECT_EQ(continuations, c.continuations) << c.name;
  }
}

TEST_F(LoginEngineTest, PluginFailuresGiveTheStepsMessageWithThePluginsText) {
  struct Case {
    const char* failing;
    BackEndOptions options;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"GetcustCertDetail", {}, "调用认证厂商功能失败:GetcustCertDetail测试失败"},
      {"SignData", {}, "签名失败:SignData测试失败"},
      {"SignData:overlong", {}, "签名失败:"},
      {"Envelope", {.envelopeMode = 2}, "组成数字信封失败:Envelope测试失败"},
      {"UpTransCertificate", {.clientSerial = "0"}, "上传证书失败:UpTransCertificate测试失败"},
  };
  for (const Case& c : cases) {
    EngineFolder fresh{{"TESTCA"}};
    // Makes the named plug-in function fail; "SignData:overlong" makes it return a result that is
    // too long rather than an error text, so the reply ends after the colon.
    fresh.FailInPlugin("TESTCA", c.failing);
    ExpectFreshLoginRefused(fresh, c.options, c.expected, c.failing);
  }
}

TEST_F(LoginEngineTest, APluginThatCannotBeMadeCurrentFailsBeforeAnyRound) {
  StartBackEnd({});
  // Policy 3 is served by a plug-in the engine cannot load SignData from, so it fails before any
  // 5001 request.
  EXPECT_EQ(Login(3), GTN_FAILED);
  EXPECT_STREQ(reply, "加载接口<SignData>失败:");
  EXPECT_TRUE(Requests(5001).empty());
  EXPECT_NE(LogText().find("[GTN]加载接口<SignData>失败:"), std::string::npos);
}

TEST_F(LoginEngineTest, AnUnknownKindFailsAndClosesTheConnection) {
  StartBackEnd({});
  char answer[16];
  // Opens connection 5 through the middleware first, so the test can check that the engine closed
  // it.
  ASSERT_EQ(HalvostLoginCall(kConnection, reinterpret_cast<HalvostParam>(&record), 1, 0, 0, "R|", answer, sizeof answer,
                             0, 0),
            kHalvostOk);
  EXPECT_EQ(Login(7), GTN_FAILED);
  EXPECT_STREQ(reply, "未知类型的安全登录方式:");
  EXPECT_FALSE(ConnectionOpen());
}

TEST_F(LoginEngineTest, ARelogInWithoutEarlierLogInFailsAndClosesNothing) {
  // Both connections are opened so the test can show that a failed relog-in closes neither of
  // them.
  for (int connection : {0, kConnection}) {
    char answer[16];
    ASSERT_EQ(HalvostLoginCall(connection, reinterpret_cast<HalvostParam>(&record), 1, 0, 0, "R|", answer,
                               sizeof answer, 0, 0),
              kHalvostOk);
  }
  EXPECT_EQ(ReLogin(), GTN_FAILED);
  EXPECT_STREQ(reply, "未知类型的安全登录方式:");
  EXPECT_TRUE(ConnectionOpen());
  char answer[16];
  EXPECT_EQ(HalvostCall(0, 1, "R|", answer, sizeof answer, nullptr, 10000), kHalvostOk);
  // The fixture's destructor closes only connection 5, so connection 0 is closed here.
  HalvostClose(0);
}

TEST_F(LoginEngineTest, ALogInWithAnotherSecretOpensAFreshSession) {
  StartBackEnd({});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  // The same engine and customer with a wrong secret must fail in the plug-in, which shows that
  // the session opened with the right secret is not reused.
  EXPECT_EQ(Login(kCertificatePolicy, "wrong"), GTN_FAILED);
  EXPECT_STREQ(reply, "调用认证厂商功能失败:私钥密码错误") << "the loaded session of the right secret is not reused";
}

TEST_F(LoginEngineTest, ARelogInAfterExitLoadsThePluginAgain) {
  StartBackEnd({});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  // After ExitInstance the relog-in must load the plug-in again from the saved state rather than
  // fail.
  engine.ExitInstance();
  EXPECT_EQ(ReLogin(), GTN_LOGGED_IN) << reply;
}

TEST_F(LoginEngineTest, ASignatureThatWouldOverflowTheRequestFailsTheStep) {
  StartBackEnd({});
  // Round 1 still fits; the signature of step 6 does not.
  std::string request = kRequest;
  // 3900 bytes fit in round 1, but adding step 6's signature makes round 2 too long, so only one
  // 5001 request goes out.
  platform::SetField(request, 31, std::string(3900, 'x'));
  EXPECT_EQ(Login(kCertificatePolicy, kSecret, request), GTN_FAILED);
  EXPECT_STREQ(reply, "签名失败:");
  EXPECT_EQ(Requests(5001).size(), 1u);
}

TEST_F(LoginEngineTest, TheReplyHookWritesNoMoreThanTheMiddlewareOffers) {
  StartBackEnd({.envelopeMode = 2});
  ASSERT_EQ(Login(kCertificatePolicy), GTN_LOGGED_IN) << reply;
  const auto clientCertificate = gtn_test::ReadCertificate(gatelin_test::DataFolder() + "/client.crt");
  gtn_test::KeyPtr clientKey(X509_get_pubkey(clientCertificate.get()));
  // Field 32 holds "SESSION9" sealed with the client certificate's public key, as the back end
  // would send it.
  const std::string answer = gatelin_test::Answer(true, {{32, *gtn_test::Seal(clientKey.get(), "SESSION9")}});
  std::string relogin = kRequest;
  // Field 15 set to 9 makes the hook treat the request as a relog-in.
  platform::SetField(relogin, 15, "9");
  char out[16];
  std::memset(out, '#', sizeof out);
  // Size 8 leaves no room for the 8 characters and the terminator: the hook returns 0, writes only
  // an empty string, and out[8] stays '#'.
  EXPECT_EQ(engine.OnReply(kConnection, relogin.c_str(), answer.c_str(), out, 8), 0);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[8], '#');
  // Size 9 fits the text and its terminator, and the return value is the text's length, 8.
  EXPECT_EQ(engine.OnReply(kConnection, relogin.c_str(), answer.c_str(), out, 9), 8);
  EXPECT_STREQ(out, "SESSION9");
  EXPECT_EQ(engine.OnReply(kConnection + 1, relogin.c_str(), answer.c_str(), out, 9), 0) << "another connection";
}

}  // namespace
