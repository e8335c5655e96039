#pragma once

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/controls/ZKSeparatorView.h"

// What an empty shelf shows: a picture, a title between two hairlines, a
// subtitle, and buttons to the store and the user center (the owner adds
// their actions). Its height is its content's; its width the screen's.
class LXShelfEmptyHintView : public UIView {
 public:
  static Ref<LXShelfEmptyHintView> create(CGRect frame = CGRectZero);
  explicit LXShelfEmptyHintView(CGRect frame);

  const Ref<LXDefaultButton>& storeButton() const { return storeButton_; }
  const Ref<LXDefaultButton>& userCenterButton() const { return userCenterButton_; }

  void layoutSubviews() override;
  CGSize intrinsicContentSize() const override;
  std::string className() const override { return "LXShelfEmptyHintView"; }

 private:
  // Subviews need the view owned by its Ref.
  void buildSubviews();

  Ref<UIImageView> imageView_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> subtitleLabel_;
  Ref<ZKSeparatorView> leadingSeparatorView_;
  Ref<ZKSeparatorView> trailingSeparatorView_;
  Ref<LXDefaultButton> storeButton_;
  Ref<LXDefaultButton> userCenterButton_;
};
