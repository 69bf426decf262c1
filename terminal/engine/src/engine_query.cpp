/*
 * Builds and reads the byte record of a conditional table query, and tests rows against it. Each
 * table that can be queried has a static list of keys. A record holds the table id, an account
 * field and a key area, where the keys lie back to back in list order, each zero-padded to its
 * width. SetKey and Key find a key's place by summing the widths before it, and Matches walks the
 * same list, comparing each non-empty key with the row field at the key's offset and width. The
 * record also owns a result block, held as a 64-bit little-endian address that SetResult sets and
 * that TakeResult, the destructor and the moves reclaim or hand over.
 */
#include "engine/engine_query.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "engine/combination_contract_row.h"
#include "engine/reference_rows.h"
#include "engine/stored_order_row.h"
#include "engine/table_catalogue.h"
#include "engine/trading_rows.h"
#include "platform/gbk.h"
#include "platform/little_endian.h"

namespace engine {
namespace {

// One key of a table: its width in the key area and the row field it is
// compared with.
struct QueryKey {
  // Bytes the key takes in the key area, including room for the zero that ends its text, since
  // SetKey refuses text as long as the width.
  std::size_t width;
  // Where the compared field starts in the table's row, and its width there; the two widths need
  // not agree, because both sides are compared as text up to their first zero.
  std::size_t rowOffset;
  std::size_t rowWidth;
};

// The place and width of a row field.
#define ROW_FIELD(Row, field) offsetof(Row, field), sizeof(Row::field)

// Keys in key-area order: for orders, the exchange code takes bytes 0-3 of the area, the order
// number bytes 4-19 and the contract code bytes 20-51, with the nine keys needing 106 bytes in
// all.
constexpr std::array kOrderKeys{
    QueryKey{4, ROW_FIELD(OrderRow, szExchangeCode)},  QueryKey{16, ROW_FIELD(OrderRow, szOrderNo)},
    QueryKey{32, ROW_FIELD(OrderRow, szContractCode)}, QueryKey{2, ROW_FIELD(OrderRow, szNameBS)},
    QueryKey{2, ROW_FIELD(OrderRow, szNameEO)},        QueryKey{2, ROW_FIELD(OrderRow, szNameSH)},
    QueryKey{16, ROW_FIELD(OrderRow, szMapCode)},      QueryKey{16, ROW_FIELD(OrderRow, szSeatCode)},
    QueryKey{16, ROW_FIELD(OrderRow, szOrderSeat)},
};
constexpr std::array kSpecialOrderKeys{
    QueryKey{16, ROW_FIELD(SpecialOrderRow, szOrderNo)},     QueryKey{16, ROW_FIELD(SpecialOrderRow, szMapCode)},
    QueryKey{4, ROW_FIELD(SpecialOrderRow, szExchangeCode)}, QueryKey{16, ROW_FIELD(SpecialOrderRow, szSeatCode)},
    QueryKey{16, ROW_FIELD(SpecialOrderRow, szOrderSeat)},   QueryKey{8, ROW_FIELD(SpecialOrderRow, szStrategyCode)},
    QueryKey{2, ROW_FIELD(SpecialOrderRow, szNameBS)},       QueryKey{2, ROW_FIELD(SpecialOrderRow, szNameEO)},
    QueryKey{2, ROW_FIELD(SpecialOrderRow, szNameSH)},
};
constexpr std::array kPositionSummaryKeys{
    QueryKey{4, ROW_FIELD(PositionSummaryRow, szExchangeCode)},
    QueryKey{32, ROW_FIELD(PositionSummaryRow, szContractCode)},
    QueryKey{16, ROW_FIELD(PositionSummaryRow, szMapCode)},
    QueryKey{2, ROW_FIELD(PositionSummaryRow, szFlagBS)},
    QueryKey{16, ROW_FIELD(PositionSummaryRow, szSeatCode)},
};
constexpr std::array kOrderKindKeys{
    QueryKey{4, ROW_FIELD(OrderKindRow, szExchangeCode)}, QueryKey{8, ROW_FIELD(OrderKindRow, szStrategyCode)},
    QueryKey{2, ROW_FIELD(OrderKindRow, szKindKey3)},     QueryKey{2, ROW_FIELD(OrderKindRow, szKindKey4)},
    QueryKey{16, ROW_FIELD(OrderKindRow, szKindKey5)},
};
constexpr std::array kOrderTypeKeys{
    QueryKey{4, ROW_FIELD(OrderTypeRow, szExchangeCode)},
    QueryKey{2, ROW_FIELD(OrderTypeRow, szAnswerField7)},
    QueryKey{4, ROW_FIELD(OrderTypeRow, szOrderFormType)},
};
constexpr std::array kExchangeSeatKeys{
    QueryKey{16, ROW_FIELD(ExchangeSeatRow, szSeatCode)},
    QueryKey{4, ROW_FIELD(ExchangeSeatRow, szExchangeCode)},
    QueryKey{16, ROW_FIELD(ExchangeSeatRow, szExchangeName)},
    QueryKey{2, ROW_FIELD(ExchangeSeatRow, szCloseTodayFlag)},
    QueryKey{2, ROW_FIELD(ExchangeSeatRow, szMarketOrderFlag)},
    QueryKey{2, ROW_FIELD(ExchangeSeatRow, szGroupFlag)},
    QueryKey{2, ROW_FIELD(ExchangeSeatRow, szGroupFlag)},
};
constexpr std::array kContractKeys{
    QueryKey{8, ROW_FIELD(ContractRow, szVarietyCode)},
    QueryKey{32, ROW_FIELD(ContractRow, szContractCode)},
    QueryKey{4, ROW_FIELD(ContractRow, szExchangeCode)},
};
constexpr std::array kCombinationContractKeys{
    QueryKey{8, ROW_FIELD(CombinationContractRow, szStrategyCode)},
    QueryKey{64, ROW_FIELD(CombinationContractRow, szContractCode)},
    QueryKey{4, ROW_FIELD(CombinationContractRow, szExchangeCode)},
};
constexpr std::array kStoredOrderKeys{
    QueryKey{16, ROW_FIELD(StoredOrderRow, szStoredOrderNo)}, QueryKey{4, ROW_FIELD(StoredOrderRow, szAnswerField6)},
    QueryKey{16, ROW_FIELD(StoredOrderRow, szAnswerField7)},  QueryKey{16, ROW_FIELD(StoredOrderRow, szAnswerField8)},
    QueryKey{32, ROW_FIELD(StoredOrderRow, szAnswerField9)},  QueryKey{2, ROW_FIELD(StoredOrderRow, szAnswerField10)},
    QueryKey{2, ROW_FIELD(StoredOrderRow, szAnswerField12)},  QueryKey{2, ROW_FIELD(StoredOrderRow, szAnswerField14)},
};

#undef ROW_FIELD

// Ties a table id to its key list and to its row size, which bounds every key's row field and is
// the answer of ConditionalQueryRowSize.
struct QueryTable {
  int tableId;
  std::size_t rowSize;
  std::span<const QueryKey> keys;
};

// A table missing here cannot be queried: QueryTableFor returns null for it, so PlaceOf, Matches
// and ConditionalQueryRowSize all fail for it.
constexpr std::array kQueryTables{
    QueryTable{table_id::kOrders, sizeof(OrderRow), kOrderKeys},
    QueryTable{table_id::kSpecialOrders, sizeof(SpecialOrderRow), kSpecialOrderKeys},
    QueryTable{table_id::kPositionSummary, sizeof(PositionSummaryRow), kPositionSummaryKeys},
    QueryTable{table_id::kOrderKinds, sizeof(OrderKindRow), kOrderKindKeys},
    QueryTable{table_id::kOrderTypes, sizeof(OrderTypeRow), kOrderTypeKeys},
    QueryTable{table_id::kExchangeSeats, sizeof(ExchangeSeatRow), kExchangeSeatKeys},
    QueryTable{table_id::kContracts, sizeof(ContractRow), kContractKeys},
    QueryTable{table_id::kCombinationContracts, sizeof(CombinationContractRow), kCombinationContractKeys},
    QueryTable{table_id::kStoredOrders, sizeof(StoredOrderRow), kStoredOrderKeys},
};

// A table's keys fit when each has a non-zero width, each row field lies within the row, and the
// widths add up to no more than the key area; the combination contracts, for one, need 8 + 64 + 4
// = 76 bytes.
constexpr bool KeysFit(const QueryTable& table) {
  std::size_t width = 0;
  for (const QueryKey& key : table.keys) {
    if (key.width == 0 || key.rowOffset + key.rowWidth > table.rowSize) return false;
    width += key.width;
  }
  return width <= EngineQueryRecord::kKeyAreaSize;
}

constexpr bool AllKeysFit() {
  for (const QueryTable& table : kQueryTables) {
    if (!KeysFit(table)) return false;
  }
  return true;
}
// Checked at compile time, so a wrong width or offset in the lists above stops the build instead
// of letting SetKey or Matches reach past a field.
static_assert(AllKeysFit(), "every table's keys fit the key area, and every row field its row");

// Linear search over the listed tables; null for an id with no entry.
const QueryTable* QueryTableFor(int tableId) {
  for (const QueryTable& table : kQueryTables) {
    if (table.tableId == tableId) return &table;
  }
  return nullptr;
}

// Where a key lies in the record, or nothing for a key the table lacks.
struct KeyPlace {
  // Offset from the start of the record, not from the start of the key area.
  std::size_t offset;
  const QueryKey* key;
};

// Adds the widths of the keys before the wanted one to the key area's start; for order key 2, the
// contract code, that gives kKeyAreaOffset + 4 + 16. Key numbers past the list and unknown tables
// give nothing.
std::optional<KeyPlace> PlaceOf(int tableId, std::size_t key) {
  const QueryTable* table = QueryTableFor(tableId);
  if (table == nullptr || key >= table->keys.size()) return std::nullopt;
  std::size_t offset = EngineQueryRecord::kKeyAreaOffset;
  for (std::size_t before = 0; before < key; ++before) offset += table->keys[before].width;
  return KeyPlace{offset, &table->keys[key]};
}

// The text of a field: its bytes up to the first zero, never past its width.
std::string_view FieldText(const std::uint8_t* field, std::size_t width) {
  const auto* text = reinterpret_cast<const char*>(field);
  return {text, strnlen(text, width)};
}

}  // namespace

EngineQueryRecord::EngineQueryRecord(int tableId) {
  // The id is stored little-endian, so the record's layout does not depend on the host's byte
  // order.
  platform::StoreLittleEndian(bytes_.data() + kTableIdOffset, static_cast<std::uint32_t>(tableId));
}

// Any block still held goes back to a CxDataSet when the record ends.
EngineQueryRecord::~EngineQueryRecord() { TakeResult(); }

// Copies every byte, result address included, then zeroes the other's address so only this record
// holds the block.
EngineQueryRecord::EngineQueryRecord(EngineQueryRecord&& other) noexcept : bytes_(other.bytes_) {
  other.SetResultAddress(0);
}

EngineQueryRecord& EngineQueryRecord::operator=(EngineQueryRecord&& other) noexcept {
  if (this != &other) {
    // The block this record held goes back to a CxDataSet before its address is overwritten.
    TakeResult();
    bytes_ = other.bytes_;
    other.SetResultAddress(0);
  }
  return *this;
}

int EngineQueryRecord::TableId() const {
  return static_cast<int>(platform::LoadLittleEndian<std::uint32_t>(bytes_.data() + kTableIdOffset));
}

void EngineQueryRecord::SetAccount(std::string_view account) {
  // Anything from the first zero on is dropped; GbkFitLength is then asked for a length within
  // kAccountSize - 1 bytes, keeping the field's last byte for the end zero.
  account = account.substr(0, account.find('\0'));
  const std::size_t length = platform::GbkFitLength(account, kAccountSize - 1);
  std::uint8_t* field = bytes_.data() + kAccountOffset;
  // Zeroing the whole field first means a shorter account leaves no bytes of an earlier one
  // behind.
  std::memset(field, 0, kAccountSize);
  if (length > 0) std::memcpy(field, account.data(), length);
}

std::string_view EngineQueryRecord::Account() const { return FieldText(bytes_.data() + kAccountOffset, kAccountSize); }

bool EngineQueryRecord::SetKey(std::size_t key, std::string_view text) {
  const std::optional<KeyPlace> place = PlaceOf(TableId(), key);
  // Text must be shorter than the key's width so that a zero ends it: a 4-byte exchange code key
  // takes at most 3 bytes. Unknown keys and over-long text return false and leave the record
  // untouched.
  text = text.substr(0, text.find('\0'));
  if (!place || text.size() >= place->key->width) return false;
  std::uint8_t* field = bytes_.data() + place->offset;
  std::memset(field, 0, place->key->width);
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
  return true;
}

std::string_view EngineQueryRecord::Key(std::size_t key) const {
  const std::optional<KeyPlace> place = PlaceOf(TableId(), key);
  // Empty view for a key the table lacks, the same as for a key that was never set.
  if (!place) return {};
  return FieldText(bytes_.data() + place->offset, place->key->width);
}

// Empty keys match anything, so a record with only the contract code set matches every order row
// of that contract. A row too short to hold a set key's field, or a record for an unlisted table,
// matches nothing.
bool EngineQueryRecord::Matches(std::span<const std::uint8_t> row) const {
  const QueryTable* table = QueryTableFor(TableId());
  if (table == nullptr) return false;
  std::size_t offset = kKeyAreaOffset;
  for (const QueryKey& key : table->keys) {
    const std::string_view wanted = FieldText(bytes_.data() + offset, key.width);
    offset += key.width;
    if (wanted.empty()) continue;
    if (key.rowOffset + key.rowWidth > row.size()) return false;
    if (FieldText(row.data() + key.rowOffset, key.rowWidth) != wanted) return false;
  }
  return true;
}

void EngineQueryRecord::SetResult(transport::CxDataSet result) {
  TakeResult();
  // The block is released from the data set and its address kept in the record's bytes; any
  // earlier result is reclaimed first so that it is not lost.
  SetResultAddress(reinterpret_cast<std::uintptr_t>(result.ReleaseBlock()));
}

transport::CxDataSet EngineQueryRecord::TakeResult() {
  // Zeroing the address hands the block to the returned data set, so a later call or the
  // destructor does not reclaim it again; an address of zero gives a data set built from a null
  // block.
  auto* block = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(ResultAddress()));
  SetResultAddress(0);
  return transport::CxDataSet(block);
}

std::uint64_t EngineQueryRecord::ResultAddress() const {
  return platform::LoadLittleEndian<std::uint64_t>(bytes_.data() + kResultOffset);
}

void EngineQueryRecord::SetResultAddress(std::uint64_t address) {
  platform::StoreLittleEndian(bytes_.data() + kResultOffset, address);
}

// Row size for a table that can be queried, nothing for any other.
std::optional<std::size_t> ConditionalQueryRowSize(int tableId) {
  const QueryTable* table = QueryTableFor(tableId);
  if (table == nullptr) return std::nullopt;
  return table->rowSize;
}

}  // namespace engine
