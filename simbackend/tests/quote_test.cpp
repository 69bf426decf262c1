// Quote subscriptions, quote pushes and the quote query, as a client sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "answers/functions.h"
#include "data_folder.h"
#include "portal/frame.h"
#include "pushed_quote.h"
#include "server_fixture.h"
#include "simbackend/backend_data.h"

namespace simbackend_test {
namespace {

using namespace std::chrono_literals;

// Prices are parsed from text into doubles, so they are compared within this tolerance.
constexpr double kPriceEpsilon = 1e-6;

// Passing 0ms leaves the market still until a test calls AdvanceQuotes. A nonzero interval lets
// updates flow on their own.
simbackend::ServerOptions QuoteOptions(std::uint64_t seed, std::chrono::milliseconds interval) {
  simbackend::ServerOptions options;
  options.quoteSeed = seed;
  options.quoteInterval = interval;
  return options;
}

// Function 5450 takes the contract list as its first parameter, followed by three fixed values.
std::string SubscriptionText(int sequence, const std::string& contracts) {
  return RequestText(sequence, 5450, "10001", "111111", {contracts, "-1", "3", "1"});
}

// The lines of the next frame, which must be a push.
std::vector<std::string> NextPush(RawClient& client) {
  // A missing frame, or a frame that is not a push, records a non-fatal failure and returns an
  // empty list, so callers simply see no lines.
  const std::optional<portal::Frame> frame = client.NextFrame();
  if (!frame || frame->kind != portal::FrameKind::kPush) {
    ADD_FAILURE() << "no push came";
    return {};
  }
  std::vector<std::string> lines;
  // Each line is copied into its own string, because the views point into the frame's text.
  for (const std::string_view line : portal::SplitPushLines(frame->text)) lines.emplace_back(line);
  return lines;
}

// Returns one quote per push line, in the order the lines came.
std::vector<PushedQuote> NextQuotes(RawClient& client) {
  std::vector<PushedQuote> quotes;
  for (const std::string& line : NextPush(client)) quotes.push_back(ReadQuotePush(line));
  return quotes;
}

std::vector<std::string> Contracts(const std::vector<PushedQuote>& quotes) {
  std::vector<std::string> codes;
  for (const PushedQuote& quote : quotes) codes.push_back(quote.contract);
  return codes;
}

class QuoteTest : public ServerFixture {
 protected:
  // The test keeps its own loaded copy of the source data, so pushed values can be compared with
  // contract data. It then starts a server with seed 7 whose market is stepped by hand.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(simbackend::LoadBackendData(SIMBACKEND_SOURCE_DATA_FOLDER, data_, error)) << error;
    StartServer(QuoteOptions(7, 0ms));
  }

  std::unique_ptr<RawClient> QuoteConnection() {
    auto client = Connect();
    // Field 4 of the login answer is "Y" on success. EXPECT is used rather than ASSERT, so the
    // client is still returned after a failed login.
    EXPECT_EQ(Field(client->Call(QuoteLoginText(1, "quote", "quote123")), 4), "Y");
    return client;
  }

  const simbackend::Contract& ContractOf(const PushedQuote& quote) const {
    // FindContract's result is used as an index without any check, so the quote must name a
    // contract present in data_.
    return data_.contracts[data_.FindContract(quote.exchange, quote.contract)];
  }
  double Price(const simbackend::Contract& contract, std::int64_t ticks) const {
    // Ticks go through the data's own price formatting and back to a double, so they are in the
    // same units as the pushed prices.
    return std::stod(data_.PriceText(contract, ticks));
  }

  // Every price of the quote lies within its contract's limits, which the
  // quote carries as they are in the data.
  void ExpectWithinLimits(const PushedQuote& quote) const {
    SCOPED_TRACE(quote.contract);
    const simbackend::Contract& contract = ContractOf(quote);
    const double lower = Price(contract, contract.lowerLimit);
    const double upper = Price(contract, contract.upperLimit);
    EXPECT_NEAR(quote.lowerLimit, lower, kPriceEpsilon);
    EXPECT_NEAR(quote.upperLimit, upper, kPriceEpsilon);
    // Only last, high and low are bounded here. Open and previous close are not checked.
    for (const double price : {quote.last, quote.high, quote.low}) {
      EXPECT_GE(price, lower - kPriceEpsilon);
      EXPECT_LE(price, upper + kPriceEpsilon);
    }
    EXPECT_TRUE(quote.low <= quote.last && quote.last <= quote.high);
    for (const auto* side : {&quote.bids, &quote.asks})
      for (const PushedLevel& level : *side)
        if (level.volume > 0 && level.price != 0) {
          EXPECT_GE(level.price, lower - kPriceEpsilon);
          EXPECT_LE(level.price, upper + kPriceEpsilon);
        }
    // The best bid must lie below the best ask only when both sides hold volume. A one-sided book
    // passes.
    EXPECT_TRUE(quote.bids[0].volume == 0 || quote.asks[0].volume == 0 || quote.bids[0].price < quote.asks[0].price);
  }

  simbackend::BackendData data_;
};

TEST_F(QuoteTest, ASubscriptionSendsFullQuotesAndEachStepUpdatesWithinTheLimits) {
  auto client = QuoteConnection();
  // Unknown contracts and repeats are left out; "#;" marks a flagged entry.
  const std::string answer = client->Call(SubscriptionText(2, "S,cu2702;#;D,m2705;J,IO2612-C-3900;S,cu2702;Z,XX999;"));
  // Field 5 counts the accepted entries. Of the six sent, only cu2702, m2705 and the IO option are
  // counted, so the count is 3.
  EXPECT_EQ(Field(answer, 4), "Y");
  EXPECT_EQ(Field(answer, 5), "3");

  const std::vector<PushedQuote> full = NextQuotes(*client);
  // The full quotes follow the order of the subscription list.
  ASSERT_EQ(Contracts(full), (std::vector<std::string>{"cu2702", "m2705", "IO2612-C-3900"}));
  EXPECT_EQ(full[0].name, "铜2702");
  EXPECT_EQ(full[1].name, "豆粕2705");
  EXPECT_EQ(full[2].name, "沪深300股指期权2612-C-3900");
  for (const PushedQuote& quote : full) {
    EXPECT_EQ(quote.code, "15001");
    EXPECT_NEAR(quote.preSettlement, Price(ContractOf(quote), ContractOf(quote).preSettlement), kPriceEpsilon);
    EXPECT_GT(quote.preClose, 0);
    EXPECT_GT(quote.open, 0);
    // bidOrders comes from the part after the comma in field 23. It must lie between 1 and the
    // best bid's volume.
    EXPECT_TRUE(quote.bidOrders >= 1 && quote.bidOrders <= quote.bids[0].volume) << quote.contract;
    ExpectWithinLimits(quote);
  }
  // The copper book is five levels deep, one tick apart; the soybean meal book one level.
  EXPECT_NEAR(full[0].bids[0].price - full[0].bids[1].price, 10, kPriceEpsilon);
  EXPECT_GT(full[0].asks[4].volume, 0);
  EXPECT_EQ(full[1].bids[1].volume, 0);

  // Cumulative volumes from the full quotes, so each update can be checked to raise them.
  std::vector<std::int64_t> volumes = {full[0].volume, full[1].volume, full[2].volume};
  for (int step = 0; step < 60; ++step) {
    // One connection is subscribed, so each step sends exactly one push.
    ASSERT_EQ(server_->AdvanceQuotes(), 1u);
    const std::vector<PushedQuote> updates = NextQuotes(*client);
    ASSERT_EQ(Contracts(updates), Contracts(full));
    for (std::size_t i = 0; i < updates.size(); ++i) {
      // Updates leave the name and previous close blank, which ReadQuotePush reads as "" and 0.
      EXPECT_EQ(updates[i].name, "");
      EXPECT_EQ(updates[i].preClose, 0);  // kept by the terminal from the full quote
      // Volume must rise strictly at every step, not merely stay the same.
      EXPECT_GT(updates[i].volume, volumes[i]);
      volumes[i] = updates[i].volume;
      ExpectWithinLimits(updates[i]);
    }
  }

  // The quote query reads the same market, with its prices written in full.
  const std::string copper = client->Call(RequestText(3, 5007, "10001", "111111", {"S", "cu2702"}));
  // The query is answered without any push arriving alongside it.
  const std::vector<std::string> none = client->Pushes();
  EXPECT_TRUE(none.empty());
  ASSERT_EQ(Field(copper, 4), "Y") << copper;
  EXPECT_EQ(Field(copper, 7), "cu2702");
  EXPECT_EQ(Field(copper, 8), "铜2702");
  // Field 14 of the query holds the volume of the last update, so the query sees the same state
  // that was pushed.
  EXPECT_EQ(std::to_string(volumes[0]), Field(copper, 14));
}

// A subscription takes as many entries as the terminal's quote table holds;
// the last-price query keeps its bound of a hundred.
TEST_F(QuoteTest, ASubscriptionTakesHundredsOfContractsTheLastPriceQueryAHundred) {
  const std::size_t known = data_.contracts.size();
  // There must be more known contracts than the last-price bound, so that a list made only of
  // known entries can cross it.
  ASSERT_GT(known, simbackend::Functions::kMaxPricedContracts);
  // Builds a list of count entries. The known contracts come first, written as "exchange
  // id,code;". Past them come "S,zz<i>;" entries, which name no contract.
  const auto entries = [&](std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
      list += i < known ? data_.exchanges[data_.contracts[i].exchange].id + "," + data_.contracts[i].code + ";"
                        : "S,zz" + std::to_string(i) + ";";
    return list;
  };
  auto client = QuoteConnection();
  const std::string answer = client->Call(SubscriptionText(2, entries(300)));
  ASSERT_EQ(Field(answer, 4), "Y") << answer;
  // Only the known contracts are counted; the made-up entries are left out.
  EXPECT_EQ(Field(answer, 5), std::to_string(known));
  const std::vector<PushedQuote> full = NextQuotes(*client);
  ASSERT_EQ(full.size(), known);
  // The last full quote is the last contract in the data, so the order of the list survives.
  EXPECT_EQ(full.back().contract, data_.contracts[known - 1].code);
  EXPECT_EQ(server_->AdvanceQuotes(), 1u);
  EXPECT_FALSE(NextPush(*client).empty());

  constexpr std::size_t kSubscribed = simbackend::Functions::kMaxSubscribedContracts;
  constexpr std::size_t kPriced = simbackend::Functions::kMaxPricedContracts;
  const struct {
    int function;
    std::size_t entries;
    bool accepted;
  } kCases[] = {
      {5450, kSubscribed, true}, {5450, kSubscribed + 1, false}, {5128, kPriced, true}, {5128, kPriced + 1, false}};
  int sequence = 3;
  for (const auto& bound : kCases) {
    SCOPED_TRACE(std::to_string(bound.function) + " of " + std::to_string(bound.entries));
    // Both functions receive the same parameter layout. Function 5128 is the last-price query.
    const std::string reply = client->Call(
        RequestText(sequence++, bound.function, "10001", "111111", {entries(bound.entries), "-1", "3", "1"}));
    EXPECT_EQ(Field(reply, 4), bound.accepted ? "Y" : "N") << reply;
    if (!bound.accepted) {
      // A list past either bound is refused with code 2002.
      EXPECT_EQ(Field(reply, 5), "2002");
    }
  }
}

// Nobody subscribes: every listed contract moves all the same, on every
// exchange, and an option on an index with its index; the last-price query
// shows it, and no quote is pushed to a connection that follows nothing.
TEST_F(QuoteTest, TheWholeMarketMovesWithNobodyWatchingAndAnIndexOptionWithItsIndex) {
  // The list covers four exchanges and mixes futures, a commodity option and two index options.
  const std::vector<std::string> contracts = {"S,cu2701",       "D,m2705",         "Z,SR705",        "J,T2703",
                                              "S,cu2702C76000", "J,IO2612-C-3900", "J,IO2701-P-3850"};
  std::string list;
  for (const std::string& contract : contracts) list += contract + ";";
  // The quote connection, to which no order of the account is pushed.
  auto client = QuoteConnection();
  int sequence = 2;
  // Each call sends a fresh sequence number and splits field 5 on ';' into one price per contract.
  // The result is resized so that later indexing stays in range even when the count is wrong.
  const auto prices = [&] {
    const std::string answer = client->Call(RequestText(sequence++, 5128, "10001", "111111", {list}));
    EXPECT_EQ(Field(answer, 4), "Y") << answer;
    std::vector<std::string> items;
    std::stringstream text(Field(answer, 5));
    for (std::string item; std::getline(text, item, ';');) items.push_back(item);
    EXPECT_EQ(items.size(), contracts.size()) << answer;
    items.resize(contracts.size());
    return items;
  };
  const std::vector<std::string> opened = prices();
  std::vector<bool> moved(contracts.size(), false);
  // The loop stops after 20 steps or as soon as every contract has moved, whichever comes first.
  for (int step = 0; step < 20 && std::find(moved.begin(), moved.end(), false) != moved.end(); ++step) {
    // Nobody has subscribed, so no push is sent, yet the prices still change.
    EXPECT_EQ(server_->AdvanceQuotes(), 0u);
    const std::vector<std::string> now = prices();
    // Once a contract has differed from its opening price, it stays marked as moved, even if its
    // price later returns.
    for (std::size_t i = 0; i < contracts.size(); ++i) moved[i] = moved[i] || now[i] != opened[i];
  }
  for (std::size_t i = 0; i < contracts.size(); ++i) EXPECT_TRUE(moved[i]) << contracts[i] << " stood still";
  EXPECT_TRUE(client->Pushes().empty());
}

TEST_F(QuoteTest, TheQuoteQueryAnswersInTheLayoutOfThePushWithoutBasePrice) {
  auto client = QuoteConnection();
  const std::string answer = client->Call(RequestText(2, 5007, "10001", "111111", {"sfe", "cu2702"}));
  ASSERT_EQ(Field(answer, 4), "Y") << answer;
  // The answer has 44 fields in all.
  EXPECT_EQ(FieldCount(answer), 44u);
  EXPECT_EQ(Field(answer, 5), "S");
  EXPECT_EQ(Field(answer, 7), "cu2702");
  EXPECT_EQ(Field(answer, 8), "铜2702");
  EXPECT_EQ(Field(answer, 21), "81860");  // upper limit
  EXPECT_EQ(Field(answer, 22), "71160");  // lower limit
  EXPECT_EQ(Field(answer, 23), "76510");  // previous settlement
  EXPECT_EQ(Field(answer, 24), "");       // no settlement while trading
  // Field 19 is a "volume,orders" pair, the same form VolumePair reads from a push.
  EXPECT_THAT(Field(answer, 19), ::testing::MatchesRegex("[0-9]+,[0-9]+"));
  // Bid levels 2 to 5 from field 29 on, volume then price, one tick apart.
  const double bestBid = std::stod(Field(answer, 17));
  for (int level = 0; level < 4; ++level) {
    EXPECT_GT(std::stoll(Field(answer, 29 + 2 * level)), 0);
    // Each level sits one more tick of 10 below the best bid. Level 0 expects bestBid - 10, and
    // level 3 expects bestBid - 40.
    EXPECT_NEAR(std::stod(Field(answer, 30 + 2 * level)), bestBid - 10 * (level + 1), kPriceEpsilon);
  }

  // An unknown contract is refused with code 2001 and a message that names it.
  const std::string unknown = client->Call(RequestText(3, 5007, "10001", "111111", {"S", "XX999"}));
  EXPECT_EQ(Field(unknown, 4), "N");
  EXPECT_EQ(Field(unknown, 5), "2001");
  EXPECT_EQ(Field(unknown, 6), "合约XX999不存在！");
  // "cu2703" has no exchange prefix, so the whole subscription is refused with code 9003, naming
  // that entry.
  const std::string malformed = client->Call(SubscriptionText(4, "S,cu2702;cu2703;"));
  EXPECT_EQ(Field(malformed, 5), "9003");
  EXPECT_EQ(Field(malformed, 6), "行情订阅格式错误：cu2703");
}

TEST_F(QuoteTest, ANewSubscriptionReplacesTheSetOfItsConnectionOnly) {
  auto first = QuoteConnection();
  auto second = QuoteConnection();
  // Each connection keeps its own sequence, so both can send sequence 2.
  first->Call(SubscriptionText(2, "S,cu2702;"));
  EXPECT_EQ(Contracts(NextQuotes(*first)), std::vector<std::string>{"cu2702"});
  second->Call(SubscriptionText(2, "S,cu2702;D,m2705;"));
  EXPECT_EQ(NextPush(*second).size(), 2u);

  // The new list replaces the first connection's set instead of adding to it. Only m2705 comes
  // back, as a full quote with its name.
  first->Call(SubscriptionText(3, "D,m2705;"));
  const std::vector<PushedQuote> replaced = NextQuotes(*first);
  ASSERT_EQ(Contracts(replaced), std::vector<std::string>{"m2705"});
  EXPECT_EQ(replaced[0].name, "豆粕2705");

  // Both connections are subscribed, so one step sends two pushes.
  EXPECT_EQ(server_->AdvanceQuotes(), 2u);
  EXPECT_EQ(Contracts(NextQuotes(*first)), std::vector<std::string>{"m2705"});
  EXPECT_EQ(Contracts(NextQuotes(*second)), (std::vector<std::string>{"cu2702", "m2705"}));

  // An empty subscription ends the updates: nothing comes before the next answer.
  EXPECT_EQ(Field(first->Call(SubscriptionText(4, "")), 5), "0");
  // Only the second connection is still subscribed, so one push is sent.
  EXPECT_EQ(server_->AdvanceQuotes(), 1u);
  // Once this answer is read, Pushes() holds whatever reached the first connection before it,
  // which must be nothing.
  EXPECT_EQ(Field(first->Call(RequestText(5, 5451, "10001", "111111")), 4), "Y");
  EXPECT_TRUE(first->Pushes().empty());
  EXPECT_EQ(NextPush(*second).size(), 2u);
}

TEST_F(QuoteTest, AtItsLimitsTheMarketStopsAndTheBookHoldsNoOrderBeyondThem) {
  DataFolder folder;
  // The shipped files are copied first, and then the contracts, accounts and trading files are
  // replaced below.
  folder.CopyShipped();
  // Limits of 0.02 %: one tick either side of the previous settlement price.
  folder.Write(simbackend::kContractsFile,
               "exchange|S|sfe|上期所|5|\nvariety|sfe|cu|铜|5|10|0.02|\nfuture|sfe|cu|2702|76510|\n");
  // Without the shipped contracts the shipped business and rates have nothing to refer to.
  folder.Write(simbackend::kAccountsFile, "trader|10001|111111|张明|\n");
  // Fees and margins are given only for cu on sfe, matching the single contract above.
  folder.Write(simbackend::kTradingFile,
               "parameter|ACCFRZ||T0||\nfee|sfe|0|cu|开平|0|1|0|0|0|0|\nfee|sfe|0|cu|平今|0|1|0|0|0|0|\n"
               "margin|sfe|0|cu|0.1|0|0.1|0|0.1|0|0.1|0|\n");
  // Seed 5 with manual stepping, read from the trimmed data folder.
  simbackend::ServerOptions options = QuoteOptions(5, 0ms);
  options.dataFolder = folder.Path();
  StartServer(options);
  auto client = QuoteConnection();
  client->Call(SubscriptionText(2, "S,cu2702;"));
  // The full quote is read and discarded; only the updates are checked.
  NextPush(*client);
  bool atUpper = false, atLower = false;
  for (int step = 0; step < 100; ++step) {
    server_->AdvanceQuotes();
    const PushedQuote quote = NextQuotes(*client).at(0);
    // The last price must stay within one tick of 76510, that is, between 76500 and 76520.
    EXPECT_TRUE(quote.last >= 76500 && quote.last <= 76520) << quote.last;
    for (const auto* side : {&quote.bids, &quote.asks})
      for (const PushedLevel& level : *side) {
        EXPECT_TRUE(level.volume == 0 || (level.price >= 76500 && level.price <= 76520)) << level.price;
        // An empty level must also carry a zero price.
        EXPECT_TRUE(level.volume > 0 || level.price == 0) << level.price;
      }
    atUpper = atUpper || quote.last == 76520;
    atLower = atLower || quote.last == 76500;
  }
  // Within 100 steps the last price must touch both limits at least once.
  EXPECT_TRUE(atUpper && atLower);
}

TEST(QuoteSeedTest, TheSameSeedGivesTheSameQuotesAndAnotherSeedOthers) {
  // Starts a separate server for each seed and gathers the full push plus five updates as raw
  // text.
  const auto pushes = [](std::uint64_t seed) {
    std::string error;
    const auto server = simbackend::Server::Start(QuoteOptions(seed, 0ms), error);
    EXPECT_NE(server, nullptr) << error;
    RawClient client(server->Port());
    client.Call(QuoteLoginText(1, "quote", "quote123"));
    client.Call(SubscriptionText(2, "S,au2702;J,T2703;Z,SR703C5900;"));
    std::vector<std::string> texts = NextPush(client);
    for (int step = 0; step < 5; ++step) {
      server->AdvanceQuotes();
      const std::vector<std::string> lines = NextPush(client);
      texts.insert(texts.end(), lines.begin(), lines.end());
    }
    return texts;
  };
  const std::vector<std::string> first = pushes(11);
  // Three contracts times six pushes (one full and five updates) gives 18 lines.
  EXPECT_EQ(first.size(), 18u);
  // The same seed must give identical text, and a different seed must give different text.
  EXPECT_EQ(pushes(11), first);
  EXPECT_NE(pushes(12), first);
}

TEST(QuoteThreadTest, UpdatesFlowOnTheirOwnUntilTheServerStops) {
  std::string error;
  // With a 5ms interval, updates arrive without any call to AdvanceQuotes.
  const auto server = simbackend::Server::Start(QuoteOptions(3, 5ms), error);
  ASSERT_NE(server, nullptr) << error;
  RawClient client(server->Port());
  client.Call(QuoteLoginText(1, "quote", "quote123"));
  client.Call(SubscriptionText(2, "J,IF2612;"));
  // The first push is the full quote, which carries the contract name.
  EXPECT_EQ(ReadQuotePush(NextPush(client).at(0)).name, "沪深300股指2612");
  for (int update = 0; update < 3; ++update) {
    const std::vector<std::string> lines = NextPush(client);
    ASSERT_EQ(lines.size(), 1u);
    // The later pushes are updates, and their name is blank.
    EXPECT_EQ(ReadQuotePush(lines[0]).name, "");
  }
  server->Stop();
  // Stopping the server closes the client's connection.
  EXPECT_TRUE(client.WaitClosed());
}

}  // namespace
}  // namespace simbackend_test
