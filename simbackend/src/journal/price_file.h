// The market's prices beside the day's journal, in "day-YYYYMMDD.prices":
// the quote of every contract and the level of every index as the latest
// market step left them, so that a back end started again goes on from
// them and values the accounts as before. Written whole at every step, as a
// new file renamed over the old, and never synced: a kill loses nothing
// written, a crash of the system at most where the prices resume. It keeps
// the size of the market however long the day runs, and takes nothing of
// the journal's bound, which the day's changes need. Its one writer is the
// back end that holds the day's journal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "floor/market.h"
#include "journal/kept_records.h"

namespace simbackend {

class PriceFile {
 public:
  using Log = std::function<void(const std::string&)>;

  PriceFile(const std::string& folder, const std::string& tradingDay, const ContractNames& names, Log log);

  // Takes the prices the file holds over those of `quotes` (by contract) and
  // `indexes` (by futures variety). A line that does not read, or names a
  // contract or variety no longer listed, is left out, and the log says how
  // many were; a file that is no regular file or larger than kMaxBytes is
  // not read, and the log says so. Nothing for no file.
  void Read(std::map<std::size_t, Quote>& quotes, std::map<std::size_t, std::int64_t>& indexes) const;

  // Writes the prices of every contract and index. A failure is logged
  // once, with why, and so is the next write that works. Thread-safe; the
  // caller keeps the writes in the order of the steps they come from.
  void Write(const MarketPrices& prices);

  static std::string FileName(const std::string& tradingDay);
  // Far above any market's: a line takes about 80 bytes.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

 private:
  const std::string path_;
  const ContractNames& names_;
  const Log log_;
  std::mutex mutex_;      // guards the file's writes and failing_
  bool failing_ = false;  // the last write failed
};

}  // namespace simbackend
