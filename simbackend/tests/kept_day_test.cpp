// The day kept in the data folder's journal: a back end stopped after a day
// of orders, fills, cancels, applications, deposits, password changes and
// logins, and started again on the same folder, answers every download as
// before and gives no number out twice; a cut or damaged last change is
// skipped with a message and the rest kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "data_folder.h"
#include "floor/trading_day.h"
#include "journal/day_journal.h"
#include "journal/kept_records.h"
#include "order_client.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/file_size_limit.h"
#include "platform/testing/temporary_folder.h"
#include "simbackend/backend_data.h"
#include "simbackend/server.h"

namespace simbackend_test {
namespace {

constexpr const char* kDemo = "10001";
constexpr const char* kJournal = "day-20261210.journal";

// A status line and its rows.
using Download = std::vector<std::string>;

// The journal's lines, each with its line break.
std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line + '\n');
  return lines;
}

class KeptDayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.CopyShipped();
    std::string error;
    ASSERT_TRUE(simbackend::LoadBackendData(folder_.Path(), data_, error)) << error;
    names_.emplace(data_);
    ASSERT_NO_FATAL_FAILURE(Start());
  }

  simbackend::ServerOptions Options() {
    simbackend::ServerOptions options;
    options.dataFolder = dayFolder_;
    options.journalFolder = dayFolder_;
    options.quoteInterval = std::chrono::milliseconds(0);
    options.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    return options;
  }

  void Start() {
    std::string error;
    server_ = simbackend::Server::Start(Options(), error);
    ASSERT_NE(server_, nullptr) << error;
    demo_ = std::make_unique<RawClient>(server_->Port());
    ASSERT_EQ(Field(demo_->Call(TradingLoginText(1, kDemo, password_)), 4), "Y");
  }

  // Stops the back end, as a kill would as far as the journal goes: every
  // change was written before it was answered, nothing is written at a stop.
  void Restart() {
    demo_.reset();
    server_.reset();
    ASSERT_NO_FATAL_FAILURE(Start());
  }

  std::string Call(int function, const std::vector<std::string>& parameters) {
    return demo_->Call(RequestText(++sequence_, function, kDemo, password_, parameters));
  }
  std::string Placed(const OrderFields& order) {
    const std::string answer = Call(5011, OrderParameters(order));
    EXPECT_EQ(Field(answer, 4), "Y") << answer;
    EXPECT_EQ(PushesOfOrder(*demo_, Field(answer, 5), 1).size(), 1u) << answer;
    return Field(answer, 5);
  }
  std::string Best(const std::string& exchange, const std::string& contract, bool ask) {
    const BestPrices best = BestOf(*demo_, kDemo, password_, exchange, contract);
    return ask ? best.ask : best.bid;
  }

  // Every download of the demo account that the terminal's engine makes,
  // and the manager's sub-account's deposits; by function, with the same
  // request sequence each time.
  std::map<int, Download> Downloads() {
    const std::vector<std::string> allOrders = {"", "", ""};
    const std::vector<std::pair<int, std::vector<std::string>>> queries = {
        {5002, {""}},
        {5003, {"20261210", "20261210", "", "", "", "", "", "", ""}},
        {5132, {}},
        {5133, {}},
        {5134, allOrders},
        {5246, allOrders},
        {5006, {"20261201", "20261231", "", "", "", ""}},
    };
    std::map<int, Download> downloads;
    for (const auto& [function, parameters] : queries) {
      const std::string status = demo_->Call(RequestText(50, function, kDemo, password_, parameters));
      Download& download = downloads[function];
      download.push_back(status);
      for (std::string& row : FetchRows(*demo_, 50, status)) download.push_back(std::move(row));
    }
    RawClient sub(server_->Port());
    EXPECT_EQ(Field(sub.Call(SubAccountLoginText(1, "20001", "999999", "90001")), 4), "Y");
    const std::string status =
        sub.Call(RequestText(2, 5006, "20001", "999999", {"20261201", "20261231", "", "", "", ""}));
    downloads[-5006] = {status};
    for (std::string& row : FetchRows(sub, 2, status)) downloads[-5006].push_back(std::move(row));
    return downloads;
  }

  // How many trades of the demo account the data folder holds.
  std::size_t OpeningTrades() const {
    return static_cast<std::size_t>(std::count_if(data_.trades.begin(), data_.trades.end(),
                                                  [](const simbackend::DayTrade& t) { return t.customer == kDemo; }));
  }

  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  // Orders, a cancel of `working` and a password change, each refused as a
  // change the journal cannot take; the reason logged once, naming `why`.
  void ExpectEveryChangeRefused(const std::string& working, const std::string& price, const std::string& why) {
    for (const auto& [function, parameters] : std::vector<std::pair<int, std::vector<std::string>>>{
             {5011, OrderParameters({"D", "m2705", "0", "0", "1", price})},
             {5011, OrderParameters({"S", "cu2701", "1", "0", "1", price})},
             {5012, CancelParameters(working, "D001")},
             {5013, {"abc123", "1"}}}) {
      const std::string answer = Call(function, parameters);
      EXPECT_EQ(Field(answer, 5), "9005") << answer;
    }
    const std::vector<std::string> log = Log();
    std::vector<std::string> told;
    std::copy_if(log.begin(), log.end(), std::back_inserter(told),
                 [](const std::string& line) { return line.find("cannot write the journal") != line.npos; });
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_THAT(told[0], ::testing::HasSubstr(why));
  }

  // A day of trading: a fill, an order working and one cancelled, exercise
  // applications entered and cancelled, the manager's deposit reviewed and
  // a sub-account's status set, a new trading password, logins, and market
  // steps. The numbers of the orders entered.
  std::set<std::string> ScriptedDay() {
    std::set<std::string> numbers;
    numbers.insert(Placed({"D", "m2705", "0", "0", "2", Best("D", "m2705", true)}));
    const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 20);
    numbers.insert(Placed({"D", "m2705", "0", "0", "1", far}));
    const std::string cancelled =
        Placed({"S", "cu2701", "1", "0", "1", std::to_string(std::stoll(Best("S", "cu2701", true)) + 500)});
    numbers.insert(cancelled);
    EXPECT_EQ(Field(Call(5012, CancelParameters(cancelled, "S001")), 4), "Y");
    // A stop-loss buy waiting for the upper limit, with its trigger.
    const std::string upper = Field(Call(5007, {"D", "m2705"}), 21);
    numbers.insert(Placed({.exchange = "D", .contract = "m2705", .price = "0", .priceType = "3", .trigger = upper}));
    const std::vector<std::string> exercise = {
        "S", "cu2702C76000", "0", "0", "2", "81000101", "S001", "1", "", "", "", "", "", "", "A"};
    EXPECT_EQ(Field(Call(5240, exercise), 4), "Y");
    EXPECT_EQ(Field(Call(5240, exercise), 4), "Y");
    EXPECT_EQ(Field(Call(5241, {"1", "S001", kDemo, "S", "S001", "1"}), 4), "Y");

    RawClient manager(server_->Port());
    EXPECT_EQ(Field(manager.Call(ManagementLoginText(1, "90001", "999999")), 4), "Y");
    const auto managed = [&](int function, const std::vector<std::string>& parameters) {
      return manager.Call(RequestText(2, function, "90001", "999999", parameters));
    };
    EXPECT_EQ(Field(managed(5057, {"90001", "20001", "4"}), 4), "Y");
    const std::string entered =
        managed(5058, {"90001", "20001", "1", "20261210", "0", "", "1", "", "1", "1234.50", "调入"});
    EXPECT_EQ(Field(entered, 4), "Y") << entered;
    EXPECT_EQ(Field(managed(5059, {"90001", "20261210", Field(entered, 5)}), 5), Field(entered, 5));

    EXPECT_EQ(Field(Call(5013, {"abc123", "1"}), 4), "Y");
    password_ = "abc123";
    // The market moves on: the funds are valued at its prices.
    for (int step = 0; step < 10; ++step) server_->AdvanceQuotes();
    return numbers;
  }

  DataFolder folder_;
  std::string dayFolder_ = folder_.Path();  // where the back end finds its data and its day
  simbackend::BackendData data_;            // of the folder as shipped
  std::optional<simbackend::ContractNames> names_;
  platform::FakeClock clock_{{2026, 12, 10, 5, 9, 30, 5, 0}, 1000};
  // Outlive the back end, whose threads log until it stops.
  std::mutex logMutex_;  // guards log_
  std::vector<std::string> log_;
  std::unique_ptr<simbackend::Server> server_;
  std::unique_ptr<RawClient> demo_;
  std::string password_ = "111111";
  int sequence_ = 1;
};

TEST_F(KeptDayTest, StartedAgainTheBackEndAnswersEveryDownloadAsBeforeAndGivesNoNumberTwice) {
  const std::set<std::string> numbers = ScriptedDay();
  const std::map<int, Download> before = Downloads();
  const std::string lastQuote = demo_->Call(RequestText(60, 5007, kDemo, password_, {"D", "m2705"}));
  ASSERT_GE(before.at(5003).size(), 2u) << "the day has a fill";
  ASSERT_TRUE(std::filesystem::exists(folder_.Path() + "/" + kJournal));

  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Downloads(), before);
  // The market goes on from where it was: its prices, not its book.
  const std::string quote = demo_->Call(RequestText(60, 5007, kDemo, password_, {"D", "m2705"}));
  EXPECT_EQ(Field(quote, 13), Field(lastQuote, 13)) << quote;  // the last price
  // The password changed, and the last login is the one before the restart.
  EXPECT_EQ(Field(RawClient(server_->Port()).Call(TradingLoginText(1, kDemo, "111111")), 5), "1002");
  const std::string login = RawClient(server_->Port()).Call(TradingLoginText(1, kDemo, password_));
  EXPECT_EQ(Field(login, 11), "20261210");
  EXPECT_EQ(Field(login, 12), "09:30:05");
  // New orders, fills and applications take numbers never given out.
  const std::string next = Placed({"D", "m2705", "0", "0", "1", Best("D", "m2705", true)});
  EXPECT_FALSE(numbers.contains(next)) << next;
  EXPECT_GT(std::stoll(next), std::stoll(*std::max_element(numbers.begin(), numbers.end(), [](auto& a, auto& b) {
              return std::stoll(a) < std::stoll(b);
            })));
  const std::map<int, Download> after = Downloads();
  EXPECT_EQ(after.at(5003).size(), before.at(5003).size() + 1);
  const std::vector<std::string> exercise = {
      "S", "cu2702C76000", "0", "0", "1", "81000101", "S001", "1", "", "", "", "", "", "", "A"};
  EXPECT_EQ(Field(Call(5240, exercise), 6), "3");
  EXPECT_THAT(Log(), ::testing::Not(::testing::Contains(::testing::HasSubstr("journal"))));
}

// A journal of a day begun before trades kept their underlying's price and
// orders their trigger reads as it did: its orders and fills stand, nothing
// is set aside.
TEST_F(KeptDayTest, TradesAndOrdersKeptWithoutTheirLaterFieldsStillRead) {
  Placed({"D", "m2705", "0", "0", "2", Best("D", "m2705", true)});
  const std::map<int, Download> before = Downloads();
  demo_.reset();
  server_.reset();
  const std::string path = folder_.Path() + "/" + kJournal;
  std::ifstream in(path, std::ios::binary);
  std::string older;
  std::map<std::string, std::size_t> cut;
  for (std::string line; std::getline(in, line);) {
    std::vector<simbackend::JournalRecord> records;
    ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line + "\n", records));
    for (simbackend::JournalRecord& record : records)
      if (record.at(0) == "trade" || record.at(0) == "order") {
        record.pop_back();
        ++cut[record.at(0)];
      }
    older += simbackend::DayJournal::EncodeLine(records);
  }
  in.close();
  ASSERT_GT(cut["trade"], 0u);
  ASSERT_GT(cut["order"], 0u);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << older;

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
  EXPECT_EQ(Downloads(), before);
}

// The whole market moves at every step, watched or not, and its prices are
// kept beside the journal, never in it: the journal holds only the day's
// changes (the fills the market made), the price file keeps the size of the
// market, and started again a contract that nothing follows goes on from
// where it was.
TEST_F(KeptDayTest, TheMarketsPricesAreKeptBesideTheJournalAtTheSizeOfTheMarket) {
  const std::string prices = folder_.Path() + "/day-20261210.prices";
  server_->AdvanceQuotes();
  const auto pricesSize = std::filesystem::file_size(prices);
  for (int step = 0; step < 500; ++step) server_->AdvanceQuotes();
  // Nobody holds soybean oil of September, orders it or subscribes to it.
  const std::string unwatched = Call(5007, {"D", "y2709"});
  for (const std::string& line : LinesOf(folder_.Path() + "/" + kJournal)) {
    std::vector<simbackend::JournalRecord> records;
    ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line, records)) << line;
    for (const simbackend::JournalRecord& record : records)
      EXPECT_THAT(record[0], ::testing::AnyOf("order", "trade", "numbers", "login", "request")) << line;
  }
  EXPECT_LT(std::filesystem::file_size(prices), pricesSize * 11 / 10);
  std::size_t lines = 0;
  std::ifstream in(prices, std::ios::binary);
  for (std::string line; std::getline(in, line); ++lines) {
    std::vector<simbackend::JournalRecord> records;
    ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line + "\n", records)) << line;
  }
  EXPECT_GT(lines, data_.contracts.size());  // the contracts' quotes and the indexes' levels

  ASSERT_NO_FATAL_FAILURE(Restart());
  const std::string resumed = Call(5007, {"D", "y2709"});
  for (const std::size_t field : {11, 12, 13, 14})  // high, low, last, volume
    EXPECT_EQ(Field(resumed, field), Field(unwatched, field)) << field;
  EXPECT_THAT(Log(), ::testing::Not(::testing::Contains(::testing::HasSubstr("prices"))));
}

// A journal near what it may grow to (here the file size limit, which
// refuses a line past it as the journal's bound does) goes on taking the
// day's changes however long the market moves: its prices take none of it.
TEST_F(KeptDayTest, AJournalNearItsBoundWithTheMarketMovingStillTakesChanges) {
  const std::string journal = folder_.Path() + "/" + kJournal;
  const std::string prices = folder_.Path() + "/day-20261210.prices";
  server_->AdvanceQuotes();
  const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
  const platform_testing::FileSizeLimit bound(
      std::max(std::filesystem::file_size(journal), std::filesystem::file_size(prices) * 2) + 2048);
  ASSERT_TRUE(bound.Set());
  for (int step = 0; step < 1000; ++step) server_->AdvanceQuotes();
  const std::string working = Placed({"D", "m2705", "0", "0", "1", far});
  EXPECT_EQ(Field(Call(5012, CancelParameters(working, "D001")), 4), "Y");
  EXPECT_THAT(Log(), ::testing::Not(::testing::Contains(::testing::HasSubstr("cannot write"))));
}

// The last change set (a cancel) cut short by a kill within its write,
// before its answer went out: skipped with a message, the day before it
// kept, and the journal goes on from there.
TEST_F(KeptDayTest, ACutLastChangeIsSkippedWithAMessageAndTheRestKept) {
  const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
  const std::string working = Placed({"D", "m2705", "0", "0", "1", far});
  const std::map<int, Download> before = Downloads();
  const std::string path = folder_.Path() + "/" + kJournal;
  const auto size = std::filesystem::file_size(path);
  ASSERT_EQ(Field(Call(5012, CancelParameters(working, "D001")), 4), "Y");
  const auto grown = std::filesystem::file_size(path);
  ASSERT_GT(grown, size);
  demo_.reset();
  server_.reset();
  std::filesystem::resize_file(path, size + (grown - size) / 2);

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr("is cut")));
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
  EXPECT_EQ(Downloads(), before);
  // The order still works; its cancel now is kept past another restart.
  ASSERT_EQ(Field(Call(5012, CancelParameters(working, "D001")), 4), "Y");
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Field(Call(5012, CancelParameters(working, "D001")), 5), "2004");
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line;
}

// The first line that holds a record of that kind which `matches`.
std::size_t LineWithRecord(const std::vector<std::string>& lines, const std::string& kind,
                           const std::function<bool(const simbackend::JournalRecord&)>& matches) {
  for (std::size_t at = 0; at < lines.size(); ++at) {
    std::vector<simbackend::JournalRecord> records;
    if (!simbackend::DayJournal::DecodeLine(lines[at], records)) continue;
    for (const simbackend::JournalRecord& record : records)
      if (record[0] == kind && matches(record)) return at;
  }
  ADD_FAILURE() << "no line holds a record " << kind;
  return 0;
}

// A line that does not read any more, whatever it held, was told: the
// journal is set aside, and neither what it did nor what came after goes
// back. So is a sound line that would take the day back (an older one
// written again). A cancel stays done, a fill is never made twice, a
// password changed is not the old one again; no number is given out twice.
TEST_F(KeptDayTest, ADamagedLineSetsTheJournalAsideAndNothingGoesBackNorIsGivenTwice) {
  enum class Damage { kCancel, kCancelLast, kFill, kPassword, kEveryLine, kOlderLineAgain, kOlderDepositLineAgain };
  struct Case {
    const char* what;
    Damage damage;
  };
  const Case cases[] = {
      {"a cancel's line", Damage::kCancel},
      {"a cancel's line, the last", Damage::kCancelLast},
      {"a fill's line", Damage::kFill},
      {"a password's line", Damage::kPassword},
      {"every line (line breaks made CRLF)", Damage::kEveryLine},
      {"the sound line of the cancelled order taken, written again last", Damage::kOlderLineAgain},
      {"the sound line of a deposit before its review, written again last", Damage::kOlderDepositLineAgain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A day of its own.
    demo_.reset();
    server_.reset();
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      if (entry.path().filename().string().starts_with("day-")) std::filesystem::remove(entry.path());
    password_ = "111111";
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
    const std::string filled = Placed({"D", "m2705", "0", "0", "1", Best("D", "m2705", true)});
    ASSERT_EQ(server_->Book(kDemo)->orders.back().state, "c");
    const std::string cancelled = Placed({"D", "m2705", "0", "0", "1", far});
    ASSERT_EQ(Field(Call(5013, {"abc123", "1"}), 4), "Y");
    password_ = "abc123";
    {
      RawClient manager(server_->Port());
      ASSERT_EQ(Field(manager.Call(ManagementLoginText(1, "90001", "999999")), 4), "Y");
      const std::string entered = manager.Call(RequestText(
          2, 5058, "90001", "999999", {"90001", "20001", "1", "20261210", "0", "", "1", "", "1", "1234.50", "调入"}));
      ASSERT_EQ(Field(entered, 4), "Y") << entered;
      ASSERT_EQ(
          Field(manager.Call(RequestText(3, 5059, "90001", "999999", {"90001", "20261210", Field(entered, 5)})), 5),
          Field(entered, 5));
    }
    // The sub-account's deposits as it downloads them.
    const auto deposits = [&] {
      RawClient sub(server_->Port());
      EXPECT_EQ(Field(sub.Call(SubAccountLoginText(1, "20001", "999999", "90001")), 4), "Y");
      const std::string status =
          sub.Call(RequestText(2, 5006, "20001", "999999", {"20261201", "20261231", "", "", "", ""}));
      Download download = {status};
      for (std::string& row : FetchRows(sub, 2, status)) download.push_back(std::move(row));
      return download;
    };
    const Download deposited = deposits();
    ASSERT_EQ(Field(Call(5012, CancelParameters(cancelled, "D001")), 4), "Y");
    std::string last = cancelled;
    if (c.damage != Damage::kCancelLast) last = Placed({"D", "m2705", "0", "0", "1", far});
    // The fills by number: what each was.
    const auto fills = [&] {
      const std::optional<simbackend::AccountView> book = server_->Book(kDemo);
      std::map<std::int64_t, std::string> made;
      for (const simbackend::TradeView& trade : book->trades)
        made[std::stoll(trade.fillNumber)] = trade.orderNumber + " " + std::to_string(trade.lots) + "@" + trade.price;
      return made;
    };
    // The market moves on: a fill made again would not be the one told. A
    // step may fill a working order of the data folder, whose line would
    // follow: the cancel stays last only without.
    if (c.damage != Damage::kCancelLast)
      for (int step = 0; step < 20; ++step) server_->AdvanceQuotes();
    const std::map<std::int64_t, std::string> told = fills();
    demo_.reset();
    server_.reset();

    const std::string path = folder_.Path() + "/" + kJournal;
    std::vector<std::string> lines = LinesOf(path);
    const auto orderOf = [this](const simbackend::JournalRecord& record) {
      std::size_t place = 0;
      simbackend::BookOrder order;
      simbackend::ReadPlaced(record, *names_, place, order);
      return order.order;
    };
    const auto damage = [&](std::size_t line) {
      std::string& bytes = lines.at(line);
      bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x04);
    };
    switch (c.damage) {
      case Damage::kCancel:
      case Damage::kCancelLast:
        damage(LineWithRecord(lines, "order", [&](const simbackend::JournalRecord& record) {
          return std::to_string(orderOf(record).number) == cancelled && orderOf(record).state == "d";
        }));
        break;
      case Damage::kFill: damage(LineWithRecord(lines, "trade", [](const auto&) { return true; })); break;
      case Damage::kPassword: damage(LineWithRecord(lines, "password", [](const auto&) { return true; })); break;
      case Damage::kEveryLine:
        for (std::string& line : lines) line.insert(line.size() - 1, "\r");
        break;
      case Damage::kOlderLineAgain:
        lines.push_back(lines.at(LineWithRecord(lines, "order", [&](const simbackend::JournalRecord& record) {
          return std::to_string(orderOf(record).number) == cancelled && orderOf(record).state == "a";
        })));
        break;
      case Damage::kOlderDepositLineAgain:
        lines.push_back(lines.at(LineWithRecord(
            lines, "money", [](const simbackend::JournalRecord& record) { return record.back() == "0"; })));
        break;
    }
    if (c.damage == Damage::kCancelLast) {
      const std::vector<std::string> sound = LinesOf(path);
      ASSERT_NE(lines.back(), sound.back()) << "the last line damaged";
    }
    WriteLines(path, lines);

    std::string error;
    server_ = simbackend::Server::Start(Options(), error);
    ASSERT_NE(server_, nullptr) << error;
    EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr("is damaged")));
    if (c.damage == Damage::kOlderLineAgain || c.damage == Damage::kOlderDepositLineAgain) {
      EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr(
                             "line " + std::to_string(lines.size()) + " is damaged (" +
                             std::to_string(lines.back().size()) + " bytes): it would take the day back")));
    }
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    for (int started = 0; started < 2; ++started) {
      // What was cancelled or filled does not work again.
      const std::optional<simbackend::AccountView> book = server_->Book(kDemo);
      for (const simbackend::OrderView& order : book->orders)
        if (order.number == cancelled || order.number == filled) {
          EXPECT_NE(order.state, "a") << order.number;
          // Its cancel stands as told.
          if (c.damage == Damage::kOlderLineAgain && order.number == cancelled) {
            EXPECT_EQ(order.state, "d");
          }
        }
      for (int step = 0; step < 20; ++step) server_->AdvanceQuotes();
      for (const auto& [number, fill] : fills()) {
        if (told.contains(number))
          EXPECT_EQ(fill, told.at(number)) << number;
        else
          EXPECT_GT(number, told.rbegin()->first);
      }
      // A deposit reviewed stays reviewed.
      if (c.damage == Damage::kOlderDepositLineAgain) {
        EXPECT_EQ(deposits(), deposited);
      }
      EXPECT_FALSE(std::filesystem::exists(path + ".damaged-2")) << "the fresh journal holds together";
      server_.reset();
      server_ = simbackend::Server::Start(Options(), error);
      ASSERT_NE(server_, nullptr) << error;
    }
    const auto login = [&](const std::string& password) {
      return RawClient(server_->Port()).Call(TradingLoginText(1, kDemo, password));
    };
    if (c.damage == Damage::kPassword || c.damage == Damage::kEveryLine) {
      for (const char* password : {"111111", "abc123"}) EXPECT_EQ(Field(login(password), 4), "N");
      EXPECT_EQ(Field(login("abc123"), 6), "该账户的密码记录已损坏，今日不能登录！");
      EXPECT_EQ(Field(RawClient(server_->Port()).Call(ManagementLoginText(1, "90001", "999999")), 4), "Y")
          << "an account whose password no lost line may have changed";
      continue;
    }
    demo_ = std::make_unique<RawClient>(server_->Port());
    ASSERT_EQ(Field(demo_->Call(TradingLoginText(1, kDemo, password_)), 4), "Y");
    EXPECT_GT(std::stoll(Placed({"D", "m2705", "0", "0", "1", Best("D", "m2705", true)})), std::stoll(last));
    EXPECT_GT(fills().rbegin()->first, told.rbegin()->first);
  }
}

// The lines of an order damaged, so that the places of what the journal
// holds after them do not fit: the journal is set aside with a message,
// what came after stands, and no order number is given out twice, then or
// after another restart.
TEST_F(KeptDayTest, ADayThatDoesNotHoldTogetherIsSetAsideAndGivesNoNumberTwice) {
  const std::string path = folder_.Path() + "/" + kJournal;
  const auto size = std::filesystem::file_size(path);
  const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
  Placed({"D", "m2705", "0", "0", "1", far});
  const auto grown = std::filesystem::file_size(path);
  const std::string filled = Placed({"D", "m2705", "0", "0", "1", Best("D", "m2705", true)});
  demo_.reset();
  server_.reset();
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (std::size_t at = size; at < grown; at = bytes.find('\n', at) + 1) bytes[at] = '#';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr("is damaged")));
  EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr(".damaged")));
  EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
  const std::string next = Placed({"D", "m2705", "0", "0", "1", far});
  EXPECT_GT(std::stoll(next), std::stoll(filled));
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged-2"));
  EXPECT_GT(std::stoll(Placed({"D", "m2705", "0", "0", "1", far})), std::stoll(next));
}

TEST_F(KeptDayTest, ASecondBackEndOnTheFolderDoesNotStartAndNamesTheJournalInUse) {
  std::string error;
  EXPECT_EQ(simbackend::Server::Start(Options(), error), nullptr);
  EXPECT_THAT(error, ::testing::HasSubstr(std::string(kJournal) + " is in use"));
  EXPECT_EQ(Field(Call(5013, {"abc123", "1"}), 4), "Y");
}

// While changes cannot be written (a disk full but for the last bytes of
// its last block), a price line that still fits tells nothing of the
// journal written again: only a change taken again does.
// Changes refused for want of room are said once, with why; the next change
// taken says that the journal takes changes again, and nothing of those
// refused is in it.
TEST(DayJournalAppend, RefusedChangesAreSaidOnceAndTheNextTakenSaysSo) {
  DataFolder folder;
  std::vector<std::string> log;
  std::vector<simbackend::JournalRecord> records;
  std::string error;
  const auto journal = simbackend::DayJournal::Open(
      folder.Path(), "20261210", true, [&](const std::string& line) { log.push_back(line); }, {}, records, error);
  ASSERT_NE(journal, nullptr) << error;
  ASSERT_TRUE(journal->Append({{"order", "1"}}));
  const std::vector<simbackend::JournalRecord> change = {{"order", std::string(200, '2')}};
  const std::string path = folder.Path() + "/" + kJournal;
  {
    const platform_testing::FileSizeLimit full(std::filesystem::file_size(path) + 100);
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(journal->Append(change));
  }
  EXPECT_EQ(log, std::vector<std::string>{"simbackend: cannot write the journal: File too large; every change it "
                                          "cannot take is refused"});
  ASSERT_TRUE(journal->Append(change));
  EXPECT_EQ(log.back(), "simbackend: the journal takes changes again");
  EXPECT_EQ(log.size(), 2u);
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, simbackend::DayJournal::EncodeLine({{"order", "1"}}) + simbackend::DayJournal::EncodeLine(change));
}

// The orders and fills of the demo account's book, as numbers and states.
std::vector<std::string> OrdersAndFills(const simbackend::Server& server) {
  const std::optional<simbackend::AccountView> book = server.Book(kDemo);
  std::vector<std::string> shown;
  for (const simbackend::OrderView& order : book->orders)
    shown.push_back(order.number + " " + order.state + " " + std::to_string(order.filled));
  for (const simbackend::TradeView& trade : book->trades) shown.push_back(trade.fillNumber);
  return shown;
}

// The journal removed under the running back end: it refuses every change,
// as on a full disk, and says why. Another back end started on the folder
// begins the day afresh while the first one still refuses: no number goes
// out from both, and the day started again is the second one's alone.
TEST_F(KeptDayTest, AJournalRemovedUnderTheBackEndRefusesEveryChangeWhileAnotherTakesTheFolder) {
  const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
  const std::string working = Placed({"D", "m2705", "0", "0", "1", far});
  const std::string journal = folder_.Path() + "/" + kJournal;
  ASSERT_TRUE(std::filesystem::remove(journal));
  ASSERT_NO_FATAL_FAILURE(ExpectEveryChangeRefused(working, far, journal + " was removed"));

  std::string error;
  std::unique_ptr<simbackend::Server> second = simbackend::Server::Start(Options(), error);
  ASSERT_NE(second, nullptr) << error;
  RawClient client(second->Port());
  ASSERT_EQ(Field(client.Call(TradingLoginText(1, kDemo, password_)), 4), "Y");
  const std::string placed =
      client.Call(RequestText(2, 5011, kDemo, password_, OrderParameters({"D", "m2705", "0", "0", "1", far})));
  ASSERT_EQ(Field(placed, 4), "Y") << placed;
  EXPECT_EQ(Field(Call(5011, OrderParameters({"D", "m2705", "0", "0", "1", far})), 5), "9005");
  const std::vector<std::string> day = OrdersAndFills(*second);
  second.reset();
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(OrdersAndFills(*server_), day);
}

// The data folder moved (renamed) under the running back end: every change
// refused and the reason said; started again on the moved folder, the day
// holds every change told, none refused, and gives no number twice.
TEST_F(KeptDayTest, AJournalWhoseFolderMovedRefusesEveryChangeAndTheMovedFolderHoldsTheDayTold) {
  const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
  const std::string working = Placed({"D", "m2705", "0", "0", "1", far});
  const std::vector<std::string> told = OrdersAndFills(*server_);
  const platform_testing::TemporaryFolder elsewhere("simbackend-moved");
  const std::string moved = elsewhere.PathOf("data");
  std::filesystem::rename(folder_.Path(), moved);
  ASSERT_NO_FATAL_FAILURE(ExpectEveryChangeRefused(working, far, folder_.Path() + "/" + kJournal + " is gone"));
  EXPECT_EQ(OrdersAndFills(*server_), told);

  dayFolder_ = moved;
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(OrdersAndFills(*server_), told);
  EXPECT_GT(std::stoll(Placed({"D", "m2705", "0", "0", "1", far})), std::stoll(working));
}

// While the journal cannot take a change (a full disk), nothing changes and
// nothing is told: orders, cancels and password changes are refused, and
// the fills that the market's steps would make are not made and not
// pushed. Once it can, the day goes on and is kept past a restart.
TEST_F(KeptDayTest, AChangeTheJournalCannotTakeLeavesNoTraceAndIsNotPushed) {
  server_->SetFillBehaviour({simbackend::FillBehaviour::Mode::kPieces, 7});
  const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
  const std::string crossing = std::to_string(std::stoll(Best("D", "m2705", true)) + 40);
  const std::string working = Placed({"D", "m2705", "0", "0", "1", far});
  const std::string filling = Placed({"D", "m2705", "0", "0", "20", crossing});
  const std::string path = folder_.Path() + "/" + kJournal;
  // Every push of what came before is in once the answer after it is.
  Call(5002, {""});
  const std::size_t pushes = demo_->Pushes().size();
  const std::vector<std::string> book = OrdersAndFills(*server_);
  {
    const platform_testing::FileSizeLimit full(std::filesystem::file_size(path));
    for (const auto& [function, parameters] : std::vector<std::pair<int, std::vector<std::string>>>{
             {5011, OrderParameters({"D", "m2705", "0", "0", "1", far})},
             {5012, CancelParameters(working, "D001")},
             {5013, {"abc123", "1"}}}) {
      const std::string answer = Call(function, parameters);
      EXPECT_EQ(Field(answer, 4), "N") << answer;
      EXPECT_EQ(Field(answer, 5), "9005") << answer;
      EXPECT_EQ(Field(answer, 6), "后台无法记录本次变更，请查询后再试！") << answer;
    }
    for (int step = 0; step < 10; ++step) server_->AdvanceQuotes();
    Call(5002, {""});
    EXPECT_EQ(demo_->Pushes().size(), pushes) << "nothing changed, nothing told";
    EXPECT_EQ(OrdersAndFills(*server_), book);
  }
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("cannot write the journal") != line.npos; }),
            1);
  // The order fills on as the market moves, told as it is kept.
  for (int step = 0; step < 200 && OrdersAndFills(*server_) == book; ++step) server_->AdvanceQuotes();
  ASSERT_NE(OrdersAndFills(*server_), book) << "order " << filling << " fills on";
  EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr("the journal takes changes again")));
  Call(5002, {""});
  EXPECT_GT(demo_->Pushes().size(), pushes);
  const std::map<int, Download> before = Downloads();
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Downloads(), before);
  EXPECT_EQ(Field(RawClient(server_->Port()).Call(TradingLoginText(1, kDemo, "abc123")), 5), "1002");
}

// The market moves every contract whether or not anybody follows it, and a
// working order meets it at each step: the demo's order of the data folder
// to buy m2705 at 2960, whose quotes nobody subscribes to, fills at the step
// whose best offer reaches its price and not before, at that offer, told to
// its owner and kept past a restart.
TEST_F(KeptDayTest, AWorkingOrderOfAContractNobodyFollowsFillsWhenTheMarketCrossesItAndIsKept) {
  const auto order1004 = [&] {
    const std::optional<simbackend::AccountView> book = server_->Book(kDemo);
    for (const simbackend::OrderView& order : book->orders)
      if (order.number == "1004") return order;
    ADD_FAILURE() << "no order 1004";
    return simbackend::OrderView{};
  };
  ASSERT_EQ(order1004().state, "p");
  std::string ask;
  for (int step = 0; step < 2000 && order1004().state == "p"; ++step) {
    server_->AdvanceQuotes();
    const BestPrices best = BestOf(*demo_, kDemo, password_, "D", "m2705");
    ASSERT_GT(best.askVolume, 0);
    ask = best.ask;
    ASSERT_EQ(order1004().state == "c", std::stoll(ask) <= 2960) << "step " << step << " offers " << ask;
  }
  ASSERT_EQ(order1004().state, "c") << "the market never came down to 2960";

  const std::vector<std::string> pushes = PushesOfOrder(*demo_, "1004", 2);
  ASSERT_EQ(pushes.size(), 2u);
  ExpectFields(pushes[0], {{4, "15002"}, {14, "c"}});
  ExpectFields(pushes[1], {{4, "15005"}, {12, "c"}, {22, "2"}, {23, "0"}, {24, ask}});
  const std::vector<std::string> book = OrdersAndFills(*server_);
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(OrdersAndFills(*server_), book);
  EXPECT_EQ(order1004().filled, 5);
}

// The night session runs past midnight: the day begun on the 10th goes on
// after it in every answer and in its one journal, and through restarts
// that night and the next morning, with every order and fill told and no
// number given twice.
TEST_F(KeptDayTest, ADayRunAcrossMidnightGoesOnAsOneDayThroughRestarts) {
  clock_.Set({2026, 12, 10, 5, 23, 59, 50, 0}, 2000);
  std::set<std::string> numbers = {Placed({"D", "m2705", "0", "0", "1", Best("D", "m2705", true)})};
  clock_.Set({2026, 12, 11, 6, 0, 0, 10, 0}, 3000);
  numbers.insert(Placed({"D", "m2705", "0", "0", "2", Best("D", "m2705", true)}));
  numbers.insert(Placed({"D", "m2705", "0", "0", "1", std::to_string(std::stoll(Best("D", "m2705", false)) - 20)}));
  const std::map<int, Download> before = Downloads();
  for (std::size_t row = 1; row < before.at(5003).size(); ++row)
    EXPECT_EQ(Field(before.at(5003)[row], 5), "20261210") << before.at(5003)[row];
  const auto expectTheDayOfThe10th = [&] {
    EXPECT_EQ(server_->TradingDay(), "20261210");
    const std::string date = Call(5122, {});
    EXPECT_EQ(Field(date, 5), "20261210") << date;
    EXPECT_EQ(Field(date, 6), "20261210") << date;
    const std::string login = RawClient(server_->Port()).Call(TradingLoginText(1, kDemo, password_));
    EXPECT_EQ(Field(login, 9), "20261210") << login;
    EXPECT_EQ(Field(login, 11), "20261210") << login;  // the last login's
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "/day-20261211.journal"));
  };
  expectTheDayOfThe10th();
  ASSERT_NO_FATAL_FAILURE(Restart());
  expectTheDayOfThe10th();
  EXPECT_EQ(Downloads(), before);

  clock_.Set({2026, 12, 11, 6, 9, 0, 0, 0}, 4000);
  ASSERT_NO_FATAL_FAILURE(Restart());
  expectTheDayOfThe10th();
  const std::string next = Placed({"D", "m2705", "0", "0", "1", Best("D", "m2705", true)});
  for (const std::string& number : numbers) EXPECT_GT(std::stoll(next), std::stoll(number));
  const std::map<int, Download> after = Downloads();
  EXPECT_EQ(after.at(5003).size(), before.at(5003).size() + 1);
  EXPECT_EQ(Field(after.at(5003).back(), 5), "20261210");
}

// A closed day stays as it was told; the next start begins a new day: the
// date it starts on, or the day after the one closed when that is later.
TEST_F(KeptDayTest, AClosedDayIsKeptAndTheNextStartBeginsTheNextDay) {
  Placed({"D", "m2705", "0", "0", "1", Best("D", "m2705", true)});
  clock_.Set({2026, 12, 11, 6, 0, 30, 0, 0}, 2000);
  const std::string journal = folder_.Path() + "/" + kJournal;
  const auto closedSize = [&] {
    std::string error;
    EXPECT_TRUE(server_->CloseDay(error)) << error;
    return std::filesystem::file_size(journal);
  };
  const auto size = closedSize();
  EXPECT_TRUE(simbackend::DayJournal::IsClosed(folder_.Path(), "20261210"));

  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(server_->TradingDay(), "20261211");
  EXPECT_EQ(std::filesystem::file_size(journal), size);
  const std::string date = Call(5122, {});
  EXPECT_EQ(Field(date, 5), "20261211") << date;
  // Of the new day: only the data folder's trades.
  const std::string trades = Call(5003, {"20261211", "20261211", "", "", "", "", "", "", ""});
  EXPECT_EQ(FetchRows(*demo_, sequence_, trades).size(), OpeningTrades());

  // Closed again the same night: the next day is the 12th.
  std::string error;
  ASSERT_TRUE(server_->CloseDay(error)) << error;
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(server_->TradingDay(), "20261212");
}

// The market stepped after the day closed meets no order: a fill of the
// data folder's order 1004 (to buy m2705 at 2960, which the market reaches
// within these steps) would follow the closing line and reopen the day at
// the next start.
TEST_F(KeptDayTest, AClosedDayTakesNoFillOfTheMarketMovedAfterIt) {
  const std::vector<std::string> book = OrdersAndFills(*server_);
  ASSERT_THAT(book, ::testing::Contains("1004 p 3"));
  std::string error;
  ASSERT_TRUE(server_->CloseDay(error)) << error;
  const std::string journal = folder_.Path() + "/" + kJournal;
  const auto size = std::filesystem::file_size(journal);

  for (int step = 0; step < 2000; ++step) server_->AdvanceQuotes();
  EXPECT_EQ(OrdersAndFills(*server_), book);
  EXPECT_EQ(std::filesystem::file_size(journal), size);
  EXPECT_TRUE(simbackend::DayJournal::IsClosed(folder_.Path(), "20261210"));
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(server_->TradingDay(), "20261211");
}

// A changed contract list under a kept day: the journal names each contract
// by its exchange and code, so contracts inserted anywhere in the list, or
// one the day does not name removed, leave every order, fill, position and
// amount of the day on its contract; a day that names a contract no longer
// listed does not start, and says which and where.
class ContractListTest : public KeptDayTest {
 protected:
  // The demo's day on contracts all over the list: a put of SR705 bought
  // and a T2706 sold (both filled), IO2701-C-3900 bought to open, a
  // working order on zn2703, a condition order on c2705 and a spread of
  // SR703 over SR705 that wait.
  void TradeAllOverTheList() {
    Placed({"Z", "SR705P5800", "0", "0", "2", Best("Z", "SR705P5800", true)});
    Placed({"J", "T2706", "1", "0", "1", Best("J", "T2706", false)});
    Placed({"J", "IO2701-C-3900", "0", "0", "1", Best("J", "IO2701-C-3900", true)});
    Placed({"S", "zn2703", "0", "0", "1", std::to_string(std::stoll(Best("S", "zn2703", false)) - 200)});
    const std::string low = std::to_string(std::stoll(Best("D", "c2705", false)) - 50);
    const std::string condition = Call(5477, {"c2705", "D", "D001", "",   "0", "0", "0", "1", low, "0",    "<=",
                                              low,     "0", "-1",   "-1", "0", "",  "1", "0", "1", "备注", "x"});
    ASSERT_EQ(Field(condition, 4), "Y") << condition;
    std::string refusal;
    ASSERT_TRUE(server_->PlaceSpecialOrder(kDemo, {"Z", "SPD", "SR703", "SR705", "0", "0", "0", "1", "-400"}, refusal))
        << refusal;
    for (int step = 0; step < 5; ++step) server_->AdvanceQuotes();
  }

  // The demo's day as the back end shows it: every download, and the book
  // with its contracts.
  std::pair<std::map<int, Download>, std::vector<std::string>> Day() {
    std::vector<std::string> book;
    const std::optional<simbackend::AccountView> view = server_->Book(kDemo);
    for (const simbackend::OrderView& order : view->orders)
      book.push_back(order.number + " " + order.contract + " " + order.state + " " + std::to_string(order.filled));
    for (const simbackend::PositionView& position : server_->Positions(kDemo))
      book.push_back(position.contract + " " + position.buySell + " " + std::to_string(position.lots));
    return {Downloads(), book};
  }

  // Replaces `from` in the data folder's contract list.
  void EditContracts(const std::string& from, const std::string& to) {
    const std::string path = folder_.Path() + "/contracts.txt";
    std::ifstream in(path, std::ios::binary);
    std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = list.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    folder_.Write("contracts.txt", list.replace(at, from.size(), to));
  }

  // Starts the back end again, expecting it to refuse: its reason.
  std::string RefusedStart() {
    demo_.reset();
    server_.reset();
    std::string error;
    EXPECT_EQ(simbackend::Server::Start(Options(), error), nullptr);
    return error;
  }
};

constexpr const char* kSR705Strikes = "options|czce|SR|705|100|3|6|20270428|";
constexpr const char* kZn2703 = "future|sfe|zn|2703|22800 |\n";

TEST_F(ContractListTest, ContractsAddedOrRemovedKeepEveryOrderFillAndPositionOnItsContract) {
  ASSERT_NO_FATAL_FAILURE(TradeAllOverTheList());
  const auto before = Day();
  ASSERT_GE(before.first.at(5003).size(), OpeningTrades() + 4);
  struct Case {
    const char* what;
    std::string from;
    std::string to;
  };
  const Case cases[] = {
      {"SR705's strikes widened: four contracts among the day's", kSR705Strikes,
       "options|czce|SR|705|100|4|6|20270428|"},
      {"a contract before every other", "future|sfe|cu|2701|", "future|sfe|cu|2612|76300|\nfuture|sfe|cu|2701|"},
      {"a contract after every other", "options|cffex|IO|2701|50|4|4|20270115|",
       "options|cffex|IO|2701|50|4|4|20270115|\nfuture|cffex|IF|2709|3960.2|"},
      {"a contract the day does not name removed", "future|sfe|zn|2702|22835 |\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(EditContracts(c.from, c.to));
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Day(), before);
    // And back to the list the day began with.
    ASSERT_NO_FATAL_FAILURE(EditContracts(c.to.empty() ? "future|sfe|zn|2703|" : c.to,
                                          c.to.empty() ? c.from + "future|sfe|zn|2703|" : c.from));
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Day(), before);
  }
  EXPECT_THAT(Log(), ::testing::Not(::testing::Contains(::testing::HasSubstr("journal"))));
}

TEST_F(ContractListTest, ADayNamingAContractNoLongerListedDoesNotStartAndSaysWhichAndWhere) {
  ASSERT_NO_FATAL_FAILURE(TradeAllOverTheList());
  const auto before = Day();
  ASSERT_NO_FATAL_FAILURE(EditContracts(kZn2703, ""));
  const std::string error = RefusedStart();
  EXPECT_THAT(error, ::testing::HasSubstr(kJournal));
  EXPECT_THAT(error, ::testing::ContainsRegex("line [0-9]+ cannot be replayed: its order names the contract sfe "
                                              "zn2703, which the data folder no longer lists"));
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "/" + kJournal + ".damaged"));
  // Listed again, the day is all there.
  ASSERT_NO_FATAL_FAILURE(
      EditContracts("future|sfe|zn|2702|22835 |\n", std::string("future|sfe|zn|2702|22835 |\n") + kZn2703));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Day(), before);
}

// A journal written before contracts were named holds each contract's place
// in the list, and the market's prices among the changes: it reads as
// before over the list it was written with, and is written anew with the
// contracts named and without the prices (the old one kept aside), so that
// a list changed after that keeps the day on its contracts. Over a list
// shorter than the places it names, it does not start.
TEST_F(ContractListTest, AJournalThatNamesContractsByPlaceReadsAsBeforeAndIsWrittenAnewWithNames) {
  ASSERT_NO_FATAL_FAILURE(TradeAllOverTheList());
  const auto before = Day();
  demo_.reset();
  server_.reset();
  const std::string path = folder_.Path() + "/" + kJournal;
  std::vector<std::string> lines = LinesOf(path);
  std::size_t byPlace = 0;
  for (std::string& line : lines) {
    std::vector<simbackend::JournalRecord> records;
    ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line, records));
    for (simbackend::JournalRecord& record : records)
      for (std::string& field : record) {
        std::size_t contract = 0;
        bool place = false;
        if (names_->Find(field, contract, place) == simbackend::ContractNames::Found::kListed && !place) {
          field = std::to_string(contract);
          ++byPlace;
        }
      }
    line = simbackend::DayJournal::EncodeLine(records);
  }
  ASSERT_GE(byPlace, 6u);
  // The market's prices as such a journal held them: what trading moved, by place.
  const std::string prices = folder_.Path() + "/day-20261210.prices";
  simbackend::JournalRecord quotes = {"quotes"};
  simbackend::JournalRecord indexes = {"indexes"};
  for (const std::string& line : LinesOf(prices)) {
    std::vector<simbackend::JournalRecord> records;
    ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line, records));
    const simbackend::JournalRecord& record = records.at(0);
    std::size_t place = 0;
    if (record[0] == "index") {
      ASSERT_TRUE(names_->FindVariety(record[1], place));
      indexes.insert(indexes.end(), {std::to_string(place), record[2]});
      continue;
    }
    bool byItsPlace = false;
    ASSERT_EQ(names_->Find(record[1], place, byItsPlace), simbackend::ContractNames::Found::kListed);
    quotes.push_back(std::to_string(place));
    quotes.insert(quotes.end(), record.end() - 6, record.end());
  }
  lines.push_back(simbackend::DayJournal::EncodeLine({quotes, indexes}));
  WriteLines(path, lines);
  std::filesystem::remove(prices);

  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Day(), before);
  EXPECT_TRUE(std::filesystem::exists(path + ".old"));
  std::ifstream in(path, std::ios::binary);
  const std::string rewritten((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_THAT(rewritten, ::testing::HasSubstr("czce SR705P5800"));
  EXPECT_THAT(rewritten, ::testing::Not(::testing::HasSubstr("quotes")));
  ASSERT_NO_FATAL_FAILURE(EditContracts(kSR705Strikes, "options|czce|SR|705|100|4|6|20270428|"));
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Day(), before);

  // Its old form over a list that no longer reaches IO2701's places.
  demo_.reset();
  server_.reset();
  ASSERT_NO_FATAL_FAILURE(EditContracts("options|czce|SR|705|100|4|6|20270428|", kSR705Strikes));
  std::filesystem::rename(path + ".old", path);
  ASSERT_NO_FATAL_FAILURE(EditContracts("options|cffex|IO|2701|50|4|4|20270115|", ""));
  EXPECT_THAT(RefusedStart(), ::testing::HasSubstr("names the contract at place"));
}

// The day in progress is that of the newest day journal not closed; after a
// closed one, or without any, a new day begins: the date now, or the day
// after the one closed when that is later. Other files are no day's.
TEST(TradingDay, TheDayInProgressIsTheNewestJournalsUntilItIsClosed) {
  const platform::FakeClock clock{{2026, 12, 10, 5, 9, 30, 5, 0}, 1000};
  const std::string closed = simbackend::DayJournal::EncodeLine({{simbackend::kDayClosed}});
  const std::string open = simbackend::DayJournal::EncodeLine({{"request", kDemo, "1"}});
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;  // name and contents
    const char* day;
  };
  const Case cases[] = {
      {{}, "20261210"},
      {{{"day-20261208.journal", open}}, "20261208"},
      {{{"day-20261208.journal", open + closed}, {"day-20261209.journal", open}}, "20261209"},
      {{{"day-20261209.journal", open}, {"day-20261208.journal", open + closed}}, "20261209"},
      {{{"day-20261208.journal", open + closed}}, "20261210"},
      {{{"day-20261212.journal", open + closed}}, "20261213"},
      {{{"day-20261231.journal", closed}}, "20270101"},
      {{{"day-20261209.journal", closed + open}}, "20261209"},
      {{{"day-20261299.journal", open},
        {"day-20261211.journal.damaged", open},
        {"day-2026121.journal", open},
        {"xday-20261211.journal", open},
        {"day-20261211.prices", open},
        {"day-.journal", open}},
       "20261210"},
  };
  for (const Case& c : cases) {
    DataFolder folder;
    std::string names;
    for (const auto& [name, contents] : c.files) {
      folder.Write(name, contents);
      names += name + " ";
    }
    std::string day;
    std::string error;
    EXPECT_TRUE(simbackend::DayInProgress(folder.Path(), day, error)) << error;
    EXPECT_EQ(day, c.day) << names;
  }
}

// A journal the back end cannot read as one, or cannot set aside when it no
// longer holds together, keeps it from starting, and it says why: it never
// answers a change that it could not replay.
TEST(KeptDayStart, AJournalThatCannotBeReadOrSetAsideKeepsTheBackEndFromStartingAndSaysWhy) {
  const platform::FakeClock clock{{2026, 12, 10, 5, 9, 30, 5, 0}, 1000};
  struct Case {
    const char* what;
    std::function<void(const std::string& journal)> make;
    const char* error;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); },
       "is not a regular file"},
      {"a link to /dev/zero", [](const std::string& journal) { std::filesystem::create_symlink("/dev/zero", journal); },
       "is not a regular file"},
      {"larger than a journal grows",
       [](const std::string& journal) {
         std::ofstream(journal, std::ios::binary).put('\n');
         std::filesystem::resize_file(journal, simbackend::DayJournal::kMaxBytes + 1);
       },
       "is larger than"},
      {"damaged in the middle, with no room for a fresh one",
       [](const std::string& journal) {
         std::ofstream(journal, std::ios::binary) << "damaged\n"
                                                  << simbackend::DayJournal::EncodeLine({{"request", "10001", "1"}});
         // Where the fresh journal would be written.
         std::filesystem::create_directory(journal + ".new");
       },
       "does not hold together and cannot be set aside: cannot write a fresh journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataFolder folder;
    folder.CopyShipped();
    const std::string journal = folder.Path() + "/" + kJournal;
    ASSERT_NO_FATAL_FAILURE(c.make(journal));
    const auto before = std::filesystem::symlink_status(journal);
    simbackend::ServerOptions options;
    options.dataFolder = folder.Path();
    options.journalFolder = folder.Path();
    std::string error;
    EXPECT_EQ(simbackend::Server::Start(options, error), nullptr);
    EXPECT_THAT(error, ::testing::HasSubstr(c.error));
    EXPECT_THAT(error, ::testing::HasSubstr(journal));
    EXPECT_EQ(std::filesystem::symlink_status(journal).type(), before.type());
    EXPECT_FALSE(std::filesystem::exists(journal + ".damaged"));
  }
}

// The journal is read a change set at a time: what the caller takes as it
// reads (the prices of every market step, the trading day) is not held
// among the records, and a sound line that the caller refuses (it would
// take the day back) is damaged: named, counted, its mark shown instead.
TEST(DayJournalOpen, ChangeSetsAreTakenAsTheyAreReadAndARefusedOneIsDamaged) {
  DataFolder folder;
  std::ofstream(folder.Path() + "/" + kJournal, std::ios::binary)
      << simbackend::DayJournal::EncodeLine({{"quotes", "1"}, {"order", "a"}})
      << simbackend::DayJournal::EncodeLine({{"order", "back"}, {"password", "10001"}})
      << simbackend::DayJournal::EncodeLine({{"quotes", "2"}});
  std::vector<std::string> taken;
  std::vector<std::string> marks;
  const auto takes = [&](std::vector<simbackend::JournalRecord>& changeSet, std::string&) {
    for (const simbackend::JournalRecord& record : changeSet) {
      if (record[0] == "order" && record[1] == "back") return false;
      if (record[0] == simbackend::kDamagedLine) marks.push_back(record[1]);
    }
    std::erase_if(changeSet, [&](const simbackend::JournalRecord& record) {
      if (record[0] != "quotes") return false;
      taken.push_back(record[1]);
      return true;
    });
    return true;
  };
  std::vector<simbackend::JournalRecord> records;
  std::vector<std::string> log;
  std::string error;
  const auto journal = simbackend::DayJournal::Open(
      folder.Path(), "20261210", false, [&](const std::string& line) { log.push_back(line); }, takes, records, error);
  ASSERT_NE(journal, nullptr) << error;
  EXPECT_EQ(taken, (std::vector<std::string>{"1", "2"}));
  const std::string refused = simbackend::DayJournal::EncodeLine({{"order", "back"}, {"password", "10001"}});
  EXPECT_EQ(marks, (std::vector<std::string>{std::to_string(refused.size())}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (simbackend::JournalRecord{"order", "a"}));
  EXPECT_EQ(records[1], (simbackend::JournalRecord{simbackend::kDamagedLine, std::to_string(refused.size()), "order",
                                                   "back", "password", "10001"}));
  EXPECT_EQ(journal->DamagedLines(), 1u);
  EXPECT_THAT(log, ::testing::ElementsAre(::testing::HasSubstr("line 2 is damaged")));
}

TEST(DayJournalLine, ReadsBackEveryByteAndRefusesEveryCutOrChangedLine) {
  const std::vector<simbackend::JournalRecord> records = {
      {"order", "0", "a|b", "%41", "\n\r\t\x1e", ""}, {"trade"}, {"\xd6\xd0|\x7c", "1.25"}};
  const std::string line = simbackend::DayJournal::EncodeLine(records);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  std::vector<simbackend::JournalRecord> read;
  ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line, read));
  EXPECT_EQ(read, records);
  // Into the records of the line before, which it reuses.
  const std::vector<simbackend::JournalRecord> shorter = {{"trade", "1"}};
  ASSERT_TRUE(simbackend::DayJournal::DecodeLine(simbackend::DayJournal::EncodeLine(shorter), read));
  EXPECT_EQ(read, shorter);
  for (std::size_t length = 0; length < line.size(); ++length)
    EXPECT_FALSE(simbackend::DayJournal::DecodeLine(line.substr(0, length), read)) << length;
  for (std::size_t at = 0; at + 1 < line.size(); ++at) {
    std::string changed = line;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_FALSE(simbackend::DayJournal::DecodeLine(changed, read)) << at;
  }
}

}  // namespace
}  // namespace simbackend_test
