/*
 * Tests the groups file and the merge of another terminal's changes. The file is a 4-byte current
 * kind, then for each kind a 12-byte list head of current index, capacity and count, each followed
 * by that list's 46-byte group heads, each with its 34-byte keys. Reading keeps only groups that
 * are not built, and stops at a cut, an out-of-bound count or an oversize file, keeping the groups
 * read whole. Unterminated texts are cut to whole characters, and a group merged into a full list
 * survives a save.
 */
#include "quotes/groups_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "quotes/groups_merge.h"

namespace {

using quotes::ContractGroup;
using quotes::ContractGroupList;
using quotes::DecodeGroupsFile;
using quotes::EncodeGroupsFile;
using quotes::MakeContractKey;
using quotes::StoredGroups;

using Lists = std::array<std::optional<ContractGroupList>, quotes::kGroupKinds>;

// All keys are on exchange "S", and the capacity is what GroupCapacityFor gives for the key count.
ContractGroup Group(std::string name, std::vector<std::string> codes, bool built = false, bool hidden = false) {
  ContractGroup group;
  group.name = std::move(name);
  group.built = built;
  group.hidden = hidden;
  for (const std::string& code : codes) group.keys.push_back(MakeContractKey("S", code));
  group.capacity = quotes::GroupCapacityFor(group.Count());
  return group;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> Names(const std::vector<ContractGroup>& groups) {
  std::vector<std::string> names;
  for (const ContractGroup& group : groups) names.push_back(group.name);
  return names;
}

// Only the codes are kept, so these comparisons ignore the exchange.
std::vector<std::string> Codes(const ContractGroup& group) {
  std::vector<std::string> codes;
  for (const quotes::ContractKey& key : group.keys) codes.emplace_back(key.Code());
  return codes;
}

// Kind 0: two built groups and two of the user's, the current one of them;
// kind 1 absent; kind 2: the user's group alone.
Lists SampleLists() {
  Lists lists;
  ContractGroupList& futures = lists[0].emplace();
  futures.groups = {Group("上期所", {"cu2701", "al2701"}, true), Group("大商所", {"m2701"}, true),
                    Group("自选", {"cu2701", "IF2701", "SR701"}), Group("常用", {"au2702"}, false, true)};
  futures.groups[2].topRow = 2;
  futures.currentIndex = 2;
  ContractGroupList& options = lists[2].emplace();
  options.groups = {Group("自选", {})};
  options.currentIndex = 0;
  return lists;
}

TEST(GroupsFile, WritesEveryGroupAndReadsBackTheUsersOnesWithTheCurrentGroupsName) {
  // Kind 2 is written as current; kind 0 holds 2, 1, 3 and 1 keys and kind 2 none, so 7 keys and 4
  // + 36 + 230 + 238 = 508 bytes.
  const std::string file = EncodeGroupsFile(2, SampleLists());
  // Kind, three list heads, four heads of kind 0 and one of kind 2, the keys.
  EXPECT_EQ(file.size(), 4 + 3 * 12 + 5 * 46 + 7 * 34u);
  const StoredGroups stored = DecodeGroupsFile(Bytes(file));
  EXPECT_FALSE(stored.damaged);
  EXPECT_EQ(stored.currentKind, 2);

  const quotes::StoredGroupList& futures = stored.lists[0];
  // The index is still 2 as written, counted among all four groups, though only two come back;
  // currentName carries the name of the group it pointed at.
  EXPECT_EQ(futures.currentIndex, 2);
  EXPECT_EQ(futures.currentName, "自选");
  // The two built groups are dropped on reading.
  ASSERT_EQ(Names(futures.groups), (std::vector<std::string>{"自选", "常用"}));
  EXPECT_EQ(Codes(futures.groups[0]), (std::vector<std::string>{"cu2701", "IF2701", "SR701"}));
  EXPECT_EQ(futures.groups[0].topRow, 0);  // a window starts at the top after a load
  EXPECT_EQ(futures.groups[0].capacity, 10);
  EXPECT_FALSE(futures.groups[0].hidden);
  EXPECT_TRUE(futures.groups[1].hidden);
  EXPECT_TRUE(stored.lists[1].groups.empty());
  // An absent list reads as no groups with a current index of -1.
  EXPECT_EQ(stored.lists[1].currentIndex, -1);
  EXPECT_EQ(Names(stored.lists[2].groups), std::vector<std::string>{"自选"});
}

TEST(GroupsFile, KeepsTheLayoutOfItsHeads) {
  Lists lists;
  ContractGroupList& futures = lists[0].emplace();
  // Each field gets a distinct value so that every offset checked below can be told apart.
  futures.capacity = 40;
  futures.currentIndex = 1;
  futures.groups = {Group("自选", {"cu2701"}, false, true), Group("x", {})};
  futures.groups[0].built = true;
  futures.groups[0].capacity = 20;
  futures.groups[0].topRow = 7;
  const std::string file = EncodeGroupsFile(1, lists);
  const auto at = [&](std::size_t offset) {
    return static_cast<std::int32_t>(platform::LoadLittleEndian<std::uint32_t>(file.data() + offset));
  };
  EXPECT_EQ(at(0), 1);
  EXPECT_EQ(at(4), 1);  // current index, capacity, count of kind 0
  EXPECT_EQ(at(8), 40);
  EXPECT_EQ(at(12), 2);
  const std::size_t head = 16;
  // The name field is 32 bytes, padded with zero bytes after the text.
  EXPECT_EQ(file.substr(head, 32), std::string("自选") + std::string(32 - std::string("自选").size(), '\0'));
  EXPECT_EQ(file[head + 32], 1);  // hidden
  EXPECT_EQ(file[head + 33], 1);  // built
  EXPECT_EQ(at(head + 34), 20);
  // Offset 38 holds the key count, one here.
  EXPECT_EQ(at(head + 38), 1);
  EXPECT_EQ(at(head + 42), 7);
  EXPECT_EQ(file.substr(head + 46, 34), std::string("S\0cu2701", 8) + std::string(26, '\0'));
  // The absent lists are 12 zero bytes each.
  EXPECT_EQ(file.substr(file.size() - 24), std::string(24, '\0'));
}

TEST(GroupsFile, AFileCutAnywhereKeepsTheGroupsReadWholeBeforeTheCut) {
  const std::string whole = EncodeGroupsFile(0, SampleLists());
  const StoredGroups complete = DecodeGroupsFile(Bytes(whole));
  // Every shorter prefix is damaged, and for each kind the groups read are a leading run of the
  // whole file's groups with the same codes, so no group is ever kept half read.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    const StoredGroups stored = DecodeGroupsFile(Bytes(whole.substr(0, length)));
    EXPECT_TRUE(stored.damaged);
    for (int kind = 0; kind < quotes::kGroupKinds; ++kind) {
      const std::vector<std::string> read = Names(stored.lists[kind].groups);
      const std::vector<std::string> all = Names(complete.lists[kind].groups);
      ASSERT_LE(read.size(), all.size());
      EXPECT_EQ(read, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(read.size())));
      for (std::size_t index = 0; index < read.size(); ++index) {
        EXPECT_EQ(Codes(stored.lists[kind].groups[index]), Codes(complete.lists[kind].groups[index]));
      }
    }
  }
}

// A file whose count at `offset` is replaced by `count`.
std::vector<std::uint8_t> WithCount(std::string file, std::size_t offset, std::int32_t count) {
  // A negative count is stored as its 32-bit two's-complement pattern, which the reader sees as
  // that negative number.
  platform::StoreLittleEndian(file.data() + offset, static_cast<std::uint32_t>(count));
  return Bytes(file);
}

TEST(GroupsFile, CountsBeyondTheirBoundsStopTheReading) {
  const std::string file = EncodeGroupsFile(0, SampleLists());
  // Kind at 0, then kind 0's current index at 4, capacity at 8 and group count at 12.
  const std::size_t kindZeroCount = 12;
  // After the kind-0 head at 16 come the first built group with 2 keys (114 bytes) and the second
  // with 1 (80 bytes), so the user's group starts at 210 and its key count sits at 248.
  const std::size_t userGroupHead = 16 + (46 + 2 * 34) + (46 + 34);
  const std::size_t userGroupKeyCount = userGroupHead + 38;
  const struct {
    const char* what;
    std::size_t offset;
    std::int32_t count;
    std::vector<std::string> kept;
  } cases[] = {
      {"negative group count", kindZeroCount, -1, {}},
      {"a million groups", kindZeroCount, 1'000'000, {}},
      {"negative key count", userGroupKeyCount, -34, {}},
      {"keys beyond the bound", userGroupKeyCount, quotes::kMaxStoredKeys + 1, {}},
      {"keys beyond the file", userGroupKeyCount, 1000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StoredGroups stored = DecodeGroupsFile(WithCount(file, c.offset, c.count));
    EXPECT_TRUE(stored.damaged);
    // The built groups are never kept, and the broken count is in the first user's group, so kind
    // 0 keeps nothing; reading stops there, so kind 2 keeps nothing either.
    EXPECT_EQ(Names(stored.lists[0].groups), c.kept);
    EXPECT_TRUE(stored.lists[2].groups.empty());
  }
  // A hidden group whose keys overrun: the whole group before it stays.
  const std::size_t hiddenKeyCount = userGroupHead + 46 + 3 * 34 + 38;
  // Offset 210 + 46 + 102 + 38 = 396 is the hidden group's key count; 100 keys would run past the
  // end of the file.
  const StoredGroups stored = DecodeGroupsFile(WithCount(file, hiddenKeyCount, 100));
  EXPECT_TRUE(stored.damaged);
  EXPECT_EQ(Names(stored.lists[0].groups), std::vector<std::string>{"自选"});

  // A buffer one byte longer than kMaxGroupsFileBytes is reported damaged.
  std::vector<std::uint8_t> huge(quotes::kMaxGroupsFileBytes + 1);
  EXPECT_TRUE(DecodeGroupsFile(huge).damaged);
}

TEST(GroupsFile, TextsWithoutTheirTerminatorAreCutToFit) {
  Lists lists;
  lists[0].emplace().groups = {Group("g", {"cu2701"})};
  std::string file = EncodeGroupsFile(0, lists);
  // The name: 16 two-byte characters filling all 32 bytes; the code: 32
  // letters, and an exchange text of two.
  const std::string longName = [] {
    std::string name;
    for (int i = 0; i < 16; ++i) name += "铜";
    return name;
  }();
  // Offset 16 is the only group's name and 16 + 46 its first key, so both fields are filled to the
  // last byte.
  file.replace(16, 32, longName);
  file.replace(16 + 46, 34, "SX" + std::string(32, 'a'));
  const StoredGroups stored = DecodeGroupsFile(Bytes(file));
  ASSERT_FALSE(stored.damaged);
  ASSERT_EQ(stored.lists[0].groups.size(), 1u);
  // Fifteen characters, 30 bytes: a 31st byte would split the sixteenth.
  EXPECT_EQ(stored.lists[0].groups[0].name, longName.substr(0, 30));
  const quotes::ContractKey& key = stored.lists[0].groups[0].keys.at(0);
  EXPECT_EQ(key.Exchange(), "S");
  EXPECT_EQ(key.Code(), std::string(31, 'a'));
}

// A group another terminal made joins a full list, which grows for it: the
// next save keeps it.
TEST(GroupsMerge, AFullListGrowsForAGroupAnotherTerminalMade) {
  ContractGroupList ours;
  // The list is filled up to its starting capacity.
  for (int i = 0; i < ours.capacity; ++i) ours.groups.push_back(Group("g" + std::to_string(i), {"cu2701"}));
  ASSERT_TRUE(ours.IsFull());
  quotes::StoredGroupList base;
  base.groups = ours.groups;
  quotes::StoredGroupList theirs = base;
  theirs.groups.push_back(Group("新组", {"al2701"}));

  ASSERT_TRUE(quotes::MergeOthersChanges(base, theirs, ours));
  // The new group lands at index kLoadCapacity, just past the groups that filled the list.
  ASSERT_EQ(ours.Find("新组"), ContractGroupList::kLoadCapacity);
  EXPECT_EQ(Codes(ours.groups.back()), std::vector<std::string>{"al2701"});
  // The list grows by kGrowth beyond kLoadCapacity to take the merged group.
  EXPECT_EQ(ours.capacity, ContractGroupList::kLoadCapacity + ContractGroupList::kGrowth);

  Lists lists;
  lists[0] = ours;
  // Encoding and decoding again shows the grown list writes the added group as its last.
  const StoredGroups stored = DecodeGroupsFile(Bytes(EncodeGroupsFile(0, lists)));
  ASSERT_FALSE(stored.damaged);
  EXPECT_EQ(stored.lists[0].groups.back().name, "新组");
}

}  // namespace
