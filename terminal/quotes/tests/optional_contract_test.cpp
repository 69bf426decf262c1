/*
 * Tests the contract groups manager, which builds a list of groups for each contract kind from the
 * engine's exchange tables and adds the users' "自选" group stored in a groups file under
 * Config/Common. It also feeds a window of up to ten rows of the current group into its quote
 * table through the quote subscriber. The fixture wires a recording subscriber, a quote listener
 * and a group watcher into one manager before any load. Each test then calls Load, usually
 * StartWatching, and changes groups, checking the held slots, the subscription lists, the watcher
 * events and the file on disk. Some tests put a second manager or a forked process on the same
 * folder to show that saves merge, that removals stick and that a change survives a kill.
 */
#include "quotes/optional_contract.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/testing/file_size_limit.h"
#include "platform/testing/temporary_folder.h"
#include "platform/whole_file.h"
#include "quote_test_support.h"
#include "quotes/groups_file.h"

namespace {

using quotes::ContractGroup;
using quotes::ContractGroupList;
using quotes::ContractKey;
using quotes::GroupTables;
using quotes::MakeContractKey;
using quotes::testing::Codes;
using quotes::testing::Quote;
using quotes::testing::RecordingListener;
using quotes::testing::RecordingSubscriber;
using Strings = std::vector<std::string>;

// Kind numbers used both as the kind argument of the manager's calls and as indices into the
// per-kind arrays encoded into a groups file.
constexpr int kFutures = quotes::kFutureKind;
constexpr int kOptions = quotes::kOptionKind;

// "cu2701", "cu2702", ...: the n-th futures contract of the copper variety.
std::string Copper(int n) {
  char code[16];
  // The month is n + 1, zero padded to two digits, so n = 0 gives "cu2701" and n = 25 gives
  // "cu2726"; row n of a group built by Tables therefore holds Copper(n).
  std::snprintf(code, sizeof code, "cu27%02d", n + 1);
  return code;
}

// Codes of rows first to first + count - 1, e.g. CopperCodes(25, 10) is cu2726 to cu2735, the
// quote window when its top row is 25.
Strings CopperCodes(int first, int count) {
  Strings codes;
  for (int n = first; n < first + count; ++n) codes.push_back(Copper(n));
  return codes;
}

// The engine's tables of two exchanges with groups: `copper` futures and
// one option of 上期所 (S), one future and one option of 大商所 (D).
GroupTables Tables(int copper, bool withDalian = true) {
  // From the first test: an exchange whose first flag is false gets no group, and only 大商所, with
  // its last flag set, gets a combination group; a contract's last flag puts it in the options
  // groups.
  GroupTables tables;
  tables.exchanges.push_back({"上期所", true, false});
  // The copper futures go in before the option, so 上期所's futures group holds them in row order 0
  // to copper - 1.
  for (int n = 0; n < copper; ++n) tables.contracts.push_back({"上期所", MakeContractKey("S", Copper(n)), false});
  tables.contracts.push_back({"上期所", MakeContractKey("S", "cu2701-C-80000"), true});
  // Without Dalian the futures list is just 上期所 and 自选, which the reload test uses to insert a
  // group ahead of the user's.
  if (withDalian) {
    tables.exchanges.push_back({"大商所", true, true});
    tables.contracts.push_back({"大商所", MakeContractKey("D", "m2701"), false});
    tables.contracts.push_back({"大商所", MakeContractKey("D", "m2701-C-3000"), true});
    tables.combinations.push_back({"大商所", MakeContractKey("D", "SP m2701&m2705"), false});
  }
  return tables;
}

// Every key of the record takes the one exchange given, "S" unless stated; the record serves both
// AddContracts and EncodeGroupsFile.
ContractGroup Record(std::string_view name, const Strings& codes, std::string_view exchange = "S") {
  ContractGroup record;
  record.name = name;
  for (const std::string& code : codes) record.keys.push_back(MakeContractKey(exchange, code));
  return record;
}

// The list must not be null: Groups returns nullptr for a kind it does not know.
Strings Names(const ContractGroupList* list) {
  Strings names;
  for (const ContractGroup& group : list->groups) names.push_back(group.name);
  return names;
}

Strings KeyCodes(const ContractGroup& group) {
  Strings codes;
  for (const ContractKey& key : group.keys) codes.emplace_back(key.Code());
  return codes;
}

// Compared as a whole with the defaulted equality, so the list pointer must be the manager's own
// list and not a copy.
struct GroupEvent {
  int event;
  int kind;
  const ContractGroupList* list;
  friend bool operator==(const GroupEvent&, const GroupEvent&) = default;
};

class GroupWatcher : public quotes::CWatchCallback {
 public:
  // Records each event and always answers true.
  bool OnGroupChanged(int event, int kind, const ContractGroupList* list) override {
    events.push_back({event, kind, list});
    return true;
  }
  std::vector<GroupEvent> events;
};

// Reads raw bytes; a file that cannot be opened reads as an empty string.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class ContractGroups : public ::testing::Test {
 protected:
  // The subscriber and both watchers are registered before any load, so the first subscription and
  // every event are recorded.
  ContractGroups() {
    groups.SetQuoteSubscriber(&subscriber);
    groups.RegisterWatch(&listener);
    groups.RegisterGroupWatch(&watcher);
  }

  std::string Folder() const { return folder.PathOf("Config/Common"); }
  void Load(const GroupTables& tables) { groups.Load(Folder(), tables); }
  // Loads and watches; the current group is 上期所's futures.
  void Watch(int copper) {
    Load(Tables(copper));
    groups.StartWatching();
    subscriber.lists.clear();
  }
  // The contracts of the quote table, in slot order.
  Strings Held() const { return Codes(groups.CopySlots()); }
  const ContractGroup& Group(int kind, std::string_view name) const {
    const ContractGroupList* list = groups.Groups(kind);
    // at() checks the found index, so a test naming a group that is not there fails there and
    // reads no stray group.
    return list->groups.at(static_cast<std::size_t>(list->Find(name)));
  }
  // The codes of the futures' "自选" as the next load reads them, sorted.
  Strings SavedOptionalCodes() const {
    // A fresh manager reads the file from disk, so this shows what was saved rather than any
    // manager's memory.
    quotes::CtbOptionalContract next;
    next.Load(Folder(), Tables(1));
    const ContractGroupList* list = next.Groups(kFutures);
    Strings codes = KeyCodes(list->groups.at(static_cast<std::size_t>(list->Find("自选"))));
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  // A named quote for each of the contracts.
  void QuoteAll(const Strings& codes) {
    // Quotes carry a name so the table takes them whole; ASSERT_TRUE here only leaves this helper,
    // not the calling test.
    for (const std::string& code : codes) ASSERT_TRUE(groups.ApplyQuote(Quote(MakeContractKey("S", code), "铜", 1)));
  }
  bool HasNamedQuote(const std::string& code) const {
    transport::QuoteRecord quote;
    // A non-empty name shows that the slot still holds the named quote applied earlier rather than
    // a fresh empty slot.
    return groups.FindQuote("S", code, quote) && quote.szName[0] != '\0';
  }

  // Each test gets its own temporary folder, so no groups file is carried from one test to the
  // next.
  platform_testing::TemporaryFolder folder{"contract_groups"};
  RecordingSubscriber subscriber;
  RecordingListener listener;
  GroupWatcher watcher;
  // Declared after the subscriber and watchers, so it is destroyed first and never outlives the
  // objects it calls back.
  quotes::CtbOptionalContract groups;
  std::string error;
};

// A third exchange with no groups gets none, and a second 上期所 entry adds no second group; every
// kind ends with 自选.
TEST_F(ContractGroups, ALoadBuildsAGroupPerExchangeAndKindAndGivesEveryListTheUsersGroup) {
  GroupTables tables = Tables(2);
  tables.exchanges.push_back({"郑商所", false, false});  // no groups
  tables.contracts.push_back({"郑商所", MakeContractKey("Z", "SR701"), false});
  tables.exchanges.push_back({"上期所", true, false});  // a second seat
  Load(tables);

  EXPECT_EQ(Names(groups.Groups(kFutures)), (Strings{"上期所", "大商所", "自选"}));
  EXPECT_EQ(Names(groups.Groups(quotes::kCombinationKind)), (Strings{"大商所", "自选"}));
  EXPECT_EQ(Names(groups.Groups(kOptions)), (Strings{"上期所", "大商所", "自选"}));
  EXPECT_EQ(KeyCodes(Group(kFutures, "上期所")), (Strings{"cu2701", "cu2702"}));
  EXPECT_EQ(KeyCodes(Group(kOptions, "上期所")), Strings{"cu2701-C-80000"});
  EXPECT_EQ(KeyCodes(Group(quotes::kCombinationKind, "大商所")), Strings{"SP m2701&m2705"});
  EXPECT_EQ(Group(kFutures, "大商所").keys.at(0), MakeContractKey("D", "m2701"));
  EXPECT_TRUE(Group(kFutures, "上期所").built);
  // The users' group is not built from the tables and starts with room for 10 contracts.
  const ContractGroup& optional = *groups.FindOptionalGroup(kOptions);
  EXPECT_EQ(optional.name, "自选");
  EXPECT_FALSE(optional.built);
  EXPECT_EQ(optional.capacity, 10);
  // Every kind starts on its first group, and futures is the current kind.
  for (int kind = 0; kind < quotes::kGroupKinds; ++kind) EXPECT_EQ(groups.Groups(kind)->currentIndex, 0);
  EXPECT_EQ(groups.CurrentKind(), kFutures);
  EXPECT_EQ(groups.GetTopRow(), 0);
  // Kind 7 is outside the kinds, so no list is returned.
  EXPECT_EQ(groups.Groups(7), nullptr);

  // Nothing is watched, and so nothing subscribed, before the watching.
  EXPECT_FALSE(groups.IsWatching());
  EXPECT_TRUE(subscriber.lists.empty());
  EXPECT_TRUE(platform::IsDirectory(Folder()));

  // A busy engine gives no tables: only the users' groups.
  Load(GroupTables{});
  EXPECT_EQ(Names(groups.Groups(kFutures)), Strings{"自选"});
  EXPECT_EQ(groups.LoadCount(), 2u);
}

// Twenty-five copper contracts, but the window takes only rows 0 to 9, and a second StartWatching
// subscribes nothing more.
TEST_F(ContractGroups, WatchingTakesTheQuoteWindowOfTheCurrentGroupOnce) {
  Load(Tables(25));
  groups.StartWatching();
  EXPECT_EQ(subscriber.lists, std::vector<Strings>{CopperCodes(0, 10)});
  groups.StartWatching();
  EXPECT_EQ(subscriber.lists.size(), 1u);

  // Stopping releases every slot and leaves the groups file in place.
  groups.StopWatching();
  EXPECT_TRUE(Held().empty());
  EXPECT_TRUE(platform::IsRegularFile(groups.FilePath()));
}

// Adding m2701 first and cu2702 second leaves cu2702 on top, since each addition goes first in the
// group.
TEST_F(ContractGroups, TheUsersGroupsComeBackAfterAReloadBesideFreshlyBuiltGroups) {
  Load(Tables(3, false));
  groups.StartWatching();
  ASSERT_EQ(groups.AddContracts(Record("自选", {"m2701"}, "D"), error, kFutures), 1) << error;
  ASSERT_EQ(groups.AddContracts(Record("自选", {"cu2702"}), error, kFutures), 1) << error;
  // 自选 becomes current at index 1 of 上期所, 自选; the options 自选 gets its own contract but stays
  // non-current.
  ASSERT_TRUE(groups.SetCurrentGroup(kFutures, "自选", error)) << error;
  ASSERT_EQ(groups.AddContracts(Record("自选", {"cu2701-C-80000"}), error, kOptions), 1) << error;

  // The next download brings an exchange more: its group comes before the
  // user's, which stays current.
  Load(Tables(2));
  EXPECT_EQ(Names(groups.Groups(kFutures)), (Strings{"上期所", "大商所", "自选"}));
  EXPECT_EQ(KeyCodes(Group(kFutures, "上期所")), (Strings{"cu2701", "cu2702"}));
  EXPECT_EQ(KeyCodes(Group(kFutures, "自选")), (Strings{"cu2702", "m2701"}));
  // The user's key keeps exchange D even though the first load had no Dalian exchange.
  EXPECT_EQ(Group(kFutures, "自选").keys[1].Exchange(), "D");
  EXPECT_EQ(groups.Groups(kFutures)->currentIndex, 2);
  EXPECT_EQ(KeyCodes(Group(kOptions, "自选")), Strings{"cu2701-C-80000"});
  EXPECT_EQ(groups.Groups(kOptions)->currentIndex, 0);
  EXPECT_FALSE(groups.IsWatching());

  // Another run reads the same.
  quotes::CtbOptionalContract again;
  again.Load(Folder(), Tables(2));
  EXPECT_EQ(Names(again.Groups(kFutures)), Names(groups.Groups(kFutures)));
  EXPECT_EQ(again.Groups(kFutures)->currentIndex, 2);
}

TEST_F(ContractGroups, ADamagedFileGivesTheGroupsItHoldsWhole) {
  std::array<std::optional<ContractGroupList>, quotes::kGroupKinds> stored;
  // Two user groups for futures only; cutting the last 40 bytes below leaves 自选 whole and 常用
  // damaged.
  stored[kFutures].emplace().groups = {Record("自选", {"au2702", "ag2702"}), Record("常用", {"zn2701", "rb2701"})};
  std::string bytes = quotes::EncodeGroupsFile(0, stored);
  ASSERT_TRUE(platform::MakeDirectory(folder.PathOf("Config")) && platform::MakeDirectory(Folder()));
  const std::string path = Folder() + "/tbOptionalContractMQ.dat";
  std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() - 40);

  std::vector<std::string> notes;
  // Keeps only the file notes that mention this groups file, so notes about other files do not
  // count.
  platform::SetFileNoteListener([&](std::string_view text) {
    if (text.find(path) != std::string_view::npos) notes.emplace_back(text);
  });
  // Only the whole 自选 comes back; 常用, cut by the truncation, is not listed.
  Load(Tables(1, false));
  EXPECT_EQ(Names(groups.Groups(kFutures)), (Strings{"上期所", "自选"}));
  EXPECT_EQ(KeyCodes(Group(kFutures, "自选")), (Strings{"au2702", "ag2702"}));
  // The file is kept aside as it was, the user told where, and the groups
  // saved anew beside it.
  const std::vector<platform::DirectoryEntry> aside =
      platform::ListDirectory(Folder(), "tbOptionalContractMQ.dat.damaged-*");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(FileText(Folder() + "/" + aside[0].name), bytes.substr(0, bytes.size() - 40));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(aside[0].name), std::string::npos);
  // Starting and stopping writes a new file where the damaged one was.
  groups.StartWatching();
  groups.StopWatching();
  EXPECT_FALSE(FileText(path).empty());

  // Bytes of no groups file at all.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(3000, '\xEE');
  Load(Tables(1, false));
  // The listener is cleared before notes goes out of scope, since the lambda refers to it.
  platform::SetFileNoteListener({});
  EXPECT_EQ(Names(groups.Groups(kFutures)), (Strings{"上期所", "自选"}));
  EXPECT_TRUE(Group(kFutures, "自选").keys.empty());
  EXPECT_GE(platform::ListDirectory(Folder(), "tbOptionalContractMQ.dat.damaged-*").size(), 1u);
}

// A groups file that cannot be read at all (here a folder in its place,
// which no rename can move into a taken name) is never written over.
TEST_F(ContractGroups, AGroupsFileThatCannotBeSetAsideIsNeverOverwritten) {
  ASSERT_TRUE(platform::MakeDirectory(folder.PathOf("Config")) && platform::MakeDirectory(Folder()));
  const std::string path = Folder() + "/tbOptionalContractMQ.dat";
  // A folder sits where the groups file goes, with a file inside to prove it is kept.
  ASSERT_TRUE(platform::MakeDirectory(path));
  std::ofstream(path + "/inside") << "kept";
  Load(Tables(1, false));
  groups.StartWatching();
  ASSERT_EQ(groups.AddContracts(Record("自选", {"cu2703"}), error, kFutures), 1) << error;
  groups.StopWatching();
  const std::vector<platform::DirectoryEntry> aside =
      platform::ListDirectory(Folder(), "tbOptionalContractMQ.dat.damaged-*");
  // A folder moves aside like a file; either way its content stays.
  const std::string kept = aside.empty() ? path : Folder() + "/" + aside[0].name;
  EXPECT_EQ(FileText(kept + "/inside"), "kept");
}

// Each change is saved as it is made: a terminal that is killed, and so
// never ends cleanly, leaves its additions in the file.
TEST_F(ContractGroups, AKilledTerminalKeepsItsAddition) {
  // The child never returns into the test: it adds a contract and kills itself, so no destructor
  // or StopWatching runs.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    quotes::CtbOptionalContract killed;
    killed.Load(Folder(), Tables(1));
    killed.StartWatching();
    std::string childError;
    killed.AddContracts(Record("自选", {"cu2703"}), childError, kFutures);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Confirms the child died by SIGKILL, so anything in the file was written by AddContracts
  // itself.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  quotes::CtbOptionalContract next;
  next.Load(Folder(), Tables(1));
  const ContractGroupList* list = next.Groups(kFutures);
  EXPECT_EQ(KeyCodes(list->groups.at(static_cast<std::size_t>(list->Find("自选")))), Strings{"cu2703"});
}

// Two terminals of one program folder, each adding and removing: neither
// save undoes the other's changes, and a removal is not brought back.
TEST_F(ContractGroups, TwoTerminalsInOneFolderKeepEachOthersChanges) {
  Watch(1);
  // Both contracts are saved before the second manager loads, so it starts with cu2703 and cu2704.
  ASSERT_EQ(groups.AddContracts(Record("自选", {"cu2703", "cu2704"}), error, kFutures), 2) << error;
  quotes::CtbOptionalContract other;
  other.Load(Folder(), Tables(1));
  other.StartWatching();

  ASSERT_EQ(groups.AddContracts(Record("自选", {"cu2705"}), error, kFutures), 1) << error;
  ASSERT_EQ(other.AddContracts(Record("自选", {"cu2706"}), error, kFutures), 1) << error;
  const ContractGroupList* otherList = other.Groups(kFutures);
  const Strings otherCodes = KeyCodes(otherList->groups.at(static_cast<std::size_t>(otherList->Find("自选"))));
  // The row of cu2704 is looked up in the other manager's view, whose order after merging is not
  // fixed here.
  const int row = static_cast<int>(std::find(otherCodes.begin(), otherCodes.end(), "cu2704") - otherCodes.begin());
  ASSERT_EQ(other.RemoveContracts(kFutures, "自选", row, row, error), 1) << error;
  groups.StopWatching();
  other.StopWatching();

  // Each manager's later save keeps the other's addition, and cu2704 stays removed rather than
  // being restored by the first manager.
  EXPECT_EQ(SavedOptionalCodes(), (Strings{"cu2703", "cu2705", "cu2706"}));
  // The first terminal shows the other's addition once it saved.
  EXPECT_EQ(KeyCodes(Group(kFutures, "自选")).size(), 3u);
}

// Told of another terminal's addition, merged in as its own terminal saves,
// a watcher finds the groups file's lock free and saves again itself.
class SavingWatcher : public quotes::CWatchCallback {
 public:
  explicit SavingWatcher(quotes::CtbOptionalContract& groups) : groups_(groups) {}
  bool OnGroupChanged(int event, int kind, const ContractGroupList* list) override {
    // Acts only once, on a futures addition; told keeps its own AddContracts below from acting
    // again when that addition is reported.
    if (event != quotes::kContractsAddedEvent || kind != kFutures || told) return true;
    const Strings codes = KeyCodes(list->groups.at(static_cast<std::size_t>(list->Find("自选"))));
    // Waits for the report that carries the other manager's cu2706, merged in during the first
    // manager's save.
    if (std::find(codes.begin(), codes.end(), "cu2706") == codes.end()) return true;
    told = true;
    platform::InstanceLock probe;
    // Probes the lock file beside the groups file with a separate lock object; success shows the
    // manager released it before telling watchers.
    lockFree = probe.TryAcquire(groups_.FilePath() + ".lock");
    probe.Release();
    std::string error;
    // Adding from inside the callback would fail to save if the lock were still held, so the added
    // count is checked too.
    if (lockFree) added = groups_.AddContracts(Record("自选", {"cu2707"}), error, kFutures);
    return true;
  }
  bool told = false;
  bool lockFree = false;
  int added = 0;

 private:
  quotes::CtbOptionalContract& groups_;
};

TEST_F(ContractGroups, WatchersHearOfAMergedChangeAfterTheLockIsLetGo) {
  Watch(1);
  SavingWatcher saving(groups);
  groups.RegisterGroupWatch(&saving);
  quotes::CtbOptionalContract other;
  other.Load(Folder(), Tables(1));
  // The other manager saves cu2706 without watching; the next save by groups merges it in and
  // triggers SavingWatcher.
  ASSERT_EQ(other.AddContracts(Record("自选", {"cu2706"}), error, kFutures), 1) << error;

  ASSERT_EQ(groups.AddContracts(Record("自选", {"cu2705"}), error, kFutures), 1) << error;
  ASSERT_TRUE(saving.told);
  EXPECT_TRUE(saving.lockFree);
  EXPECT_EQ(saving.added, 1);
  groups.UnregisterGroupWatch(&saving);

  // The file holds the fixture's addition, the merged one and the one made from inside the
  // watcher.
  EXPECT_EQ(SavedOptionalCodes(), (Strings{"cu2705", "cu2706", "cu2707"}));
}

TEST_F(ContractGroups, AHiddenGroupNeverBecomesCurrent) {
  std::array<std::optional<ContractGroupList>, quotes::kGroupKinds> stored;
  ContractGroupList& futures = stored[kFutures].emplace();
  // The stored list marks the hidden group current at index 0.
  futures.groups = {Record("暗组", {"au2702"}), Record("自选", {})};
  futures.groups[0].hidden = true;
  futures.currentIndex = 0;
  ASSERT_TRUE(platform::MakeDirectory(folder.PathOf("Config")) && platform::MakeDirectory(Folder()));
  std::ofstream(Folder() + "/tbOptionalContractMQ.dat", std::ios::binary) << quotes::EncodeGroupsFile(0, stored);

  // After the load 上期所 takes index 0, so the current index 0 names it rather than the hidden
  // group.
  Load(Tables(1, false));
  EXPECT_EQ(Names(groups.Groups(kFutures)), (Strings{"上期所", "暗组", "自选"}));
  EXPECT_EQ(groups.Groups(kFutures)->currentIndex, 0);
  EXPECT_FALSE(groups.SetCurrentGroup(kFutures, "暗组", error));
  EXPECT_EQ(error, "不能将隐藏组设置成当前组！");
  EXPECT_FALSE(groups.SetCurrentGroup(kFutures, "明组", error));
  EXPECT_EQ(error, "指定的合约组不存在！");
  // Kind 9 is outside the kinds and fails as well, with no event to the watcher.
  EXPECT_FALSE(groups.SetCurrentGroup(9, "自选", error));
  EXPECT_EQ(groups.Groups(kFutures)->currentIndex, 0);
  EXPECT_TRUE(watcher.events.empty());
}

TEST_F(ContractGroups, AddingPutsTheContractsFirstGrowsTheGroupAndRefusesRepeatedCodes) {
  Watch(1);
  const ContractGroupList* futures = groups.Groups(kFutures);
  // Nine codes, cu2711 to cu2719, fit the starting capacity of 10, which therefore does not
  // change.
  ASSERT_EQ(groups.AddContracts(Record("自选", CopperCodes(10, 9)), error, kFutures), 9);
  EXPECT_EQ(Group(kFutures, "自选").capacity, 10);
  // The eleventh contract grows capacity from 10 to 20; al2701 and zn2701 go first, so row 2 is
  // cu2711.
  ASSERT_EQ(groups.AddContracts(Record("自选", {"al2701", "zn2701"}), error, kFutures), 2);
  const ContractGroup& optional = Group(kFutures, "自选");
  EXPECT_EQ(optional.capacity, 20);
  EXPECT_EQ(optional.Count(), 11);
  EXPECT_EQ(KeyCodes(optional)[0], "al2701");
  EXPECT_EQ(KeyCodes(optional)[2], "cu2711");
  // Event 4 is told once for each addition with the manager's futures list.
  EXPECT_EQ(watcher.events, (std::vector<GroupEvent>{{4, kFutures, futures}, {4, kFutures, futures}}));

  // The group is not current: its contracts are not watched.
  EXPECT_EQ(Held(), Strings{"cu2701"});
  EXPECT_TRUE(subscriber.lists.empty());

  // A code the group holds under any exchange, or twice in the record.
  EXPECT_EQ(groups.AddContracts(Record("自选", {"rb2701", "zn2701"}, "D"), error, kFutures), 0);
  EXPECT_EQ(error, "合约组内已经存在合约：zn2701！");
  // A code repeated within one record is refused the same way.
  EXPECT_EQ(groups.AddContracts(Record("自选", {"ni2701", "ni2701"}), error, kFutures), 0);
  EXPECT_EQ(error, "合约组内已经存在合约：ni2701！");
  EXPECT_EQ(Group(kFutures, "自选").Count(), 11);
  EXPECT_EQ(groups.AddContracts(Record("常用", {"ni2701"}), error, kFutures), 0);
  EXPECT_EQ(error, "指定的合约组不存在！");
  EXPECT_EQ(watcher.events.size(), 2u);
}

TEST_F(ContractGroups, AWindowThatChangesKeepsTheQuotesOfTheContractsThatStayInIt) {
  // Twelve copper contracts; the window holds rows 0 to 9, cu2701 to cu2710.
  Watch(12);
  QuoteAll(CopperCodes(0, 10));
  // The two new contracts go first in 上期所, so rows 0 to 9 become al, zn and cu2701 to cu2708;
  // cu2709 and cu2710 leave.
  ASSERT_EQ(groups.AddContracts(Record("上期所", {"al2701", "zn2701"}), error, kFutures), 2);
  // The window shows the new contracts first: the last two copper rows
  // leave it; the rows that stay keep their quotes.
  EXPECT_EQ(subscriber.lists.size(), 1u);
  // Contracts that stay keep their slots, and the new ones take slots at the end, all in one
  // subscription.
  EXPECT_EQ(Held(), (Strings{"cu2701", "cu2702", "cu2703", "cu2704", "cu2705", "cu2706", "cu2707", "cu2708", "al2701",
                             "zn2701"}));
  EXPECT_TRUE(HasNamedQuote("cu2701"));
  EXPECT_FALSE(HasNamedQuote("cu2709"));

  // 自选 shares a contract with the window it replaces: that contract keeps
  // its slot and its quote, and the listener hears the held quote.
  ASSERT_EQ(groups.AddContracts(Record("自选", {"cu2703", "ni2701"}), error, kFutures), 2);
  listener.quotes.clear();
  subscriber.lists.clear();
  ASSERT_TRUE(groups.SetCurrentGroup(kFutures, "自选", error)) << error;
  EXPECT_EQ(Held(), (Strings{"cu2703", "ni2701"}));
  EXPECT_TRUE(HasNamedQuote("cu2703"));
  // Only cu2703 had a held quote, so the listener hears one quote while the window changes.
  ASSERT_EQ(listener.quotes.size(), 1u);
  EXPECT_STREQ(listener.quotes[0].szCode, "cu2703");
  EXPECT_EQ(subscriber.lists.size(), 1u);
  // Event 16 reports a change of current group.
  EXPECT_EQ(watcher.events.back(), (GroupEvent{16, kFutures, groups.Groups(kFutures)}));

  // The current group again: nothing happens.
  const std::size_t events = watcher.events.size();
  EXPECT_TRUE(groups.SetCurrentGroup(kFutures, "自选", error));
  EXPECT_EQ(watcher.events.size(), events);
}

TEST_F(ContractGroups, ChangingTheCurrentKindTakesTheWindowOfItsCurrentGroup) {
  Watch(3);
  // The options kind's current group is 上期所, whose one contract replaces the futures window.
  groups.SetCurrentKind(kOptions);
  EXPECT_EQ(groups.CurrentKind(), kOptions);
  EXPECT_EQ(Held(), Strings{"cu2701-C-80000"});
  EXPECT_EQ(watcher.events, (std::vector<GroupEvent>{{16, kOptions, groups.Groups(kOptions)}}));
  // The same kind again and the kinds 3 and -1 change nothing and send no event.
  groups.SetCurrentKind(kOptions);
  groups.SetCurrentKind(3);
  groups.SetCurrentKind(-1);
  EXPECT_EQ(watcher.events.size(), 1u);
  EXPECT_EQ(groups.CurrentKind(), kOptions);

  groups.SetCurrentKind(kFutures);
  EXPECT_EQ(Held(), CopperCodes(0, 3));
  // Switching back subscribes the three copper futures after the option list.
  EXPECT_EQ(subscriber.lists, (std::vector<Strings>{{"cu2701-C-80000"}, CopperCodes(0, 3)}));
}

TEST_F(ContractGroups, RemovingTakesTheRowsOfTheRangeThatTheGroupHas) {
  Watch(7);
  // The range 5 to 100 is clipped to the group's rows 5 and 6, so 2 are removed and the window
  // follows.
  EXPECT_EQ(groups.RemoveContracts(kFutures, "上期所", 5, 100, error), 2);
  EXPECT_EQ(KeyCodes(Group(kFutures, "上期所")), CopperCodes(0, 5));
  EXPECT_EQ(Held(), CopperCodes(0, 5));
  // Event 8 reports the removal.
  EXPECT_EQ(watcher.events, (std::vector<GroupEvent>{{8, kFutures, groups.Groups(kFutures)}}));
  // The range -3 to 0 is clipped to row 0, leaving cu2702 to cu2705.
  EXPECT_EQ(groups.RemoveContracts(kFutures, "上期所", -3, 0, error), 1);
  EXPECT_EQ(KeyCodes(Group(kFutures, "上期所")), CopperCodes(1, 4));

  EXPECT_EQ(groups.RemoveContracts(kFutures, "自选", 0, 0, error), 0);
  EXPECT_EQ(error, "不存在选中删除的合约！");
  // A range whose start passes its end removes nothing.
  EXPECT_EQ(groups.RemoveContracts(kFutures, "上期所", 3, 2, error), 0);
  EXPECT_EQ(groups.RemoveContracts(kOptions, "常用", 0, 0, error), 0);
  EXPECT_EQ(error, "指定的合约组不存在！");
}

TEST_F(ContractGroups, RemovingRowsBelowTheWindowPullsItsTopRowBack) {
  Watch(40);
  // Top row 35 shows rows 35 to 39.
  ASSERT_TRUE(groups.ScrollQuoteWindow(error, 35));
  // Rows 10 to 39 go, leaving rows 0 to 9; the top row moves back to the last row, 9, whose
  // contract is cu2710.
  EXPECT_EQ(groups.RemoveContracts(kFutures, "上期所", 10, 39, error), 30);
  EXPECT_EQ(groups.GetTopRow(), 9);
  EXPECT_EQ(Held(), Strings{"cu2710"});
}

TEST_F(ContractGroups, ScrollingMovesTheWindowByTheRowsThatLeaveAndJoinIt) {
  Watch(40);
  // Top row 25 shows rows 25 to 34, cu2726 to cu2735, in a single subscription.
  ASSERT_TRUE(groups.ScrollQuoteWindow(error, 25));
  EXPECT_EQ(Held(), CopperCodes(25, 10));
  EXPECT_EQ(subscriber.lists, std::vector<Strings>{CopperCodes(25, 10)});
  QuoteAll(CopperCodes(25, 10));

  // Back to 20: rows 30 to 34 leave, 20 to 24 join; 25 to 29 keep their
  // quotes.
  ASSERT_TRUE(groups.ScrollQuoteWindow(error, 20));
  EXPECT_EQ(Held(), (Strings{"cu2726", "cu2727", "cu2728", "cu2729", "cu2730", "cu2721", "cu2722", "cu2723", "cu2724",
                             "cu2725"}));
  EXPECT_TRUE(HasNamedQuote("cu2726"));
  EXPECT_EQ(groups.GetTopRow(), 20);

  // The same row, a row beyond the group (its last row) and a negative row.
  subscriber.lists.clear();
  EXPECT_TRUE(groups.ScrollQuoteWindow(error, 20));
  EXPECT_TRUE(subscriber.lists.empty());
  // A row past the group is clamped to its last row, 39, leaving a one-row window of cu2740.
  EXPECT_TRUE(groups.ScrollQuoteWindow(error, 100));
  EXPECT_EQ(groups.GetTopRow(), 39);
  EXPECT_EQ(Held(), Strings{"cu2740"});
  error.clear();
  // A negative row fails and leaves the error message empty.
  EXPECT_FALSE(groups.ScrollQuoteWindow(error, -1));
  EXPECT_EQ(error, "");

  // A current group without contracts, and no groups at all.
  ASSERT_TRUE(groups.SetCurrentGroup(kFutures, "自选", error));
  EXPECT_FALSE(groups.ScrollQuoteWindow(error, 1));
  EXPECT_EQ(error, "指定的合约组没有设置合约！");
  // A manager that never loaded has no groups and reports top row -1.
  quotes::CtbOptionalContract unloaded;
  EXPECT_FALSE(unloaded.ScrollQuoteWindow(error, 1));
  EXPECT_EQ(error, "指定的合约组不存在！");
  EXPECT_EQ(unloaded.GetTopRow(), -1);
}

// The first watcher hears only the kind change made before it left; the second hears both.
TEST_F(ContractGroups, TheGroupWatchersAreToldInTheirOrderUntilTheyLeave) {
  Watch(1);
  GroupWatcher second;
  groups.RegisterGroupWatch(&second);
  groups.SetCurrentKind(kOptions);
  groups.UnregisterGroupWatch(&watcher);
  groups.SetCurrentKind(kFutures);
  EXPECT_EQ(watcher.events.size(), 1u);
  EXPECT_EQ(second.events.size(), 2u);
  EXPECT_FALSE(groups.RegisterGroupWatch(nullptr));
}

// A change the groups file does not take (a full disk, a file the user made
// read-only) is taken back: the file stays as it was, the group shows what
// the file holds, its watchers hear of it again, and the caller and the
// user's file notes have the reason at once. Once the file takes writing
// again, the same change is kept.
TEST_F(ContractGroups, AChangeTheFileDoesNotTakeIsTakenBackAndTold) {
  const struct {
    const char* name;
    const char* reason;
    // refuse makes the file refuse writes and returns an object whose lifetime keeps the limit
    // (null when nothing needs holding); allow lets writes through again.
    std::function<std::unique_ptr<platform_testing::FileSizeLimit>(const std::string& path, std::size_t size)> refuse;
    std::function<void(const std::string& path)> allow;
  } cases[] = {
      {"a full disk", "磁盘可能已满",
       [](const std::string&, std::size_t size) { return std::make_unique<platform_testing::FileSizeLimit>(size / 2); },
       [](const std::string&) {}},
      {"a read-only file", "文件是只读的",
       [](const std::string& path, std::size_t) {
         std::filesystem::permissions(path, std::filesystem::perms::owner_read);
         return nullptr;
       },
       [](const std::string& path) {
         std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no groups folder, so its file holds only that case's changes.
    std::filesystem::remove_all(Folder());
    Watch(1);
    ASSERT_EQ(groups.AddContracts(Record("自选", {Copper(3)}), error, kFutures), 1);
    const std::string before = FileText(groups.FilePath());
    std::vector<std::string> notes;
    platform::SetFileNoteListener([&](std::string_view text) { notes.emplace_back(text); });
    watcher.events.clear();
    {
      // The limit lives only inside this block; leaving it lifts the size limit.
      const std::unique_ptr<platform_testing::FileSizeLimit> limit = c.refuse(groups.FilePath(), before.size());
      // Sixty codes, cu2711 to cu2770; the failed save takes back all of them, and the error names
      // the file and the reason.
      EXPECT_EQ(groups.AddContracts(Record("自选", CopperCodes(10, 60)), error, kFutures), 0);
      EXPECT_NE(error.find(groups.FilePath()), std::string::npos) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      // Unsaved stays non-empty after the failure.
      EXPECT_EQ(groups.Unsaved().empty(), false);
      EXPECT_EQ(KeyCodes(Group(kFutures, "自选")), Strings{Copper(3)});
      // Removing cu2704 fails the same way and is taken back too.
      EXPECT_EQ(groups.RemoveContracts(kFutures, "自选", 0, 0, error), 0);
      EXPECT_EQ(KeyCodes(Group(kFutures, "自选")), Strings{Copper(3)});
    }
    platform::SetFileNoteListener({});
    EXPECT_EQ(FileText(groups.FilePath()), before);
    // Each change told once and heard twice: made, then taken back.
    EXPECT_EQ(notes.size(), 2u);
    // Two events per change: the change itself, then its reversal; the addition is reversed by a
    // removal event.
    EXPECT_EQ(watcher.events.size(), 4u);
    EXPECT_EQ(watcher.events[0].event, quotes::kContractsAddedEvent);
    EXPECT_EQ(watcher.events[1].event, quotes::kContractsRemovedEvent);

    c.allow(groups.FilePath());
    // With writes allowed, the same 60 codes are kept and nothing is left unsaved.
    ASSERT_EQ(groups.AddContracts(Record("自选", CopperCodes(10, 60)), error, kFutures), 60);
    EXPECT_TRUE(groups.Unsaved().empty());
    // The file grows by exactly 60 keys, so each saved key takes sizeof(ContractKey) bytes.
    EXPECT_EQ(FileText(groups.FilePath()).size(), before.size() + 60 * sizeof(ContractKey));
    // Ends the watching before the next case removes the folder and loads again.
    groups.StopWatching();
  }
}

}  // namespace
