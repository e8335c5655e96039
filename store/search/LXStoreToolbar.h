#pragma once

#include <cstdint>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"
#include "store/search/LXStoreSearchBar.h"

enum LXStoreToolbarStatus : uint64_t {
  LXStoreToolbarStatusBrowsing = 0,   // search bar up to the category button
  LXStoreToolbarStatusSearching = 1,  // search bar up to the cancellation button
};

// A toolbar button whose intrinsic size counts its title insets.
class _LXStoreToolbar_Button : public UIButton {
 public:
  static Ref<_LXStoreToolbar_Button> create();
  CGSize intrinsicContentSize() const override;
  std::string className() const override { return "_LXStoreToolbar_Button"; }
};

// The store's 44-point top row: the search bar and, at the trailing end, the
// category button (browsing) or "Cancel" (searching). The hosts connect the
// controls; touches on the toolbar's empty area reach the view behind it.
class LXStoreToolbar : public UIView {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kStatusDuration = 0.3;

  static Ref<LXStoreToolbar> create(CGRect frame = CGRectZero);
  explicit LXStoreToolbar(CGRect frame);

  const Ref<LXSearchBar>& searchBar() const { return searchBar_; }
  const Ref<_LXStoreToolbar_Button>& categoryButton() const { return categoryButton_; }
  const Ref<_LXStoreToolbar_Button>& cancellationButton() const { return cancellationButton_; }

  LXStoreToolbarStatus status() const { return status_; }
  void setStatus(LXStoreToolbarStatus status) { setStatus(status, false); }
  // Over 0.3 s when animated; the same status again changes nothing.
  void setStatus(LXStoreToolbarStatus status, bool animated);

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  UIView* hitTest(CGPoint point, UIEvent* event) override;
  std::string className() const override { return "LXStoreToolbar"; }

 private:
  void buildSubviews();
  void installSearchBarTrailingConstraint();

  Ref<LXSearchBar> searchBar_;
  Ref<_LXStoreToolbar_Button> categoryButton_;
  Ref<_LXStoreToolbar_Button> cancellationButton_;
  LXStoreToolbarStatus status_ = LXStoreToolbarStatusBrowsing;
  Ref<NSLayoutConstraint> searchBarTrailingConstraint_;
};

// Lays a store toolbar across a bar's title view, centred vertically, over a
// one-pixel hairline along its bottom: the store home's and the search's.
void lx_installStoreToolbar(UIView& titleView, const Ref<LXStoreToolbar>& toolbar, const Ref<UIView>& hairline);
