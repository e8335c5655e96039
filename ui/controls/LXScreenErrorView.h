#pragma once

#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"
#include "ui/controls/LXScreenRefreshButton.h"
#include "ui/look/ZKThemeStyle.h"

// The mascot picture over a refresh button, for a screen whose content failed
// to load. Sized by its content (its intrinsic size); the owner centres it and
// wires the button to its reload. Before the owner sizes it the content may
// stand out of it, rather than break the layout.
class LXScreenErrorView : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<LXScreenErrorView> create(const std::string& refreshTitleKey, CGRect frame = CGRectZero);
  explicit LXScreenErrorView(CGRect frame);

  const Ref<UIImageView>& mulloImageView() const { return mulloImageView_; }
  const Ref<LXScreenRefreshButton>& refreshButton() const { return refreshButton_; }

  // The picture's width or the button's, whichever is wider, over both heights and the gap.
  CGSize intrinsicContentSize() const override;
  // The night picture under a dark style, else the day one.
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXScreenErrorView"; }

 private:
  void buildContent(const std::string& refreshTitleKey);

  Ref<UIImageView> mulloImageView_;
  Ref<LXScreenRefreshButton> refreshButton_;
};
