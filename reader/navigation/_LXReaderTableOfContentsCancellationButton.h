#pragma once

#include "platform/uikit/UIButton.h"
#include "ui/look/ZKThemeStyle.h"

// The round close button of the table of contents: a pixel-aligned circle
// with a one-pixel border, a translucent fill and the tinted close image.
class _LXReaderTableOfContentsCancellationButton : public UIButton, public ZKThemeStyleObserving {
 public:
  static Ref<_LXReaderTableOfContentsCancellationButton> create(CGRect frame = CGRectZero);
  explicit _LXReaderTableOfContentsCancellationButton(CGRect frame);

  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXReaderTableOfContentsCancellationButton"; }
};
