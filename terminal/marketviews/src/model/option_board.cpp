/*
 * Lays out the option T board and drives its model: the grid of one series' calls and puts, the
 * detail of one contract, and the quote of the series' underlying that picks the shaded
 * at-the-money row. LoadOptionContracts takes a new map and catalogue and registers for quotes on
 * the first load. ShowSeries switches series, moves the quote reference from the old underlying to
 * the new one, refills the grid and reshades it. OnQuote reshades on underlying quotes, otherwise
 * feeds the grid and the detail, and calls refresh_ when something shown changed.
 */
#include "marketviews/model/option_board.h"

#include <algorithm>
#include <cmath>

#include "marketviews/model/quote_format.h"

namespace marketviews {
namespace {

// The strip of the button and the combo, the detail panel's width and the
// toggle's between the grid and the panel.
constexpr int kStripHeight = 22;
constexpr int kButtonWidth = 120;
constexpr int kDetailWidth = 180;
constexpr int kToggleWidth = 5;
constexpr std::string_view kIndexExchange = "cffex";
// A price within this of 0 is none.

std::string JoinCodes(const std::vector<std::string>& codes) {
  std::string text;
  for (const std::string& code : codes) text += (text.empty() ? "" : ",") + code;
  return text;
}

}  // namespace

// With client (0,0,800,600) and the detail shown: button 0..120, combo 121..241, both in rows
// 0..21; detail 620..800, toggle 615..620 and grid 0..615 from row 22. With the detail hidden the
// toggle takes 795..800 and the grid runs to 795.
BoardLayout LayOutBoard(const Rect& client, bool detailHidden) {
  BoardLayout layout;
  const int top = client.top + kStripHeight;
  layout.centreButton = {client.left, client.top, client.left + kButtonWidth, client.top + kStripHeight - 1};
  layout.seriesCombo = {client.left + kButtonWidth + 1, client.top, client.left + 2 * kButtonWidth + 1,
                        client.top + kStripHeight - 1};
  if (!detailHidden) layout.detail = {client.right - kDetailWidth, top, client.right, client.bottom};
  const int panelLeft = detailHidden ? client.right : layout.detail.left;
  layout.detailToggle = {panelLeft - kToggleWidth, top, panelLeft, client.bottom};
  layout.grid = {client.left, top, panelLeft - kToggleWidth, client.bottom};
  return layout;
}

OptionBoard::OptionBoard(quotes::CtbOptionalContract& quotes, IndexPrice indexPrice, Notice notice)
    : quotes_(quotes), indexPrice_(std::move(indexPrice)), notice_(std::move(notice)), grid_(quotes) {}

OptionBoard::~OptionBoard() {
  if (!loaded_) return;
  quotes_.UnregisterWatch(this);
  HoldUnderlying(std::nullopt);
}

bool OptionBoard::LoadOptionContracts(OptionMap map, ContractCatalogue catalogue) {
  // An empty map, or the same map already loaded, changes nothing and gives false.
  if (map.Empty() || (loaded_ && map == map_)) return false;
  map_ = std::move(map);
  catalogue_ = std::move(catalogue);
  if (!loaded_) quotes_.RegisterWatch(this);
  loaded_ = true;
  // A series not in the new map, the unset one on first load included, falls back to the map's
  // first series.
  if (map_.FindSeriesContracts(series_) == nullptr) return ShowSeries(map_.FirstSeries()->name);
  // Saved because ShowSeries resets the detail to the first contract; it is reselected when
  // LetterOf finds it with a letter in the new grid.
  const std::string detailed = detail_.Contract();
  ShowSeries(series_);
  if (!LetterOf(detailed).empty()) SelectOption(detailed);
  return true;
}

bool OptionBoard::ShowSeries(const std::string& name) {
  const OptionSeries* series = map_.FindSeriesContracts(name);
  if (series == nullptr) return false;
  series_ = name;
  const OptionExchange* exchange = map_.ExchangeOf(name);
  // An index option's underlying is no contract the quote table can hold.
  std::optional<quotes::ContractKey> underlying;
  if (exchange != nullptr && exchange->abbreviation != kIndexExchange) {
    underlying = quotes::MakeContractKey(exchange->id, name);
  }
  HoldUnderlying(underlying);
  grid_.SetContracts(series->contracts);
  grid_.RefillRows(catalogue_);
  Reshade();
  // A series made by OptionMap::Build holds at least one contract.
  const OptionContract& first = series->contracts.front();
  detail_.SetContract(first.code, first.letter);
  detail_.SetQuote(grid_.GetStoredQuote(first.code), catalogue_.DecimalsOf(first.code));
  TellUnquoted();
  return true;
}

void OptionBoard::SelectOption(const std::string& code) {
  detail_.SetContract(code, LetterOf(code));
  detail_.SetQuote(grid_.GetStoredQuote(code), catalogue_.DecimalsOf(code));
}

std::string OptionBoard::LetterOf(const std::string& code) const {
  const auto found = std::ranges::find(grid_.Contracts(), code, &OptionContract::code);
  return found == grid_.Contracts().end() ? std::string() : found->letter;
}

double OptionBoard::UnderlyingPrice() const {
  if (grid_.Contracts().empty()) return -1;
  if (!underlying_) {
    // Index options ask indexPrice_ with the series' first contract; -1 when it has no price.
    const std::optional<double> index = indexPrice_ ? indexPrice_(grid_.Contracts().front()) : std::nullopt;
    return index.value_or(-1);
  }
  transport::QuoteRecord quote;
  if (!quotes_.FindQuote(underlying_->Exchange(), underlying_->Code(), quote)) return -1;
  // The last price first, then the previous settlement; -1 when neither has a value.
  if (std::fabs(quote.fNewPrice) >= kNoPrice) return quote.fNewPrice;
  if (std::fabs(quote.fPreSettlementPrice) >= kNoPrice) return quote.fPreSettlementPrice;
  return -1;
}

int OptionBoard::Reshade() {
  const int row = grid_.AtTheMoneyRow(UnderlyingPrice());
  grid_.Shade(row);
  return row;
}

bool OptionBoard::OnQuote(int event, const transport::QuoteRecord* quote) {
  if (event != quotes::kQuoteEvent || quote == nullptr) return true;
  // The shaded row before this quote, to tell whether the shading moved.
  const int shaded = grid_.ShadedRow();
  bool changed = false;
  if (underlying_ && quotes::KeyOf(*quote) == *underlying_) {
    changed = Reshade() != shaded;
  } else if (grid_.OnQuote(*quote, catalogue_)) {
    // SetQuote gives false for quotes of other contracts, so refresh_ is called only when the
    // detail's contract was quoted.
    changed = detail_.SetQuote(*quote, catalogue_.DecimalsOf(quotes::FieldText(quote->szCode)));
  }
  if (changed && refresh_) refresh_();
  return true;
}

bool OptionBoard::OnQuotesStale(bool stale) {
  if (staleChanged_) staleChanged_(stale);
  return true;
}

void OptionBoard::HoldUnderlying(const std::optional<quotes::ContractKey>& key) {
  std::vector<quotes::ContractKey> released;
  std::vector<quotes::ContractKey> added;
  // Releases the old underlying and adds the new one in a single call; nullopt only releases, as
  // the destructor does.
  if (underlying_) released.push_back(*underlying_);
  if (key) added.push_back(*key);
  underlying_ = key;
  quotes_.MoveQuoteRefs(released, added);
}

// A full quote table is said once per change of what it leaves out, the
// contracts of other holders with the board's own.
void OptionBoard::TellUnquoted() {
  std::vector<std::string> codes;
  for (const quotes::ContractKey& key : quotes_.UnslottedContracts()) codes.emplace_back(key.Code());
  // The same list as last time says nothing; an empty list is still stored, so the next time the
  // table fills up it is told again.
  if (codes == unquoted_) return;
  unquoted_ = std::move(codes);
  if (unquoted_.empty() || !notice_) return;
  notice_("期权T型报价：行情表已满" + std::to_string(quotes::CtbQuotationCom::kMaxSlots) +
          "个合约，以下合约收不到行情：" + JoinCodes(unquoted_));
}

}  // namespace marketviews
