// The owner of the fund rows: the one way each account's row is found,
// changed, stored and told to the GUI, and what the funds take from the
// positions. Beside the fund and position-summary tables it keeps where each
// account's fund row is; where each position's summary row is, by its
// entry id, so that a fill finds its row, or finds it has none, without a
// walk at any size of the summary; the value of each account's positions
// that its funds take (the floating profit, the option market value and the
// option floating margin, summed over its summary rows) in whole cents, so
// that a fill changes an account's funds without a walk over its positions;
// and how many summary rows hold each contract, which keeps its price
// followed.
//
// The summary table stays the truth. The sums take in the rows appended
// since they last looked, and sum the table afresh when rows were removed or
// moved behind their back, or the table was emptied or replaced. Every row
// the engine writes in place or removes goes through RewriteSummary or
// RemoveSummary, which take out the row's old contribution and add its new
// one and keep the rows' places. Used under the engine lock, which every
// caller holds, like the tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/account_sums.h"
#include "engine/change_sink.h"
#include "engine/engine_lock.h"
#include "engine/engine_table.h"
#include "engine/position_changes.h"
#include "engine/string_map.h"
#include "engine/trading_rows.h"
#include "fund_balances.h"
#include "keyed_ids.h"
#include "keyed_rows.h"
#include "seen_rows.h"

namespace engine {

class FundBook {
 public:
  // A change of one fund row's money.
  using Edit = std::function<void(fund_balances::FundMoney& fund)>;

  // Over the engine's fund and position-summary tables, used under `lock`;
  // the records of the fund rows it changes go to `changes`.
  FundBook(EngineTable& funds, EngineTable& summary, ChangeSink& changes, const EngineLock& lock);

  // --- The fund rows once loaded: each change finds the account's first
  // fund row, changes its money in cents, takes its risk degrees from its
  // own figures, stores it and raises its one 'u' record.
  //
  // False, with nothing changed, when the account has no fund row.
  bool Change(std::string_view account, const Edit& edit, bool deliverAtOnce);
  // Every fund row, in table order.
  void ChangeEach(const Edit& edit, bool deliverAtOnce);
  // Every fund row as a download rebuilds them: stored without a record,
  // since the download's reload tells the GUI.
  void RebuildEach(const Edit& edit);
  // A copy of the account's first fund row.
  std::optional<FundRow> Of(std::string_view account);
  // Books into `fund` the value of its account's positions as the summary
  // holds them now (fund_balances::Revalue).
  void Revalue(fund_balances::FundMoney& fund);
  // Whether a floating profit adds to the available funds (a floating loss
  // always takes from them); set by the download, read without the lock.
  bool FloatingProfitCounts() const { return floatingProfitCounts_.load(); }
  void SetFloatingProfitCounts(bool counts) { floatingProfitCounts_.store(counts); }

  // --- The positions as the funds take them.
  //
  // The value of the account's positions as the summary holds them now.
  OptionValueSums ValuesOf(std::string_view account);
  // Whether a summary row holds the exchange's contract.
  bool Holds(std::string_view exchangeCode, std::string_view contractCode);
  // The index of the position's summary row; nothing when the summary holds
  // none.
  std::optional<std::uint32_t> FindSummary(const PositionKey& position);

  // The engine's writes of the summary: `row` over row `index`, `row`
  // appended (false when the table cannot grow), row `index` removed.
  void RewriteSummary(std::uint32_t index, const PositionSummaryRow& row);
  bool AppendSummary(const PositionSummaryRow& row);
  void RemoveSummary(std::uint32_t index);

  // Every account's values summed afresh from the summary and kept from now
  // on; false when the sums kept up to now were not the same to the cent.
  bool Resum();

  // The next use reads both tables afresh.
  void Forget();
  // The sums and the summary rows' places brought up to the summary now, so
  // that the first fill after a download finds them made.
  void Follow();

 private:
  // One row's contribution, or an account's sum, in cents.
  struct Cents {
    std::int64_t floatingProfit = 0;
    std::int64_t marketValue = 0;
    std::int64_t sellersFloatingMargin = 0;

    void Add(const Cents& other, int sign);
    bool operator==(const Cents&) const = default;
  };
  // What the summary's rows add up to: the values by account, the rows by
  // exchange and contract.
  struct Totals {
    StringMap<Cents> values;
    StringMap<std::int64_t> contractRows;
  };

  // The index of the account's first fund row.
  std::optional<std::uint32_t> FindFund(std::string_view account);
  void ChangeAt(std::uint32_t index, const Edit& edit, bool deliverAtOnce);
  // The fund row at `index` changed by `edit` and stored.
  std::optional<FundRow> Store(std::uint32_t index, const Edit& edit);

  static Cents CentsOf(std::span<const std::uint8_t> row);
  // What a row written over another of the same holder changes.
  static Cents ChangeOf(std::span<const std::uint8_t> held, std::span<const std::uint8_t> written);
  // The exchange and contract of a row, in `contractKey_`.
  const std::string& ContractKeyOf(std::string_view exchangeCode, std::string_view contractCode);
  const std::string& ContractKeyOf(std::span<const std::uint8_t> row);
  // Adds (sign 1) or takes out (-1) what one row adds to the totals.
  void Count(Totals& totals, std::span<const std::uint8_t> row, int sign);
  Totals SumAfresh();
  // Brings the totals up to the summary.
  void FollowSums();
  // Every use holds the engine lock (checked where assertions are on).
  void CheckLocked() const;

  EngineTable& funds_;
  EngineTable& summary_;
  ChangeSink& changes_;
  [[maybe_unused]] const EngineLock& lock_;  // for the check of its holder
  std::atomic<bool> floatingProfitCounts_{false};
  KeyedRows fundRows_;
  // The summary rows by position, through their entry ids.
  KeyedIds summaryRows_;
  std::string summaryKey_;  // the key being looked up
  SeenRows seen_;
  Totals totals_;
  std::string contractKey_;
};

}  // namespace engine
