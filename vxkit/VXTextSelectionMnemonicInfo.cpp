/*
 * Wraps an engine record of selection rectangles and reads it out in platform types. The object
 * owns the record from construction on, and the accessors go through entry(), which checks the
 * index, so a bad index gives a "nothing" value and a log line.
 */
#include "vxkit/VXTextSelectionMnemonicInfo.h"

#include <cinttypes>
#include <cstdlib>

#include "vxkit/VXLog.h"

Ref<VXTextSelectionMnemonicInfo> VXTextSelectionMnemonicInfo::initWithInternalInfo(
    VTTextSelectionMnemonicInfo* info, std::shared_ptr<VXTextSelectionStorage> storage, uint64_t mnemonic) {
  // Without a record no object is made, which lets entry() use info_ without a null check.
  if (info == nullptr) return nullptr;
  return std::make_shared<VXTextSelectionMnemonicInfo>(Token{}, info, std::move(storage), mnemonic);
}

VXTextSelectionMnemonicInfo::VXTextSelectionMnemonicInfo(Token, VTTextSelectionMnemonicInfo* info,
                                                         std::shared_ptr<VXTextSelectionStorage> storage,
                                                         uint64_t mnemonic)
    : info_(info), storage_(std::move(storage)), mnemonic_(mnemonic) {}

// The record is released with std::free, so it has to come from malloc or its relatives, and the
// caller must not free it too.
VXTextSelectionMnemonicInfo::~VXTextSelectionMnemonicInfo() { std::free(info_); }

// The pointer leads into the record and is valid as long as this object lives.
const VTTextSelectionMnemonicRect* VXTextSelectionMnemonicInfo::entry(uint64_t index) const {
  // An index past the record would read beyond its heap block.
  if (index >= info_->rect_count) {
    VXLog("Rect index %" PRIu64 " is out of range (%" PRIu64 " rects).", index, info_->rect_count);
    return nullptr;
  }
  return &info_->rects[index];
}

CGRect VXTextSelectionMnemonicInfo::rectAtIndex(uint64_t index) const {
  const VTTextSelectionMnemonicRect* rect = entry(index);
  if (rect == nullptr) return CGRectZero;
  return {{rect->rect.x, rect->rect.y}, {rect->rect.width, rect->rect.height}};
}

NSRange VXTextSelectionMnemonicInfo::charactersRangeOfRectAtIndex(uint64_t index) const {
  const VTTextSelectionMnemonicRect* rect = entry(index);
  // A location with all bits set marks a rectangle without characters; it is turned into
  // NSNotFound, a different number on the platform, so callers test for one value.
  if (rect == nullptr || rect->range_location == ~uint64_t{0}) return {NSNotFound, 0};
  return {rect->range_location, rect->range_length};
}

uint64_t VXTextSelectionMnemonicInfo::blockIDOfRectAtIndex(uint64_t index) const {
  const VTTextSelectionMnemonicRect* rect = entry(index);
  return rect ? rect->block_id : NSNotFound;
}

uint64_t VXTextSelectionMnemonicInfo::paragraphIndexOfRectAtIndex(uint64_t index) const {
  const VTTextSelectionMnemonicRect* rect = entry(index);
  return rect ? rect->paragraph_index : NSNotFound;
}

uint64_t VXTextSelectionMnemonicInfo::lineIndexOfRectAtIndex(uint64_t index) const {
  const VTTextSelectionMnemonicRect* rect = entry(index);
  // NSNotFound is used since 0 is itself a usable line index.
  return rect ? rect->line_index : NSNotFound;
}
