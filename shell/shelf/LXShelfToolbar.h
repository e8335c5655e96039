#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UISearchBar.h"

enum LXShelfToolbarStatus : uint64_t {
  LXShelfToolbarStatusNormal = 0,     // search bar up to the trash button
  LXShelfToolbarStatusEditing = 1,    // only the cancel button
  LXShelfToolbarStatusSearching = 2,  // search bar up to the cancel button
};

// A toolbar's search bar: the app's own (the "LXSearchBar" neighbour), which
// takes the prompt of the toolbar holding it; until the store registers it, a
// plain bar prompting with the text of `placeholderKey`.
Ref<UISearchBar> lx_makeToolbarSearchBar(const std::string& placeholderKey);

// The toolbar's two buttons: a button whose intrinsic size counts its title insets.
class _LXShelfToolbar_Button : public UIButton {
 public:
  static Ref<_LXShelfToolbar_Button> create();
  CGSize intrinsicContentSize() const override;
  std::string className() const override { return "_LXShelfToolbar_Button"; }
};

// The shelf's top bar: the search bar and, at the trailing end, the trash
// button (normal) or the cancel button (editing, searching). Touches on its
// empty area reach the views behind it. Main thread.
class LXShelfToolbar : public UIView {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kFadeDuration = 0.3;

  static Ref<LXShelfToolbar> create(CGRect frame = CGRectZero);
  explicit LXShelfToolbar(CGRect frame);

  // Made by lx_makeToolbarSearchBar.
  const Ref<UISearchBar>& searchBar() const { return searchBar_; }
  const Ref<_LXShelfToolbar_Button>& modificationButton() const { return modificationButton_; }
  const Ref<_LXShelfToolbar_Button>& cancellationButton() const { return cancellationButton_; }

  LXShelfToolbarStatus status() const { return status_; }
  void setStatus(LXShelfToolbarStatus status) { setStatus(status, false); }
  // The same status again changes nothing; otherwise the bar and buttons fade
  // over 0.3 s when animated.
  void setStatus(LXShelfToolbarStatus status, bool animated);
  // The button the search bar currently ends at.
  const Ref<_LXShelfToolbar_Button>& searchBarTrailingButton() const;

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  std::string className() const override { return "LXShelfToolbar"; }

 private:
  // Subviews need the toolbar owned by its Ref.
  void buildSubviews();
  void installSearchBarTrailingConstraint();

  Ref<NSLayoutConstraint> searchBarTrailingConstraint_;
  Ref<UISearchBar> searchBar_;
  Ref<_LXShelfToolbar_Button> modificationButton_;
  Ref<_LXShelfToolbar_Button> cancellationButton_;
  LXShelfToolbarStatus status_ = LXShelfToolbarStatusNormal;
};
