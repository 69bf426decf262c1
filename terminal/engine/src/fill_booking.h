// The booking of a pushed fill (15005), under the engine lock, once the
// trade push has found its order: whether the engine holds the fill already,
// whether it fits its order, the order advanced by the lots it filled, its
// positions and fund row (PositionFills), and its trade appended. Keeps the
// day's trades by fill number and their lots by order beside the trade
// table. Every change is told to the GUI at once; nothing here asks the back
// end or the quote table. Used under the engine lock, which every caller
// holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "booked_lots.h"
#include "engine/account_sums.h"
#include "engine/answer_fields.h"
#include "engine/change_sink.h"
#include "engine/engine_lock.h"
#include "engine/engine_table.h"
#include "engine/reference_rows.h"
#include "engine/table_catalogue.h"
#include "engine/trading_rows.h"
#include "position_fills.h"
#include "row_index.h"

namespace engine {

// The order a fill belongs to: a row of the special orders or the orders.
struct FillOrder {
  Table table;
  std::uint32_t index;
};

class FillBooking {
 public:
  // What it works on besides the positions, each the engine's own.
  struct Parts {
    EngineTable& orders;
    EngineTable& specialOrders;
    EngineTable& trades;
    ChangeSink& changes;
    const EngineLock& lock;
  };
  FillBooking(const Parts& parts, const PositionFills::Parts& positions);

  // Whether the trades hold the fill already: the same account, exchange,
  // fill number and side. A fill without a number cannot be told from
  // another.
  bool IsBooked(const TradeRow& fill);
  // Why the fill cannot be booked: no order of it is known, or it does not
  // fit its ordinary order (another contract, side or open/close code, more
  // lots than the order has by its own numbers or, unless `booked` already,
  // with the order's fills booked before it). Nothing when it can.
  std::optional<std::string> MisfitOf(const std::optional<FillOrder>& order, const TradeRow& fill,
                                      const LineFields& line, bool booked);
  // Advances the order at `index` by the pushed fill `line` when the fill
  // leaves fewer of its lots open, scaling its frozen amounts to the lots
  // still open, and returns what the fill frees of them (its margin on the
  // order's side).
  FrozenSums AdvanceOrder(std::uint32_t index, const LineFields& line);
  // The same for the special order at `index` of the order kind `kind`: its
  // legs' freed margin and fee, each leg's margin on the side of the leg.
  FrozenSums AdvanceSpecialOrder(std::uint32_t index, const LineFields& line, const OrderKindRow& kind);
  // What the fill does to the positions and the fund row.
  PositionFills& Positions() { return positions_; }
  // Appends the fill's trade row; a row the table cannot take is lost, and
  // the GUI is told of none.
  void AppendTrade(const TradeRow& trade);

  // The indexes beside the tables walk them afresh, for tables emptied or
  // replaced; or are brought up to them now, so that the first push after a
  // download finds them made.
  void Forget();
  void Rebuild();

 private:
  // The lots of the day's trades of the order's account and exchange whose
  // order number SameOrderNo calls the same as the order's.
  long long LotsBookedTo(const OrderRow& order);
  // Every use holds the engine lock (checked where assertions are on).
  void CheckLocked() const;

  Parts parts_;
  PositionFills positions_;
  // The day's trades by fill number, and their lots by order.
  RowIndex tradeIndex_;
  BookedLots lotsBooked_;
};

}  // namespace engine
