#pragma once

#include <cstdint>
#include <memory>

#include "engine/api/VTTextSelection.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/CGGeometry.h"
#include "vxkit/VXTextSelection.h"

// The rectangles that cover a selection (or the first lines of a page's
// paragraphs) on one page, in page points, top line first. A snapshot: it
// does not follow later changes of its storage.
class VXTextSelectionMnemonicInfo final : public NSObject {
  struct Token {};

 public:
  // Takes over the engine's record (released with free).
  static Ref<VXTextSelectionMnemonicInfo> initWithInternalInfo(VTTextSelectionMnemonicInfo* info,
                                                               std::shared_ptr<VXTextSelectionStorage> storage,
                                                               uint64_t mnemonic);
  VXTextSelectionMnemonicInfo(Token, VTTextSelectionMnemonicInfo* info,
                              std::shared_ptr<VXTextSelectionStorage> storage, uint64_t mnemonic);
  ~VXTextSelectionMnemonicInfo() override;

  // Still owned by this object.
  const VTTextSelectionMnemonicInfo* internalInfo() const { return info_; }
  bool includesStartRect() const { return info_->includes_start_rect; }
  bool includesEndRect() const { return info_->includes_end_rect; }
  uint64_t numberOfRects() const { return info_->rect_count; }

  // An index at or past numberOfRects() logs and answers CGRectZero, a range
  // of NSNotFound, or NSNotFound.
  CGRect rectAtIndex(uint64_t index) const;
  // A rectangle without characters gives location NSNotFound, length 0.
  NSRange charactersRangeOfRectAtIndex(uint64_t index) const;
  uint64_t blockIDOfRectAtIndex(uint64_t index) const;
  uint64_t paragraphIndexOfRectAtIndex(uint64_t index) const;
  uint64_t lineIndexOfRectAtIndex(uint64_t index) const;

  // Null for first-line information.
  const std::shared_ptr<VXTextSelectionStorage>& storage() const { return storage_; }
  uint64_t mnemonic() const { return mnemonic_; }

 private:
  const VTTextSelectionMnemonicRect* entry(uint64_t index) const;

  VTTextSelectionMnemonicInfo* info_;
  std::shared_ptr<VXTextSelectionStorage> storage_;
  uint64_t mnemonic_;
};
