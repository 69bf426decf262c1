// The back end's day on disk: an append-only journal in its data folder of
// every change to the accounts' day (orders, trades, cancels, applications,
// standing orders, deposits, password changes, logins), so that a back end
// stopped or killed at any moment and started again answers as before and
// never gives a number out twice.
//
// Each change set is one line of records, written before the answer or push
// that tells of it goes out (and, when asked, synced to the disk), and
// replayed whole or not at all. A line ends with a checksum of itself. A
// last line without its line break was cut by a kill within its write,
// before anything told of it: it is skipped with a message and cut off the
// file. Any other line that does not read was damaged after it was told:
// the journal no longer holds together. So is a line that reads but would
// take the day back to an earlier state (an older line written again):
// whatever its checksum says, it is no change of the day. Open then marks
// its place among the records (kDamagedLine) with what its bytes seem to
// hold, so that each keeper can make its day safe (see the keepers), and
// the caller sets the file aside and goes on in a fresh one that holds the
// day as replayed.
//
// One file a trading day, "day-YYYYMMDD.journal"; without it the day starts
// afresh from the data folder. It is read only when it is a regular file of
// at most kMaxBytes, which it never grows past.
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

// The kind of the record that Open puts where a line could not be read:
// the line's length in bytes, then for each record that its bytes seem to
// hold the record's kind and first field as far as they read, each empty
// where it does not (and a kind left empty where the line seems to hold
// more than one line's records). No line holds a record of this kind.
inline constexpr const char* kDamagedLine = "#damaged";

// The record of the line that closes the trading day (Close): the journal's
// last. No keeper reads it.
inline constexpr const char* kDayClosed = "#closed";

class DayJournal;

// Replays each record with `replay`, which tells whether it fit what it
// keeps (another keeper's record fits); `log` hears how many of `what` did
// not and were skipped.
void ReplayRecords(const std::vector<JournalRecord>& records, const std::function<bool(const JournalRecord&)>& replay,
                   const std::function<void(const std::string&)>& log, const std::string& what);

class DayJournal {
 public:
  using Log = std::function<void(const std::string&)>;

  // Opens, or creates, the journal of `tradingDay` in `folder`, reading it
  // a line at a time: `takes` is shown the change set of each sound line,
  // and of each damaged one its mark (a change set of one kDamagedLine
  // record), oldest first. It takes out (or leaves empty, for their storage
  // to serve the next line) the records it keeps as it reads (a keeper that
  // replays as it reads, one that keeps only the latest of a kind), or
  // refuses a sound line whole when it would take the day back to an
  // earlier state: the line is then damaged, and its mark shown instead. A
  // line that the day cannot start with (it names what the data no longer
  // holds) it refuses with why in `refusal`: the journal is then not opened.
  // `records` receives what is left of each change set, and `log` a line
  // for each line skipped or damaged. `sync`: every change set reaches the
  // disk before Append returns, not only the system. Null, with the reason
  // in `error`, when the file cannot be opened or read, is no regular file,
  // is too large or holds a line that the day cannot start with.
  using Take = std::function<bool(std::vector<JournalRecord>& changeSet, std::string& refusal)>;
  static std::unique_ptr<DayJournal> Open(const std::string& folder, const std::string& tradingDay, bool sync,
                                          const Log& log, const Take& takes, std::vector<JournalRecord>& records,
                                          std::string& error);
  ~DayJournal();
  DayJournal(const DayJournal&) = delete;
  DayJournal& operator=(const DayJournal&) = delete;

  // Appends the records as one change set; nothing for none. False when
  // the line could not be written (or synced), would make the journal
  // larger than kMaxBytes, or the file is no longer the journal of its
  // folder (removed, moved, or its folder moved: a back end started on the
  // folder would not replay it): nothing of it stays in the file, and the
  // failure counts on the calling thread (FailuresOnThisThread) and is
  // logged, with why, when the one before it was written. Thread-safe.
  bool Append(const std::vector<JournalRecord>& records);
  // Refuses every change from now on, saying `why`: the back end is ending
  // after a failure, and its journal keeps the day as last told.
  void Seal(const std::string& why);
  // How many change sets any journal could not write for the calling thread
  // since it started: a caller that compares the count before and after a
  // request knows whether all of the request's changes were kept.
  static std::uint64_t FailuresOnThisThread();

  // How many lines Open found damaged (a cut last line not counted).
  std::size_t DamagedLines() const { return damagedLines_; }

  // Keeps the file aside under a name that says it is damaged and goes on
  // in a fresh one that begins with `carried`: the day as the keepers
  // replayed it, in lines of at most kCarriedPerLine records, so that no
  // line of a long day is read whole into memory at a start. A kill at any
  // moment leaves the journal whole, old or fresh. False, with the reason in
  // `error`, when it cannot: the journal is still the old file, and the
  // caller must not go on with it.
  bool SetAside(const std::vector<JournalRecord>& carried, std::string& error);
  // As SetAside, for a sound journal that an earlier back end wrote in a
  // form it no longer writes (contracts by their place in the list, the
  // market's prices among the changes): the old file is kept as ".old".
  bool Rewrite(const std::vector<JournalRecord>& carried, std::string& error);

  // The largest journal: a busy day takes a few MiB.
  static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
  static constexpr std::size_t kCarriedPerLine = 1000;

  // Closes the trading day: the journal's last line, written and synced
  // whatever `sync` said, says so, and a back end started on the folder
  // begins a new day. Called once nothing changes the day any more; every
  // change after it is refused. False, with the reason in `error`, when the
  // line cannot be written: the day then goes on.
  bool Close(std::string& error);
  // Whether the journal of the day in `folder` ends with the line that
  // closes it.
  static bool IsClosed(const std::string& folder, const std::string& tradingDay);

  static std::string FileName(const std::string& tradingDay);
  // The trading day that a journal's file name gives, unchecked; "" for a
  // name that is no journal's.
  static std::string DayOf(std::string_view fileName);

  // The line of a change set, its line break included, and back (into the
  // records there, whose storage it reuses); false, with no records, for a
  // line that is not one whole and sound (cut, damaged or empty).
  static std::string EncodeLine(const std::vector<JournalRecord>& records);
  static bool DecodeLine(std::string_view line, std::vector<JournalRecord>& records);

 private:
  DayJournal(int descriptor, std::string path, bool sync, Log log);
  // Goes on in a fresh journal that begins with `carried`; the old file is
  // kept under its name with `asideSuffix`.
  bool BeginAfresh(const std::vector<JournalRecord>& carried, const std::string& asideSuffix, std::string& error);
  // Writes the line at the end of the file: why it could not, or "".
  // Nothing of a line that fails stays in the file.
  std::string WriteLine(std::string_view line, bool sync);
  // Why the file written is no longer the journal that the folder holds
  // (the same device and inode, still linked); "" while it is.
  std::string Misplaced() const;

  std::mutex mutex_;  // guards the writes to descriptor_, size_ and failing_
  int descriptor_;
  std::size_t size_ = 0;
  std::size_t damagedLines_ = 0;
  const std::string path_;
  const bool sync_;
  const Log log_;
  bool failing_ = false;  // the last change failed, and none was taken since
  std::string sealed_;    // why no change is written any more; "" while they are
};

}  // namespace simbackend
