// The position summary: the current position details summed per account,
// exchange, contract, direction, hedge, trade code and seat.
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/operation_engine_base.h"
#include "position_book.h"
#include "position_rows.h"
#include "summary_profit.h"
#include "transport/field_text.h"
#include "typed_rows.h"

namespace engine {
namespace {

using typed_rows::RowAt;

using position_rows::kOrdinaryKind;

// The key of the summary row a detail counts in; its contract code already
// trimmed. A zero byte, which no field text holds, closes each text.
std::string SummaryKeyOf(const PositionDetailRow& detail) {
  std::string key;
  for (const std::string_view text :
       {Text(detail.szTradeAccount), Text(detail.szExchangeCode), Text(detail.szContractCode), Text(detail.szFlagSH),
        Text(detail.szFlagBS), Text(detail.szMapCode), Text(detail.szSeatCode)}) {
    key.append(text).push_back('\0');
  }
  return key;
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
    // The rows this build appends, from `first` on, by key, and their sums
    // kept as the position book keeps them, so that both agree to the last
    // decimal.
    const std::uint32_t first = output.GetCount();
    std::unordered_map<std::string, std::uint32_t> rowOf;
    std::vector<PositionBook::Sums> sums;
    for (std::uint32_t index = 0; index < details.GetCount(); ++index) {
      std::optional<PositionDetailRow> detail = RowAt<PositionDetailRow>(details, index);
      if (!detail || (kinds == PositionKinds::kOrdinaryOnly && Text(detail->szPosKind) != kOrdinaryKind)) continue;
      // The details keep their contract codes trimmed, as later matches expect.
      SetText(detail->szContractCode, std::string(transport::TrimBlanks(Text(detail->szContractCode))));
      typed_rows::StoreRow(details, index, *detail);
      if (Text(detail->szContractCode).empty()) continue;

      const PositionBook::Sums adds = PositionBook::SumsOfDetail(*detail, tradingDate);
      ContractRow contract{};
      FindContract(Text(detail->szExchangeCode), Text(detail->szContractCode), contract);
      std::string key = SummaryKeyOf(*detail);
      if (const auto match = rowOf.find(key); match != rowOf.end()) {
        PositionBook::Sums& total = sums[match->second - first];
        total.Add(adds);
        PositionSummaryRow row = *RowAt<PositionSummaryRow>(output, match->second);
        WriteSums(row, total, PriceDecimalsOf(contract));
        typed_rows::StoreRow(output, match->second, row);
      } else if (typed_rows::AppendRow(output, NewSummaryRow(*detail, adds, contract))) {
        rowOf.emplace(std::move(key), output.GetCount() - 1);
        sums.push_back(adds);
      }  // a row the list cannot take is left out
    }
    prices = typed_rows::AllRows<PriceContractRow>(TableAt(Table::kPriceContracts));
  }
  ValueSummaryAt(output, prices);
}

}  // namespace engine
