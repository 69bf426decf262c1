/*
 * Helpers of the contract groups: bounded views of a group's rows, group names cut to fit the
 * stored name field, the multiset difference of two key lists, and a list's lookup of a group by
 * name and of its current group. Current and SettleCurrentIndex work together so that a current
 * index that names a group names one that is not hidden.
 */
#include "quotes/contract_group.h"

#include <algorithm>

#include "platform/gbk.h"

namespace quotes {

// Both ends are clamped into the group. For example, first 8 and count 5 on a group of 10 give
// rows 8 and 9. A negative count gives an empty span.
std::span<const ContractKey> ContractGroup::Rows(int first, int count) const {
  const int begin = std::clamp(first, 0, Count());
  const int end = std::clamp(first + std::max(count, 0), begin, Count());
  return std::span<const ContractKey>(keys).subspan(static_cast<std::size_t>(begin),
                                                    static_cast<std::size_t>(end - begin));
}

std::string FitGroupName(std::string_view name) {
  // The name ends at its first NUL, then is cut on a GBK character boundary to leave room for the
  // terminator.
  name = name.substr(0, name.find('\0'));
  return std::string(name.substr(0, platform::GbkFitLength(name, kGroupNameSize - 1)));
}

// Removes one occurrence from `from` for each key of `less`: from {A,A,B} less {A} keeps {A,B},
// because the matched A is erased from the copy of `less`.
std::vector<ContractKey> KeysWithout(const std::vector<ContractKey>& from, std::vector<ContractKey> less) {
  std::vector<ContractKey> kept;
  for (const ContractKey& key : from) {
    const auto found = std::find(less.begin(), less.end(), key);
    if (found == less.end()) {
      kept.push_back(key);
    } else {
      less.erase(found);
    }
  }
  return kept;
}

int ContractGroupList::Find(std::string_view name) const {
  const auto found = std::find_if(groups.begin(), groups.end(), [&](const ContractGroup& g) { return g.name == name; });
  return found == groups.end() ? -1 : static_cast<int>(found - groups.begin());
}

ContractGroup* ContractGroupList::Current() {
  return currentIndex >= 0 && currentIndex < Count() ? &groups[static_cast<std::size_t>(currentIndex)] : nullptr;
}

const ContractGroup* ContractGroupList::Current() const { return const_cast<ContractGroupList*>(this)->Current(); }

void ContractGroupList::SettleCurrentIndex() {
  // Keeps a current group that exists and is not hidden. Otherwise the first visible group becomes
  // current, or -1 when every group is hidden or the list is empty.
  if (const ContractGroup* current = Current(); current != nullptr && !current->hidden) return;
  const auto visible = std::find_if(groups.begin(), groups.end(), [](const ContractGroup& g) { return !g.hidden; });
  currentIndex = visible == groups.end() ? -1 : static_cast<int>(visible - groups.begin());
}

}  // namespace quotes
