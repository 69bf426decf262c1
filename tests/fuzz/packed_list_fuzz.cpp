// The connection pool's packed lists under arbitrary sequences of changes,
// checked against a plain model of their entries, the receive path that
// fills them from answers and pushed data, and the check of a list that a
// host hands in.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "answer_text.h"
#include "borrowed_list.h"
#include "connpool/packed_list.h"
#include "fuzz_support.h"
#include "platform/little_endian.h"
#include "platform/separated_fields.h"

namespace {

using connpool::PackedList;

// What an entry should hold; a child entry is checked by its entry count.
struct ModelEntry {
  // The type byte the entry was given; for kChildListEntry the value is not compared and only
  // childCount is checked.
  std::uint8_t type;
  // The bytes ValueAt must return; a text entry is modelled with a trailing zero byte, so "ab" is
  // expected back as three bytes.
  std::string value;
  // Entry count of the child list when it was added; used only for child entries.
  int childCount = 0;
};

// A view of the string's bytes for AddEntry and InsertEntry; it is valid only while the string
// lives.
std::span<const std::byte> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Any type but that of a child entry, whose value the list takes for the
// address of a block it owns.
std::uint8_t PlainType(FuzzedDataProvider& input) {
  // Two of the 256 byte values map to kBinaryEntry, the drawn one and the child type.
  const auto type = input.ConsumeIntegral<std::uint8_t>();
  return type == connpool::kChildListEntry ? connpool::kBinaryEntry : type;
}

// Compares the list with the model entry by entry, then probes one index past each end.
void CheckAgainst(const PackedList& list, const std::vector<ModelEntry>& model) {
  fuzz::Check(list.Count() == static_cast<int>(model.size()), "the list counts its entries");
  for (std::size_t index = 0; index < model.size(); ++index) {
    const int at = static_cast<int>(index);
    const ModelEntry& entry = model[index];
    if (entry.type == connpool::kChildListEntry) {
      PackedList child(PackedList::CloneBlock(list.ChildAt(at)));
      fuzz::Check(child.Count() == entry.childCount, "a child list keeps its entries");
      continue;
    }
    const std::span<const std::byte> value = list.ValueAt(at);
    fuzz::Check(value.size() == entry.value.size() && std::memcmp(value.data(), entry.value.data(), value.size()) == 0,
                "a value reads back");
    fuzz::Check(list.ChildAt(at) == nullptr, "a plain entry holds no child");
  }
  // Index -1 and model.size() lie just outside the list, and ValueAt must give a span with null
  // data for both.
  fuzz::Check(list.ValueAt(-1).data() == nullptr && list.ValueAt(static_cast<int>(model.size())).data() == nullptr,
              "no value outside the list");
}

// The model is changed only when the list call returns true, so a change the list refuses leaves
// both alike.
void Change(PackedList& list, std::vector<ModelEntry>& model, FuzzedDataProvider& input) {
  const int count = static_cast<int>(model.size());
  // Cases 0 to 5 and the default, which takes 6.
  switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0: {
      const std::string text = input.ConsumeRandomLengthString(64);
      if (list.AddText(text)) model.push_back({connpool::kTextEntry, text + '\0'});
      break;
    }
    case 1: {
      const std::string value = input.ConsumeRandomLengthString(300);
      const std::string name = input.ConsumeRandomLengthString(40);
      const std::uint8_t type = PlainType(input);
      // The name is not kept in the model; only type and value are checked.
      if (list.AddEntry(Bytes(value), name, type, 0)) model.push_back({type, value});
      break;
    }
    case 2: {
      // Positions run from -1 to count + 1, one past either valid end.
      const int position = input.ConsumeIntegralInRange(-1, count + 1);
      const std::string value = input.ConsumeRandomLengthString(64);
      const std::uint8_t type = PlainType(input);
      if (list.InsertEntry(position, Bytes(value), "", type, 0)) {
        // An out-of-range position the list accepts is expected to clamp: -1 inserts at the front,
        // count + 1 at the end.
        const auto at = static_cast<std::size_t>(std::clamp(position, 0, count));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), ModelEntry{type, value});
      }
      break;
    }
    case 3: {
      // Both -1 and count are outside the list, so RemoveAt must return false for them and leave
      // the model alone.
      const int index = input.ConsumeIntegralInRange(-1, count);
      fuzz::Check(list.RemoveAt(index) == (index >= 0 && index < count), "an entry that is there is removed");
      if (index >= 0 && index < count) model.erase(model.begin() + index);
      break;
    }
    case 4: {
      PackedList child;
      const int texts = input.ConsumeIntegralInRange(1, 3);
      for (int k = 0; k < texts; ++k) child.AddText(input.ConsumeRandomLengthString(16));
      // Counted before AddChildList, since the child's handle is emptied by the move.
      const int childCount = child.Count();
      if (list.AddChildList(child)) {
        fuzz::Check(child.Block() == nullptr, "a child moved into the list leaves its handle");
        model.push_back({connpool::kChildListEntry, {}, childCount});
      }
      break;
    }
    case 5: {
      // Checks that a cloned block holds every entry the model does, child entries included.
      PackedList copy(PackedList::CloneBlock(list.Block()));
      CheckAgainst(copy, model);
      break;
    }
    default: {
      PackedList other;
      other.AddInt32(input.ConsumeIntegral<std::int32_t>());
      if (list.AppendListAsValue(other)) {
        // The model takes the appended bytes from the list's new last entry, so later steps check
        // they stay unchanged.
        const std::span<const std::byte> block = list.ValueAt(count);
        model.push_back(
            {connpool::kBinaryEntry, std::string(reinterpret_cast<const char*>(block.data()), block.size())});
      }
      break;
    }
  }
}

// FieldValue, AppendFields and PushLines read the same bytes; the FieldValue result is dropped and
// only the sanitizers judge that call.
void Receive(const std::string& answer, int n) {
  platform::FieldValue(answer, n);
  PackedList packet;
  if (connpool::AppendFields(answer, n, packet)) {
    for (int index = 0; index < packet.Count(); ++index) {
      // Strict: each value is at least one byte longer than its text.
      fuzz::Check(packet.TextAt(index).size() < packet.ValueAt(index).size(), "a field text stays in its value");
    }
  }
  // A copy of exactly the answer's size, so a read past its end leaves the allocation where
  // AddressSanitizer sees it.
  const std::vector<char> pushed(answer.begin(), answer.end());
  for (std::string_view line : connpool::PushLines(pushed.data(), static_cast<int>(pushed.size()))) {
    fuzz::Check(
        !line.empty() && line.data() >= pushed.data() && line.data() + line.size() <= pushed.data() + pushed.size(),
        "a pushed line lies within the data");
  }
}

// A block as a host hands it in, its size field true and the rest as it
// came, but for child entries (their values are addresses): one that the
// check lets through reads within its bytes.
void ReadHandedIn(const std::string& bytes) {
  namespace layout = connpool::packed_layout;
  // Too short to hold a header, so there is nothing to check.
  if (bytes.size() < layout::kHeaderSize) return;
  std::vector<std::byte> block(bytes.size());
  std::memcpy(block.data(), bytes.data(), bytes.size());
  // The size field is set to the real length, so the check sees the block's true extent.
  platform::StoreLittleEndian(block.data() + layout::kBlockSize, static_cast<std::uint32_t>(block.size()));
  for (std::size_t entry = layout::kHeaderSize; entry + layout::kEntrySize <= block.size();
       entry += layout::kEntrySize) {
    if (block[entry + layout::kEntryType] == std::byte{connpool::kChildListEntry})
      block[entry + layout::kEntryType] = std::byte{connpool::kBinaryEntry};
  }
  const auto* handed = reinterpret_cast<const connpool::PackedBlock*>(block.data());
  // Only a block IsConsistent accepts is read; any other ends the input.
  if (!PackedList::IsConsistent(handed)) return;
  const connpool::BorrowedList list(handed);
  for (int index = 0; index < list->Count(); ++index) {
    // The text may fill its whole value here, unlike the strict check in Receive.
    fuzz::Check(list->TextAt(index).size() <= list->ValueAt(index).size(), "a text stays in its value");
  }
}

}  // namespace

// The first bool chooses Receive and the second ReadHandedIn; either takes all remaining bytes,
// and otherwise the input drives a sequence of changes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    const int n = input.ConsumeIntegralInRange(-1, 20);
    Receive(input.ConsumeRemainingBytesAsString(), n);
    return 0;
  }
  if (input.ConsumeBool()) {
    ReadHandedIn(input.ConsumeRemainingBytesAsString());
    return 0;
  }
  PackedList list;
  std::vector<ModelEntry> model;
  // At most 64 changes, each followed by a full check, so a fault shows at the change that made
  // it.
  for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
    Change(list, model, input);
    CheckAgainst(list, model);
  }
  return 0;
}
