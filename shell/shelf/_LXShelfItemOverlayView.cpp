/*
 * Covers a shelf entry with its download state: waiting text, percentage, pause mark or failure
 * mark, with a progress track when the fraction is known. The state set by the owner and the
 * values read from the observed progress meet in applyState, which creates and drops the parts.
 * Progress reports may come on other threads; those pass through a locked mailbox and one queued
 * hop, so views are touched on the main thread. The track and the percentage label do their own
 * drawing.
 */
#include "shell/shelf/_LXShelfItemOverlayView.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "data/LXDownloadManager.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGPath.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "shell/shelf/_LXShelfHoldFirm.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kTrackHeight = 5;
constexpr double kTrackInset = 4;
constexpr CGColor kTrackColor{112 / 255.0, 212 / 255.0, 185 / 255.0, 1};
constexpr double kPercentageFontSize = 18;
constexpr double kWaitingFontSize = 12;
constexpr CGColor kWaitingColor{0.4, 0.4, 0.4, 1};
// States 0 to 4 are handled as they are; a higher one is logged and drawn like 4.
constexpr uint64_t kLastKnownState = 4;

const char* const kIndeterminateKey = "indeterminate";
const char* const kFractionCompletedKey = "fractionCompleted";

// NaN is caught first because clamp would let it through, and it must not reach the conversion to
// an integer percentage. Otherwise 1.2 becomes 1 and -0.1 becomes 0.
double clampedFraction(double fraction) { return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0); }

// Ties the same attribute of both items. A positive constant moves the part right or down in a
// left-to-right layout, so insets at the trailing and bottom edges are negative.
Ref<NSLayoutConstraint> pin(LayoutItem part, NSLayoutAttribute attribute, LayoutItem overlay, double constant = 0) {
  return NSLayoutConstraint::constraintWithItem(part, attribute, NSLayoutRelationEqual, overlay, attribute, 1,
                                                constant);
}

void centre(const Ref<UIView>& part, const Ref<UIView>& overlay) {
  NSLayoutConstraint::activateConstraints(
      {pin(part, NSLayoutAttributeCenterX, overlay), pin(part, NSLayoutAttributeCenterY, overlay)});
}

Ref<UILabel> makeLabel(Ref<UILabel> label) {
  label->setTextAlignment(NSTextAlignmentCenter);
  label->setLineBreakMode(NSLineBreakByTruncatingTail);
  return label;
}

Ref<UIImageView> makeMark(const char* imageName) {
  Ref<UIImageView> mark = UIImageView::create(UIImage::imageNamed(imageName));
  mark->setContentMode(UIViewContentModeScaleAspectFit);
  lx_holdIntrinsicSizeFirmly(*mark);
  return mark;
}

// Shows, unhides, hides or drops one part: a part exists only while shown.
template <class Part, class Make>
void showPart(Ref<Part>& part, bool shown, const Ref<UIView>& overlay, Make make) {
  // This branch uses neither overlay nor make, so callers that only drop a part may pass a null
  // overlay.
  if (!shown) {
    if (part) {
      part->removeFromSuperview();
      part = nullptr;
    }
    return;
  }
  // A part already on show is kept, so repeated progress reports update it instead of building and
  // constraining it again.
  if (!part) {
    part = make();
    part->setTranslatesAutoresizingMaskIntoConstraints(false);
    overlay->addSubview(part);
    if constexpr (std::is_same_v<Part, _LXShelfItemProgressView>) {
      // The track has no intrinsic width, so both sides are pinned: an overlay 80 points wide
      // gives a track of 80 - 4 - 4 = 72. Its height comes from its intrinsic size.
      NSLayoutConstraint::activateConstraints({pin(part, NSLayoutAttributeLeading, overlay, kTrackInset),
                                               pin(part, NSLayoutAttributeTrailing, overlay, -kTrackInset),
                                               pin(part, NSLayoutAttributeBottom, overlay, -kTrackInset)});
    } else {
      centre(part, overlay);
    }
  }
  if (part->isHidden()) part->setHidden(false);
}

}  // namespace

// --- The track ----------------------------------------------------------------

Ref<_LXShelfItemProgressView> _LXShelfItemProgressView::create(CGRect frame) {
  return std::make_shared<_LXShelfItemProgressView>(frame);
}

_LXShelfItemProgressView::_LXShelfItemProgressView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  setOpaque(false);
  // Has the track drawn again when its bounds change; otherwise the old picture would be
  // stretched.
  setContentMode(UIViewContentModeRedraw);
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisVertical);
}

// Takes the fraction as given, without a range check; the overlay clamps it to 0 to 1 before
// calling.
void _LXShelfItemProgressView::setFractionCompleted(double fraction) {
  if (fraction == fractionCompleted_) return;
  fractionCompleted_ = fraction;
  setNeedsDisplay();
}

void _LXShelfItemProgressView::setPrefersInformationalAlertStyle(bool prefers) {
  if (prefers == prefersInformationalAlertStyle_) return;
  prefersInformationalAlertStyle_ = prefers;
  setNeedsDisplay();
}

double _LXShelfItemProgressView::_trackCornerRadius() const { return std::round(bounds().size.height / 2); }
CGRect _LXShelfItemProgressView::_maximumTrackRect() const { return bounds(); }
CGRect _LXShelfItemProgressView::_minimumTrackRect() const {
  CGRect rect = bounds();
  // The filled width is rounded to whole points: 72 points at 0.426 is 30.67, drawn as 31.
  rect.size.width = std::round(rect.size.width * fractionCompleted_);
  return rect;
}
CGColor _LXShelfItemProgressView::_maximumTrackColor() const { return zk_lightBackgroundColor()->CGColor(); }
CGColor _LXShelfItemProgressView::_minimumTrackColor() const {
  return prefersInformationalAlertStyle_ ? zk_redColor()->CGColor() : kTrackColor;
}

CGSize _LXShelfItemProgressView::intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, kTrackHeight}; }

void _LXShelfItemProgressView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context == nullptr) return;
  const double radius = _trackCornerRadius();
  CGPath clip;
  clip.addRoundedRect(bounds(), radius, radius);
  // A clip can only be narrowed, so the saved state is what lifts it afterwards. The full track is
  // filled first and the completed part over it; the shared clip rounds the outer ends, while the
  // edge between the two stays straight.
  context->saveGState();
  context->addPath(clip);
  context->clip();
  context->setFillColor(_maximumTrackColor());
  context->fillRect(_maximumTrackRect());
  context->setFillColor(_minimumTrackColor());
  context->fillRect(_minimumTrackRect());
  context->restoreGState();
}

// --- The percentage -------------------------------------------------------------

Ref<_LXShelfItemPercentageLabel> _LXShelfItemPercentageLabel::create(CGRect frame) {
  return std::make_shared<_LXShelfItemPercentageLabel>(frame);
}

// Draws the text twice: a white stroke first, then the normal text on top, which covers the inner
// half of the stroke and leaves an outline. The state is restored in between so that the second
// pass fills instead of stroking.
void _LXShelfItemPercentageLabel::drawTextInRect(CGRect rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context == nullptr) return;
  context->saveGState();
  context->setStrokeColor(zk_whiteColor()->CGColor());
  context->setTextDrawingMode(kCGTextStroke);
  context->setLineWidth(_lineWidth());
  context->setLineCap(kCGLineCapRound);
  context->setLineJoin(kCGLineJoinRound);
  UILabel::drawTextInRect(rect);
  context->restoreGState();
  UILabel::drawTextInRect(rect);
}

CGRect _LXShelfItemPercentageLabel::textRectForBounds(CGRect bounds, int64_t numberOfLines) const {
  // Negative insets enlarge the rectangle by one line width on each side, leaving room for the
  // outline around the glyphs.
  return CGRectInset(UILabel::textRectForBounds(bounds, numberOfLines), -_lineWidth(), -_lineWidth());
}

// --- The overlay ------------------------------------------------------------------

struct _LXShelfItemOverlayView::Mailbox {
  // Guards both fields below. The mailbox is held by shared_ptr from the view and from a queued
  // hop, so the hop can still lock it after the view is gone.
  std::mutex lock;
  // The progress whose reports are awaited; reports of any other are dropped.
  const NSProgress* source = nullptr;
  // A hop to main is on its way; later reports ride on it.
  bool hopPending = false;
};

Ref<_LXShelfItemOverlayView> _LXShelfItemOverlayView::create(CGRect frame) {
  return std::make_shared<_LXShelfItemOverlayView>(frame);
}

// NaN means that no fraction is known, which differs from 0: a known 0 draws an empty track and
// "0%", while NaN draws neither.
_LXShelfItemOverlayView::_LXShelfItemOverlayView(CGRect frame)
    : UIView(frame), fractionCompleted_(std::numeric_limits<double>::quiet_NaN()),
      mailbox_(std::make_shared<Mailbox>()) {
  setUserInteractionEnabled(false);
  setClipsToBounds(true);
  setOpaque(false);
  setBackgroundColor(nullptr);
  setHidden(true);
}

// The observers are registered with a plain pointer to this view, so they must be removed before
// it goes away.
_LXShelfItemOverlayView::~_LXShelfItemOverlayView() { detachProgress(); }

// Leaves progress_ set, so the caller must replace or destroy it straight afterwards; a second
// call would remove the same observers twice.
void _LXShelfItemOverlayView::detachProgress() {
  if (!progress_) return;
  NSNotificationCenter::defaultCenter()->removeObserver(this, LXDownloadProgressWillResignActiveNotification,
                                                       progress_.get());
  progress_->removeObserver(this, kIndeterminateKey);
  progress_->removeObserver(this, kFractionCompletedKey);
  // From here on, a background report of the old progress is turned away before it queues a hop.
  std::lock_guard<std::mutex> guard(mailbox_->lock);
  mailbox_->source = nullptr;
}

void _LXShelfItemOverlayView::setProgress(const Ref<NSProgress>& progress) {
  if (progress == progress_) return;
  // Must run before the assignment, because it needs the old progress to unregister from.
  detachProgress();
  progress_ = progress;
  if (progress_) {
    {
      // Set before the observers are added: a report may arrive from another thread at once and
      // would be dropped if its source were not yet known.
      std::lock_guard<std::mutex> guard(mailbox_->lock);
      mailbox_->source = progress_.get();
    }
    Weak<_LXShelfItemOverlayView> weakSelf = weakSelfAs<_LXShelfItemOverlayView>();
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [weakSelf](const Ref<NSNotification>&) {
          // The weak reference keeps the notification block from holding the view alive. Dropping
          // the progress makes the fraction unknown, so an overlay in state 2 falls back to the
          // waiting text.
          if (auto self = weakSelf.lock()) self->setProgress(nullptr);
        },
        LXDownloadProgressWillResignActiveNotification, progress_.get());
    progress_->addObserver(this, kIndeterminateKey, NSKeyValueObservingOptionNew, nullptr);
    progress_->addObserver(this, kFractionCompletedKey, NSKeyValueObservingOptionNew, nullptr);
    // The observers ask for new values only and get no initial report, so the current values are
    // read here.
    indeterminate_ = progress_->isIndeterminate();
    fractionCompleted_ = progress_->fractionCompleted();
  } else {
    indeterminate_ = true;
    fractionCompleted_ = std::numeric_limits<double>::quiet_NaN();
  }
  applyState();
}

void _LXShelfItemOverlayView::setHidden(bool hidden) {
  if (hidden == isHidden()) return;
  // Wraps the change so that key-value observers of "hidden" are told of it.
  changeValueForKey("hidden", [&] { UIView::setHidden(hidden); });
}

void _LXShelfItemOverlayView::setState(uint64_t state) {
  if (state == state_) return;
  state_ = state;
  if (state_ > kLastKnownState) {
    // One damaged row must not take the shelf down: it shows as failed.
    HVKLogger::sharedLogger()->logWithLevel(3, "Unrecognized local shelf item state %lu.",
                                            static_cast<unsigned long>(state_));
  }
  applyState();
}

void _LXShelfItemOverlayView::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                                     const NSKeyValueChangeRecord& change, void* context) {
  const bool indeterminateKey = keyPath == kIndeterminateKey;
  if (!indeterminateKey && keyPath != kFractionCompletedKey) {
    UIView::observeValueForKeyPath(keyPath, object, change, context);
    return;
  }
  // Used only to compare identity and never read through, so a queued hop may carry it even if
  // that progress has since been destroyed.
  auto* source = static_cast<const NSProgress*>(object);
  if (isMainThread()) {
    applyReport(source);
    return;
  }
  // The download's threads may hold locks the main thread waits for, so they
  // never wait for main: one hop is queued and reads the progress when it
  // runs, so the latest value wins and a burst of reports costs one update.
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  {
    std::lock_guard<std::mutex> guard(mailbox->lock);
    if (source != mailbox->source || mailbox->hopPending) return;
    mailbox->hopPending = true;
  }
  Weak<_LXShelfItemOverlayView> weakSelf = weakSelfAs<_LXShelfItemOverlayView>();
  DispatchQueue::main()->async([weakSelf, mailbox, source] {
    {
      std::lock_guard<std::mutex> guard(mailbox->lock);
      // Cleared before the progress is read, so a report that arrives during the update queues
      // another hop instead of being lost.
      mailbox->hopPending = false;
    }
    if (auto self = weakSelf.lock()) self->applyReport(source);
  });
}

void _LXShelfItemOverlayView::applyReport(const NSProgress* source) {
  // A report of a progress detached since is dropped.
  if (!progress_ || source != progress_.get()) return;
  // Both values are read now, not taken from the report, so one call covers a change of either
  // key.
  indeterminate_ = progress_->isIndeterminate();
  fractionCompleted_ = progress_->fractionCompleted();
  applyState();
}

// Works out all the parts afresh from the state, the indeterminate flag and the fraction. With
// 0.426 known, state 2 gives a track and "43%", and state 3 a red track and the pause mark. With
// no fraction, state 4 gives the failure mark alone.
void _LXShelfItemOverlayView::applyState() {
  if (state_ == 0) {
    setHidden(true);
    showPart(progressView_, false, nullptr, [] { return Ref<_LXShelfItemProgressView>(); });
    showPart(percentageLabel_, false, nullptr, [] { return Ref<_LXShelfItemPercentageLabel>(); });
    showPart(waitingLabel_, false, nullptr, [] { return Ref<UILabel>(); });
    showPart(pauseImageView_, false, nullptr, [] { return Ref<UIImageView>(); });
    showPart(errorImageView_, false, nullptr, [] { return Ref<UIImageView>(); });
    return;
  }
  if (isHidden()) setHidden(false);
  const bool unknown = std::isnan(fractionCompleted_);
  uint64_t effective = state_ > kLastKnownState ? 4 : state_;
  // A running download without a usable fraction is shown as waiting. States 3 and 4 keep their
  // marks and only lose the track.
  if (effective == 2 && (indeterminate_ || unknown)) effective = 1;
  const Ref<UIView> overlay = selfAs<UIView>();
  showPart(progressView_, effective >= 2 && !indeterminate_ && !unknown, overlay,
           [] { return _LXShelfItemProgressView::create(); });
  showPart(percentageLabel_, effective == 2, overlay, [] {
    Ref<_LXShelfItemPercentageLabel> label = _LXShelfItemPercentageLabel::create();
    makeLabel(label);
    label->setFont(zk_boldSystemFontOfSize(kPercentageFontSize));
    label->setTextColor(UIColor::colorWithCGColor(kTrackColor));
    return label;
  });
  showPart(waitingLabel_, effective == 1, overlay, [] {
    Ref<UILabel> label = makeLabel(UILabel::create());
    label->setText(NSBundle::mainBundle()->localizedStringForKey("shelf.item-cell.waiting-label.title", ""));
    label->setFont(zk_systemFontOfSize(kWaitingFontSize));
    label->setTextColor(UIColor::colorWithCGColor(kWaitingColor));
    return label;
  });
  showPart(pauseImageView_, effective == 3, overlay, [] { return makeMark("ic_pause"); });
  showPart(errorImageView_, effective == 4, overlay, [] { return makeMark("ic_download_fail"); });

  // Clamped once, so that the track and the percentage agree.
  const double fraction = clampedFraction(fractionCompleted_);
  if (progressView_) {
    progressView_->setFractionCompleted(fraction);
    // The track exists only for states 2 to 4, so this turns it red when paused or failed.
    progressView_->setPrefersInformationalAlertStyle(effective != 2);
  }
  if (percentageLabel_) {
    char text[16];
    // The clamp bounds the text to "0%" through "100%", well within the buffer. Rounding to
    // nearest means 0.996 already reads "100%".
    std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(std::round(fraction * 100)));
    percentageLabel_->setText(text);
  }
}
