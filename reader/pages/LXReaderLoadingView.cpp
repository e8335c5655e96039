/*
 * Shows the progress of a download, or its failure, as a line of text, a track and a hint or retry
 * button. LXReaderLoadingView is the entry point: it holds the value, style and failed flag, drops
 * calls that change nothing and passes the rest to its subviews, which keep their own copies and
 * redraw or rebuild their text. Views must be made through create(), which adds the constraints
 * once a shared pointer owns the view. The failed flag leaves the value as it is, so progress
 * reappears when the flag is cleared.
 */
#include "reader/pages/LXReaderLoadingView.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "platform/foundation/NSNumberFormatter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"
#include "reader/pages/LXReaderUnrecognizedStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

Ref<UIFont> uiDefaultFont(double size) {
  return LXReaderStylePresets::sharedPresets().UIFontWithTraitName("ui-default", size,
                                                                   LXReaderStyleFontSymbolicTraitRegular);
}

const char* const kHintKey =
    "Publications that have ever been read will be downloaded.\n"
    "These publications will then be available for you to read offline.";

// One formatter for every progress line; made once.
NSNumberFormatter& percentFormatter() {
  // Built on the first call by the lambda, which the language runs only once even if threads meet
  // here, and kept for the life of the process.
  static NSNumberFormatter* formatter = [] {
    auto* made = new NSNumberFormatter();
    made->setNumberStyle(NSNumberFormatterPercentStyle);
    return made;
  }();
  return *formatter;
}

}  // namespace

// Colour and paragraph style are part of the string, so a new style needs a new string. Only
// styles 0 and 1 have a colour; another value goes to lx_readerUnrecognizedStyle(), which isn't
// expected to return.
Ref<NSAttributedString> LXReaderLoadingViewHintText(const Ref<UIFont>& font, uint64_t style) {
  Ref<UIColor> color;
  if (style == 0) {
    color = zk_grayColor();
  } else if (style == 1) {
    color = lx_readerChromeDarkSecondaryColor();
  } else {
    lx_readerUnrecognizedStyle(style);
  }
  auto paragraph = std::make_shared<NSParagraphStyle>();
  paragraph->alignment = NSTextAlignmentCenter;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  paragraph->minimumLineHeight = 18;
  paragraph->hyphenationFactor = 1;
  return NSAttributedString::create(lx_readerLocalizedString(kHintKey),
                                    {{NSFontAttributeName, font},
                                     {NSForegroundColorAttributeName, color},
                                     {NSParagraphStyleAttributeName, paragraph}});
}

// --- Track ----------------------------------------------------------------------

_LXReaderLoadingViewTrackView::_LXReaderLoadingViewTrackView(CGRect frame) : UIView(frame) {
  // Touches pass by the track, and without opacity or a background the corners outside the rounded
  // clip show what lies behind.
  setUserInteractionEnabled(false);
  setOpaque(false);
  setBackgroundColor(nullptr);
  // A new width must run drawRect() again; the default mode would stretch the old picture, rounded
  // ends included.
  setContentMode(UIViewContentModeRedraw);
  // Vertically the track holds to its intrinsic height of 5; horizontally the low priorities let
  // the parent's constraints stretch it.
  setContentHuggingPriority(1000, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(1000, UILayoutConstraintAxisVertical);
  setContentHuggingPriority(50, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(50, UILayoutConstraintAxisHorizontal);
}

void _LXReaderLoadingViewTrackView::setValue(float value) {
  value_ = value;
  setNeedsDisplay();
}

void _LXReaderLoadingViewTrackView::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  setNeedsDisplay();
}

void _LXReaderLoadingViewTrackView::setFailed(bool failed) {
  if (failed == failed_) return;
  failed_ = failed;
  setNeedsDisplay();
}

// Rounded to whole points: 0.42 of a width of 335 is 140.7, drawn as 141. The value isn't clamped
// here; the clip in drawRect() cuts off what reaches past the track.
CGRect _LXReaderLoadingViewTrackView::filledRect() const {
  CGRect rect = bounds();
  rect.size.width = std::round(value_ * rect.size.width);
  return rect;
}

// No return follows the last call, so it must not come back for a style other than 0 or 1.
Ref<UIColor> _LXReaderLoadingViewTrackView::remainingTrackColor() const {
  if (style_ == 0) return zk_lightGrayColor();
  if (style_ == 1) return lx_readerChromeDarkSecondaryColor();
  lx_readerUnrecognizedStyle(style_);
}

Ref<UIColor> _LXReaderLoadingViewTrackView::filledTrackColor() const {
  return failed_ ? zk_redColor() : zk_greenColor();
}

// Paints the whole track in the remaining colour first and the filled part over it. Both go
// through one rounded clip, so the fill takes its round left end from the track and has a straight
// right edge until it nears the far end.
void _LXReaderLoadingViewTrackView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect bounds = this->bounds();
  const double radius = std::round(bounds.size.height * 0.5);
  // The clip would otherwise stay in force for later drawing in the same context; restoreGState()
  // takes it off again.
  context->saveGState();
  CGPath clip;
  clip.addRoundedRect(bounds, radius, radius);
  context->addPath(clip);
  context->clip();
  context->setFillColor(remainingTrackColor()->CGColor());
  context->fillRect(bounds);
  context->setFillColor(filledTrackColor()->CGColor());
  context->fillRect(filledRect());
  context->restoreGState();
}

// --- Progress line ----------------------------------------------------------------

_LXReaderLoadingViewLabel::_LXReaderLoadingViewLabel(CGRect frame) : UILabel(frame) {
  setFont(uiDefaultFont(18));
  setTextAlignment(NSTextAlignmentCenter);
  setLineBreakMode(NSLineBreakByTruncatingTail);
  // The setters skip values equal to the defaults, so without this call the line would stay blank
  // until the first real change.
  render();
}

void _LXReaderLoadingViewLabel::setValue(float value) {
  if (value == value_) return;
  value_ = value;
  render();
}

void _LXReaderLoadingViewLabel::setFailed(bool failed) {
  if (failed == failed_) return;
  failed_ = failed;
  render();
}

// A value that arrives while failed is stored but not shown; once the flag is cleared, this puts
// the latest percentage back.
void _LXReaderLoadingViewLabel::render() {
  if (failed_) {
    setText(lx_readerLocalizedString("reader-loading-view.failure-label.text"));
    setTextColor(zk_redColor());
    return;
  }
  // The percent style multiplies by 100, so 0.42 reads as 42%. The result then replaces %@ in the
  // localized pattern, so a translation can place it where its grammar wants it.
  const std::string percent = percentFormatter().stringFromNumber(value_);
  setText(LXReaderFormat(lx_readerLocalizedString("Loading\u2026 %@"), {percent}));
  setTextColor(zk_greenColor());
}

// --- Hint -------------------------------------------------------------------------

_LXReaderLoadingViewHintLabel::_LXReaderLoadingViewHintLabel(CGRect frame, bool systemFont)
    : UILabel(frame), systemFont_(systemFont) {
  setNumberOfLines(0);
  render();
}

void _LXReaderLoadingViewHintLabel::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  render();
}

void _LXReaderLoadingViewHintLabel::render() {
  setAttributedText(LXReaderLoadingViewHintText(systemFont_ ? zk_systemFontOfSize(12) : uiDefaultFont(12), style_));
}

// --- Loading view -----------------------------------------------------------------

Ref<LXReaderLoadingView> LXReaderLoadingView::create(CGRect frame) {
  // installConstraints() asks for a shared pointer to the view, which doesn't exist yet while the
  // constructor runs; hence the two steps.
  auto view = std::make_shared<LXReaderLoadingView>(frame);
  view->installConstraints();
  return view;
}

LXReaderLoadingView::LXReaderLoadingView(CGRect frame)
    : UIView(frame),
      label_(std::make_shared<_LXReaderLoadingViewLabel>()),
      trackView_(std::make_shared<_LXReaderLoadingViewTrackView>()),
      hintLabel_(std::make_shared<_LXReaderLoadingViewHintLabel>()),
      reattemptButton_(LXReaderBorderedButton::create(CGRectZero, LXReaderBorderedButtonKindOutlined)) {
  reattemptButton_->setContentsLayoutStrategy(LXReaderButtonContentsLayoutStrategyCentered);
  reattemptButton_->setMaskImage(UIImage::imageNamed("ic_refresh"));
  reattemptButton_->setAttributedTitle(NSAttributedString::create(
      lx_readerLocalizedString("reader-loading-view.reattempt-button.title"),
      {{NSFontAttributeName, uiDefaultFont(16)}}));
  // failed_ starts as false and setFailed(false) then returns at once, so the button has to be
  // hidden here.
  reattemptButton_->setHidden(true);
  for (const Ref<UIView>& view : std::initializer_list<Ref<UIView>>{label_, trackView_, hintLabel_, reattemptButton_}) {
    // Otherwise the empty frames the subviews start with would turn into constraints of their own
    // and clash with those of installConstraints().
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(view);
  }
}

// Everything hangs on the track, which is centred vertically. In a view of 375 by 600 it runs from
// x 20 to 355 and from y 297.5 to 302.5; the progress line ends at 262.5 and the hint starts at
// 337.5, free to grow downwards.
void LXReaderLoadingView::installConstraints() {
  const Ref<UIView> self = selfAs<UIView>();
  const NSLayoutConstraint::Views views = {
      {"_label", label_}, {"_trackView", trackView_}, {"_hintLabel", hintLabel_}, {"_reattemptButton", reattemptButton_}};
  const NSLayoutConstraint::Metrics metrics = {{"inset", LXReaderLoadingViewTrackInset},
                                               {"spacing", LXReaderLoadingViewTextSpacing}};
  std::vector<Ref<NSLayoutConstraint>> constraints;
  auto add = [&](std::vector<Ref<NSLayoutConstraint>> more) {
    constraints.insert(constraints.end(), more.begin(), more.end());
  };
  add(NSLayoutConstraint::constraintsWithVisualFormat("H:|-inset-[_trackView]-inset-|", 0, metrics, views));
  add(NSLayoutConstraint::constraintsWithVisualFormat("V:[_label]-spacing-[_trackView]-spacing-[_hintLabel]", 0,
                                                      metrics, views));
  add(NSLayoutConstraint::constraintsWithVisualFormat("H:[_reattemptButton(260)]", 0, metrics, views));
  add(NSLayoutConstraint::constraintsWithVisualFormat("V:[_reattemptButton(35)]", 0, metrics, views));
  for (const Ref<UIView>& view : std::initializer_list<Ref<UIView>>{label_, hintLabel_}) {
    add({NSLayoutConstraint::constraintWithItem(view, NSLayoutAttributeLeft, NSLayoutRelationEqual, trackView_,
                                                NSLayoutAttributeLeft, 1, 0),
         NSLayoutConstraint::constraintWithItem(view, NSLayoutAttributeRight, NSLayoutRelationEqual, trackView_,
                                                NSLayoutAttributeRight, 1, 0)});
  }
  add({NSLayoutConstraint::constraintWithItem(trackView_, NSLayoutAttributeCenterY, NSLayoutRelationEqual, self,
                                              NSLayoutAttributeCenterY, 1, 0),
       NSLayoutConstraint::constraintWithItem(reattemptButton_, NSLayoutAttributeCenterX, NSLayoutRelationEqual, self,
                                              NSLayoutAttributeCenterX, 1, 0),
       NSLayoutConstraint::constraintWithItem(reattemptButton_, NSLayoutAttributeTop, NSLayoutRelationEqual,
                                              hintLabel_, NSLayoutAttributeTop, 1, 0)});
  addConstraints(constraints);
}

void LXReaderLoadingView::setValue(float value) {
  requireMainThread("LXReaderLoadingView::setValue");
  // Compared with the last accepted value, not the last one received, so a run of tiny steps adds
  // up and gets through in the end.
  if (std::fabs(value - value_) < std::numeric_limits<float>::epsilon()) return;
  value_ = value;
  label_->setValue(value);
  trackView_->setValue(value);
}

void LXReaderLoadingView::setStyle(uint64_t style) {
  requireMainThread("LXReaderLoadingView::setStyle");
  if (style == style_) return;
  style_ = style;
  label_->setStyle(style);
  trackView_->setStyle(style);
  hintLabel_->setStyle(style);
  reattemptButton_->setStyle(style);
}

// Hint and button are switched as a pair, so one of them shows at a time. The hidden hint still
// takes part in the layout, which the button needs because its top is pinned to the hint's.
void LXReaderLoadingView::setFailed(bool failed) {
  requireMainThread("LXReaderLoadingView::setFailed");
  if (failed == failed_) return;
  failed_ = failed;
  label_->setFailed(failed);
  trackView_->setFailed(failed);
  hintLabel_->setHidden(failed);
  reattemptButton_->setHidden(!failed);
}
