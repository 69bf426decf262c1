// COperationEngineBase: the calculation engine's tables, its lock, the texts
// of the log-in, the change queue and the callbacks through which the engine
// logs and tells the GUI of changes, and the handlers of its answers,
// downloads and pushes. Two collaborators it holds do the work of their own
// jobs under its lock: the fund rows' owner (FundBook) and the booking of a
// pushed fill (FillBooking). COperationEngine (operation_engine.h) adds the
// states, the download thread and the request hooks.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/account_sums.h"
#include "engine/answer_fields.h"
#include "engine/change_sink.h"
#include "engine/download_row_loader.h"
#include "engine/engine_lock.h"
#include "engine/engine_query.h"
#include "engine/engine_table.h"
#include "engine/order_quantities.h"
#include "engine/per_lot_costs.h"
#include "engine/position_changes.h"
#include "engine/reference_rows.h"
#include "engine/request_builders.h"
#include "engine/string_map.h"
#include "engine/table_catalogue.h"
#include "engine/table_change_record.h"
#include "engine/trading_rows.h"
#include "engine/user_prompt.h"
#include "transport/account_table.h"
#include "transport/cx_data_set.h"
#include "transport/exercise_order_row.h"
#include "transport/request_record.h"

namespace engine {

// Connection states as the portal library reports them.
namespace connection_state {
inline constexpr int kDisconnected = 0;
inline constexpr int kConnected = 1;
// 2 and 3: reconnecting.
}  // namespace connection_state

namespace line_checks {
enum class Downloaded;
}
class ContractIndex;
class FeeRateReadings;
struct FeeRates;
class FillBooking;
struct FillOrder;
class FundBook;
class KeyedRows;
class OrderIndex;
class PositionBook;
class PricedContracts;

// Writes one line to the program log at a level (1 events and failures, 3
// user-visible steps).
using LogCallback = std::function<void(int level, const char* text)>;
// Tells the GUI of a connection's new state and its state before.
using ConnectionStateCallback = std::function<void(int connection, int flag, int state)>;
// Hands one table-change record to the GUI, which does not keep it.
using TableChangeCallback = std::function<void(const TableChangeRecord& record)>;
// Tells the user of a pushed or downloaded line the engine would not book,
// and why. Called on the GUI thread without the engine lock.
using RefusalCallback = std::function<void(const std::string& text)>;
// The next request sequence number.
using SequenceNumberCallback = std::function<int()>;
// The last price of a contract from the quote table, or asked from the back
// end when the table lacks it; false when neither has it.
using QuoteLastPriceCallback =
    std::function<bool(std::string_view exchangeCode, std::string_view contractCode, double& lastPrice)>;

// What a read of a table in place is handed: first how many rows follow
// (when `count` is set), then the bytes of each row in table order.
struct RowVisitor {
  std::function<void(std::uint32_t rows)> count{};
  std::function<void(std::span<const std::uint8_t> row)> row{};
};

class COperationEngineBase : protected ChangeSink {
 public:
  // Widths of the engine's texts, terminating zero included.
  static constexpr std::size_t kMachineAddressSize = 50;
  static constexpr std::size_t kTradingDateSize = 50;
  static constexpr std::size_t kContractCacheTagSize = 256;
  static constexpr std::size_t kRequestTextSize = 50;
  // A log line: "计算引擎：" and the text in 1024 bytes.
  static constexpr std::size_t kLogLineSize = 1024;

  COperationEngineBase();
  virtual ~COperationEngineBase();
  COperationEngineBase(const COperationEngineBase&) = delete;
  COperationEngineBase& operator=(const COperationEngineBase&) = delete;

  // Writes "计算引擎：<text>" through the log callback; nothing without a
  // callback or a text. A text too long for the line is cut on a character
  // boundary.
  void WriteLog(const char* text, int level) const;

  // Hands a record to the GUI now (or holds it where it cannot be handed
  // over now).
  virtual void NotifyTableChange(const TableChangeRecord& record) = 0;

  // The connection slot whose account the engine serves; -1 for none.
  int ConnectionIndex() const { return connectionIndex_.load(); }
  // The slot of the quote gateway connection; -1 for none.
  int QuoteConnectionIndex() const { return quoteConnectionIndex_.load(); }
  void SetQuoteConnectionIndex(int index) { quoteConnectionIndex_.store(index); }

  // The texts of the log-in that every request of the engine carries, and
  // the account's trading date and contract-cache tag.
  struct LoginTexts {
    std::string machineAddress{};
    std::string requestPrefix{};
    std::string applicationTag{};
    std::string customerNumber{};
    std::string password{};
    std::string tradingDate{};
    std::string contractCacheTag{};
  };

  // A copy of the texts, taken under the engine lock.
  LoginTexts GetLoginTexts() const;
  // The account's password changed: the engine's requests sign with the new
  // one from now on. Nothing for another customer number.
  void ChangePassword(std::string_view customerNumber, std::string_view password);
  // The trading date alone, for the paths that need no other text.
  std::string TradingDate() const;

  // Copies into `contract` the first contract row whose exchange code and
  // contract code equal the two texts byte for byte; false, with `contract`
  // unchanged, when there is none. Takes the engine lock.
  bool FindContract(std::string_view exchangeCode, std::string_view contractCode, ContractRow& contract) const;

  // --- Table copies and conditional queries, each taken under the engine
  // lock and handed to the caller to keep.
  // A copy of the table of a GUI table id; a table never filled gives an
  // empty list. False with "指定的表号不存在！" for an id that names no table.
  virtual bool GetTableCopy(int tableId, transport::CxDataSet& copy, std::string& error);
  // Hands `visit` the rows of the table of a GUI table id, read in place
  // under the engine lock: no writer changes the table during the visit,
  // and nothing is copied. The visitor runs with the lock held, so it must
  // not call into the GUI or wait for another thread. The tables built for
  // the GUI (position summary, combinations) are built as for a copy and
  // visited from that copy, without the lock. False, with the error of
  // GetTableCopy, for an id that names no table.
  virtual bool ReadTable(int tableId, const RowVisitor& visit, std::string& error);
  // Stores in the query's result the rows of its table whose keys all match,
  // in table order, each at the table's row size; true also when none
  // matched. False with "不支持该表的条件查询！" for a table the query does
  // not serve.
  bool QueryTableByCondition(EngineQueryRecord& query, std::string& error) const;

  // --- Per-lot costs, the lookups behind them, and order quantities. Each
  // takes the engine lock for its table reads but never takes it across the
  // quote fallback (QuoteLastPrice), which may wait for the back end and
  // post to the GUI's output pane; a caller that already holds the lock
  // keeps it held there.

  // The margin, fee and premium of one lot, each rounded by the per-lot
  // rule; false, with all three 0, when the account has no fee rate for the
  // contract or a sold "cffex" option lacks its parameters. A contract kind
  // other than futures ("0" or empty) and option ("1") costs nothing.
  bool CalcOptionMargin(const LotCostQuery& query, LotCosts& costs);
  // The same of a contract the caller has found already.
  bool CalcLotCosts(const LotCostQuery& query, const ContractRow& contract, LotCosts& costs);
  // The fee-rate row of the four keys, from the cache or, on a miss, asked
  // from the back end and cached. The engine lock is held across the query,
  // so that one key is cached once.
  bool FindFeeRate(std::string_view exchangeCode, std::string_view seatCode, std::string_view contractCode,
                   std::string_view customer, FeeRateRow& row);
  // The same row's rates as numbers.
  bool FindFeeRates(std::string_view exchangeCode, std::string_view seatCode, std::string_view contractCode,
                    std::string_view customer, FeeRates& rates);
  // The parameters of an option contract, from the cache or asked and cached
  // as FindFeeRate does.
  bool FindOptionParams(std::string_view exchangeCode, std::string_view contractCode, std::string_view customer,
                        OptionParamsRow& row);
  // The same asked of the back end now, the cached ones replaced.
  bool AskOptionParams(std::string_view exchangeCode, std::string_view contractCode, std::string_view customer,
                       OptionParamsRow& row);
  // The contract's price from the contracts to price, else asked from the
  // back end; rounded by the last-price rule, 0 when neither has one.
  double GetLastPrice(std::string_view exchangeCode, std::string_view contractCode);
  // Each half of it: the price the contracts to price hold, and the price
  // asked of the back end.
  double HeldLastPrice(std::string_view exchangeCode, std::string_view contractCode) const;
  double AskLastPrice(std::string_view exchangeCode, std::string_view contractCode);
  // The abbreviation ("sfe", "dce", "czce", "cffex") and the name of the
  // first exchange-seat row of an exchange code; false when there is none.
  bool FindExchangeAbbreviation(std::string_view exchangeCode, std::string& abbreviation) const;
  bool FindExchangeSeat(std::string_view exchangeCode, std::string& exchangeName) const;
  // The first order row whose exchange, order seat and order number are
  // these very texts, found through the order index.
  std::optional<OrderRow> FindOrderByTexts(const OrderSelectors& order);
  // The order kind (combination definition) of the five keys, zero-filled
  // first. The built-in kinds "DS" (only with key 4 "0") and "SPD" answer
  // without the table; any other strategy is the table's first row of the
  // same keys.
  bool FindOrderKind(std::string_view exchangeCode, std::string_view strategyCode, std::string_view key3,
                     std::string_view key4, std::string_view key5, OrderKindRow& kind) const;
  // Held, closable and openable volumes of one contract for the record's
  // account, exchange, seat, hedge and trade code; with `volumesOnly` the
  // funds and openable volumes stay 0. No volume is negative.
  virtual bool GetPositionQuantities(QuantityRecord& record, bool volumesOnly, std::string& error);
  // The same for an order on a combination strategy; false with
  // kStrategyNotFoundText when the strategy is not among the order kinds.
  virtual bool GetCombinationQuantities(const CombinationQuantityQuery& query, CombinationQuantities& quantities,
                                        std::string& error);

  // --- The user's answers to the back end's questions on condition orders.
  // Installs the prompt that asks them and tells how their answers went;
  // the engine shares it. Without one every question is declined (the
  // declining answer is still sent where the back end waits for one).
  void SetUserPrompt(std::shared_ptr<UserPrompt> prompt);

 protected:
  // --- The engine's collaborators, each working on the tables it was given
  // under the engine lock, which their callers hold.
  //
  // The owner of the fund rows: each account's row found, changed, stored
  // and told to the GUI, and the value of the positions the funds take.
  FundBook& Funds() { return *funds_; }
  // The booking of a pushed fill into its order, the positions, the funds
  // and the trades.
  FillBooking& Fills() { return *fills_; }

  // What the engine calls back; installed once, at start.
  struct BaseCallbacks {
    LogCallback log;
    SequenceNumberCallback nextSequenceNo;
    ConnectionStateCallback connectionState;
    TableChangeCallback tableChanged;
    QuoteLastPriceCallback quoteLastPrice;
    RefusalCallback refused;
  };
  void InstallBaseCallbacks(BaseCallbacks callbacks) { callbacks_ = std::move(callbacks); }
  const BaseCallbacks& Callbacks() const { return callbacks_; }
  // Stores the texts, each cut to its field.
  void SetLoginTexts(LoginTexts texts);
  void SetConnectionIndex(int index) { connectionIndex_.store(index); }
  // Marks the calling thread as the GUI thread.
  void BindGuiThread() { guiThread_.store(std::this_thread::get_id()); }
  bool OnGuiThread() const { return guiThread_.load() == std::this_thread::get_id(); }

  // Empties every table except the trade codes, which outlive a new start.
  void ResetTables();

  // A stored table; the engine lock guards it.
  EngineTable& TableAt(Table table) { return tables_[static_cast<std::size_t>(table)]; }
  const EngineTable& TableAt(Table table) const { return tables_[static_cast<std::size_t>(table)]; }

  // A line the engine will not book (its numbers are impossible, it names
  // an order or contract nobody knows): the reason goes to the log and to
  // the user. A push is refused on the GUI thread without the engine lock
  // and told at once; a download row is refused where its loader runs, and
  // told at the next batch close. True when there was a reason.
  enum class RefusalTold { kNow, kAtBatchClose };
  bool Refused(const std::optional<std::string>& reason, RefusalTold told);
  // The account as the engine holds it is out of step with the back end's
  // book (a close found no lots to take, a fill the back end made could not
  // be booked): the engine downloads it again, at once when it is ready; a
  // download under way or scheduled brings the book anyway.
  virtual void DownloadAccountAgain() = 0;
  // A sound line of what the back end did that the engine cannot book (a
  // fill of a contract or an order it cannot find, or one that does not fit
  // its order): refused and told at once as Refused does, saying so, and the
  // account downloaded again, so that the book comes back into line without
  // the user. Called on the GUI thread without the engine lock.
  void RefusedOutOfStep(const std::string& reason);
  // The back end trades a contract the contract table lacks: the next
  // download asks for the contracts rather than read them from the cache
  // file.
  std::atomic<bool> contractsMissing_{false};
  // Whether a download line keeps the rules of its kind; one that breaks
  // them is refused (told at the batch close) and not loaded.
  bool Loadable(line_checks::Downloaded kind, const LineFields& line);
  std::function<bool(const LineFields& line)> LoadableAs(line_checks::Downloaded kind);
  // The refusals told at once so far: the dispatcher's verdict on a push.
  std::uint64_t PushesRefused() const { return pushesRefused_.load(); }
  // Tells the refusals held for the batch close (GUI thread, no lock held).
  void TellHeldRefusals();

  // The delivery rule of every record the engine raises: at once through
  // NotifyTableChange, or held in the change queue until the next batch
  // close on the GUI thread.
  void RaiseChange(const TableChangeRecord& record, bool deliverAtOnce) override;
  // Queues a connection-state record for `connection`. A lost connection's
  // next state goes into its record still waiting (which keeps the flag it
  // was queued with), and the record waiting last is not queued twice; a
  // connection made or lost always gets a record of its own, so that a loss
  // and a reconnect between two drains are both told.
  void QueueConnectionState(int state, int connection, int flag);
  // Empties the change queue of everything but the connection states still
  // to be told (a download starts afresh; the connections do not).
  void ClearChangeQueueKeepingConnectionStates();
  // Appends a record to the change queue (the record is lost when memory
  // runs out).
  void AppendToChangeQueue(const TableChangeRecord& record);
  // Empties the change queue and returns its records in queue order, each
  // held row of a keyed table refreshed from that row's current content.
  std::vector<TableChangeRecord> TakeChangeQueue();
  // Delivers taken records: connection states to the connection-state
  // callback, every other record through NotifyTableChange. Called on the GUI
  // thread without the engine lock.
  void DeliverChangeRecords(std::span<const TableChangeRecord> records);

  // --- Answers that change the account, applied under the engine lock. The
  // customer is that of the account on the request's connection slot; the
  // answer is lent. With `deliverAtOnce` the records go to the GUI at once,
  // else to the change queue.
  virtual void ApplyFundAnswer(std::string_view customer, const transport::CxDataSetView& answer, bool deliverAtOnce);
  virtual void ApplyOrderAnswer(std::string_view customer, const transport::CxDataSetView& answer, bool deliverAtOnce);
  virtual void ApplyCancelAnswer(std::string_view customer, const transport::CxDataSetView& answer, bool deliverAtOnce);
  virtual void OnExerciseOrderAnswer(std::string_view customer, const transport::CxDataSetView& answer,
                                     bool deliverAtOnce);
  virtual void OnExerciseCancelAnswer(std::string_view customer, const transport::CxDataSetView& answer,
                                      bool deliverAtOnce);
  virtual void ApplySpecialOrderAnswer(std::string_view customer, const transport::CxDataSetView& answer,
                                       bool deliverAtOnce);
  virtual void ApplySpecialCancelAnswer(std::string_view customer, const transport::CxDataSetView& answer,
                                        bool deliverAtOnce);
  // The stored-order change of 5460 takes the fields of its request text.
  virtual void ApplyStoredOrderChange(std::string_view customer, std::span<const std::string> requestFields);
  virtual void ApplyStoredOrderAdd(std::string_view customer, const transport::CxDataSetView& answer);
  virtual void ApplyStoredOrderDelete(std::string_view customer, std::string_view storedOrderNo);
  virtual void ApplyStoredOrderSend(std::string_view customer, const transport::CxDataSetView& answer,
                                    std::string_view storedOrderNo);
  virtual void ApplyProfitLossOrderAdd(const transport::CxDataSetView& answer);
  virtual void ApplyProfitLossOrderChange(const transport::CxDataSetView& answer);
  virtual void ApplyProfitLossOrderDelete(const transport::CxDataSetView& answer);
  virtual void ApplyConditionOrderAnswer(const transport::CxDataSetView& answer);
  virtual void ApplyConditionOrderChange(const transport::CxDataSetView& answer);
  virtual void ApplyConditionOrderCancel(const transport::CxDataSetView& answer);
  virtual void ApplyConditionOrderState(const transport::CxDataSetView& answer);
  // Table loads of the asynchronous queries 5474 and 5478.
  virtual void LoadProfitLossOrders(const transport::CxDataSetView& answer);
  virtual void LoadConditionOrders(const transport::CxDataSetView& answer);
  // Fills `answer` with the engine's own answer to a fee-rate query (5016).
  virtual void LocalFeeRateAnswer(std::string_view exchangeCode, std::string_view seatCode,
                                  std::string_view contractCode, std::string_view customer,
                                  transport::CxDataSet& answer);
  // Refreshes last prices, floating profit and funds while the engine idles,
  // and forgets the option parameters whose underlying moved.
  virtual void RefreshPrices();

  // --- Single-row queries to the back end, for the rows the engine lacks.
  // The engine's own requests go past the busy guard; each is false when
  // the request fails or its answer lacks the row. This class has no
  // connection and answers false.
  virtual bool QueryFeeRate(std::string_view exchangeCode, std::string_view seatCode, std::string_view contractCode,
                            std::string_view customer, FeeRateRow& row);
  virtual bool QueryOptionParams(std::string_view exchangeCode, std::string_view optionKind,
                                 std::string_view contractCode, std::string_view customer, OptionParamsRow& row);
  // `contracts` is "exchange,contract;" repeated; `lastPrices` receives the
  // answer's price list followed by ";".
  virtual bool QueryLastPrice(std::string_view contracts, std::string& lastPrices);

  // The quote fallback of the price lookups; false when none is installed.
  bool QuoteLastPrice(std::string_view exchangeCode, std::string_view contractCode, double& lastPrice) const;

  // --- Floating profit, account sums and the tables built from the details.
  // Each takes the engine lock; none takes it across the quote fallback.

  // Refreshes last price, floating profits and option values of the rows of
  // `summary` (the stored summary or a list of the caller) that hold the
  // contract of one of `prices`, each at that contract's price (the last
  // one listed for it); the other rows stay as they are. A contract without
  // a listed price (empty or 0) that a row holds is priced by the quote
  // fallback, asked once per contract without the lock, or else its rows
  // show no value; then every row is valued in one walk under the lock.
  void ValueSummaryAt(EngineTable& summary, std::span<const PriceContractRow> prices);
  // Sums of the order and special-order tables, and of the position summary,
  // by account, each table walked once; an account without rows has none.
  // The frozen sums count every leg of a special order of a known kind.
  StringMap<FrozenSums> SumFrozenByAccount() const;
  StringMap<MarginSums> SumMarginsByAccount() const;
  PendingCloseLots SumDirectionVolume(const PendingCloseKey& key) const;
  // Appends to `output` one summary row per account, exchange, contract,
  // direction, hedge, trade code and seat of the current position details,
  // then prices them. Leaves the details' contract codes trimmed.
  void BuildPositionSummary(EngineTable& output, PositionKinds kinds);
  // Appends to `output` one row per combination position of the current
  // combination details, merged and sorted; the details stay unchanged.
  void BuildCombinationTable(transport::CxDataSet& output) const;
  // The margin of one lot of an option sold to open.
  std::optional<double> SoldOptionMargin(const LotCostQuery& query, const ContractRow& option, const FeeRates& rates,
                                         double premium);
  // The price of an option's underlying futures contract as the query takes
  // it, else the quote's; 0 when none is known. A contract the exchanges do
  // not list is never asked of the back end.
  double UnderlyingPriceOf(const LotCostQuery& query, const ContractRow& option);
  // The option parameters asked so far. The engine lock guards them.
  std::vector<OptionParamsRow> optionParams_;
  // Forgets the parameters of every option whose underlying's last price is
  // no longer the underlying price they were reckoned at, so that the next
  // margin of a sale asks for them again. Takes the lock, but not while the
  // back end answers.
  void ForgetMovedOptionParams();

  // --- Engine requests, download loaders, single-row queries and pushes.
  //
  // The engine's own account as the signer of its requests: its customer
  // number and password, on its connection slot.
  transport::AccountKey EngineAccountKey() const;
  // A record of one sub-request with priority 2 and no handler tag, on the
  // signer's slot, whose text is "R|address|sequence|function|" followed by
  // the request prefix text, the application tag, the signer's customer
  // number and password and then the parameters, each followed by "|". The
  // single-packet flag follows the request's answer form. Null, with the
  // failure logged, when the record cannot be made.
  transport::RequestPtr BuildEngineRequest(const EngineRequest& request, const transport::AccountKey& signer,
                                           std::initializer_list<std::string_view> parameters) const;
  // The builders of the engine's requests, one per function number. Those
  // of the reference tables and of last prices are signed by the engine's
  // own account; the others by the account they are for.
  transport::RequestPtr BuildSystemDateRequest() const;                                             // 5122
  transport::RequestPtr BuildTradingParameterRequest(std::string_view name) const;                  // 5127
  transport::RequestPtr BuildCloseStrategyRequest() const;                                          // 5131
  transport::RequestPtr BuildOrderTypeRequest() const;                                              // 5323
  transport::RequestPtr BuildExchangeSeatRequest() const;                                           // 5454
  transport::RequestPtr BuildContractRequest() const;                                               // 5008
  transport::RequestPtr BuildTradeCodeRequest(const transport::AccountKey& account) const;          // 5300
  transport::RequestPtr BuildFundRequest(const transport::AccountKey& account) const;               // 5002
  transport::RequestPtr BuildPositionDetailRequest(const transport::AccountKey& account) const;     // 5132
  transport::RequestPtr BuildCombinationDetailRequest(const transport::AccountKey& account) const;  // 5133
  transport::RequestPtr BuildTradeRequest(const transport::AccountKey& account) const;              // 5003
  transport::RequestPtr BuildOrderRequest(const transport::AccountKey& account,
                                          const OrderSelectors& order = {}) const;  // 5134
  transport::RequestPtr BuildExerciseOrderRequest(const transport::AccountKey& account,
                                                  const OrderSelectors& application = {}) const;  // 5246
  transport::RequestPtr BuildExercisableQuantityRequest(const transport::AccountKey& account,
                                                        const ExercisableSelectors& position) const;  // 5242
  // The contract's option flag goes with it; empty for an unknown contract.
  transport::RequestPtr BuildFeeRateRequest(const transport::AccountKey& account, std::string_view exchangeCode,
                                            std::string_view seatCode, std::string_view contractCode) const;  // 5016
  transport::RequestPtr BuildOptionParamsRequest(const transport::AccountKey& account, std::string_view exchangeCode,
                                                 std::string_view optionKind,
                                                 std::string_view contractCode) const;  // 5245
  // `contracts` is "exchange,contract;" repeated. Goes on the quote
  // connection's slot when there is one.
  transport::RequestPtr BuildLastPriceRequest(std::string_view contracts) const;  // 5128
  // The longest contract list a last-price request can carry within
  // kMaxRequestTextLength.
  std::size_t LastPriceListRoom() const;

  // Loaders of the download answers: each takes the engine lock for its
  // whole run and appends one row per data line (the lines after the status
  // line; the fund answer's data is its status line). A row that cannot be
  // stored is dropped; the others are still loaded.
  // The reference tables: each is emptied first.
  void LoadExchangeSeats(const transport::CxDataSetView& answer);
  void LoadCloseStrategies(const transport::CxDataSetView& answer);
  void LoadOrderTypes(const transport::CxDataSetView& answer);
  void LoadContracts(const transport::CxDataSetView& answer);
  // The per-account tables, loaded once per account of a download. The trade
  // codes and the position and combination details keep every account's rows;
  // ClearPerAccountDownloadTables empties them once before an initial
  // download's first account.
  void LoadTradeCodes(const transport::CxDataSetView& answer);
  // One fund row of `account`, and one 'u' record of it delivered at once
  // (`notifyNow`) or held in the change queue.
  void LoadFunds(const transport::CxDataSetView& answer, std::string_view account, bool notifyNow);
  // The order answer's lines without a strategy code are orders, those with
  // one are special orders; each loader takes its own from the same answer.
  void LoadOrders(std::string_view account, const transport::CxDataSetView& answer);
  void LoadSpecialOrders(std::string_view account, const transport::CxDataSetView& answer);
  // Afterwards the whole trade table is in ascending order of deal number.
  void LoadTrades(std::string_view account, const transport::CxDataSetView& answer);
  // The rows name their account themselves. Afterwards the downloaded copy
  // holds the same rows as the current table.
  void LoadPositionDetails(const transport::CxDataSetView& answer);
  void LoadCombinationDetails(const transport::CxDataSetView& answer);
  // Empties the trade codes and the current and downloaded position and
  // combination details, so that a repeated download does not add their rows
  // twice.
  void ClearPerAccountDownloadTables();

  // The loaders of the long per-account answers, one data line at a time
  // (download_row_loader.h above), as the whole-answer loaders load them.
  DownloadRowLoader TradeCodeLoader();
  // The orders and the special orders of the order answer.
  DownloadRowLoader OrderLoader(std::string account);
  DownloadRowLoader PositionDetailLoader();
  DownloadRowLoader CombinationDetailLoader();
  DownloadRowLoader TradeLoader(std::string account);

  // More single-row queries, as QueryFeeRate above: this class has no
  // connection and answers false (or does nothing).
  // The order (table id 2) or special order (table id 3) of `customer` as a
  // change record of that one row.
  virtual bool QueryOrderRecord(const OrderSelectors& order, std::string_view customer, TableChangeRecord& record);
  // The exercise application of `customer` as a change record of table id 21.
  virtual bool QueryExerciseOrder(const OrderSelectors& application, std::string_view customer,
                                  TableChangeRecord& record);
  virtual bool QueryExercisableQuantity(ExercisableQuantityRow& row, std::string_view customer,
                                        const ExercisableSelectors& position);
  // Asks the back end for the exercisable quantity of a long option position
  // and adds its row, or gives the row of the same position the two fresh
  // frozen quantities, and tells the GUI at once; a failed query is logged
  // and changes nothing. Nothing for a null position.
  virtual void UpsertExercisableQuantity(const PositionSummaryRow* position);

  // The handlers of the pushed lines, one per push code (the dispatcher is
  // COperationEngine::OnPushLine); each takes the whole line.
  virtual void OnOrderStatePush(std::string_view line);         // 15002
  virtual void OnConditionOrderPush(std::string_view line);     // 15003
  virtual void OnCancelPush(std::string_view line);             // 15004
  virtual void OnTradePush(std::string_view line);              // 15005
  virtual void OnSpecialOrderPush(std::string_view line);       // 15008
  virtual void OnSpecialOrderStatePush(std::string_view line);  // 15009
  virtual void OnExerciseOrderPush(std::string_view line);      // 15012
  virtual void OnExerciseCancelPush(std::string_view line);     // 15013

  // --- Trades into positions: the close strategies, the replay of the
  // downloaded trades, the price refresh and the recalculation after a
  // download (a pushed fill's positions are PositionFills'). Each
  // takes the engine lock for its table work. Those that can reach the quote
  // fallback (through CalcOptionMargin or ValueSummaryAt) let the lock go
  // around it, so their callers must not hold it: CalcTradeFee, the close
  // strategies, RefreshPrices and Recalculate.

  // The close strategy of an exchange, from its first close-strategy row:
  // "策略1", "策略2" or "策略3"; oldest first for any other text and for an
  // exchange without a row.
  CloseStrategy GetCloseStrategy(std::string_view exchangeCode) const;
  // The strategy of one closing trade: a close-today trade ("2") always
  // takes the newest lots first.
  CloseStrategy CloseStrategyOf(std::string_view exchangeCode, std::string_view openClose) const;
  // Takes the trade's lots out of the current position details, best
  // candidate first by the strategy's order, and appends to `legs` every
  // other leg of a combination position that the close broke up (those
  // legs' details are single-contract positions afterwards). When no detail
  // is left to take lots from, the local picture is out of step with the
  // back end: DownloadAccountAgain, and the rest of the trade is dropped.
  void CloseByStrategy(CloseStrategy strategy, LegList& legs, const ClosingTrade& trade);
  // Takes up to `lots` out of the detail at `detailIndex` (removed once
  // empty, its margin reduced in step) and returns the lots still to close.
  // A combination leg releases the combination's other legs into `legs`;
  // BreakUpReleasedLegs then makes their details single-contract positions.
  // Called with the engine lock held.
  int ConsumeDetail(LegList& legs, std::size_t detailIndex, int lots);
  // Takes `lots` out of the combination-detail row of the leg and as many
  // combinations, by the legs' volume ratios, out of the other legs of its
  // combination, each of which becomes one entry of `legs`. Returns the
  // number of entries written. Called with the engine lock held.
  int ReleaseCombinationLegs(LegList& legs, std::string_view openDate, std::string_view dealNo,
                             std::string_view combinationKind, int lots);
  // Makes the details of the legs from `first` on single-contract
  // positions, each with the margin of an opening trade of its lots, and
  // notes in each leg the summary row it changed. Called without the lock.
  void BreakUpReleasedLegs(LegList& legs, std::size_t first);

  // Replays one downloaded trade: writes its margin, fee and premium into
  // the row, adds an opening trade to the position details (a leg of a
  // special order also to the combination details) or closes by the
  // exchange's strategy, and returns its fee.
  double CalcTradeFee(TradeRow& trade);
  // After a download: replays the day's trades over the positions before the
  // open, rebuilds the summary, the exercisable quantities and the contracts
  // to price, refreshes the prices and recomputes every fund row and the
  // exchanges' combination flags.
  void Recalculate();
  // The steps of Recalculate that change the details and the fund rows: the
  // trades replayed, with the fees and closing profit of every fund row's
  // account, and every fund row recomputed from them.
  std::vector<AccountTotals> ReplayTrades();
  void RecomputeFundRows(const std::vector<AccountTotals>& totals);

  // --- Orders and option exercise applications as answers and pushes change
  // them. Each takes the engine lock itself; those that ask the back end for
  // a row the engine lacks give the lock up while the back end answers, so
  // their callers must not hold it.
  //
  // Appends an order row and raises its 'i' record, then freezes the order's
  // margin, fee and premium in the first fund row of its account and raises
  // that row's 'u' record. The row's index; nothing, with nothing changed,
  // when the table cannot grow.
  std::optional<std::uint32_t> AddOrder(const OrderRow& row, bool deliverAtOnce);
  // Gives the order's frozen amounts back to the first fund row of its
  // account (one 'u' record) and zeroes them on the order, so that a second
  // release gives nothing. Without a fund row they stay on the order.
  void ReleaseOrderFrozen(OrderRow& order, bool deliverAtOnce);
  // Appends an application and raises its 'i' record; a waiting one ("a")
  // adds its lots to the exercisable quantity of its option position.
  std::optional<std::uint32_t> AddExerciseOrder(const transport::ExerciseOrderRow& row, bool deliverAtOnce);
  // One application per data line of an exercise-order answer (5246), its
  // exchange name from the exchange seats; no record.
  void LoadExerciseOrders(const transport::CxDataSetView& answer);
  // The index of the account's order (application) of these keys, order
  // numbers compared by value and, when given, the application's kind flag
  // too. One the table lacks is asked from the back end and added with its
  // records delivered at once; `guard` holds the engine lock and lets it go
  // while the back end answers. Nothing when the back end does not know it
  // either.
  std::optional<std::uint32_t> FindOrFetchOrder(const OrderSelectors& order, std::string_view account,
                                                std::unique_lock<EngineLock>& guard);
  std::optional<std::uint32_t> FindOrFetchExerciseOrder(const OrderSelectors& application, std::string_view account,
                                                        std::optional<std::string_view> kindFlag,
                                                        std::unique_lock<EngineLock>& guard);
  // Keeps the exercisable quantity in step with an application whose state
  // went from `previousState` to its current one: a change into "a" adds the
  // application's lots, one into "d" takes them off; its record goes at once.
  void FollowExerciseState(std::string_view previousState, const transport::ExerciseOrderRow& application);
  // Applies an exercise push to its application (the one of the pushed keys
  // and, when given, kind flag) when the push is newer than the row: `change`
  // writes the pushed fields, the row takes the pushed state sequence, its
  // record goes at once and its new state is followed.
  void ApplyExercisePush(const LineFields& line, std::optional<std::string_view> kindFlag,
                         const std::function<void(transport::ExerciseOrderRow&)>& change);

  // --- Special, stored, profit/loss and condition orders as their answers
  // and pushes change them, and the back end's questions on condition
  // orders. Each takes the engine lock for its table work. Those that ask
  // the back end for an order the engine lacks, or ask the user, let the
  // lock go while they wait, so their callers must not hold it: the
  // special-order cancel answer and pushes, the stored-order send, the
  // condition-order answer (5477) and the condition-order push.
  //
  // Appends a special order and raises its 'i' record, then freezes the
  // frozen margins and fees of its legs, by the sides its order kind gives
  // the legs, in the first fund row of the order's account and raises that
  // row's 'u' record. An order of an unknown kind freezes nothing. The row's
  // index; nothing, with nothing changed, when the table cannot grow.
  std::optional<std::uint32_t> AddSpecialOrder(const SpecialOrderRow& row, bool deliverAtOnce);
  // Gives the legs' frozen amounts back to the first fund row of the
  // order's own account (its 'u' record delivered at once) and zeroes them on
  // the order, so that a second release gives nothing. Without the order's
  // kind or a fund row they stay on the order.
  void ReleaseSpecialOrderFrozen(SpecialOrderRow& order);
  // The index of the account's special order of these keys, found or
  // fetched from the back end and added as FindOrFetchOrder does for orders.
  std::optional<std::uint32_t> FindOrFetchSpecialOrder(const OrderSelectors& order, std::string_view account,
                                                       std::unique_lock<EngineLock>& guard);
  // Applies a special-order push (15008, 15009) to its order when the push
  // is newer than the row: `change` writes the pushed fields, the legs'
  // frozen amounts are released when `release` says so, and the order's
  // record goes at once.
  void ApplySpecialOrderPush(const LineFields& line, bool release, const std::function<void(SpecialOrderRow&)>& change);
  // The parts of the condition-order push (15003): a profit/loss order's
  // new state and status text, the back end's two questions, and a
  // condition order's new state.
  void OnProfitLossOrderState(std::string_view orderNo, std::string_view state, std::string_view statusText);
  void ConfirmConditionOrder(std::string_view orderNo, std::string_view secondText, std::string_view question);
  void ChooseConditionOrderAction(std::string_view question, std::string_view orderNo, std::string_view secondText,
                                  std::string_view choiceKind);
  void OnConditionOrderState(std::string_view orderNo, std::string_view state);
  // Appends a condition order and raises its 'i' record at once.
  void AddConditionOrder(const ConditionOrderRow& row);
  // Stores a state code in the condition order of the number and raises
  // its 'u' record at once; nothing without such an order.
  void SetConditionOrderState(std::string_view orderNo, std::string_view stateCode);
  // Asks the user to confirm a condition order whose trigger is already
  // met; on Yes sends the confirmation (5477) and stores the confirmed
  // order from its answer without asking again.
  void ConfirmTriggeredConditionOrder(const ConditionOrderRow& row);
  // Sends a request and tells the user its outcome: `success` after
  // `onAnswer` has taken the answer, or `failure` followed by the reason.
  // True when the request went through.
  bool SendAndTell(transport::RequestRecord& record, std::string_view success, std::string_view failure,
                   const std::function<void(const transport::CxDataSetView& answer)>& onAnswer = {});
  // The installed prompt's answer, or the declining one; and a plain
  // message with an OK button.
  PromptAnswer AskUser(const UserQuestion& question) const;
  void TellUser(std::string text) const;
  // Sends one of the engine's own requests past the busy guard and checks
  // its answer: true once the record holds an accepted answer, else false
  // with the reason in `error`.
  virtual bool SendEngineRequest(transport::RequestRecord& record, std::string& error) = 0;
  // The engine lock guards it.
  std::shared_ptr<UserPrompt> userPrompt_;

  // --- The trade push (15005): a fill booked once (FillBooking) into its
  // order or special order, the positions, the funds and the trades, each
  // change told to the GUI at once. The push holds the engine lock but while
  // the back end answers for an order the engine lacks, while the fill's
  // costs are computed and while a closing fill's strategy takes its lots.
  //
  // The account's special order, else its order, of these keys, order
  // numbers compared by value. One that neither table holds is asked from
  // the back end and added with its records delivered at once; `guard` holds
  // the engine lock and lets it go while the back end answers. Nothing when
  // the back end does not know it either.
  std::optional<FillOrder> FindOrFetchFillOrder(const OrderSelectors& order, std::string_view account,
                                                std::unique_lock<EngineLock>& guard);
  // A closing fill of `fee` of a contract the push found: the strategy takes
  // its lots (without the lock, which `guard` holds on entry and on return),
  // then the summary, the summary rows of the combination legs the close
  // broke up and the funds follow. The lots left are valued at `lastPrice`,
  // asked before the lock.
  void BookClosingFill(const TradeRow& trade, const ContractRow& contract, double fee, const FrozenSums& released,
                       double lastPrice, std::unique_lock<EngineLock>& guard);

  // The order table's row of an order, found through the order index.
  std::optional<std::uint32_t> FindOrderRow(const OrderSelectors& order, std::string_view account);
  // The position book brought up to the current position details (under
  // the lock): whoever then changes or removes a detail tells it.
  PositionBook& FollowedPositions();
  // The row of the position details that holds entry `id`.
  std::optional<std::uint32_t> DetailRowOf(std::uint32_t id) const;
  // The indexes beside the tables walk them afresh: for tables emptied or
  // replaced (under the lock).
  void ForgetRowIndexes();
  // The indexes beside the tables are brought up to them, so that the first
  // push after a download finds them made (takes the lock).
  void BuildRowIndexes();

  // Guards every table, the change queue and the texts.
  mutable EngineLock lock_;

 private:
  std::array<EngineTable, kTableCount> tables_;
  // The pushes' way to their orders (under the lock).
  std::unique_ptr<OrderIndex> orderIndex_;
  // The current position details by position (under the lock).
  std::unique_ptr<PositionBook> positionBook_;
  // The contracts by exchange and contract code (under the lock); a lookup
  // adds to it.
  std::unique_ptr<ContractIndex> contracts_;
  BaseCallbacks callbacks_;
  std::atomic<std::uint64_t> pushesRefused_{0};
  // Refusals of download rows, held for the batch close.
  std::mutex heldRefusalsMutex_;
  std::vector<std::string> heldRefusals_;
  std::atomic<int> connectionIndex_{-1};
  std::atomic<int> quoteConnectionIndex_{-1};
  std::atomic<std::thread::id> guiThread_{};

  LoginTexts loginTexts_;
  // The fee rates asked by exchange, seat, contract and account: every fill
  // looks its own up (under the lock).
  std::unique_ptr<KeyedRows> feeRateRows_;
  // Their rates as numbers, read once per row (under the lock).
  std::unique_ptr<FeeRateReadings> feeRateReadings_;
  // The contracts to price by exchange and contract: each fill looks its
  // own up (under the lock).
  std::unique_ptr<PricedContracts> pricedContracts_;
  // The collaborators, made last: they work on the tables, indexes and texts
  // above.
  std::unique_ptr<FundBook> funds_;
  std::unique_ptr<FillBooking> fills_;
};

}  // namespace engine
