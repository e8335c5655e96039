#pragma once

#include <string>

#include "platform/uikit/UIButton.h"

// A button whose image follows its title: the title takes the image's place
// and the image (an arrow, say) stands at the title's end.
class ZKTrailingImageButton : public UIButton {
 public:
  explicit ZKTrailingImageButton(CGRect frame = CGRectZero) : UIButton(frame) {}

  CGRect titleRectForContentRect(CGRect contentRect) const override;
  CGRect imageRectForContentRect(CGRect contentRect) const override;
  std::string className() const override { return "ZKTrailingImageButton"; }
};
