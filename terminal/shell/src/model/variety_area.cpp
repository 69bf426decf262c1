// The per-contract order parameters of "VarietyParamSet.ini": one key per
// contract code, "%s|%s|%d|%d|%d|%.2f|%.2f|%.2f|" (exchange name, variety
// name, default lots, maximum lots of a limit and of a market order,
// take-profit, stop-loss and close offsets).
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ini_values.h"
#include "platform/ini_file.h"
#include "platform/separated_fields.h"
#include "shell/settings_areas.h"
#include "transport/field_text.h"

namespace shell {
namespace {

constexpr std::string_view kSection = "VarietyParam";
// Cap on the bytes read for one contract's value.
constexpr std::size_t kMaxValueBytes = 511;

// Position n as counted by platform::FieldValue; Load reads lots from positions 3 to 5 and offsets
// from 6 to 8, after the two names. A missing or unparsable field gives 0.
int IntField(std::string_view value, int n) {
  return transport::ParseDecimal(platform::FieldValue(value, n)).value_or(0);
}

double NumberField(std::string_view value, int n) {
  double number = 0;
  // A field with no leading number gives 0.
  return ini::ParseLeadingNumber(platform::FieldValue(value, n), number) ? number : 0;
}

// A row is saved only if some lot count is at least 1 or some offset exceeds its threshold. A
// closeOffset of 0.00005 alone, or any negative offset, counts as no value.
bool CarriesAValue(const client::VarietyParamRow& row) {
  return row.defaultLots >= 1 || row.maxLimitLots >= 1 || row.maxMarketLots >= 1 || row.takeProfitOffset > 0.00001 ||
         row.stopLossOffset > 0.00001 || row.closeOffset > 0.0001;
}

std::string ValueOf(const client::VarietyParamRow& row) {
  std::string value;
  platform::AppendField(value, FieldText(row.exchangeName));
  platform::AppendField(value, FieldText(row.varietyName));
  // For example, lots 1, 10 and 5 with offsets 2.5, 3 and 0 give "1|10|5|2.50|3.00|0.00|".
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "%d|%d|%d|%.2f|%.2f|%.2f|", row.defaultLots, row.maxLimitLots,
                row.maxMarketLots, row.takeProfitOffset, row.stopLossOffset, row.closeOffset);
  return value + numbers;
}

}  // namespace

VarietyParamArea::VarietyParamArea(VarietyContractSource contracts) : contracts_(std::move(contracts)) {
  SetIniPath("\\Config\\VarietyParamSet.ini");
}

bool VarietyParamArea::Load() {
  client::VarietyParamRows* rows = Record();
  if (rows == nullptr) return false;
  // Cleared so that a repeated load does not duplicate rows.
  rows->clear();
  std::vector<VarietyContract> contracts;
  // Rows come only from the contract source, and file keys of contracts it does not list are
  // ignored. With no source, or a failing one, rows stay empty and Save writes nothing, so the
  // file is left as it was.
  builtFromContracts_ = contracts_ && contracts_(contracts);
  if (!builtFromContracts_) return true;
  const ini::Section section(IniPath(), kSection);
  for (const VarietyContract& contract : contracts) {
    client::VarietyParamRow row;
    SetField(row.varietyName, contract.varietyName);
    SetField(row.varietyCode, contract.varietyCode);
    SetField(row.contractCode, contract.contractCode);
    SetField(row.exchangeCode, contract.exchangeCode);
    SetField(row.exchangeName, contract.exchangeName);
    SetField(row.priceTick, contract.priceTick);
    const std::string value = section.Text(FieldText(row.contractCode), kMaxValueBytes);
    // A contract without a key keeps the row's default numbers.
    if (!value.empty()) {
      row.defaultLots = IntField(value, 3);
      row.maxLimitLots = IntField(value, 4);
      row.maxMarketLots = IntField(value, 5);
      row.takeProfitOffset = NumberField(value, 6);
      row.stopLossOffset = NumberField(value, 7);
      row.closeOffset = NumberField(value, 8);
    }
    rows->push_back(row);
  }
  return true;
}

bool VarietyParamArea::Save() {
  const client::VarietyParamRows* rows = Record();
  if (rows == nullptr) return false;
  if (!builtFromContracts_) return true;
  // One replacement of the file: a crash never leaves the section half
  // written, and a file of many contracts is written once, not once each.
  std::vector<std::pair<std::string, std::string>> values;
  for (const client::VarietyParamRow& row : *rows) {
    // Rows that carry no value get no key in the written section.
    if (CarriesAValue(row)) values.emplace_back(FieldText(row.contractCode), ValueOf(row));
  }
  platform::WriteIniSection(IniPath(), kSection, values);
  return true;
}

bool VarietyParamArea::ToPage() {
  // dynamic_cast yields null when the page does not show VarietyParamRows, and the call then
  // returns false.
  auto* page = dynamic_cast<RecordPage<client::VarietyParamRows>*>(Page());
  if (Record() == nullptr || page == nullptr) return false;
  page->ShowRecord(*Record());
  return true;
}

bool VarietyParamArea::FromPage() {
  auto* page = dynamic_cast<RecordPage<client::VarietyParamRows>*>(Page());
  if (Record() == nullptr || page == nullptr) return false;
  page->ReadRecord(*Record());
  return true;
}

}  // namespace shell
