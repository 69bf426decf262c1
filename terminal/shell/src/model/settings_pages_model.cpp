/*
 * Holds the logic behind the settings pages: gateway field checks and list sorting, proxy type
 * mapping, hot-key modifiers, the per-variety lots and offsets grid, the watch-list groups, and
 * the check of a price level against daily limits. ReadPageTables reads exchanges and contracts
 * from the engine. VarietyPageModel::SetTables builds the exchange and variety choices from those
 * tables. ApplyEdit and ApplyBatch change working_, the model's variety rows. The watch functions
 * change the option and future lists of a CtbOptionalContract, and stop once the file has left
 * unsaved changes.
 */
#include "shell/settings_pages_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <set>

#include "client/fixed_text.h"
#include "engine/contract_kind.h"
#include "engine/query_facade.h"
#include "engine/reference_rows.h"
#include "engine/row_field.h"
#include "gridctl/model/numeric_rules.h"
#include "ini_values.h"
#include "quotes/group_tables.h"
#include "quotes/optional_contract.h"
#include "transport/cx_data_set.h"
#include "transport/field_text.h"

namespace shell {
namespace {

constexpr std::string_view kNoValue = "--";

// Empty text counts as the all-items choice, just like kAllItems itself.
bool IsAll(std::string_view text) { return text.empty() || text == kAllItems; }

// Compares bytes without regard to case. When one text is a prefix of the other, the shorter comes
// first, so "ab" sorts before "ABC".
int CompareWithoutCase(std::string_view left, std::string_view right) {
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int l = std::tolower(static_cast<unsigned char>(left[i]));
    const int r = std::tolower(static_cast<unsigned char>(right[i]));
    if (l != r) return l < r ? -1 : 1;
  }
  return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

// The names of the lots columns, from variety_column::kFirstLots on.
constexpr std::string_view kLotsColumnNames[] = {"默认手数", "最大现价拆单手数", "最大市价拆单手数"};
constexpr std::string_view kOffsetRefusal = "你输入的价格不符合最小变动价位";

// Lots of a setting: none or 0 clears it; nothing for lots that are no
// whole number (LotsMessage says why).
std::optional<int> SettingLots(const gridctl::LotsReading& reading) {
  const std::optional<long> lots = gridctl::LotsFromZero(reading);
  // Gives the lots count for valid input, 0 for none, narrowed from long to int.
  return lots ? std::optional<int>(static_cast<int>(*lots)) : std::nullopt;
}

std::optional<int> SettingLots(std::string_view text) {
  return SettingLots(gridctl::ReadLots(text, gridctl::kMostLots));
}

}  // namespace

std::optional<std::string> ValidateFields(const GatewayFields& fields) {
  if (transport::TrimBlanks(fields.name).empty()) return "网关名称不能为空";
  const std::string_view address = transport::TrimBlanks(fields.address);
  if (address.empty() || address == "0.0.0.0") return "IP地址不正确";
  const std::string_view port = transport::TrimBlanks(fields.port);
  if (port.empty()) return "端口不能为空";
  const std::optional<int> number = transport::ParseDecimal(port);
  // "0", "70000" and any text ParseDecimal rejects all fail.
  if (!number || *number < 1 || *number > 65535) return "端口必须是1到65535之间的数字";
  return std::nullopt;
}

bool GatewayCellBefore(std::string_view left, std::string_view right, bool descending) {
  const bool leftNone = left == kNoValue;
  const bool rightNone = right == kNoValue;
  // Cells of "--" come after all others in both directions, and two such cells count as equal.
  if (leftNone || rightNone) return !leftNone && rightNone;
  const int order = CompareWithoutCase(left, right);
  return descending ? order > 0 : order < 0;
}

std::vector<int> SortedRows(const std::vector<std::string>& cells, bool descending) {
  std::vector<int> rows(cells.size());
  std::iota(rows.begin(), rows.end(), 0);
  // stable_sort keeps equal cells in their current order, so ties do not move when the sort
  // repeats.
  std::stable_sort(rows.begin(), rows.end(), [&](int left, int right) {
    return GatewayCellBefore(cells[static_cast<std::size_t>(left)], cells[static_cast<std::size_t>(right)], descending);
  });
  return rows;
}

// Clicking the sorted column reverses its direction. A newly clicked column starts ascending.
void ListSort::Click(int clicked) {
  if (clicked == column) {
    descending = !descending;
  } else {
    column = clicked;
    descending = false;
  }
}

// Types 2/3 and 4/5 are the same list item without and with user verification, as ProxyTypeOfItem
// shows. For example, type 5 selects item 3.
std::optional<int> ProxyItemOfType(int type) {
  switch (type) {
    case 0: return 0;
    case 1: return 1;
    case 2:
    case 3: return 2;
    case 4:
    case 5: return 3;
    default: return std::nullopt;
  }
}

// Reverses ProxyItemOfType: item 3 with verification gives type 5. Item 0 or any unknown item
// gives 0.
int ProxyTypeOfItem(int item, bool verifyUser) {
  switch (item) {
    case 1: return 1;
    case 2: return verifyUser ? 3 : 2;
    case 3: return verifyUser ? 5 : 4;
    default: return 0;
  }
}

ProxyEnabling ProxyEnablingOf(int item, bool verifyWanted) {
  if (item <= 0) return {};
  // Item 1 enables only the address and port. Items 2 and above also enable the verify box, and
  // the user fields follow the wanted verification.
  if (item == 1) return {.address = true, .port = true};
  return {.address = true, .port = true, .verifyBox = true, .verifyChecked = verifyWanted, .user = verifyWanted};
}

std::string ProxyFieldsRefusal(int item, std::string_view address, std::string_view port) {
  static constexpr const char* kProtocols[] = {"SOCKS4", "SOCKS5", "HTTP"};
  if (item < 1 || item > 3) return {};
  const std::string protocol = kProtocols[item - 1];
  if (transport::TrimBlanks(address).empty()) return protocol + "代理服务器地址为空！";
  if (transport::TrimBlanks(port).empty()) return protocol + "代理服务器端口为空！";
  // A port that is not a number counts as 0 here, so "abc" gets the port-is-0 message.
  if (transport::ParseDecimal(transport::TrimBlanks(port)).value_or(0) == 0) return protocol + "代理服务器端口为0！";
  return {};
}

std::uint8_t HotKeyModifiersOfText(std::string_view text) {
  std::uint8_t modifiers = 0;
  // The modifier bits are Alt 1, Ctrl 2 and Shift 4. They are found by substring, so
  // "Ctrl+Shift+F1" gives 6.
  if (text.find("Ctrl") != std::string_view::npos) modifiers |= 2;
  if (text.find("Shift") != std::string_view::npos) modifiers |= 4;
  if (text.find("Alt") != std::string_view::npos) modifiers |= 1;
  return modifiers;
}

PageTables ReadPageTables(engine::COperationEngine& engine) {
  PageTables tables;
  std::set<std::string> seen;
  for (const quotes::GroupExchange& exchange : quotes::ReadGroupTables(engine).exchanges) {
    // Lists only exchanges that have contract groups, each name once, in the order first seen.
    if (exchange.contractGroups && seen.insert(exchange.name).second) tables.exchanges.push_back(exchange.name);
  }
  transport::CxDataSet rows;
  // If the contract query fails, the exchanges are returned with no contracts.
  if (!engine::EngineQueryContracts(engine, rows, true)) return tables;
  for (std::uint32_t index = 0; index < rows.GetCount(); ++index) {
    const std::optional<engine::ContractRow> row = engine::RowFromBytes<engine::ContractRow>(rows.GetValue(index));
    // Rows that do not decode are skipped.
    if (!row) continue;
    tables.contracts.push_back(
        {std::string(engine::Text(row->szExchangeName)), std::string(engine::Text(row->szExchangeCode)),
         std::string(engine::Text(row->szContractCode)), std::string(engine::Text(row->szContractName)),
         std::string(engine::Text(row->szVarietyCode)), std::string(engine::Text(row->szVarietyName)),
         engine::KindOf(engine::Text(row->szTradeClass)) == engine::ContractKind::kOption});
  }
  return tables;
}

std::string LotsCellText(int lots) { return lots == 0 ? std::string() : std::to_string(lots); }

std::string OffsetCellText(double offset) {
  std::string text = client::FixedText(offset, 2);
  // Offsets that format as zero show as an empty cell. This includes values such as -0.004 that
  // format as "-0.00".
  return text == "0.00" || text == "-0.00" ? std::string() : text;
}

void VarietyPageModel::SetTables(const PageTables& tables) {
  exchangeItems_ = {std::string(kAllItems)};
  exchangeItems_.insert(exchangeItems_.end(), tables.exchanges.begin(), tables.exchanges.end());
  names_.clear();
  exchanges_.clear();
  for (const PageContract& contract : tables.contracts) {
    // A variety's name and exchange come from its first contract. Later contracts of the same
    // variety are ignored.
    if (names_.contains(contract.varietyCode)) continue;
    names_[contract.varietyCode] = contract.varietyName;
    exchanges_[contract.varietyCode] = contract.exchangeName;
  }
}

std::vector<std::string> VarietyPageModel::VarietyItems(std::string_view exchange) const {
  std::vector<std::string> items{std::string(kAllItems)};
  for (const auto& [code, exchangeName] : exchanges_) {
    if (IsAll(exchange) || exchangeName == exchange) items.push_back(code);
  }
  return items;
}

std::string VarietyPageModel::VarietyName(std::string_view code) const {
  const auto found = names_.find(std::string(code));
  // An unknown code is shown as the code itself.
  return found == names_.end() ? std::string(code) : found->second;
}

std::string VarietyPageModel::VarietyCodeOfName(std::string_view name) const {
  for (const auto& [code, varietyName] : names_) {
    if (varietyName == name) return code;
  }
  // A name that matches no variety maps to the all-items choice.
  return std::string(kAllItems);
}

std::vector<std::size_t> VarietyPageModel::ShownRows(std::string_view exchangeName,
                                                     std::string_view varietyName) const {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < working_.size(); ++i) {
    const client::VarietyParamRow& row = working_[i];
    // These filters compare names, not codes. An all-items filter lets every row through.
    if (!IsAll(varietyName) && FieldText(row.varietyName) != varietyName) continue;
    if (!IsAll(exchangeName) && FieldText(row.exchangeName) != exchangeName) continue;
    shown.push_back(i);
  }
  return shown;
}

std::string VarietyPageModel::CellText(const client::VarietyParamRow& row, int column) {
  switch (column) {
    case 0: return std::string(FieldText(row.exchangeName));
    case 1: return std::string(FieldText(row.varietyName));
    case 2: return std::string(FieldText(row.contractCode));
    case 3: return LotsCellText(row.defaultLots);
    case 4: return LotsCellText(row.maxLimitLots);
    case 5: return LotsCellText(row.maxMarketLots);
    case 6: return OffsetCellText(row.takeProfitOffset);
    case 7: return OffsetCellText(row.stopLossOffset);
    case 8: return OffsetCellText(row.closeOffset);
    default: return {};
  }
}

std::optional<VarietyPageModel::Edit> VarietyPageModel::ApplyEdit(
    std::string_view contractCode, int column, std::string_view text,
    const std::function<bool(std::string_view code, std::string_view price)>& onTick) {
  const auto found = std::find_if(working_.begin(), working_.end(), [&](const client::VarietyParamRow& row) {
    return FieldText(row.contractCode) == contractCode;
  });
  // Only the lots and offset columns can be edited. An unknown contract or any other column gives
  // nullopt.
  if (found == working_.end() || column < variety_column::kFirstLots || column >= variety_column::kCount) {
    return std::nullopt;
  }
  client::VarietyParamRow& row = *found;
  Edit edit;
  if (column < variety_column::kFirstOffset) {
    std::int32_t* lots[] = {&row.defaultLots, &row.maxLimitLots, &row.maxMarketLots};
    // Lots that are no whole number keep the setting as it was.
    const gridctl::LotsReading reading = gridctl::ReadLots(text, gridctl::kMostLots);
    // Invalid lots leave the stored value unchanged and return a refusal that uses the column's
    // name.
    if (const std::optional<int> value = SettingLots(reading)) {
      *lots[column - variety_column::kFirstLots] = *value;
    } else {
      edit.refusal =
          gridctl::LotsMessage(reading, gridctl::kMostLots, kLotsColumnNames[column - variety_column::kFirstLots], {});
    }
  } else {
    double* offsets[] = {&row.takeProfitOffset, &row.stopLossOffset, &row.closeOffset};
    double value = 0;
    const std::string_view trimmed = transport::TrimBlanks(text);
    // On a tick refusal, value stays 0, so the offset is cleared as well as refused. Blank text
    // also stores 0.
    if (!trimmed.empty() && !onTick(contractCode, trimmed)) {
      edit.refusal = kOffsetRefusal;
    } else if (!trimmed.empty()) {
      ini::ParseLeadingNumber(trimmed, value);
    }
    *offsets[column - variety_column::kFirstOffset] = value;
  }
  // cellText is what the cell should now show. After a refused lots edit, that is the unchanged
  // value.
  edit.cellText = CellText(row, column);
  return edit;
}

std::string VarietyPageModel::BatchRefusal(std::string_view lotsText) {
  return gridctl::LotsMessage(lotsText, gridctl::kMostLots, kLotsColumnNames[0], {});
}

std::string VarietyPageModel::BatchQuestion(std::string_view lotsText, std::string_view exchangeName,
                                            std::string_view varietyCode, std::string_view varietyName) {
  // Invalid lots text counts as 0 here, so it gets the clearing question. BatchRefusal is the
  // check for such text.
  const std::string lots = std::to_string(SettingLots(lotsText).value_or(0));
  if (lots == "0") return "是否确认要清空所选合约的默认手数？";
  // The variety is checked before the exchange, so a chosen variety uses the variety question
  // whatever exchange is chosen.
  if (IsAll(varietyCode) && IsAll(exchangeName)) return "是否确认对所有品种设置默认手数为" + lots + "手？";
  if (IsAll(varietyCode)) {
    return "是否确认对" + std::string(exchangeName) + "交易所所有品种设置默认手数为" + lots + "手？";
  }
  return "是否确认对" + std::string(varietyName) + "品种设置默认手数为" + lots + "手？";
}

void VarietyPageModel::ApplyBatch(std::string_view exchangeName, std::string_view varietyCode,
                                  std::string_view lotsText) {
  // Rows must match both filters. Invalid lots text writes 0 to every matching row.
  const int lots = SettingLots(lotsText).value_or(0);
  for (client::VarietyParamRow& row : working_) {
    if (!IsAll(exchangeName) && FieldText(row.exchangeName) != exchangeName) continue;
    if (!IsAll(varietyCode) && FieldText(row.varietyCode) != varietyCode) continue;
    row.defaultLots = lots;
  }
}

std::vector<WatchRow> UnchosenRows(const PageTables& tables, std::string_view exchange,
                                   const std::vector<quotes::ContractKey>& chosen) {
  std::vector<WatchRow> rows;
  for (const PageContract& contract : tables.contracts) {
    if (!IsAll(exchange) && contract.exchangeName != exchange) continue;
    // Chosen contracts are matched on code alone, across all exchanges.
    const bool held = std::any_of(chosen.begin(), chosen.end(),
                                  [&](const quotes::ContractKey& key) { return key.Code() == contract.code; });
    if (!held) rows.push_back({contract.name, contract.code, contract.option ? "期权" : "期货", contract.exchangeCode});
  }
  return rows;
}

std::vector<WatchRow> ChosenRows(const PageTables& tables, const std::vector<quotes::ContractKey>& chosen) {
  std::vector<WatchRow> rows;
  for (const quotes::ContractKey& key : chosen) {
    const auto contract = std::find_if(tables.contracts.begin(), tables.contracts.end(), [&](const PageContract& c) {
      // Matched on code and exchange. A key with no such contract keeps its code and exchange,
      // gets an empty name and is shown as a future.
      return c.code == key.Code() && c.exchangeCode == key.Exchange();
    });
    const bool known = contract != tables.contracts.end();
    rows.push_back({known ? contract->name : std::string(), std::string(key.Code()),
                    known && contract->option ? "期权" : "期货", std::string(key.Exchange())});
  }
  return rows;
}

std::vector<std::string> OwnGroupNames(const quotes::CtbOptionalContract& groups) {
  std::vector<std::string> names;
  if (const quotes::ContractGroupList* list = groups.Groups(quotes::kOptionKind)) {
    for (const quotes::ContractGroup& group : list->groups) {
      // Built-in groups are left out, so only groups the user made are listed.
      if (!group.built) names.push_back(group.name);
    }
  }
  return names;
}

std::vector<quotes::ContractKey> OptionalGroupKeys(const quotes::CtbOptionalContract& groups) {
  const quotes::ContractGroup* group = groups.FindOptionalGroup(quotes::kOptionKind);
  return group == nullptr ? std::vector<quotes::ContractKey>() : group->keys;
}

std::vector<std::string> AddWatchContracts(quotes::CtbOptionalContract& groups, std::string_view groupName,
                                           const std::vector<quotes::ContractKey>& keys) {
  std::vector<std::string> problems;
  // Both the option and future lists must exist. Otherwise nothing changes and no problem is
  // reported.
  if (groupName.empty() || keys.empty() || groups.FindOptionalGroup(quotes::kOptionKind) == nullptr ||
      groups.FindOptionalGroup(quotes::kFutureKind) == nullptr) {
    return problems;
  }
  quotes::ContractGroup record;
  record.name = quotes::FitGroupName(groupName);
  record.keys = keys;
  for (const int kind : {quotes::kOptionKind, quotes::kFutureKind}) {
    std::string error;
    // A zero result counts as a problem only when it comes with an error text.
    if (groups.AddContracts(record, error, kind) == 0 && !error.empty()) problems.push_back(error);
    // What the file did not take was taken back: the other list is left
    // as the file holds it too.
    if (!groups.Unsaved().empty()) break;
  }
  return problems;
}

std::vector<std::string> RemoveWatchContracts(quotes::CtbOptionalContract& groups, std::string_view groupName,
                                              const std::vector<quotes::ContractKey>& keys) {
  if (groupName.empty() || groups.FindOptionalGroup(quotes::kOptionKind) == nullptr ||
      groups.FindOptionalGroup(quotes::kFutureKind) == nullptr) {
    return {};
  }
  for (const int kind : {quotes::kOptionKind, quotes::kFutureKind}) {
    for (const quotes::ContractKey& key : keys) {
      const quotes::ContractGroupList* list = groups.Groups(kind);
      const int index = list == nullptr ? -1 : list->Find(groupName);
      // If the group is missing from this kind's list, the remaining keys for that kind are
      // skipped.
      if (index < 0) break;
      const std::vector<quotes::ContractKey>& held = list->groups[static_cast<std::size_t>(index)].keys;
      const auto found = std::find(held.begin(), held.end(), key);
      if (found == held.end()) continue;
      // Each key found is removed as a one-row range. The list is looked up again on every pass
      // because each removal changes it.
      const int row = static_cast<int>(found - held.begin());
      std::string error;
      groups.RemoveContracts(kind, groupName, row, row, error);
      // Failures other than the file's are not shown.
      if (!groups.Unsaved().empty()) return {error};
    }
  }
  return {};
}

std::vector<DayBand> QuotedDayBands(const quotes::CtbQuotationCom& quotes, engine::COperationEngine& engine) {
  std::vector<DayBand> bands;
  for (const transport::QuoteSlot& slot : quotes.CopySlots()) {
    const transport::QuoteRecord& quote = slot.quote;
    const std::string code(transport::FieldText(quote.szCode));
    const DayBand band{code, engine::GetPriceTick(engine, code), quote.fLowerLimitPrice, quote.fUpperLimitPrice};
    // Keeps only quotes that have a code, a positive tick, and an upper limit above a positive
    // lower limit.
    if (!code.empty() && band.tick > 0 && band.lower > 0 && band.upper > band.lower) bands.push_back(band);
  }
  return bands;
}

std::optional<std::string> ContractPastItsLimits(int level, const std::vector<DayBand>& bands) {
  for (const DayBand& band : bands) {
    // With tick 0.5, lower 10 and upper 20, a level of 21 or -21 spans 10.5, which is more than
    // the band of 10, so that contract is named. The first contract past its limits is returned.
    if (std::abs(level) * band.tick > band.upper - band.lower) return band.code;
  }
  return std::nullopt;
}

}  // namespace shell
