/*
 * Builds and compares the keys that place position details and summary rows, turns a fill row into
 * a closing trade, and fills a new position detail from an opening trade. Detail keys trim blanks
 * around the contract code, while summary keys take it as stored. Contract keys close each code
 * with a zero byte, so exchange "AB" with contract "C" and exchange "A" with contract "BC" give
 * different texts.
 */
#include "position_rows.h"

#include <string>

#include "engine/contract_kind.h"
#include "transport/field_text.h"

namespace engine::position_rows {

// Anything KindOf does not class as futures counts here, including a trade class it cannot name.
bool IsOption(const ContractRow& contract) { return KindOf(Text(contract.szTradeClass)) != ContractKind::kFutures; }

// Appends rather than replaces, so a reused buffer must be cleared first, as PricedContracts::Find
// does; without the terminators "AB"+"C" and "A"+"BC" would both read "ABC".
void AppendContractKey(std::string& key, std::string_view exchangeCode, std::string_view contractCode) {
  key.append(exchangeCode).push_back('\0');
  key.append(contractCode).push_back('\0');
}

std::string ContractKey(std::string_view exchangeCode, std::string_view contractCode) {
  std::string key;
  AppendContractKey(key, exchangeCode, contractCode);
  return key;
}

// The map code becomes tradeCode, szNameBS and szNameSH become buySell and hedge, and the deal
// hands are read as an integer for lots.
ClosingTrade ClosingTradeOf(const TradeRow& trade) {
  return {.account = Text(trade.szTradeAccount),
          .exchangeCode = Text(trade.szExchangeCode),
          .seatCode = Text(trade.szSeatCode),
          .tradeCode = Text(trade.szMapCode),
          .contractCode = Text(trade.szContractCode),
          .buySell = Text(trade.szNameBS),
          .hedge = Text(trade.szNameSH),
          .lots = ReadInt(trade.szDealHands)};
}

// Only the contract code is trimmed; every other field is copied as stored.
PositionKey KeyOf(const PositionDetailRow& detail) {
  return {.account = std::string(Text(detail.szTradeAccount)),
          .exchangeCode = std::string(Text(detail.szExchangeCode)),
          .seatCode = std::string(Text(detail.szSeatCode)),
          .tradeCode = std::string(Text(detail.szMapCode)),
          .contractCode = std::string(transport::TrimBlanks(Text(detail.szContractCode))),
          .hedge = std::string(Text(detail.szFlagSH)),
          .buySell = std::string(Text(detail.szFlagBS))};
}

// Compares field by field without building a string, and stops at the first mismatch; the contract
// code is trimmed as in KeyOf, so a detail stored with blanks still matches its key.
bool HasKey(const PositionDetailRow& detail, const PositionKey& key) {
  return Text(detail.szFlagBS) == key.buySell &&
         transport::TrimBlanks(Text(detail.szContractCode)) == key.contractCode &&
         Text(detail.szTradeAccount) == key.account && Text(detail.szExchangeCode) == key.exchangeCode &&
         Text(detail.szSeatCode) == key.seatCode && Text(detail.szMapCode) == key.tradeCode &&
         Text(detail.szFlagSH) == key.hedge;
}

// The contract code is taken untrimmed, unlike the detail's key, so a row holding blanks matches
// only a key with the same blanks.
PositionKey KeyOf(const PositionSummaryRow& row) {
  return {.account = std::string(Text(row.szTradeAccount)),
          .exchangeCode = std::string(Text(row.szExchangeCode)),
          .seatCode = std::string(Text(row.szSeatCode)),
          .tradeCode = std::string(Text(row.szMapCode)),
          .contractCode = std::string(Text(row.szContractCode)),
          .hedge = std::string(Text(row.szFlagSH)),
          .buySell = std::string(Text(row.szFlagBS))};
}

bool HasKey(const PositionSummaryRow& row, const PositionKey& key) {
  return Text(row.szFlagBS) == key.buySell && Text(row.szContractCode) == key.contractCode &&
         Text(row.szTradeAccount) == key.account && Text(row.szExchangeCode) == key.exchangeCode &&
         Text(row.szSeatCode) == key.seatCode && Text(row.szMapCode) == key.tradeCode &&
         Text(row.szFlagSH) == key.hedge;
}

// Starts from a zeroed row, so any field not set stays empty; one input fills two fields where the
// detail keeps both: the trading date as trading and open date, the price as holding and open
// price, the margin as szEngrossCautionMoney and szAnswerField21.
PositionDetailRow NewDetail(const OpenedLots& opened) {
  PositionDetailRow row{};
  SetText(row.szTradeAccount, opened.account);
  SetText(row.szTradingDate, opened.tradingDate);
  SetText(row.szOpenDate, opened.tradingDate);
  SetText(row.szDealNo, opened.dealNo);
  SetText(row.szSeatCode, opened.seatCode);
  SetText(row.szExchangeCode, opened.exchangeCode);
  SetText(row.szAnswerField11, opened.answerField11);
  SetText(row.szMapCode, opened.tradeCode);
  SetText(row.szVarietyCode, opened.variety);
  SetText(row.szAccountDay, opened.deliveryPeriod);
  SetText(row.szFlagBS, opened.buySell);
  SetText(row.szFlagSH, opened.hedge);
  SetInt(row.szPositionVolume, opened.lots);
  SetText(row.szPositionPrice, opened.price);
  SetText(row.szOpenPrice, opened.price);
  SetMoney(row.szEngrossCautionMoney, opened.margin);
  SetMoney(row.szAnswerField21, opened.margin);
  SetInt(row.szVolumePerHand, opened.multiplier);
  SetText(row.szPosKind, opened.combinationKind);
  SetText(row.szContractCode, opened.contractCode);
  return row;
}

}  // namespace engine::position_rows
