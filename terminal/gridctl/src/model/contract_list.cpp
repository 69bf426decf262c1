/*
 * Copies the fixed-size contract rows out of a data set, sorts them in place by variety code then
 * contract code, matches typed code prefixes ignoring letter case, and keeps variety code and name
 * pairs, one per code, in fixed-size entries.
 */
#include "gridctl/model/contract_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/gbk.h"

namespace gridctl {
namespace {

// Entries shorter than a row are skipped; longer ones are used only in their first kRowSize bytes.
constexpr std::size_t kRowSize = sizeof(engine::ReducedContractRow);

bool RowBefore(const engine::ReducedContractRow& left, const engine::ReducedContractRow& right) {
  const std::string_view leftVariety = FieldText(left.szVarietyCode);
  const std::string_view rightVariety = FieldText(right.szVarietyCode);
  if (leftVariety != rightVariety) return leftVariety < rightVariety;
  return FieldText(left.szContractCode) < FieldText(right.szContractCode);
}

}  // namespace

std::vector<engine::ReducedContractRow> ContractRowsOf(const transport::CxDataSet& contracts) {
  std::vector<engine::ReducedContractRow> rows;
  for (std::uint32_t index = 0; index < contracts.GetCount(); ++index) {
    const auto value = contracts.GetValue(index);
    if (value.size() < kRowSize) continue;
    engine::ReducedContractRow row;
    std::memcpy(&row, value.data(), kRowSize);
    rows.push_back(row);
  }
  return rows;
}

void SortContractRows(transport::CxDataSet& contracts) {
  std::vector<std::uint32_t> places;
  for (std::uint32_t index = 0; index < contracts.GetCount(); ++index) {
    // Same filter as ContractRowsOf, so places[at] is where rows[at] sat: entries [cu, short, al]
    // give places {0, 2}, al goes to 0, cu to 2, and entry 1 stays as it was.
    if (contracts.GetValue(index).size() >= kRowSize) places.push_back(index);
  }
  std::vector<engine::ReducedContractRow> rows = ContractRowsOf(contracts);
  std::stable_sort(rows.begin(), rows.end(), RowBefore);
  // The rows go back into the places rows held, in their new order.
  for (std::size_t at = 0; at < places.size(); ++at) std::memcpy(contracts.GetDataPtr(places[at]), &rows[at], kRowSize);
}

bool CodeStartsWith(std::string_view code, std::string_view typed) {
  if (typed.size() > code.size()) return false;
  // Only ASCII letters fold, so "CU27" matches "cu2701"; an empty typed text matches every code.
  const auto folded = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t at = 0; at < typed.size(); ++at) {
    if (folded(typed[at]) != folded(code[at])) return false;
  }
  return true;
}

void VarietyList::AddVariety(std::string_view code, std::string_view name) {
  // The code is cut to what GbkFitLength allows in kTextSize - 1 bytes and repeats are found by
  // the cut code, so the zeroed entry keeps a terminating zero after both texts.
  const std::string_view cutCode = code.substr(0, platform::GbkFitLength(code, kTextSize - 1));
  for (int index = 0; index < Count(); ++index) {
    if (Code(index) == cutCode) return;
  }
  std::array<char, kEntrySize> entry{};
  std::memcpy(entry.data(), cutCode.data(), cutCode.size());
  std::memcpy(entry.data() + kTextSize, name.data(), platform::GbkFitLength(name, kTextSize - 1));
  entries_.AddEntry(nullptr, entry.data(), entry.size(), 0);
}

std::string VarietyList::Code(int index) const { return TextAt(index, 0); }

std::string VarietyList::Name(int index) const { return TextAt(index, kTextSize); }

std::string VarietyList::TextAt(int index, std::size_t offset) const {
  // A negative index or a short entry reads as empty text.
  if (index < 0) return {};
  const auto value = entries_.GetValue(static_cast<std::size_t>(index));
  if (value.size() < kEntrySize) return {};
  const char* text = reinterpret_cast<const char*>(value.data()) + offset;
  return {text, ::strnlen(text, kTextSize)};
}

}  // namespace gridctl
