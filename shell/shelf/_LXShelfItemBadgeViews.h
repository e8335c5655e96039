#pragma once

#include "platform/uikit/UIImageView.h"

// The red dot before the title of an entry with something unread: a circle on
// whole device pixels.
class _LXShelfItemUnreadBadgeView : public UIView {
 public:
  static Ref<_LXShelfItemUnreadBadgeView> create();
  _LXShelfItemUnreadBadgeView();

  CGSize intrinsicContentSize() const override { return {7, 7}; }
  void layoutSubviews() override;
  std::string className() const override { return "_LXShelfItemUnreadBadgeView"; }
};

// The round check box of editing mode: checked while selected, empty when not,
// and no image while disabled.
class _LXShelfItemEditingAccessoryView : public UIView {
 public:
  static Ref<_LXShelfItemEditingAccessoryView> create(CGRect frame = CGRectZero);
  explicit _LXShelfItemEditingAccessoryView(CGRect frame);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  const Ref<UIImageView>& imageView() const { return imageView_; }

  CGSize intrinsicContentSize() const override { return {25, 25}; }
  void layoutSubviews() override;
  std::string className() const override { return "_LXShelfItemEditingAccessoryView"; }

 private:
  // Subviews need the view owned by its Ref.
  void buildSubviews();
  void applyState();

  Ref<UIImageView> imageView_;
  bool enabled_ = true;
  bool selected_ = false;
};
