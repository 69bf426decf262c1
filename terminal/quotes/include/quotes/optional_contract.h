// CtbOptionalContract: the quote object's top layer, the contract groups.
// Three lists of groups, one per kind (0 futures, 1 combinations, 2
// options): at each load one group per exchange is built from the engine's
// tables, and the user's own groups come from the groups file, which is
// saved at each change of a group's contracts, merged with what another
// terminal of the program folder saved meanwhile. Of all groups
// one is current, the current group of the current kind; while the object
// watches, the quote table holds a reference for each contract of that
// group's quote window, so that those are the contracts whose quotes come
// in. The window is the group's rows the market grid shows (ShowContracts);
// until the grid says which, the ten rows from the group's top row. Changes of the groups are
// told to the group watchers through CWatchCallback::OnGroupChanged.
//
// GUI thread only. Failures leave their message (GBK) in the caller's text;
// nothing is shown here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/contract_group.h"
#include "quotes/group_tables.h"
#include "quotes/groups_file.h"
#include "quotes/quotation_ctrl.h"
#include "quotes/watch_callback.h"
#include "quotes/watch_list.h"

namespace quotes {

class CtbOptionalContract : public CtbQuotationCtrl {
 public:
  CtbOptionalContract() = default;
  // Saves the groups when they are watched.
  ~CtbOptionalContract() override;

  // Rebuilds every list: the groups the engine's tables give, then the
  // user's groups of the file "tbOptionalContractMQ.dat" in `folder` (made
  // when missing), and a group "自选" in each list that has none. A watching
  // object first lets go of its quote window and saves its groups, and
  // watches no more. The current kind becomes 0.
  void Load(const std::string& folder, const GroupTables& tables);
  // Watches the groups (once after each load): takes the quote window of
  // the current group of the current kind.
  void StartWatching();
  // Lets go of the quote window and saves the groups; nothing when not
  // watching. The terminal's end.
  void StopWatching();
  bool IsWatching() const { return watching_; }
  // Loads so far; a view whose groups came from an earlier load builds anew.
  std::uint64_t LoadCount() const { return loadCount_; }
  // The groups file's path; empty before the first load.
  const std::string& FilePath() const { return filePath_; }

  int CurrentKind() const { return currentKind_; }
  // Makes the kind current: its current group's window replaces the one
  // held. A kind outside 0 to 2 is ignored.
  void SetCurrentKind(int kind);
  // Makes the named group of the kind current (and the kind with it).
  bool SetCurrentGroup(int kind, std::string_view name, std::string& error);

  // Puts the record's keys at the top of the group of the record's name;
  // the number added, or 0 with the reason. A change the groups file does
  // not take (read-only, a folder that takes no writing, a full disk) is
  // taken back, the watchers hear of it again, and the reason, told at once
  // to the user's file notes, is the error.
  int AddContracts(const ContractGroup& record, std::string& error, int kind);
  // Removes the group's rows first to last (cut to the group); the number
  // removed, or 0 with the reason, a change not saved taken back as above.
  int RemoveContracts(int kind, std::string_view name, int first, int last, std::string& error);
  // Why the last change of contracts did not reach the file; "" when it
  // did, or was refused before it was saved.
  const std::string& Unsaved() const { return unsaved_; }
  // Moves the quote window of the current group to start at row `top`
  // (cut to the group). False for a negative row, silently.
  bool ScrollQuoteWindow(std::string& error, int top);
  // The contracts the market grid shows of the group `name` of `kind`, in
  // any order: while that group is current they are its quote window, as
  // the grid scrolls, resizes or sorts. Only the contracts that join or
  // leave the window change the quote table.
  void ShowContracts(int kind, std::string_view name, std::vector<ContractKey> shown);
  // The current group's top row; -1 without a current group.
  int GetTopRow() const;

  // The list of a kind; null for a kind outside 0 to 2 or before the first
  // load. Valid until the next load.
  const ContractGroupList* Groups(int kind) const;
  // The group "自选" of the kind, or null.
  const ContractGroup* FindOptionalGroup(int kind) const;

  // The group watchers, as the quote-watch list: registration order,
  // duplicates allowed, the first match removed.
  bool RegisterGroupWatch(CWatchCallback* watcher) { return groupWatchers_.Register(watcher); }
  void UnregisterGroupWatch(CWatchCallback* watcher) { groupWatchers_.Unregister(watcher); }
  // OnGroupChanged of every group watcher, in registration order.
  void NotifyGroupWatchers(int event, int kind, const ContractGroupList* groups);

 private:
  ContractGroupList* List(int kind);
  // The keys of the current group's window while the groups are watched;
  // none else.
  std::vector<ContractKey> WantedWindow() const;
  // How the wanted window differs from the held one: the same group's rows
  // scrolled, or rows that show anew (another group, the group changed).
  enum class WindowChange { kScrolled, kReplaced };
  // Brings the quote table's references in line with the wanted window, in
  // one step. The listeners hear the held quotes of the rows that show anew.
  void SyncQuoteWindow(WindowChange change);
  // Whether the watchers hear of groups that another terminal's changes,
  // merged in as the file is saved, changed: not while the groups are let go.
  enum class Merged { kShown, kKept };
  // Why the groups did not reach the file; "" when they did.
  std::string Save(Merged merged);
  // What a save merged in (per kind), the note of a damaged file it set
  // aside, told once the lock is let go, and why the file did not take the
  // groups.
  struct SaveOutcome {
    std::array<bool, kGroupKinds> merged{};
    std::string note;
    std::string unsaved;
  };
  // How to take a change of one group back, and the event that tells it.
  struct ChangeUndo {
    int kind;
    std::string groupName;
    int event;
    std::function<void(ContractGroup& group)> apply;
  };
  // Saves a change; one the file did not take is taken back and told, and
  // false comes back with the reason in `error`.
  bool KeptOnDisk(const ChangeUndo& undo, std::string& error);
  SaveOutcome MergeAndWrite();
  void ReadFile();
  void KeepDamagedFile();
  // Sets the damaged groups file aside; the note for the user (and the log,
  // NoteFileFault).
  std::string SetDamagedFileAside();
  static void TellFileFault(const std::string& note);
  // Tells why the groups did not reach the file, when they did not.
  static void TellUnsaved(const std::string& unsaved);

  // The contracts a grid shows of one group.
  struct ShownContracts {
    int kind = -1;
    std::string name;
    std::vector<ContractKey> keys;
  };
  // What the grid shows of the group, when it said so.
  const std::vector<ContractKey>* ShownOf(int kind, const ContractGroup& group) const;
  void ForgetShown(int kind, const ContractGroup& group);

  bool watching_ = false;
  ShownContracts shown_;
  int currentKind_ = kFutureKind;
  std::array<std::optional<ContractGroupList>, kGroupKinds> lists_;
  // The keys whose quote references this object holds.
  std::vector<ContractKey> heldWindow_;
  WatchList groupWatchers_;
  std::string filePath_;
  // The user's groups as the file held them when last read or written here.
  StoredGroups onDisk_;
  // A damaged file that could not be set aside: kept as it is.
  bool saveRefused_ = false;
  std::string unsaved_;
  std::uint64_t loadCount_ = 0;
};

}  // namespace quotes
