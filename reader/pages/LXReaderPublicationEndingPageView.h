/*
 * Connects four reader requests to one page that rebuilds its sections by state. Answers arrive
 * through the request observer overrides, and the page, subscription and rating states, together
 * with the counts, rating and price, hold what the page knows. Views are held in members that may
 * be null, so callers read them through the accessors and check first. User actions come in
 * through button handlers, the rating view and a tap recognizer, and the delegate has callbacks to
 * hear of them. Registrations with the request side belong to a context and have to follow it when
 * the page is bound to another.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/LXDecimalNumber.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "reader/core/requests/LXReaderBuiltinRequests.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"
#include "reader/pages/LXReaderRatingView.h"
#include "ui/controls/LXReaderBorderedButton.h"

// Declared ahead because the delegate's callbacks take the page by reference before the page class
// is defined.
class LXReaderPublicationEndingPageView;

// Every method optional; the capability answers say which ones the delegate has.
class LXReaderPublicationEndingPageViewDelegate {
 public:
  virtual ~LXReaderPublicationEndingPageViewDelegate() = default;
  // The answers default to true while the callbacks default to doing nothing. A delegate that
  // overrides neither therefore counts as having the method; one that wants to count as lacking it
  // must override the answer to return false.
  virtual bool implementsDidSubscribe() const { return true; }
  virtual bool implementsDidInitiateDownloadingPurchasable() const { return true; }
  virtual bool implementsDidPurchasePurchasable() const { return true; }
  virtual bool implementsDidRateWithValue() const { return true; }
  virtual bool implementsDidClickRatingViewAtPoint() const { return true; }

  // The page passes itself, so one delegate can serve several pages and tell them apart.
  virtual void readerPublicationEndingPageViewDidSubscribe(LXReaderPublicationEndingPageView&) {}
  // The user owns an edition other than the one here.
  virtual void readerPublicationEndingPageViewDidInitiateDownloadingPurchasable(LXReaderPublicationEndingPageView&,
                                                                                LXReaderQorPurchasable&) {}
  virtual void readerPublicationEndingPageViewDidPurchasePurchasable(LXReaderPublicationEndingPageView&,
                                                                     LXReaderQorPurchasable&) {}
  virtual void readerPublicationEndingPageViewDidRateWithValue(LXReaderPublicationEndingPageView&, float) {}
  // A tap on the user's existing rating, in page points.
  virtual void readerPublicationEndingPageViewDidClickRatingViewAtPoint(LXReaderPublicationEndingPageView&, CGPoint) {}
};

// The page after the last chapter: where the reader stands ("At the end", "To
// be continued" with the serial's progress), and, by what the user owns, a
// purchase button, a subscription section and a star rating section. Page
// states 0 (loading) to 8 and section states 0 (none), 1 (loading), 2
// (offer), 3 (done) follow the answers of four reader requests.
class LXReaderPublicationEndingPageView : public LXReaderPlaceholderPageView,
                                          public LXReaderRatingViewDelegate,
                                          public UIGestureRecognizerDelegate,
                                          public LXReaderPublicationPurchaseStatusRefreshingRequestObserver,
                                          public LXReaderPublicationSubscriptionStatusRefreshingRequestObserver,
                                          public LXReaderPublicationPriceRetrievingRequestObserver,
                                          public LXReaderPublicationUserRatingRetrievingRequestObserver {
 public:
  static constexpr const char* kClassName = "LXReaderPublicationEndingPageView";

  explicit LXReaderPublicationEndingPageView(std::string reuseIdentifier = {});
  ~LXReaderPublicationEndingPageView() override;
  std::string className() const override { return kClassName; }

  // The page does not keep its delegate alive, so the result can be null and needs a check on
  // every use.
  Ref<LXReaderPublicationEndingPageViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderPublicationEndingPageViewDelegate>& delegate);

  uint64_t state() const { return state_; }
  void setState(uint64_t state);
  uint64_t subscriptionState() const { return subscriptionState_; }
  void setSubscriptionState(uint64_t state);
  uint64_t userRatingState() const { return userRatingState_; }
  void setUserRatingState(uint64_t state);
  uint64_t numberOfSubscriptions() const { return numberOfSubscriptions_; }
  void setNumberOfSubscriptions(uint64_t count);
  // NaN: not rated.
  float userRatingValue() const { return userRatingValue_; }
  // NaN compares unequal even to itself, so "not rated" has to be tested with an isnan check;
  // comparing old and new values with == reports a difference when both are NaN.
  void setUserRatingValue(float value);
  uint64_t numberOfCompleteChapters() const { return numberOfCompleteChapters_; }
  // Only stores the number, as does the setter for the expected count below. A label that is
  // already on the page is not touched by this call.
  void setNumberOfCompleteChapters(uint64_t count) { numberOfCompleteChapters_ = count; }
  uint64_t numberOfExpectedChapters() const { return numberOfExpectedChapters_; }
  void setNumberOfExpectedChapters(uint64_t count) { numberOfExpectedChapters_ = count; }
  // An empty optional means no price is known, which differs from a price of zero.
  const std::optional<LXDecimalNumber>& price() const { return price_; }
  void setPrice(const std::optional<LXDecimalNumber>& price);

  // The reader screen heard of a change of the subscription or the review elsewhere.
  void reloadSubscriptionStatus();
  void reloadUserRating();

  void prepareForReuse() override;
  // As in UIKit, newWindow is null when the page is leaving its window.
  void willMoveToWindow(UIWindow* newWindow) override;

  // Views of the current states (nullptr where the state has none).
  const Ref<UILabel>& informationLabel() const { return informationLabel_; }
  // These accessors return references to the members, so a reference kept across a state change
  // shows the new value, possibly null. Copy the Ref to hold on to a particular view.
  const Ref<UIImageView>& writingImageView() const { return writingImageView_; }
  const Ref<UILabel>& writingLabel() const { return writingLabel_; }
  const Ref<UIView>& subscriptionContainerView() const { return subscriptionContainerView_; }
  const Ref<LXReaderBorderedButton>& subscriptionButton() const { return subscriptionButton_; }
  const Ref<UILabel>& subscriptionLabel() const { return subscriptionLabel_; }
  const Ref<UIView>& ratingContainerView() const { return ratingContainerView_; }
  const Ref<UILabel>& ratingLabel() const { return ratingLabel_; }
  const Ref<LXReaderRatingView>& ratingView() const { return ratingView_; }
  const Ref<LXReaderBorderedButton>& purchaseButton() const { return purchaseButton_; }
  // This is the page's own spinner; the spinners of the subscription and rating sections have no
  // accessor.
  const Ref<UIActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

  // Request observers.
  void readerRequestDidRefreshPublicationPurchaseStatus(LXReaderPublicationPurchaseStatusRefreshingRequest& request,
                                                        uint64_t purchaseStatus) override;
  // A failure leaves the page as it was: if the state is 0 when the request fails, it is still 0
  // afterwards. The other three failure overrides are empty too.
  void readerRequestDidFailToRefreshPublicationPurchaseStatus(LXReaderPublicationPurchaseStatusRefreshingRequest&) override {}
  // Unlike the purchase answer, this one carries no status value, so the handler has to obtain it
  // from somewhere other than a plain argument.
  void readerRequestDidRefreshPublicationSubscriptionStatus(
      LXReaderPublicationSubscriptionStatusRefreshingRequest& request) override;
  void readerRequestDidFailToRefreshPublicationSubscriptionStatus(
      LXReaderPublicationSubscriptionStatusRefreshingRequest&) override {}
  // Success can still come without a price, so an empty value here is an answer and not a failure.
  void readerRequestDidRetrievePublicationPrice(LXReaderPublicationPriceRetrievingRequest& request,
                                                const std::optional<LXDecimalNumber>& price) override;
  void readerRequestDidFailToRetrievePublicationPrice(LXReaderPublicationPriceRetrievingRequest&) override {}
  // The answer is a double but the page keeps a float. 4.5 survives the narrowing exactly, while
  // 4.3 does not and would no longer equal the double 4.3. NaN stays NaN.
  void readerRequestDidRetrievePublicationUserRating(LXReaderPublicationUserRatingRetrievingRequest& request,
                                                     double userRating) override;
  void readerRequestDidFailToRetrievePublicationUserRating(LXReaderPublicationUserRatingRetrievingRequest&) override {}

  void ratingViewDidEndTracking(LXReaderRatingView& ratingView) override;
  // Returning false keeps the touch from the recognizer only; the view under the finger still gets
  // it.
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;

 protected:
  void willChangeToContext(const Ref<LXReaderContext>& context) override;
  void didChangeToContext() override;
  void updateAppearanceForStyle(uint64_t style) override;
  void updatePageConstraints() override;

 private:
  // Request appears in no parameter, so callers must name it, as in
  // observe<LXReaderPublicationPriceRetrievingRequest>().
  template <class Request>
  void observe();
  void removeAllRequestObservers();
  void removeAllSectionViews();
  // Returned by value, so a caller can walk the list while the view members are being cleared.
  std::vector<Ref<UIView>> sectionViews() const;
  void resetButtonTitles();
  void fadeIn(const Ref<UIActivityIndicatorView>& indicator, const std::vector<Ref<UIView>>& views, bool dropIndicator);
  void didClickSubscriptionButton();
  void didClickPurchaseButton();
  void handleTap(UIGestureRecognizer& recognizer);

  Weak<LXReaderPublicationEndingPageViewDelegate> delegate_;
  uint64_t delegateBits_ = 0;
  // All bits set lies outside the page states 0 to 8, so a new page is in none of them and even
  // state 0 differs from the starting value.
  uint64_t state_ = ~uint64_t{0};
  // The section states start at a real value, 0 (none), so setting 0 on a new page is no change.
  uint64_t subscriptionState_ = 0;
  uint64_t userRatingState_ = 0;
  // All bits set stands for "not set yet", because 0 is a genuine count. Check for it before
  // arithmetic: adding 1 wraps round to 0.
  uint64_t numberOfSubscriptions_ = ~uint64_t{0};
  // Has no initial value here, so the constructor has to supply one before the first read. Zero
  // would pass for a rating; NaN does not.
  float userRatingValue_;
  // Both chapter counts start at the same out-of-range mark, so progress such as 12 of 20 makes
  // sense only once both have been set.
  uint64_t numberOfCompleteChapters_ = ~uint64_t{0};
  uint64_t numberOfExpectedChapters_ = ~uint64_t{0};
  std::optional<LXDecimalNumber> price_;
  // The context whose coordinator holds the page's registrations.
  Weak<LXReaderContext> observedContext_;
  // Raised by every rebind, so a late reset after rating can tell it is stale.
  uint64_t bindingGeneration_ = 0;

  Ref<UIActivityIndicatorView> activityIndicatorView_;
  Ref<UILabel> informationLabel_;
  Ref<UIImageView> writingImageView_;
  Ref<UILabel> writingLabel_;
  Ref<UIView> subscriptionContainerView_;
  Ref<UIActivityIndicatorView> subscriptionActivityIndicatorView_;
  Ref<LXReaderBorderedButton> subscriptionButton_;
  Ref<UILabel> subscriptionLabel_;
  Ref<UIView> ratingContainerView_;
  Ref<UILabel> ratingLabel_;
  Ref<LXReaderRatingView> ratingView_;
  Ref<UIActivityIndicatorView> ratingActivityIndicatorView_;
  Ref<LXReaderBorderedButton> purchaseButton_;
  Ref<UITapGestureRecognizer> tapGestureRecognizer_;
};
