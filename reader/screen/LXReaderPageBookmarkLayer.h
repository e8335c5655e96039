#pragma once

#include "platform/uikit/CAShapeLayer.h"

// The bookmark ribbon of a page header: a band with a notch cut into its lower
// end, a quarter and an eighth of its width deep. Starts in the kit's blue; the
// header recolours it with the bookmark state.
class LXReaderPageBookmarkLayer : public CAShapeLayer {
 public:
  static Ref<LXReaderPageBookmarkLayer> layer();
  LXReaderPageBookmarkLayer();

  // Rebuilds the ribbon's path for the bounds (kept as it is for empty bounds).
  void layoutSublayers() override;
};
