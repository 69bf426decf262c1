/*
 * Loads the back end's data from a folder and answers lookups on it. LoadBackendData reads the
 * accounts file first, then the quote servers, contracts and trading files. The business records
 * carried by the accounts file come last, because they refer to contracts and seats. Everything is
 * built in a local BackendData, which replaces the caller's only when every step succeeds,
 * including a replay of each trading account's day. AccountsReader collects records by kind and
 * checks cross-references in Link once the whole file is read. The lookup methods scan their lists
 * in order and return the first match, or null, kNoContract or a fixed default when nothing
 * matches.
 */
#include "simbackend/backend_data.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "datafiles/business_reader.h"
#include "datafiles/contracts_reader.h"
#include "datafiles/record_file.h"
#include "datafiles/record_kinds.h"
#include "datafiles/trading_reader.h"
#include "floor/account_day.h"
#include "platform/files.h"

namespace simbackend {
namespace {

// The terminal keeps customer numbers, passwords and names in 64-byte fields
// and a quote server's address in 15 characters: longer values would reach
// it cut.
constexpr std::size_t kMaxKeyText = 63;
// 15 characters is exactly the length of the longest dotted IPv4 address.
constexpr std::size_t kMaxAddress = 15;
// Widths of the deposit and withdrawal history the terminal shows.
constexpr std::size_t kMaxSerial = 15;
constexpr std::size_t kMaxBank = 15;
constexpr std::size_t kMaxSummary = 99;
// The terminal shows a bulletin in 4096 bytes and the important notices in 4096 together.
constexpr std::size_t kMaxBulletin = 4095;
constexpr std::size_t kMaxNotice = 1023;

// Takes the accounts file in one pass through TakeRecords. Each Take method checks one record,
// then either stores it in data_ or keeps it, with its line number, for Link. Link must run after
// all records are taken, because it resolves customer numbers that may appear later in the file.
class AccountsReader {
 public:
  explicit AccountsReader(BackendData& data) : data_(data) {}

  // Each kind pairs a record key with its value count and a handler; a non-empty return from the
  // handler is the error for that record. The handlers capture this, so the reader must outlive
  // any use of the returned kinds.
  std::vector<RecordKind> Kinds() {
    std::vector<RecordKind> kinds = {
        {"trader", 3, [this](const DataRecord& r) { return TakeAccount(AccountKind::kTrading, r); }},
        {"manager", 3, [this](const DataRecord& r) { return TakeAccount(AccountKind::kManagement, r); }},
        {"managed", 2, [this](const DataRecord& r) { return TakeManaged(r); }},
        {"money", 8, [this](const DataRecord& r) { return TakeMoney(r); }},
        {"statement", 2, [this](const DataRecord& r) { return TakeStatementMode(r); }},
        {"bulletin", 5, [this](const DataRecord& r) { return TakeBulletin(r); }},
        {"notice", 2, [this](const DataRecord& r) { return TakeNotice(r); }},
    };
    // The business refers to contracts and seats, which are read later:
    // its records are kept for then, their values counted there.
    for (const std::string& key : kBusinessRecordKeys)
      kinds.push_back({key.c_str(), kAnyCount, [this](const DataRecord& r) {
                         // Stored unchecked here. TakeBusiness checks these records in
                         // LoadBackendData, once contracts and trading data are loaded.
                         business_.push_back(r);
                         return std::string();
                       }});
    return kinds;
  }

  const std::vector<DataRecord>& Business() const { return business_; }

  // Sub-accounts, money entries, statement modes and addressees may be
  // listed before their accounts: they are checked once the whole file is
  // read.
  bool Link(const std::string& path, std::string& error) {
    // Sets error and returns true when the customer is unknown or is not a trading account, so
    // each loop below can stop at the first bad line.
    const auto notTrading = [&](std::size_t line, const std::string& customer) {
      const Account* const account = Find(customer);
      if (account != nullptr && account->kind == AccountKind::kTrading) return false;
      error = LineError(path, line, "'" + Printable(customer) + "' is not a trading account");
      return true;
    };
    // The maps are keyed by line number, so each list is checked in file order and the earliest
    // bad line of its kind is the one reported. Money entries are checked first, then statement
    // modes, addressees and manager links.
    for (const auto& [line, index] : moneyLines_)
      if (notTrading(line, data_.moneyHistory[index].customer)) return false;
    for (const auto& [line, mode] : statementModes_) {
      if (notTrading(line, mode.first)) return false;
      // Find cannot return null here, because notTrading has just found this account. When a
      // customer has several statement records, the one on the later line wins.
      Find(mode.first)->statementMode = mode.second;
    }
    for (const auto& [line, customer] : addressees_)
      if (Find(customer) == nullptr) {
        error = LineError(path, line, "customer '" + Printable(customer) + "' is not listed");
        return false;
      }
    for (const auto& [line, link] : links_) {
      const auto& [manager, trader] = link;
      Account* const managing = Find(manager);
      const Account* const managed = Find(trader);
      std::string problem;
      // The problems are tested in this order, so a bad manager is reported even if the trader is
      // bad as well. Owner sees the links already applied earlier in this loop. A trader listed
      // under two managers therefore fails at the later line, and so does one listed twice under
      // the same manager.
      if (managing == nullptr || managing->kind != AccountKind::kManagement)
        problem = "'" + Printable(manager) + "' is not a management account";
      else if (managed == nullptr || managed->kind != AccountKind::kTrading)
        problem = "'" + Printable(trader) + "' is not a trading account";
      else if (const Account* owner = Owner(trader))
        problem = "'" + Printable(trader) + "' already belongs to '" + Printable(owner->customer) + "'";
      if (!problem.empty()) {
        error = LineError(path, line, problem);
        return false;
      }
      managing->managed.push_back(trader);
    }
    return true;
  }

 private:
  // Trading and management accounts share data_.accounts, so a customer number must be unique
  // across both kinds.
  std::string TakeAccount(AccountKind kind, const DataRecord& record) {
    Account account{kind, record.values[0], record.values[1], record.values[2], {}};
    if (std::string problem = FirstProblem({CheckText("the customer number", account.customer, kMaxKeyText, true),
                                            CheckText("the password", account.password, kMaxKeyText, true),
                                            CheckText("the name", account.name, kMaxKeyText, false)});
        !problem.empty())
      return problem;
    if (Find(account.customer) != nullptr) return "customer '" + Printable(account.customer) + "' appears twice";
    data_.accounts.push_back(std::move(account));
    return {};
  }

  std::string TakeManaged(const DataRecord& record) {
    links_.emplace(record.line, std::pair(record.values[0], record.values[1]));
    return {};
  }

  // money|customer|date|serial|direction 1 deposit, 2 withdrawal|amount|money type|bank|summary|
  std::string TakeMoney(const DataRecord& record) {
    const std::vector<std::string>& v = record.values;
    MoneyEntry entry{v[0], v[1], v[2], MoneyDirection::kDeposit, 0, v[5], v[6], v[7]};
    std::int64_t serial = 0;
    static const std::vector<std::string> kMoneyTypes = {"1", "2", "3", "Z"};
    if (std::string problem = FirstProblem(
            {CheckDate("the date", entry.date),
             ParseWholeNumber("the serial number", entry.serial, 1, kMaxNumber, serial),
             v[3] == "1" || v[3] == "2" ? "" : "the direction '" + Printable(v[3]) + "' is not 1 (deposit) or 2",
             ParseMoney("the amount", v[4], entry.cents),
             std::find(kMoneyTypes.begin(), kMoneyTypes.end(), entry.moneyType) != kMoneyTypes.end()
                 ? ""
                 : "the money type '" + Printable(entry.moneyType) + "' is not 1, 2, 3 or Z",
             CheckText("the bank code", entry.bank, kMaxBank, false),
             CheckText("the summary", entry.summary, kMaxSummary, false)});
        !problem.empty())
      return problem;
    entry.serial = std::to_string(serial);
    if (entry.serial.size() > kMaxSerial) return "the serial number is too long";
    if (std::any_of(data_.moneyHistory.begin(), data_.moneyHistory.end(),
                    [&](const MoneyEntry& e) { return e.serial == entry.serial; }))
      return "serial number " + entry.serial + " appears twice";
    entry.direction = v[3] == "1" ? MoneyDirection::kDeposit : MoneyDirection::kWithdrawal;
    // The index is taken before push_back, so it names this entry. Link uses it to check the
    // entry's customer once all accounts are read.
    moneyLines_.emplace(record.line, data_.moneyHistory.size());
    data_.moneyHistory.push_back(std::move(entry));
    return {};
  }

  // statement|customer|0 nothing, 1 shown, 2 shown and confirmed|
  std::string TakeStatementMode(const DataRecord& record) {
    const std::string& mode = record.values[1];
    if (std::string problem = CheckChoice("the statement mode", mode, {"0", "1", "2"}); !problem.empty())
      return problem;
    statementModes_.emplace(record.line, std::pair(record.values[0], mode));
    return {};
  }

  // bulletin|date|time|level 1 to 5|customer or empty for everybody|text|
  std::string TakeBulletin(const DataRecord& record) {
    const std::vector<std::string>& v = record.values;
    Bulletin bulletin{v[0], v[1], v[2], v[3], v[4]};
    if (std::string problem = FirstProblem({CheckDate("the date", bulletin.date), CheckTime("the time", bulletin.time),
                                            CheckChoice("the level", bulletin.level, {"1", "2", "3", "4", "5"}),
                                            CheckText("the text", bulletin.text, kMaxBulletin, true)});
        !problem.empty())
      return problem;
    // Only a named customer is kept for Link. An empty customer addresses everybody and needs no
    // account.
    if (!bulletin.customer.empty()) addressees_.emplace(record.line, bulletin.customer);
    data_.bulletins.push_back(std::move(bulletin));
    return {};
  }

  // notice|customer or empty for everybody|text|
  std::string TakeNotice(const DataRecord& record) {
    ImportantNotice notice{record.values[0], record.values[1]};
    if (std::string problem = CheckText("the text", notice.text, kMaxNotice, true); !problem.empty()) return problem;
    // As with bulletins, only a named customer is kept for Link to check.
    if (!notice.customer.empty()) addressees_.emplace(record.line, notice.customer);
    data_.notices.push_back(std::move(notice));
    return {};
  }

  // Returns the first account whose managed list holds the trader. Entries reach those lists only
  // through Link, and only on management accounts.
  const Account* Owner(const std::string& trader) const {
    for (const Account& account : data_.accounts)
      if (std::find(account.managed.begin(), account.managed.end(), trader) != account.managed.end()) return &account;
    return nullptr;
  }

  // A non-const twin of BackendData::FindAccount, needed because Link writes statementMode and
  // managed on the accounts it finds.
  Account* Find(std::string_view customer) {
    const auto found = std::find_if(data_.accounts.begin(), data_.accounts.end(),
                                    [&](const Account& a) { return a.customer == customer; });
    return found == data_.accounts.end() ? nullptr : &*found;
  }

  BackendData& data_;
  // These four maps hold each record's line number, so Link can report the first bad line.
  std::map<std::size_t, std::pair<std::string, std::string>> links_;           // by line
  std::map<std::size_t, std::size_t> moneyLines_;                              // entry index by line
  std::map<std::size_t, std::pair<std::string, std::string>> statementModes_;  // customer and mode by line
  std::map<std::size_t, std::string> addressees_;                              // by line
  std::vector<DataRecord> business_;
};

// Accepts "*" or all-digit text from 1 to 65535. from_chars stops at the first non-digit, so "80x"
// fails the end check, while "+80" and empty text fail outright. A value too large for unsigned
// fails with an error code. Port 0 is kept to stand for "*".
std::string ParsePort(const std::string& text, std::uint16_t& port) {
  // "*" stands for the back end's own port, whatever it turns out to be.
  if (text == "*") {
    port = 0;
    return {};
  }
  unsigned value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
    return "the port '" + Printable(text) + "' is not a number from 1 to 65535 or '*'";
  port = static_cast<std::uint16_t>(value);
  return {};
}

// Exactly one gateway record is required. A second one is an error on its own line, and a missing
// one is an error for the whole file once all records pass. Any number of server records is taken,
// zero included.
bool ReadQuoteServers(const std::string& path, BackendData& data, std::string& error) {
  std::vector<DataRecord> records;
  if (!ReadRecordFile(path, records, error)) return false;
  bool haveGateway = false;
  const std::vector<RecordKind> kinds = {
      {"gateway", 2,
       [&](const DataRecord& r) -> std::string {
         if (haveGateway) return "a second 'gateway' record";
         haveGateway = true;
         // The values are stored before they are checked. A failure still fails the whole load,
         // and only the local BackendData built by LoadBackendData is touched.
         data.quoteUser = r.values[0];
         data.quotePassword = r.values[1];
         return FirstProblem({CheckText("the user", data.quoteUser, kMaxKeyText, true),
                              CheckText("the password", data.quotePassword, kMaxKeyText, true)});
       }},
      {"server", 3,
       [&](const DataRecord& r) -> std::string {
         QuoteServer server{r.values[0], r.values[1], 0};
         if (std::string problem = FirstProblem({CheckText("the name", server.name, kMaxKeyText, false),
                                                 CheckText("the address", server.address, kMaxAddress, true),
                                                 ParsePort(r.values[2], server.port)});
             !problem.empty())
           return problem;
         data.quoteServers.push_back(std::move(server));
         return {};
       }},
  };
  if (!TakeRecords(path, records, kinds, error)) return false;
  if (!haveGateway) {
    error = path + ": no 'gateway' record";
    return false;
  }
  return true;
}

// The accounts and their money; the records of their business go to `business`.
bool ReadAccounts(const std::string& path, BackendData& data, std::vector<DataRecord>& business, std::string& error) {
  std::vector<DataRecord> records;
  if (!ReadRecordFile(path, records, error)) return false;
  AccountsReader reader(data);
  // Link runs only after every record has been taken, so references to accounts listed further
  // down resolve. business is filled only on success.
  if (!TakeRecords(path, records, reader.Kinds(), error) || !reader.Link(path, error)) return false;
  business = reader.Business();
  return true;
}

}  // namespace

const Account* BackendData::FindAccount(std::string_view customer) const {
  const auto found =
      std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) { return a.customer == customer; });
  return found == accounts.end() ? nullptr : &*found;
}

// Finds the account whose managed list names the customer. Link allows each trader at most one
// such account.
const Account* BackendData::FindManager(std::string_view customer) const {
  const auto found = std::find_if(accounts.begin(), accounts.end(), [&](const Account& a) {
    return std::find(a.managed.begin(), a.managed.end(), customer) != a.managed.end();
  });
  return found == accounts.end() ? nullptr : &*found;
}

// Matches either the id or the code, so a text that is one exchange's id and another's code finds
// whichever comes first in the list.
const Exchange* BackendData::FindExchange(std::string_view idOrCode) const {
  const auto found = std::find_if(exchanges.begin(), exchanges.end(),
                                  [&](const Exchange& e) { return e.id == idOrCode || e.code == idOrCode; });
  return found == exchanges.end() ? nullptr : &*found;
}

// A contract records its exchange as an index into exchanges, computed here from the found
// exchange's position. An unknown exchange and an unknown code both give kNoContract.
std::size_t BackendData::FindContract(std::string_view exchangeIdOrCode, std::string_view code) const {
  const Exchange* const exchange = FindExchange(exchangeIdOrCode);
  if (exchange == nullptr) return kNoContract;
  const auto exchangeIndex = static_cast<std::size_t>(exchange - exchanges.data());
  for (std::size_t i = 0; i < contracts.size(); ++i)
    if (contracts[i].exchange == exchangeIndex && contracts[i].code == code) return i;
  return kNoContract;
}

// Prices are held as whole ticks. The text is ticks times the variety's tick size, rounded by
// printf to the variety's decimals. For example, 3512 ticks with a tick of 0.5 and 1 decimal gives
// "1756.0".
std::string BackendData::PriceText(const Contract& contract, std::int64_t ticks) const {
  const Variety& variety = VarietyOf(contract);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", variety.decimals, static_cast<double>(ticks) * variety.tick);
  return text;
}

double BackendData::Price(const Contract& contract, std::int64_t ticks) const {
  return static_cast<double>(ticks) * VarietyOf(contract).tick;
}

const Seat* BackendData::FindSeat(std::string_view code) const {
  const auto found = std::find_if(seats.begin(), seats.end(), [&](const Seat& s) { return s.code == code; });
  return found == seats.end() ? nullptr : &*found;
}

// True only when some parameter with the floating-profit name has the value
// kFloatingProfitAvailable. With no such parameter the result is false.
bool BackendData::FloatingProfitAvailable() const {
  return std::any_of(parameters.begin(), parameters.end(), [](const TradingParameter& p) {
    return p.name == kFloatingProfitParameter && p.value == kFloatingProfitAvailable;
  });
}

// A seat with no exercise parameter gets "3".
std::string BackendData::ExerciseInstructions(std::string_view seat) const {
  const auto found = std::find_if(parameters.begin(), parameters.end(), [&](const TradingParameter& p) {
    return p.name == kExerciseParameter && p.key == seat;
  });
  return found == parameters.end() ? "3" : found->value;
}

// An exchange with no close strategy entry gets strategy number 1.
int BackendData::CloseStrategyOf(std::size_t exchange) const {
  const auto found = std::find_if(closeStrategies.begin(), closeStrategies.end(),
                                  [&](const CloseStrategy& s) { return s.exchange == exchange; });
  return found == closeStrategies.end() ? 1 : found->number;
}

// True only when a single entry matches the exchange, the price type code and the validity
// attribute all at once.
bool BackendData::TakesOrderType(std::size_t exchange, std::string_view priceType, std::string_view validity) const {
  return std::any_of(orderTypes.begin(), orderTypes.end(), [&](const OrderType& t) {
    return t.exchange == exchange && t.code == priceType && t.attribute == validity;
  });
}

const OptionParams* BackendData::OptionParamsOf(const Contract& option) const {
  const auto found = std::find_if(optionParams.begin(), optionParams.end(),
                                  [&](const OptionParams& p) { return p.variety == option.variety; });
  return found == optionParams.end() ? nullptr : &*found;
}

const CombinationStrategy* BackendData::FindStrategy(std::size_t exchange, std::string_view code) const {
  const auto found = std::find_if(strategies.begin(), strategies.end(), [&](const CombinationStrategy& s) {
    return s.exchange == exchange && s.code == code;
  });
  return found == strategies.end() ? nullptr : &*found;
}

bool TradeCode::Takes(std::string_view hedge) const {
  // Type "1" serves hedge orders only, "2" none, "3" speculation only.
  if (type == "1") return hedge == "1";
  if (type == "2") return false;
  if (type == "3") return hedge == "0";
  // Any other type, including an empty one, takes every hedge flag.
  return true;
}

// The first trade code that belongs to the customer on that exchange and takes the hedge flag
// wins, so list order decides between codes.
const TradeCode* BackendData::TradeCodeFor(std::string_view customer, std::size_t exchange,
                                           std::string_view hedge) const {
  const auto found = std::find_if(tradeCodes.begin(), tradeCodes.end(), [&](const TradeCode& code) {
    return code.customer == customer && code.exchange == exchange && code.Takes(hedge);
  });
  return found == tradeCodes.end() ? nullptr : &*found;
}

// Builds into a local BackendData and moves it into data only at the end, so data keeps its old
// contents on any failure.
bool LoadBackendData(const std::string& folder, BackendData& data, std::string& error) {
  BackendData loaded;
  const std::string accountsPath = folder + "/" + kAccountsFile;
  const std::string quotesPath = folder + "/" + kQuoteServersFile;
  std::vector<DataRecord> business;
  if (!ReadAccounts(accountsPath, loaded, business, error) || !ReadQuoteServers(quotesPath, loaded, error))
    return false;
  // The quote user's login is told apart from a customer's by its name.
  if (loaded.FindAccount(loaded.quoteUser) != nullptr) {
    error = quotesPath + ": the quote user '" + Printable(loaded.quoteUser) + "' is also a customer number";
    return false;
  }
  // The business records are taken last, once contracts and trading data exist. Their errors are
  // reported against the accounts file the records came from.
  if (!ReadContracts(folder + "/" + kContractsFile, loaded, error) ||
      !ReadTrading(folder + "/" + kTradingFile, loaded, error) || !TakeBusiness(accountsPath, business, loaded, error))
    return false;
  // Every close of the day finds the positions it closes.
  const DayBusiness opening = OpeningBusiness(loaded);
  // Replays each trading account's day from the opening business at the settlement prices. The
  // resulting AccountDay is thrown away; only a failure matters, and it stops the load with the
  // replay's message. Management accounts are skipped.
  for (const Account& account : loaded.accounts) {
    AccountDay day;
    std::string problem;
    if (account.kind == AccountKind::kTrading &&
        !ReplayDay(loaded, opening, account.customer, {}, SettlementPrices(loaded), day, problem)) {
      error = accountsPath + ": " + problem;
      return false;
    }
  }
  data = std::move(loaded);
  return true;
}

// Prefers a data folder beside the program when it holds the accounts file. Otherwise it falls
// back to the folder named by SIMBACKEND_SOURCE_DATA_FOLDER, which is fixed at build time.
std::string DefaultDataFolder() {
  const std::string beside = platform::ProgramFolder() + "/data";
  return platform::IsRegularFile(beside + "/" + kAccountsFile) ? beside : SIMBACKEND_SOURCE_DATA_FOLDER;
}

}  // namespace simbackend
