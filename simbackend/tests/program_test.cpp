// The simbackend program: started as a separate process, told to stop by signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data_folder.h"
#include "order_client.h"
#include "platform/testing/child_program.h"
#include "platform/testing/temporary_folder.h"
#include "raw_client.h"

namespace simbackend_test {
namespace {

// The program with its standard output and error on pipes.
class Program : public platform_testing::ChildProgram {
 public:
  explicit Program(std::vector<std::string> arguments)
      : ChildProgram([&] {
          arguments.insert(arguments.begin(), SIMBACKEND_PROGRAM);
          return arguments;
        }()) {}
};

// The port that the program says it listens on; 0 when it says none.
std::uint16_t ListeningPort(Program& program) {
  const std::optional<std::string> line = program.ReadLine();
  const std::string prefix = "simbackend listening on 127.0.0.1:";
  if (!line || !line->starts_with(prefix)) {
    ADD_FAILURE() << (line ? *line : "no line");
    return 0;
  }
  const std::string digits = line->substr(prefix.size());
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    ADD_FAILURE() << *line;
    return 0;
  }
  const int port = std::stoi(digits);
  return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

TEST(ProgramTest, ListensOnAFreePortWithItsOwnDataAndStopsOnSigterm) {
  DataFolder folder;
  folder.CopyShipped();
  Program program({"--port", "0", "--data", folder.Path()});
  ASSERT_TRUE(program.Started());
  const std::uint16_t port = ListeningPort(program);
  ASSERT_GT(port, 0);

  RawClient client(port);
  ASSERT_TRUE(client.Connected());
  EXPECT_EQ(Field(client.Call(TradingLoginText(1, "10001", "111111")), 5), "张明");

  program.Signal(SIGTERM);
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_EQ(program.WaitForExit(), 0);
  std::vector<std::string> lines;
  while (const std::optional<std::string> next = program.ReadLine()) lines.push_back(*next);
  EXPECT_THAT(lines, ::testing::Contains("simbackend stopping on SIGTERM"));
  EXPECT_EQ(lines.back(), "simbackend stopped");
}

TEST(ProgramTest, StopsOnSigintWithoutClients) {
  DataFolder folder;
  folder.CopyShipped();
  Program program({"--port", "0", "--data", folder.Path()});
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.ReadLine());
  program.Signal(SIGINT);
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(ProgramTest, EndsWithAClearMessageWhenItCannotStart) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--data", "/nonexistent/folder"}, 1, "simbackend: /nonexistent/folder/accounts.txt: cannot be opened"},
      {{"--port", "65536"}, 2, "usage: simbackend [--port PORT] [--data FOLDER]"},
      {{"--verbose"}, 2, "usage: simbackend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    Program program(c.arguments);
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(), c.exitCode);
    EXPECT_THAT(program.Errors(), ::testing::HasSubstr(c.message));
  }
}

// The data folder that the build copies beside the program: the files that
// hold passwords (every account's, the quote account's) are their owner's
// alone, the others as shipped.
TEST(ProgramTest, TheDataFilesThatHoldPasswordsAreTheOwnersAlone) {
  const std::filesystem::path folder = std::filesystem::path(SIMBACKEND_PROGRAM).parent_path() / "data";
  for (const auto& [name, mode] : std::vector<std::pair<std::string, mode_t>>{
           {"accounts.txt", 0600}, {"quoteservers.txt", 0600}, {"contracts.txt", 0644}}) {
    struct stat info {};
    ASSERT_EQ(::stat((folder / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 0777, mode) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / ".private-copy")) << "nothing of the copy left behind";
}

// The demo account's downloads that do not follow the market: its orders,
// trades and exercise applications, each a status line and its rows.
std::vector<std::string> DayDownloads(RawClient& client) {
  const std::vector<std::pair<int, std::vector<std::string>>> queries = {
      {5134, {"", "", ""}}, {5003, {"", "", "", "", "", "", "", "", ""}}, {5246, {"", "", ""}}};
  std::vector<std::string> lines;
  for (const auto& [function, parameters] : queries) {
    const std::string status = client.Call(RequestText(50, function, "10001", "111111", parameters));
    lines.push_back(status);
    for (std::string& row : FetchRows(client, 50, status)) lines.push_back(std::move(row));
  }
  return lines;
}

// A client of the started program with the demo customer logged in; none
// when the program says no port or refuses the login.
std::unique_ptr<RawClient> DemoClient(Program& program) {
  const std::uint16_t port = ListeningPort(program);
  if (port == 0) return nullptr;
  auto client = std::make_unique<RawClient>(port);
  const std::string answer = client->Call(TradingLoginText(1, "10001", "111111"));
  if (Field(answer, 4) == "Y") return client;
  ADD_FAILURE() << answer;
  return nullptr;
}

// Kills the program, as its client sees it go.
void Kill(Program& program, RawClient& client) {
  program.Signal(SIGKILL);
  EXPECT_TRUE(client.WaitClosed());
}

// Places the order and waits for the pushes it is to bring; its number.
std::string PlaceAndWait(RawClient& client, const OrderFields& order, std::size_t pushes) {
  const std::string answer = client.Call(RequestText(2, 5011, "10001", "111111", OrderParameters(order)));
  EXPECT_EQ(Field(answer, 4), "Y") << answer;
  EXPECT_EQ(PushesOfOrder(client, Field(answer, 5), pushes).size(), pushes) << answer;
  return Field(answer, 5);
}

// A day of orders, fills, cancels and applications; the program killed
// (SIGKILL) with its day written and started again on the same folder.
TEST(ProgramTest, AKilledBackEndStartedAgainAnswersEveryDownloadAsBeforeWithNewNumbers) {
  DataFolder folder;
  folder.CopyShipped();
  const std::vector<std::string> arguments = {"--port", "0", "--data", folder.Path()};
  std::vector<std::string> before;
  std::int64_t lastNumber = 0;
  {
    Program program(arguments);
    ASSERT_TRUE(program.Started());
    const std::unique_ptr<RawClient> demo = DemoClient(program);
    ASSERT_TRUE(demo);
    RawClient& client = *demo;
    const BestPrices best = BestOf(client, "10001", "111111", "D", "m2705");
    // Taken and filled at once (one lot is one piece); taken and waiting far
    // below the market; waiting far above it, then cancelled.
    const std::string crossing = std::to_string(std::stoll(best.ask) + 10);  // whatever the market does meanwhile
    lastNumber = std::stoll(PlaceAndWait(client, {"D", "m2705", "0", "0", "1", crossing}, 3));
    const std::string low = std::to_string(std::stoll(best.bid) - 40);
    const std::string high = std::to_string(std::stoll(best.ask) + 40);
    lastNumber = std::stoll(PlaceAndWait(client, {"D", "m2705", "0", "0", "1", low}, 1));
    const std::string cancelled = PlaceAndWait(client, {"D", "m2705", "1", "0", "1", high}, 1);
    lastNumber = std::stoll(cancelled);
    ASSERT_EQ(Field(client.Call(RequestText(3, 5012, "10001", "111111", CancelParameters(cancelled, "D001"))), 4), "Y");
    const std::vector<std::string> exercise = {
        "S", "cu2702C76000", "0", "0", "2", "81000101", "S001", "1", "", "", "", "", "", "", "A"};
    ASSERT_EQ(Field(client.Call(RequestText(4, 5240, "10001", "111111", exercise)), 4), "Y");
    before = DayDownloads(client);
    Kill(program, client);
  }
  Program program(arguments);
  ASSERT_TRUE(program.Started());
  const std::unique_ptr<RawClient> demo = DemoClient(program);
  ASSERT_TRUE(demo);
  RawClient& client = *demo;
  EXPECT_EQ(DayDownloads(client), before);
  const std::string low = std::to_string(std::stoll(BestOf(client, "10001", "111111", "D", "m2705").bid) - 40);
  EXPECT_EQ(std::stoll(PlaceAndWait(client, {"D", "m2705", "0", "0", "1", low}, 1)), lastNumber + 1);
}

// The data folder moved while the program runs: it refuses every change,
// since a back end started on the folder would not find it, and says why
// on its output. Started again on the moved folder it holds every order it
// told, none it refused, and gives no number twice.
TEST(ProgramTest, ADataFolderMovedUnderItRefusesEveryChangeAndSaysWhy) {
  DataFolder folder;
  folder.CopyShipped();
  const platform_testing::TemporaryFolder elsewhere("simbackend-moved");
  const std::string moved = elsewhere.PathOf("data");
  std::string told;
  std::string low;
  {
    Program program({"--port", "0", "--data", folder.Path()});
    ASSERT_TRUE(program.Started());
    const std::unique_ptr<RawClient> demo = DemoClient(program);
    ASSERT_TRUE(demo);
    RawClient& client = *demo;
    low = std::to_string(std::stoll(BestOf(client, "10001", "111111", "D", "m2705").bid) - 40);
    told = PlaceAndWait(client, {"D", "m2705", "0", "0", "1", low}, 1);
    std::filesystem::rename(folder.Path(), moved);
    const std::string refused =
        client.Call(RequestText(3, 5011, "10001", "111111", OrderParameters({"D", "m2705", "0", "0", "1", low})));
    EXPECT_EQ(Field(refused, 5), "9005") << refused;
    std::optional<std::string> line;
    while ((line = program.ReadLine()) && line->find("cannot write the journal") == std::string::npos) {
    }
    ASSERT_TRUE(line) << "no reason said";
    EXPECT_THAT(*line, ::testing::HasSubstr(folder.Path() + "/day-"));
    EXPECT_THAT(*line, ::testing::HasSubstr("is gone"));
    Kill(program, client);
  }
  Program program({"--port", "0", "--data", moved});
  ASSERT_TRUE(program.Started());
  const std::unique_ptr<RawClient> demo = DemoClient(program);
  ASSERT_TRUE(demo);
  std::set<std::string> orders;
  for (const std::string& row : FetchRows(*demo, 9, demo->Call(RequestText(9, 5134, "10001", "111111", {"", "", ""}))))
    orders.insert(Field(row, 5));
  EXPECT_TRUE(orders.contains(told)) << told;
  EXPECT_FALSE(orders.contains(std::to_string(std::stoll(told) + 1))) << "it was refused";
  EXPECT_EQ(std::stoll(PlaceAndWait(*demo, {"D", "m2705", "0", "0", "1", low}, 1)), std::stoll(told) + 1);
}

// Standard output a pipe that nobody reads while clients connect and close
// again and again and others log in and out, far more lines than the pipe
// holds: the back end answers every login, and once its output is read
// again it says how many lines it left out, and stops in order.
TEST(ProgramTest, AnOutputNobodyReadsNeverHoldsTheServingUp) {
  DataFolder folder;
  folder.CopyShipped();
  Program program({"--port", "0", "--data", folder.Path()});
  ASSERT_TRUE(program.Started());
  const std::uint16_t port = ListeningPort(program);
  ASSERT_GT(port, 0);
  // Two whole lines each, about 100 bytes: far beyond the pipe's 64 KiB
  // and the 256 KiB that may wait for it.
  constexpr int kLogins = 4000;
  for (int login = 0; login < kLogins; ++login) {
    for (int flood = 0; flood < 2; ++flood) RawClient unused(port);
    const std::string answer = RawClient(port).Call(QuoteLoginText(1, "quote", "quote123"));
    ASSERT_EQ(Field(answer, 4), "Y") << "login " << login << ": " << answer;
  }
  std::optional<std::string> line;
  while ((line = program.ReadLine()) && line->find("lines of the log left out") == std::string::npos) {
  }
  ASSERT_TRUE(line) << "nothing said of the lines left out";
  EXPECT_THAT(*line, ::testing::MatchesRegex("simbackend: [0-9]+ lines of the log left out: .*"));
  program.Signal(SIGTERM);
  std::vector<std::string> rest;
  while ((line = program.ReadLine())) rest.push_back(*line);
  EXPECT_EQ(program.WaitForExit(), 0);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), "simbackend stopped");
}

// The names the program gives the day's journal: today's, and tomorrow's
// should the date turn while it starts.
std::vector<std::string> JournalNames() {
  std::vector<std::string> names;
  const std::time_t now = std::time(nullptr);
  for (int day = 0; day < 2; ++day) {
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_mday += day;
    std::mktime(&local);
    char name[32];
    std::strftime(name, sizeof name, "day-%Y%m%d.journal", &local);
    names.emplace_back(name);
  }
  return names;
}

// What the program must read as a regular file and finds a FIFO in its
// place does not hold its start up: it ends with the reason.
TEST(ProgramTest, EndsWithTheReasonWhenADataFileOrTheJournalIsAFifo) {
  struct Case {
    std::vector<std::string> names;
    const char* message;
  };
  const Case cases[] = {{{"accounts.txt"}, "accounts.txt: not a regular file"},
                        {JournalNames(), ".journal is not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DataFolder folder;
    folder.CopyShipped();
    for (const std::string& name : c.names) {
      std::filesystem::remove(folder.Path() + "/" + name);
      ASSERT_EQ(::mkfifo((folder.Path() + "/" + name).c_str(), 0600), 0);
    }
    Program program({"--port", "0", "--data", folder.Path()});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.WaitForExit(), 1);
    EXPECT_THAT(program.Errors(), ::testing::HasSubstr(c.message));
  }
}

// A signal ends the program while it starts, here held up by an output that
// nobody reads (it cannot be running, since it tells of each damaged line of
// its journal before it listens), as it ends one that does not take it.
// A thread that cannot be started for want of memory (here each thread's
// stack asks for far more than there is) ends the program with a line that
// says what ran out and the status 1, not an abort.
TEST(ProgramTest, OutOfMemoryForAThreadItSaysWhatRanOutAndEnds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's runtime maps memory of its own, and such stacks leave it none";
#endif
  DataFolder folder;
  folder.CopyShipped();
  constexpr int kNoSuchLimit = 77;
  platform_testing::ChildProgram program(
      {"/bin/sh", "-c",
       "ulimit -s 1073741824 2>/dev/null || exit " + std::to_string(kNoSuchLimit) + "; exec \"$0\" --data \"$1\"",
       SIMBACKEND_PROGRAM, folder.Path()});
  ASSERT_TRUE(program.Started());
  if (const std::optional<std::string> line = program.ReadLine()) {
    program.Signal(SIGKILL);
    GTEST_SKIP() << "the system found room for such stacks: " << *line;
  }
  const std::optional<int> status = program.WaitForExit();
  if (status == kNoSuchLimit) GTEST_SKIP() << "the stack limit cannot be raised so far here";
  EXPECT_EQ(status, 1);
  EXPECT_THAT(program.Errors(), ::testing::HasSubstr("simbackend: cannot go on: out of memory for a thread"));
  EXPECT_THAT(program.Errors(), ::testing::Not(::testing::HasSubstr("terminate called")));
}

TEST(ProgramTest, SigtermWhileItStartsEndsIt) {
  DataFolder folder;
  folder.CopyShipped();
  std::string damaged;
  for (int line = 0; line < 20000; ++line) damaged += "x\n";
  for (const std::string& name : JournalNames()) folder.Write(name, damaged);
  Program program({"--port", "0", "--data", folder.Path()});
  ASSERT_TRUE(program.Started());
  const std::optional<std::string> first = program.ReadLine();
  ASSERT_TRUE(first);
  EXPECT_THAT(*first, ::testing::HasSubstr("is damaged"));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(), std::nullopt);
  ASSERT_EQ(program.EndingSignal(), SIGTERM) << "as a program that does not take it";
  EXPECT_THAT(program.Errors(), ::testing::HasSubstr("ended by a signal before it was running"));
}

// The trading of the demo account as a client is told it: orders entered
// and their last state, fills by number.
struct Told {
  std::map<std::string, std::string> orders;
  std::set<std::string> fills;

  void Take(const std::string& push) {
    if (PushCode(push) == 15005) fills.insert(Field(push, 29));
    if (PushCode(push) == 15002 || PushCode(push) == 15004) orders[Field(push, 9)] = Field(push, 14);
  }
};

// The data folder fills up while the demo account trades: what the back
// end cannot keep it refuses, and tells nothing of (fills the market would
// make included). Killed then, and started again with room, it has every
// order, fill and cancel it told and nothing it refused.
TEST(ProgramTest, AFullDataFolderRefusesWhatItCannotKeepAndAKillLosesNothingTold) {
  DataFolder folder;
  folder.CopyShipped();
  const std::vector<std::string> arguments = {"--port", "0", "--data", folder.Path()};
  Told told;
  std::string stillWorking;
  std::set<std::string> dataOrders;
  {
    Program program(arguments);
    ASSERT_TRUE(program.Started());
    const std::unique_ptr<RawClient> demo = DemoClient(program);
    ASSERT_TRUE(demo);
    RawClient& client = *demo;
    const std::string status = client.Call(RequestText(9, 5134, "10001", "111111", {"", "", ""}));
    for (const std::string& row : FetchRows(client, 9, status)) dataOrders.insert(Field(row, 5));
    const BestPrices best = BestOf(client, "10001", "111111", "D", "m2705");
    const auto call = [&](int function, const std::vector<std::string>& parameters) {
      return client.Call(RequestText(3, function, "10001", "111111", parameters));
    };
    const auto order = [&](const std::string& price, const std::string& lots) {
      return call(5011, OrderParameters({"D", "m2705", "0", "0", lots, price}));
    };
    const std::string low = std::to_string(std::stoll(best.bid) - 40);
    // Filled in pieces as the market moves; one cancelled; one working.
    const std::string filling = Field(order(std::to_string(std::stoll(best.ask) + 60), "20"), 5);
    const std::string cancelled = Field(order(low, "1"), 5);
    ASSERT_EQ(Field(call(5012, CancelParameters(cancelled, "D001")), 4), "Y");
    stillWorking = Field(order(low, "1"), 5);
    ASSERT_EQ(PushesWithCodes(client, {15005}, 1).size(), 1u) << "order " << filling << " fills";

    // No file of the program may grow from now on.
    rlimit full{};
    ASSERT_EQ(::prlimit(program.Pid(), RLIMIT_FSIZE, nullptr, &full), 0);
    full.rlim_cur = 0;
    ASSERT_EQ(::prlimit(program.Pid(), RLIMIT_FSIZE, &full, nullptr), 0);
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string refused = order(low, "1");
      EXPECT_EQ(Field(refused, 5), "9005") << refused;
    }
    EXPECT_EQ(Field(call(5012, CancelParameters(stillWorking, "D001")), 5), "9005");
    // The market steps on: the quotes the subscription pushes tell each step.
    ASSERT_EQ(Field(call(5450, {"D,m2705;", "-1", "3", "1"}), 4), "Y");
    EXPECT_EQ(PushesWithCodes(client, {15001}, 6).size(), 6u);
    for (const std::string& push : client.Pushes())
      for (const std::string_view line : portal::SplitPushLines(push)) told.Take(std::string(line));
    Kill(program, client);
  }
  Program program(arguments);
  ASSERT_TRUE(program.Started());
  const std::unique_ptr<RawClient> demo = DemoClient(program);
  ASSERT_TRUE(demo);
  std::map<std::string, std::string> orders;
  for (const std::string& row : FetchRows(*demo, 9, demo->Call(RequestText(9, 5134, "10001", "111111", {"", "", ""}))))
    orders[Field(row, 5)] = Field(row, 9);
  for (const auto& [number, state] : told.orders) {
    ASSERT_TRUE(orders.contains(number)) << number;
    if (state == "d" || state == "c") {
      EXPECT_EQ(orders[number], state) << number;
    }
  }
  for (const auto& [number, state] : orders)
    EXPECT_TRUE(told.orders.contains(number) || dataOrders.contains(number)) << "order " << number << " was refused";
  EXPECT_NE(orders[stillWorking], "d") << "its cancel was refused";
  std::set<std::string> fills;
  const std::string status = demo->Call(RequestText(9, 5003, "10001", "111111", {"", "", "", "", "", "", "", "", ""}));
  for (const std::string& row : FetchRows(*demo, 9, status)) fills.insert(Field(row, 20));
  for (const std::string& fill : told.fills) EXPECT_TRUE(fills.contains(fill)) << "fill " << fill;
}

}  // namespace
}  // namespace simbackend_test
