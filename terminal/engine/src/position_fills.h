// What a pushed fill books into the positions: an opening fill adds its
// position detail and grows or makes its summary row; a closing fill, once
// the close strategy has taken its lots out of the details, shrinks its
// summary row and rebuilds the rows of the combination legs the close broke
// up. Each books into the account's fund row once, keeps the contracts to
// price in step and tells the GUI at once; none asks the back end or the
// quote table. Finds the summary rows through the fund book, which writes
// them. Used under the engine lock, which every caller holds.
#pragma once

#include <optional>
#include <string>

#include "contract_index.h"
#include "engine/account_sums.h"
#include "engine/change_sink.h"
#include "engine/engine_lock.h"
#include "engine/engine_table.h"
#include "engine/position_changes.h"
#include "engine/trading_rows.h"
#include "fund_book.h"
#include "position_book.h"
#include "priced_contracts.h"

namespace engine {

class PositionFills {
 public:
  // What it works on, each the engine's own.
  struct Parts {
    EngineTable& details;
    EngineTable& summary;
    // The book of the current details, and the log-in's trading date, which
    // tells it the lots opened today.
    PositionBook& book;
    const std::string& tradingDate;
    ContractIndex& contracts;
    PricedContracts& prices;
    FundBook& funds;
    ChangeSink& changes;
    const EngineLock& lock;
  };
  explicit PositionFills(const Parts& parts);

  // An opening fill: its detail, its summary row valued at its last price,
  // its margin, fee and premium and what it frees of its order in the fund
  // row, and its contract listed to price.
  void BookOpening(const OpeningFill& fill);
  // A closing fill after the close strategy took its lots out of the
  // details, with the summary rows of the combination legs the close broke
  // up (`legs`) rebuilt and their margins moved in the same write of the
  // fund row.
  void BookClosing(const ClosingFill& fill, const LegList& legs);
  // The current details of one summary row summed into a fresh row; all zero
  // when they hold no lots. Changes nothing.
  PositionSummaryRow SummaryOf(const PositionKey& position);

 private:
  // The closing fill's summary row shrunk, or removed once no lot is left,
  // and what the close did to its position; nothing when the position has no
  // row. The fund row is left to the caller.
  std::optional<ClosedPosition> ShrinkSummary(const ClosingFill& fill);
  // Rebuilds a summary row whose details' margins changed, keeping its price
  // and profits, and returns the margin the row freed (negative when it
  // holds more), on its side, for the caller's fund row; nothing when no row
  // with lots was rebuilt.
  std::optional<MarginSums> RebuildSummaryMargin(const PositionKey& position);
  // The book brought up to the current details.
  PositionBook& FollowedBook();
  void RaiseSummaryChange(char operation, int rowCount, std::uint32_t index, const PositionSummaryRow& row);
  // Every use holds the engine lock (checked where assertions are on).
  void CheckLocked() const;

  Parts parts_;
};

}  // namespace engine
