/*
 * Tests the login model. CheckLoginInput rejects an input with one fault, naming the field to
 * focus. SubmitLogin trims the input, picks the gateway by its name from a TraderServerSettings
 * list and calls the injected login and log services. The random verification code and the
 * shuffled password keypad are tested here too. The SubmitLoginTest fixture stands in for the
 * services: it records every login request, answers with the refusal text the test sets, and
 * collects every log line.
 */
#include "shell/login_model.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

TEST(LoginChecks, EachFailureHasItsMessageAndFocus) {
  // One input with a single fault, the message that fault gives, and the field that should take
  // the focus.
  struct Case {
    shell::LoginInput input;
    const char* message;
    shell::LoginField focus;
  };
  const Case cases[] = {
      {{" \t ", "111111", "1234", "模拟", ""}, "账号不能为空", shell::LoginField::kCustomerNo},
      {{"10001", "\t", "1234", "模拟", ""}, "密码不能为空", shell::LoginField::kPassword},
      {{"10001", "111111", "", "模拟", ""}, "请输入校验码", shell::LoginField::kCode},
      {{"10001", "111111", " 1234", "模拟", ""}, "校验码输入错误，请重新输入。", shell::LoginField::kCode},
      {{"10001", "111111", "1234 ", "模拟", ""}, "校验码输入错误，请重新输入。", shell::LoginField::kCode},
      {{"10001", "111111", "1234", "", ""}, "请先设置网关！", shell::LoginField::kGateway},
  };
  // The code to match is always "1234". A code of " 1234" or "1234 " fails as a wrong code rather
  // than being trimmed. An account or password of only spaces and tabs counts as empty.
  for (const Case& c : cases) {
    // The case is copied because CheckLoginInput takes the input by non-const reference.
    shell::LoginInput input = c.input;
    const shell::LoginCheck check = shell::CheckLoginInput(input, "1234");
    EXPECT_FALSE(check.passed) << c.message;
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.focus, c.focus) << c.message;
  }
}

// Two gateways with the same address and port, differing only in name, so the name alone decides
// which index is chosen.
class SubmitLoginTest : public ::testing::Test {
 protected:
  SubmitLoginTest() {
    shell::TraderServerRecord a, b;
    shell::trader_server::SetName(a, "主站");
    shell::trader_server::SetName(b, "模拟");
    for (shell::TraderServerRecord* gateway : {&a, &b}) {
      gateway->SetAddress("127.0.0.1");
      gateway->SetPort(7001);
    }
    servers.gateways = {a, b};
    services.gatewayFile = "/x/Configs.ini";
    // Records the request and reports success only while refusal is empty. A test refuses the
    // login by setting refusal, and that text comes back as the result's message.
    services.login = [this](std::string& message, const client::LoginRequest& request) {
      requests.push_back(request);
      message = refusal;
      return refusal.empty();
    };
    services.log = [this](int, const std::string& text) { log.push_back(text); };
  }

  shell::TraderServerSettings servers;
  shell::LoginServices services;
  std::vector<client::LoginRequest> requests;
  std::vector<std::string> log;
  std::string refusal;
};

TEST_F(SubmitLoginTest, TheTrimmedInputLogsInAsATradingCustomerThroughTheChosenGateway) {
  // The account and password carry spaces and tabs at both ends, so the request proves they are
  // trimmed before sending. The code "5678" matches the expected code exactly.
  const shell::LoginResult result =
      shell::SubmitLogin({" 10001\t", " 111111 ", "5678", "模拟", "交易角色"}, "5678", servers, services);
  EXPECT_EQ(result.outcome, shell::LoginOutcome::kLoggedIn);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].customerNo, "10001");
  EXPECT_EQ(requests[0].password, "111111");
  // The role text "交易角色" is sent as role 2.
  EXPECT_EQ(requests[0].role, 2);
  // SubmitLogin stores the chosen gateway's index back into servers: "模拟" is the second entry, so
  // the index is 1.
  EXPECT_EQ(servers.selected, 1);
  EXPECT_EQ(log, std::vector<std::string>{"交易角色登录。"});
}

// The role chosen is the role sent: a management customer logs in as one.
TEST_F(SubmitLoginTest, TheChosenRoleIsTheRoleSent) {
  // The cases are role text, the role number expected and the log line expected. An empty role
  // text falls back to role 2 and logs as that role.
  for (const auto& [roleText, role, logLine] :
       {std::tuple{"管理角色", 1, "管理角色登录。"}, std::tuple{"交易角色", 2, "交易角色登录。"},
        std::tuple{"", 2, "交易角色登录。"}}) {
    // The fixture's recorders persist across iterations, so they are emptied to check each case
    // alone.
    requests.clear();
    log.clear();
    const shell::LoginResult result =
        shell::SubmitLogin({"90001", "999999", "5678", "模拟", roleText}, "5678", servers, services);
    EXPECT_EQ(result.outcome, shell::LoginOutcome::kLoggedIn);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].role, role) << roleText;
    EXPECT_EQ(log, std::vector<std::string>{logLine});
  }
}

TEST_F(SubmitLoginTest, AnUnknownGatewaySaysSoAndARefusalFocusesTheCustomer) {
  // "别处" matches no gateway name. The result is kUnknownGateway and focuses the gateway, and the
  // login service is never called.
  const shell::LoginResult unknown = shell::SubmitLogin({"10001", "1", "5678", "别处", ""}, "5678", servers, services);
  EXPECT_EQ(unknown.outcome, shell::LoginOutcome::kUnknownGateway);
  EXPECT_EQ(unknown.message, "网关“别处”不在网关列表中，请先设置网关！");
  EXPECT_EQ(unknown.focus, shell::LoginField::kGateway);
  EXPECT_TRUE(requests.empty());
  // From here on the fake login service refuses, returning this text as its message.
  refusal = "[-1]密码错误";
  const shell::LoginResult result = shell::SubmitLogin({"10001", "1", "5678", "主站", ""}, "5678", servers, services);
  EXPECT_EQ(result.outcome, shell::LoginOutcome::kRefused);
  EXPECT_EQ(result.message, "[-1]密码错误");
  // A refusal from the service focuses the account field, not the gateway.
  EXPECT_EQ(result.focus, shell::LoginField::kCustomerNo);
}

TEST(VerificationCode, AlwaysFourDigitsWithoutALeadingZero) {
  // A fixed seed makes the 500 draws the same on every run.
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    const std::string code = shell::MakeVerificationCode(random);
    ASSERT_EQ(code.size(), 4u);
    EXPECT_NE(code[0], '0');
    for (const char c : code) EXPECT_TRUE(c >= '0' && c <= '9');
  }
}

TEST(Keypad, EachOpeningShufflesEveryDigitOnceAndTheTextHoldsTenDigits) {
  std::mt19937 random(11);
  // The keypad holds a reference to the generator, and each Open reshuffles the digit layout.
  shell::KeypadModel keypad(random);
  std::set<std::array<int, 10>> orders;
  for (int i = 0; i < 5; ++i) {
    keypad.Open();
    // Ten distinct values in the ten-slot layout means each digit 0 to 9 appears exactly once.
    const std::set<int> digits(keypad.Digits().begin(), keypad.Digits().end());
    EXPECT_EQ(digits.size(), 10u);
    orders.insert(keypad.Digits());
  }
  // Five openings with one seed give more than one layout, so Open reshuffles rather than
  // repeating one order.
  EXPECT_GT(orders.size(), 1u);
  // Eleven presses, yet the text stops at ten characters.
  for (int i = 0; i < 11; ++i) keypad.PressButton(i % 10);
  EXPECT_EQ(keypad.Text().size(), 10u);
  // Button 0 types the digit the shuffled layout shows in slot 0, not the digit 0.
  EXPECT_EQ(keypad.Text()[0], static_cast<char>('0' + keypad.Digits()[0]));
  keypad.Backspace();
  EXPECT_EQ(keypad.Text().size(), 9u);
  keypad.Clear();
  // Backspace on an empty text leaves it empty.
  keypad.Backspace();
  EXPECT_TRUE(keypad.Text().empty());
}

// A keypad on an edit of eight characters (the password edits) stops at
// eight digits, so that what it holds is what the edit shows; a longer limit
// still stops at ten.
TEST(Keypad, TypesNoMoreDigitsThanItsEditTakes) {
  std::mt19937 random(3);
  // The cases are a limit and the digit count kept after twelve presses. A limit of 8 keeps 8, a
  // limit of 32767 is still capped at 10, and a limit of 0 keeps none.
  for (const auto& [limit, kept] : {std::pair<std::size_t, std::size_t>{8, 8}, {32767, 10}, {0, 0}}) {
    shell::KeypadModel keypad(random, limit);
    keypad.Open();
    for (int i = 0; i < 12; ++i) keypad.PressButton(i % 10);
    EXPECT_EQ(keypad.Text().size(), kept) << limit;
  }
}

// No gateway to choose because their file cannot be read: the message says
// what is wrong with which file rather than asking for a gateway.
TEST_F(SubmitLoginTest, NoGatewayBecauseTheirFileCannotBeReadNamesTheFile) {
  // A non-empty text from gatewayFileFault replaces the usual "no gateway" message when no gateway
  // is named.
  services.gatewayFileFault = [] { return std::string("文件 /x/Configs.ini 无法读取（没有权限或读取出错）。"); };
  const shell::LoginResult result = shell::SubmitLogin({"10001", "1", "5678", "", ""}, "5678", servers, services);
  EXPECT_EQ(result.outcome, shell::LoginOutcome::kInputRejected);
  EXPECT_EQ(result.message, "文件 /x/Configs.ini 无法读取（没有权限或读取出错）。");
  EXPECT_EQ(result.focus, shell::LoginField::kGateway);
  // An empty text from the fault service means no fault, so the ordinary message returns.
  services.gatewayFileFault = [] { return std::string(); };
  EXPECT_EQ(shell::SubmitLogin({"10001", "1", "5678", "", ""}, "5678", servers, services).message, "请先设置网关！");
}

// A gateway whose address or port in the file cannot be used: the message
// names the file, the gateway and what is wrong, its stray bytes shown as
// escapes, and no connection is tried.
TEST_F(SubmitLoginTest, AnUnusableGatewayNamesTheFileAndWhatIsWrongWithoutRawBytes) {
  // Each case sets the second gateway's address and port, and gives the message expected or "" for
  // a successful login.
  const struct {
    const char* name;
    std::string address;
    std::uint16_t port;
    std::string message;  // "" for a login
  } cases[] = {
      {"a host name", "gw-1.example.com", 7001, ""},
      {"an IPv6 address", "::1", 7001, ""},
      {"a stray byte after the address", "127.0.0.1\x81", 7001,
       "设置文件 /x/Configs.ini 中网关“模拟”的地址“127.0.0.1\\x81”不是有效的主机名或IP地址，请在“设置网关”中改正。"},
      {"no address", "", 7001,
       "设置文件 /x/Configs.ini 中网关“模拟”的地址“”不是有效的主机名或IP地址，请在“设置网关”中改正。"},
      {"no port", "127.0.0.1", 0,
       "设置文件 /x/Configs.ini 中网关“模拟”的端口不是1到65535之间的数，请在“设置网关”中改正。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    // The cases change only the gateway named "模拟", which is the one each login asks for.
    servers.gateways[1].SetAddress(c.address);
    servers.gateways[1].SetPort(c.port);
    const shell::LoginResult result = shell::SubmitLogin({"10001", "1", "5678", "模拟", ""}, "5678", servers, services);
    if (c.message.empty()) {
      EXPECT_EQ(result.outcome, shell::LoginOutcome::kLoggedIn);
      continue;
    }
    EXPECT_EQ(result.outcome, shell::LoginOutcome::kUnknownGateway);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.focus, shell::LoginField::kGateway);
    EXPECT_TRUE(requests.empty());
  }
}

}  // namespace
