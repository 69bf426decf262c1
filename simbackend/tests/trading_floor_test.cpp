// The trading floor in-process on the shipped data: the account's day that
// it keeps between reads, taking on only the trades since, is the day that
// a replay of the whole business gives at that moment.
#include "floor/trading_floor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "data_folder.h"
#include "floor/account_book.h"
#include "floor/day_clock.h"
#include "floor/quote_feed.h"
#include "journal/day_journal.h"
#include "journal/kept_records.h"

namespace simbackend {
namespace {

constexpr const char* kCustomer = "10001";
constexpr const char* kTradingDay = "20261210";

using DetailFields = std::tuple<std::size_t, std::string, std::string, std::string, std::string, std::string,
                                std::int64_t, std::int64_t, std::int64_t, std::int64_t, double, bool>;

std::vector<DetailFields> FieldsOf(const std::vector<HeldDetail>& details) {
  std::vector<DetailFields> fields;
  for (const HeldDetail& d : details)
    fields.emplace_back(d.contract, d.buySell, d.hedge, d.tradeCode, d.seat, d.openDate, d.dealNumber, d.lots,
                        d.positionPrice, d.openPrice, d.margin, d.today);
  return fields;
}

class TradingFloorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.CopyShipped();
    std::string error;
    ASSERT_TRUE(LoadBackendData(folder_.Path(), data_, error)) << error;
    quotes_ = std::make_unique<QuoteFeed>(data_, 1, std::chrono::milliseconds(0));
    accounts_ = std::make_unique<AccountBook>(data_);
    floor_ = std::make_unique<TradingFloor>(data_, kTradingDay, *quotes_, *accounts_, FillBehaviour{}, nullptr);
  }

  std::size_t ContractOf(const char* exchange, const char* code) const {
    const std::size_t contract = data_.FindContract(exchange, code);
    EXPECT_NE(contract, BackendData::kNoContract) << code;
    return contract;
  }

  // A limit order of the demo account at its trade code and seat of the
  // exchange, taken by the exchange: at the other side's best price it
  // fills at once; else it waits ten ticks away.
  void Place(const char* exchange, const char* code, const char* tradeCode, const char* seat, const char* buySell,
             const char* openClose, std::int64_t lots, bool crossing) {
    TradingFloor::OrderRequest request;
    request.customer = kCustomer;
    request.contract = ContractOf(exchange, code);
    request.buySell = buySell;
    request.openClose = openClose;
    request.hedge = "0";
    request.lots = lots;
    const Quote quote = quotes_->QuoteOf(request.contract);
    const bool buy = request.buySell == "0";
    request.price = crossing ? (buy ? quote.asks[0].price : quote.bids[0].price)
                             : (buy ? quote.bids[0].price - 10 : quote.asks[0].price + 10);
    request.tradeCode = tradeCode;
    request.seat = seat;
    BookOrder entered;
    OrderProgress progress;
    const std::optional<Refused> refusal = floor_->Enter(request, entered, progress);
    ASSERT_FALSE(refusal) << code << ": " << refusal->text;
    floor_->Take(kCustomer, entered.order.number);
  }

  AccountDay Replayed() const {
    AccountDay day;
    std::string problem;
    EXPECT_TRUE(ReplayDay(data_, floor_->Business(), kCustomer, kTradingDay, floor_->OpeningPrices(), day, problem))
        << problem;
    return day;
  }

  void ExpectTheKeptDayReplayed() const {
    const AccountDay kept = floor_->DayOf(kCustomer);
    const AccountDay replayed = Replayed();
    EXPECT_EQ(FieldsOf(kept.details), FieldsOf(replayed.details));
    EXPECT_EQ(kept.fees, replayed.fees);
    EXPECT_EQ(kept.closingProfit, replayed.closingProfit);
    EXPECT_EQ(kept.premiumIn, replayed.premiumIn);
    EXPECT_EQ(kept.premiumOut, replayed.premiumOut);
    ExpectTheFundsOf(replayed);
  }

  // The funds the floor answers with are those of `replayed`.
  void ExpectTheFundsOf(const AccountDay& replayed) const {
    const Account& account = *data_.FindAccount(kCustomer);
    const Funds kept = floor_->FundsOf(account);
    const Funds fresh = ComputeFunds(data_, account, floor_->Business(), replayed, floor_->LastPrices(),
                                     kept.depositsToday, kept.withdrawalsToday, data_.FloatingProfitAvailable());
    const auto fields = [](const Funds& f) {
      return std::vector<double>{f.buyFrozen,     f.sellFrozen, f.frozenFee,  f.frozenPremium, f.buyMargin,
                                 f.sellMargin,    f.available,  f.equity,     f.fees,          f.floatingProfit,
                                 f.closingProfit, f.premiumIn,  f.premiumOut, f.optionValue,   f.optionFloatingMargin};
    };
    EXPECT_EQ(fields(kept), fields(fresh));
  }

  simbackend_test::DataFolder folder_;
  BackendData data_;
  std::unique_ptr<QuoteFeed> quotes_;
  std::unique_ptr<AccountBook> accounts_;
  std::unique_ptr<TradingFloor> floor_;
};

TEST_F(TradingFloorTest, TheDayKeptBetweenReadsIsTheDayReplayedAfresh) {
  ExpectTheKeptDayReplayed();
  struct Step {
    const char* exchange;
    const char* code;
    const char* tradeCode;
    const char* seat;
    const char* buySell;
    const char* openClose;
    std::int64_t lots;
  };
  // Opens, a close of yesterday's lots and one of today's at the Shanghai
  // exchange, a close by the exchange's strategy at Dalian.
  const Step steps[] = {
      {"sfe", "cu2701", "81000101", "S001", "0", "0", 1}, {"sfe", "cu2701", "81000101", "S001", "1", "1", 2},
      {"sfe", "cu2701", "81000101", "S001", "1", "2", 1}, {"dce", "m2705", "01000101", "D001", "1", "0", 4},
      {"dce", "m2705", "01000101", "D001", "0", "1", 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.code) + " " + step.buySell + step.openClose);
    Place(step.exchange, step.code, step.tradeCode, step.seat, step.buySell, step.openClose, step.lots, true);
    ExpectTheKeptDayReplayed();
  }
}

// A broker margins an option sold to open at its underlying's price when it
// filled, as the terminal does: the margin stays as the underlying moves.
TEST_F(TradingFloorTest, ASoldOptionKeepsTheMarginTakenAtItsUnderlyingsPriceWhenItFilled) {
  const std::size_t underlying = ContractOf("dce", "m2705");
  const std::int64_t atFill = quotes_->QuoteOf(underlying).last;
  Place("dce", "m2705-C-3000", "01000101", "D001", "1", "0", 2, true);
  ASSERT_EQ(floor_->Business().trades.back().underlyingPrice, atFill);
  const AccountDay before = floor_->DayOf(kCustomer);
  for (int step = 0; step < 100 && quotes_->QuoteOf(underlying).last == atFill; ++step) quotes_->Advance();
  ASSERT_NE(quotes_->QuoteOf(underlying).last, atFill) << "the underlying did not move";
  EXPECT_EQ(FieldsOf(floor_->DayOf(kCustomer).details), FieldsOf(before.details));
  ExpectTheKeptDayReplayed();
}

// The kinds of the records of the journal's last change set, and its orders.
struct LastChangeSet {
  std::vector<std::string> kinds;
  std::vector<BookOrder> orders;
};

LastChangeSet LastChangeSetOf(const std::string& journal, const ContractNames& names) {
  std::ifstream in(journal, std::ios::binary);
  std::string last;
  for (std::string line; std::getline(in, line);) last = line + '\n';
  std::vector<JournalRecord> records;
  EXPECT_TRUE(DayJournal::DecodeLine(last, records)) << last;
  LastChangeSet changeSet;
  for (const JournalRecord& record : records) {
    changeSet.kinds.push_back(record[0]);
    std::size_t place = 0;
    if (record[0] == kOrderRecord) {
      EXPECT_TRUE(ReadPlaced(record, names, place, changeSet.orders.emplace_back()));
    }
  }
  return changeSet;
}

// However many orders the day holds, a change set holds only what its
// change changed: a cancel the cancelled order, a fill the filled order,
// its trade and the last deal number.
TEST_F(TradingFloorTest, AChangeSetOfALongDayHoldsOnlyWhatItsChangeChanged) {
  std::vector<JournalRecord> records;
  std::string error;
  const std::unique_ptr<DayJournal> journal =
      DayJournal::Open(folder_.Path(), "20261210", false, {}, {}, records, error);
  ASSERT_NE(journal, nullptr) << error;
  floor_->KeepIn(*journal);
  // Money enough for every order.
  for (Account& account : data_.accounts)
    if (account.customer == kCustomer) account.yesterdayBalance = std::int64_t{1} << 40;
  const std::string path = folder_.Path() + "/" + DayJournal::FileName("20261210");
  for (int order = 0; order < 50; ++order) Place("sfe", "cu2701", "81000101", "S001", "0", "0", 1, false);
  const Account& account = *data_.FindAccount(kCustomer);
  const std::size_t working = floor_->WorkingOrders(account).size();
  const std::string number = floor_->WorkingOrders(account)[20].number;

  BookOrder cancelled;
  OrderProgress progress;
  std::string push;
  ASSERT_FALSE(floor_->Cancel(kCustomer, std::stoll(number), "", false, cancelled, progress, push));
  LastChangeSet changeSet = LastChangeSetOf(path, floor_->Names());
  EXPECT_EQ(changeSet.kinds, std::vector<std::string>{kOrderRecord});
  ASSERT_EQ(changeSet.orders.size(), 1u);
  EXPECT_EQ(changeSet.orders[0], cancelled);

  Place("sfe", "cu2701", "81000101", "S001", "0", "0", 1, true);
  changeSet = LastChangeSetOf(path, floor_->Names());
  EXPECT_EQ(changeSet.kinds, (std::vector<std::string>{kOrderRecord, kTradeRecord, kNumbersRecord}));
  ASSERT_EQ(changeSet.orders.size(), 1u);
  EXPECT_EQ(changeSet.orders[0].order.state, "c");
  EXPECT_EQ(floor_->WorkingOrders(account).size(), working - 1);
}

}  // namespace
}  // namespace simbackend
