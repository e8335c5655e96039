#pragma once

#include "library/LXPurchasedView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/alerts/LXAlertBarPlacement.h"

// The screen of the user's purchased works: the purchased view, whose
// requests become navigation, reloaded once on the next turn after account,
// purchase, review and subscription changes. Main thread only.
class LXPurchasedViewController : public UIViewController,
                                  public LXPurchasedViewDelegate,
                                  public LXAlertBarPlacement {
 public:
  static constexpr const char* kClassName = "LXPurchasedViewController";
  // The screens this one opens, supplied by the purchased search and batch download.
  static constexpr const char* kSearchClassName = "LXPurchasedSearchViewController";
  static constexpr const char* kEditClassName = "LXPurchasedEditViewController";

  // The plain initialiser: the view is built at once.
  static Ref<LXPurchasedViewController> initWithNibName(
      LXPurchasedLibraryRequests requests = LXPurchasedLibraryRequests::appContext());
  LXPurchasedViewController() = default;
  ~LXPurchasedViewController() override;

  const Ref<LXPurchasedView>& purchasedView() const { return purchasedView_; }
  const Ref<LXPurchasedToolbar>& toolbar() const { return purchasedView_->toolbar(); }

  void viewDidLoad() override;
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  // "purchasedView", as the alert bar reads "purchasedView.toolbar".
  Ref<NSObject> objectValueForKey(const std::string& key) const override;
  // Alert bars hang below the toolbar.
  Ref<UIView> alertBarTopBarView() override { return purchasedView_->toolbar(); }
  std::string className() const override { return kClassName; }

  // --- LXPurchasedViewDelegate
  void purchasedViewDidClickBackButton(LXPurchasedView& view, UIButton& button) override;
  void purchasedViewDidClickOpenStoreButton(LXPurchasedView& view, UIButton& button) override;
  void purchasedViewDidClickModificationButton(LXPurchasedView& view, UIButton& button) override;
  bool purchasedViewSearchBarShouldBeginEditing(LXPurchasedView& view, UISearchBar& searchBar) override;
  void purchasedViewShouldOpenURL(LXPurchasedView& view, const std::string& url, UIWebViewNavigationType type) override;

 private:
  void setUp(LXPurchasedLibraryRequests requests);
  void observeChanges();
  // Coalesces every reload asked for in one turn into one on the next.
  void scheduleReload();
  void pushNeighbour(const char* className);

  Ref<LXPurchasedView> purchasedView_;
};

// Registers the library's screens: "LXPurchasedViewController" for the
// "/purchased/" route. Called by the program entry.
void LXLibraryRegisterNeighbours();
