#pragma once

#include "ui/controls/LXIconButton.h"

// The bar screens' back button: the "ic_back" chevron in kit blue, plain
// (style 1) or in a round light frame (any other style).
class LXGoBackButton : public LXIconButton {
 public:
  static Ref<LXGoBackButton> goBackButtonWithFrame(CGRect frame);
  explicit LXGoBackButton(CGRect frame);

  uint64_t buttonStyle() const { return buttonStyle_; }
  void setButtonStyle(uint64_t style);
  std::string className() const override { return "LXGoBackButton"; }

 private:
  uint64_t buttonStyle_ = 0;
};
