// Bringing another terminal's changes of the user's groups into this one's,
// when two terminals run from one program folder and share the groups file:
// what the other added or removed since this one last read or wrote the
// file is done here too, so that neither save undoes the other's.
#pragma once

#include "quotes/contract_group.h"
#include "quotes/groups_file.h"

namespace quotes {

// Changes `ours` by what differs from `base` (the file as this terminal
// last read or wrote it) to `theirs` (the file as it is now), group by
// group of the user's (not built) groups, matched by name: keys the other
// added go first in the group, keys it removed go, and a group it made is
// added (a full list grows by ContractGroupList::kGrowth). True when `ours`
// changed.
bool MergeOthersChanges(const StoredGroupList& base, const StoredGroupList& theirs, ContractGroupList& ours);

}  // namespace quotes
