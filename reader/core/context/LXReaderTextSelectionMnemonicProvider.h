#pragma once

#include <vector>

#include "platform/dispatch/Ref.h"
#include "reader/core/context/LXReaderAnnotation.h"
#include "vxkit/VXTextSelectionMnemonicProvider.h"

// What a reader page draws over and beside its text: the kit's selections,
// underlines, colours and pin head, and the reader's annotations (badges
// beside the lines where they end, and the passages shown highlighted). Asked
// on the thread that draws the page.
class LXReaderTextSelectionMnemonicProvider : public VXTextSelectionMnemonicProvider {
 public:
  // The page's annotations, each with its mnemonic info and badge rectangle.
  virtual std::vector<Ref<LXReaderAnnotation>> annotations() { return {}; }
  virtual std::vector<Ref<LXReaderAnnotation>> highlightedAnnotations() { return {}; }
  // Where a highlighted annotation's text lies on the page; nullptr skips it.
  virtual Ref<VXTextSelectionMnemonicInfo> mnemonicOfHighlightedAnnotation(const Ref<LXReaderAnnotation>& /*annotation*/) {
    return nullptr;
  }
};
