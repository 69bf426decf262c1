// The day kept in the data folder's journal: a back end stopped after a day
// of orders, fills, cancels, applications, deposits, password changes and
// logins, and started again on the same folder, answers every download as
// before and gives no number out twice; a cut or damaged last change is
// skipped with a message and the rest kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "data_folder.h"
#include "day_journal.h"
#include "order_client.h"
#include "platform/testing/fake_clock.h"
#include "simbackend/backend_data.h"
#include "simbackend/server.h"

namespace simbackend_test {
namespace {

constexpr const char* kDemo = "10001";
constexpr const char* kJournal = "day-20261210.journal";

// A status line and its rows.
using Download = std::vector<std::string>;

class KeptDayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.CopyShipped();
    ASSERT_NO_FATAL_FAILURE(Start());
  }

  simbackend::ServerOptions Options() {
    simbackend::ServerOptions options;
    options.dataFolder = folder_.Path();
    options.journalFolder = folder_.Path();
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

  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    return log_;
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

// The whole market moves, watched or not, but each step keeps in the
// journal only the prices that something follows or values, and the whole
// market now and then: started again after such a step, a contract that
// nothing follows goes on from where it was.
TEST_F(KeptDayTest, EachStepKeepsWhatIsFollowedAndTheWholeMarketNowAndThen) {
  simbackend::BackendData data;
  std::string error;
  ASSERT_TRUE(simbackend::LoadBackendData(folder_.Path(), data, error)) << error;
  for (std::uint64_t step = 0; step < simbackend::Server::kWholeMarketEvery; ++step) server_->AdvanceQuotes();
  // Nobody holds soybean oil of September, orders it or subscribes to it.
  const std::string unwatched = Call(5007, {"D", "y2709"});
  demo_.reset();
  server_.reset();

  std::ifstream in(folder_.Path() + "/" + kJournal, std::ios::binary);
  std::vector<std::size_t> kept;  // the quotes of each line of quotes
  for (std::string line; std::getline(in, line);) {
    std::vector<simbackend::JournalRecord> records;
    ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line + "\n", records));
    for (const simbackend::JournalRecord& record : records)
      if (record.at(0) == "quotes") kept.push_back((record.size() - 1) / 7);
  }
  ASSERT_EQ(kept.size(), simbackend::Server::kWholeMarketEvery);
  EXPECT_EQ(kept.back(), data.contracts.size());
  for (std::size_t step = 0; step + 1 < kept.size(); ++step)
    ASSERT_LT(kept[step] * 2, data.contracts.size()) << "step " << step + 1;

  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string resumed = Call(5007, {"D", "y2709"});
  for (const std::size_t field : {11, 12, 13, 14})  // high, low, last, volume
    EXPECT_EQ(Field(resumed, field), Field(unwatched, field)) << field;
}

// The last change set (a cancel) cut short by a kill within its write, or
// damaged: skipped with a message, the day before it kept, and the journal
// goes on from there.
TEST_F(KeptDayTest, ACutOrDamagedLastChangeIsSkippedWithAMessageAndTheRestKept) {
  struct Case {
    const char* what;
    bool cut;  // else one byte of it changed
    const char* message;
  };
  for (const Case& c : {Case{"cut", true, "is cut"}, Case{"damaged", false, "is damaged"}}) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Restart());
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
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t middle = size + (grown - size) / 2;
    if (c.cut)
      bytes.resize(middle);
    else
      bytes[middle] = static_cast<char>(bytes[middle] ^ 0x20);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr(c.message)));
    EXPECT_EQ(Downloads(), before);
    // The order still works; its cancel now is kept past another restart.
    ASSERT_EQ(Field(Call(5012, CancelParameters(working, "D001")), 4), "Y");
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(Field(Call(5012, CancelParameters(working, "D001")), 5), "2004");
  }
}

// A line in the middle damaged (an order's every record), so that what the
// journal holds after it does not fit: the journal is set aside with a
// message, the day starts again from the data folder, and no order number
// is given out twice, then or after another restart.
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
  EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr("does not hold together")));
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

// Files of this process cannot grow past their size while it lives, as on
// a full disk.
class FilesFull {
 public:
  explicit FilesFull(std::uintmax_t size) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit full = before_;
    full.rlim_cur = static_cast<rlim_t>(size);
    ::setrlimit(RLIMIT_FSIZE, &full);
  }
  ~FilesFull() { ::setrlimit(RLIMIT_FSIZE, &before_); }
  FilesFull(const FilesFull&) = delete;
  FilesFull& operator=(const FilesFull&) = delete;

 private:
  rlimit before_{};
};

// A change the journal cannot take is refused, not answered as done, and
// the book stays as the journal has it; what it left unwritten of the day
// is written with the next change, so nothing is lost at a restart.
TEST_F(KeptDayTest, AChangeTheJournalCannotWriteIsRefusedAndWrittenWithTheNextOne) {
  const std::string far = std::to_string(std::stoll(Best("D", "m2705", false)) - 30);
  const std::string path = folder_.Path() + "/" + kJournal;
  std::string refusedOrder;
  {
    const FilesFull full(std::filesystem::file_size(path));
    refusedOrder = Call(5011, OrderParameters({"D", "m2705", "0", "0", "1", far}));
    EXPECT_EQ(Field(refusedOrder, 5), "9005") << refusedOrder;
    const std::string password = Call(5013, {"abc123", "1"});
    EXPECT_EQ(Field(password, 5), "9005") << password;
  }
  EXPECT_THAT(Log(), ::testing::Contains(::testing::HasSubstr("cannot write the journal")));
  const std::string next = Placed({"D", "m2705", "0", "0", "1", far});
  const std::map<int, Download> before = Downloads();
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Downloads(), before);
  // The password is the one the journal holds.
  EXPECT_EQ(Field(RawClient(server_->Port()).Call(TradingLoginText(1, kDemo, "abc123")), 5), "1002");
  EXPECT_NE(Placed({"D", "m2705", "0", "0", "1", far}), next);
}

// What the caller takes as the journal is read (the prices of every market
// step) is not held among the records.
TEST(DayJournalOpen, RecordsTheCallerTakesAreNotHeld) {
  DataFolder folder;
  std::ofstream(folder.Path() + "/" + kJournal, std::ios::binary)
      << simbackend::DayJournal::EncodeLine({{"quotes", "1"}, {"order", "a"}})
      << simbackend::DayJournal::EncodeLine({{"quotes", "2"}});
  std::vector<std::string> taken;
  const auto takes = [&](const simbackend::JournalRecord& record) {
    if (record[0] != "quotes") return false;
    taken.push_back(record[1]);
    return true;
  };
  std::vector<simbackend::JournalRecord> records;
  std::string error;
  const auto journal = simbackend::DayJournal::Open(folder.Path(), "20261210", false, {}, takes, records, error);
  ASSERT_NE(journal, nullptr) << error;
  EXPECT_EQ(taken, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(records, (std::vector<simbackend::JournalRecord>{{"order", "a"}}));
}

TEST(DayJournalLine, ReadsBackEveryByteAndRefusesEveryCutOrChangedLine) {
  const std::vector<simbackend::JournalRecord> records = {
      {"order", "0", "a|b", "%41", "\n\r\t\x1e", ""}, {"trade"}, {"\xd6\xd0|\x7c", "1.25"}};
  const std::string line = simbackend::DayJournal::EncodeLine(records);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  std::vector<simbackend::JournalRecord> read;
  ASSERT_TRUE(simbackend::DayJournal::DecodeLine(line, read));
  EXPECT_EQ(read, records);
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
