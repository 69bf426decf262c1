// The change queue and the delivery of table-change records.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/operation_engine_base.h"
#include "engine/reference_rows.h"
#include "engine/trading_rows.h"
#include "platform/little_endian.h"
#include "transport/data_set_block.h"
#include "transport/exercise_order_row.h"

namespace engine {
namespace {

// A text field of a row: its byte offset and width.
struct TextField {
  std::size_t offset;
  std::size_t width;
};

// The tables whose held records are refreshed at delivery: the row size and
// the key fields by which the held row is found again.
struct RefreshKey {
  int tableId;
  std::size_t rowSize;
  std::array<TextField, 4> keys;
  // How many entries of keys are used; SameKey reads no entry past this count.
  std::size_t keyCount;
};

using transport::ExerciseOrderRow;

// Funds match by account alone. Orders and special orders match by exchange, order number and
// placing seat, at the offsets trading_rows.h asserts. A table not listed here is delivered with
// its held row exactly as it was queued.
constexpr std::array<RefreshKey, 5> kRefreshKeys{{
    {table_id::kFunds, sizeof(FundRow), {{{offsetof(FundRow, szTradeAccount), sizeof FundRow::szTradeAccount}}}, 1},
    {table_id::kOrders,
     sizeof(OrderRow),
     {{{offsetof(OrderRow, szExchangeCode), sizeof OrderRow::szExchangeCode},
       {offsetof(OrderRow, szOrderNo), sizeof OrderRow::szOrderNo},
       {offsetof(OrderRow, szOrderSeat), sizeof OrderRow::szOrderSeat}}},
     3},
    {table_id::kSpecialOrders,
     sizeof(SpecialOrderRow),
     {{{offsetof(SpecialOrderRow, szExchangeCode), sizeof SpecialOrderRow::szExchangeCode},
       {offsetof(SpecialOrderRow, szOrderNo), sizeof SpecialOrderRow::szOrderNo},
       {offsetof(SpecialOrderRow, szOrderSeat), sizeof SpecialOrderRow::szOrderSeat}}},
     3},
    // Tables 20 and 21 key on the account too: two accounts of one log-in
    // may hold the same option and may be given the same application number.
    {table_id::kExercisableQuantities,
     sizeof(ExercisableQuantityRow),
     {{{offsetof(ExercisableQuantityRow, szExchangeCode), sizeof ExercisableQuantityRow::szExchangeCode},
       {offsetof(ExercisableQuantityRow, szContractCode), sizeof ExercisableQuantityRow::szContractCode},
       {offsetof(ExercisableQuantityRow, szExerciseKey), sizeof ExercisableQuantityRow::szExerciseKey},
       {offsetof(ExercisableQuantityRow, szTradeAccount), sizeof ExercisableQuantityRow::szTradeAccount}}},
     4},
    {table_id::kExerciseOrders,
     sizeof(ExerciseOrderRow),
     {{{offsetof(ExerciseOrderRow, szExchangeCode), sizeof ExerciseOrderRow::szExchangeCode},
       {offsetof(ExerciseOrderRow, szApplicationNo), sizeof ExerciseOrderRow::szApplicationNo},
       {offsetof(ExerciseOrderRow, szKey), sizeof ExerciseOrderRow::szKey},
       {offsetof(ExerciseOrderRow, szAccount), sizeof ExerciseOrderRow::szAccount}}},
     4},
}};

// A null result means records of this table are not refreshed.
const RefreshKey* RefreshKeyFor(int tableId) {
  for (const RefreshKey& key : kRefreshKeys) {
    if (key.tableId == tableId) return &key;
  }
  return nullptr;
}

// The text of a field: its bytes up to the first zero inside its width.
std::string_view FieldText(std::span<const std::uint8_t> row, const TextField& field) {
  const char* start = reinterpret_cast<const char*>(row.data() + field.offset);
  // strnlen stops at the width, so a field that fills its whole width with no zero byte still
  // gives a bounded view.
  return {start, strnlen(start, field.width)};
}

bool SameKey(std::span<const std::uint8_t> row, std::span<const std::uint8_t> held, const RefreshKey& key) {
  for (std::size_t k = 0; k < key.keyCount; ++k) {
    const TextField& field = key.keys[k];
    // A current row too short to hold a key field never matches. The held side needs no check,
    // because RefreshHeldRow passes it already cut to rowSize.
    if (row.size() < field.offset + field.width) return false;
    if (FieldText(row, field) != FieldText(held, field)) return false;
  }
  return true;
}

// Replaces the held row of `record` by the first current row with the same
// key; without a match the held row stays.
void RefreshHeldRow(TableChangeRecord& record, const EngineTable& table, const RefreshKey& key) {
  // The record's row must be at least rowSize bytes long for first() to hold.
  const std::span<const std::uint8_t> held = std::as_const(record).Row().first(key.rowSize);
  for (std::uint32_t index = 0; index < table.GetCount(); ++index) {
    const std::span<const std::uint8_t> row = table.GetValue(index);
    if (!SameKey(row, held, key)) continue;
    const std::span<std::uint8_t> copy = record.Row().first(key.rowSize);
    // Zeroed first, so that a current row shorter than rowSize leaves zeros in the tail rather
    // than the held row's old bytes.
    std::fill(copy.begin(), copy.end(), std::uint8_t{0});
    std::memcpy(copy.data(), row.data(), std::min(row.size(), key.rowSize));
    // Only the first matching row is copied.
    return;
  }
}

}  // namespace

void COperationEngineBase::RaiseChange(const TableChangeRecord& record, bool deliverAtOnce) {
  // With deliverAtOnce, NotifyTableChange is called here without lock_. Otherwise the record waits
  // in the queue for TakeChangeQueue.
  if (deliverAtOnce) {
    NotifyTableChange(record);
  } else {
    AppendToChangeQueue(record);
  }
}

void COperationEngineBase::AppendToChangeQueue(const TableChangeRecord& record) {
  std::lock_guard guard(lock_);
  const auto bytes = record.Bytes();
  TableAt(Table::kChangeQueue).AddEntry(bytes.data(), bytes.size(), transport::data_set_block::kRawType);
}

void COperationEngineBase::QueueConnectionState(int state, int connection, int flag) {
  std::lock_guard guard(lock_);
  EngineTable& queue = TableAt(Table::kChangeQueue);
  std::optional<std::uint32_t> last;
  // Finds the last queued state record of this connection; records of other connections are left
  // alone.
  for (std::uint32_t index = 0; index < queue.GetCount(); ++index) {
    const std::optional<TableChangeRecord> queued = TableChangeRecord::FromBytes(queue.GetValue(index));
    if (queued && queued->TableId() == table_id::kConnectionState && queued->ConnectionNumber() == connection) {
      last = index;
    }
  }
  if (last) {
    const TableChangeRecord waiting = *TableChangeRecord::FromBytes(queue.GetValue(*last));
    // The same state and flag are already waiting, so nothing is added.
    if (waiting.ConnectionStateValue() == state && waiting.ConnectionFlag() == flag) return;
    // Two states in a row, neither of them connected: the waiting record's state is overwritten in
    // place and its old flag kept, so only the latest is delivered. A change to or from connected
    // is always appended. For example, a waiting state of 5 followed by a new 7, neither
    // connected, leaves one record with 7.
    if (waiting.ConnectionStateValue() != connection_state::kConnected && state != connection_state::kConnected) {
      platform::StoreLittleEndian(queue.GetDataPtr(*last) + TableChangeRecord::kConnectionStateOffset,
                                  static_cast<std::uint32_t>(state));
      return;
    }
  }
  // AppendToChangeQueue locks lock_ again while this guard still holds it, so lock_ has to be
  // recursive.
  AppendToChangeQueue(TableChangeRecord::ConnectionState(connection, flag, state));
}

void COperationEngineBase::ClearChangeQueueKeepingConnectionStates() {
  std::lock_guard guard(lock_);
  EngineTable& queue = TableAt(Table::kChangeQueue);
  std::vector<TableChangeRecord> states;
  for (std::uint32_t index = 0; index < queue.GetCount(); ++index) {
    std::optional<TableChangeRecord> queued = TableChangeRecord::FromBytes(queue.GetValue(index));
    if (queued && queued->TableId() == table_id::kConnectionState) states.push_back(std::move(*queued));
  }
  // Connection states survive the clear and are appended again in their queued order; all other
  // records are dropped.
  queue.Clear();
  for (const TableChangeRecord& record : states) AppendToChangeQueue(record);
}

// Held rows are refreshed at take time, so a record queued several changes earlier carries its row
// as it stands now.
std::vector<TableChangeRecord> COperationEngineBase::TakeChangeQueue() {
  std::lock_guard guard(lock_);
  EngineTable& queue = TableAt(Table::kChangeQueue);
  std::vector<TableChangeRecord> records;
  records.reserve(queue.GetCount());
  for (std::uint32_t index = 0; index < queue.GetCount(); ++index) {
    std::optional<TableChangeRecord> record = TableChangeRecord::FromBytes(queue.GetValue(index));
    // Bytes that do not parse as a record are dropped, and the queue is cleared all the same.
    if (!record) continue;
    if (const RefreshKey* key = RefreshKeyFor(record->TableId())) {
      // When StoredTableFor finds no table for the id, the record goes out as it was queued.
      if (const std::optional<Table> table = StoredTableFor(key->tableId)) {
        RefreshHeldRow(*record, TableAt(*table), *key);
      }
    }
    records.push_back(*record);
  }
  queue.Clear();
  return records;
}

// Takes no lock. Connection-state records reach the connectionState callback only when one is set;
// all other records go to NotifyTableChange.
void COperationEngineBase::DeliverChangeRecords(std::span<const TableChangeRecord> records) {
  for (const TableChangeRecord& record : records) {
    if (record.TableId() != table_id::kConnectionState) {
      NotifyTableChange(record);
    } else if (callbacks_.connectionState) {
      callbacks_.connectionState(record.ConnectionNumber(), record.ConnectionFlag(), record.ConnectionStateValue());
    }
  }
}

}  // namespace engine
