// The trading floor of the simulated exchanges: takes the accounts' orders,
// fills them against the market's quotes, cancels them, and takes option
// exercise and abandon applications. It keeps the day's business
// (day_business.h), from which every answer about an account is computed,
// and pushes each change to the account's connections as the terminal reads
// it (order_lines.h).
//
// An order lives so: entered ("n", as the answer to its request says), taken
// by the exchange ("a", pushed once the answer went out), then filled at
// once or as the market moves ("p", "c"; a state push and a trade push for
// each fill), cancelled on request ("d", or "b" after fills), or, when it
// may not wait, its rest cancelled by the exchange at once. A stop or
// take-profit order is taken waiting for its trigger ("t") and is taken
// into the market ("a") once the last price reaches it. Each state change
// raises the order's state sequence by one.
//
// A special order fills both its legs at once, each at the best price of
// its other side, when their difference crosses its price; its fills push
// the trades of both legs, then its state (15009).
//
// Profit/loss and condition orders stand at the floor (standing_orders.h)
// and enter orders of their own ("N", "G") when the market meets them,
// with a state push (15003) before the order's pushes. A condition order
// may ask the customer first, and asks what to do when its order is
// refused; it goes on once the answer came.
//
// The market moves every contract at each step, whether or not a
// connection follows it, and every working order meets it then: those of
// the data folder as those entered since the back end started.
//
// Thread-safe: one lock guards the business. The pushes of orders taken,
// filled and cancelled by the exchange go out under it, so that an order's
// pushes leave in the order of its changes; the push of a change that a
// request made (a cancel, an application) follows the request's answer.
//
// Each operation is one change of the day, kept in the journal (when one
// keeps the day) before anything tells of it. A change the journal cannot
// take is undone whole: no push goes out, and an operation that answers
// refuses with kNotKept.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "answers/error_codes.h"
#include "floor/account_book.h"
#include "floor/account_day.h"
#include "floor/quote_feed.h"
#include "floor/standing_orders.h"
#include "journal/day_business.h"
#include "journal/day_journal.h"
#include "journal/kept_day.h"
#include "journal/kept_records.h"
#include "simbackend/account_view.h"
#include "simbackend/backend_data.h"
#include "simbackend/fill_behaviour.h"

namespace simbackend {

class TradingFloor {
 public:
  // Sends lines as one push to every connection of the customer.
  using PushSink = std::function<void(const std::string& customer, const std::vector<std::string>& lines)>;

  // The floor keeps the business of `tradingDay` ("YYYYMMDD"): the one day
  // that every answer and push names (trading_day.h).
  TradingFloor(const BackendData& data, std::string tradingDay, QuoteFeed& quotes, const AccountBook& accounts,
               FillBehaviour fills, PushSink push);
  ~TradingFloor();

  // Whether the change set of a line of the journal takes no order, trade,
  // application or standing order back to an earlier state than the lines
  // before it left: an order's state sequence only goes forward, a trade
  // never changes, a standing order that ended never stands again, and
  // none becomes another. Whatever its checksum says, a line that does is
  // no change of the day.
  bool TakesNothingBack(const std::vector<JournalRecord>& changeSet) const;
  // Replays the journal over the day of the data folder as DayJournal::Open
  // reads it, a change set at a time, once TakesNothingBack said it may:
  // the orders, trades, applications and standing orders at their places,
  // the numbers given out, the order requests counted; a record that does
  // not fit is skipped. The floor's records of `changeSet` are taken (left
  // empty); the marks of damaged lines stay for the other keepers. False,
  // with why in `refusal`, for a record that names a contract the data no
  // longer lists: the day cannot start without what it holds, and is never
  // replayed onto another contract.
  bool ReplayChangeSet(std::vector<JournalRecord>& changeSet, std::string& refusal);
  // Whether a record replayed named a contract by its place in the list, as
  // journals written before contracts were named do: such a day is right
  // only over the list it was written with. Before EndReplay.
  bool NamesContractsByPlace() const;
  // Ends the replay, with a line to `log` for the records skipped. Where a
  // line could not be read, nothing goes back to a state that a later one
  // left (see the README): what the other lines hold stands without the
  // places lost; every order, standing order and application that the lost
  // line may have changed and that still works is cancelled (it may have
  // been cancelled, or filled, there); and numbers go on above any that it
  // may have given out. When the day still does not hold together (its
  // records name what is not there), it starts again from the data folder,
  // its working orders cancelled, no number given out twice. False when the
  // day needed making safe so, or a record did not fit. Called once, before
  // KeepIn.
  bool EndReplay(const DayJournal::Log& log);
  // The records that give the day as it stands when replayed over the data
  // folder: what a fresh journal begins with.
  std::vector<JournalRecord> StateRecords() const;
  // Keeps every change in the journal from now on (nothing is told before
  // it is kept), and lets the exchange take the orders entered before the
  // back end stopped. Called once, before the first request.
  void KeepIn(DayJournal& journal);

  const std::string& TradingDay() const { return tradingDay_; }
  // How its journal's records name the contracts.
  const ContractNames& Names() const { return names_; }

  // Applies to the crossings from now on; the draws start again from the seed.
  void SetFillBehaviour(FillBehaviour fills);

  // An order as its request gives it, its form checked by the caller. A
  // special order names its combination strategy and second leg; it is a
  // limit order of the day priced as the first leg's price less the second's.
  struct OrderRequest {
    std::string customer;
    std::size_t contract = 0;
    std::string buySell;
    std::string openClose;
    std::string hedge;
    std::int64_t lots = 0;
    std::int64_t price = 0;    // ticks; a market order's is the price limit in its direction
    std::int64_t trigger = 0;  // ticks; a stop or take-profit order's trigger price
    std::string priceType = kLimitPrice;
    std::string validity = kGoodForDay;
    std::string tradeCode;
    std::string seat;
    std::string requestSequence;
    std::string kind = kPlainOrder;
    std::string strategy;
    std::size_t secondLeg = 0;
  };

  // Counts an order request as it arrives, whatever becomes of it; false
  // when the journal cannot take the count, which is then not counted.
  bool CountRequest(const std::string& customer, const std::string& requestSequence);

  // Enters the order in state "n" when the account may place it: an opening
  // order needs an account that is not restricted to closing and the funds
  // for what it freezes; a close needs free lots of the positions it closes.
  // `entered` receives it; a refusal otherwise. The legs of a special order
  // freeze at their last prices.
  std::optional<Refused> Enter(const OrderRequest& request, BookOrder& entered, OrderProgress& progress);

  // The exchange takes the entered order and fills what crosses the market
  // now. Nothing happens when the order was cancelled meanwhile.
  void Take(const std::string& customer, std::int64_t number);

  // Cancels the customer's working order with that number (and order seat,
  // when given), a special order or one of a single contract as `special`
  // says. `cancelled` receives it as it then stands and `push` its cancel
  // push, to go out after the answer.
  std::optional<Refused> Cancel(const std::string& customer, std::int64_t number, const std::string& orderSeat,
                                bool special, BookOrder& cancelled, OrderProgress& progress, std::string& push);

  // Fills the working orders as far as the market's new quotes cross them,
  // and lets the standing orders meet them: every contract moved at the step.
  void MatchMarket();

  // Enters an exercise ("1") or abandon ("2") application of the customer's
  // long option position when the order seat takes that instruction and the
  // position holds the lots free now: those held less what working closes
  // and entered applications took, as an exchange checks it. Its number,
  // state and times are given here. `push` receives its state push, to go
  // out after the answer.
  std::optional<Refused> Apply(ExerciseApplication application, ExerciseApplication& entered, std::string& push);

  // Cancels the customer's application with that number at that exchange.
  std::optional<Refused> CancelApplication(const std::string& customer, const std::string& number,
                                           const std::string& exchange, ExerciseApplication& cancelled,
                                           std::string& push);

  // Enters a profit/loss order on its opening order (`order.opening`), the
  // customer's opening order of one contract that still works or filled
  // and has none yet. `answer` receives its answer's values.
  std::optional<Refused> AddProfitLoss(ProfitLossOrder order, std::vector<std::string>& answer);

  // Enters a condition order, unless its condition holds already and
  // `goOnThoughMet` is false: `answer` then tells that, and it is not
  // entered.
  std::optional<Refused> AddCondition(ConditionOrder order, bool goOnThoughMet, std::vector<std::string>& answer);

  // Takes the customer's answer to the question (of kind 1 or 2) that the
  // condition order with that number waits on: for a confirmation "1" OK or
  // "0" Cancel; for a choice "0" retry, "2" cancel or abort, and "1" ignore
  // where the question offers it.
  std::optional<Refused> AnswerQuestion(const std::string& customer, const std::string& number,
                                        const std::string& question, int kind, const std::string& answer);

  // Lets the standing orders act on what changed: a profit/loss order
  // watches once its opening order filled and is deleted when it ends
  // unfilled; a condition order whose condition holds asks or sends, and
  // one that was answered goes on. Called after the answers that changed
  // them went out; the market's steps and the exchange's changes call it
  // themselves.
  void FollowStanding();

  // Sends lines built for the customer.
  void Publish(const std::string& customer, const std::vector<std::string>& lines) const;

  // A copy of the business as it stands.
  DayBusiness Business() const;
  // What `read` gives of the business as it stands, read under the floor's
  // lock without a copy: for an answer that walks a long day. `read` calls
  // nothing of the floor.
  template <typename Read>
  decltype(auto) ReadBusiness(Read&& read) const {
    std::lock_guard lock(mutex_);
    return std::forward<Read>(read)(std::as_const(business_));
  }
  // As ReadBusiness, with the customer's day as DayOf gives it.
  template <typename Read>
  decltype(auto) ReadDay(const std::string& customer, Read&& read) const {
    std::lock_guard lock(mutex_);
    return std::forward<Read>(read)(std::as_const(business_), DayLocked(customer));
  }
  // The contracts' last prices as the quotes show them now.
  PriceSource LastPrices() const;
  // The contracts' opening prices: where the margin of an option sold to
  // open by a trade made before the back end opened takes its underlying.
  PriceSource OpeningPrices() const;
  // The account's funds and positions now.
  Funds FundsOf(const Account& account) const;
  AccountDay DayOf(const std::string& customer) const;
  // The account's book for tests, and with the funds it shows.
  AccountView View(const Account& account) const { return Snapshot(account).view; }
  // Parts of the account's book, for a reader that needs no more: its
  // positions, and its orders that still work.
  std::vector<PositionView> Positions(const Account& account) const;
  std::vector<OrderView> WorkingOrders(const Account& account) const;
  struct AccountSnapshot {
    Funds funds;
    AccountView view;
  };
  AccountSnapshot Snapshot(const Account& account) const;

 private:
  // Ends a change of the day, under the lock: writes what changed since the
  // journal (if one keeps the day) last took a change set, then sends the
  // pushes of the change. When the journal cannot take it the change is
  // undone, as if it never happened: nothing of it is told. Every operation
  // that may change the day settles before it returns (a Settling on its
  // way out); one whose caller must know whether it took effect settles
  // itself first. True when nothing needed writing.
  bool SettleLocked();
  // A change cut short by an exception (memory ran out) is undone, never
  // kept half made; when even that fails, the journal takes nothing more.
  class Settling {
   public:
    explicit Settling(TradingFloor& floor) : floor_(floor), unwinding_(std::uncaught_exceptions()) {}
    ~Settling() {
      if (std::uncaught_exceptions() == unwinding_)
        floor_.SettleLocked();
      else
        floor_.UndoCutShortLocked();
    }
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;

   private:
    TradingFloor& floor_;
    const int unwinding_;
  };
  void UndoCutShortLocked() noexcept;
  // Back to the day the journal holds.
  void UndoLocked();
  // The day's things about to change, noted first as the journal holds
  // them (KeptThings::Changing): every change of one goes through these.
  BookOrder& OrderToChange(std::size_t order);
  ExerciseApplication& ApplicationToChange(std::size_t at);
  ProfitLossOrder& ProfitLossToChange(std::size_t at);
  ConditionOrder& ConditionToChange(std::size_t at);
  // The day as the journal's records place it, with the places that lines
  // lost left empty (trading_floor_keeping.cpp).
  struct Replaying;
  // Deletes a Replaying where its type is whole, so that the constructor's
  // clean-up needs no more than its declaration.
  struct EndReplaying {
    void operator()(Replaying* replaying) const;
  };
  // The day of the data folder placed, for the journal's records to replay over it.
  void BeginReplay();
  // Replays one record of the floor's kinds; false when it does not fit the day.
  bool ReplayRecord(const JournalRecord& record, Replaying& replaying);
  void ReplayDamage(const JournalRecord& mark, Replaying& replaying);
  void NoteOrderNumber(const std::string& customer, std::int64_t number);
  // The replayed day without its empty places: what names what is no more
  // goes, and what a lost line may have changed is cancelled if it works.
  void Settle(Replaying& replaying, const DayJournal::Log& log);
  // Whether every order, trade and standing order that one names is there.
  bool ReferencesHold() const;
  // The last deal, application, profit/loss, condition and question
  // numbers, where they are kept.
  std::array<std::int64_t*, 5> NumberFields();
  // The last deal, application, profit/loss, condition and question numbers.
  std::vector<std::int64_t> NumbersLocked() const;
  // Publish once the change is kept: at its settling.
  void PublishLocked(const std::string& customer, const std::vector<std::string>& lines) const;
  Funds FundsLocked(const Account& account) const;
  OrderView OrderViewLocked(std::size_t order) const;
  // The customer's day as ReplayDay gives it with the opening prices,
  // taken on from the day kept since (see ReplayedDay).
  const AccountDay& DayLocked(const std::string& customer) const;
  // Enters the order (as Enter) and gives it its number; its index.
  std::optional<Refused> EnterLocked(BookOrder order, std::size_t& index);
  std::optional<Refused> CheckOrder(const BookOrder& order) const;
  // The exchange takes the entered order and fills what crosses the market.
  void TakeLocked(std::size_t order);
  // A waiting stop or take-profit order whose trigger the last price
  // reached goes into the market; true when it did.
  bool TriggerLocked(std::size_t order);
  // Takes the orders of untaken_ (still entered) once more.
  void TakeUntakenLocked();
  // Fills and cancels what the quotes give the order, with their pushes.
  void Match(std::size_t order);
  void MatchSpecial(std::size_t order);
  void Fill(std::size_t order, std::int64_t lots, std::int64_t price);
  // Fills `lots` combinations of a special order, each leg at its price.
  void FillSpecial(std::size_t order, std::int64_t lots, std::int64_t firstPrice, std::int64_t secondPrice);
  void CancelRest(std::size_t order, const std::string& message);
  // Cancels what the working order has not filled: "d", or "b" after fills.
  void CancelWorking(std::size_t order);
  // A state (kOrderStatePush) or cancel (kOrderCancelPush) push of the
  // order as it stands; a special order's own pushes stand for them.
  std::string ChangeLine(std::size_t order, int code, const std::string& message) const;
  void PushOrder(std::size_t order, int code, const std::string& message) const;
  // An option's underlying's last price now, in ticks; 0 for a futures contract.
  std::int64_t UnderlyingPriceOf(std::size_t contract) const;
  // trading_floor_standing.cpp
  void FollowStandingLocked();
  void FollowProfitLoss(ProfitLossOrder& order);
  void FollowCondition(ConditionOrder& order);
  // The profit/loss orders that watch meet the quotes.
  void WatchPrices();
  void CloseGuarded(ProfitLossOrder& order, ProfitLossOrder::State trigger);
  void SendCondition(ConditionOrder& order);
  void Ask(ConditionOrder& order, int kind, const std::string& text);
  bool ConditionMet(const ConditionOrder& order) const;
  void PushState(const ProfitLossOrder& order) const;
  void PushState(const ConditionOrder& order) const;

  const BackendData& data_;
  const ContractNames names_;
  const std::string tradingDay_;
  QuoteFeed& quotes_;
  const AccountBook& accounts_;
  const PushSink push_;

  mutable std::mutex mutex_;  // guards everything below
  DayBusiness business_;
  FillBehaviour fills_;
  std::mt19937_64 random_;
  std::int64_t lastDealNumber_ = 0;
  std::int64_t lastApplicationNumber_ = 0;
  std::int64_t lastProfitLossNumber_ = 0;
  std::int64_t lastConditionNumber_ = 0;
  std::int64_t lastQuestionNumber_ = 0;
  // A customer's day replayed up to the first `trades` of the business:
  // the trades since are replayed over it (they come with higher deal
  // numbers), so that reading the day costs what changed, not the day.
  struct ReplayedDay {
    AccountDay day;
    bool replayed = false;  // false: to replay afresh
    std::size_t trades = 0;
    bool stopped = false;  // at a close of more lots than held, as ReplayDay stops
  };
  mutable std::map<std::string, ReplayedDay> replayedDays_;
  // The highest order number the journal tells of, by customer, also of
  // records that did not fit: new numbers go on above it.
  std::map<std::string, std::int64_t> orderNumbersGiven_;
  // Order requests by customer and request sequence number.
  std::map<std::pair<std::string, std::string>, std::size_t> requestCounts_;
  // What the journal holds: the business, the last numbers given out, and
  // the order requests counted since it was last written.
  DayJournal* journal_ = nullptr;
  KeptDay kept_;
  std::vector<std::int64_t> keptNumbers_;
  std::vector<std::pair<std::string, std::string>> requestsToKeep_;
  // The pushes of the change under way, by customer, in the order made.
  mutable std::vector<std::pair<std::string, std::vector<std::string>>> pushes_;
  // Entered orders that the exchange could not take (the journal refused
  // the change): taken at the market's next step.
  std::set<std::size_t> untaken_;
  // The replay, until EndReplay.
  std::unique_ptr<Replaying, EndReplaying> replaying_;
};

}  // namespace simbackend
