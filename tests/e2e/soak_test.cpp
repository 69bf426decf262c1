// A seeded trading soak: thousands of order actions chosen by a seeded
// generator go through the terminal's order submission, order module and
// operations to the simulated back end, across its four exchanges, while
// its market moves, its orders fill in random pieces, and it injects faults
// on a seeded schedule — dropped connections (also within the initial and
// the reconnect download), order and fill pushes sent twice, fills pushed
// before their order state, answers sent late, and another client of the
// account acting while the terminal downloads it: a condition order's
// question, a special order entered and cancelled and an exercise
// application pushed while the download runs — and the back end itself
// killed and started again on the day it keeps in its journal. The terminal
// reconnects and downloads again as it does in production. At checkpoints and at the end
// the engine's day equals the back end's book to the cent, the back end
// received no order twice, and no question was asked twice; and at each
// checkpoint a bought option is sold, and the engine's day held against the
// book as that fill leaves it, before any price refresh.
//
// QUENTARA_SOAK_SEED and QUENTARA_SOAK_ACTIONS choose the seed and the size
// of the first run; the seeds kept below run as well.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "client/engine_order_lookup.h"
#include "client/login.h"
#include "client/operation_frame.h"
#include "client/option_operations.h"
#include "client/order_operations.h"
#include "client/push_dispatch.h"
#include "client/quote_subscription.h"
#include "client/subscription_list.h"
#include "client/testing/recording_shell.h"
#include "engine/row_field.h"
#include "engine/testing/over_transport.h"
#include "engine/testing/started_engine.h"
#include "engine/user_prompt.h"
#include "engine_e2e.h"
#include "order_module/order_module.h"
#include "order_module/order_submission.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/question.h"
#include "platform/separated_fields.h"
#include "platform/testing/temporary_folder.h"
#include "simbackend/server.h"
#include "transport/account_table.h"
#include "transport/global_string_list.h"
#include "transport/request_queue.h"
#include "transport/sequence_number.h"
#include "transport/server_rotation.h"
#include "transport/testing/request_texts.h"
#include "transport/transport.h"

namespace {

using Texts = std::vector<std::string>;

constexpr const char* kCustomer = "10001";
constexpr const char* kPassword = "111111";
// Every wait of the soak is bounded by this.
constexpr auto kBound = std::chrono::seconds(20);
constexpr std::size_t kCheckpointEvery = 100;
// The downloads of the account's orders and of its trades.
constexpr int kOrdersDownload = 5134;
constexpr int kTradesDownload = 5003;
// The caller tags the order tasks take in turn.
constexpr std::size_t kTagCount = 30000;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kDefaultActions = 300;
constexpr std::size_t kKeptSeedActions = 100;
#else
constexpr std::size_t kDefaultActions = 1500;
constexpr std::size_t kKeptSeedActions = 400;
#endif
constexpr std::uint64_t kDefaultSeed = 1211;
// The chance, in thousandths, that the back end is killed and started again
// after an action; drawn from a stream of its own, so that the actions of a
// seed stay those it always drew.
constexpr int kRestartPerMille = 8;

// Seeds that showed the engine and the book apart, kept so that the faults
// they found stay mended: fees with a third decimal, a bond future's
// holding costs and last price, pushes lost during a download, premiums
// downloaded before their fills.
constexpr std::uint64_t kKeptSeeds[] = {20261211};

// The account's trade code and seat at an exchange, and what it trades there.
struct Market {
  const char* exchange;
  const char* tradeCode;
  const char* seat;
  bool closesToday;  // the seat takes close-today orders ("2")
  std::vector<std::string> contracts;
};

const std::vector<Market>& Markets() {
  static const std::vector<Market> markets = {
      {"S", "81000101", "S001", true, {"cu2701", "al2702", "rb2705", "au2702", "cu2702C76000"}},
      {"D", "01000101", "D001", false, {"m2705", "i2705", "c2705", "m2705-C-3000"}},
      {"Z", "21000101", "Z001", false, {"SR705", "CF705", "SR705C5900"}},
      {"J", "31000101", "J001", false, {"IF2612", "IC2701", "T2703", "IO2612-C-3900"}},
  };
  return markets;
}

// An option's code: variety, delivery, "C" or "P" and the strike, with or
// without dashes between.
bool IsOption(std::string_view code) {
  // Takes a run of at least one character of the kind off the front.
  const auto run = [&code](auto of) {
    std::size_t length = 0;
    while (length < code.size() && of(static_cast<unsigned char>(code[length])) != 0) ++length;
    code.remove_prefix(length);
    return length > 0;
  };
  const auto letters = [](int c) { return std::isalpha(c); };
  const auto digits = [](int c) { return std::isdigit(c); };
  const auto dash = [&code] {
    if (code.starts_with('-')) code.remove_prefix(1);
  };
  if (!run(letters) || !run(digits)) return false;
  dash();
  if (!code.starts_with('C') && !code.starts_with('P')) return false;
  code.remove_prefix(1);
  dash();
  return run(digits) && code.empty();
}

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

transport::CGlobalStringList List(const Texts& items) {
  transport::CGlobalStringList list;
  for (const std::string& item : items) list.Append(item);
  return list;
}

// The faults of a run: rare enough that most actions go through, frequent
// enough that thousands of actions meet every kind many times.
simbackend::FaultPlan FaultsOf(std::uint64_t seed) {
  return {.seed = seed,
          .dropPerMille = 8,
          .duplicatePerMille = 30,
          .fillFirstPerMille = 100,
          .delayPerMille = 20,
          .delay = std::chrono::milliseconds(15),
          // Every download of the account meets the other client.
          .otherClientPerMille = 1000};
}

// The user at the terminal as the engine asks them: declines every question
// and counts each, to find one asked twice. Called on the GUI thread.
class DecliningUser : public engine::UserPrompt {
 public:
  engine::PromptAnswer Ask(const engine::UserQuestion& question) override {
    if (question.buttons != engine::PromptButtons::kOk) {
      std::lock_guard lock(mutex_);
      ++asked_[question.text];
    }
    return engine::DeclinedAnswer(question.buttons);
  }

  std::size_t Asked() const {
    std::lock_guard lock(mutex_);
    return asked_.size();
  }
  std::vector<std::string> AskedAgain() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> again;
    for (const auto& [text, times] : asked_) {
      if (times > 1) again.push_back(text);
    }
    return again;
  }

 private:
  mutable std::mutex mutex_;  // guards asked_
  std::map<std::string, int> asked_;
};

class OrderSettings : public order_module::OrderSettingsSource {
 public:
  order_module::OrderEntrySettings EntrySettings() const override { return {}; }
  std::span<const std::uint8_t> VarietyParamRows() const override { return {}; }
};

// The engine's latest log lines, for a failure to show what it did last.
class RecentLines {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    if (lines_.size() == kKept) lines_.pop_front();
    lines_.push_back(std::move(line));
  }
  std::string Last() const {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& line : lines_) text += "\n  " + line;
    return text;
  }

 private:
  static constexpr std::size_t kKept = 40;
  mutable std::mutex mutex_;  // guards lines_
  std::deque<std::string> lines_;
};

class Soak : public ::testing::Test {
 protected:
  platform_testing::ScopedProgramFolder programFolder_{"soak"};

  void SetUp() override {
    // No user at the keyboard: every question is answered no, every box shut.
    platform::SetQuestionHandler([](std::string_view, std::string_view) { return false; });
    platform::SetMessageHandler([](std::string_view, std::string_view) {});
    ASSERT_NO_FATAL_FAILURE(StartBackEnd(0));
    std::string error;
    ASSERT_TRUE(transport::StartCommunication("1.0.0.1", error)) << error;
    communicating_ = true;
    shell_.SetVersionText("1.0.0.1");
    shell_.SelectGateway("127.0.0.1", server_->Port());
    transport::SetConnectionStateHook([this](int connection, int flag, int state) {
      engine_.OnConnectionState(state, flag, connection);
      // Once the engine took it.
      if (connection == 0) tradingState_ = state;
    });
  }

  void TearDown() override {
    module_.Stop();
    client::InstallOperationEngine(nullptr);
    engine_.Stop();
    transport::SetConnectionStateHook(nullptr);
    if (communicating_) transport::StopCommunication();
    while (transport::TheResultQueue().TakeNext()) {
    }
    transport::TheAccountTable().Clear();
    transport::TheServerRotation().SetGateways({}, 0);
    server_.reset();
    platform::SetQuestionHandler(nullptr);
    platform::SetMessageHandler(nullptr);
  }

  // The back end on `port` (0: a free one), keeping its day in the journal
  // folder of the soak. A killed process loses nothing that the system
  // holds, so the journal need not wait for the disk.
  void StartBackEnd(std::uint16_t port) {
    simbackend::ServerOptions options;
    options.port = port;
    // The market moves only when the soak moves it.
    options.quoteInterval = std::chrono::milliseconds(0);
    options.journalFolder = journalFolder_.Path();
    options.syncJournal = false;
    std::string error;
    server_ = simbackend::Server::Start(std::move(options), error);
    ASSERT_NE(server_, nullptr) << error;
  }

  // Stops the back end, dropping whatever it held unanswered, and starts it
  // again on the same port and day, as it was told to behave. The stop is
  // orderly (its threads end, its connections close), but it writes nothing
  // more to the journal, so the day it keeps is the one a kill would leave.
  void RestartBackEnd(std::uint64_t seed) {
    const std::uint16_t port = server_->Port();
    AddFaults(server_->Faults());
    server_.reset();
    ASSERT_NO_FATAL_FAILURE(StartBackEnd(port));
    server_->SetFillBehaviour({simbackend::FillBehaviour::Mode::kPieces, seed + ++restarts_});
    server_->SetFaults(FaultsOf(seed + restarts_));
    // The engine sees its connection go, reconnects and downloads the day
    // that the back end kept; a full download that it asked for itself (it
    // could not place a fill) and that the loss makes run again does as much.
    ASSERT_TRUE(PumpUntil([this] { return engine_.GetEngineState() != engine::EngineState::kReady; }))
        << "the engine did not see the back end go";
    ASSERT_TRUE(EngineReady()) << "the download after the restart did not end";
  }

  // Counts the faults of a back end that is about to go.
  void AddFaults(const simbackend::FaultCounts& counts) {
    faults_.dropsBeforeAnswer += counts.dropsBeforeAnswer;
    faults_.dropsWithinAnswer += counts.dropsWithinAnswer;
    faults_.duplicatedPushes += counts.duplicatedPushes;
    faults_.fillsFirst += counts.fillsFirst;
    faults_.delayedAnswers += counts.delayedAnswers;
    faults_.otherClientActs += counts.otherClientActs;
  }

  // Logs in, then starts the engine, whose initial download already meets
  // the faults, and the order module, as start-up does.
  void Start(std::uint64_t seed) {
    std::string message;
    ASSERT_TRUE(client::Login(message, {transport::kTradingLogin, kCustomer, kPassword})) << message;
    server_->SetFillBehaviour({simbackend::FillBehaviour::Mode::kPieces, seed});
    server_->SetFaults(FaultsOf(seed));
    // Whatever the schedule draws, the initial download loses its
    // connection once with the orders asked for and not yet answered.
    server_->HoldAnswers(kOrdersDownload);
    engine::EngineCallbacks callbacks = engine_testing::TransportCallbacks();
    callbacks.log = [this](int, const char* text) { engineLog_.Add(text); };
    ASSERT_TRUE(engine_testing::StartEngine(engine_, transport::TheAccountTable(), transport::GetLoginType(),
                                            std::move(callbacks), transport::LocalMachineAddress()));
    engine_.SetUserPrompt(user_);
    client::InstallOperationEngine(&engine_);
    ASSERT_TRUE(module_.Start());
    ASSERT_NO_FATAL_FAILURE(DropWithinTheDownload());
    ASSERT_TRUE(EngineReady()) << "the initial download did not end";
    // And so does a reconnect download, with the trades asked for.
    server_->HoldAnswers(kTradesDownload);
    server_->DropConnections();
    ASSERT_TRUE(PumpUntil([this] { return engine_.GetEngineState() == engine::EngineState::kReconnectDownload; }))
        << "the engine did not see the connection go";
    ASSERT_NO_FATAL_FAILURE(DropWithinTheDownload());
    ASSERT_TRUE(EngineReady()) << "the reconnect download did not end";
    ASSERT_NO_FATAL_FAILURE(BuyBackSoldOptions());
  }

  // The margin of an option sold to open today is taken at its underlying's
  // price: by the book when it fills, by the engine when it applies the fill
  // (a download takes the book's), and the market may move in between. The
  // soak sells no option (see Open); the options that the demo account holds
  // sold are bought back first (a close takes the oldest lots first).
  void BuyBackSoldOptions() {
    const auto sold = [this] {
      std::vector<simbackend::PositionView> held = server_->Positions(kCustomer);
      std::erase_if(held, [](const simbackend::PositionView& p) {
        return p.buySell != "1" || p.lots <= 0 || !IsOption(p.contract);
      });
      return held;
    };
    for (const simbackend::PositionView& option : sold()) {
      const auto best = BestPrices(option.exchange, option.contract);
      ASSERT_TRUE(best && !best->second.empty()) << option.contract << " has no offer";
      SubmitPlain(MarketOf(option.exchange), option.contract, "0", "1", std::to_string(option.lots), best->second);
    }
    for (int step = 0; step < 100 && !sold().empty(); ++step) {
      server_->AdvanceQuotes();
      Drain();
    }
    ASSERT_TRUE(sold().empty()) << "the options sold were not bought back";
  }

  // Drops the connection once the download waits for the answer held back.
  void DropWithinTheDownload() {
    ASSERT_TRUE(PumpUntil([this] { return server_->HeldCount() > 0; })) << "the download asked for nothing held";
    server_->ClearRules();
    server_->DropConnections();
  }

  bool EngineReady() {
    return PumpUntil([this] { return engine_.GetEngineState() == engine::EngineState::kReady; });
  }

  // The GUI thread's timer: the result queue through the pump, then the
  // order module's results.
  void Drain() {
    while (pump_.ProcessReceiveQueue()) {
    }
    module_.DeliverResults();
  }

  bool PumpUntil(const std::function<bool()>& done) {
    return engine_e2e::PumpUntil([this] { Drain(); }, done, kBound);
  }

  // Runs `actions` actions drawn from `seed`, with checkpoints.
  void RunSoak(std::uint64_t seed, std::size_t actions) {
    SCOPED_TRACE("soak seed " + std::to_string(seed) + " (QUENTARA_SOAK_SEED), " + std::to_string(actions) +
                 " actions");
    ASSERT_NO_FATAL_FAILURE(Start(seed));
    ASSERT_NO_FATAL_FAILURE(Checkpoint(0));
    std::mt19937_64 draw(seed);
    std::mt19937_64 restartDraw(seed ^ 0x5eed);
    std::bernoulli_distribution restart(kRestartPerMille / 1000.0);
    for (std::size_t action = 1; action <= actions; ++action) {
      ASSERT_NO_FATAL_FAILURE(Act(draw, action));
      // Once at least, half-way, whatever the draws.
      if (restart(restartDraw) || action == actions / 2) {
        ASSERT_NO_FATAL_FAILURE(RestartBackEnd(seed));
      }
      Drain();
      if (action % kCheckpointEvery == 0 || action == actions) {
        ASSERT_NO_FATAL_FAILURE(Checkpoint(action));
      }
    }
    AddFaults(server_->Faults());
    const engine::FundRow fund = engine_.Rows<engine::FundRow>(engine::Table::kFunds).at(0);
    std::cout << "soak seed " << seed << ": the risk degree at the end " << engine::Text(fund.szDynamicRiskLevel)
              << " in the engine, " << server_->Book(kCustomer)->funds.risk << " at the back end\n";
    const simbackend::FaultCounts& faults = faults_;
    std::cout << "soak seed " << seed << ": " << actions << " actions, " << submitted_
              << " order tasks, faults: " << faults.dropsBeforeAnswer << " drops before an answer, "
              << faults.dropsWithinAnswer << " within one, " << faults.duplicatedPushes << " pushes twice, "
              << faults.fillsFirst << " fills first, " << faults.delayedAnswers << " answers late, "
              << faults.otherClientActs << " downloads met by another client (" << user_->Asked()
              << " questions asked); and two drops within downloads; the back end restarted " << restarts_ << " times; "
              << optionClosesAtTheFill_ << " option closes held against the book at their fill\n";
    EXPECT_GT(user_->Asked(), 0u) << "no question came during a download";
    EXPECT_GT(optionClosesAtTheFill_, 0u)
        << "no option close filled at a checkpoint in " << actions
        << " actions: the day was never held against the book at such a fill; a run this short may close no "
           "option (QUENTARA_SOAK_ACTIONS sizes the run)";
  }

 private:
  enum class Action { kOpen, kClose, kCloseToday, kCancel, kChangePrice, kReverse, kProfitLoss, kExercise, kMarket };

  void Act(std::mt19937_64& draw, std::size_t index) {
    // How often each action comes, in the order of Action.
    std::discrete_distribution<int> kind({26, 12, 8, 12, 8, 7, 5, 3, 19});
    switch (static_cast<Action>(kind(draw))) {
      case Action::kOpen: return Open(draw);
      case Action::kClose: return Close(draw, "1");
      case Action::kCloseToday: return Close(draw, "2");
      case Action::kCancel: return Cancel(draw);
      case Action::kChangePrice: return ChangePrice(draw);
      case Action::kReverse: return Reverse(draw);
      case Action::kProfitLoss: return ProfitLoss(draw);
      case Action::kExercise: return Exercise(draw);
      case Action::kMarket:
        for (int step = Pick(draw, 1, 3); step > 0; --step) server_->AdvanceQuotes();
        return;
    }
    FAIL() << "action " << index << " of no kind";
  }

  static int Pick(std::mt19937_64& draw, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(draw);
  }
  template <typename T>
  static const T& OneOf(std::mt19937_64& draw, const std::vector<T>& items) {
    return items[static_cast<std::size_t>(Pick(draw, 0, static_cast<int>(items.size()) - 1))];
  }

  static const Market& MarketOf(std::string_view exchange) {
    for (const Market& market : Markets()) {
      if (exchange == market.exchange) return market;
    }
    return Markets().front();
  }

  // The best bid and offer of a contract as the back end quotes it; none
  // when the query fails (the connection dropped).
  std::optional<std::pair<std::string, std::string>> BestPrices(std::string_view exchange, std::string_view contract) {
    transport::CxDataSet parameters = transport_testing::BusinessFrame(kCustomer, kPassword);
    parameters.AddText(exchange);
    parameters.AddText(contract);
    transport::RequestPtr record = transport_testing::BuildRequest("查询行情", 5007, 2, 0, true, parameters);
    std::string error;
    if (!transport::ExecuteRequest(*record, error)) return std::nullopt;
    const std::string_view line = transport::AnswerLine(*record->At(0), 0);
    if (platform::FieldValue(line, 4) != "Y") return std::nullopt;
    return std::pair{std::string(platform::FieldValue(line, 17)), std::string(platform::FieldValue(line, 18))};
  }

  // A price for the side: one that crosses the market, or one that waits.
  std::optional<std::string> PriceFor(std::mt19937_64& draw, std::string_view exchange, std::string_view contract,
                                      std::string_view buySell) {
    const auto best = BestPrices(exchange, contract);
    if (!best) return std::nullopt;
    const bool crosses = Pick(draw, 0, 2) > 0;
    const bool buy = buySell == "0";
    const std::string& price = crosses == buy ? best->second : best->first;
    if (price.empty() || std::stod(price) <= 0) return std::nullopt;
    return price;
  }

  // Hands a task, whose caller tag `hand` is given, to the order module and
  // waits for the result of that tag: a task may deliver more than one.
  void Submit(const std::function<bool(const std::string& tag)>& hand) {
    const std::string tag = std::to_string(submitted_ % kTagCount + 1);
    if (!hand(tag)) return;
    ++submitted_;
    const std::size_t before = seenResults_;
    ASSERT_TRUE(PumpUntil([&] {
      const std::vector<std::vector<std::string>> results = shell_.OrderResults(before);
      for (std::size_t index = 0; index < results.size(); ++index) {
        if (!results[index].empty() && results[index][0] == tag) {
          seenResults_ = before + index + 1;
          return true;
        }
      }
      return false;
    })) << "order task "
        << submitted_ << " gave no result";
  }

  void Open(std::mt19937_64& draw) {
    const Market& market = OneOf(draw, Markets());
    const std::string contract = OneOf(draw, market.contracts);
    // Options are bought only: a sold option's margin is taken at the
    // underlying's price, which the book takes when it fills and the engine
    // when it applies the fill, after moves of the market the soak makes.
    const std::string buySell = IsOption(contract) ? "0" : std::to_string(Pick(draw, 0, 1));
    const std::optional<std::string> price = PriceFor(draw, market.exchange, contract, buySell);
    if (!price) return;
    SubmitPlain(market, contract, buySell, "0", std::to_string(Pick(draw, 1, 6)), *price);
  }

  void SubmitPlain(const Market& market, const std::string& contract, const std::string& buySell,
                   const std::string& openClose, const std::string& lots, const std::string& price) {
    Submit([&](const std::string& tag) {
      // clang-format off
      const Texts panel = {"", "", tag, market.exchange, contract, buySell, openClose, "0", lots, price,
                           market.tradeCode, market.seat, "0", "0", "", "0", kCustomer, ""};
      // clang-format on
      return submission_.SubmitOrder(List(panel));
    });
  }

  // A position of the book, none when it holds none (of today for
  // `today`).
  std::optional<simbackend::PositionView> HeldPosition(std::mt19937_64& draw, bool today) {
    std::vector<simbackend::PositionView> held = server_->Positions(kCustomer);
    std::erase_if(held, [&](const simbackend::PositionView& p) {
      return (today ? p.todayLots : p.lots) <= 0 || p.hedge != "0" || !MarketOf(p.exchange).seat ||
             p.seat != MarketOf(p.exchange).seat || p.tradeCode != MarketOf(p.exchange).tradeCode;
    });
    if (held.empty()) return std::nullopt;
    return OneOf(draw, held);
  }

  static std::string Opposite(std::string_view buySell) { return buySell == "0" ? "1" : "0"; }

  void Close(std::mt19937_64& draw, const std::string& openClose) {
    const bool today = openClose == "2";
    const std::optional<simbackend::PositionView> position = HeldPosition(draw, today);
    if (!position || (today && !MarketOf(position->exchange).closesToday)) return;
    const std::string side = Opposite(position->buySell);
    const std::optional<std::string> price = PriceFor(draw, position->exchange, position->contract, side);
    if (!price) return;
    const std::int64_t most = today ? position->todayLots : position->lots;
    SubmitPlain(MarketOf(position->exchange), position->contract, side, openClose,
                std::to_string(Pick(draw, 1, static_cast<int>(std::min<std::int64_t>(most, 4)))), *price);
  }

  void Reverse(std::mt19937_64& draw) {
    const std::optional<simbackend::PositionView> position = HeldPosition(draw, false);
    // Reversing a long option would sell one to open.
    if (!position || IsOption(position->contract)) return;
    const Market& market = MarketOf(position->exchange);
    const std::string side = Opposite(position->buySell);
    const std::optional<std::string> price = PriceFor(draw, position->exchange, position->contract, side);
    if (!price) return;
    const std::string lots = std::to_string(Pick(draw, 1, static_cast<int>(std::min<std::int64_t>(position->lots, 3))));
    Submit([&](const std::string& tag) {
      // clang-format off
      const Texts reverse = {"",  "",       tag,     market.exchange, position->contract, side, "1",
                             "0", lots,     *price,  market.tradeCode, market.seat,       "0",  "0",
                             "",  lots,     *price,  "0",             "0",                "0",  kCustomer};
      // clang-format on
      return submission_.SubmitReverseOrder(List(reverse));
    });
  }

  // A working plain order of the book; none when none works.
  std::optional<simbackend::OrderView> WorkingOrder(std::mt19937_64& draw) {
    std::vector<simbackend::OrderView> working = server_->WorkingOrders(kCustomer);
    std::erase_if(working, [](const simbackend::OrderView& o) {
      return (o.state != "a" && o.state != "p") || !o.strategy.empty();
    });
    if (working.empty()) return std::nullopt;
    return OneOf(draw, working);
  }

  void Cancel(std::mt19937_64& draw) {
    const std::optional<simbackend::OrderView> order = WorkingOrder(draw);
    if (!order) return;
    transport::CxDataSet result;
    std::string message;
    int code = 0;
    // Refused when the order filled meanwhile or the engine reconnects.
    client::CancelOrder(kCustomer, order->number, order->seat, order->seat, result, message, code);
  }

  void ChangePrice(std::mt19937_64& draw) {
    const std::optional<simbackend::OrderView> order = WorkingOrder(draw);
    if (!order || order->kind != "A") return;
    const std::optional<std::string> price = PriceFor(draw, order->exchange, order->contract, order->buySell);
    if (!price) return;
    Submit([&](const std::string& tag) {
      // clang-format off
      const Texts change = {"", "", tag, order->number, order->seat, order->seat, order->exchange, order->contract,
                          order->buySell, order->openClose, order->hedge, std::to_string(order->lots - order->filled),
                            *price, order->tradeCode, "0", "0", "", kCustomer};
      // clang-format on
      return submission_.SubmitChangePriceOrder(List(change));
    });
  }

  void ProfitLoss(std::mt19937_64& draw) {
    const Market& market = OneOf(draw, Markets());
    const std::string contract = market.contracts.front();
    const std::string buySell = std::to_string(Pick(draw, 0, 1));
    const std::optional<std::string> price = PriceFor(draw, market.exchange, contract, buySell);
    if (!price) return;
    order_module::ProfitLossTask task;
    engine::SetText(task.order.customerNo, kCustomer);
    engine::SetText(task.order.exchange, market.exchange);
    engine::SetText(task.order.contractCode, contract);
    engine::SetText(task.order.buySell, buySell);
    engine::SetText(task.order.openClose, "0");
    engine::SetText(task.order.hedge, "0");
    engine::SetText(task.order.lots, std::to_string(Pick(draw, 1, 3)));
    engine::SetText(task.order.price, *price);
    engine::SetText(task.order.tradeCode, market.tradeCode);
    engine::SetText(task.order.seat, market.seat);
    static const std::vector<std::string> kDistances = {"20", "40", "100"};
    task.stopLoss = OneOf(draw, kDistances);
    task.takeProfit = OneOf(draw, kDistances);
    task.closeMethod = std::to_string(Pick(draw, 0, 2));
    task.priceMode = "1";
    task.triggerPrice = std::to_string(Pick(draw, 0, 1));
    std::string message;
    Submit([&](const std::string& tag) {
      task.caller.tag = static_cast<std::int16_t>(std::stoi(tag));
      return module_.AddProfitLossOrderTask(task, message);
    });
  }

  void Exercise(std::mt19937_64& draw) {
    std::vector<simbackend::PositionView> held = server_->Positions(kCustomer);
    std::erase_if(held, [](const simbackend::PositionView& p) {
      return p.buySell != "0" || p.lots <= 0 || p.hedge != "0" ||
             std::ranges::none_of(Markets(), [&](const Market& m) { return m.contracts.back() == p.contract; });
    });
    if (held.empty()) return;
    const simbackend::PositionView& option = OneOf(draw, held);
    const std::string lots = std::to_string(Pick(draw, 1, static_cast<int>(std::min<std::int64_t>(option.lots, 2))));
    transport::ExerciseOrderRow row{};
    std::string message;
    client::SendOptionsExerciseOrder(
        {option.exchange, option.contract, "0", "0", lots, option.tradeCode, option.seat, "1"}, kCustomer, row,
        message);
  }

  // Lets the engine catch up with the book, then holds its day against it.
  void Checkpoint(std::size_t action) {
    SCOPED_TRACE("checkpoint after action " + std::to_string(action));
    // The faults wait while both sides are read: a drop met by the engine's
    // own price queries would empty its tables for a download mid-way.
    server_->HoldFaults(true);
    // A drop just before may not be seen yet, and a reconnect download would
    // empty the engine's tables while they are compared. A query answered
    // now went over a connection that the back end keeps: the transport saw
    // any drop before it, for it had to connect again to send it, and the
    // engine hears of the new connection before it is ready again.
    const Market& probed = Markets().front();
    ASSERT_TRUE(PumpUntil([&] { return BestPrices(probed.exchange, probed.contracts.front()).has_value(); }))
        << "no query was answered with the faults held";
    simbackend::AccountView book;
    const bool caughtUp = PumpUntil([&] {
      if (tradingState_.load() != engine::connection_state::kConnected ||
          engine_.GetEngineState() != engine::EngineState::kReady)
        return false;
      book = *server_->Book(kCustomer);
      return std::ranges::all_of(engine_e2e::KeyedBusiness(engine_, book, kCustomer),
                                 [](const engine_e2e::KeyedRows& rows) { return rows.Same(); });
    });
    EXPECT_TRUE(caughtUp) << "the engine's orders and trades did not come to the book's; engine state "
                          << static_cast<int>(engine_.GetEngineState()) << ", download state "
                          << static_cast<int>(engine_.GetDownloadState())
                          << "; the engine's last lines:" << engineLog_.Last();
    engine_.RefreshPrices();
    book = *server_->Book(kCustomer);
    engine_e2e::ExpectDayAsTheBookHasIt(engine_, book, kCustomer);
    for (const simbackend::OrderView& order : book.orders) {
      EXPECT_LE(order.timesReceived, 1u) << "order " << order.number << " was received again";
    }
    // A question pushed on a connection that drops may be lost with it, as
    // on a real network; one that came is asked once.
    for (const std::string& question : user_->AskedAgain()) ADD_FAILURE() << "asked again: " << question;
    ASSERT_NO_FATAL_FAILURE(CloseAnOptionAtItsFill(action));
    server_->HoldFaults(false);
    ASSERT_FALSE(HasFailure()) << "the engine and the book are apart; the engine's last lines:" << engineLog_.Last();
  }

  // With the market still and the engine's prices those of the book: sells
  // a bought option position of the account, the whole of it at every other
  // checkpoint and a lot of it otherwise, and holds the engine's day against
  // the book as the fill leaves it, before any price refresh.
  void CloseAnOptionAtItsFill(std::size_t checkpoint) {
    std::vector<simbackend::PositionView> held = server_->Positions(kCustomer);
    std::erase_if(held, [](const simbackend::PositionView& p) {
      return p.buySell != "0" || p.lots <= 0 || p.hedge != "0" || !IsOption(p.contract) ||
             p.seat != MarketOf(p.exchange).seat || p.tradeCode != MarketOf(p.exchange).tradeCode;
    });
    if (held.empty()) return;
    const simbackend::PositionView& option = held.front();
    // Where the seat wants closes explicit, today's lots close today.
    const bool today = MarketOf(option.exchange).closesToday && option.todayLots > 0;
    const std::int64_t closable = MarketOf(option.exchange).closesToday
                                      ? (today ? option.todayLots : option.lots - option.todayLots)
                                      : option.lots;
    const auto best = BestPrices(option.exchange, option.contract);
    if (closable <= 0 || !best || best->first.empty() || std::stod(best->first) <= 0) return;
    const std::int64_t lots = checkpoint / kCheckpointEvery % 2 == 0 ? closable : 1;
    const std::size_t tradesBefore = server_->Book(kCustomer)->trades.size();
    SubmitPlain(MarketOf(option.exchange), option.contract, "1", today ? "2" : "1", std::to_string(lots), best->first);
    simbackend::AccountView book;
    ASSERT_TRUE(PumpUntil([&] {
      book = *server_->Book(kCustomer);
      return std::ranges::all_of(engine_e2e::KeyedBusiness(engine_, book, kCustomer),
                                 [](const engine_e2e::KeyedRows& rows) { return rows.Same(); });
    })) << "the engine did not take the option's close";
    if (book.trades.size() == tradesBefore) return;  // nothing filled
    ++optionClosesAtTheFill_;
    SCOPED_TRACE("at the fill of a close of " + std::to_string(lots) + " lots of " + option.contract);
    engine_e2e::ExpectDayAsTheBookHasIt(engine_, book, kCustomer);
  }

  client_testing::RecordingShell shell_;
  client_testing::ScopedShell installedShell_{shell_};
  std::unique_ptr<simbackend::Server> server_;
  engine_e2e::VisibleEngine engine_;
  std::shared_ptr<DecliningUser> user_ = std::make_shared<DecliningUser>();
  order_module::OrderModule module_;
  OrderSettings settings_;
  order_module::OrderSubmission submission_{module_, settings_};
  client::SubscriptionList subscriptions_{client::QuoteSubscriptionSender()};
  client::EngineOrderLookup engineOrders_{engine_};
  client::ReceivePump pump_{engine_, subscriptions_, {.orders = &engineOrders_, .orderStates = &module_}};
  platform_testing::TemporaryFolder journalFolder_{"soak-journal"};
  std::size_t restarts_ = 0;
  std::size_t optionClosesAtTheFill_ = 0;
  simbackend::FaultCounts faults_;  // of the back ends gone and the one at the end
  std::size_t submitted_ = 0;
  std::size_t seenResults_ = 0;  // the results delivered up to the last one waited for
  std::atomic<int> tradingState_{engine::connection_state::kDisconnected};  // as the transport last reported it
  RecentLines engineLog_;
  bool communicating_ = false;
};

TEST_F(Soak, TheEngineKeepsToTheBookThroughASeededDayOfOrdersAndFaults) {
  RunSoak(FromEnvironment("QUENTARA_SOAK_SEED", kDefaultSeed),
          static_cast<std::size_t>(FromEnvironment("QUENTARA_SOAK_ACTIONS", kDefaultActions)));
}

class KeptSeed : public Soak, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(KeptSeed, StaysMended) { RunSoak(GetParam(), kKeptSeedActions); }

INSTANTIATE_TEST_SUITE_P(Soak, KeptSeed, ::testing::ValuesIn(kKeptSeeds));

}  // namespace
