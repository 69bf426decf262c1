/*
 * Keeps the three kinds' group lists, the current kind and group, and the quote references of the
 * current group's window. Load rebuilds the lists from the built groups and the groups file. Each
 * change of a group's contracts updates the list, tells the group watchers and moves the quote
 * window through SyncQuoteWindow, then saves through KeptOnDisk, which takes the change back when
 * the save fails. Saves go through MergeAndWrite: under a lock file it merges what another
 * terminal wrote since onDisk_, writes the file atomically, and makes what it wrote the next merge
 * base. WantedWindow decides which keys are held: the grid's shown keys for the current group,
 * else the window from its top row.
 */
#include "quotes/optional_contract.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <span>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/instance_lock.h"
#include "platform/whole_file.h"
#include "quotes/groups_file.h"
#include "quotes/groups_merge.h"
#include "transport/field_text.h"
#include "transport/program_log.h"

namespace quotes {
namespace {

constexpr const char* kNoSuchGroup = "指定的合约组不存在！";
constexpr const char* kHiddenGroup = "不能将隐藏组设置成当前组！";
constexpr const char* kEmptyGroup = "指定的合约组没有设置合约！";
constexpr const char* kNoRowsToRemove = "不存在选中删除的合约！";
constexpr const char* kNoMemory = "新增自选合约申请内存失败！";

void LogNote(const std::string& text) { transport::WriteLogLine(transport::kLogNote, text.c_str()); }

// The first code of the record that the group, or the record before it,
// holds already (the exchange is not compared); empty when none.
std::string_view RepeatedCode(const ContractGroup& group, const ContractGroup& record) {
  const auto sameCode = [](const ContractKey& key) {
    return [code = key.Code()](const ContractKey& other) { return other.Code() == code; };
  };
  for (auto key = record.keys.begin(); key != record.keys.end(); ++key) {
    if (std::any_of(group.keys.begin(), group.keys.end(), sameCode(*key)) ||
        std::any_of(record.keys.begin(), key, sameCode(*key))) {
      return key->Code();
    }
  }
  return {};
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

CtbOptionalContract::~CtbOptionalContract() {
  // kKept: the watchers hear nothing of what this last save merges in.
  if (watching_) TellUnsaved(Save(Merged::kKept));
}

void CtbOptionalContract::Load(const std::string& folder, const GroupTables& tables) {
  if (watching_) {
    // watching_ goes false first, so WantedWindow is empty and the sync drops every held reference
    // before the lists are replaced.
    watching_ = false;
    SyncQuoteWindow(WindowChange::kReplaced);
    TellUnsaved(Save(Merged::kKept));
  }
  // The grid's shown keys name a group of the old lists, so they are dropped.
  shown_ = {};
  const std::array<std::vector<ContractGroup>, kGroupKinds> built = BuildGroups(tables);
  for (int kind = 0; kind < kGroupKinds; ++kind) {
    ContractGroupList& list = lists_[static_cast<std::size_t>(kind)].emplace();
    for (const ContractGroup& group : built[static_cast<std::size_t>(kind)]) {
      // Once the list is full, later built groups are left out.
      if (!list.IsFull()) list.groups.push_back(group);
    }
  }
  transport::CreateDirectoryPath(folder);
  filePath_ = (std::filesystem::path(folder) / kGroupsFileName).string();
  ReadFile();
  for (std::optional<ContractGroupList>& list : lists_) {
    if (list->Find(kOptionalGroupName) < 0) {
      // A full list grows by kGrowth first, so the added group fits.
      if (list->IsFull()) list->capacity += ContractGroupList::kGrowth;
      ContractGroup optional;
      optional.name = kOptionalGroupName;
      list->groups.push_back(std::move(optional));
    }
    // Runs after the file is read, so a current name that the file gives but that is hidden or
    // gone falls to the first visible group.
    list->SettleCurrentIndex();
  }
  currentKind_ = kFutureKind;
  ++loadCount_;
}

// The user's groups follow the built ones while the list has room. The
// current group is found again by its name: the built groups before it may
// differ from those of the run that wrote the file.
void CtbOptionalContract::ReadFile() {
  // Both are reset, so a missing file leaves no merge base from an earlier load, and a file that
  // was refused before may be written again.
  onDisk_ = {};
  saveRefused_ = false;
  const platform::WholeFile file = platform::ReadWholeFile(filePath_, kMaxGroupsFileBytes);
  if (file.fault == platform::FileFault::kMissing) return;
  StoredGroups stored;
  // Starts as damaged, so a file that could not be read takes the same path as one that fails to
  // decode.
  stored.damaged = true;
  if (file.Read()) stored = DecodeGroupsFile(BytesOf(file.bytes));
  if (stored.damaged) {
    // onDisk_ stays empty here, since only a file that decodes whole becomes the merge base. The
    // groups a damaged file did decode are still added below.
    KeepDamagedFile();
  } else {
    onDisk_ = stored;
  }
  for (int kind = 0; kind < kGroupKinds; ++kind) {
    ContractGroupList& list = *lists_[static_cast<std::size_t>(kind)];
    const StoredGroupList& fromFile = stored.lists[static_cast<std::size_t>(kind)];
    for (const ContractGroup& group : fromFile.groups) {
      if (!list.IsFull()) list.groups.push_back(group);
    }
    if (fromFile.currentIndex >= 0) {
      // A stored index of -1 keeps the list's own current index. Otherwise the group is looked up
      // by name, and an empty or unknown name gives -1.
      list.currentIndex = fromFile.currentName.empty() ? -1 : list.Find(fromFile.currentName);
    }
  }
}

// A file not read whole holds groups the user may want back: it is set
// aside whole, and never overwritten when that fails.
void CtbOptionalContract::KeepDamagedFile() { TellFileFault(SetDamagedFileAside()); }

std::string CtbOptionalContract::SetDamagedFileAside() {
  const std::string aside = platform::SetAsideDamagedFile(filePath_);
  // An empty path back means the file could not be moved aside. From then on every save is refused
  // until the next load.
  saveRefused_ = aside.empty();
  return saveRefused_
             ? "合约组文件 " + filePath_ + " 未能完整读取，也无法另存；本次运行不保存合约组，以免覆盖它。"
             : "合约组文件 " + filePath_ + " 未能完整读取，原文件已保留为 " + aside + "；只读取了其中完整的合约组。";
}

void CtbOptionalContract::TellUnsaved(const std::string& unsaved) {
  if (!unsaved.empty()) TellFileFault(unsaved + "，合约组的修改未保存。");
}

void CtbOptionalContract::TellFileFault(const std::string& note) {
  if (!note.empty()) platform::NoteFileFault(note, platform::Told::kEachTime);
}

// The lock is let go before the watchers and the quote window hear of what
// was merged: a watcher may save again, and no lock is held across the GUI
// or a send.
std::string CtbOptionalContract::Save(Merged merged) {
  const SaveOutcome outcome = MergeAndWrite();
  TellFileFault(outcome.note);
  unsaved_ = outcome.unsaved;
  // kKept returns without telling the watchers or moving the window, even when the lists took the
  // other's changes.
  if (merged != Merged::kShown) return outcome.unsaved;
  bool changed = false;
  for (int kind = 0; kind < kGroupKinds; ++kind) {
    if (!outcome.merged[static_cast<std::size_t>(kind)]) continue;
    changed = true;
    // Merged groups are told as added contracts, one event per kind that changed. The window is
    // then replaced once for all kinds.
    NotifyGroupWatchers(kContractsAddedEvent, kind, List(kind));
  }
  if (changed) SyncQuoteWindow(WindowChange::kReplaced);
  return outcome.unsaved;
}

// A change the file did not take is taken back, so that the groups shown
// are those on the disk, and the user is told at once.
bool CtbOptionalContract::KeptOnDisk(const ChangeUndo& undo, std::string& error) {
  // kShown: the watchers hear what the save merged in from another terminal before the change is
  // taken back.
  const std::string unsaved = Save(Merged::kShown);
  if (unsaved.empty()) return true;
  if (ContractGroupList* list = List(undo.kind)) {
    const int index = list->Find(undo.groupName);
    if (index >= 0) {
      // The undo is applied to the group of that name as the merge left it. The watchers then hear
      // the undo's event, and the window is replaced.
      undo.apply(list->groups[static_cast<std::size_t>(index)]);
      ForgetShown(undo.kind, list->groups[static_cast<std::size_t>(index)]);
      NotifyGroupWatchers(undo.event, undo.kind, list);
      SyncQuoteWindow(WindowChange::kReplaced);
    }
  }
  // The same text goes to the caller and, at once, to the user's file notes.
  error = unsaved + "，刚才对合约组“" + undo.groupName + "”的修改未保存，已恢复为文件中的内容。";
  TellFileFault(error);
  return false;
}

// Under the lock file beside the groups file, so that another terminal of
// the program folder reads and writes it before or after, never between:
// what it wrote since this one last read or wrote the file is merged in
// first.
CtbOptionalContract::SaveOutcome CtbOptionalContract::MergeAndWrite() {
  SaveOutcome outcome;
  // Before the first load there is no file: nothing is written, and nothing is reported unsaved.
  if (filePath_.empty()) return outcome;
  if (saveRefused_) {
    outcome.unsaved = "合约组文件 " + filePath_ + " 已损坏又无法另存，为免覆盖它不再保存";
    return outcome;
  }
  platform::InstanceLock lock;
  const std::string lockPath = filePath_ + ".lock";
  // A lock file that cannot be made is logged, and the save goes on without it.
  if (!lock.Acquire(lockPath)) LogNote("无法建立合约组文件的锁文件 " + lockPath + "；本次保存不与其他终端互斥。");
  const platform::WholeFile file = platform::ReadWholeFile(filePath_, kMaxGroupsFileBytes);
  // A missing file, or one that failed to read for another reason, is written without a merge. A
  // file too large to read counts as damaged and is set aside first.
  if (file.Read() || file.fault == platform::FileFault::kTooLarge) {
    StoredGroups current;
    current.damaged = true;
    if (file.Read()) current = DecodeGroupsFile(BytesOf(file.bytes));
    if (current.damaged) {
      outcome.note = SetDamagedFileAside();
      if (saveRefused_) {
        outcome.unsaved = "合约组文件 " + filePath_ + " 已损坏又无法另存，为免覆盖它不再保存";
        return outcome;
      }
    } else {
      for (std::size_t kind = 0; kind < lists_.size(); ++kind) {
        // Each kind merges from onDisk_ (what this terminal last read or wrote) to the file as it
        // is now, into the live list, so the bytes encoded below carry both terminals' changes.
        outcome.merged[kind] =
            lists_[kind] && MergeOthersChanges(onDisk_.lists[kind], current.lists[kind], *lists_[kind]);
      }
    }
  }
  const std::string bytes = EncodeGroupsFile(currentKind_, lists_);
  if (platform::WriteFileAtomically(filePath_, bytes)) {
    // The written bytes, decoded again, become the base for the next merge.
    onDisk_ = DecodeGroupsFile(BytesOf(bytes));
  } else {
    // On failure onDisk_ keeps the last state written, so the next save merges from there.
    outcome.unsaved = "保存合约组文件 " + filePath_ + " 失败（" + platform::WriteFaultText(filePath_) + "）";
    LogNote(outcome.unsaved);
  }
  return outcome;
}

void CtbOptionalContract::StartWatching() {
  if (watching_) return;
  watching_ = true;
  // Until now heldWindow_ was empty, because every sync while not watching wants no keys.
  SyncQuoteWindow(WindowChange::kReplaced);
}

void CtbOptionalContract::StopWatching() {
  if (!watching_) return;
  watching_ = false;
  // The references are dropped before the groups are saved.
  SyncQuoteWindow(WindowChange::kReplaced);
  TellUnsaved(Save(Merged::kKept));
}

void CtbOptionalContract::SetCurrentKind(int kind) {
  // Re-selecting the current kind sends no event and leaves the window alone.
  if (!IsGroupKind(kind) || kind == currentKind_) return;
  currentKind_ = kind;
  NotifyGroupWatchers(kCurrentGroupEvent, kind, List(kind));
  SyncQuoteWindow(WindowChange::kReplaced);
}

bool CtbOptionalContract::SetCurrentGroup(int kind, std::string_view name, std::string& error) {
  ContractGroupList* list = List(kind);
  const int index = list == nullptr ? -1 : list->Find(name);
  if (index < 0) {
    error = kNoSuchGroup;
    return false;
  }
  if (list->groups[static_cast<std::size_t>(index)].hidden) {
    error = kHiddenGroup;
    return false;
  }
  // Choosing the group that is already current sends no event and leaves the window alone.
  if (kind == currentKind_ && index == list->currentIndex) return true;
  currentKind_ = kind;
  list->currentIndex = index;
  NotifyGroupWatchers(kCurrentGroupEvent, kind, list);
  SyncQuoteWindow(WindowChange::kReplaced);
  return true;
}

int CtbOptionalContract::AddContracts(const ContractGroup& record, std::string& error, int kind) {
  unsaved_.clear();
  ContractGroupList* list = List(kind);
  const int index = list == nullptr ? -1 : list->Find(record.name);
  if (index < 0) {
    error = kNoSuchGroup;
    return 0;
  }
  ContractGroup& group = list->groups[static_cast<std::size_t>(index)];
  // Checked before any change, so a refused record leaves the group untouched.
  if (const std::string_view code = RepeatedCode(group, record); !code.empty()) {
    error = "合约组内已经存在合约：" + std::string(code) + "！";
    return 0;
  }
  // An empty record is neither an error nor a change: the result is 0, and `error` is left as it
  // was.
  if (record.keys.empty()) return 0;
  try {
    group.keys.insert(group.keys.begin(), record.keys.begin(), record.keys.end());
  } catch (const std::bad_alloc&) {
    error = kNoMemory;
    return 0;
  }
  // The capacity grows only when the keys pass it, and then to GroupCapacityFor of the new count.
  if (group.Count() > group.capacity) group.capacity = GroupCapacityFor(group.Count());
  ForgetShown(kind, group);
  // The watchers refill what shows the group before its window's quotes come
  // again.
  NotifyGroupWatchers(kContractsAddedEvent, kind, list);
  SyncQuoteWindow(WindowChange::kReplaced);
  // Kept at once: a terminal that is killed keeps what the user added.
  const ChangeUndo undo{kind, record.name, kContractsRemovedEvent, [&record](ContractGroup& changed) {
                          std::erase_if(changed.keys, [&record](const ContractKey& key) {
                            return std::find(record.keys.begin(), record.keys.end(), key) != record.keys.end();
                          });
                          changed.topRow = std::max(std::min(changed.topRow, changed.Count() - 1), 0);
                        }};
  if (!KeptOnDisk(undo, error)) return 0;
  return record.Count();
}

int CtbOptionalContract::RemoveContracts(int kind, std::string_view name, int first, int last, std::string& error) {
  unsaved_.clear();
  ContractGroupList* list = List(kind);
  const int index = list == nullptr ? -1 : list->Find(name);
  if (index < 0) {
    error = kNoSuchGroup;
    return 0;
  }
  ContractGroup& group = list->groups[static_cast<std::size_t>(index)];
  // Rows are cut to the group. For example, first -2 and last 20 on a group of 5 remove rows 0 to
  // 4 and return 5. An empty group gives last -1, which is the error below.
  last = std::min(last, group.Count() - 1);
  first = std::max(first, 0);
  if (last < first) {
    error = kNoRowsToRemove;
    return 0;
  }
  // Copied before the erase, so the undo can put the rows back at `first`, or at the end when the
  // group has since grown shorter than `first`.
  const std::vector<ContractKey> removed(group.keys.begin() + first, group.keys.begin() + last + 1);
  group.keys.erase(group.keys.begin() + first, group.keys.begin() + last + 1);
  ForgetShown(kind, group);
  group.topRow = std::max(std::min(group.topRow, group.Count() - 1), 0);
  NotifyGroupWatchers(kContractsRemovedEvent, kind, list);
  SyncQuoteWindow(WindowChange::kReplaced);
  const ChangeUndo undo{kind, std::string(name), kContractsAddedEvent, [&removed, first](ContractGroup& changed) {
                          const int at = std::min(first, changed.Count());
                          changed.keys.insert(changed.keys.begin() + at, removed.begin(), removed.end());
                          if (changed.Count() > changed.capacity) changed.capacity = GroupCapacityFor(changed.Count());
                        }};
  if (!KeptOnDisk(undo, error)) return 0;
  return last - first + 1;
}

bool CtbOptionalContract::ScrollQuoteWindow(std::string& error, int top) {
  // A negative row returns false with no message in `error`.
  if (top < 0) return false;
  ContractGroupList* list = List(currentKind_);
  if (list == nullptr) {
    error = kNoSuchGroup;
    return false;
  }
  ContractGroup* group = list->Current();
  if (group == nullptr || group->keys.empty()) {
    error = kEmptyGroup;
    return false;
  }
  // Rows past the end land on the last row: top 50 on a group of 10 sets topRow to 9.
  top = std::min(top, group->Count() - 1);
  if (top == group->topRow) return true;
  group->topRow = top;
  SyncQuoteWindow(WindowChange::kScrolled);
  return true;
}

void CtbOptionalContract::ShowContracts(int kind, std::string_view name, std::vector<ContractKey> shown) {
  // The grid's keys are stored even for a group that is not current. They become its window when
  // that group becomes current, as long as it is still the group last shown.
  shown_ = {kind, std::string(name), std::move(shown)};
  const ContractGroupList* list = Groups(currentKind_);
  const ContractGroup* group = list == nullptr ? nullptr : list->Current();
  // Only the current group's shown keys move the window. The move is made as a scroll, so rows in
  // both windows keep their references.
  if (group != nullptr && ShownOf(currentKind_, *group) != nullptr) SyncQuoteWindow(WindowChange::kScrolled);
}

// A changed group's rows show anew: its window is the top rows again until
// the grid says what it shows.
void CtbOptionalContract::ForgetShown(int kind, const ContractGroup& group) {
  // Shown keys of another group are kept.
  if (ShownOf(kind, group) != nullptr) shown_ = {};
}

const std::vector<ContractKey>* CtbOptionalContract::ShownOf(int kind, const ContractGroup& group) const {
  return shown_.kind == kind && shown_.name == group.name ? &shown_.keys : nullptr;
}

int CtbOptionalContract::GetTopRow() const {
  const ContractGroupList* list = Groups(currentKind_);
  const ContractGroup* group = list == nullptr ? nullptr : list->Current();
  return group == nullptr ? -1 : group->topRow;
}

const ContractGroupList* CtbOptionalContract::Groups(int kind) const {
  return IsGroupKind(kind) && lists_[static_cast<std::size_t>(kind)] ? &*lists_[static_cast<std::size_t>(kind)]
                                                                     : nullptr;
}

ContractGroupList* CtbOptionalContract::List(int kind) { return const_cast<ContractGroupList*>(Groups(kind)); }

const ContractGroup* CtbOptionalContract::FindOptionalGroup(int kind) const {
  const ContractGroupList* list = Groups(kind);
  const int index = list == nullptr ? -1 : list->Find(kOptionalGroupName);
  return index < 0 ? nullptr : &list->groups[static_cast<std::size_t>(index)];
}

void CtbOptionalContract::NotifyGroupWatchers(int event, int kind, const ContractGroupList* groups) {
  groupWatchers_.ForEach([&](CWatchCallback& watcher) { watcher.OnGroupChanged(event, kind, groups); });
}

std::vector<ContractKey> CtbOptionalContract::WantedWindow() const {
  const ContractGroupList* list = Groups(currentKind_);
  const ContractGroup* group = list == nullptr ? nullptr : list->Current();
  // Nothing is wanted while not watching, so a sync then drops the whole held window.
  if (!watching_ || group == nullptr) return {};
  if (const std::vector<ContractKey>* shown = ShownOf(currentKind_, *group)) return *shown;
  // Without the grid's keys, the rows that WindowAt gives from the group's topRow.
  const std::span<const ContractKey> window = group->WindowAt(group->topRow);
  return {window.begin(), window.end()};
}

// The held window is updated before the table calls the listeners, which
// may move the window again.
void CtbOptionalContract::SyncQuoteWindow(WindowChange change) {
  std::vector<ContractKey> wanted = WantedWindow();
  // With kReplaced, every held key is released and every wanted key is added in one MoveQuoteRefs
  // call. A key in both lists keeps its slot and quote, and its listeners hear the held quote
  // again.
  std::vector<ContractKey> released = std::exchange(heldWindow_, wanted);
  if (change == WindowChange::kScrolled) {
    // The rows that stay show where they showed: only those that leave or
    // join the window change the table.
    std::vector<ContractKey> added = KeysWithout(wanted, released);
    released = KeysWithout(released, wanted);
    wanted = std::move(added);
  }
  // No call into the table when nothing changes, for example when a window that was already empty
  // is synced.
  if (released.empty() && wanted.empty()) return;
  MoveQuoteRefs(released, wanted);
}

}  // namespace quotes
