#pragma once

#include "ui/controls/LXReaderButton.h"

// A button of the control center's toolbar: image and title centred together,
// blue in the normal state, no derived highlighted background.
class LXReaderToolbarButton : public LXReaderButton {
 public:
  static Ref<LXReaderToolbarButton> create(CGRect frame = CGRectZero);
  explicit LXReaderToolbarButton(CGRect frame);
  std::string className() const override { return "LXReaderToolbarButton"; }
};
