/*
 * Holds the engine's tables with the indexes and books built over them, the login texts, the log
 * and the refusal of lines. The constructor ties the order index, position book, contract index,
 * fee rate rows, priced contracts, fund book and fill booking to their tables and to the one
 * engine lock lock_, with the engine itself as their change sink. ResetTables clears the tables
 * and has every index forget its rows; BuildRowIndexes rebuilds them under the lock. A refusal is
 * either told at once through the refused callback or held under its own mutex until
 * TellHeldRefusals tells it.
 */
#include "engine/operation_engine_base.h"

#include <array>
#include <cstring>
#include <mutex>

#include "contract_index.h"
#include "fee_rate_readings.h"
#include "fill_booking.h"
#include "fund_book.h"
#include "keyed_rows.h"
#include "order_flags.h"
#include "order_index.h"
#include "platform/gbk.h"
#include "position_book.h"
#include "priced_contracts.h"
#include "transport/field_text.h"
#include "typed_rows.h"

namespace engine {
namespace {

// Put before the body of every line WriteLog writes, and counted in the line's size.
constexpr std::string_view kLogPrefix = "计算引擎：";
// Follows the refusal of a line the back end's book holds.
constexpr std::string_view kDownloadAgainText = "账户将重新下载。";

// The longest prefix of `text` that fits a field of `size` bytes with its
// terminating zero, cut on a character boundary.
std::string Fit(std::string_view text, std::size_t size) {
  // One byte of `size` is kept for the terminating zero, so a field of 21 bytes takes at most 20
  // bytes of text, fewer where a double-byte character would be split.
  return std::string(text.substr(0, platform::GbkFitLength(text, size - 1)));
}

// The key fields of the fee rates, in the order their lookups give the
// texts.
std::vector<KeyField> FeeRateKeyFields() {
  // The keyed rows match a lookup's texts to these fields by position, so this order must stay the
  // order in which the lookups pass exchange, seat, contract and trade account.
  return {KeyFieldOf(&FeeRateRow::szExchangeCode), KeyFieldOf(&FeeRateRow::szSeatCode),
          KeyFieldOf(&FeeRateRow::szContractCode), KeyFieldOf(&FeeRateRow::szTradeAccount)};
}

}  // namespace

COperationEngineBase::COperationEngineBase()
    : orderIndex_(std::make_unique<OrderIndex>()),
      positionBook_(std::make_unique<PositionBook>([this](std::string_view exchangeCode) {
        // For an exchange, the position book gets its close strategy and its strategy for closing
        // today's positions.
        return std::array{GetCloseStrategy(exchangeCode), CloseStrategyOf(exchangeCode, order_flags::kCloseToday)};
      })),
      contracts_(std::make_unique<ContractIndex>(TableAt(Table::kContracts))),
      feeRateRows_(std::make_unique<KeyedRows>(sizeof(FeeRateRow), FeeRateKeyFields())),
      feeRateReadings_(std::make_unique<FeeRateReadings>()),
      pricedContracts_(std::make_unique<PricedContracts>(TableAt(Table::kPriceContracts))),
      funds_(std::make_unique<FundBook>(TableAt(Table::kFunds), TableAt(Table::kPositionSummary),
                                        static_cast<ChangeSink&>(*this), lock_)),
      fills_(std::make_unique<FillBooking>(FillBooking::Parts{.orders = TableAt(Table::kOrders),
                                                              .specialOrders = TableAt(Table::kSpecialOrders),
                                                              .trades = TableAt(Table::kTrades),
                                                              .changes = static_cast<ChangeSink&>(*this),
                                                              .lock = lock_},
                                           PositionFills::Parts{.details = TableAt(Table::kPositionDetails),
                                                                .summary = TableAt(Table::kPositionSummary),
                                                                .book = *positionBook_,
                                                                .tradingDate = loginTexts_.tradingDate,
                                                                .contracts = *contracts_,
                                                                .prices = *pricedContracts_,
                                                                .funds = *funds_,
                                                                .changes = static_cast<ChangeSink&>(*this),
                                                                .lock = lock_})) {}
COperationEngineBase::~COperationEngineBase() = default;

std::optional<std::uint32_t> COperationEngineBase::FindOrderRow(const OrderSelectors& order, std::string_view account) {
  // Takes no lock, unlike FindOrderByTexts, so the caller is the one that holds lock_.
  return orderIndex_->Find(TableAt(Table::kOrders), order, account);
}

std::optional<OrderRow> COperationEngineBase::FindOrderByTexts(const OrderSelectors& order) {
  std::lock_guard guard(lock_);
  const EngineTable& orders = TableAt(Table::kOrders);
  const std::optional<std::uint32_t> index = orderIndex_->FindExact(orders, order);
  // The row goes back as a copy, so the caller keeps nothing that points into the table once the
  // lock is released.
  return index ? typed_rows::RowAt<OrderRow>(orders, *index) : std::nullopt;
}

PositionBook& COperationEngineBase::FollowedPositions() {
  // Points the book at the detail table and the current trading date on each call, so a change of
  // login texts reaches it the next time it is followed.
  positionBook_->Follow(TableAt(Table::kPositionDetails), loginTexts_.tradingDate);
  return *positionBook_;
}

std::optional<std::uint32_t> COperationEngineBase::DetailRowOf(std::uint32_t id) const {
  return TableAt(Table::kPositionDetails).IndexOfId(id);
}

// Called by ResetTables under lock_, once the tables are cleared, so that no index is left naming
// rows that are gone.
void COperationEngineBase::ForgetRowIndexes() {
  orderIndex_->Forget();
  positionBook_->Forget();
  contracts_->Forget();
  feeRateRows_->Forget();
  funds_->Forget();
  fills_->Forget();
}

void COperationEngineBase::BuildRowIndexes() {
  std::lock_guard guard(lock_);
  orderIndex_->Rebuild(TableAt(Table::kOrders));
  FollowedPositions();
  funds_->Follow();
  // The order index, the position book and the funds are brought up to date before the fill
  // booking rebuilds.
  fills_->Rebuild();
}

void COperationEngineBase::WriteLog(const char* text, int level) const {
  if (!callbacks_.log || text == nullptr) return;
  const std::string_view body(text);
  std::string line(kLogPrefix);
  // The body is cut to what fits kLogLineSize with the prefix and a terminating zero, on a
  // character boundary; a null text or a missing log callback writes nothing.
  line.append(body.substr(0, platform::GbkFitLength(body, kLogLineSize - 1 - kLogPrefix.size())));
  callbacks_.log(level, line.c_str());
}

// Returns false only when there is no reason. Either way the reason is logged at level 1; a
// refusal told now is counted in pushesRefused_ and given to the callback at once, any other is
// held for TellHeldRefusals.
bool COperationEngineBase::Refused(const std::optional<std::string>& reason, RefusalTold told) {
  if (!reason) return false;
  WriteLog(reason->c_str(), 1);
  if (told == RefusalTold::kNow) {
    ++pushesRefused_;
    if (callbacks_.refused) callbacks_.refused(*reason);
    return true;
  }
  std::lock_guard guard(heldRefusalsMutex_);
  heldRefusals_.push_back(*reason);
  return true;
}

void COperationEngineBase::RefusedOutOfStep(const std::string& reason) {
  // The user reads the reason with the note that the account is downloaded again; the request is
  // dropped while a download is scheduled or running.
  Refused(std::string(reason).append(kDownloadAgainText), RefusalTold::kNow);
  DownloadAccountAgain();
}

void COperationEngineBase::TellHeldRefusals() {
  std::vector<std::string> held;
  {
    std::lock_guard guard(heldRefusalsMutex_);
    // The held list is swapped out under the mutex and told without it, so a handler that refuses
    // in turn does not wait on it. With no refused callback the held reasons are dropped; they are
    // in the log already.
    held.swap(heldRefusals_);
  }
  if (!callbacks_.refused) return;
  for (const std::string& reason : held) callbacks_.refused(reason);
}

void COperationEngineBase::SetLoginTexts(LoginTexts texts) {
  std::lock_guard guard(lock_);
  // Each text is cut to fit its field with a terminating zero, so anything built from loginTexts_
  // keeps within those sizes.
  loginTexts_.machineAddress = Fit(texts.machineAddress, kMachineAddressSize);
  loginTexts_.requestPrefix = Fit(texts.requestPrefix, kRequestTextSize);
  loginTexts_.applicationTag = Fit(texts.applicationTag, kRequestTextSize);
  loginTexts_.customerNumber = Fit(texts.customerNumber, kRequestTextSize);
  loginTexts_.password = Fit(texts.password, kRequestTextSize);
  loginTexts_.tradingDate = Fit(texts.tradingDate, kTradingDateSize);
  loginTexts_.contractCacheTag = Fit(texts.contractCacheTag, kContractCacheTagSize);
}

void COperationEngineBase::ChangePassword(std::string_view customerNumber, std::string_view password) {
  std::lock_guard guard(lock_);
  // Only the password of the logged-in customer changes; any other customer number leaves the
  // texts as they were.
  if (loginTexts_.customerNumber == customerNumber) loginTexts_.password = Fit(password, kRequestTextSize);
}

COperationEngineBase::LoginTexts COperationEngineBase::GetLoginTexts() const {
  std::lock_guard guard(lock_);
  return loginTexts_;
}

std::string COperationEngineBase::TradingDate() const {
  std::lock_guard guard(lock_);
  return loginTexts_.tradingDate;
}

void COperationEngineBase::ResetTables() {
  std::lock_guard guard(lock_);
  for (std::size_t table = 0; table < kTableCount; ++table) {
    // The trade codes table is the one table a reset keeps.
    if (table != static_cast<std::size_t>(Table::kTradeCodes)) tables_[table].Clear();
  }
  ForgetRowIndexes();
}

bool COperationEngineBase::QueryFeeRate(std::string_view, std::string_view, std::string_view, std::string_view,
                                        FeeRateRow&) {
  // The base has no fee rates to give, and likewise no option parameters or last price below.
  return false;
}

bool COperationEngineBase::QueryOptionParams(std::string_view, std::string_view, std::string_view, std::string_view,
                                             OptionParamsRow&) {
  return false;
}

bool COperationEngineBase::QueryLastPrice(std::string_view, std::string&) { return false; }

bool COperationEngineBase::QuoteLastPrice(std::string_view exchangeCode, std::string_view contractCode,
                                          double& lastPrice) const {
  // False when no quote callback is set; otherwise whatever the callback answers, with lastPrice
  // as it left it.
  return callbacks_.quoteLastPrice && callbacks_.quoteLastPrice(exchangeCode, contractCode, lastPrice);
}

}  // namespace engine
