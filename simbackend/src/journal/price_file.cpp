/*
 * Keeps the market's prices in a file beside the day's journal, as lines the journal's own encoder
 * writes. Write turns each contract's quote, then each variety's index level, into one-record
 * lines and puts the whole text in place of the old file. Read splits the file back into lines and
 * hands each to TakeQuote or TakeIndex. failing_ is shared with Write only, under the mutex, so
 * that a run of failed writes is logged once.
 */
#include "journal/price_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "journal/day_journal.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"

namespace simbackend {

PriceFile::PriceFile(const std::string& folder, const std::string& tradingDay, const ContractNames& names, Log log)
    : path_(folder + "/" + FileName(tradingDay)), names_(names), log_(std::move(log)) {}

std::string PriceFile::FileName(const std::string& tradingDay) { return "day-" + tradingDay + ".prices"; }

void PriceFile::Read(std::map<std::size_t, Quote>& quotes, std::map<std::size_t, std::int64_t>& indexes) const {
  const platform::WholeFile file = platform::ReadWholeFile(path_, kMaxBytes);
  // No file is not a fault: the maps keep what the caller put in them, and nothing is logged.
  if (file.fault == platform::FileFault::kMissing) return;
  if (!file.Read()) {
    if (log_)
      log_("simbackend: the prices " + path_ + " are not read: the file is no regular file, unreadable or too large");
    return;
  }
  std::size_t left = 0;
  std::vector<JournalRecord> records;
  std::string_view bytes = file.bytes;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // Each line keeps its newline, and the last may lack one: "a\nb" gives "a\n", then "b".
    const std::string_view line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    bytes.remove_prefix(line.size());
    // A line is taken only when it decodes to exactly one record whose kind is quote or index and
    // whose take succeeds; any other kind counts as left out.
    const bool taken = DayJournal::DecodeLine(line, records) && records.size() == 1 &&
                       ((records[0][0] == kQuoteRecord && TakeQuote(records[0], names_, quotes)) ||
                        (records[0][0] == kIndexRecord && TakeIndex(records[0], names_, indexes)));
    if (!taken) ++left;
  }
  if (left > 0 && log_)
    log_("simbackend: " + std::to_string(left) + " lines of the prices " + path_ +
         " do not read or name what is no longer listed, left out");
}

void PriceFile::Write(const MarketPrices& prices) {
  std::string bytes;
  for (std::size_t contract = 0; contract < prices.quotes.size(); ++contract)
    bytes += DayJournal::EncodeLine({QuoteRecord(names_, contract, prices.quotes[contract])});
  for (const IndexLevel& index : prices.indexes) bytes += DayJournal::EncodeLine({IndexRecord(names_, index)});
  // The text is built before the lock, so the lock covers only the file and failing_.
  std::lock_guard lock(mutex_);
  // Unsynced: the file is written at every market step.
  if (platform::WriteFileAtomically(path_, bytes, platform::FileSync::kToSystem)) {
    // std::exchange gives the old flag: only the first write that works after a failure is logged,
    // as is only the first failure.
    if (std::exchange(failing_, false) && log_) log_("simbackend: the prices are written again");
  } else if (!std::exchange(failing_, true) && log_) {
    log_("simbackend: cannot write the prices " + path_ + ": " + std::strerror(errno) +
         "; the day's changes are kept all the same, a restart resumes the market where the prices last were");
  }
}

}  // namespace simbackend
