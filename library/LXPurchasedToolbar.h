#pragma once

#include <cstdint>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISearchBar.h"
#include "shell/shelf/LXShelfToolbar.h"
#include "ui/controls/ZKSeparatorView.h"

enum LXPurchasedToolbarStatus : uint64_t {
  LXPurchasedToolbarStatusNormal = 0,     // back, search, mode, download
  LXPurchasedToolbarStatusEditing = 1,    // only "Cancel"
  LXPurchasedToolbarStatusSearching = 2,  // the search field up to "Cancel"
};

// A toolbar button whose intrinsic size counts its title insets, as the shelf's.
class _LXPurchasedToolbar_Button : public _LXShelfToolbar_Button {
 public:
  static Ref<_LXPurchasedToolbar_Button> create();
  std::string className() const override { return "_LXPurchasedToolbar_Button"; }
};

// The 44-point bar over the purchased lists: back, the search field, the
// button of the other view mode, a separator and batch download; "Cancel"
// while editing or searching. The owners wire the buttons; the toolbar only
// lays out, shows and hides. Touches on its empty area reach the views
// beneath. A scroll view that never scrolls. Main thread.
class LXPurchasedToolbar : public UIScrollView {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kAnimationDuration = 0.3;
  static constexpr double kSeparatorHeight = 22;
  static constexpr double kModeButtonInset = 20;

  static Ref<LXPurchasedToolbar> create(CGRect frame = CGRectZero);
  explicit LXPurchasedToolbar(CGRect frame);

  // Made by lx_makeToolbarSearchBar.
  const Ref<UISearchBar>& searchBar() const { return searchBar_; }
  const Ref<_LXPurchasedToolbar_Button>& backButton() const { return backButton_; }
  const Ref<_LXPurchasedToolbar_Button>& modificationButton() const { return modificationButton_; }
  const Ref<_LXPurchasedToolbar_Button>& cancellationButton() const { return cancellationButton_; }
  const Ref<_LXPurchasedToolbar_Button>& coverModeButton() const { return coverModeButton_; }
  const Ref<_LXPurchasedToolbar_Button>& listModeButton() const { return listModeButton_; }
  const Ref<ZKSeparatorView>& separatorView() const { return separatorView_; }

  uint64_t status() const { return status_; }
  void setStatus(uint64_t status) { setStatus(status, false); }
  // The same value again does nothing.
  void setStatus(uint64_t status, bool animated);
  uint64_t mode() const { return mode_; }
  void setMode(uint64_t mode) { setMode(mode, false); }
  void setMode(uint64_t mode, bool animated);

  // The constraints that place the search field's ends now.
  const Ref<NSLayoutConstraint>& searchBarLeadingConstraint() const { return searchBarLeadingConstraint_; }
  const Ref<NSLayoutConstraint>& searchBarTrailingConstraint() const { return searchBarTrailingConstraint_; }

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kHeight}; }
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  void layoutSubviews() override;
  std::string className() const override { return "LXPurchasedToolbar"; }

 private:
  void buildSubviews();
  void installSearchBarConstraints();
  void applyAlphas();

  Ref<UIView> containerView_;
  Ref<UISearchBar> searchBar_;
  Ref<_LXPurchasedToolbar_Button> backButton_;
  Ref<_LXPurchasedToolbar_Button> modificationButton_;
  Ref<_LXPurchasedToolbar_Button> cancellationButton_;
  Ref<_LXPurchasedToolbar_Button> coverModeButton_;
  Ref<_LXPurchasedToolbar_Button> listModeButton_;
  Ref<ZKSeparatorView> separatorView_;
  Ref<NSLayoutConstraint> searchBarLeadingConstraint_;
  Ref<NSLayoutConstraint> searchBarTrailingConstraint_;
  uint64_t status_ = LXPurchasedToolbarStatusNormal;
  uint64_t mode_ = 0;
};
