#pragma once

#include <string>

#include "library/LXPurchasedPageView.h"
#include "platform/uikit/UILabel.h"

class LXPurchasedSearchView;

// Every method is optional.
class LXPurchasedSearchViewDelegate {
 public:
  virtual ~LXPurchasedSearchViewDelegate() = default;
  virtual void purchasedSearchViewDidClickToolbarCancellationButton(LXPurchasedSearchView&, UIButton&) {}
  // A link the user followed in the page; true lets the page load it.
  virtual bool purchasedSearchViewShouldStartLoadURL(LXPurchasedSearchView&, const std::string& /*url*/,
                                                     UIWebViewNavigationType /*type*/) {
    return true;
  }
};

// The search over the user's purchased works: a new session on every change
// of the text, as typed, and a hint centred in the view when nothing matches.
// Main thread only.
class LXPurchasedSearchView : public LXPurchasedPageView, public UISearchBarDelegate {
 public:
  static Ref<LXPurchasedSearchView> create(CGRect frame = CGRectZero,
                                           LXPurchasedLibraryRequests requests = LXPurchasedLibraryRequests::appContext(),
                                           Ref<LXWebTemplatesManager> templates = nullptr);
  LXPurchasedSearchView(CGRect frame, LXPurchasedLibraryRequests requests)
      : LXPurchasedPageView(frame, std::move(requests)) {}

  const Ref<UILabel>& emptyHintLabel() const { return emptyHintLabel_; }
  Weak<LXPurchasedSearchViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<LXPurchasedSearchViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void layoutSubviews() override;
  std::string className() const override { return "LXPurchasedSearchView"; }

  // --- UISearchBarDelegate
  void textDidChange(UISearchBar& searchBar, const std::string& searchText) override;
  void searchBarSearchButtonClicked(UISearchBar& searchBar) override;

 protected:
  void didClickToolbarCancellationButton(UIButton& button) override;
  void sessionDidReceivePage(bool firstPage) override;
  bool shouldOpenURL(const std::string& url, UIWebViewNavigationType type) override;

 private:
  bool isEmptyHintShown() const;
  void fadeEmptyHint(bool shown);

  Weak<LXPurchasedSearchViewDelegate> delegate_;
  Ref<UILabel> emptyHintLabel_;
};
