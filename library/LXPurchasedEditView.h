#pragma once

#include <string>

#include "library/LXPurchasedPageView.h"

class LXPurchasedEditView;

// Every method is optional.
class LXPurchasedEditViewDelegate {
 public:
  virtual ~LXPurchasedEditViewDelegate() = default;
  // The page's confirmed selection has been put on the shelf.
  virtual void purchasedEditViewDidInitiateDownloading(LXPurchasedEditView&,
                                                       const LXOwnedListPageDriver::DownloadOutcome& /*outcome*/) {}
  virtual void purchasedEditViewDidClickToolbarCancellationButton(LXPurchasedEditView&, UIButton&) {}
  // A link the user followed in the page; true lets the page load it.
  virtual bool purchasedEditViewShouldStartLoadURL(LXPurchasedEditView&, const std::string& /*url*/,
                                                   UIWebViewNavigationType /*type*/) {
    return true;
  }
};

// The purchased works not usefully on the device (off the shelf, or paused or
// failed there) in the page's selection mode; the confirmed selection goes on
// the shelf. Main thread only.
class LXPurchasedEditView : public LXPurchasedPageView {
 public:
  static Ref<LXPurchasedEditView> create(CGRect frame = CGRectZero,
                                         LXPurchasedLibraryRequests requests = LXPurchasedLibraryRequests::appContext(),
                                         Ref<LXWebTemplatesManager> templates = nullptr);
  LXPurchasedEditView(CGRect frame, LXPurchasedLibraryRequests requests)
      : LXPurchasedPageView(frame, std::move(requests)) {}

  Weak<LXPurchasedEditViewDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<LXPurchasedEditViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // Starts the list again from its first page, the shelf read anew.
  void reloadData();
  std::string className() const override { return "LXPurchasedEditView"; }

 protected:
  void didClickToolbarCancellationButton(UIButton& button) override;
  void pageDidLoad() override;
  void didPerformDownloadAction(const LXOwnedListPageDriver::DownloadOutcome& outcome) override;
  bool shouldOpenURL(const std::string& url, UIWebViewNavigationType type) override;

 private:
  Weak<LXPurchasedEditViewDelegate> delegate_;
};
