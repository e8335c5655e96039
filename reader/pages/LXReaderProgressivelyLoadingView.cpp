/*
 * Shows the state of a loading progress as one of three displays: a spinner while waiting, a
 * spinner with two texts while typesetting, or a loading view with the fraction and a retry
 * button. Key-value changes of the bound progress are collected in a mailbox, brought to the main
 * thread and turned into a few flags; failure and finish come in as notifications. Each flag
 * change runs through updateProgressAnimated, which asks display() and calls the matching show
 * method. Those build their parts on demand, cross-fade them and drop the faded ones after the
 * fade. Use create(), since the setup needs a shared owner.
 */
#include "reader/pages/LXReaderProgressivelyLoadingView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "foundation/ZKKVOController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIEvent.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Observing and cancelling both name these keys, and the change block tells the two mailbox slots
// apart by them.
const std::string kIndeterminateKey = "indeterminate";
const std::string kFractionCompletedKey = "fractionCompleted";

// Shown and not on its way out: visible and not faded towards transparency.
bool isShown(const Ref<UIView>& view) { return view && !view->isHidden() && view->alpha() >= 1; }

}  // namespace

_LXReaderProgressivelyLoadingViewLabel::_LXReaderProgressivelyLoadingViewLabel(CGRect frame) : UILabel(frame) {
  setFont(zk_systemFontOfSize(18));
  setTextColor(zk_greenColor());
  setTextAlignment(NSTextAlignmentCenter);
  setLineBreakMode(NSLineBreakByTruncatingTail);
  setText(lx_readerLocalizedString("Typesetting\u2026"));
}

Ref<LXReaderProgressivelyLoadingView> LXReaderProgressivelyLoadingView::create(CGRect frame) {
  // Two steps, because a weak or shared reference to the view cannot be had inside its
  // constructor. A view made without finishInit has neither its tap handling nor a first display.
  auto view = std::make_shared<LXReaderProgressivelyLoadingView>(frame);
  view->finishInit();
  return view;
}

LXReaderProgressivelyLoadingView::LXReaderProgressivelyLoadingView(CGRect frame)
    : LXReaderProgressivelyLoadingViewInterface(frame), tapGestureRecognizer_(std::make_shared<UITapGestureRecognizer>()) {}

void LXReaderProgressivelyLoadingView::finishInit() {
  Weak<LXReaderProgressivelyLoadingView> weak = weakSelfAs<LXReaderProgressivelyLoadingView>();
  // The view holds the recognizer and the recognizer holds this block; a strong reference to the
  // view in it would keep all of them alive for ever.
  tapGestureRecognizer_->addTarget(selfAs<NSObject>(), "_handleTapGestureRecognizer:",
                                   [weak](UIGestureRecognizer& recognizer) {
                                     Ref<LXReaderProgressivelyLoadingView> self = weak.lock();
                                     if (!self || recognizer.state() != UIGestureRecognizerStateRecognized) return;
                                     if (auto delegate = self->delegate()) {
                                       delegate->readerProgressivelyLoadingViewDidRecognizeWildTapAtPoint(
                                           *self, recognizer.locationInView(self.get()));
                                     }
                                   });
  tapGestureRecognizer_->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(
      selfAs<LXReaderProgressivelyLoadingView>()));
  // Touches still reach the views below the recognizer, which only listens in.
  tapGestureRecognizer_->setCancelsTouchesInView(false);
  addGestureRecognizer(tapGestureRecognizer_);
  // Null values stand for "no progress": indeterminate, at fraction 0.
  updateIndeterminate(Value());
  updateFractionCompleted(Value());
}

LXReaderProgressivelyLoadingView::~LXReaderProgressivelyLoadingView() {
  // Set before the unbinding, so that setProgress removes the observers but stops short of
  // updating the display. Updating would build views and ask for a shared self that no longer
  // exists at this point.
  deallocating_ = true;
  setProgress(nullptr);
}

// --- Binding --------------------------------------------------------------------

void LXReaderProgressivelyLoadingView::setProgress(const Ref<NSProgress>& progress) {
  if (progress == progress_) return;
  // The old progress is unbound while progress_ still points to it; the removals need the same
  // object and keys that the binding used.
  if (progress_) {
    zk_cancelObservingObject(this, progress_.get(), std::vector<std::string>{kIndeterminateKey, kFractionCompletedKey});
    NSNotificationCenter::defaultCenter()->removeObserver(this, LXReaderLoadingProgressDidFailNotification,
                                                          progress_.get());
    NSNotificationCenter::defaultCenter()->removeObserver(this, LXReaderLoadingProgressDidFinishNotification,
                                                          progress_.get());
  }
  progress_ = progress;
  // A new run: the last one's failure is over.
  failed_ = false;
  if (loadingView_) loadingView_->setFailed(false);
  if (progress_) {
    // Progress objects change on any thread; the view is touched on main only.
    // Changes wait in a mailbox of the binding, and one block at a time takes
    // the latest of them to the main thread: a download announcing thousands
    // of fractions costs the screen one update a turn. The block holds the
    // view weakly: it may still be queued when the view goes.
    auto mailbox = std::make_shared<ProgressMailbox>();
    // A plain pointer kept as an identity: deliverProgressChanges compares it with the bound
    // progress and does not follow it.
    mailbox->progress = progress_.get();
    Weak<LXReaderProgressivelyLoadingView> weak = weakSelfAs<LXReaderProgressivelyLoadingView>();
    zk_observeObject(this, progress_.get(), std::vector<std::string>{kIndeterminateKey, kFractionCompletedKey},
                     NSKeyValueObservingOptionNew,
                     ZKKVOBlock([weak, mailbox](NSObject*, NSObject*, const std::string& keyPath,
                                                const NSKeyValueChangeRecord& change) {
                       // A change without a new value is passed on as null, which the update
                       // methods read as indeterminate or as fraction 0.
                       Value value = change.hasNew ? change.newValue : Value();
                       {
                         std::lock_guard lock(mailbox->mutex);
                         (keyPath == kIndeterminateKey ? mailbox->indeterminate : mailbox->fraction) = std::move(value);
                         // A block is already queued and will pick up the value just stored. If
                         // 0.1, 0.2 and 0.3 arrive before the main thread gets its turn, one block
                         // runs and delivers 0.3.
                         if (mailbox->scheduled) return;
                         mailbox->scheduled = true;
                       }
                       // Posted after the lock is released. The common modes include the one used
                       // while the user scrolls, so the display keeps moving then too.
                       RunLoop::performOnMain(
                           [weak, mailbox] {
                             if (Ref<LXReaderProgressivelyLoadingView> self = weak.lock()) {
                               self->deliverProgressChanges(*mailbox);
                             }
                           },
                           false, {kRunLoopCommonModes});
                     }));
    // Both notification blocks hold a plain this, so they must be removed before the view goes;
    // the destructor does that by binding null. Passing the progress as the object limits them to
    // this progress.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>&) { progressDidFail(); }, LXReaderLoadingProgressDidFailNotification,
        progress_.get());
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>&) { progressDidFinish(); },
        LXReaderLoadingProgressDidFinishNotification, progress_.get());
  }
  // Past this point the view is touched, which the destructor must not do.
  if (deallocating_) return;
  // The observation reports new changes only, so the values the progress already has are read here
  // once. Without a progress the view goes back to indeterminate at 0.
  updateIndeterminate(progress_ ? Value(progress_->isIndeterminate()) : Value());
  updateFractionCompleted(progress_ ? Value(progress_->fractionCompleted()) : Value());
}

void LXReaderProgressivelyLoadingView::deliverProgressChanges(ProgressMailbox& mailbox) {
  // An empty optional means "no change of this key", which is different from a change to a null
  // value.
  std::optional<Value> indeterminate, fraction;
  {
    std::lock_guard lock(mailbox.mutex);
    indeterminate = std::exchange(mailbox.indeterminate, std::nullopt);
    fraction = std::exchange(mailbox.fraction, std::nullopt);
    // Cleared under the same lock that empties the slots: a change arriving later finds it false
    // and queues a new block, so none gets stuck in the mailbox. The updates below run without the
    // lock, so they don't hold up the thread that reports progress.
    mailbox.scheduled = false;
  }
  // A change of a progress bound before may arrive after the next one was bound.
  if (mailbox.progress != progress_.get()) return;
  if (indeterminate) updateIndeterminate(*indeterminate);
  if (fraction) updateFractionCompleted(*fraction);
}

void LXReaderProgressivelyLoadingView::updateIndeterminate(const Value& number) {
  // An unknown state counts as indeterminate, since no size is known yet.
  indeterminate_ = number.isNull() ? true : number.asBool();
  updateProgressAnimated(true);
}

void LXReaderProgressivelyLoadingView::updateFractionCompleted(const Value& number) {
  const double fraction = number.isNumber() ? number.asDouble() : 0;
  // NaN is tested first because clamp would let it through. Otherwise 1.2 becomes 1 and -0.1
  // becomes 0.
  fractionCompleted_ = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  updateProgressAnimated(true);
}

void LXReaderProgressivelyLoadingView::setStyle(uint64_t style) {
  requireMainThread("LXReaderProgressivelyLoadingView::setStyle");
  if (style == style_) return;
  // Parts that exist now are restyled here; parts built later take style_ when they are made, so
  // both places are needed when a new part is added.
  style_ = style;
  if (loadingView_) loadingView_->setStyle(style);
  if (activityIndicatorView_) activityIndicatorView_->setStyle(style);
  if (label_) label_->setStyle(style);
  if (hintLabel_) hintLabel_->setStyle(style);
}

void LXReaderProgressivelyLoadingView::setBuildingCache(bool buildingCache, bool animated) {
  requireMainThread("LXReaderProgressivelyLoadingView::setBuildingCache");
  if (buildingCache == buildingCache_) return;
  buildingCache_ = buildingCache;
  // The flag is stored first, because display() reads it to choose what to fade in.
  updateProgressAnimated(animated);
}

// --- Displays -------------------------------------------------------------------

LXReaderProgressivelyLoadingDisplay LXReaderProgressivelyLoadingView::display() const {
  // A download that failed before its size was known would spin for ever.
  if (failed_) return LXReaderProgressivelyLoadingDisplay::Downloading;
  // Typesetting hides the download's state without losing it: with a known size and a fraction of
  // 0.4 the texts show while the flag is set, and once it is cleared the loading view comes back
  // at 0.4.
  if (buildingCache_) return LXReaderProgressivelyLoadingDisplay::Typesetting;
  if (indeterminate_) return LXReaderProgressivelyLoadingDisplay::Waiting;
  return LXReaderProgressivelyLoadingDisplay::Downloading;
}

// Runs for each delivered fraction, not just when the display changes, so the show methods have to
// cope with being called again for a display that is already up.
void LXReaderProgressivelyLoadingView::updateProgressAnimated(bool animated) {
  const double duration = animated ? kTransitionDuration : 0;
  switch (display()) {
    case LXReaderProgressivelyLoadingDisplay::Typesetting: showTypesetting(duration); break;
    case LXReaderProgressivelyLoadingDisplay::Waiting: showWaiting(duration); break;
    case LXReaderProgressivelyLoadingDisplay::Downloading: showDownloading(duration); break;
  }
}

void LXReaderProgressivelyLoadingView::drop(Ref<UIView>& part) {
  if (part) part->removeFromSuperview();
  // Clearing the reference is what makes the next show method build the part anew; a removed but
  // remembered view would never return to the screen.
  part = nullptr;
}

void LXReaderProgressivelyLoadingView::makeActivityIndicatorViewIfNeeded() {
  if (activityIndicatorView_) return;
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  activityIndicatorView_->setStyle(style_);
  // Without this the view's autoresizing mask would turn into constraints that conflict with the
  // two centring ones.
  activityIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(activityIndicatorView_);
  const Ref<UIView> self = selfAs<UIView>();
  addConstraints({NSLayoutConstraint::constraintWithItem(activityIndicatorView_, NSLayoutAttributeCenterX,
                                                         NSLayoutRelationEqual, self, NSLayoutAttributeCenterX, 1, 0),
                  NSLayoutConstraint::constraintWithItem(activityIndicatorView_, NSLayoutAttributeCenterY,
                                                         NSLayoutRelationEqual, self, NSLayoutAttributeCenterY, 1, 0)});
}

void LXReaderProgressivelyLoadingView::makeInvisibleTrackViewIfNeeded() {
  if (invisibleTrackView_) return;
  // A layout anchor that is never drawn: hidden views still take part in constraints, so the two
  // texts can hang on it even when no loading view exists. No display drops it; once made, it
  // stays.
  invisibleTrackView_ = std::make_shared<_LXReaderLoadingViewTrackView>();
  invisibleTrackView_->setHidden(true);
  invisibleTrackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(invisibleTrackView_);
  addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(
      "H:|-inset-[_invisibleTrackView]-inset-|", 0, {{"inset", LXReaderLoadingViewTrackInset}},
      {{"_invisibleTrackView", invisibleTrackView_}}));
  addConstraint(NSLayoutConstraint::constraintWithItem(invisibleTrackView_, NSLayoutAttributeCenterY,
                                                       NSLayoutRelationEqual, selfAs<UIView>(),
                                                       NSLayoutAttributeCenterY, 1, 0));
}

// Left and right on the anchor's, 35 points above or below it.
void LXReaderProgressivelyLoadingView::addAlongsideTrack(const Ref<UIView>& view, bool above) {
  // The invisible track must already be a subview here, as the constraints refer to it;
  // showTypesetting makes it first.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(view);
  const double spacing = LXReaderLoadingViewTextSpacing;
  addConstraints(
      {NSLayoutConstraint::constraintWithItem(view, NSLayoutAttributeLeft, NSLayoutRelationEqual, invisibleTrackView_,
                                              NSLayoutAttributeLeft, 1, 0),
       NSLayoutConstraint::constraintWithItem(view, NSLayoutAttributeRight, NSLayoutRelationEqual, invisibleTrackView_,
                                              NSLayoutAttributeRight, 1, 0),
       above ? NSLayoutConstraint::constraintWithItem(view, NSLayoutAttributeBottom, NSLayoutRelationEqual,
                                                      invisibleTrackView_, NSLayoutAttributeTop, 1, -spacing)
             : NSLayoutConstraint::constraintWithItem(view, NSLayoutAttributeTop, NSLayoutRelationEqual,
                                                      invisibleTrackView_, NSLayoutAttributeBottom, 1, spacing)});
}

void LXReaderProgressivelyLoadingView::showTypesetting(double duration) {
  makeActivityIndicatorViewIfNeeded();
  makeInvisibleTrackViewIfNeeded();
  if (!label_) {
    label_ = std::make_shared<_LXReaderProgressivelyLoadingViewLabel>();
    // New texts start hidden, so the check below sees them as not shown and goes on to fade them
    // in.
    label_->setHidden(true);
    label_->setStyle(style_);
    addAlongsideTrack(label_, true);
  }
  if (!hintLabel_) {
    hintLabel_ = std::make_shared<_LXReaderProgressivelyLoadingViewHintLabel>();
    hintLabel_->setHidden(true);
    hintLabel_->setStyle(style_);
    addAlongsideTrack(hintLabel_, false);
  }
  // Repeated calls end here. Texts on their way out have an alpha of 0 already and pass, so they
  // fade back in.
  if (isShown(label_)) return;
  label_->setAlpha(0);
  hintLabel_->setAlpha(0);
  label_->setHidden(false);
  hintLabel_->setHidden(false);
  // Coming from the waiting display the spinner is already up and keeps turning without a blink; a
  // stopped one starts transparent and fades in with the texts.
  const bool indicatorShown = activityIndicatorView_->isAnimating() && activityIndicatorView_->alpha() >= 1;
  if (!activityIndicatorView_->isAnimating()) {
    activityIndicatorView_->setAlpha(0);
    activityIndicatorView_->startAnimating();
  }
  // The loading view is only faded here and removed in the completion, so it stays visible during
  // the transition.
  UIView::animateWithDuration(duration, [&] {
    label_->setAlpha(1);
    hintLabel_->setAlpha(1);
    if (!indicatorShown) activityIndicatorView_->setAlpha(1);
    if (loadingView_) loadingView_->setAlpha(0);
  }, [weak = weakSelfAs<LXReaderProgressivelyLoadingView>()](bool finished) {
    Ref<LXReaderProgressivelyLoadingView> self = weak.lock();
    if (!self || !finished || !self->buildingCache_) return;
    drop(self->loadingView_);
  });
}

void LXReaderProgressivelyLoadingView::showWaiting(double duration) {
  makeActivityIndicatorViewIfNeeded();
  if (isShown(activityIndicatorView_) && activityIndicatorView_->isAnimating()) return;
  if (!activityIndicatorView_->isAnimating()) {
    // A spinner that is just starting fades in from nothing instead of popping up at full
    // strength.
    activityIndicatorView_->setAlpha(0);
    activityIndicatorView_->startAnimating();
  }
  UIView::animateWithDuration(duration, [&] {
    activityIndicatorView_->setAlpha(1);
    if (loadingView_) loadingView_->setAlpha(0);
    if (label_) label_->setAlpha(0);
    if (hintLabel_) hintLabel_->setAlpha(0);
  }, [weak = weakSelfAs<LXReaderProgressivelyLoadingView>()](bool finished) {
    Ref<LXReaderProgressivelyLoadingView> self = weak.lock();
    // The display may have changed during the fade: only the waiting display
    // drops what it faded out.
    if (!self || !finished || self->display() != LXReaderProgressivelyLoadingDisplay::Waiting) return;
    // The spinner is not among the dropped parts, since this display consists of it.
    drop(self->loadingView_);
    drop(self->label_);
    drop(self->hintLabel_);
  });
}

void LXReaderProgressivelyLoadingView::showDownloading(double duration) {
  if (!loadingView_) {
    loadingView_ = LXReaderLoadingView::create();
    // Hidden at first, so the check below treats it as new and fades it in.
    loadingView_->setHidden(true);
    loadingView_->setStyle(style_);
    Weak<LXReaderProgressivelyLoadingView> weak = weakSelfAs<LXReaderProgressivelyLoadingView>();
    loadingView_->reattemptButton()->addTarget(
        selfAs<UIResponder>(), "_didClickReattemptButton:", [weak](UIResponder&, NSObject*, UIEvent*) {
          // The block hangs on a button inside a view that this view holds, hence the weak
          // reference. The loading view itself may have been dropped meanwhile.
          Ref<LXReaderProgressivelyLoadingView> self = weak.lock();
          if (!self || !self->loadingView_) return;
          // Another try: the display follows the progress again.
          self->failed_ = false;
          // The failure flag has to be gone before the display is chosen, because display() stays
          // on the loading view as long as it is set.
          self->loadingView_->setFailed(false);
          self->updateProgressAnimated(true);
          // The delegate is told last, so if it binds a new progress from this call it finds the
          // view already reset.
          if (auto delegate = self->delegate()) {
            delegate->readerProgressivelyLoadingViewDidClickReattemptButton(*self);
          }
        });
    loadingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(loadingView_);
    const NSLayoutConstraint::Views views = {{"_loadingView", loadingView_}};
    addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|[_loadingView]|", 0, {}, views));
    addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("V:|[_loadingView]|", 0, {}, views));
  }
  // Set before the early return below: this is how later fractions reach a loading view that is
  // already on screen.
  loadingView_->setValue(static_cast<float>(fractionCompleted_));
  if (isShown(loadingView_)) return;
  loadingView_->setAlpha(0);
  loadingView_->setHidden(false);
  UIView::animateWithDuration(duration, [&] {
    loadingView_->setAlpha(1);
    if (activityIndicatorView_) activityIndicatorView_->setAlpha(0);
    if (label_) label_->setAlpha(0);
    if (hintLabel_) hintLabel_->setAlpha(0);
  }, [weak = weakSelfAs<LXReaderProgressivelyLoadingView>()](bool finished) {
    Ref<LXReaderProgressivelyLoadingView> self = weak.lock();
    if (!self || !finished || self->display() != LXReaderProgressivelyLoadingDisplay::Downloading) return;
    // This is the one display without a spinner, so it is dropped here; the other two build a new
    // one when they need it.
    drop(self->activityIndicatorView_);
    drop(self->label_);
    drop(self->hintLabel_);
  });
}

// --- Reports --------------------------------------------------------------------

void LXReaderProgressivelyLoadingView::progressDidFail() {
  // The order matters: the flag makes display() answer Downloading, so the update builds the
  // loading view if needed, and only then is there something to mark as failed. The delegate hears
  // of it after the view shows the failure.
  failed_ = true;
  updateProgressAnimated(true);
  if (loadingView_) loadingView_->setFailed(true);
  if (auto delegate = this->delegate()) delegate->readerProgressivelyLoadingViewDidFail(*this);
}

void LXReaderProgressivelyLoadingView::progressDidFinish() {
  // Finishing changes nothing on screen; what follows is up to the delegate.
  if (auto delegate = this->delegate()) delegate->readerProgressivelyLoadingViewDidFinish(*this);
}

bool LXReaderProgressivelyLoadingView::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  // Only the view's own tap is filtered, and only while there is a button it could be confused
  // with.
  if (&recognizer != tapGestureRecognizer_.get() || !loadingView_) return true;
  // The button's own tap is not a wild one.
  const UIView* button = loadingView_->reattemptButton().get();
  if (touch.view() == button) return false;
  // A touch may land on a view inside the button, such as its title, so the ancestors are checked
  // up to the top. A touch without a view skips the loop and is accepted.
  for (Ref<UIView> view = touch.view() ? touch.view()->superview() : nullptr; view; view = view->superview()) {
    if (view.get() == button) return false;
  }
  return true;
}
