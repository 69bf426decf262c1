// The position summary: the current position details summed per account,
// exchange, contract, direction, hedge, trade code and seat.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend/field_text.h"
#include "engine/operation_engine_base.h"
#include "position_book.h"
#include "position_rows.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::RowAt;

using position_rows::kOrdinaryKind;

// Whether a detail belongs to a summary row; the detail's contract code is
// already trimmed.
bool SameSummaryKey(const PositionSummaryRow& row, const PositionDetailRow& detail) {
  return Text(row.szTradeAccount) == Text(detail.szTradeAccount) &&
         Text(row.szExchangeCode) == Text(detail.szExchangeCode) &&
         Text(row.szContractCode) == Text(detail.szContractCode) && Text(row.szFlagSH) == Text(detail.szFlagSH) &&
         Text(row.szFlagBS) == Text(detail.szFlagBS) && Text(row.szMapCode) == Text(detail.szMapCode) &&
         Text(row.szSeatCode) == Text(detail.szSeatCode);
}

// The first row from `first` on that the detail belongs to.
std::optional<std::uint32_t> FindSummaryRow(const EngineTable& summary, std::uint32_t first,
                                            const PositionDetailRow& detail) {
  for (std::uint32_t index = first; index < summary.GetCount(); ++index) {
    const std::optional<PositionSummaryRow> row = RowAt<PositionSummaryRow>(summary, index);
    if (row && SameSummaryKey(*row, detail)) return index;
  }
  return std::nullopt;
}

// A row's sums as the position book keeps them; its lots of today stay
// empty while none were opened today.
void WriteSums(PositionSummaryRow& row, const PositionBook::Sums& sums, int priceDecimals) {
  WriteSummarySums(row, sums, priceDecimals);
  if (sums.todayLots == 0) SetText(row.szTodayVolume, "");
}

// A row of one detail keeps the detail's texts.
PositionSummaryRow NewSummaryRow(const PositionDetailRow& detail, const PositionBook::Sums& sums,
                                 const ContractRow& contract) {
  PositionSummaryRow row{};
  SetText(row.szTradeAccount, Text(detail.szTradeAccount));
  SetText(row.szExchangeCode, Text(detail.szExchangeCode));
  SetText(row.szContractCode, Text(detail.szContractCode));
  SetText(row.szFlagSH, Text(detail.szFlagSH));
  SetText(row.szPositionVolume, Text(detail.szPositionVolume));
  SetText(row.szMapCode, Text(detail.szMapCode));
  SetText(row.szVarietyCode, Text(detail.szVarietyCode));
  SetText(row.szAccountDay, Text(detail.szAccountDay));
  SetText(row.szPositionPrice, Text(detail.szPositionPrice));
  SetText(row.szOpenPrice, Text(detail.szOpenPrice));
  SetText(row.szFlagBS, Text(detail.szFlagBS));
  SetText(row.szSeatCode, Text(detail.szSeatCode));
  SetText(row.szEngrossCautionMoney, Text(detail.szEngrossCautionMoney));
  if (sums.todayLots != 0) SetText(row.szTodayVolume, Text(detail.szPositionVolume));
  const int decimals = PriceDecimalsOf(contract);
  SetPrice(row.szOpenCost, UnitsValue(sums.openCost, kMaxPriceDecimals), decimals);
  SetPrice(row.szPositionCost, UnitsValue(sums.positionCost, kMaxPriceDecimals), decimals);
  SetText(row.szTradeClass, Text(contract.szTradeClass));
  return row;
}

}  // namespace

void COperationEngineBase::BuildPositionSummary(EngineTable& output, PositionKinds kinds) {
  std::vector<PriceContractRow> prices;
  {
    std::lock_guard guard(lock_);
    const std::string tradingDate = GetLoginTexts().tradingDate;
    EngineTable& details = TableAt(Table::kPositionDetails);
    // The rows this build appends, from `first` on, and their sums kept as
    // the position book keeps them, so that both agree to the last decimal.
    const std::uint32_t first = output.GetCount();
    std::vector<PositionBook::Sums> sums;
    for (std::uint32_t index = 0; index < details.GetCount(); ++index) {
      std::optional<PositionDetailRow> detail = RowAt<PositionDetailRow>(details, index);
      if (!detail || (kinds == PositionKinds::kOrdinaryOnly && Text(detail->szPosKind) != kOrdinaryKind)) continue;
      // The details keep their contract codes trimmed, as later matches expect.
      SetText(detail->szContractCode, std::string(backend::TrimBlanks(Text(detail->szContractCode))));
      typed_rows::StoreRow(details, index, *detail);
      if (Text(detail->szContractCode).empty()) continue;

      const PositionBook::Sums adds = PositionBook::SumsOfDetail(*detail, tradingDate);
      ContractRow contract{};
      FindContract(Text(detail->szExchangeCode), Text(detail->szContractCode), contract);
      if (const std::optional<std::uint32_t> match = FindSummaryRow(output, first, *detail)) {
        PositionBook::Sums& total = sums[*match - first];
        total.Add(adds);
        PositionSummaryRow row = *RowAt<PositionSummaryRow>(output, *match);
        WriteSums(row, total, PriceDecimalsOf(contract));
        typed_rows::StoreRow(output, *match, row);
      } else if (typed_rows::AppendRow(output, NewSummaryRow(*detail, adds, contract))) {
        sums.push_back(adds);
      }  // a row the list cannot take is left out
    }
    prices = typed_rows::AllRows<PriceContractRow>(TableAt(Table::kPriceContracts));
  }
  // Priced row by row, each taking the lock for itself, so that no quote is
  // waited for under it.
  for (const PriceContractRow& price : prices) UpdateContractProfit(price, output);
}

}  // namespace engine
