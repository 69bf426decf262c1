/*
 * Keeps a list of named, typed, numbered values in one contiguous byte block: a header, then a
 * directory of fixed-size entries, then the values packed in entry order. CxDataSetView reads a
 * borrowed block, accepting it only when its header sizes agree with one another. Otherwise it
 * reads as empty. CxDataSet owns a malloc'd block and appends, inserts and removes entries.
 * Appends go through EnsureSpace or EnsureSpaceGeometric, which work out a new Layout in 64-bit
 * arithmetic; Reshape then reallocs and moves the values up behind a larger directory. CloneBlock
 * copies a view's block only after IsWellFormed confirms the packing that the writers rely on.
 */
#include "transport/cx_data_set.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "platform/gbk.h"

namespace transport {

using namespace data_set_block;

namespace {

// A new block is 8192 bytes. After each enlargement the stored growth rises by 8192, so successive
// enlargements of a first block add 8192, then 16384, then 24576 bytes.
constexpr std::uint64_t kFirstBlockSize = 8192;
constexpr std::uint64_t kGrowthIncrement = 8192;
// A new directory holds 16 entries. Each directory growth adds `step` entries and raises `step` by
// 16, so capacity runs 16, 32, 64, 112.
constexpr std::uint32_t kFirstCapacity = 16;
constexpr std::uint32_t kDirectoryStepIncrement = 16;
// The most a block grows by at once. Growth as this list makes it stays far
// below (it adds 8192 bytes, plus a value's shortfall, per enlargement of a
// block of at most 4 GB); a cloned or nested block states its own, and a
// malformed one must not make one small entry allocate gigabytes.
constexpr std::uint64_t kMaxBlockGrowth = 16u << 20;
// SetEntry clears the entry before copying at most this many name bytes, so a stored name always
// ends in at least one zero byte.
constexpr std::size_t kMaxNameLength = kNameSize - 1;

// A full table's room for entries and values grows by half at once.
constexpr std::uint64_t Enlarged(std::uint64_t needed) { return needed + needed / 2; }

// With 16 entries the values start at byte 744, which leaves 7448 bytes of an 8192-byte first
// block for values.
static_assert(ValueAreaFor(kFirstCapacity) == 744);
static_assert(kFirstBlockSize - ValueAreaFor(kFirstCapacity) == 7448,
              "the largest first value that fits the first block");

// Rounds up to a whole multiple: RoundUp(360, 8192) is 8192, and RoundUp(8192, 8192) stays 8192.
constexpr std::uint64_t RoundUp(std::uint64_t value, std::uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// The first block: 8192 bytes, or enough whole 8192-byte steps for a long
// first value.
constexpr std::uint64_t FirstBlockSize(std::uint64_t firstValueLength) {
  const std::uint64_t room = kFirstBlockSize - ValueAreaFor(kFirstCapacity);
  if (firstValueLength <= room) return kFirstBlockSize;
  // Worked case: a length of 15641 gives (15641 - 7449) / 8192 + 2 = 3 steps, so 24576 bytes, as
  // the assertion below checks.
  return ((firstValueLength - (room + 1)) / kFirstBlockSize + 2) * kFirstBlockSize;
}
static_assert(FirstBlockSize(7448) == 8192 && FirstBlockSize(7449) == 16384);
static_assert(FirstBlockSize(15640) == 16384 && FirstBlockSize(15641) == 24576);

// Checks what the writers rely on beyond what a view checks: the directory
// fills the space before the values, and the values lie packed in entry
// order and add up to the bytes in use.
bool IsWellFormed(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* block = bytes.data();
  // The value area must start exactly where a full-capacity directory ends, with no gap for
  // Reshape's move to miss.
  if (ValueArea(block) != ValueAreaFor(Capacity(block))) return false;
  std::uint64_t packed = 0;
  for (std::uint32_t index = 0; index < Count(block); ++index) {
    const std::uint8_t* entry = Entry(block, index);
    // Each offset must equal the running sum of the earlier lengths, which is what RemoveEntry's
    // single move assumes.
    if (EntryValueOffset(entry) != packed) return false;
    packed += EntryLength(entry);
  }
  return packed == ValueBytes(block);
}

// The entry is zeroed first, so unused name bytes and padding never carry old data. The name is
// cut on a GBK character boundary.
void SetEntry(std::uint8_t* entry, std::string_view name, std::uint32_t valueOffset, std::uint16_t length,
              std::uint8_t type, std::uint32_t id) {
  std::memset(entry, 0, kEntrySize);
  const std::size_t nameLength = platform::GbkFitLength(name, kMaxNameLength);
  if (nameLength > 0) std::memcpy(entry + kEntryNameOffset, name.data(), nameLength);
  SetU32(entry, kEntryValueOffset, valueOffset);
  SetU16(entry, kEntryLengthOffset, length);
  entry[kEntryTypeOffset] = type;
  SetU32(entry, kEntryIdOffset, id);
}

bool Inside(const void* pointer, const std::uint8_t* block) {
  const auto* byte = static_cast<const std::uint8_t*>(pointer);
  // std::less gives a total order even for pointers into unrelated objects, where the built-in <
  // does not. The range is [block, block + size), and a null block contains nothing.
  return block != nullptr && !std::less<>()(byte, block) && std::less<>()(byte, block + BlockSize(block));
}

}  // namespace

// ---------------------------------------------------------------- view

CxDataSetView::CxDataSetView(std::span<const std::uint8_t> bytes) {
  // block_ stays null unless the span holds a header, so an unusable block reads as an empty list
  // with a count of 0.
  if (bytes.data() == nullptr || bytes.size() < kHeaderSize) return;
  const std::uint8_t* block = bytes.data();
  const std::uint64_t size = BlockSize(block);
  // The widened sum cannot wrap, so an oversized value area or value byte count is rejected rather
  // than passing by overflow.
  const bool fits = size >= kHeaderSize && size <= bytes.size() && Count(block) <= Capacity(block) &&
                    ValueAreaFor(Count(block)) <= ValueArea(block) &&
                    std::uint64_t{ValueArea(block)} + ValueBytes(block) <= size;
  if (fits) block_ = block;
}

std::span<const std::uint8_t> CxDataSetView::Bytes() const {
  if (block_ == nullptr) return {};
  return {block_, BlockSize(block_)};
}

std::uint32_t CxDataSetView::GetCount() const { return block_ == nullptr ? 0 : Count(block_); }

std::span<const std::uint8_t> CxDataSetView::GetValue(std::size_t index) const {
  if (index >= GetCount()) return {};
  const std::uint8_t* entry = Entry(block_, index);
  const std::uint64_t offset = EntryValueOffset(entry);
  const std::size_t length = EntryLength(entry);
  // An entry whose value runs past the bytes in use yields an empty span instead of reading beyond
  // them.
  if (offset + length > ValueBytes(block_)) return {};
  return {block_ + ValueArea(block_) + offset, length};
}

std::optional<std::uint32_t> CxDataSetView::GetId(std::size_t index) const {
  if (index >= GetCount()) return std::nullopt;
  return EntryId(Entry(block_, index));
}

std::size_t CxDataSetView::GetData(std::size_t index, std::size_t bufferSize, void* buffer) const {
  const std::span<const std::uint8_t> value = GetValue(index);
  // A return of 0 covers a bad index, a null or too-small buffer, and also a genuinely empty
  // value.
  if (value.data() == nullptr || buffer == nullptr || bufferSize < value.size()) return 0;
  std::memcpy(buffer, value.data(), value.size());
  return value.size();
}

// ---------------------------------------------------------------- list

// The header fields that growth changes, wide enough to see an overflow.
struct CxDataSet::Layout {
  // Kept 64 bits wide so sums can exceed the header fields; Fits then checks each one against its
  // 32-bit or 16-bit field before Reshape narrows them.
  std::uint64_t size;
  std::uint64_t growth;
  std::uint64_t capacity;
  std::uint64_t step;

  std::uint64_t ValueArea() const { return ValueAreaFor(capacity); }
  // Free space after the values; it relies on size never being below the value area plus the bytes
  // in use.
  std::uint64_t Free(std::uint64_t used) const { return size - ValueArea() - used; }
  bool Fits() const {
    constexpr std::uint64_t kU32 = std::numeric_limits<std::uint32_t>::max();
    return size <= kU32 && growth <= kU32 && capacity <= kU32 && step <= std::numeric_limits<std::uint16_t>::max();
  }
};

// The moved-from list is left with no block, so it frees nothing and reads as empty.
CxDataSet::CxDataSet(CxDataSet&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

CxDataSet& CxDataSet::operator=(CxDataSet&& other) noexcept {
  if (this != &other) {
    FreeBlock();
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

bool CxDataSet::AddEntry(const char* name, const void* value, std::size_t length, std::uint8_t type, std::uint32_t id) {
  if (value == nullptr && length > 0) return false;
  // The name is read for at most kNameSize bytes, so an unterminated name buffer is not overrun.
  const std::string_view nameText =
      name == nullptr ? std::string_view() : std::string_view(name, strnlen(name, kNameSize));
  return AppendEntry(nameText, std::string_view(static_cast<const char*>(value), length), false, type, id);
}

bool CxDataSet::AddText(std::string_view text) { return AppendEntry({}, text, true, kTextType, kAutoId); }

bool CxDataSet::StartWithTexts(std::span<const std::string_view> texts) {
  // Only an empty list can start this way. The block is made exactly large enough, so its capacity
  // equals the number of texts: "ab" and "c" need ValueAreaFor(2) + 5 bytes.
  if (block_ != nullptr || texts.empty()) return false;
  std::size_t valueBytes = 0;
  for (const std::string_view text : texts) {
    if (text.size() + 1 > kMaxValueLength) return false;
    valueBytes += text.size() + 1;
  }
  if (!CreateFittedBlock(texts.size(), valueBytes)) return false;
  // The block is made to fit the values, so appending cannot fail.
  for (const std::string_view text : texts) AppendEntry({}, text, true, kTextType, kAutoId);
  return true;
}

bool CxDataSet::AppendEntry(std::string_view name, std::string_view value, bool addTerminator, std::uint8_t type,
                            std::uint32_t id) {
  const std::size_t length = value.size() + (addTerminator ? 1 : 0);
  if (length > kMaxValueLength) return false;
  // Making room moves this list's values and may move its block, so a value
  // taken from the list itself is copied out first.
  std::string ownValue;
  // EnsureSpace may realloc the block or move its values, so a value pointing into this list is
  // copied into ownValue first.
  if (!value.empty() && Inside(value.data(), block_)) value = ownValue.assign(value);
  if (!EnsureSpace(length)) return false;

  const std::uint32_t count = Count(block_);
  const std::uint32_t used = ValueBytes(block_);
  // Only an automatic id advances the stored next-id counter; an explicit id leaves it as it is.
  if (id == kAutoId) {
    id = NextId(block_);
    SetU32(block_, kNextIdOffset, id + 1);
  }
  SetEntry(Entry(block_, count), name, used, static_cast<std::uint16_t>(length), type, id);
  std::uint8_t* destination = block_ + ValueArea(block_) + used;
  if (!value.empty()) std::memcpy(destination, value.data(), value.size());
  if (addTerminator) destination[value.size()] = 0;
  // The byte total and count are updated only after the entry and value are written.
  SetU32(block_, kValueBytesOffset, used + static_cast<std::uint32_t>(length));
  SetU32(block_, kCountOffset, count + 1);
  return true;
}

bool CxDataSet::InsertItem(std::size_t position, std::span<const std::uint8_t, kItemSize> item) {
  const CxDataSetView current = View();
  const std::uint32_t count = current.GetCount();
  // A position past the end appends the item.
  position = std::min<std::size_t>(position, count);
  // The item takes the list's next id, or 0 for a list with no block.
  const std::uint32_t itemId = block_ == nullptr ? 0 : NextId(block_);

  // The copy is built from a fresh first block, so the original's size, growth and step are not
  // carried over. On any failure *this is left as it was.
  CxDataSet rebuilt;
  for (std::size_t index = 0; index <= count; ++index) {
    if (index == position && !rebuilt.AddEntry(nullptr, item.data(), item.size(), kRawType, itemId)) {
      return false;
    }
    if (index == count) break;
    const std::uint8_t* entry = Entry(block_, index);
    const std::span<const std::uint8_t> value = current.GetValue(index);
    const std::string_view valueText(reinterpret_cast<const char*>(value.data()), value.size());
    if (!rebuilt.AppendEntry(EntryName(entry), valueText, false, EntryType(entry), EntryId(entry))) {
      return false;
    }
  }
  // Copied entries keep their ids through explicit-id appends, so the counter is set here to
  // follow the item's id.
  SetU32(rebuilt.block_, kNextIdOffset, itemId + 1);
  *this = std::move(rebuilt);
  return true;
}

// Worked case: A is 3 bytes at 0, B is 5 bytes at 3, C is 2 bytes at 8, with 10 used. Removing B
// moves C's 2 bytes to 3, sets C's offset to 3, clears bytes 5 to 9, and leaves 5 bytes in use.
bool CxDataSet::RemoveEntry(std::size_t index) {
  const std::uint32_t count = GetCount();
  if (index >= count) return false;
  // The values lie packed in entry order (IsWellFormed): the later ones
  // move down as one run, and so do their directory entries.
  std::uint8_t* values = block_ + ValueArea(block_);
  const std::uint32_t removedAt = EntryValueOffset(Entry(block_, index));
  const std::uint16_t removedLength = EntryLength(Entry(block_, index));
  const std::uint32_t used = ValueBytes(block_);
  // Capping at `used` keeps the move length from going negative.
  const std::uint32_t laterAt = std::min(used, removedAt + removedLength);
  std::memmove(values + removedAt, values + laterAt, used - laterAt);
  std::memmove(Entry(block_, index), Entry(block_, index + 1), (count - index - 1) * kEntrySize);
  for (std::size_t later = index; later + 1 < count; ++later) {
    std::uint8_t* entry = Entry(block_, later);
    SetU32(entry, kEntryValueOffset, EntryValueOffset(entry) - removedLength);
  }
  const std::uint32_t writePoint = removedAt + (used - laterAt);
  // Clear what the list no longer holds, so a clone carries no stale bytes.
  std::memset(Entry(block_, count - 1), 0, kEntrySize);
  std::memset(values + writePoint, 0, used - writePoint);
  SetU32(block_, kValueBytesOffset, writePoint);
  SetU32(block_, kCountOffset, count - 1);
  return true;
}

bool CxDataSet::EnsureSpace(std::size_t length) {
  if (length > kMaxValueLength) return false;
  if (block_ == nullptr) return CreateBlock(length);

  // The growth stated in the header is capped at 16 MB, since a cloned block brings its own value.
  Layout layout{BlockSize(block_), std::min<std::uint64_t>(BlockGrowth(block_), kMaxBlockGrowth), Capacity(block_),
                DirectoryStep(block_)};
  const std::uint64_t used = ValueBytes(block_);
  if (Count(block_) == layout.capacity) {
    // The directory grows by `step` entries, enlarging the block as often as
    // it takes for them to fit.
    if (layout.step == 0 || layout.growth == 0) return false;
    const std::uint64_t need = layout.step * kEntrySize;
    while (layout.Free(used) < need) {
      layout.size += layout.growth;
      layout.growth += kGrowthIncrement;
    }
    layout.capacity += layout.step;
    layout.step += kDirectoryStepIncrement;
  }
  // Worked case: an 8192-byte block with growth 8192 and 7000 bytes used has 448 bytes free. A
  // 1000-byte value needs 8744 bytes, so the block becomes 16384 with growth 16384.
  if (layout.Free(used) < length) {
    const std::uint64_t required = layout.ValueArea() + used + length;
    std::uint64_t size = layout.size + layout.growth;
    // When one growth step falls short, the shortfall is rounded up to 8192 and also added to the
    // growth, so later enlargements stay at least as large.
    const std::uint64_t rounding = size < required ? RoundUp(required - size, kGrowthIncrement) : 0;
    layout.size = size + rounding;
    layout.growth += kGrowthIncrement + rounding;
  }
  // If any field would overflow, or realloc fails, the list is left unchanged.
  return layout.Fits() && Reshape(layout);
}

// Never shrinks anything, and keeps the stored growth and step. It only makes sure the directory
// has at least `entries` slots and there is room for at least `valueBytes` of values.
bool CxDataSet::Reserve(std::size_t entries, std::size_t valueBytes) {
  if (block_ == nullptr && !CreateBlock(0)) return false;
  Layout layout{BlockSize(block_), BlockGrowth(block_), std::max<std::uint64_t>(Capacity(block_), entries),
                DirectoryStep(block_)};
  const std::uint64_t needed = layout.ValueArea() + std::max<std::uint64_t>(ValueBytes(block_), valueBytes);
  layout.size = std::max(layout.size, needed);
  return layout.Fits() && Reshape(layout);
}

bool CxDataSet::EnsureSpaceGeometric(std::size_t length) {
  if (length > kMaxValueLength) return false;
  if (block_ != nullptr) {
    const std::uint64_t count = Count(block_);
    const std::uint64_t used = ValueBytes(block_);
    const bool full = count == Capacity(block_) || BlockSize(block_) - ValueArea(block_) - used < length;
    // Worked case: 16 of 16 entries with 7000 bytes used and a 1000-byte value reserves 25 entries
    // and 12000 value bytes. If that fails, the stepwise path is tried.
    if (full && Reserve(Enlarged(count + 1), Enlarged(used + length))) return true;
  }
  return EnsureSpace(length);
}

// Takes on a new layout: a larger block, a larger directory, or both; the
// values move up behind the directory. Nothing changes when the block cannot
// be enlarged.
bool CxDataSet::Reshape(const Layout& layout) {
  const std::uint32_t oldSize = BlockSize(block_);
  const std::uint32_t oldValueArea = ValueArea(block_);
  const auto size = static_cast<std::uint32_t>(layout.size);
  const auto valueArea = static_cast<std::uint32_t>(layout.ValueArea());
  if (size != oldSize) {
    // The block is enlarged before the values move up, so the bytes they move into exist.
    auto* grown = static_cast<std::uint8_t*>(std::realloc(block_, size));
    if (grown == nullptr) return false;
    block_ = grown;
    std::memset(block_ + oldSize, 0, size - oldSize);
  }
  if (valueArea != oldValueArea) {
    // The old and new value areas overlap, so memmove is needed.
    std::memmove(block_ + valueArea, block_ + oldValueArea, ValueBytes(block_));
    // Clears the new directory slots, which the move may have left holding old value bytes.
    std::memset(block_ + oldValueArea, 0, valueArea - oldValueArea);
  }
  SetU32(block_, kBlockSizeOffset, size);
  SetU32(block_, kBlockGrowthOffset, static_cast<std::uint32_t>(layout.growth));
  SetU32(block_, kValueAreaOffset, valueArea);
  SetU32(block_, kCapacityOffset, static_cast<std::uint32_t>(layout.capacity));
  SetU16(block_, kDirectoryStepOffset, static_cast<std::uint16_t>(layout.step));
  return true;
}

bool CxDataSet::CreateBlock(std::size_t firstValueLength) {
  const std::uint64_t size = FirstBlockSize(firstValueLength);
  // calloc zeroes the count, the bytes in use and the next id.
  block_ = static_cast<std::uint8_t*>(std::calloc(1, size));
  if (block_ == nullptr) return false;
  WriteHeader(size, kFirstCapacity);
  return true;
}

bool CxDataSet::CreateFittedBlock(std::size_t entries, std::size_t valueBytes) {
  const std::uint64_t valueArea = ValueAreaFor(entries);
  const std::uint64_t size = valueArea + valueBytes;
  if (entries > std::numeric_limits<std::uint32_t>::max() || size > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  block_ = static_cast<std::uint8_t*>(std::malloc(size));
  if (block_ == nullptr) return false;
  // The values are written as they are appended; only what precedes them
  // must start cleared.
  std::memset(block_, 0, valueArea);
  WriteHeader(size, static_cast<std::uint32_t>(entries));
  return true;
}

void CxDataSet::WriteHeader(std::uint64_t size, std::uint32_t capacity) {
  SetU32(block_, kBlockSizeOffset, static_cast<std::uint32_t>(size));
  SetU16(block_, kDirectoryStepOffset, kFirstCapacity);
  // A block smaller than a first block grows as a first block would.
  SetU32(block_, kBlockGrowthOffset, static_cast<std::uint32_t>(std::max(size, kFirstBlockSize)));
  SetU32(block_, kValueAreaOffset, static_cast<std::uint32_t>(ValueAreaFor(capacity)));
  SetU32(block_, kCapacityOffset, capacity);
}

// Casting away const is sound here because the list owns the block.
std::uint8_t* CxDataSet::GetDataPtr(std::size_t index) { return const_cast<std::uint8_t*>(View().GetDataPtr(index)); }

CxDataSetView CxDataSet::View() const {
  if (block_ == nullptr) return {};
  return CxDataSetView(std::span<const std::uint8_t>(block_, BlockSize(block_)));
}

std::uint8_t* CxDataSet::ReleaseBlock() noexcept { return std::exchange(block_, nullptr); }

CxDataSet CxDataSet::CloneBlock(const CxDataSetView& block) {
  const std::span<const std::uint8_t> bytes = block.Bytes();
  // An empty or loosely packed block yields an empty list.
  if (bytes.empty() || !IsWellFormed(bytes)) return {};
  auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (copy == nullptr) return {};
  // The copy is exactly the source's size, so the clone's first append enlarges it.
  std::memcpy(copy, bytes.data(), bytes.size());
  SetU32(copy, kHeapOffset, 0);  // one plain allocation, no heap of its own
  return CxDataSet(copy);
}

void CxDataSet::FreeBlock() noexcept {
  // Freeing a null block does nothing, so calling this twice is harmless.
  std::free(block_);
  block_ = nullptr;
}

}  // namespace transport
