/*
 * Answers questions about contracts, orders, exchange seats and order types by running keyed
 * conditional queries on the engine's tables. FacadeQuery gathers key texts and an account into an
 * EngineQueryRecord and records whether every text fitted its key. It runs without the engine's
 * busy guard, so each public function picks its own answer for an engine that is not ready: false,
 * a default such as a multiplier of 10 or a tick of 1.0, or the busy check's error. Contract facts
 * come from the combination table when the code holds '&', and from the contract table otherwise.
 * Prices are checked against ticks in whole units of the finest price decimals.
 */
#include "engine/query_facade.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/combination_contract_row.h"
#include "engine/engine_query.h"
#include "engine/money.h"
#include "platform/little_endian.h"
#include "transport/data_set_block.h"
#include "transport/field_text.h"

namespace engine {
namespace {

// GetContractMultiplier's answer when the engine is not ready or no contract row matches.
constexpr int kUnknownMultiplier = 10;
// GetPriceTick's answer when the engine is not ready or the contract is unknown. CheckPriceTick
// then uses this tick too, so only whole-number prices pass.
constexpr double kUnknownPriceTick = 1.0;
// GetExerciseInstructionCode's answer when the query fails or no row carries exactly the exchange
// and seat.
constexpr int kUnknownExerciseInstruction = 3;  // both exercise and abandon
// The text a seat's flag key must hold for SeatFlagSet to find the row.
constexpr std::string_view kFlagSet = "1";

// Ticks of contracts are kept to the finest price decimals, those of
// combinations to cents; the tick check compares prices and ticks in units
// of the finest price decimals, so that every tick a price keeps is checked.
constexpr double kTickCheckScale = PriceRounding(kMaxPriceDecimals).scale;
constexpr RoundingRule kContractTickRounding{kTickCheckScale, 0.5};
constexpr RoundingRule kCombinationTickRounding{100.0, 0.5};

// Only kReady counts; every other engine state is treated as not ready.
bool IsReady(const COperationEngine& engine) { return engine.GetEngineState() == EngineState::kReady; }

// Only a '&' anywhere in the code marks a combination, as in "a&b". LookUpContract uses this test
// to pick its table.
bool IsCombinationContractCode(std::string_view contractCode) {
  return contractCode.find('&') != std::string_view::npos;
}

// A conditional query as the facade runs it: without the engine's busy
// guard, since each question decides itself what a busy engine answers.
class FacadeQuery {
 public:
  explicit FacadeQuery(int tableId) : record_(tableId) {}

  // SetKey is the left operand so every key is still stored after an earlier misfit. Once any text
  // fails to fit, keysFit_ stays false.
  FacadeQuery& Key(std::size_t key, std::string_view text) {
    keysFit_ = record_.SetKey(key, text) && keysFit_;
    return *this;
  }
  FacadeQuery& Account(std::string_view account) {
    record_.SetAccount(account);
    return *this;
  }

  // FindOrder reads this to decide whether its direct lookup may replace the query.
  bool KeysFit() const { return keysFit_; }
  // A key's text as the query compares it.
  std::string_view KeyText(std::size_t key) const { return record_.Key(key); }

  // The matching rows; nothing when a text did not fit its key (it could
  // match no row) or the query failed.
  std::optional<transport::CxDataSet> Run(const COperationEngine& engine) {
    // The query's error text is dropped; callers only see whether rows came back.
    std::string ignored;
    // A misfit key skips the engine call, because that key could match no row.
    if (!keysFit_ || !engine.QueryTableByConditionUnguarded(record_, ignored)) return std::nullopt;
    return record_.TakeResult();
  }

  template <EngineRow Row>
  std::optional<Row> FirstRow(const COperationEngine& engine) {
    const std::optional<transport::CxDataSet> rows = Run(engine);
    // Only the row at index 0 is decoded, and any further matches are ignored. Nothing is returned
    // when that row's bytes do not form a Row.
    return rows ? RowFromBytes<Row>(rows->GetValue(0)) : std::nullopt;
  }

  bool AnyRow(const COperationEngine& engine) {
    const std::optional<transport::CxDataSet> rows = Run(engine);
    // A failed query or a misfit key counts the same as no matching row.
    return rows && rows->GetCount() > 0;
  }

 private:
  EngineQueryRecord record_;
  // Starts true, so a query with no keys runs.
  bool keysFit_ = true;
};

// Always searches the contract table, even for a code containing '&'.
std::optional<ContractRow> FindContractRow(const COperationEngine& engine, std::string_view contractCode) {
  return FacadeQuery(table_id::kContracts).Key(contract_key::kContractCode, contractCode).FirstRow<ContractRow>(engine);
}

// What the contract questions tell of a contract or a combination contract.
struct ContractFacts {
  std::string exchangeCode;
  std::string name;
  // Already rounded: to the finest price decimals for contracts, to cents for combinations.
  double priceTick;
};

// A code with '&' never falls back to the contract table when its combination row is missing.
std::optional<ContractFacts> LookUpContract(const COperationEngine& engine, std::string_view contractCode) {
  if (IsCombinationContractCode(contractCode)) {
    const std::optional<CombinationContractRow> row = FacadeQuery(table_id::kCombinationContracts)
                                                          .Key(combination_contract_key::kContractCode, contractCode)
                                                          .FirstRow<CombinationContractRow>(engine);
    if (!row) return std::nullopt;
    return ContractFacts{std::string(Text(row->szExchangeCode)), std::string(Text(row->szContractName)),
                         Round(ReadNumber(row->szMinPriceStep), kCombinationTickRounding)};
  }
  const std::optional<ContractRow> row = FindContractRow(engine, contractCode);
  if (!row) return std::nullopt;
  return ContractFacts{std::string(Text(row->szExchangeCode)), std::string(Text(row->szContractName)),
                       Round(ReadNumber(row->szMinPriceStep), kContractTickRounding)};
}

// Takes the first matching row; when an exchange has several seats, the engine's row order decides
// which one.
std::optional<ExchangeSeatRow> FirstSeatOfExchange(const COperationEngine& engine, std::string_view exchangeCode) {
  return FacadeQuery(table_id::kExchangeSeats)
      .Key(exchange_seat_key::kExchangeCode, exchangeCode)
      .FirstRow<ExchangeSeatRow>(engine);
}

bool SeatFlagSet(const COperationEngine& engine, std::string_view exchangeCode, std::string_view seat,
                 std::size_t flagKey) {
  // Readiness is checked before the query is built. A seat whose flag is not "1", a missing seat
  // or an engine that is not ready all give false.
  return IsReady(engine) && FacadeQuery(table_id::kExchangeSeats)
                                .Key(exchange_seat_key::kExchangeCode, exchangeCode)
                                .Key(exchange_seat_key::kSeat, seat)
                                .Key(flagKey, kFlagSet)
                                .AnyRow(engine);
}

// The whole text, blanks and tabs around it allowed, as a finite number.
std::optional<double> ParsePrice(std::string_view text) {
  text = transport::TrimBlanks(text);
  double price = 0.0;
  // from_chars reads without a locale and rejects a leading '+'. "inf" and "nan" parse but fail
  // the finite check, and trailing text such as "1.5x" fails the end check.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), price);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(price)) return std::nullopt;
  return price;
}

// Keeps the codes and names, plus the unrounded tick stored as the little-endian bits of the
// double, so the row's bytes do not depend on the host. PriceTickOf reverses the encoding.
ReducedContractRow ReduceContractRow(const ContractRow& contract) {
  // Value-initialised, so bytes that are not set stay zero.
  ReducedContractRow row{};
  SetText(row.szExchangeCode, Text(contract.szExchangeCode));
  SetText(row.szContractCode, Text(contract.szContractCode));
  SetText(row.szContractName, Text(contract.szContractName));
  SetText(row.szVarietyCode, Text(contract.szVarietyCode));
  SetText(row.szVarietyName, Text(contract.szVarietyName));
  platform::StoreLittleEndian(row.priceTick, std::bit_cast<std::uint64_t>(ReadNumber(contract.szMinPriceStep)));
  return row;
}

template <EngineRow Row>
bool AppendRow(transport::CxDataSet& list, const Row& row) {
  const auto bytes = RowBytes(row);
  // Appends the row's bytes as one unnamed raw entry; false when the list refuses it.
  return list.AddEntry(nullptr, bytes.data(), bytes.size(), transport::data_set_block::kRawType);
}

}  // namespace

bool QueryEngineTable(COperationEngine& engine, int tableId, transport::CxDataSet& copy, std::string& error) {
  // The engine's own table copy applies the busy guard first.
  return engine.GetTableCopy(tableId, copy, error);
}

bool ReadEngineTable(COperationEngine& engine, int tableId, const RowVisitor& visit, std::string& error) {
  return engine.ReadTable(tableId, visit, error);
}

bool EngineQueryOrders(COperationEngine& engine, std::string_view buySell, std::string_view exchangeCode,
                       std::string_view contractCode, std::string_view account, transport::CxDataSet& orders) {
  // Unlike the seat flag checks, an engine that is not ready gives false and orders stays
  // untouched. An empty buy/sell, exchange or contract text matches every row and widens the
  // result.
  if (!IsReady(engine)) return false;
  std::optional<transport::CxDataSet> rows = FacadeQuery(table_id::kOrders)
                                                 .Account(account)
                                                 .Key(order_key::kBuySell, buySell)
                                                 .Key(order_key::kExchangeCode, exchangeCode)
                                                 .Key(order_key::kContractCode, contractCode)
                                                 .Run(engine);
  if (!rows) return false;
  orders = std::move(*rows);
  return true;
}

double PriceTickOf(const ReducedContractRow& row) {
  // Reverses ReduceContractRow's encoding of the tick bits.
  return std::bit_cast<double>(platform::LoadLittleEndian<std::uint64_t>(row.priceTick));
}

// Appends to contracts without clearing it first, and drops the error text. Rows that fail to
// decode are skipped. A refused append returns false, leaving the rows already added in contracts.
bool EngineQueryContracts(COperationEngine& engine, transport::CxDataSet& contracts, bool wholeRows) {
  std::string ignored;
  transport::CxDataSet table;
  if (!engine.GetTableCopy(table_id::kContracts, table, ignored)) return false;
  for (std::uint32_t index = 0; index < table.GetCount(); ++index) {
    const std::optional<ContractRow> contract = RowFromBytes<ContractRow>(table.GetValue(index));
    if (!contract) continue;
    const bool added = wholeRows ? AppendRow(contracts, *contract) : AppendRow(contracts, ReduceContractRow(*contract));
    if (!added) return false;
  }
  return true;
}

bool GetContractExchange(COperationEngine& engine, std::string_view contractCode, std::string& error,
                         std::string& exchangeCode) {
  // The busy check's error reaches the caller only here. A contract that is not found returns
  // false with error as CheckBusy left it.
  if (!engine.CheckBusy(error)) return false;
  std::optional<ContractFacts> facts = LookUpContract(engine, contractCode);
  if (!facts) return false;
  exchangeCode = std::move(facts->exchangeCode);
  return true;
}

bool GetContractName(COperationEngine& engine, std::string_view contractCode, std::string& name) {
  if (!IsReady(engine)) return false;
  std::optional<ContractFacts> facts = LookUpContract(engine, contractCode);
  if (!facts) return false;
  name = std::move(facts->name);
  return true;
}

bool GetContractOptionFlag(COperationEngine& engine, std::string_view contractCode, std::string& optionFlag) {
  if (!IsReady(engine)) return false;
  const std::optional<ContractRow> contract = FindContractRow(engine, contractCode);
  if (!contract) return false;
  optionFlag = Text(contract->szTradeClass);
  return true;
}

int GetContractMultiplier(COperationEngine& engine, std::string_view contractCode) {
  if (!IsReady(engine)) return kUnknownMultiplier;
  const std::optional<ContractRow> contract = FindContractRow(engine, contractCode);
  // Only a missing row gives the default; a found row's lots-per-hand text is used as ReadInt
  // reads it.
  return contract ? ReadInt(contract->szVolumePerHand) : kUnknownMultiplier;
}

double GetPriceTick(COperationEngine& engine, std::string_view contractCode) {
  if (!IsReady(engine)) return kUnknownPriceTick;
  const std::optional<ContractFacts> facts = LookUpContract(engine, contractCode);
  return facts ? facts->priceTick : kUnknownPriceTick;
}

bool CheckPriceTick(COperationEngine& engine, std::string_view contractCode, std::string_view priceText) {
  // Example for a scale of 10000: a tick of 0.2 is 2000 units. A price of 3.4 is 34000 units and
  // passes, while 3.45 is 34500 and fails. Adding 0.5 before floor rounds away float noise such as
  // 1999.9999.
  const double tickUnits = std::floor(GetPriceTick(engine, contractCode) * kTickCheckScale + 0.5);
  // A tick below half the finest unit cannot divide; such a contract's
  // prices go unchecked rather than all refused.
  if (tickUnits == 0.0) return true;
  const std::optional<double> price = ParsePrice(priceText);
  // A price text that is not a finite number is refused, unless the tick check was already skipped
  // above.
  if (!price) return false;
  // Both are whole numbers here, and fmod is exact, also beyond the range
  // of any integer type.
  return std::fmod(std::floor(*price * kTickCheckScale + 0.5), tickUnits) == 0.0;
}

bool FindOrder(COperationEngine& engine, std::string_view exchangeCode, std::string_view account,
               std::string_view orderSeat, std::string_view orderNo, OrderRow& order) {
  if (!IsReady(engine)) return false;
  FacadeQuery query(table_id::kOrders);
  query.Account(account)
      .Key(order_key::kExchangeCode, exchangeCode)
      .Key(order_key::kOrderNo, orderNo)
      .Key(order_key::kOrderSeat, orderSeat);
  // The selectors take the key texts as the query stored them, so the direct lookup compares
  // exactly what the query would.
  const OrderSelectors wanted{.orderNo = query.KeyText(order_key::kOrderNo),
                              .exchangeCode = query.KeyText(order_key::kExchangeCode),
                              .orderSeat = query.KeyText(order_key::kOrderSeat)};
  // An empty text matches every row, which only the query's walk answers; a
  // text too long for its key matches none, which the query also tells.
  const bool everyKeyNamed = !wanted.orderNo.empty() && !wanted.exchangeCode.empty() && !wanted.orderSeat.empty();
  const std::optional<OrderRow> row =
      everyKeyNamed && query.KeysFit() ? engine.FindOrderByTexts(wanted) : query.FirstRow<OrderRow>(engine);
  if (!row) return false;
  // order is written only when a row is found.
  order = *row;
  return true;
}

bool IsMarketOrderSupported(COperationEngine& engine, std::string_view exchangeCode, std::string_view seat) {
  return SeatFlagSet(engine, exchangeCode, seat, exchange_seat_key::kMarketOrderFlag);
}

bool IsCloseTodaySupported(COperationEngine& engine, std::string_view exchangeCode, std::string_view seat) {
  return SeatFlagSet(engine, exchangeCode, seat, exchange_seat_key::kCloseTodayFlag);
}

bool IsPriceTypeSupported(COperationEngine& engine, std::string_view exchangeCode, std::string_view priceType) {
  // Finds a row of the order-type table with this exchange and form type; false when the engine is
  // not ready.
  return IsReady(engine) && FacadeQuery(table_id::kOrderTypes)
                                .Key(order_type_key::kExchangeCode, exchangeCode)
                                .Key(order_type_key::kOrderFormType, priceType)
                                .AnyRow(engine);
}

bool GetExchangeCode(COperationEngine& engine, std::string_view exchangeCode, std::string& abbreviation) {
  // Runs the seat query without checking readiness first, unlike GetExchangeName.
  const std::optional<ExchangeSeatRow> seat = FirstSeatOfExchange(engine, exchangeCode);
  if (!seat) return false;
  abbreviation = Text(seat->szExchangeAbbr);
  return true;
}

bool GetExchangeName(COperationEngine& engine, std::string_view exchangeCode, std::string& name) {
  if (!IsReady(engine)) return false;
  const std::optional<ExchangeSeatRow> seat = FirstSeatOfExchange(engine, exchangeCode);
  if (!seat) return false;
  name = Text(seat->szExchangeName);
  return true;
}

int GetExerciseInstructionCode(COperationEngine& engine, std::string_view exchangeCode, std::string_view seat) {
  // Runs without a readiness check; a failed query gives the default code.
  const std::optional<transport::CxDataSet> rows = FacadeQuery(table_id::kExchangeSeats)
                                                       .Key(exchange_seat_key::kSeat, seat)
                                                       .Key(exchange_seat_key::kExchangeCode, exchangeCode)
                                                       .Run(engine);
  if (!rows) return kUnknownExerciseInstruction;
  // The query lets an empty text match any row; the seat row sought here
  // must carry exactly this exchange and seat.
  for (std::uint32_t index = 0; index < rows->GetCount(); ++index) {
    const std::optional<ExchangeSeatRow> row = RowFromBytes<ExchangeSeatRow>(rows->GetValue(index));
    // An empty seat text matches any row in the query, but here only a row whose own seat code is
    // empty passes.
    if (row && Text(row->szSeatCode) == seat && Text(row->szExchangeCode) == exchangeCode) {
      // The first row that matches exactly decides the code.
      return ReadInt(row->szExerciseInstruction);
    }
  }
  return kUnknownExerciseInstruction;
}

}  // namespace engine
