#pragma once

#include <functional>

#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIView.h"
#include "store/search/LXStoreToolbar.h"

// The store home's bar title: the store toolbar over a #DDDDDD hairline. Its
// field takes no editing: a touch opens the store search instead; the
// category button opens the categories.
class LXStoreHomeTitleView : public UIView, public UISearchBarDelegate {
 public:
  static Ref<LXStoreHomeTitleView> create(CGRect frame);
  explicit LXStoreHomeTitleView(CGRect frame);

  const Ref<LXStoreToolbar>& toolbar() const { return toolbar_; }
  const Ref<UIView>& separatorView() const { return separatorView_; }
  void setSearchHandler(std::function<void()> handler) { searchHandler_ = std::move(handler); }
  void setCategoryHandler(std::function<void()> handler) { categoryHandler_ = std::move(handler); }

  bool searchBarShouldBeginEditing(UISearchBar&) override;
  std::string className() const override { return "LXStoreHomeTitleView"; }

 private:
  void buildSubviews();

  Ref<LXStoreToolbar> toolbar_;
  Ref<UIView> separatorView_;
  std::function<void()> searchHandler_;
  std::function<void()> categoryHandler_;
};
