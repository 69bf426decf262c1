// The back end's day on disk: an append-only journal in its data folder of
// every change to the accounts' day (orders, trades, cancels, applications,
// standing orders, deposits, password changes, logins), so that a back end
// stopped or killed at any moment and started again answers as before and
// never gives a number out twice.
//
// Each change set is one line of records, written before the answer or push
// that tells of it goes out (and, when asked, synced to the disk), and
// replayed whole or not at all. A line ends with a checksum of itself: a line
// that was cut by a kill within its write, or damaged, is skipped with a
// message; a cut last line is cut off the file, so that the next change set
// starts a line of its own. A cut or damaged last line costs only its change.
// Records name the places of what they change, so after a damaged line in the
// middle the later ones may not fit: replay is no longer exact, and when the
// day then does not hold together the file is set aside as damaged and the
// day starts again from the data folder, the numbers given out never given
// again.
//
// One file a trading day, "day-YYYYMMDD.journal"; without it the day starts
// afresh from the data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace simbackend {

// A record: its kind, then its fields. Any bytes may stand in a field.
using JournalRecord = std::vector<std::string>;

class DayJournal;

// Replays each record with `replay`, which tells whether it fit what it
// keeps (another keeper's record fits); `log` hears how many of `what` did
// not and were skipped.
void ReplayRecords(const std::vector<JournalRecord>& records, const std::function<bool(const JournalRecord&)>& replay,
                   const std::function<void(const std::string&)>& log, const std::string& what);

class DayJournal {
 public:
  using Log = std::function<void(const std::string&)>;

  // Opens, or creates, the journal of `tradingDay` in `folder`; `records`
  // receives the records of its sound lines, oldest first, but those that
  // `takes` takes as it reads (a caller that keeps only the latest of a
  // kind), and `log` a line for each line skipped. `sync`: every change set
  // reaches the disk before Append returns, not only the system. Null, with
  // the reason in `error`, when the file cannot be opened or read.
  using Take = std::function<bool(const JournalRecord&)>;
  static std::unique_ptr<DayJournal> Open(const std::string& folder, const std::string& tradingDay, bool sync,
                                          const Log& log, const Take& takes, std::vector<JournalRecord>& records,
                                          std::string& error);
  ~DayJournal();
  DayJournal(const DayJournal&) = delete;
  DayJournal& operator=(const DayJournal&) = delete;

  // Appends the records as one change set; nothing for none. False when
  // the line could not be written (or synced): nothing of it stays in the
  // file, and the failure counts on the calling thread (FailuresOnThisThread)
  // and is logged when the one before it was written. Thread-safe.
  bool Append(const std::vector<JournalRecord>& records);
  // Appends records that only help a restart go on as before (the market's
  // prices), never synced: one lost costs only its resume. A failure is
  // logged as Append's, not counted.
  void AppendUnsynced(const std::vector<JournalRecord>& records);
  // How many change sets any journal could not write for the calling thread
  // since it started: a caller that compares the count before and after a
  // request knows whether all of the request's changes were kept.
  static std::uint64_t FailuresOnThisThread();

  // Sets the file aside under a name that says it is damaged and goes on in
  // a fresh one whose first change set is `carried`. False, with the reason
  // in `error`, when it cannot: the journal then goes on in the old file.
  bool SetAside(const std::vector<JournalRecord>& carried, std::string& error);

  static std::string FileName(const std::string& tradingDay);

  // The line of a change set, its line break included, and back; false for
  // a line that is not one whole and sound (cut, damaged or empty).
  static std::string EncodeLine(const std::vector<JournalRecord>& records);
  static bool DecodeLine(std::string_view line, std::vector<JournalRecord>& records);

 private:
  DayJournal(int descriptor, std::string path, bool sync, Log log);
  bool AppendLocked(const std::vector<JournalRecord>& records, bool sync);

  std::mutex mutex_;  // guards the writes to descriptor_
  int descriptor_;
  const std::string path_;
  const bool sync_;
  const Log log_;
  bool failing_ = false;  // the last write failed; guarded by mutex_
};

}  // namespace simbackend
