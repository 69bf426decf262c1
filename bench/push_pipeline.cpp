/*
 * Builds the client's push-receiving pipeline for benchmarks: an engine filled with a synthetic
 * account's reference rows, positions and orders instead of a download, wired to a quote table, an
 * order module and a receive pump, plus generators of quote, fill and paired-fill push lines and a
 * counter that timestamps arrivals. Pipeline::Receive hands a batch of lines to the transport's
 * push entry, and PumpTick drains the receive queue into the engine, quote table and order module,
 * then delivers order results. Fills alternate between two loaded working orders, so the order
 * numbers and open lots in each generated line match rows the engine already holds. Every send the
 * engine tries fails with kNoBackEnd, and the log callback counts those failures.
 */
#include "push_pipeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "client/engine_order_lookup.h"
#include "client/push_dispatch.h"
#include "client/subscription_list.h"
#include "client/testing/push_lines.h"
#include "engine/operation_engine.h"
#include "engine/testing/rows.h"
#include "engine/testing/started_engine.h"
#include "order_module/order_module.h"
#include "quotes/contract_key.h"
#include "quotes/quotation_ctrl.h"
#include "transport/account_table.h"
#include "transport/request_queue.h"
#include "transport/transport.h"

namespace push_bench {
namespace {

using engine::Table;
using engine_testing::kAccount;
using engine_testing::kExchange;
using engine_testing::kSeat;
using engine_testing::kToday;
using engine_testing::kTradeCode;
using engine_testing::SetText;

// Stamped on every loaded working order and on the fill and order-state lines, so pushed lines
// carry the same order seat as the rows they update.
constexpr std::string_view kOrderSeat = "OS1";
constexpr std::string_view kFillContract = "cu2609";
constexpr std::string_view kFillPrice = "50000";
constexpr std::string_view kOptionPrice = "120";
constexpr std::string_view kMultiplier = "10";
// Each of the two fill orders holds this many lots, so lotsOpen stays above zero until one order
// has taken a million fills, that is two million calls of NextFill.
constexpr int kWorkingLots = 1000000;
// The two working orders the fills take turns on: a buy that opens, a sell
// that closes today's lots.
constexpr std::string_view kOpeningOrder = "900001";
// Both working orders are on the fill contract at the fill price; only side, open/close code and
// frozen amounts differ.
constexpr std::string_view kClosingOrder = "900002";
// The open/close code of the closing order and of every fill on it.
constexpr std::string_view kCloseToday = "2";
// The paired positions' working orders are numbered from here.
constexpr int kFirstPairedOrder = 700000;
// The quote table holds at most 40 contracts; a quote window shows fewer.

// Option `k` of the options on the fills' futures contract: a call of a
// strike of its own.
std::string OptionContract(int k) { return std::string(kFillContract) + "C" + std::to_string(40000 + 10 * k); }

// The futures contract of paired positions `2k` and `2k + 1`.
std::string PairedContract(int k) {
  // Paired positions 2k and 2k+1 share this contract, one bought and one sold by SideOf; for
  // example k = 3 gives "pr00003".
  char code[16];
  std::snprintf(code, sizeof code, "pr%05d", k);
  return code;
}

// The option is OptionContract(0), a call on cu2609 at strike 40000; the futures code cu2609 is
// also one of Contracts(), so its reference rows are always loaded.
std::string FillContractOf(const AccountLoad& load) {
  return load.fillsAnOption ? OptionContract(0) : std::string(kFillContract);
}

// Kept beside FillContractOf so the loaded orders, the quoted last price and the pushed fills all
// use one price per contract kind.
std::string_view FillPriceOf(const AccountLoad& load) { return load.fillsAnOption ? kOptionPrice : kFillPrice; }

// Even indexes buy ("0") and odd ones sell ("1"), so positions and orders alternate sides.
std::string_view SideOf(int k) { return k % 2 == 0 ? "0" : "1"; }

// Every contract the account trades: five varieties, twelve months each.
const std::vector<std::string>& Contracts() {
  // Built once on first use: 60 codes from cu2601 to au2612, in an order that loading,
  // WatchedContracts and NextQuote all index into, so the same index names the same contract
  // everywhere.
  static const std::vector<std::string> contracts = [] {
    std::vector<std::string> codes;
    for (const char* variety : {"cu", "al", "zn", "rb", "au"}) {
      for (int month = 1; month <= 12; ++month) {
        char code[16];
        std::snprintf(code, sizeof code, "%s26%02d", variety, month);
        codes.emplace_back(code);
      }
    }
    return codes;
  }();
  return contracts;
}

// Exits the process when a row is refused, so no benchmark ever runs against a partly loaded
// table.
template <engine::EngineRow Row>
void Add(engine::EngineTable& table, const Row& row) {
  if (!engine_testing::AddRow(table, row)) {
    std::fprintf(stderr, "push_pipeline: a table could not take its rows\n");
    std::exit(1);
  }
}

// Both amounts default to zero; an order freezes either margin or premium, never both here.
struct Frozen {
  std::string_view margin = "0.00";
  std::string_view premium = "0.00";
};

// Every order sits on kSeat with sequence "1" and no frozen fee; the fills that follow carry
// sequences from 2 upward.
engine::OrderRow WorkingOrder(std::string_view orderNo, std::string_view buySell, std::string_view openClose,
                              std::string_view contract, int lots, std::string_view price, Frozen frozen) {
  return engine_testing::Order({.orderNo = orderNo,
                                .contract = contract,
                                .buySell = buySell,
                                .openClose = openClose,
                                .lots = std::to_string(lots),
                                .price = price,
                                .seat = kSeat,
                                .sequence = "1",
                                .orderSeat = kOrderSeat,
                                .frozenMargin = frozen.margin,
                                .frozenFee = "0.00",
                                .frozenPremium = frozen.premium});
}

// The pushed fill of `lots` of an order that leaves `lotsOpen` of it open.
struct Fill {
  std::string_view orderNo;
  std::string_view contract;
  std::string_view buySell;
  std::string_view openClose;
  int lots;
  int lotsOpen;
  std::string_view price;
  std::string dealNo;
  std::string sequence;
};

// Message 15005; field 12 is "c" once no lots stay open and "p" otherwise, and field 30 drops the
// contract's first two characters, so cu2609 gives "2609" and cu2609C40000 gives "2609C40000".
std::string FillLine(const Fill& fill) {
  return client_testing::PushLine(15005, {{8, std::string(kAccount)},
                                          {9, std::string(kExchange)},
                                          {10, std::string(kToday)},
                                          {11, std::string(fill.orderNo)},
                                          {12, fill.lotsOpen == 0 ? "c" : "p"},
                                          {14, std::string(fill.contract)},
                                          {16, std::string(fill.buySell)},
                                          {18, std::string(fill.openClose)},
                                          {20, "0"},
                                          {22, std::to_string(fill.lots)},
                                          {23, std::to_string(fill.lotsOpen)},
                                          {24, std::string(fill.price)},
                                          {27, std::string(kTradeCode)},
                                          {28, "S" + std::string(fill.orderNo)},
                                          {29, fill.dealNo},
                                          {30, std::string(fill.contract).substr(2)},
                                          {31, "09:30:05"},
                                          {32, std::string(kSeat)},
                                          {35, fill.sequence},
                                          {37, std::string(kOrderSeat)}});
}

// The engine of the running terminal, its download replaced by the rows it
// is given.
class LoadedEngine : public engine::COperationEngine {
 public:
  // Stops the download thread in the derived destructor, so nothing running on it can reach this
  // class's overrides while the object is being torn down.
  ~LoadedEngine() override { StopDownloadThread(); }

  // Puts the account's rows into the tables as the download's loaders do,
  // recalculates as the download ends, and closes the download as the first
  // drain of the result queue does.
  void Load(const AccountLoad& load) {
    {
      // Reference rows go in first, so the positions and orders loaded next name contracts and fee
      // rates already in the tables.
      std::lock_guard guard(lock_);
      LoadReferenceRows(load);
      LoadPositions(load);
      LoadOrders(load);
    }
    // Mirrors the end of a real download in order: recalculate, index the rows, mark the download
    // done, then close it as the first result-queue drain would; only then is the ready state
    // checked.
    Recalculate();
    BuildRowIndexes();
    SetDownloadState(engine::DownloadState::kDone);
    OnPushBatchDone();
    if (GetEngineState() != engine::EngineState::kReady) {
      std::fprintf(stderr, "push_pipeline: the engine did not become ready\n");
      std::exit(1);
    }
  }

  // Reads the count under the engine's lock, since pushes may be changing the table on another
  // thread.
  std::size_t Rows(Table table) const {
    std::lock_guard guard(lock_);
    return TableAt(table).GetCount();
  }

 protected:
  // Both download hooks do nothing and report failure; all rows come from Load.
  bool DownloadAll() override { return false; }
  bool DownloadAfterReconnect() override { return false; }
  // The back end's answer: every contract listed ("exchange,contract;")
  // at the price the fills take.
  bool QueryLastPrice(std::string_view contracts, std::string& lastPrices) override {
    // One price per ';'-terminated entry; for example "sfe,cu2601;sfe,cu2602;" gives
    // "50000;50000;".
    lastPrices.clear();
    for (const char c : contracts) {
      if (c == ';') lastPrices.append(kFillPrice).push_back(';');
    }
    return true;
  }

 private:
  // Variety and period are split after two characters, which fits every code made here: the five
  // varieties of Contracts() and the "pr" of PairedContract.
  void AddFutures(const std::string& contract) {
    Add(TableAt(Table::kContracts), engine_testing::Contract({.code = contract,
                                                              .multiplier = kMultiplier,
                                                              .period = std::string_view(contract).substr(2),
                                                              .variety = std::string_view(contract).substr(0, 2)}));
    Add(TableAt(Table::kFeeRates), engine_testing::FeeRates(contract));
  }

  void AddOption(const std::string& contract) {
    Add(TableAt(Table::kContracts), engine_testing::Option(contract, kMultiplier));
    Add(TableAt(Table::kFeeRates), engine_testing::FeeRates(contract));
  }

  void LoadReferenceRows(const AccountLoad& load) {
    for (const std::string& contract : Contracts()) AddFutures(contract);
    // Loads at least one option when the fills take an option: with optionPositions 0 and
    // fillsAnOption set, cu2609C40000 is still listed.
    for (int k = 0; k < std::max(load.optionPositions, load.fillsAnOption ? 1 : 0); ++k) AddOption(OptionContract(k));
    // One contract per pair of paired positions, rounded up: 5 paired positions need 3 contracts,
    // the last holding a single position.
    for (int k = 0; k < (load.pairedPositions + 1) / 2; ++k) AddFutures(PairedContract(k));
    // Funds far above every frozen and held margin, so no limit is hit by funds during a run.
    Add(TableAt(Table::kFunds), engine_testing::Fund({.usable = "900000000.00", .equity = "900000000.00"}));
  }

  void LoadPositions(const AccountLoad& load) {
    engine::EngineTable& details = TableAt(Table::kPositionDetails);
    const std::vector<std::string>& contracts = Contracts();
    // Details cycle through the 60 contracts and alternate sides, so detail 61 lands on
    // contracts[1] and sells.
    for (int index = 0; index < load.positionDetails; ++index) {
      Add(details, engine_testing::Detail({.dealNo = "P" + std::to_string(index),
                                           .buySell = SideOf(index),
                                           .lots = "10",
                                           .price = kFillPrice,
                                           .margin = "500000.00",
                                           .contract = contracts[static_cast<std::size_t>(index) % contracts.size()]}));
    }
    // Even option positions are bought and hold no margin; odd ones are sold and hold 5000.
    for (int k = 0; k < load.optionPositions; ++k) {
      Add(details, engine_testing::Detail({.dealNo = "O" + std::to_string(k),
                                           .buySell = SideOf(k),
                                           .lots = "1",
                                           .price = kOptionPrice,
                                           .margin = k % 2 == 0 ? "0.00" : "5000.00",
                                           .contract = OptionContract(k)}));
    }
    for (int k = 0; k < load.pairedPositions; ++k) {
      Add(details, engine_testing::Detail({.dealNo = "Q" + std::to_string(k),
                                           .buySell = SideOf(k),
                                           .lots = "1",
                                           .price = kFillPrice,
                                           .margin = "50000.00",
                                           .contract = PairedContract(k / 2)}));
    }
    // Copied after every detail is in, so the downloaded-details table starts with exactly the
    // live table's rows.
    TableAt(Table::kDownloadedPositionDetails) = details.Copy();
  }

  void LoadOrders(const AccountLoad& load) {
    engine::EngineTable& orders = TableAt(Table::kOrders);
    const std::vector<std::string>& contracts = Contracts();
    // The first finishedOrders are finished ("F" numbers), the rest rest ("R" numbers); with 3
    // finished and 2 resting: F0, F1, F2, R3, R4, cycling over Contracts() like the positions.
    for (int index = 0; index < load.finishedOrders + load.restingOrders; ++index) {
      const bool finished = index < load.finishedOrders;
      const std::string& contract = contracts[static_cast<std::size_t>(index) % contracts.size()];
      engine::OrderRow order = WorkingOrder((finished ? "F" : "R") + std::to_string(index), SideOf(index), "0",
                                            contract, 10, kFillPrice, {.margin = "50000.00"});
      if (finished) {
        SetText(order.szFlagOrderState, "c");
        SetText(order.szDealHands, "10");
        SetText(order.szFrozenCautionMoney, "0.00");
      }
      Add(orders, order);
    }
    // Paired orders are numbered 700000 + k with one lot each, in the order NextPairedFill later
    // fills them.
    for (int k = 0; k < load.pairedPositions; ++k) {
      Add(orders, WorkingOrder(std::to_string(kFirstPairedOrder + k), SideOf(k), "0", PairedContract(k / 2), 1,
                               kFillPrice, {.margin = "5000.00"}));
    }
    // A bought option freezes its premium, a futures order its margin.
    const Frozen opening = load.fillsAnOption ? Frozen{.premium = "9000000.00"} : Frozen{.margin = "9000000.00"};
    const std::string fillContract = FillContractOf(load);
    // The opening buy freezes its large amount; the closing sell freezes nothing.
    Add(orders, WorkingOrder(kOpeningOrder, "0", "0", fillContract, kWorkingLots, FillPriceOf(load), opening));
    Add(orders, WorkingOrder(kClosingOrder, "1", kCloseToday, fillContract, kWorkingLots, FillPriceOf(load), {}));
  }
};

// The error text both send callbacks return; the log callback looks for it to count failed sends.
constexpr std::string_view kNoBackEnd = "没有后台";

}  // namespace

// --- LineCounter

int LineCounter::AppendOutputLine(std::string_view, int) {
  // Each output line and each quote counts and, while noting, records its arrival time.
  ++outputLines_;
  Arrived();
  return 1;
}

bool LineCounter::OnQuote(int, const transport::QuoteRecord*) {
  ++quotes_;
  Arrived();
  return true;
}

// Table changes are counted but never timestamped.
void LineCounter::OnTableChanged(const engine::TableChangeRecord&) { ++tableChanges_; }

// Clears earlier times and reserves room for the lines expected; until the first call, arrivals
// are counted but not timed.
void LineCounter::NoteArrivals(std::size_t lines) {
  arrivals_.clear();
  arrivals_.reserve(lines);
  noting_ = true;
}

void LineCounter::Arrived() {
  if (noting_) arrivals_.push_back(Clock::now());
}

// Takes at most the 60 contracts of Contracts(), in their order; a count of 100 yields 60 keys.
std::vector<quotes::ContractKey> WatchedContracts(std::size_t count) {
  std::vector<quotes::ContractKey> keys;
  for (std::size_t index = 0; index < std::min(count, Contracts().size()); ++index) {
    keys.push_back(quotes::MakeContractKey(kExchange, Contracts()[index]));
  }
  return keys;
}

// --- PushLines

std::string PushLines::NextQuote() {
  // Quotes cycle over the first watched_ contracts, which must number from one to 60 to index
  // Contracts(); prices move over 97 ticks, so step 100 with 40 watched quotes contracts[20]
  // (al2609) with field 17 at 50003.
  const std::size_t step = quotes_++;
  const std::string& contract = Contracts()[step % watched_];
  const int tick = static_cast<int>(step % 97);
  const auto price = [tick](int offset) { return std::to_string(50000 + tick + offset); };
  return client_testing::PushLine(15001, {{9, std::string(kExchange)},
                                          {11, contract},
                                          {12, "铜" + contract.substr(2)},
                                          {13, price(-20)},
                                          {14, price(-10)},
                                          {15, price(40)},
                                          {16, price(-40)},
                                          {17, price(0)},
                                          {18, std::to_string(1000 + step % 5000)},
                                          {19, std::to_string(500000000 + step)},
                                          {21, price(-1)},
                                          {22, price(1)},
                                          {23, "12,4"},
                                          {24, "8,3"},
                                          {25, "55000"},
                                          {26, "45000"},
                                          {27, "50000"},
                                          {31, "315640"},
                                          {39, "0"},
                                          {40, "0"}});
}

// The fill contract and price are fixed once from the load, matching the orders LoadedEngine
// loads.
PushLines::PushLines(std::size_t watchedContracts, const AccountLoad& load)
    : watched_(watchedContracts), fillContract_(FillContractOf(load)), fillPrice_(FillPriceOf(load)) {}

// Even steps fill the opening order and odd steps the closing one, so each order's filled count is
// step / 2 + 1: step 0 opens with 1 filled and 999999 open at sequence 2, step 2 opens again with
// 2 filled at sequence 3.
std::vector<std::string> PushLines::NextFill(bool withState) {
  const std::size_t step = fills_++;
  const bool opening = step % 2 == 0;
  const std::string_view orderNo = opening ? kOpeningOrder : kClosingOrder;
  const std::string_view buySell = opening ? "0" : "1";
  const std::string_view openClose = opening ? "0" : kCloseToday;
  const int filled = static_cast<int>(step / 2) + 1;
  const std::string sequence = std::to_string(filled + 1);
  std::vector<std::string> lines;
  // With withState, an order-state line (15002) with the cumulative filled lots goes before the
  // fill line.
  if (withState) {
    lines.push_back(client_testing::PushLine(15002, {{8, std::string(kAccount)},
                                                     {9, std::string(orderNo)},
                                                     {10, std::string(kExchange)},
                                                     {12, fillContract_},
                                                     {14, "p"},
                                                     {16, std::string(buySell)},
                                                     {18, std::string(openClose)},
                                                     {20, "0"},
                                                     {22, std::to_string(kWorkingLots)},
                                                     {23, fillPrice_},
                                                     {24, std::to_string(filled)},
                                                     {36, std::string(kSeat)},
                                                     {39, sequence},
                                                     {41, "0"},
                                                     {42, std::string(kOrderSeat)}}));
  }
  lines.push_back(FillLine({.orderNo = orderNo,
                            .contract = fillContract_,
                            .buySell = buySell,
                            .openClose = openClose,
                            .lots = 1,
                            .lotsOpen = kWorkingLots - filled,
                            .price = fillPrice_,
                            .dealNo = "D" + std::to_string(step),
                            .sequence = sequence}));
  return lines;
}

std::string PushLines::NextPairedFill() {
  // Fills paired order k completely (lotsOpen 0, so state "c"); k = 3 fills order 700003, a sell
  // on pr00001.
  const int k = static_cast<int>(pairedFills_++);
  return FillLine({.orderNo = std::to_string(kFirstPairedOrder + k),
                   .contract = PairedContract(k / 2),
                   .buySell = SideOf(k),
                   .openClose = "0",
                   .lots = 1,
                   .lotsOpen = 0,
                   .price = kFillPrice,
                   .dealNo = "E" + std::to_string(k),
                   .sequence = "2"});
}

// --- Pipeline

class Pipeline::Parts {
 public:
  // The account and its trading date are set before the engine starts on them; the engine is
  // loaded before quotes are watched, and the order module starts last.
  Parts(const AccountLoad& load, std::size_t watchedContracts, LineCounter& counter)
      : counter_(counter), installed_(counter), orders_(engine_) {
    transport::AccountKey key;
    // Copies into fixed-size fields, so kAccount and the password must fit customerNo and
    // password.
    std::strcpy(key.customerNo, std::string(kAccount).c_str());
    std::strcpy(key.password, "secret");
    accounts_.AddAccount(key);
    // Field 9 of the log-in answer is the trading date.
    accounts_.UpdateAccountFromAnswer(kAccount, "A|||Y|||||" + std::string(kToday) + "|");
    StartEngine();
    engine_.Load(load);
    quoteTable_.MoveQuoteRefs({}, WatchedContracts(watchedContracts));
    quoteTable_.RegisterWatch(&counter);
    orderModule_.Start();
  }
  // Stops the order module before the engine, then empties the process-wide result queue so
  // nothing left in it outlives this pipeline.
  ~Parts() {
    orderModule_.Stop();
    engine_.Stop();
    while (transport::TheResultQueue().TakeNext()) {
    }
  }

  void Drain() {
    // Processes until the receive queue reports nothing more, then delivers the order results once
    // for the whole drain.
    while (pump_.ProcessReceiveQueue()) {
    }
    orderModule_.DeliverResults();
  }

  std::size_t Rows(Table table) const { return engine_.Rows(table); }
  quotes::CtbOptionalContract& Quotes() { return quoteTable_; }

  std::size_t FailedSends() const {
    std::lock_guard guard(logMutex_);
    return failedSends_;
  }

 private:
  void StartEngine() {
    engine::EngineCallbacks callbacks;
    // Both sends fail with kNoBackEnd, so any request the engine makes during a run goes nowhere
    // and is only counted through the log.
    callbacks.sendSync = [](transport::RequestRecord&, std::string& error) {
      error = kNoBackEnd;
      return false;
    };
    callbacks.sendAsync = [](transport::RequestPtr&, std::string& error) {
      error = kNoBackEnd;
      return false;
    };
    // Only log lines naming kNoBackEnd count as failed sends.
    callbacks.log = [this](int, const char* text) {
      std::lock_guard guard(logMutex_);
      if (std::strstr(text, kNoBackEnd.data()) != nullptr) ++failedSends_;
    };
    // Every request takes sequence number 1.
    callbacks.nextSequenceNo = [] { return 1; };
    callbacks.tableChanged = [this](const engine::TableChangeRecord& record) { counter_.OnTableChanged(record); };
    // Answers from the last quote pushed into the quote table; a contract not yet quoted has no
    // price.
    callbacks.quoteLastPrice = [this](std::string_view exchange, std::string_view contract, double& price) {
      transport::QuoteRecord quote;
      if (!quoteTable_.FindQuote(exchange, contract, quote)) return false;
      price = quote.fNewPrice;
      return true;
    };
    if (!engine_testing::StartEngine(engine_, accounts_, transport::kTradingLogin, std::move(callbacks))) {
      std::fprintf(stderr, "push_pipeline: the engine did not start\n");
      std::exit(1);
    }
  }

  LineCounter& counter_;
  client_testing::ScopedShell installed_;
  transport::AccountTable accounts_;
  LoadedEngine engine_;
  client::EngineOrderLookup orders_;
  quotes::CtbOptionalContract quoteTable_;
  order_module::OrderModule orderModule_;
  // The filter accepts every contract, so no pushed quote is dropped before the quote table.
  client::SubscriptionList subscriptions_{[](std::string_view) { return true; }};
  // Declared after everything it refers to, so those members are built before it and destroyed
  // after it.
  client::ReceivePump pump_{
      engine_,
      subscriptions_,
      {.quotes = &quoteTable_, .accounts = &accounts_, .orders = &orders_, .orderStates = &orderModule_}};
  mutable std::mutex logMutex_;  // the download thread logs too
  std::size_t failedSends_ = 0;
};

// Parts takes the pipeline's own counter, registering it as the quote table's watch and as the
// engine's table-change sink.
Pipeline::Pipeline(const AccountLoad& load, std::size_t watchedContracts)
    : parts_(std::make_unique<Parts>(load, watchedContracts, counter_)) {}

Pipeline::~Pipeline() = default;

void Pipeline::Receive(const std::vector<std::string>& lines) {
  // Each line ends in '\0' and the batch goes to the transport in one call on channel 0; lines "a"
  // and "b" give a block of 4 bytes, "a\0b\0".
  std::string block;
  for (const std::string& line : lines) {
    block += line;
    block += '\0';
  }
  transport::OnReceivePushData(0, block.data(), static_cast<int>(block.size()));
}

// One tick drains whatever Receive has queued so far.
void Pipeline::PumpTick() { parts_->Drain(); }

quotes::CtbOptionalContract& Pipeline::Quotes() { return parts_->Quotes(); }

std::size_t Pipeline::TableRows(Table table) const { return parts_->Rows(table); }

std::size_t Pipeline::FailedSends() const { return parts_->FailedSends(); }

}  // namespace push_bench
