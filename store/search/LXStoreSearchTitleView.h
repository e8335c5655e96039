#pragma once

#include <string>

#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UIView.h"
#include "store/search/LXStoreToolbar.h"
#include "ui/controls/ZKSeparatorView.h"

class LXStoreSearchTitleView;

// What the store search's bar reports; texts come trimmed of white space.
class LXStoreSearchTitleViewDelegate {
 public:
  virtual ~LXStoreSearchTitleViewDelegate() = default;
  virtual void storeSearchTitleViewDidChangeSearchText(LXStoreSearchTitleView& /*titleView*/,
                                                       const std::string& /*text*/) {}
  virtual void storeSearchTitleViewDidSelectCloseButton(LXStoreSearchTitleView& /*titleView*/) {}
  virtual void storeSearchTitleViewDidSelectSearchButton(LXStoreSearchTitleView& /*titleView*/) {}
};

// The store search's bar title: the store toolbar over a hairline.
class LXStoreSearchTitleView : public UIView, public UISearchBarDelegate {
 public:
  static Ref<LXStoreSearchTitleView> create(CGRect frame);
  explicit LXStoreSearchTitleView(CGRect frame);

  const Ref<LXStoreToolbar>& toolbar() const { return toolbar_; }
  const Ref<ZKSeparatorView>& separatorView() const { return separatorView_; }
  void setDelegate(Weak<LXStoreSearchTitleViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The field's text without leading and trailing white space and newlines.
  std::string searchText() const;
  // Sets the field's text as given; no change is reported.
  void setSearchText(const std::string& text);

  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const;

  void textDidChange(UISearchBar&, const std::string& searchText) override;
  void searchBarSearchButtonClicked(UISearchBar&) override;
  std::string className() const override { return "LXStoreSearchTitleView"; }

 private:
  void buildSubviews();

  Ref<LXStoreToolbar> toolbar_;
  Ref<ZKSeparatorView> separatorView_;
  Weak<LXStoreSearchTitleViewDelegate> delegate_;
};
