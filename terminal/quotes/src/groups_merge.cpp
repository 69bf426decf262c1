/*
 * Merges another terminal's changes of the user's groups three ways. For each group of `theirs`,
 * the keys that differ from the group of the same name in `base` are applied to this terminal's
 * group of that name. A group found in neither `base` nor `ours` is appended. Groups only in
 * `ours` are left as they are.
 */
#include "quotes/groups_merge.h"

#include <algorithm>
#include <vector>

namespace quotes {
namespace {

const ContractGroup* FindUserGroup(const std::vector<ContractGroup>& groups, std::string_view name) {
  const auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const ContractGroup& group) { return !group.built && group.name == name; });
  return found == groups.end() ? nullptr : &*found;
}

bool ApplyChanges(const std::vector<ContractKey>& baseKeys, const std::vector<ContractKey>& theirKeys,
                  ContractGroup& group) {
  bool changed = false;
  // Removals come first, one occurrence per key the other dropped. For example, base {A,B} and
  // theirs {B} remove A from this group when it still holds A.
  for (const ContractKey& removed : KeysWithout(baseKeys, theirKeys)) {
    const auto found = std::find(group.keys.begin(), group.keys.end(), removed);
    if (found == group.keys.end()) continue;
    group.keys.erase(found);
    changed = true;
  }
  std::vector<ContractKey> added;
  // Keys the other added that this group lacks go to the front together, in their order. The
  // capacity then only grows, and topRow is cut to the new count (0 for an empty group).
  for (const ContractKey& key : KeysWithout(theirKeys, baseKeys)) {
    if (std::find(group.keys.begin(), group.keys.end(), key) == group.keys.end()) added.push_back(key);
  }
  if (!added.empty()) {
    group.keys.insert(group.keys.begin(), added.begin(), added.end());
    changed = true;
  }
  group.capacity = std::max(group.capacity, GroupCapacityFor(group.Count()));
  group.topRow = std::max(std::min(group.topRow, group.Count() - 1), 0);
  return changed;
}

}  // namespace

bool MergeOthersChanges(const StoredGroupList& base, const StoredGroupList& theirs, ContractGroupList& ours) {
  bool changed = false;
  for (const ContractGroup& their : theirs.groups) {
    const ContractGroup* before = FindUserGroup(base.groups, their.name);
    const int index = ours.Find(their.name);
    // A built group of the same name is not touched. A group missing from `base` counts as empty,
    // so all of the other's keys for it count as added.
    if (index >= 0 && !ours.groups[static_cast<std::size_t>(index)].built) {
      changed |= ApplyChanges(before ? before->keys : std::vector<ContractKey>{}, their.keys,
                              ours.groups[static_cast<std::size_t>(index)]);
    } else if (index < 0 && before == nullptr) {
      // Made by the other; one this terminal removed since stays removed.
      // A full list grows, as for a group made here: the save would drop
      // a group left out.
      if (ours.IsFull()) ours.capacity += ContractGroupList::kGrowth;
      ours.groups.push_back(their);
      changed = true;
    }
  }
  return changed;
}

}  // namespace quotes
