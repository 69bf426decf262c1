// Wrong passwords: a few answered at once, the next ones late, then the
// customer refused at that address for a while, wherever a password of
// another customer than the session's is checked; the count outlasts a
// restart, and the right password works once the wait is over. The quote
// account, whose password every customer is handed, is only answered late:
// nobody can lock every customer out through it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data_folder.h"
#include "floor/password_guard.h"
#include "platform/testing/fake_clock.h"
#include "raw_client.h"
#include "simbackend/server.h"

namespace simbackend_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLockedOut = "1007";
constexpr const char* kLockedOutText = "密码错误次数过多，请稍后再试！";

// 2026-12-10 09:30:05, a Thursday, `minutes` later, and the tick count then.
platform::LocalTime At(int minutes) { return {2026, 12, 10, 5, 9, 30 + minutes, 5, 0}; }
std::uint32_t TickAt(int minutes) { return 1000 + static_cast<std::uint32_t>(minutes) * 60000; }

TEST(PasswordGuard, AnswersLateThenLocksTheCustomerAtTheAddressUntilTheWaitIsOver) {
  platform::FakeClock clock{At(0), TickAt(0)};
  simbackend::PasswordGuard guard({2, 5, 100ms, 300s});
  const std::string here = simbackend::GuardedAddress("127.0.0.1:40000");
  std::vector<std::chrono::milliseconds> delays;
  for (int wrong = 0; wrong < 5; ++wrong) {
    EXPECT_FALSE(guard.Locked("10001", here)) << wrong;
    delays.push_back(guard.Checked("10001", here, false));
  }
  EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{0ms, 0ms, 100ms, 200ms, 400ms}));
  EXPECT_TRUE(guard.Locked("10001", here));
  EXPECT_TRUE(guard.Locked("10001", simbackend::GuardedAddress("127.0.0.9:51000"))) << "this machine is one address";
  EXPECT_FALSE(guard.Locked("10001", simbackend::GuardedAddress("192.168.1.20:40000")));
  EXPECT_FALSE(guard.Locked("90001", here));

  clock.Set(At(4), TickAt(4));
  EXPECT_TRUE(guard.Locked("10001", here));
  clock.Set(At(5), TickAt(5));
  EXPECT_FALSE(guard.Locked("10001", here));
  // One more wrong one locks again at once; the right one clears the count.
  EXPECT_EQ(guard.Checked("10001", here, false), 800ms);
  EXPECT_TRUE(guard.Locked("10001", here));
  clock.Set(At(10), TickAt(10));
  EXPECT_EQ(guard.Checked("10001", here, true), 0ms);
  EXPECT_EQ(guard.Checked("10001", here, false), 0ms);
  EXPECT_FALSE(guard.Locked("10001", here));
}

// A lock lasts its lockout as time passes, however the calendar is set
// meanwhile: stepped back an hour, it does not last an hour more, stepped
// forward, it does not end early. Replayed after a restart, it lasts what is
// left of it, and never more than its lockout.
TEST(PasswordGuard, ALockLastsItsLockoutHoweverTheCalendarIsSet) {
  platform::FakeClock clock{At(0), TickAt(0)};
  simbackend::PasswordGuard guard({2, 5, 100ms, 300s});
  const std::string here = simbackend::GuardedAddress("127.0.0.1:40000");
  for (int wrong = 0; wrong < 5; ++wrong) guard.Checked("10001", here, false);
  const platform::LocalTime hourEarlier{2026, 12, 10, 5, 8, 34, 5, 0};  // 4 minutes on, an hour back
  clock.Set(hourEarlier, TickAt(4));
  EXPECT_TRUE(guard.Locked("10001", here));
  clock.Set(At(-4 + 5), TickAt(5));  // 5 minutes on, the calendar 4 minutes back
  EXPECT_FALSE(guard.Locked("10001", here));

  EXPECT_EQ(guard.Checked("10001", here, false), 800ms);
  const platform::LocalTime hourLater{2026, 12, 10, 5, 10, 36, 5, 0};  // 1 minute on, an hour forth
  clock.Set(hourLater, TickAt(6));
  EXPECT_TRUE(guard.Locked("10001", here));

  // Started again with the calendar an hour back: 5 minutes from then.
  clock.Set(hourEarlier, TickAt(7));
  simbackend::PasswordGuard replayed({2, 5, 100ms, 300s});
  replayed.Replay(guard.StateRecords(), {});
  clock.Set(hourEarlier, TickAt(11));
  EXPECT_TRUE(replayed.Locked("10001", here));
  clock.Set(hourEarlier, TickAt(12));
  EXPECT_FALSE(replayed.Locked("10001", here));
}

TEST(PasswordGuard, TheSharedAccountsWrongPasswordsAreAnsweredEverLaterButNeverLockIt) {
  platform::FakeClock clock{At(0), TickAt(0)};
  simbackend::PasswordGuard guard({2, 5, 100ms, 300s}, {"quote"});
  const std::string here = simbackend::GuardedAddress("127.0.0.1:40000");
  std::vector<std::chrono::milliseconds> delays;
  for (int wrong = 0; wrong < 8; ++wrong) {
    EXPECT_FALSE(guard.Locked("quote", here)) << wrong;
    delays.push_back(guard.Checked("quote", here, false));
  }
  EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{0ms, 0ms, 100ms, 200ms, 400ms, 800ms, 1600ms, 3200ms}));
  EXPECT_FALSE(guard.Locked("quote", here));
  // The right password, which every customer knows, is answered at once and
  // clears nothing: a guesser gains nothing from a customer's login.
  EXPECT_EQ(guard.Checked("quote", here, true), 0ms);
  EXPECT_EQ(guard.Checked("quote", here, false), 6400ms);
  EXPECT_FALSE(guard.Locked("quote", here));
}

class WrongPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.CopyShipped();
    ASSERT_NO_FATAL_FAILURE(Start());
  }

  void Start(const std::function<void(simbackend::ServerOptions&)>& adjust = {}) {
    simbackend::ServerOptions options;
    options.dataFolder = folder_.Path();
    options.journalFolder = folder_.Path();
    options.quoteInterval = 0ms;
    options.passwords.firstDelay = 1ms;
    if (adjust) adjust(options);
    std::string error;
    server_ = simbackend::Server::Start(options, error);
    ASSERT_NE(server_, nullptr) << error;
  }

  std::string Login(const std::string& customer, const std::string& password) {
    return RawClient(server_->Port()).Call(TradingLoginText(1, customer, password));
  }

  platform::FakeClock clock_{At(0), TickAt(0)};
  DataFolder folder_;
  std::unique_ptr<simbackend::Server> server_;
};

// Each place where a client could try passwords of the demo customer: five
// wrong ones in a row and it is refused, its right password too, until the
// wait is over; another customer is not.
TEST_F(WrongPasswordTest, EveryPlaceAPasswordIsTriedCountsAndLocksTheCustomerUntilTheWaitIsOver) {
  struct Case {
    const char* what;
    std::string session;  // the login of the session the tries go on
    // A try of the password; the answer.
    std::function<std::string(RawClient& client, const std::string& password)> attempt;
    const char* wrongCode;
  };
  const std::string demo = TradingLoginText(1, "10001", "111111");
  const Case cases[] = {
      {"a login", "",
       [](RawClient& client, const std::string& password) {
         return client.Call(TradingLoginText(1, "10001", password));
       },
       "1002"},
      {"a quote session's request signed for the customer", QuoteLoginText(1, "quote", "quote123"),
       [](RawClient& client, const std::string& password) {
         return client.Call(RequestText(2, 5002, "10001", password, {""}));
       },
       "1005"},
      {"the old password of a change of the fund password", demo,
       [](RawClient& client, const std::string& password) {
         return client.Call(RequestText(3, 5013, "10001", password, {"654321", "2"}));
       },
       "1002"},
      {"a CTP check-in", demo,
       [](RawClient& client, const std::string& password) {
         return client.Call(RequestText(4, 5137, "10001", "111111",
                                        {"10001", "10001", password, "1", "0", kClientIp, kMachineAddress}));
       },
       "2006"},
  };
  int minutes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(server_->Port());
    if (!c.session.empty()) {
      ASSERT_EQ(Field(client.Call(c.session), 4), "Y");
    }
    for (int wrong = 1; wrong <= 5; ++wrong) {
      const std::string answer = c.attempt(client, "999999");
      EXPECT_EQ(Field(answer, 5), wrong < 5 ? c.wrongCode : kLockedOut) << wrong << ": " << answer;
    }
    EXPECT_EQ(Field(Login("10001", "111111"), 6), kLockedOutText);
    EXPECT_EQ(Field(RawClient(server_->Port()).Call(ManagementLoginText(1, "90001", "999999")), 4), "Y");
    minutes += 5;
    clock_.Set(At(minutes), TickAt(minutes));
    EXPECT_EQ(Field(Login("10001", "111111"), 4), "Y") << "once the wait is over";
  }
}

// Wrong logins of the quote account from this machine, as anyone here may
// send, and the demo customer locked: every other customer still starts
// its terminal (trading login, the quote servers' list with the quote
// account's password, the quote login), before and after a restart.
TEST_F(WrongPasswordTest, WrongQuoteLoginsNeverKeepACustomersTerminalFromStarting) {
  for (int wrong = 1; wrong <= 8; ++wrong) {
    const std::string answer =
        RawClient(server_->Port()).Call(QuoteLoginText(1, "quote", "guess" + std::to_string(wrong)));
    EXPECT_EQ(Field(answer, 5), "1002") << wrong << ": " << answer;
  }
  for (int wrong = 0; wrong < 5; ++wrong) Login("10001", "000000");
  ASSERT_EQ(Field(Login("10001", "111111"), 5), kLockedOut);
  const auto startsTerminal = [&](const std::string& login, const std::string& customer, const std::string& password) {
    RawClient trading(server_->Port());
    ASSERT_EQ(Field(trading.Call(login), 4), "Y") << customer;
    const std::string servers = trading.Call(RequestText(2, 5451, customer, password, {}));
    ASSERT_EQ(Field(servers, 4), "Y") << servers;
    EXPECT_EQ(Field(RawClient(server_->Port()).Call(QuoteLoginText(1, Field(servers, 6), Field(servers, 7))), 4), "Y")
        << customer;
  };
  for (int restarted = 0; restarted < 2; ++restarted) {
    SCOPED_TRACE(restarted ? "after a restart" : "before a restart");
    startsTerminal(ManagementLoginText(1, "90001", "999999"), "90001", "999999");
    startsTerminal(SubAccountLoginText(1, "20002", "999999", "90001"), "20002", "999999");
    EXPECT_EQ(Field(RawClient(server_->Port()).Call(QuoteLoginText(1, "quote", "wrong")), 5), "1002");
    server_.reset();
    ASSERT_NO_FATAL_FAILURE(Start());
  }
}

// A guesser of the quote account that sends its guesses at once, without
// waiting for their answers: each goes out in turn, none before the wrong
// one before it, and the right guess only after every wrong one before it,
// however fast it was sent.
TEST_F(WrongPasswordTest, GuessesSentAtOnceAreAnsweredInTurnTheRightOneAfterTheWrongOnes) {
  RawClient guesser(server_->Port());
  std::vector<std::uint32_t> sent;
  for (int guess = 1; guess <= 6; ++guess)
    sent.push_back(guesser.Send(QuoteLoginText(guess, "quote", "guess" + std::to_string(guess))));
  sent.push_back(guesser.Send(QuoteLoginText(7, "quote", "quote123")));
  std::vector<std::uint32_t> answered;
  std::string last;
  while (answered.size() < sent.size()) {
    const std::optional<portal::Frame> frame = guesser.NextFrame();
    ASSERT_TRUE(frame) << answered.size() << " answered";
    if (frame->kind != portal::FrameKind::kAnswer) continue;
    answered.push_back(frame->sequence);
    last = frame->text;
  }
  EXPECT_EQ(answered, sent);
  EXPECT_EQ(Field(last, 4), "Y") << last;
}

// A guess that finds every place of the late answers taken is not answered
// at once, past the pace: its connection is shut down unanswered.
TEST_F(WrongPasswordTest, AGuessThatCannotBePacedIsNotAnsweredAndItsConnectionEnds) {
  server_.reset();
  ASSERT_NO_FATAL_FAILURE(Start([](simbackend::ServerOptions& options) {
    options.passwords.answeredAtOnce = 0;
    options.passwords.firstDelay = 1h;
    options.maxPacedAnswers = 1;
  }));
  RawClient waiting(server_->Port());
  waiting.Send(QuoteLoginText(1, "quote", "guess1"));
  // Its answer waits once its request is taken: requests are served in turn.
  ASSERT_TRUE(server_->WaitForRequests(1, kWait));
  RawClient guesser(server_->Port());
  guesser.Send(QuoteLoginText(1, "quote", "guess2"));
  const std::optional<portal::Frame> frame = guesser.NextFrame();
  EXPECT_FALSE(frame) << frame->text;
  EXPECT_TRUE(guesser.WaitClosed());
}

TEST_F(WrongPasswordTest, TheCountOutlastsARestart) {
  for (int wrong = 0; wrong < 5; ++wrong) Login("10001", "000000");
  EXPECT_EQ(Field(Login("10001", "111111"), 5), kLockedOut);
  server_.reset();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Field(Login("10001", "111111"), 5), kLockedOut);
  clock_.Set(At(5), TickAt(5));
  EXPECT_EQ(Field(Login("10001", "111111"), 4), "Y");
  // Cleared, kept so.
  server_.reset();
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Field(Login("10001", "000000"), 5), "1002");
  EXPECT_EQ(Field(Login("10001", "111111"), 4), "Y");
}

}  // namespace
}  // namespace simbackend_test
