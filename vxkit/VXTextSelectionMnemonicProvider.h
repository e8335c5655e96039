#pragma once

#include <cstdint>

#include "platform/dispatch/Ref.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "vxkit/VXTextSelectionMnemonicInfo.h"

// What the selection drawing of a page asks for: colours, the handles' head
// image and the rendered descriptions of the highlighted selections and
// underlines on that page. Nil colours draw as transparent black.
class VXTextSelectionMnemonicProvider {
 public:
  virtual ~VXTextSelectionMnemonicProvider() = default;
  virtual Ref<UIColor> backgroundSelectionColor() { return nullptr; }
  virtual Ref<UIColor> backgroundSelectionPinColor() { return nullptr; }
  virtual Ref<UIImage> backgroundSelectionPinHeadImage() { return nullptr; }
  virtual Ref<UIColor> underlineSelectionColor() { return nullptr; }
  virtual uint64_t numberOfBackgroundSelections() { return 0; }
  virtual Ref<VXTextSelectionMnemonicInfo> backgroundSelectionMnemonicAtIndex(uint64_t /*index*/) { return nullptr; }
  virtual uint64_t numberOfUnderlineSelections() { return 0; }
  virtual Ref<VXTextSelectionMnemonicInfo> underlineSelectionMnemonicAtIndex(uint64_t /*index*/) { return nullptr; }
};
