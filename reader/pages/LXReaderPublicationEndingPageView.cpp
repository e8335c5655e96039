/*
 * Shows the page after the last one as a small state machine: a spinner at first, then a heading
 * with sections for writing progress, subscription, purchase or rating. Binding a context either
 * settles the state at once or registers for a purchase status request, whose answer picks the
 * state. Entering a state builds its sections, and these register for their own requests; the
 * answers come back through the readerRequest methods and move the subscription and rating
 * sections from loading to their result. State 0 undoes all of it, and rebinding or reuse goes
 * back there before the observers are removed. Button presses and ratings are passed to a
 * delegate.
 */
#include "reader/pages/LXReaderPublicationEndingPageView.h"

#include <cmath>
#include <limits>

#include "foundation/ZKFatal.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/requests/LXReaderRequestCoordinator.h"
#include "reader/pages/LXReaderNotPurchasedPageView.h"
#include "ui/look/ZKImageUtilities.h"

namespace {

// A purchase status or count not known yet.
constexpr uint64_t kUnknown = ~uint64_t{0};
constexpr double kFadeInDuration = 0.3;
// Counted from the end of a rating; see ratingViewDidEndTracking.
constexpr double kUnratedResetDelay = 0.1;
// Layout, in points.
constexpr double kSideMargin = 45;
// Measured from the top of the page to the heading; the sections below hang from one another, so
// this moves the whole column.
constexpr double kInformationTop = 140;
constexpr double kWritingRowGap = 40;
constexpr double kWritingImageGap = 6;
// The space above the subscription section when a purchase button follows it; without that button
// the section sits directly under the row above.
constexpr double kSubscriptionGapAbovePurchase = 60;
constexpr double kPurchaseGap = 10;
constexpr double kRatingGap = 40;
// Used for the purchase button. The subscription button has its 35 written in a format string, as
// the sections have the side margin of 45, so matching sizes means changing both places.
constexpr double kButtonHeight = 35;
// Has to equal the 20 between label and rating view in the rating section's format string, since
// the section's least height is worked out from it.
constexpr double kRatingLabelGap = 20;

// One bit for each optional delegate method, filled in by setDelegate and tested before each call.
enum DelegateBit : uint64_t {
  kDidSubscribe = 1 << 0,
  kDidInitiateDownloading = 1 << 1,
  kDidPurchase = 1 << 2,
  kDidRate = 1 << 3,
  kDidClickRatingView = 1 << 4,
};

Ref<UILabel> centredLabel() {
  auto label = UILabel::create();
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setLineBreakMode(NSLineBreakByTruncatingTail);
  return label;
}

// Constant comes before multiplier here, the reverse of the kit's factory, because most callers
// need just the constant. A null second item with NSLayoutAttributeNotAnAttribute fixes a size to
// the constant.
Ref<NSLayoutConstraint> pin(const LayoutItem& a, NSLayoutAttribute aAttribute, NSLayoutRelation relation,
                            const LayoutItem& b, NSLayoutAttribute bAttribute, double constant = 0,
                            double multiplier = 1) {
  return NSLayoutConstraint::constraintWithItem(a, aAttribute, relation, b, bAttribute, multiplier, constant);
}

[[noreturn]] void unrecognized(const char* what, uint64_t value) {
  ZKFatal("Unrecognized %s %lu.", what, static_cast<unsigned long>(value));
}

}  // namespace

// NaN stands for "not rated" throughout, which keeps 0 free as an ordinary number.
LXReaderPublicationEndingPageView::LXReaderPublicationEndingPageView(std::string reuseIdentifier)
    : LXReaderPlaceholderPageView(std::move(reuseIdentifier)),
      userRatingValue_(std::numeric_limits<float>::quiet_NaN()),
      tapGestureRecognizer_(std::make_shared<UITapGestureRecognizer>()) {
  // setState ignores a value equal to the current one, so state_ has to start at something other
  // than 0 for this call to build the spinner.
  setState(0);
  // The page owns the recognizer, so the recognizer never outlives the page it calls.
  tapGestureRecognizer_->addTarget("_handleTapGestureRecognizer:",
                                   [this](UIGestureRecognizer& recognizer) { handleTap(recognizer); });
  // Touches still reach the views under the recognizer, so watching for taps does not cut off the
  // controls.
  tapGestureRecognizer_->setCancelsTouchesInView(false);
}

void LXReaderPublicationEndingPageView::willMoveToWindow(UIWindow* newWindow) {
  LXReaderPlaceholderPageView::willMoveToWindow(newWindow);
  // Attached here: the recognizer and its delegate need the page's shared
  // ownership, which the constructor does not have; touches come only in a window.
  if (newWindow && !tapGestureRecognizer_->view()) {
    // Done once: on later moves between windows the recognizer already has a view and this is
    // skipped.
    tapGestureRecognizer_->setDelegate(std::dynamic_pointer_cast<UIGestureRecognizerDelegate>(shared_from_this()));
    addGestureRecognizer(tapGestureRecognizer_);
  }
}

LXReaderPublicationEndingPageView::~LXReaderPublicationEndingPageView() { removeAllRequestObservers(); }

// The delegate is asked here which optional methods it has, and the answers are kept. One whose
// answers change later has to be set again. The bits are cleared first, so a null delegate leaves
// none behind.
void LXReaderPublicationEndingPageView::setDelegate(const Ref<LXReaderPublicationEndingPageViewDelegate>& delegate) {
  delegate_ = delegate;
  delegateBits_ = 0;
  if (!delegate) return;
  if (delegate->implementsDidSubscribe()) delegateBits_ |= kDidSubscribe;
  if (delegate->implementsDidInitiateDownloadingPurchasable()) delegateBits_ |= kDidInitiateDownloading;
  if (delegate->implementsDidPurchasePurchasable()) delegateBits_ |= kDidPurchase;
  if (delegate->implementsDidRateWithValue()) delegateBits_ |= kDidRate;
  if (delegate->implementsDidClickRatingViewAtPoint()) delegateBits_ |= kDidClickRatingView;
}

// --- Requests --------------------------------------------------------------------

template <class Request>
void LXReaderPublicationEndingPageView::observe() {
  // Registers the page for one kind of request. It must not run while the page is being
  // constructed, because shared_from_this needs an owner; this is why state 0 observes nothing.
  // Without a context it does nothing.
  Ref<LXReaderContext> context = this->context();
  if (!context) return;
  // Remembered apart from context() so that the removal reaches the coordinator the page
  // registered with, whatever the page is bound to by then.
  observedContext_ = context;
  context->requestCoordinator()->addRequestObserver<Request>(
      std::dynamic_pointer_cast<LXReaderRequestObserver>(shared_from_this()));
}

// Undoes observe for each request kind the page uses, whether or not it was registered for this
// binding. A kind newly observed by the page needs its own removal here, or its answers could
// still arrive after a rebind.
void LXReaderPublicationEndingPageView::removeAllRequestObservers() {
  Ref<LXReaderContext> context = observedContext_.lock();
  // Cleared before the early returns, so a second call finds no context and ends at once.
  observedContext_.reset();
  if (!context) return;
  // In the destructor no strong reference can be made; the coordinator holds
  // observers weakly and drops the gone ones by itself.
  Ref<LXReaderRequestObserver> self =
      std::dynamic_pointer_cast<LXReaderRequestObserver>(weak_from_this().lock());
  if (!self) return;
  const Ref<LXReaderRequestCoordinator>& coordinator = context->requestCoordinator();
  coordinator->removeRequestObserver<LXReaderPublicationPurchaseStatusRefreshingRequest>(self);
  coordinator->removeRequestObserver<LXReaderPublicationSubscriptionStatusRefreshingRequest>(self);
  coordinator->removeRequestObserver<LXReaderPublicationPriceRetrievingRequest>(self);
  coordinator->removeRequestObserver<LXReaderPublicationUserRatingRetrievingRequest>(self);
}

void LXReaderPublicationEndingPageView::prepareForReuse() {
  LXReaderPlaceholderPageView::prepareForReuse();
  setState(0);
  removeAllRequestObservers();
}

// Empties the page before the new context is in place, so nothing of the old publication stays on
// screen.
void LXReaderPublicationEndingPageView::willChangeToContext(const Ref<LXReaderContext>& context) {
  LXReaderPlaceholderPageView::willChangeToContext(context);
  // Marks delayed work from the previous binding as stale; the block queued by
  // ratingViewDidEndTracking compares this number before it touches the page.
  ++bindingGeneration_;
  setState(0);
  removeAllRequestObservers();
}

// Picks the first step from the status the publication already has. A plain publication with
// status 0 goes straight to state 1. A composite one with status 0 still waits for the request,
// because its answer carries the chapter counts that decide between states 3 and 6. While waiting,
// the page stays in state 0 with its spinner.
void LXReaderPublicationEndingPageView::didChangeToContext() {
  LXReaderPlaceholderPageView::didChangeToContext();
  Ref<LXReaderContext> context = this->context();
  if (!context || !context->publication()) return;
  LXReaderQorPublication& publication = *context->publication();
  // An absent status and the unknown value take the same path from here on.
  const uint64_t status = publication.purchasableStatus().value_or(kUnknown);
  if (status == kUnknown) {
    observe<LXReaderPublicationPurchaseStatusRefreshingRequest>();
  } else if (status == 0) {
    if (publication.isCompositePublication()) {
      observe<LXReaderPublicationPurchaseStatusRefreshingRequest>();
    } else {
      setState(1);
    }
  } else if (status == 1 || status == 2) {
    // Statuses 1 and 2 are accepted from a refresh request, but not as the publication's own
    // stored status.
    ZKFatal("Unexpected purchasable status %lu.", static_cast<unsigned long>(status));
  } else {
    ZKFatal("Unrecognized purchasable status %lu.", static_cast<unsigned long>(status));
  }
}

// Turns the answer into a state. Plain publications go to 1 for status 0 and to 2 for status 1.
// Composite ones go to 3 for status 0, and for status 1 to 4 with a bundled purchase or 5 without;
// each of these moves up by three while chapters are still to come.
void LXReaderPublicationEndingPageView::readerRequestDidRefreshPublicationPurchaseStatus(
    LXReaderPublicationPurchaseStatusRefreshingRequest& request, uint64_t purchaseStatus) {
  Ref<LXReaderContext> context = this->context();
  if (!context || !context->publication()) return;
  LXReaderQorPublication& publication = *context->publication();
  const bool composite = publication.isCompositePublication();
  // Stores the counts as well as comparing them, and so has to run before setState, which prints
  // them in the writing label. With 12 of 30 chapters, status 1 and a bundled purchase, 12 < 30
  // gives state 7 and the label reads 12 out of 30; with 30 of 30 the state is 4.
  const auto stillWritten = [&] {
    setNumberOfCompleteChapters(request.numberOfCompleteChapters);
    setNumberOfExpectedChapters(request.numberOfExpectedChapters);
    return numberOfCompleteChapters_ < numberOfExpectedChapters_;
  };
  switch (purchaseStatus) {
    case 0:
      // Only serials answer 0 here; a book that does is owned all the same.
      if (!composite) {
        setState(1);
      } else {
        setState(stillWritten() ? 6 : 3);
      }
      return;
    case 1:
      if (!composite) {
        setState(2);
      } else if (request.isBundledPurchaseAvailable()) {
        setState(stillWritten() ? 7 : 4);
      } else {
        setState(stillWritten() ? 8 : 5);
      }
      return;
    case 2:
      // The state is left alone for status 2, so a page that was waiting keeps its spinner while
      // the delegate takes over.
      if (Ref<LXReaderPublicationEndingPageViewDelegate> delegate = delegate_.lock();
          delegate && (delegateBits_ & kDidInitiateDownloading)) {
        delegate->readerPublicationEndingPageViewDidInitiateDownloadingPurchasable(*this, publication);
      }
      return;
    case kUnknown:
      ZKFatal("Unexpected purchasable status %lu.", static_cast<unsigned long>(purchaseStatus));
    default:
      ZKFatal("Unrecognized purchasable status %lu.", static_cast<unsigned long>(purchaseStatus));
  }
}

void LXReaderPublicationEndingPageView::readerRequestDidRefreshPublicationSubscriptionStatus(
    LXReaderPublicationSubscriptionStatusRefreshingRequest& request) {
  if (!context()) return;
  // The state goes first: it makes the section if there is none, and without a section
  // setNumberOfSubscriptions stores the count but writes no text.
  setSubscriptionState(request.isSubscribed() ? 3 : 2);
  setNumberOfSubscriptions(request.numberOfSubscriptions);
}

void LXReaderPublicationEndingPageView::readerRequestDidRetrievePublicationPrice(
    LXReaderPublicationPriceRetrievingRequest&, const std::optional<LXDecimalNumber>& price) {
  // An answer that comes in while the page has no context is dropped.
  if (!context()) return;
  setPrice(price);
}

void LXReaderPublicationEndingPageView::readerRequestDidRetrievePublicationUserRating(
    LXReaderPublicationUserRatingRetrievingRequest&, double userRating) {
  if (!context()) return;
  // Setting the value also ends the loading state, since setUserRatingValue moves the section on
  // to 2 or 3.
  setUserRatingValue(std::isnan(userRating) ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(userRating));
}

// --- States ------------------------------------------------------------------------

std::vector<Ref<UIView>> LXReaderPublicationEndingPageView::sectionViews() const {
  std::vector<Ref<UIView>> views;
  // Containers are listed along with the views inside them, so a fade sets the alpha of both. The
  // page's own spinner is left out because it fades the opposite way.
  for (const Ref<UIView>& view :
       {Ref<UIView>(informationLabel_), Ref<UIView>(writingImageView_), Ref<UIView>(writingLabel_),
        subscriptionContainerView_, Ref<UIView>(subscriptionActivityIndicatorView_), Ref<UIView>(subscriptionButton_),
        Ref<UIView>(subscriptionLabel_), ratingContainerView_, Ref<UIView>(ratingLabel_), Ref<UIView>(ratingView_),
        Ref<UIView>(ratingActivityIndicatorView_), Ref<UIView>(purchaseButton_)}) {
    if (view) views.push_back(view);
  }
  return views;
}

void LXReaderPublicationEndingPageView::removeAllSectionViews() {
  // Has to come before the members are cleared, since sectionViews reads them.
  for (const Ref<UIView>& view : sectionViews()) view->removeFromSuperview();
  informationLabel_ = nullptr;
  writingImageView_ = nullptr;
  writingLabel_ = nullptr;
  purchaseButton_ = nullptr;
  subscriptionContainerView_ = nullptr;
  subscriptionActivityIndicatorView_ = nullptr;
  subscriptionButton_ = nullptr;
  subscriptionLabel_ = nullptr;
  ratingContainerView_ = nullptr;
  ratingLabel_ = nullptr;
  ratingView_ = nullptr;
  ratingActivityIndicatorView_ = nullptr;
}

// Crossfades from a spinner to the given views. With dropIndicator the spinner is removed for
// good, as for the page's own one; otherwise it is stopped and kept, so that the section can show
// it again on a reload. A null spinner just fades the views in.
void LXReaderPublicationEndingPageView::fadeIn(const Ref<UIActivityIndicatorView>& indicator,
                                               const std::vector<Ref<UIView>>& views, bool dropIndicator) {
  // In front of its siblings the spinner stays visible while the new views appear beneath it.
  if (Ref<UIView> parent = indicator ? indicator->superview() : nullptr) parent->bringSubviewToFront(indicator.get());
  for (const Ref<UIView>& view : views) view->setAlpha(0);
  // The completion can run after the page is gone, so it holds the page weakly; the spinner and
  // the views are captured strongly and last until the animation ends.
  Weak<LXReaderPublicationEndingPageView> weakSelf = weak_from_this().expired()
                                                          ? Weak<LXReaderPublicationEndingPageView>{}
                                                          : weakSelfAs<LXReaderPublicationEndingPageView>();
  UIView::animateWithDuration(
      kFadeInDuration,
      [indicator, views] {
        if (indicator) indicator->setAlpha(0);
        for (const Ref<UIView>& view : views) view->setAlpha(1);
      },
      [weakSelf, indicator, dropIndicator](bool) {
        if (!indicator) return;
        indicator->stopAnimating();
        if (!dropIndicator) {
          // The fade left the alpha at 0; without this the spinner would be invisible the next
          // time it is started.
          indicator->setAlpha(1);
          return;
        }
        indicator->removeFromSuperview();
        // The page may have gone back to state 0 during the fade and made a new spinner. Comparing
        // the two keeps this completion from clearing the new one.
        if (Ref<LXReaderPublicationEndingPageView> self = weakSelf.lock();
            self && self->activityIndicatorView_ == indicator) {
          self->activityIndicatorView_ = nullptr;
        }
      });
}

// State 0 is waiting, 1 a plain publication at its end, 2 the end of a trial, 3 to 5 a finished
// composite publication and 6 to 8 one still being written. States 2, 4 and 7 show a purchase
// button, the remaining non-zero ones the rating section, and 6 to 8 add the writing row and the
// subscription section. Setting the current state again does nothing.
void LXReaderPublicationEndingPageView::setState(uint64_t state) {
  if (state == state_) return;
  if (state > 8) unrecognized("state", state);
  state_ = state;
  if (state == 0) {
    removeAllSectionViews();
    // The old spinner may be in the middle of a fade, so a new one is made at full alpha instead
    // of reusing it.
    if (activityIndicatorView_) activityIndicatorView_->removeFromSuperview();
    activityIndicatorView_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
    addSubview(activityIndicatorView_);
    activityIndicatorView_->startAnimating();
    // The section views are already gone by now; these calls bring the two state numbers in line,
    // so that a later change to 1 builds the sections afresh.
    setSubscriptionState(0);
    setUserRatingState(0);
    // Written directly, not through the setters, as there are no sections left whose texts would
    // need refreshing.
    numberOfSubscriptions_ = kUnknown;
    numberOfCompleteChapters_ = kUnknown;
    numberOfExpectedChapters_ = kUnknown;
    userRatingValue_ = std::numeric_limits<float>::quiet_NaN();
    price_ = std::nullopt;
    setNeedsUpdatePageConstraints();
    // The constructor enters this state before the page is owned; its first
    // layout pass and restyle come on entering a window.
    if (weak_from_this().expired()) return;
    layoutIfNeeded();
    updateAppearanceForStyle(themeStyleType());
    return;
  }

  informationLabel_ = centredLabel();
  // State 2 is tested first, then 6 and above; what remains, 1 and 3 to 5, gets the plain ending.
  informationLabel_->setText(localizedString(state == 2 ? "At the end of the trial"
                                             : state >= 6 ? "To be continued"
                                                          : "At the end"));
  addSubview(informationLabel_);

  if (state <= 5) {
    setSubscriptionState(0);
  } else {
    // Builds the section in its loading form and registers for the subscription status.
    setSubscriptionState(1);
    writingImageView_ = UIImageView::create(UIImage::imageNamed("ic_writing"));
    for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
      // Priority 1000 is required in Auto Layout: the icon keeps its natural size and the label
      // gives way when the row is tight.
      writingImageView_->setContentHuggingPriority(1000, axis);
      writingImageView_->setContentCompressionResistancePriority(1000, axis);
    }
    writingLabel_ = centredLabel();
    // The counts must have been stored before this state is entered, otherwise the unknown value
    // would be printed as a number.
    writingLabel_->setText(LXReaderFormat(localizedString("Writing\u2026 %lu published out of %lu."),
                                          {std::to_string(numberOfCompleteChapters_),
                                           std::to_string(numberOfExpectedChapters_)}));
    addSubview(writingImageView_);
    addSubview(writingLabel_);
  }

  if (state == 2 || state == 4 || state == 7) {
    // A page offers either a purchase or a rating, never both, so the rating section is removed
    // here.
    setUserRatingState(0);
    purchaseButton_ = LXReaderBorderedButton::create(CGRectZero, LXReaderBorderedButtonKindFilled);
    purchaseButton_->setMaskImage(UIImage::imageNamed("ic_purchase"));
    purchaseButton_->addTarget(purchaseButton_, "_didClickPurchaseButton:", UIControlEventTouchUpInside,
                               [this](UIResponder&, NSObject*, UIEvent*) { didClickPurchaseButton(); });
    addSubview(purchaseButton_);
    // The price is usually not known yet; the button gets a title from the empty price now and a
    // new one when setPrice stores the answer.
    resetButtonTitles();
    observe<LXReaderPublicationPriceRetrievingRequest>();
  } else {
    setUserRatingState(1);
  }

  // Layout and colours are settled before the fade begins, so the views appear in their final
  // places and do not slide or change colour during the animation.
  setNeedsUpdatePageConstraints();
  layoutIfNeeded();
  updateAppearanceForStyle(themeStyleType());
  fadeIn(activityIndicatorView_, sectionViews(), true);
}

// State 0 means no section, 1 loading, 2 the subscribe button and 3 the label for someone already
// subscribed. The container and its three views are made on the first non-zero state and then
// reused, with hiding and fading to switch between them.
void LXReaderPublicationEndingPageView::setSubscriptionState(uint64_t state) {
  if (state == subscriptionState_) return;
  if (state > 3) unrecognized("subscription state", state);
  subscriptionState_ = state;
  if (state == 0) {
    // The three inner views sit in the container and leave the page with it.
    if (subscriptionContainerView_) subscriptionContainerView_->removeFromSuperview();
    subscriptionContainerView_ = nullptr;
    subscriptionActivityIndicatorView_ = nullptr;
    subscriptionButton_ = nullptr;
    subscriptionLabel_ = nullptr;
    setNeedsUpdatePageConstraints();
    return;
  }
  if (!subscriptionContainerView_) {
    subscriptionContainerView_ = UIView::create();
    addSubview(subscriptionContainerView_);
    auto height = pin(subscriptionContainerView_, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                      NSLayoutAttributeNotAnAttribute, 0);
    // A low-priority height of 0 pulls the container as small as the required minimum heights
    // below allow, so it ends up as tall as its tallest view. With a button of 35, a label of 18
    // and a spinner of 20 it becomes 35.
    height->setPriority(UILayoutPriorityDefaultLow);
    subscriptionContainerView_->addConstraint(height);
    subscriptionActivityIndicatorView_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
    subscriptionButton_ = LXReaderBorderedButton::create(CGRectZero, LXReaderBorderedButtonKindOutlined);
    subscriptionButton_->setMaskImage(UIImage::imageNamed("ic_subscription"));
    subscriptionButton_->addTarget(subscriptionButton_, "_didClickSubscriptionButton:", UIControlEventTouchUpInside,
                                   [this](UIResponder&, NSObject*, UIEvent*) { didClickSubscriptionButton(); });
    subscriptionLabel_ = centredLabel();
    const NSLayoutConstraint::Views views = {{"_subscriptionActivityIndicatorView", subscriptionActivityIndicatorView_},
                                             {"_subscriptionButton", subscriptionButton_},
                                             {"_subscriptionLabel", subscriptionLabel_}};
    for (const auto& [name, view] : views) {
      view.view()->setTranslatesAutoresizingMaskIntoConstraints(false);
      subscriptionContainerView_->addSubview(view.view());
    }
    std::vector<Ref<NSLayoutConstraint>> constraints;
    for (const char* format : {"H:|-(>=45)-[_subscriptionActivityIndicatorView]-(>=45)-|",
                               "H:|-45-[_subscriptionButton]-45-|", "H:|-45-[_subscriptionLabel]-45-|",
                               "V:[_subscriptionButton(35)]"}) {
      for (auto& constraint : NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views)) {
        constraints.push_back(constraint);
      }
    }
    // The three views share one centre and lie on top of each other; the states decide which of
    // them is seen.
    for (const auto& [name, view] : views) {
      constraints.push_back(pin(view, NSLayoutAttributeCenterX, NSLayoutRelationEqual, subscriptionContainerView_,
                                NSLayoutAttributeCenterX));
      constraints.push_back(pin(view, NSLayoutAttributeCenterY, NSLayoutRelationEqual, subscriptionContainerView_,
                                NSLayoutAttributeCenterY));
      constraints.push_back(pin(subscriptionContainerView_, NSLayoutAttributeHeight, NSLayoutRelationGreaterThanOrEqual,
                                view, NSLayoutAttributeHeight));
    }
    subscriptionContainerView_->addConstraints(constraints);
    // The count may still be unknown at this point, but in state 1 the button is hidden, and the
    // request's answer stores the count right after changing the state.
    resetButtonTitles();
    updateAppearanceForStyle(themeStyleType());
  }
  switch (state) {
    case 1:
      // The fade-in of an earlier result may have changed what is in front.
      subscriptionContainerView_->bringSubviewToFront(subscriptionActivityIndicatorView_.get());
      subscriptionActivityIndicatorView_->startAnimating();
      // Hides both results, because on a reload one of them is still showing from before.
      subscriptionButton_->setHidden(true);
      subscriptionLabel_->setHidden(true);
      observe<LXReaderPublicationSubscriptionStatusRefreshingRequest>();
      break;
    case 2:
    case 3: {
      // The view not chosen stays hidden from state 1.
      const Ref<UIView> shown = state == 2 ? Ref<UIView>(subscriptionButton_) : Ref<UIView>(subscriptionLabel_);
      shown->setHidden(false);
      // The spinner is kept for reloadSubscriptionStatus, which returns the section to state 1.
      fadeIn(subscriptionActivityIndicatorView_, {shown}, false);
      break;
    }
  }
  setNeedsUpdatePageConstraints();
}

// State 0 means no section, 1 loading, 2 an invitation to rate and 3 a rating already given. As
// with subscriptions, the views are made once and reused until the state returns to 0.
void LXReaderPublicationEndingPageView::setUserRatingState(uint64_t state) {
  if (state == userRatingState_) return;
  if (state > 3) unrecognized("user rating state", state);
  userRatingState_ = state;
  if (state == 0) {
    if (ratingContainerView_) ratingContainerView_->removeFromSuperview();
    ratingContainerView_ = nullptr;
    ratingLabel_ = nullptr;
    ratingView_ = nullptr;
    ratingActivityIndicatorView_ = nullptr;
    setNeedsUpdatePageConstraints();
    return;
  }
  if (!ratingContainerView_) {
    ratingContainerView_ = UIView::create();
    addSubview(ratingContainerView_);
    auto height = pin(ratingContainerView_, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                      NSLayoutAttributeNotAnAttribute, 0);
    // The same collapsing height as in the subscription section: the required minimums below
    // decide the real one.
    height->setPriority(UILayoutPriorityDefaultLow);
    ratingContainerView_->addConstraint(height);
    ratingLabel_ = centredLabel();
    ratingView_ = std::make_shared<LXReaderRatingView>();
    // Handing out the page as a delegate needs shared ownership, which is missing while the page
    // is being constructed.
    if (!weak_from_this().expired()) {
      ratingView_->setDelegate(std::dynamic_pointer_cast<LXReaderRatingViewDelegate>(shared_from_this()));
    }
    ratingActivityIndicatorView_ = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
    const NSLayoutConstraint::Views views = {{"_ratingLabel", ratingLabel_},
                                             {"_ratingView", ratingView_},
                                             {"_ratingActivityIndicatorView", ratingActivityIndicatorView_}};
    for (const auto& [name, view] : views) {
      view.view()->setTranslatesAutoresizingMaskIntoConstraints(false);
      ratingContainerView_->addSubview(view.view());
    }
    std::vector<Ref<NSLayoutConstraint>> constraints;
    for (const char* format : {"H:|-45-[_ratingLabel]-45-|", "H:|-(>=45)-[_ratingView]-(>=45)-|",
                               "H:|-(>=45)-[_ratingActivityIndicatorView]-(>=45)-|"}) {
      for (auto& constraint : NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, views)) {
        constraints.push_back(constraint);
      }
    }
    // Label and rating view are stacked on a common centre line; the open margins at top and
    // bottom leave the container free to be taller than the pair.
    for (auto& constraint : NSLayoutConstraint::constraintsWithVisualFormat(
             "V:|-(>=0)-[_ratingLabel]-20-[_ratingView]-(>=0)-|", NSLayoutFormatAlignAllCenterX, {}, views)) {
      constraints.push_back(constraint);
    }
    constraints.push_back(pin(ratingView_, NSLayoutAttributeCenterX, NSLayoutRelationEqual, ratingContainerView_,
                              NSLayoutAttributeCenterX));
    constraints.push_back(pin(ratingActivityIndicatorView_, NSLayoutAttributeCenterX, NSLayoutRelationEqual,
                              ratingContainerView_, NSLayoutAttributeCenterX));
    constraints.push_back(pin(ratingActivityIndicatorView_, NSLayoutAttributeCenterY, NSLayoutRelationEqual,
                              ratingContainerView_, NSLayoutAttributeCenterY));
    constraints.push_back(pin(ratingContainerView_, NSLayoutAttributeHeight, NSLayoutRelationGreaterThanOrEqual,
                              ratingActivityIndicatorView_, NSLayoutAttributeHeight));
    // Tall enough for label, gap and rating view together: a label of 18 and a rating view of 40
    // give 18 + 20 + 40 = 78. The rating view's height is read once, here, so a later change of
    // its intrinsic size would not be followed.
    constraints.push_back(pin(ratingContainerView_, NSLayoutAttributeHeight, NSLayoutRelationGreaterThanOrEqual,
                              ratingLabel_, NSLayoutAttributeHeight,
                              ratingView_->intrinsicContentSize().height + kRatingLabelGap));
    ratingContainerView_->addConstraints(constraints);
    updateAppearanceForStyle(themeStyleType());
  }
  switch (state) {
    case 1:
      ratingContainerView_->bringSubviewToFront(ratingActivityIndicatorView_.get());
      ratingActivityIndicatorView_->startAnimating();
      ratingLabel_->setHidden(true);
      ratingView_->setHidden(true);
      // The answer reaches setUserRatingValue, which leaves this state for 2 or 3.
      observe<LXReaderPublicationUserRatingRetrievingRequest>();
      break;
    case 2:
    case 3:
      ratingLabel_->setText(localizedString(state == 2 ? "Please rate this publication" : "My rating"));
      // Ratings can be dragged in state 2 only. In state 3 the view ignores touches, which then
      // fall through to the page, where the tap recognizer picks them up.
      ratingView_->setUserInteractionEnabled(state == 2);
      ratingLabel_->setHidden(false);
      ratingView_->setHidden(false);
      fadeIn(ratingActivityIndicatorView_, {ratingLabel_, ratingView_}, false);
      break;
  }
  setNeedsUpdatePageConstraints();
}

void LXReaderPublicationEndingPageView::setNumberOfSubscriptions(uint64_t count) {
  numberOfSubscriptions_ = count;
  // Without a section the count is just kept; the button's title is built from it when a section
  // is made.
  if (!subscriptionContainerView_) return;
  // The count appears in two places, the button's title and the label's text, and both are renewed
  // whichever one is showing.
  resetButtonTitles();
  // One subscriber is said in the singular.
  subscriptionLabel_->setText(count == 1 ? localizedString("%lu subscriptions | Subscribed[quantity=1]")
                                         : LXReaderFormat(localizedString("%lu subscriptions | Subscribed"),
                                                          {std::to_string(count)}));
}

// Stores the rating and chooses the section's state from it: NaN shows an empty rating view open
// for input, a number shows that rating locked. On a page without a rating section, such as one
// with a purchase button, the value is only stored.
void LXReaderPublicationEndingPageView::setUserRatingValue(float value) {
  userRatingValue_ = value;
  if (!ratingContainerView_) return;
  if (std::isnan(value)) {
    // Needed even when the section is already in state 2, where the next call returns early: this
    // is what empties the view after the user has rated.
    ratingView_->setValue(0);
    setUserRatingState(2);
  } else {
    ratingView_->setValue(value);
    setUserRatingState(3);
  }
}

void LXReaderPublicationEndingPageView::setPrice(const std::optional<LXDecimalNumber>& price) {
  // Two absent prices compare equal, so an answer without a price leaves the title as it is.
  if (price == price_) return;
  price_ = price;
  resetButtonTitles();
}

// Asks for the status again by going back to loading, which registers for the request. Nothing
// happens without a section, or while one is already loading.
void LXReaderPublicationEndingPageView::reloadSubscriptionStatus() {
  switch (subscriptionState_) {
    case 0:
    case 1:
      return;
    case 2:
    case 3:
      setSubscriptionState(1);
      return;
    default:
      unrecognized("subscription state", subscriptionState_);
  }
}

// Works like reloadSubscriptionStatus: a settled section returns to loading, and one that is
// absent or still loading is left alone.
void LXReaderPublicationEndingPageView::reloadUserRating() {
  switch (userRatingState_) {
    case 0:
    case 1:
      return;
    case 2:
    case 3:
      setUserRatingState(1);
      return;
    default:
      unrecognized("user rating state", userRatingState_);
  }
}

// --- Appearance ----------------------------------------------------------------------

void LXReaderPublicationEndingPageView::resetButtonTitles() {
  // Font and text are fixed inside the attributed title, so any change of count, price or font
  // comes back through here. Buttons that are not there are skipped.
  const Ref<UIFont> font = fontWithDescriptor(fontDescriptor(), 16);
  if (subscriptionButton_) {
    subscriptionButton_->setAttributedTitle(NSAttributedString::create(
        LXReaderFormat(localizedString("Subscribe | %lu"), {std::to_string(numberOfSubscriptions_)}),
        {{NSFontAttributeName, font}}));
  }
  if (purchaseButton_) {
    purchaseButton_->setAttributedTitle(NSAttributedString::create(
        LXReaderFormat(localizedString("Purchase | %@"), {LXReaderNotPurchasedPageView::stringForPrice(price_)}),
        {{NSFontAttributeName, font}}));
  }
}

// Runs on every change of state as well as of style, so views made a moment ago get their colours
// and fonts here and not where they are created. Most of the parts are absent in a given state,
// hence the checks.
void LXReaderPublicationEndingPageView::updateAppearanceForStyle(uint64_t style) {
  LXReaderPlaceholderPageView::updateAppearanceForStyle(style);
  // Style 1 gets white spinners, any other value gray ones.
  const UIActivityIndicatorViewStyle indicatorStyle =
      style == 1 ? UIActivityIndicatorViewStyleWhite : UIActivityIndicatorViewStyleGray;
  for (const auto& indicator : {activityIndicatorView_, subscriptionActivityIndicatorView_, ratingActivityIndicatorView_}) {
    if (indicator) indicator->setActivityIndicatorViewStyle(indicatorStyle);
  }
  if (subscriptionButton_) subscriptionButton_->setStyle(style);
  if (purchaseButton_) purchaseButton_->setStyle(style);
  if (ratingView_) ratingView_->setStyle(style);
  if (informationLabel_) {
    informationLabel_->setTextColor(informationalForegroundColorForStyle(style));
    // Without a bold descriptor the label keeps the font it has.
    if (boldFontDescriptor()) informationLabel_->setFont(UIFont::fontWithDescriptor(boldFontDescriptor(), 20));
  }
  const Ref<UIFont> text = fontWithDescriptor(fontDescriptor(), 15);
  if (writingImageView_) {
    // Tinted from the named image each time, not from the one on screen, so successive styles do
    // not tint over each other.
    writingImageView_->setImage(zk_tintedImageUsingColor(UIImage::imageNamed("ic_writing"), foregroundColorForStyle(style)));
  }
  if (writingLabel_) {
    writingLabel_->setTextColor(foregroundColorForStyle(style));
    writingLabel_->setFont(text);
  }
  if (subscriptionLabel_) {
    subscriptionLabel_->setTextColor(alternateForegroundColorForStyle(style));
    subscriptionLabel_->setFont(text);
  }
  if (ratingLabel_) {
    ratingLabel_->setTextColor(foregroundColorForStyle(style));
    ratingLabel_->setFont(text);
  }
  resetButtonTitles();
}

// Lays the existing sections out as a column from top to bottom. In state 7, for example, the
// heading starts 140 below the page top, the writing row follows after 40, the subscription
// section after 60 and the purchase button after 10.
void LXReaderPublicationEndingPageView::updatePageConstraints() {
  LXReaderPlaceholderPageView::updatePageConstraints();
  const Ref<UIView> page = selfAs<UIView>();
  // The spinner can still be held here after leaving the page, and a constraint between views
  // without a common ancestor is an error in Auto Layout.
  if (activityIndicatorView_ && activityIndicatorView_->superview().get() == this) {
    const NSLayoutConstraint::Views views = {{"activityIndicatorView", activityIndicatorView_}};
    addPageConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("H:|-(>=0)-[activityIndicatorView]-(>=0)-|", 0, {}, views));
    addPageConstraints(
        NSLayoutConstraint::constraintsWithVisualFormat("V:|-(>=0)-[activityIndicatorView]-(>=0)-|", 0, {}, views));
    addPageConstraint(pin(activityIndicatorView_, NSLayoutAttributeCenterX, NSLayoutRelationEqual, page,
                          NSLayoutAttributeCenterX));
    addPageConstraint(pin(activityIndicatorView_, NSLayoutAttributeCenterY, NSLayoutRelationEqual, page,
                          NSLayoutAttributeCenterY));
  }
  // The lowest view placed so far; each section hangs from it and then takes its place, so absent
  // sections close up by themselves. The heading starts the chain, and without it, as in state 0,
  // nothing below is laid out.
  Ref<UIView> above;
  if (informationLabel_) {
    addPageConstraint(pin(informationLabel_, NSLayoutAttributeLeading, NSLayoutRelationEqual, page,
                          NSLayoutAttributeLeading, kSideMargin));
    addPageConstraint(pin(informationLabel_, NSLayoutAttributeTrailing, NSLayoutRelationEqual, page,
                          NSLayoutAttributeTrailing, -kSideMargin));
    addPageConstraint(
        pin(informationLabel_, NSLayoutAttributeTop, NSLayoutRelationEqual, page, NSLayoutAttributeTop, kInformationTop));
    above = informationLabel_;
  }
  if (writingLabel_ && writingImageView_ && above) {
    // Moves the label right by half of icon and gap, so that icon and label are centred as a pair.
    // An icon 20 wide gives round((20 + 6) * 0.5) = 13.
    const double shift = std::round((writingImageView_->intrinsicContentSize().width + kWritingImageGap) * 0.5);
    addPageConstraint(
        pin(writingLabel_, NSLayoutAttributeCenterX, NSLayoutRelationEqual, page, NSLayoutAttributeCenterX, shift));
    addPageConstraint(
        pin(writingLabel_, NSLayoutAttributeTop, NSLayoutRelationEqual, above, NSLayoutAttributeBottom, kWritingRowGap));
    addPageConstraint(pin(writingImageView_, NSLayoutAttributeTrailing, NSLayoutRelationEqual, writingLabel_,
                          NSLayoutAttributeLeading, -kWritingImageGap));
    addPageConstraint(pin(writingImageView_, NSLayoutAttributeCenterY, NSLayoutRelationEqual, writingLabel_,
                          NSLayoutAttributeCenterY));
    above = writingLabel_;
  }
  // The containers span the whole page; their side margins are set by constraints inside them.
  auto fullWidth = [&](const Ref<UIView>& view) {
    addPageConstraint(pin(view, NSLayoutAttributeLeading, NSLayoutRelationEqual, page, NSLayoutAttributeLeading));
    addPageConstraint(pin(view, NSLayoutAttributeTrailing, NSLayoutRelationEqual, page, NSLayoutAttributeTrailing));
  };
  if (subscriptionContainerView_ && above) {
    fullWidth(subscriptionContainerView_);
    // With a button below, as in state 7, the section is set apart from the writing row; in states
    // 6 and 8 it follows without a gap.
    addPageConstraint(pin(subscriptionContainerView_, NSLayoutAttributeTop, NSLayoutRelationEqual, above,
                          NSLayoutAttributeBottom, purchaseButton_ ? kSubscriptionGapAbovePurchase : 0));
    above = subscriptionContainerView_;
  }
  if (purchaseButton_ && above) {
    addPageConstraint(pin(purchaseButton_, NSLayoutAttributeLeading, NSLayoutRelationEqual, page,
                          NSLayoutAttributeLeading, kSideMargin));
    addPageConstraint(pin(purchaseButton_, NSLayoutAttributeTrailing, NSLayoutRelationEqual, page,
                          NSLayoutAttributeTrailing, -kSideMargin));
    addPageConstraint(pin(purchaseButton_, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                          NSLayoutAttributeNotAnAttribute, kButtonHeight));
    addPageConstraint(
        pin(purchaseButton_, NSLayoutAttributeTop, NSLayoutRelationEqual, above, NSLayoutAttributeBottom, kPurchaseGap));
    above = purchaseButton_;
  }
  if (ratingContainerView_ && above) {
    fullWidth(ratingContainerView_);
    addPageConstraint(
        pin(ratingContainerView_, NSLayoutAttributeTop, NSLayoutRelationEqual, above, NSLayoutAttributeBottom, kRatingGap));
  }
}

// --- Taps and rating ----------------------------------------------------------------

void LXReaderPublicationEndingPageView::didClickSubscriptionButton() {
  // The page changes nothing itself on a press: it stays in its current subscription state until
  // it is told otherwise, for instance through reloadSubscriptionStatus.
  Ref<LXReaderPublicationEndingPageViewDelegate> delegate = delegate_.lock();
  if (delegate && (delegateBits_ & kDidSubscribe)) delegate->readerPublicationEndingPageViewDidSubscribe(*this);
}

void LXReaderPublicationEndingPageView::didClickPurchaseButton() {
  Ref<LXReaderContext> context = this->context();
  Ref<LXReaderPublicationEndingPageViewDelegate> delegate = delegate_.lock();
  // The context can be gone by the time of the press, and the delegate call needs a publication to
  // pass on.
  if (!context || !context->publication() || !delegate || !(delegateBits_ & kDidPurchase)) return;
  delegate->readerPublicationEndingPageViewDidPurchasePurchasable(*this, *context->publication());
}

// Reports a completed tap on a rating already given. The point is in the page's coordinates, not
// the rating view's, so the delegate can use it directly against the page it receives.
void LXReaderPublicationEndingPageView::handleTap(UIGestureRecognizer& recognizer) {
  if (recognizer.state() != UIGestureRecognizerStateEnded) return;
  Ref<LXReaderPublicationEndingPageViewDelegate> delegate = delegate_.lock();
  if (delegate && (delegateBits_ & kDidClickRatingView)) {
    delegate->readerPublicationEndingPageViewDidClickRatingViewAtPoint(*this, recognizer.locationInView(this));
  }
}

// Limits the page's own recognizer to touches inside the rating view while a given rating is
// shown. In state 2 it stays out of the way, because there the rating view handles the touch
// itself. Other recognizers are let through.
bool LXReaderPublicationEndingPageView::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  if (&recognizer != tapGestureRecognizer_.get()) return true;
  if (userRatingState_ != 3 || !ratingView_) return false;
  // pointInside expects the view's own coordinates, so the touch is converted to the rating view
  // first.
  const CGPoint point = touch.locationInView(ratingView_.get());
  return ratingView_->pointInside(point, nullptr);
}

// Passes the chosen value on before the view is emptied, so the delegate reads the user's rating
// and not 0. The delayed reset then returns the section to its unrated form.
void LXReaderPublicationEndingPageView::ratingViewDidEndTracking(LXReaderRatingView& ratingView) {
  Ref<LXReaderPublicationEndingPageViewDelegate> delegate = delegate_.lock();
  if (delegate && (delegateBits_ & kDidRate)) {
    delegate->readerPublicationEndingPageViewDidRateWithValue(*this, ratingView.value());
  }
  // Back to unrated while the review sheet is open. Held weakly, and skipped
  // when the page was bound elsewhere meanwhile.
  Weak<LXReaderPublicationEndingPageView> weakSelf = weakSelfAs<LXReaderPublicationEndingPageView>();
  // Copied now so that the block can tell a rebind: if a page at generation 4 gets another context
  // within the delay, the counter reads 5 and the reset is dropped, leaving the new publication's
  // rating alone.
  const uint64_t generation = bindingGeneration_;
  DispatchQueue::main()->after(kUnratedResetDelay, [weakSelf, generation] {
    Ref<LXReaderPublicationEndingPageView> self = weakSelf.lock();
    if (!self || self->bindingGeneration_ != generation) return;
    self->setUserRatingValue(std::numeric_limits<float>::quiet_NaN());
  });
}
