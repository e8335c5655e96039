#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commerce/purchase/LXPurchasablePlaceholders.h"
#include "commerce/purchase/_LXPurchaseViewController_Toolbar.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/look/ZKThemeStyle.h"
#include "web/base/LXWebErrorView.h"

class LXPurchaseViewController;
class LXReaderActivityIndicatorView;
class ZKBlurredBackgroundView;

// Both optional: the purchase went through, or the payment failed (the error may be none).
class LXPurchaseViewControllerDelegate {
 public:
  virtual ~LXPurchaseViewControllerDelegate() = default;
  virtual void purchaseViewControllerDidFinish(LXPurchaseViewController& /*controller*/) {}
  virtual void purchaseViewControllerDidFailWithError(LXPurchaseViewController& /*controller*/, const Ref<NSError>& /*error*/) {}
};

// The one sheet that buys with credits: a works, a chapter, a gift of copies or
// the selected cart items. It fetches the bill, shows it on the "purchase"
// template over a toolbar with the amount due, and pays on confirmation; when
// the balance falls short the toolbar opens the top-up screen instead. A
// balance, session or account change drops the bill and fetches a fresh one.
class LXPurchaseViewController : public UIViewController,
                                 public UIWebViewDelegate,
                                 public LXWebErrorViewDelegate,
                                 public ZKPresentationHooks,
                                 public ZKKeyboardFollowing {
 public:
  // Stops (a programming error) for a kind the sheet cannot bill once it asks for the bill.
  static Ref<LXPurchaseViewController> create(Ref<NSObject> purchasable);
  explicit LXPurchaseViewController(Ref<NSObject> purchasable);
  ~LXPurchaseViewController() override;

  const Ref<NSObject>& purchasable() const { return purchasable_; }
  Weak<LXPurchaseViewControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(Weak<LXPurchaseViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // A delegate the sheet keeps alive itself (a caller's adapter that nobody else holds).
  void setRetainedDelegate(Ref<LXPurchaseViewControllerDelegate> delegate) {
    retainedDelegate_ = delegate;
    delegate_ = delegate;
  }
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);
  // True while the view is not loaded.
  bool isDarkOverlayViewHidden() const;
  void setDarkOverlayViewHidden(bool hidden);

  // What tests and scripts look at; nullptr until the view loads.
  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<_LXPurchaseViewController_Toolbar>& toolbar() const { return toolbar_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<LXWebErrorView>& errorView() const { return errorView_; }
  const std::optional<Value>& bill() const { return bill_; }
  bool showsErrorView() const;
  bool showsActivityIndicatorView() const;
  bool isPaying() const { return paying_; }
  // Whether Pay takes a tap: its bill drawn and on screen for a moment.
  bool isPayArmed() const;

  // Why the server did not sell a cart line; None when it did not say.
  enum class UnsoldReason { None, Owned, NotSalable, NotEnoughCredit };
  struct UnsoldWorks {
    uint64_t id;
    UnsoldReason reason;
  };

  // The ids billed and bought: the cart's, or the one id.
  std::vector<uint64_t> purchasableIDs() const;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;

  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void didFailLoadWithError(UIWebView& webView, const Ref<NSError>& error) override;
  bool respondsToRefreshButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView& errorView) override;

  // The controls' actions, as a tap on them runs them.
  void didClickCancellationButton();
  void didClickToolbarConfirmationButton();
  void didClickToolbarTopupButton();

  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "LXPurchaseViewController"; }

 private:
  enum class Kind { Publication, Chapter, Gift, Cart };
  Kind kind() const;
  uint64_t purchasableID() const;
  std::string localizedCategoryName() const;

  void startLoadingAnimated(bool animated);
  // Forgets the bill so that the next load asks the server again.
  void dropBillAndReload();
  void loadBillInfo();
  void loadWebView();
  // False when the page took no bill (none loaded).
  bool renderSections();
  void setShowsActivityIndicatorView(bool shows, bool animated);
  void setShowsErrorView(bool shows, bool animated);
  void themeStyleDidChange();
  void pay();
  void payCart(const std::vector<uint64_t>& ids, uint64_t shown);
  // The server's word that the cart's purchase (or part of it) went through.
  void didPayCart(const std::vector<uint64_t>& ids, const Value& reply);
  void didPayGift(const Value& reply);
  // A purchase whose answer was lost and whose outcome the server did not tell
  // yet (`unknown`, the error that says so, names a gift's purchase).
  void awaitPurchaseOutcome(const Ref<NSError>& unknown);
  void checkPurchaseOutcome();
  // Dismisses the sheet, then shows `status` (the completion text by default).
  void didFinish(std::optional<std::string> status = std::nullopt);
  // Whether a single works' bill says the user owns it already.
  bool billSaysOwned(const Value& bill) const;
  // Closes saying the user owns it already, with nothing paid.
  void didFinishOwned();
  // The server refused the held bill as out of date: nothing was paid, and the
  // sheet shows the server's bill of now.
  void billAgainAfterRefusal();
  // Some cart lines were sold: names the others with their reasons and bills
  // again those that may still be bought, or closes when none may.
  void didSellPartly(const std::vector<UnsoldWorks>& unsold);
  std::string unsoldWorksText(const std::vector<UnsoldWorks>& unsold) const;
  void didFailWithError(const Ref<NSError>& error);

  Ref<NSObject> purchasable_;
  Weak<LXPurchaseViewControllerDelegate> delegate_;
  Ref<LXPurchaseViewControllerDelegate> retainedDelegate_;
  ZKThemeStyle themeStyle_ = ZKThemeStyle(0);
  std::optional<Value> bill_;
  // Bills asked for since the last drop; an answer to an older one is stale.
  uint64_t billGeneration_ = 0;
  bool paying_ = false;
  // The error of a purchase whose outcome is not known yet, asked after again.
  Ref<NSError> unknownOutcome_;
  // Whether the last change asked for the activity indicator (the fades end later).
  bool indicatorWanted_ = false;
  // The purchase went through (or nothing was left to buy): the sheet is going.
  bool finished_ = false;
  // When the held bill was drawn on the sheet with its amount, on the clock;
  // none while it is not, and Pay pays nothing.
  std::optional<double> billDrawnAt_;

  Ref<ZKBlurredBackgroundView> titleBarOverlayView_;
  Ref<ZKSeparatorView> titleBarSeparatorView_;
  Ref<UIView> titleBarView_;
  Ref<UILabel> titleLabel_;
  Ref<UIButton> cancellationButton_;
  Ref<UIWebView> webView_;
  Ref<NSLayoutConstraint> webViewBottomLayoutConstraint_;
  Ref<_LXPurchaseViewController_Toolbar> toolbar_;
  Ref<LXWebErrorView> errorView_;
  Ref<LXReaderActivityIndicatorView> activityIndicatorView_;
  Ref<UIView> darkOverlayView_;
};
