/*
 * Builds, fills and frees call blocks. A block comes zero-filled from AllocateBlock, and each
 * sub-call owns its argument and result lists as raw block pointers. Every setter wraps such a
 * pointer in a temporary PackedList, so that either the old list is freed or the block is handed
 * back with Detach.
 */
#include "connpool/call_block.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "block_memory.h"
#include "text.h"

namespace connpool {
namespace {

// Null for a negative index or one at or past subCallCount; the public setters then return false.
SubCall* SubCallAt(CallBlock& block, int index) {
  if (index < 0 || index >= block.subCallCount) return nullptr;
  return &block.SubCalls()[index];
}

}  // namespace

void FreeCallBlock(CallBlock* block) {
  if (block == nullptr) return;
  for (int index = 0; index < block->subCallCount; ++index) {
    SubCall& subCall = block->SubCalls()[index];
    // The field is nulled before its list is freed, so the block never holds a freed pointer; Free
    // also frees every nested child list.
    PackedList(std::exchange(subCall.arguments, nullptr)).Free();
    PackedList(std::exchange(subCall.results, nullptr)).Free();
  }
  ReleaseBlock(block);
}

CallBlockPtr NewCallBlock(const CallBlockHead& head, int subCallCount) {
  // A block always has at least one sub-call; for example, CallBlockSize(2) is 264 + 2 × 1568 =
  // 3400 bytes.
  if (subCallCount < 1) return nullptr;
  const std::size_t size = CallBlockSize(static_cast<std::size_t>(subCallCount));
  CallBlockPtr block(static_cast<CallBlock*>(AllocateBlock(size)));
  if (block == nullptr) return nullptr;
  block->size = static_cast<std::uint32_t>(size);
  block->connection = head.connection;
  block->priority = head.priority;
  CopyToField(block->title, sizeof block->title, head.title);
  CopyToField(block->second, sizeof block->second, head.second);
  CopyToField(block->third, sizeof block->third, head.third);
  block->hostValue = head.hostValue;
  block->subCallCount = subCallCount;
  return block;
}

bool SetSubCall(CallBlock& block, int index, const SubCallSetup& setup) {
  SubCall* subCall = SubCallAt(block, index);
  if (subCall == nullptr) return false;
  PackedBlock* arguments = nullptr;
  if (setup.arguments != nullptr) {
    // The copy is made before the sub-call is touched, so a failed copy leaves it as it was.
    arguments = PackedList::CloneBlock(setup.arguments);
    if (arguments == nullptr) return false;
  }
  PackedList(std::exchange(subCall->arguments, arguments)).Free();
  subCall->requestNumber = setup.requestNumber;
  subCall->functionNumber = setup.functionNumber;
  subCall->singlePacket = setup.singlePacket ? 1 : 0;
  const std::size_t kept = std::min(setup.hostData.size(), kHostDataSize);
  // Only the first 512 bytes of longer host data are kept; the bytes beyond what is copied keep
  // their earlier contents.
  if (kept > 0) std::memcpy(subCall->hostData, setup.hostData.data(), kept);
  return true;
}

bool AppendResultPacket(CallBlock& block, int index, const PackedList& packet) {
  SubCall* subCall = SubCallAt(block, index);
  if (subCall == nullptr) return false;
  // The handle borrows the list for the append. Detach stores the possibly grown or moved block
  // back, whether or not the append succeeded, so the handle's destructor does not free it.
  PackedList results(subCall->results);
  const bool appended = results.AppendListAsValue(packet);
  subCall->results = results.Detach();
  return appended;
}

bool ListsConsistent(const SubCall& subCall) {
  return PackedList::IsConsistent(subCall.arguments) && PackedList::IsConsistent(subCall.results);
}

void SetResults(SubCall& subCall, PackedList results) {
  // The new list's block goes into the field, and the list it replaces is freed with its children.
  PackedList(std::exchange(subCall.results, results.Detach())).Free();
}

void SetErrorText(SubCall& subCall, std::string_view text) {
  CopyToField(subCall.errorText, sizeof subCall.errorText, text);
}

}  // namespace connpool
