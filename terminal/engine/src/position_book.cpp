/*
 * Keeps the sums and close orders of position details in step with a detail table. Follow reads
 * the rows appended since its last call, and starts over when the trading date changes or the
 * table no longer continues the rows it saw. Changed and Removed apply edits to single rows.
 * Details are grouped by a text key of account, exchange, seat, trade code, trimmed contract and
 * hedge, then by side. Each side holds its lots by entry id, plus one ordered queue of pointers
 * into those lots per close strategy, built when first needed. NextToClose reads the fronts of
 * those queues, and WriteSummarySums turns the sums into a summary row.
 */
#include "position_book.h"

#include <algorithm>
#include <array>
#include <compare>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/row_field.h"
#include "lots.h"
#include "position_rows.h"
#include "transport/field_text.h"

namespace engine {
namespace {

// Separating the parts keeps different splits of the same characters from giving the same key.
constexpr char kKeySeparator = '\x1f';  // no byte of a GBK text
using position_rows::kOrdinaryKind;

// The position of a strategy in this array is the slot of its queue.
constexpr std::array kStrategies{CloseStrategy::kOldestFirst, CloseStrategy::kOrdinaryFirst,
                                 CloseStrategy::kNewestFirst};

// An average of a cost over lots; no lots have no average.
double AverageOver(double cost, long long lots) { return lots == 0 ? 0.0 : cost / static_cast<double>(lots); }

std::size_t SlotOf(CloseStrategy strategy) {
  return static_cast<std::size_t>(std::ranges::find(kStrategies, strategy) - kStrategies.begin());
}

}  // namespace

// One detail as the book holds it: what it adds to its position's sums, and
// what the close strategies order it by.
struct PositionBook::Lot {
  // The detail's entry id; it breaks full ties so that distinct lots never compare equal in a set.
  std::uint32_t id = 0;
  // What Add added to the side's sums; Take subtracts exactly this.
  Sums adds;
  std::string openDate;
  double dealNo = 0.0;  // a decimal number of up to 15 digits, exact in a double
  bool leg = false;     // a leg of a combination position
  // Empty for ordinary lots, so they order before any combination number.
  std::string combinationNo;

  // Where `a` stands against `b` in the strategy's order: less when it is
  // taken first.
  static std::partial_ordering Compare(const Lot& a, const Lot& b, CloseStrategy strategy) {
    switch (strategy) {
      // Ordinary lots come first, by open date then deal number; legs follow, grouped by
      // combination number.
      case CloseStrategy::kOrdinaryFirst: {
        // Legs are not ordered by their open date.
        const auto rank = [](const Lot& lot) {
          return std::tuple(lot.leg, lot.leg ? std::string_view{} : std::string_view(lot.openDate),
                            std::string_view(lot.combinationNo), lot.dealNo);
        };
        return rank(a) <=> rank(b);
      }
      // The later open date comes first; on one date, ordinary lots come before legs.
      case CloseStrategy::kNewestFirst:
        if (const auto byDate = b.openDate <=> a.openDate; byDate != 0) return byDate;
        return std::tie(a.leg, a.combinationNo, a.dealNo) <=> std::tie(b.leg, b.combinationNo, b.dealNo);
      case CloseStrategy::kOldestFirst: break;
    }
    // The earliest open date comes first, then the lowest deal number.
    return std::tie(a.openDate, a.dealNo, a.leg, a.combinationNo) <=>
           std::tie(b.openDate, b.dealNo, b.leg, b.combinationNo);
  }

  // The strategy's order, the earlier detail of the table first on a full
  // tie.
  struct Order {
    CloseStrategy strategy;
    bool operator()(const Lot* a, const Lot* b) const {
      // A partial order because dealNo is a double: an unordered result falls through to the id
      // like a tie.
      const std::partial_ordering order = Compare(*a, *b, strategy);
      if (order < 0) return true;
      if (order > 0) return false;
      return a->id < b->id;
    }
  };
  using Queue = std::set<const Lot*, Order>;
};

// The details of one side of one position.
struct PositionBook::Position {
  std::string side;
  Sums sums;
  // Queues point into these map nodes, which stay in place until the lot is erased.
  std::map<std::uint32_t, Lot> lots;  // by entry id: in table order
  // By strategy, each made when a close first takes it.
  std::array<std::unique_ptr<Lot::Queue>, kStrategies.size()> queues;

  Lot::Queue& QueueOf(CloseStrategy strategy) {
    std::unique_ptr<Lot::Queue>& queue = queues[SlotOf(strategy)];
    // Built from the current lots on first use; Add and Take keep a built queue current
    // afterwards.
    if (!queue) queue = MakeQueue(Lot::Order{strategy});
    return *queue;
  }

 private:
  // A queue is made while a fill or a download waits, so the lots go in with
  // the place after the previous one as the hint: no search while the table
  // holds them in runs of the strategy's order (details opened one after
  // another are held oldest first), a search only where a run ends.
  std::unique_ptr<Lot::Queue> MakeQueue(Lot::Order order) const {
    auto queue = std::make_unique<Lot::Queue>(order);
    auto hint = queue->end();
    // Each insert is hinted just after the lot inserted before it; for example, lots held in the
    // strategy's order are each placed without a search.
    for (const auto& [id, lot] : lots) hint = std::next(queue->insert(hint, &lot));
    return queue;
  }
};

// The sides of one account, exchange, seat, trade code, contract and hedge.
struct PositionBook::Positions {
  std::string exchangeCode;
  std::vector<std::unique_ptr<Position>> bySide;

  // A linear search over the few sides a position has.
  Position* SideOf(std::string_view side) const {
    const auto found = std::ranges::find_if(bySide, [&](const auto& position) { return position->side == side; });
    return found == bySide.end() ? nullptr : found->get();
  }
};

// strategiesOf_ names the strategies of an exchange whose queues MakeCloseOrders builds ahead of
// time.
PositionBook::PositionBook(StrategiesOf strategiesOf) : strategiesOf_(std::move(strategiesOf)) {}
PositionBook::~PositionBook() = default;

// Costs are kept in whole units at kMaxPriceDecimals and margin in cents, so adding and taking
// lots stays exact; lots opened on the trading date count as today's.
PositionBook::Sums PositionBook::SumsOfDetail(const PositionDetailRow& detail, std::string_view tradingDate) {
  const int lots = ReadInt(detail.szPositionVolume);
  return {.lots = lots,
          .todayLots = Text(detail.szOpenDate) == tradingDate ? lots : 0,
          .openCost = WholeUnits(lots * ReadNumber(detail.szOpenPrice), kMaxPriceDecimals),
          .positionCost = WholeUnits(lots * ReadNumber(detail.szPositionPrice), kMaxPriceDecimals),
          .margin = MoneyCents(ReadNumber(detail.szEngrossCautionMoney))};
}

// A sign of -1 takes out what a sign of 1 added.
void PositionBook::Sums::Add(const Sums& adds, int sign) {
  lots += sign * adds.lots;
  todayLots += sign * adds.todayLots;
  openCost += sign * adds.openCost;
  positionCost += sign * adds.positionCost;
  margin += sign * adds.margin;
}

void PositionBook::Follow(const EngineTable& details, std::string_view tradingDate) {
  const EngineTable& entries = details;
  const std::uint32_t count = entries.GetCount();
  // In step when the date is unchanged, the table has not shrunk, and the last row seen still has
  // the id it had; for example, with 8 rows seen and 10 held, rows 8 and 9 are read.
  const bool inStep =
      tradingDate == tradingDate_ && count >= seen_ && (seen_ == 0 || entries.GetId(seen_ - 1) == lastSeenId_);
  if (!inStep) {
    Forget();
    tradingDate_ = tradingDate;
  }
  for (; seen_ < count; ++seen_) {
    lastSeenId_ = *entries.GetId(seen_);
    // A row that does not decode is still counted as seen.
    if (const std::optional<PositionDetailRow> row = RowFromBytes<PositionDetailRow>(entries.GetValue(seen_))) {
      Add(*row, lastSeenId_);
    }
  }
  // After a fresh read, the queues of every side are built in one pass rather than on the first
  // close.
  if (readAfresh_) {
    readAfresh_ = false;
    MakeCloseOrders();
  }
}

void PositionBook::MakeCloseOrders() {
  for (const auto& [key, positions] : positions_) {
    const std::array strategies = strategiesOf_(positions->exchangeCode);
    for (const std::unique_ptr<Position>& position : positions->bySide) {
      for (const CloseStrategy strategy : strategies) position->QueueOf(strategy);
    }
  }
}

// A position or side that is not held gives zero sums.
PositionBook::Sums PositionBook::SumsOf(const PositionKey& position) const {
  const Positions* positions =
      FindPositions(position.account, position.exchangeCode, position.seatCode, position.tradeCode,
                    transport::TrimBlanks(position.contractCode), position.hedge);
  const Position* side = positions == nullptr ? nullptr : positions->SideOf(position.buySell);
  return side == nullptr ? Sums{} : side->sums;
}

std::optional<std::uint32_t> PositionBook::NextToClose(const ClosingTrade& trade, CloseStrategy strategy) {
  const Positions* positions = FindPositions(trade.account, trade.exchangeCode, trade.seatCode, trade.tradeCode,
                                             transport::TrimBlanks(trade.contractCode), trade.hedge);
  if (positions == nullptr) return std::nullopt;
  const Lot::Order order{strategy};
  const Lot* next = nullptr;
  for (const std::unique_ptr<Position>& position : positions->bySide) {
    if (position->side == trade.buySell) continue;
    // Every held side has at least one lot, because Take drops a side once its last lot goes, so
    // the front is a lot.
    const Lot* first = *position->QueueOf(strategy).begin();
    // The earliest front over all sides other than the trade's own wins under the same order.
    if (next == nullptr || order(first, next)) next = first;
  }
  if (next == nullptr) return std::nullopt;
  return next->id;
}

// The lot is taken out and added back under the same id, so a change of key or side moves it.
void PositionBook::Changed(const PositionDetailRow& before, const PositionDetailRow& after, std::uint32_t id) {
  Take(before, id);
  Add(after, id);
}

void PositionBook::Removed(const EngineTable& details, const PositionDetailRow& removed, std::uint32_t id) {
  Take(removed, id);
  // The table holds one row fewer, so the count of rows seen steps back and the last seen id
  // becomes that of the new last seen row, which keeps Follow in step.
  if (seen_ == 0) return;
  --seen_;
  lastSeenId_ = seen_ == 0 ? 0 : details.GetId(seen_ - 1).value_or(0);
}

void PositionBook::Forget() {
  positions_.clear();
  seen_ = 0;
  lastSeenId_ = 0;
  // Makes the next Follow build the close orders of everything it reads.
  readAfresh_ = true;
}

void PositionBook::Add(const PositionDetailRow& row, std::uint32_t id) {
  Positions* positions =
      FindPositions(Text(row.szTradeAccount), Text(row.szExchangeCode), Text(row.szSeatCode), Text(row.szMapCode),
                    transport::TrimBlanks(Text(row.szContractCode)), Text(row.szFlagSH));
  if (positions == nullptr) {
    // lookup_ still holds the key that FindPositions just built, so no KeyOf call may come in
    // between.
    positions = positions_.emplace(lookup_, std::make_unique<Positions>()).first->second.get();
    positions->exchangeCode = Text(row.szExchangeCode);
  }
  Position* position = positions->SideOf(Text(row.szFlagBS));
  if (position == nullptr) {
    position = positions->bySide.emplace_back(std::make_unique<Position>()).get();
    position->side = Text(row.szFlagBS);
  }
  const bool leg = Text(row.szPosKind) != kOrdinaryKind;
  // A lot with an id already present is overwritten in place.
  Lot& lot = position->lots[id];
  lot = {.id = id,
         .adds = SumsOfDetail(row, tradingDate_),
         .openDate = std::string(Text(row.szOpenDate)),
         .dealNo = ReadNumber(row.szDealNo),
         .leg = leg,
         .combinationNo = leg ? std::string(Text(row.szCombinationNo)) : std::string()};
  position->sums.Add(lot.adds);
  // Only queues already built take the lot; the others pick it up from lots when they are built.
  for (const std::unique_ptr<Lot::Queue>& queue : position->queues) {
    if (queue) queue->insert(&lot);
  }
}

void PositionBook::Take(const PositionDetailRow& row, std::uint32_t id) {
  const auto positions = positions_.find(std::string_view(
      KeyOf(Text(row.szTradeAccount), Text(row.szExchangeCode), Text(row.szSeatCode), Text(row.szMapCode),
            transport::TrimBlanks(Text(row.szContractCode)), Text(row.szFlagSH))));
  // A key, side or id that is not held changes nothing.
  if (positions == positions_.end()) return;
  Position* position = positions->second->SideOf(Text(row.szFlagBS));
  if (position == nullptr) return;
  const auto lot = position->lots.find(id);
  if (lot == position->lots.end()) return;
  // Subtracts the sums stored at Add, not sums worked out again from this row, so the totals
  // return exactly to what they were.
  position->sums.Add(lot->second.adds, -1);
  for (const std::unique_ptr<Lot::Queue>& queue : position->queues) {
    // Taken out of the queues before the map node, because the queues point into it.
    if (queue) queue->erase(&lot->second);
  }
  position->lots.erase(lot);
  if (!position->lots.empty()) return;
  // An emptied side is dropped, and then the position if it has no sides left.
  std::erase_if(positions->second->bySide, [&](const auto& side) { return side.get() == position; });
  if (positions->second->bySide.empty()) positions_.erase(positions);
}

const std::string& PositionBook::KeyOf(std::string_view account, std::string_view exchangeCode,
                                       std::string_view seatCode, std::string_view tradeCode,
                                       std::string_view contractCode, std::string_view hedge) const {
  // Builds the key in the mutable lookup_ buffer; the returned reference holds only until the next
  // KeyOf.
  lookup_.clear();
  for (const std::string_view part : {account, exchangeCode, seatCode, tradeCode, contractCode, hedge}) {
    lookup_.append(part).push_back(kKeySeparator);
  }
  return lookup_;
}

PositionBook::Positions* PositionBook::FindPositions(std::string_view account, std::string_view exchangeCode,
                                                     std::string_view seatCode, std::string_view tradeCode,
                                                     std::string_view contractCode, std::string_view hedge) const {
  const auto found =
      positions_.find(std::string_view(KeyOf(account, exchangeCode, seatCode, tradeCode, contractCode, hedge)));
  return found == positions_.end() ? nullptr : found->second.get();
}

void WriteSummarySums(PositionSummaryRow& row, const PositionBook::Sums& sums, int priceDecimals) {
  const double openCost = UnitsValue(sums.openCost, kMaxPriceDecimals);
  const double positionCost = UnitsValue(sums.positionCost, kMaxPriceDecimals);
  SetInt(row.szPositionVolume, SaturateLots(sums.lots));
  SetInt(row.szTodayVolume, SaturateLots(sums.todayLots));
  // The average is the cost over the lots, and no lots give 0; for example, a position cost of
  // 12001.5 over 3 lots gives 4000.5.
  SetPrice(row.szPositionPrice, AverageOver(positionCost, sums.lots), priceDecimals);
  SetPrice(row.szOpenPrice, AverageOver(openCost, sums.lots), priceDecimals);
  SetMoney(row.szEngrossCautionMoney, CentsAmount(sums.margin));
  SetPrice(row.szOpenCost, openCost, priceDecimals);
  SetPrice(row.szPositionCost, positionCost, priceDecimals);
}

}  // namespace engine
