#pragma once

#include "platform/uikit/UILabel.h"

// A label with room around its text: measuring and drawing take the text
// insets off the bounds first. The owner sets the insets before layout.
class LXLabel : public UILabel {
 public:
  static Ref<LXLabel> create(CGRect frame = CGRectZero) { return std::make_shared<LXLabel>(frame); }
  explicit LXLabel(CGRect frame = CGRectZero) : UILabel(frame) {}

  UIEdgeInsets lxTextInsets() const { return lxTextInsets_; }
  // Stores the insets only: nothing is measured or laid out again.
  void setLxTextInsets(UIEdgeInsets insets) { lxTextInsets_ = insets; }

  // The label's fit for the size less the insets, plus the insets.
  CGSize sizeThatFits(CGSize size) const override;
  void drawTextInRect(CGRect rect) override;
  std::string className() const override { return "LXLabel"; }

 private:
  UIEdgeInsets lxTextInsets_{};
};
