/*
 * Draws the reader's overlay: a top band with close, title, purchase and share controls, and a
 * bottom band with four toolbar buttons and a draggable progress bar. Controls are made on the
 * first layout inside a window, and setters store values that this layout reads or that go
 * straight to controls already made. A drag of the knob runs from hitTest through the pan handler
 * to progress_, which sets the knob's place, and a sliding band at the top shows the page or
 * chapter reached. Clicks and drag events go to a weakly held delegate, which also supplies the
 * page and chapter data.
 */
#include "reader/pages/LXReaderControlCenter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/pages/LXReaderUnrecognizedStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Stands for "no chapter", both for indexForCurrentChapter and for the sliding band.
constexpr uint64_t kNone = ~uint64_t{0};
// Used as the limit below which an alpha counts as zero and a knob movement counts as none.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kFadeDuration = 0.3;
// Layout, in points.
constexpr double kBandHeight = 80;
constexpr double kOverlayButtonGapBelowStatusBar = 4;
constexpr double kOverlayButtonSize = 37;
constexpr double kDismissButtonX = 13;
// Measured to the button's left edge, so with a width of 37 it leaves 50 - 37 = 13 points at the
// right, the same as the close button has at the left.
constexpr double kRecommendButtonInsetFromRight = 50;
constexpr double kInformationButtonGap = 6;
constexpr double kRecommendImageInsetGrowth = 2;
constexpr double kInformationTitleFontSize = 13;
constexpr double kPurchasedLabelFontSize = 12;
constexpr double kPurchasedLabelPadding = 20;
constexpr double kPurchaseButtonWidth = 50;
constexpr double kTitleInset = 8;
constexpr double kToolbarHeight = 45;
constexpr double kToolbarTitleFontSize = 15;
constexpr double kPhoneSettingsButtonWidth = 50;
constexpr double kPadToolbarMargin = 130;
constexpr double kSeparatorHeight = 20;
constexpr double kProgressBarHeight = 7;
constexpr double kKnobSize = 30;
constexpr double kKnobFontSize = 9;
constexpr double kMinimumTouchTarget = 44;
// How far above the band's top the knob centre must be pulled to move by chapter.
constexpr double kChapterPullDistance = 30;

// Never returns null: a missing descriptor, or one that yields no font, falls back to the system
// font at the same size.
Ref<UIFont> fontOf(const Ref<UIFontDescriptor>& descriptor, double size) {
  Ref<UIFont> font = descriptor ? UIFont::fontWithDescriptor(descriptor, size) : nullptr;
  return font ? font : UIFont::systemFontOfSize(size);
}

// Runs the change in a layer transaction without implicit animations.
template <class F>
void withoutActions(F&& change) {
  // Standalone layers animate changes of frame and colour by default, which would make the knob
  // trail behind the finger. Calls may nest, as when layoutProgressBar runs applyProgressToBar
  // inside its own transaction.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  change();
  CATransaction::commit();
}

std::optional<CGColor> cgColor(const Ref<UIColor>& color) {
  return color ? std::optional(color->CGColor()) : std::nullopt;
}

// Limits a value to 0 through 1, so 1.5 gives 1 and -0.2 gives 0. NaN is caught first and keeps
// the current value: std::clamp would let it through, and a stored NaN would never compare equal
// in setProgress.
float clampedProgress(float progress, float current) {
  if (std::isnan(progress)) return current;
  return std::clamp(progress, 0.0f, 1.0f);
}

}  // namespace

// --- Bands -------------------------------------------------------------------------

_LXReaderControlCenterContainerView::_LXReaderControlCenterContainerView(CGRect frame) : UIView(frame) {
  setOpaque(false);
}

// Empty space in the band answers null so that the touch reaches what lies beneath, while a real
// subview keeps its hit. The visibility test is repeated because a null from the base class does
// not say why it found nothing.
UIView* _LXReaderControlCenterContainerView::hitTest(CGPoint point, UIEvent* event) {
  UIView* hit = UIView::hitTest(point, event);
  if (hit && hit != this) return hit;
  if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
  // A disabled button keeps its tap from the page under it.
  const auto& views = subviews();
  // Walks from the front subview to the back one. Only direct subviews are checked, and their
  // frames are in the same coordinates as the point, so no conversion is needed.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (!CGRectContainsPoint((*it)->frame(), point)) continue;
    auto* control = dynamic_cast<UIControl*>(it->get());
    if (control && !control->isEnabled()) return this;
  }
  return nullptr;
}

// --- Life --------------------------------------------------------------------------

void LXReaderControlCenter::registerClassDefaults() {
  // Each constructor calls this, but the defaults are set up once per process. They go through the
  // appearance proxy and the ordinary setters, so the images and fonts arrive by the same path as
  // a custom value.
  static std::once_flag once;
  std::call_once(once, [] {
    using CC = LXReaderControlCenter;
    const auto proxy = UIAppearance<CC>::appearance();
    proxy.set("dismissButtonMaskImage", &CC::setDismissButtonMaskImage, UIImage::imageNamed("ic_close"));
    proxy.set("purchaseButtonMaskImage", &CC::setPurchaseButtonMaskImage, UIImage::imageNamed("ic_purchase"));
    proxy.set("recommendButtonMaskImage", &CC::setRecommendButtonMaskImage, UIImage::imageNamed("ic_share"));
    proxy.set("tableOfContentsButtonMaskImage", &CC::setTableOfContentsButtonMaskImage, UIImage::imageNamed("ic_chapter"));
    proxy.set("commentsButtonMaskImage", &CC::setCommentsButtonMaskImage, UIImage::imageNamed("ic_rating"));
    proxy.set("notesButtonMaskImage", &CC::setNotesButtonMaskImage, UIImage::imageNamed("ic_note"));
    proxy.set("settingsButtonMaskImage", &CC::setSettingsButtonMaskImage, UIImage::imageNamed("ic_setting"));
    Ref<UIFontDescriptor> descriptor = LXReaderStylePresets::sharedPresets().UIFontDescriptorWithTraitName(
        "ui-default", LXReaderStyleFontSymbolicTraitRegular);
    proxy.set("overlayButtonTitleFontDescriptor", &CC::setOverlayButtonTitleFontDescriptor, descriptor);
    proxy.set("progressBarKnobFontDescriptor", &CC::setProgressBarKnobFontDescriptor, descriptor);
    proxy.set("toolbarButtonTitleFontDescriptor", &CC::setToolbarButtonTitleFontDescriptor, descriptor);
  });
}

// Build instances here and not with the constructor alone, which leaves the pan recognizer without
// a delegate and not attached to the view, so the knob could not be dragged.
Ref<LXReaderControlCenter> LXReaderControlCenter::create(CGRect frame) {
  auto controlCenter = std::make_shared<LXReaderControlCenter>(frame);
  // The recognizer's delegate is held weakly and needs the shared owner.
  controlCenter->panGestureRecognizer_->setDelegate(controlCenter);
  controlCenter->addGestureRecognizer(controlCenter->panGestureRecognizer_);
  return controlCenter;
}

LXReaderControlCenter::LXReaderControlCenter(CGRect frame)
    : LXReaderControlCenterInterface(frame),
      overlayButtonsContainer_(std::make_shared<_LXReaderControlCenterContainerView>()),
      toolbarContainer_(std::make_shared<_LXReaderControlCenterContainerView>()),
      panGestureRecognizer_(std::make_shared<LXReaderImmediatePanGestureRecognizer>()) {
  registerClassDefaults();
  setOpaque(false);
  overlayButtonsContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleBottomMargin);
  toolbarContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
  addSubview(overlayButtonsContainer_);
  addSubview(toolbarContainer_);
  // The view owns the recognizer, so the recognizer never outlives the view it calls.
  panGestureRecognizer_->addTarget("_handlePanGestureRecognizer:",
                                   [this](UIGestureRecognizer& recognizer) { handlePanGestureRecognizer(recognizer); });
  // The recognizer watches touches without taking them away from the view that was hit.
  panGestureRecognizer_->setCancelsTouchesInView(false);
}

LXReaderControlCenter::~LXReaderControlCenter() = default;

// --- Properties ----------------------------------------------------------------------

void LXReaderControlCenter::setDelegate(const Ref<LXReaderControlCenterDelegate>& delegate) {
  // The flags below are read once, when the delegate is set. Setting the same object again returns
  // here, so a delegate whose answers change must be replaced by null first and then set anew.
  if (delegate == delegate_.lock()) return;
  delegate_ = delegate;
  flags_ = {};
  if (!delegate) return;
  flags_.didClickDismissButton = delegate->implementsDidClickDismissButton();
  flags_.didClickInformationButton = delegate->implementsDidClickInformationButton();
  flags_.didClickPurchaseButton = delegate->implementsDidClickPurchaseButton();
  flags_.didClickRecommendButton = delegate->implementsDidClickRecommendButton();
  flags_.didClickTableOfContentsButton = delegate->implementsDidClickTableOfContentsButton();
  flags_.didClickCommentsButton = delegate->implementsDidClickCommentsButton();
  flags_.didClickNotesButton = delegate->implementsDidClickNotesButton();
  flags_.didClickSettingsButton = delegate->implementsDidClickSettingsButton();
  flags_.willBeginDraggingProgressBarKnob = delegate->implementsWillBeginDraggingProgressBarKnob();
  flags_.didEndDraggingProgressBarKnob = delegate->implementsDidEndDraggingProgressBarKnob();
  flags_.didDragProgressBarKnob = delegate->implementsDidDragProgressBarKnob();
}

// Styles 0 and 1 are the two the colour methods know; another value ends in
// lx_readerUnrecognizedStyle. Controls that do not exist yet are skipped, because they read style_
// when they are made or laid out.
void LXReaderControlCenter::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  recolorLayers();
  if (dismissButton_) dismissButton_->setStyle(style);
  if (recommendButton_) recommendButton_->setStyle(style);
  if (purchaseInformationButton_) purchaseInformationButton_->setStyle(style);
  if (purchaseStatusLabel_) purchaseStatusLabel_->setTextColor(purchaseStatusLabelColor());
  if (progressSlidingHUD_) progressSlidingHUD_->setStyle(style);
}

// Covers the layers and the disabled colour of the toolbar buttons. The knob is among them because
// its colour depends on both the style and toolbarEnabled_.
void LXReaderControlCenter::recolorLayers() {
  withoutActions([&] {
    if (toolbarBackgroundLayer_) toolbarBackgroundLayer_->setBackgroundColor(cgColor(toolbarBackgroundColor()));
    for (const auto& button : {tableOfContentsButton_, commentsButton_, notesButton_, settingsButton_}) {
      if (button) button->setForegroundColor(toolbarButtonDisabledForegroundColor(), UIControlStateDisabled);
    }
    if (toolbarVerticalSeparatorLayer_) {
      toolbarVerticalSeparatorLayer_->setBackgroundColor(cgColor(toolbarVerticalSeparatorColor()));
    }
    if (progressBarBackgroundLayer_) progressBarBackgroundLayer_->setBackgroundColor(cgColor(progressBarBackgroundColor()));
    if (progressBarSelectedBackgroundLayer_) {
      progressBarSelectedBackgroundLayer_->setBackgroundColor(cgColor(progressBarSelectedBackgroundColor()));
    }
    if (progressBarKnobLayer_) progressBarKnobLayer_->setBackgroundColor(cgColor(progressBarKnobColor()));
  });
}

const Ref<NSNumberFormatter>& LXReaderControlCenter::progressFormatter() {
  // Made on first use and percent style by default, so 0.5 reads as 50%. Clearing the formatter
  // with null brings this default back at the next call.
  if (!progressFormatter_) {
    progressFormatter_ = std::make_shared<NSNumberFormatter>();
    progressFormatter_->setNumberStyle(NSNumberFormatterPercentStyle);
  }
  return progressFormatter_;
}

void LXReaderControlCenter::setProgressFormatter(const Ref<NSNumberFormatter>& formatter) {
  if (!formatter) {
    progressFormatter_ = nullptr;
    return;
  }
  // A copy: later changes to the caller's formatter do not reach the knob.
  auto copy = std::make_shared<NSNumberFormatter>();
  // Only the five properties copied here carry over; anything else set on the caller's formatter
  // has no effect on the knob.
  copy->setNumberStyle(formatter->numberStyle());
  copy->setMinimumFractionDigits(formatter->minimumFractionDigits());
  copy->setMaximumFractionDigits(formatter->maximumFractionDigits());
  copy->setGeneratesDecimalNumbers(formatter->generatesDecimalNumbers());
  copy->setLocaleIdentifier(formatter->localeIdentifier());
  progressFormatter_ = std::move(copy);
}

void LXReaderControlCenter::setTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  // The text reaches the button in layoutOverlayButtons, which sets the title on each pass.
  setNeedsLayout();
}

void LXReaderControlCenter::setPurchaseStatus(LXReaderControlCenterPurchaseStatus status) {
  if (status == purchaseStatus_) return;
  purchaseStatus_ = status;
  setNeedsLayout();
}

void LXReaderControlCenter::setProgress(float progress) {
  // Clamping comes before the comparison, so setting 1.5 while the progress is already 1 notifies
  // nobody. Observers of "progress" hear of a change made here, but the delegate does not: its
  // drag callback comes only from the pan handler.
  progress = clampedProgress(progress, progress_);
  if (progress == progress_) return;
  changeValueForKey("progress", [&] { progress_ = progress; });
  // Before the first layout there are no layers to move; layoutProgressBar applies the stored
  // value when it makes them.
  if (progressBarKnobLayer_) applyProgressToBar();
}

Value LXReaderControlCenter::valueForKey(const std::string& key) const {
  if (key == "progress") return Value(static_cast<double>(progress_));
  return UIView::valueForKey(key);
}

uint64_t LXReaderControlCenter::indexForCurrentChapter() const {
  // A chapter index exists only while the band is present and slides by chapter. In page mode, or
  // with no band, the answer is all ones, which lets a caller tell a chapter drag from a page
  // drag.
  if (!progressSlidingHUD_ || progressSlidingHUD_->granularity() != LXReaderProgressSlidingGranularityChapter) return kNone;
  return progressSlidingHUD_->indexForCurrentChapter();
}

void LXReaderControlCenter::setToolbarEnabled(bool enabled) {
  if (enabled == toolbarEnabled_) return;
  toolbarEnabled_ = enabled;
  // Buttons made later take the same flag in makeToolbarButton. The knob is a layer with no
  // enabled state of its own: its colour is changed here, and handlePanGestureRecognizer tests the
  // flag itself.
  for (const auto& button : {tableOfContentsButton_, commentsButton_, notesButton_, settingsButton_}) {
    if (button) button->setEnabled(enabled);
  }
  if (progressBarKnobLayer_) withoutActions([&] { progressBarKnobLayer_->setBackgroundColor(cgColor(progressBarKnobColor())); });
}

void LXReaderControlCenter::setOverlayButtonTitleFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  noteAppearancePropertySet("overlayButtonTitleFontDescriptor");
  if (descriptor == overlayButtonTitleFontDescriptor_) return;
  overlayButtonTitleFontDescriptor_ = std::move(descriptor);
  // The next layout passes the new descriptor on together with the title.
  setNeedsLayout();
}

void LXReaderControlCenter::setProgressBarKnobFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  noteAppearancePropertySet("progressBarKnobFontDescriptor");
  if (descriptor == progressBarKnobFontDescriptor_) return;
  progressBarKnobFontDescriptor_ = std::move(descriptor);
  // layoutProgressBar gives the descriptor to the knob layer on each pass, so a layout is enough
  // to show it.
  setNeedsLayout();
}

void LXReaderControlCenter::setToolbarButtonTitleFontDescriptor(Ref<UIFontDescriptor> descriptor) {
  noteAppearancePropertySet("toolbarButtonTitleFontDescriptor");
  if (descriptor == toolbarButtonTitleFontDescriptor_) return;
  toolbarButtonTitleFontDescriptor_ = std::move(descriptor);
  setNeedsLayout();
}

// Each setter stores the image and passes it on only if its button already exists. A button made
// later takes the stored image at creation, so the setter works both before and after the first
// layout.
#define LX_MASK_IMAGE_SETTER(Name, ivar, button)                      \
  void LXReaderControlCenter::set##Name(Ref<UIImage> image) {          \
    noteAppearancePropertySet(#Name);                                  \
    if (image == ivar) return;                                         \
    ivar = std::move(image);                                           \
    if (button) button->setMaskImage(ivar, UIControlStateNormal);      \
  }

LX_MASK_IMAGE_SETTER(DismissButtonMaskImage, dismissButtonMaskImage_, dismissButton_)
LX_MASK_IMAGE_SETTER(PurchaseButtonMaskImage, purchaseButtonMaskImage_, purchaseButton_)
LX_MASK_IMAGE_SETTER(RecommendButtonMaskImage, recommendButtonMaskImage_, recommendButton_)
LX_MASK_IMAGE_SETTER(TableOfContentsButtonMaskImage, tableOfContentsButtonMaskImage_, tableOfContentsButton_)
LX_MASK_IMAGE_SETTER(CommentsButtonMaskImage, commentsButtonMaskImage_, commentsButton_)
LX_MASK_IMAGE_SETTER(NotesButtonMaskImage, notesButtonMaskImage_, notesButton_)
LX_MASK_IMAGE_SETTER(SettingsButtonMaskImage, settingsButtonMaskImage_, settingsButton_)

#undef LX_MASK_IMAGE_SETTER

CGRect LXReaderControlCenter::settingsButtonFrame() {
  // The buttons are made by layout, so asking early forces a pass. Outside a window layoutSubviews
  // makes nothing, and the answer is then an empty rectangle at the origin. Otherwise the frame is
  // converted from the bottom band to this view's coordinates.
  if (!settingsButton_) {
    setNeedsLayout();
    layoutIfNeeded();
  }
  if (!settingsButton_) return CGRectZero;
  return convertRectFromView(settingsButton_->frame(), settingsButton_->superview().get());
}

// --- Colours -------------------------------------------------------------------------

Ref<UIColor> LXReaderControlCenter::toolbarBackgroundColor() const {
  if (style_ == 0) return zk_whiteColor();
  if (style_ == 1) return lx_readerChromeDarkBackgroundColor();
  lx_readerUnrecognizedStyle(style_);
}

Ref<UIColor> LXReaderControlCenter::toolbarButtonDisabledForegroundColor() const {
  if (style_ == 0) return zk_lightGrayColor();
  if (style_ == 1) return lx_readerChromeDarkSecondaryColor();
  lx_readerUnrecognizedStyle(style_);
}

Ref<UIColor> LXReaderControlCenter::progressBarBackgroundColor() const {
  if (style_ == 0) return zk_lightGrayColor()->colorWithAlphaComponent(0.95);
  if (style_ == 1) return lx_readerChromeDarkSecondaryColor()->colorWithAlphaComponent(0.95);
  lx_readerUnrecognizedStyle(style_);
}

Ref<UIColor> LXReaderControlCenter::toolbarVerticalSeparatorColor() const {
  // Same colour as the bar but fully opaque: the bar has an alpha of 0.95, which is replaced by 1
  // here.
  return progressBarBackgroundColor()->colorWithAlphaComponent(1);
}

Ref<UIColor> LXReaderControlCenter::progressBarSelectedBackgroundColor() const {
  // The colour is the same in both styles, so the check is there only to treat an unknown style as
  // the other colour methods do.
  if (style_ > 1) lx_readerUnrecognizedStyle(style_);
  return zk_greenColor();
}

Ref<UIColor> LXReaderControlCenter::progressBarKnobColor() const {
  // The knob matches the filled part of the bar while the toolbar is enabled and the disabled
  // buttons otherwise.
  return toolbarEnabled_ ? progressBarSelectedBackgroundColor() : toolbarButtonDisabledForegroundColor();
}

Ref<UIColor> LXReaderControlCenter::purchaseStatusLabelColor() const {
  if (style_ == 0) return zk_grayColor();
  if (style_ == 1) return lx_readerChromeDarkSecondaryColor();
  lx_readerUnrecognizedStyle(style_);
}

// --- Layout --------------------------------------------------------------------------

void LXReaderControlCenter::layoutSubviews() {
  UIView::layoutSubviews();
  // Outside a window nothing is made or placed. The order of the calls below matters: the button
  // methods read the bounds set by layoutContainers, and layoutProgressBar reads the toolbar
  // background's frame, which layoutToolbar makes and sets.
  if (!window()) return;
  layoutContainers();
  layoutOverlayButtons();
  layoutToolbar();
  layoutProgressBar();
}

void LXReaderControlCenter::layoutContainers() {
  const CGRect b = bounds();
  // With bounds of 320 by 568 the bands sit at y 0 and y 488. When the view is fully transparent
  // they move to y -80 and y 568, just beyond either edge.
  CGRect overlay{b.origin.x, b.origin.y, b.size.width, kBandHeight};
  CGRect toolbar{b.origin.x, CGRectGetMaxY(b) - kBandHeight, b.size.width, kBandHeight};
  // Hidden, the bands wait outside; the host's fade moves them in with it.
  if (alpha() < kEpsilon) {
    overlay.origin.y = b.origin.y - kBandHeight;
    toolbar.origin.y = CGRectGetMaxY(b);
  }
  overlayButtonsContainer_->setFrame(overlay);
  toolbarContainer_->setFrame(toolbar);
}

// An empty rectangle stands for "no status bar", so callers can take its bottom edge as 0 without
// a special case. With a bar of 20 points over a band at the window's top, the overlay buttons
// start at 20 + 4 = 24; with a hidden bar, at 4.
CGRect LXReaderControlCenter::statusBarFrameInView(const UIView* view) const {
  if (!view || !view->window()) return CGRectZero;
  Ref<UIApplication> application = UIApplication::sharedApplication();
  if (application->isStatusBarHidden()) return CGRectZero;
  return view->convertRectFromView(application->statusBarFrame(), view->window());
}

void LXReaderControlCenter::layoutOverlayButtons() {
  const CGRect o = overlayButtonsContainer_->bounds();
  const double top = CGRectGetMaxY(statusBarFrameInView(overlayButtonsContainer_.get())) + kOverlayButtonGapBelowStatusBar;
  Ref<UIResponder> self = selfAs<UIResponder>();
  if (!dismissButton_) {
    dismissButton_ = LXReaderOverlayButton::create(CGRectZero, true);
    dismissButton_->setMaskImage(dismissButtonMaskImage_, UIControlStateNormal);
    dismissButton_->setStyle(style_);
    UIAccessibilitySetLabel(*dismissButton_, "Close");
    // The handler gets the target back as a plain responder. The cast holds because the target is
    // always this control center.
    dismissButton_->addTarget(self, "_didClickDismissButton:", [](UIResponder& r, NSObject*, UIEvent*) {
      static_cast<LXReaderControlCenter&>(r).didClickDismissButton();
    });
    overlayButtonsContainer_->addSubview(dismissButton_);
  }
  dismissButton_->setFrame({kDismissButtonX, top, kOverlayButtonSize, kOverlayButtonSize});

  if (!recommendButton_) {
    recommendButton_ = LXReaderOverlayButton::create(CGRectZero, true);
    recommendButton_->setMaskImage(recommendButtonMaskImage_, UIControlStateNormal);
    recommendButton_->setStyle(style_);
    UIAccessibilitySetLabel(*recommendButton_, "Share");
    recommendButton_->addTarget(self, "_didClickRecommendButton:withEvent:", [](UIResponder& r, NSObject*, UIEvent* event) {
      static_cast<LXReaderControlCenter&>(r).didClickRecommendButton(event);
    });
    UIEdgeInsets insets = recommendButton_->imageEdgeInsets();
    // Growing the left and bottom insets by 2 shifts the centre of the image area one point right
    // and one point up. It happens only when the button is made; on each layout the insets would
    // keep growing.
    insets.left += kRecommendImageInsetGrowth;
    insets.bottom += kRecommendImageInsetGrowth;
    recommendButton_->setImageEdgeInsets(insets);
    overlayButtonsContainer_->addSubview(recommendButton_);
  }
  recommendButton_->setFrame({CGRectGetMaxX(o) - kRecommendButtonInsetFromRight, top, kOverlayButtonSize, kOverlayButtonSize});

  if (!purchaseInformationButton_) {
    purchaseInformationButton_ = LXReaderMotherfuckingButton::create();
    purchaseInformationButton_->setStyle(style_);
    purchaseInformationButton_->addTarget(self, "_didClickInformationButton:", [](UIResponder& r, NSObject*, UIEvent*) {
      static_cast<LXReaderControlCenter&>(r).didClickInformationButton();
    });
    overlayButtonsContainer_->addSubview(purchaseInformationButton_);
  }
  const CGRect dismiss = dismissButton_->frame();
  const CGRect recommend = recommendButton_->frame();
  // Fills the space between the two round buttons with a gap of 6 on each side. At a width of 320
  // the close button ends at 13 + 37 = 50 and the share button starts at 270, so this one starts
  // at 56 and is 270 - 50 - 12 = 208 wide.
  purchaseInformationButton_->setFrame({CGRectGetMaxX(dismiss) + kInformationButtonGap, top,
                                        CGRectGetMinX(recommend) - CGRectGetMaxX(dismiss) - 2 * kInformationButtonGap,
                                        kOverlayButtonSize});
  auto paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentLeft;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  purchaseInformationButton_->setTitle(title_, overlayButtonTitleFontDescriptor_, kInformationTitleFontSize,
                                       {{NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}});
  // Comes after the frame is set, because the purchase element is placed within the button's
  // content rectangle.
  layoutPurchaseElement();
}

// Keeps at most one purchase element inside the information button: a buy button, a label, or
// nothing. Each case first removes what another status may have left, then reserves room at the
// title's right so that a long title is cut before it reaches the element.
void LXReaderControlCenter::layoutPurchaseElement() {
  LXReaderMotherfuckingButton& information = *purchaseInformationButton_;
  const CGRect r = information.contentRectForBounds(information.bounds());
  switch (purchaseStatus_) {
    case LXReaderControlCenterPurchaseStatusPurchasable: {
      if (purchaseStatusLabel_) purchaseStatusLabel_->removeFromSuperview();
      purchaseStatusLabel_ = nullptr;
      if (!purchaseButton_) {
        purchaseButton_ = LXReaderToolbarButton::create();
        purchaseButton_->setMaskImage(purchaseButtonMaskImage_, UIControlStateNormal);
        purchaseButton_->addTarget(selfAs<UIResponder>(), "_didClickPurchaseButton:",
                                   [](UIResponder& r, NSObject*, UIEvent*) {
                                     static_cast<LXReaderControlCenter&>(r).didClickPurchaseButton();
                                   });
        information.addSubview(purchaseButton_);
      }
      purchaseButton_->setFrame({CGRectGetMaxX(r) - kPurchaseButtonWidth, r.origin.y, kPurchaseButtonWidth, r.size.height});
      information.setShowsSeparator(true);
      // The right inset is the button's 50 points plus 8, so the title ends 8 points before it.
      information.setTitleEdgeInsets({0, kTitleInset, 0, kPurchaseButtonWidth + kTitleInset});
      break;
    }
    case LXReaderControlCenterPurchaseStatusPurchased: {
      if (purchaseButton_) purchaseButton_->removeFromSuperview();
      purchaseButton_ = nullptr;
      if (!purchaseStatusLabel_) {
        purchaseStatusLabel_ = UILabel::create();
        purchaseStatusLabel_->setText(lx_readerLocalizedString("Purchased"));
        purchaseStatusLabel_->setFont(fontOf(overlayButtonTitleFontDescriptor_, kPurchasedLabelFontSize));
        purchaseStatusLabel_->setTextColor(purchaseStatusLabelColor());
        purchaseStatusLabel_->setTextAlignment(NSTextAlignmentCenter);
        purchaseStatusLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
        information.addSubview(purchaseStatusLabel_);
      }
      const CGSize fit = purchaseStatusLabel_->sizeThatFits(CGSizeZero);
      // The padding is split by the centred text, 10 points on each side. A text 36 wide gets a
      // frame of 56 and a title inset of 64. The vertical offset is rounded to a whole point: a
      // 15-point label in a 37-point rectangle starts 11 below its top.
      purchaseStatusLabel_->setFrame({CGRectGetMaxX(r) - (fit.width + kPurchasedLabelPadding),
                                      r.origin.y + std::round((r.size.height - fit.height) / 2),
                                      fit.width + kPurchasedLabelPadding, fit.height});
      information.setShowsSeparator(true);
      information.setTitleEdgeInsets({0, kTitleInset, 0, fit.width + kPurchasedLabelPadding + kTitleInset});
      break;
    }
    case LXReaderControlCenterPurchaseStatusNone:
      if (purchaseButton_) purchaseButton_->removeFromSuperview();
      purchaseButton_ = nullptr;
      if (purchaseStatusLabel_) purchaseStatusLabel_->removeFromSuperview();
      purchaseStatusLabel_ = nullptr;
      information.setShowsSeparator(false);
      information.setTitleEdgeInsets({0, kTitleInset, 0, kTitleInset});
      break;
    default:
      ZKFatal("Unrecognized purchase status %lu.", static_cast<unsigned long>(purchaseStatus_));
  }
}

// A null titleKey makes a button with an image only, as the settings button is. The current
// enabled flag is applied here because setToolbarEnabled may have been called before the button
// existed. The caller still has to set the frame.
Ref<LXReaderToolbarButton> LXReaderControlCenter::makeToolbarButton(const Ref<UIImage>& mask, const char* titleKey,
                                                                   const char* action,
                                                                   void (LXReaderControlCenter::*handler)()) {
  Ref<LXReaderToolbarButton> button = LXReaderToolbarButton::create();
  button->setForegroundColor(toolbarButtonDisabledForegroundColor(), UIControlStateDisabled);
  button->setMaskImage(mask, UIControlStateNormal);
  button->setEnabled(toolbarEnabled_);
  button->addTarget(selfAs<UIResponder>(), action, [handler](UIResponder& r, NSObject*, UIEvent*) {
    (static_cast<LXReaderControlCenter&>(r).*handler)();
  });
  if (titleKey) button->setTitle(lx_readerLocalizedString(titleKey), toolbarButtonTitleFontDescriptor_, kToolbarTitleFontSize);
  toolbarContainer_->addSubview(button);
  return button;
}

void LXReaderControlCenter::layoutToolbar() {
  // The two layers are added before the buttons so that the buttons' own layers lie above the
  // background.
  if (!toolbarBackgroundLayer_) {
    toolbarBackgroundLayer_ = CALayer::layer();
    toolbarVerticalSeparatorLayer_ = CALayer::layer();
    toolbarContainer_->layer()->addSublayer(toolbarBackgroundLayer_);
    toolbarContainer_->layer()->addSublayer(toolbarVerticalSeparatorLayer_);
  }
  withoutActions([&] {
    toolbarBackgroundLayer_->setBackgroundColor(cgColor(toolbarBackgroundColor()));
    toolbarVerticalSeparatorLayer_->setBackgroundColor(cgColor(toolbarVerticalSeparatorColor()));
  });
  if (!tableOfContentsButton_) {
    tableOfContentsButton_ = makeToolbarButton(tableOfContentsButtonMaskImage_, "ToC", "_didClickTableOfContentsButton:",
                                               &LXReaderControlCenter::didClickTableOfContentsButton);
  }
  if (!commentsButton_) {
    commentsButton_ = makeToolbarButton(commentsButtonMaskImage_, "CMTS", "_didClickCommentsButton:",
                                        &LXReaderControlCenter::didClickCommentsButton);
  }
  if (!notesButton_) {
    notesButton_ = makeToolbarButton(notesButtonMaskImage_, "Notes", "_didClickNotesButton:",
                                     &LXReaderControlCenter::didClickNotesButton);
  }
  if (!settingsButton_) {
    settingsButton_ = makeToolbarButton(settingsButtonMaskImage_, nullptr, "_didClickSettingsButton:",
                                        &LXReaderControlCenter::didClickSettingsButton);
    // The settings button has no title, so it needs a spoken name of its own.
    UIAccessibilitySetLabel(*settingsButton_, "Settings");
  }
  const CGRect b = toolbarContainer_->bounds();
  // The toolbar takes the lowest 45 points of the band, y 35 to 80. The 35 points above it hold
  // the progress bar and most of the knob.
  const CGRect toolbar{b.origin.x, CGRectGetMaxY(b) - kToolbarHeight, b.size.width, kToolbarHeight};
  const double scale = UIScreen::mainScreen()->scale();
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
    layoutToolbarForPad(toolbar, scale);
  } else {
    layoutToolbarForPhone(toolbar, scale);
  }
}

void LXReaderControlCenter::layoutToolbarForPhone(CGRect t, double scale) {
  const CGRect settings{CGRectGetMaxX(t) - kPhoneSettingsButtonWidth, t.origin.y, kPhoneSettingsButtonWidth, kToolbarHeight};
  settingsButton_->setFrame(settings);
  // The other three buttons share the width left of the settings button equally. At 320 wide,
  // settings starts at 270 and each gets 90. At 375, 325 / 3 rounds to 108, and the last one ends
  // at 324, one point before settings.
  const double w = std::round((settings.origin.x - t.origin.x) / 3);
  tableOfContentsButton_->setFrame({t.origin.x, t.origin.y, w, kToolbarHeight});
  notesButton_->setFrame({t.origin.x + w, t.origin.y, w, kToolbarHeight});
  commentsButton_->setFrame({t.origin.x + 2 * w, t.origin.y, w, kToolbarHeight});
  withoutActions([&] {
    toolbarBackgroundLayer_->setContentsScale(scale);
    toolbarVerticalSeparatorLayer_->setContentsScale(scale);
    toolbarBackgroundLayer_->setFrame(t);
    // One device pixel wide at the settings button's left edge: half a point at a scale of 2. Its
    // top is (45 - 20) / 2 = 12.5, rounded to 13 points below the toolbar's.
    toolbarVerticalSeparatorLayer_->setFrame({settings.origin.x,
                                              t.origin.y + std::round((kToolbarHeight - kSeparatorHeight) / 2),
                                              1 / scale, kSeparatorHeight});
  });
}

// Here each button has its fitting width, with 130 points free at both ends. The widths must be
// measured first, because the gap depends on all four.
void LXReaderControlCenter::layoutToolbarForPad(CGRect t, double scale) {
  auto fittingWidth = [](const LXReaderToolbarButton& button) { return button.sizeThatFits(CGSizeZero).width; };
  const double settingsWidth = fittingWidth(*settingsButton_);
  const CGRect settings{CGRectGetMaxX(t) - kPadToolbarMargin - settingsWidth, t.origin.y, settingsWidth, kToolbarHeight};
  const double tocWidth = fittingWidth(*tableOfContentsButton_);
  const double notesWidth = fittingWidth(*notesButton_);
  const double commentsWidth = fittingWidth(*commentsButton_);
  const CGRect toc{t.origin.x + kPadToolbarMargin, t.origin.y, tocWidth, kToolbarHeight};
  // The room the four buttons leave is shared by the three gaps between them.
  const double free = (CGRectGetMaxX(settings) - toc.origin.x) - (settingsWidth + tocWidth + notesWidth + commentsWidth);
  // Rounded to whole pixels. Take a width of 768 and fitting widths of 100, 90, 110 and 40: the
  // span is 638 - 130 = 508, the free room is 508 - 340 = 168 and the gap is 56. The buttons then
  // start at 130, 286, 432 and 598.
  const double gap = std::round(scale * free / 3) / scale;
  const CGRect notes{CGRectGetMaxX(toc) + gap, t.origin.y, notesWidth, kToolbarHeight};
  const CGRect comments{CGRectGetMaxX(notes) + gap, t.origin.y, commentsWidth, kToolbarHeight};
  tableOfContentsButton_->setFrame(toc);
  notesButton_->setFrame(notes);
  commentsButton_->setFrame(comments);
  settingsButton_->setFrame(settings);
  withoutActions([&] {
    toolbarBackgroundLayer_->setContentsScale(scale);
    toolbarVerticalSeparatorLayer_->setContentsScale(scale);
    toolbarBackgroundLayer_->setFrame(t);
    // Stands in the middle of the gap before the settings button. With a gap of 56 and settings at
    // 598, that is 570. Positions are rounded to pixels and not to points as on the phone, so 12.5
    // stays 12.5 at a scale of 2.
    toolbarVerticalSeparatorLayer_->setFrame({settings.origin.x - std::round(scale * gap / 2) / scale,
                                              t.origin.y + std::round(scale * (kToolbarHeight - kSeparatorHeight) / 2) / scale,
                                              1 / scale, kSeparatorHeight});
  });
}

namespace {

// Where the knob's centre lies at 0 % and at 100 % of the bar: the knob's
// sides meet the bar's ends.
double knobCentreTrackStart(CGRect bar) { return CGRectGetMinX(bar) + kKnobSize / 2; }
// Falls before the start when the bar is narrower than the knob. Callers have to deal with that:
// one raises it to the start, the other refuses to move.
double knobCentreTrackEnd(CGRect bar) { return CGRectGetMaxX(bar) - kKnobSize / 2; }

}  // namespace

CGRect LXReaderControlCenter::progressBarKnobRectForProgress(float progress) const {
  const CGRect bar = progressBarBackgroundLayer_->frame();
  // On a bar from 0 to 320 the centre runs from 15 to 305, so a progress of 0.5 puts it at 160 and
  // the knob's left edge at 145. On a bar too narrow for the knob both ends are equal, and the
  // knob stays at the start for any progress.
  const double lo = knobCentreTrackStart(bar), hi = std::max(lo, knobCentreTrackEnd(bar));
  return {std::round(lo + (hi - lo) * progress - kKnobSize / 2),
          bar.origin.y + std::round((bar.size.height - kKnobSize) / 2), kKnobSize, kKnobSize};
}

CGRect LXReaderControlCenter::progressBarSelectedBackgroundRectForProgress(float progress) const {
  const CGRect bar = progressBarBackgroundLayer_->frame();
  // The filled part ends under the knob's centre. It is taken from the knob's rounded rectangle,
  // not computed from the progress again, so the two cannot drift apart by a fraction of a point.
  return {bar.origin.x, bar.origin.y, CGRectGetMidX(progressBarKnobRectForProgress(progress)) - bar.origin.x,
          bar.size.height};
}

CGRect LXReaderControlCenter::progressBarKnobTouchTarget() const {
  // The null rectangle contains no point, so before the first layout no touch counts as being on
  // the knob.
  if (!progressBarKnobLayer_) return CGRectNull;
  CGRect knob = progressBarKnobLayer_->frame();
  // The missing size is split between the two sides: (44 - 30) / 2 = 7, which makes a target of 44
  // by 44. The inset is negated below to grow the rectangle.
  const double dx = knob.size.width < kMinimumTouchTarget ? std::ceil((kMinimumTouchTarget - knob.size.width) / 2) : 0;
  const double dy = knob.size.height < kMinimumTouchTarget ? std::ceil((kMinimumTouchTarget - knob.size.height) / 2) : 0;
  return CGRectInset(knob, -dx, -dy);
}

// The one place where progress_ becomes visible. It uses the bar's frame and all three layers
// without checks, so they must exist and the bar must have been placed.
void LXReaderControlCenter::applyProgressToBar() {
  withoutActions([&] {
    progressBarSelectedBackgroundLayer_->setFrame(progressBarSelectedBackgroundRectForProgress(progress_));
    progressBarKnobLayer_->setFrame(progressBarKnobRectForProgress(progress_));
    progressBarKnobLayer_->setProgress(progress_, *progressFormatter());
  });
}

void LXReaderControlCenter::layoutProgressBar() {
  if (!progressBarBackgroundLayer_) {
    progressBarBackgroundLayer_ = CALayer::layer();
    progressBarSelectedBackgroundLayer_ = CALayer::layer();
    progressBarKnobLayer_ = LXReaderProgressBarKnobLayer::layer();
    // The order of adding is the drawing order: bar, filled part, knob. All three come after the
    // toolbar's background and buttons, so the knob is drawn over the buttons where it reaches
    // into the toolbar.
    toolbarContainer_->layer()->addSublayer(progressBarBackgroundLayer_);
    toolbarContainer_->layer()->insertSublayerAbove(progressBarSelectedBackgroundLayer_, progressBarBackgroundLayer_.get());
    toolbarContainer_->layer()->addSublayer(progressBarKnobLayer_);
  }
  progressBarKnobLayer_->setFontDescriptor(progressBarKnobFontDescriptor_);
  progressBarKnobLayer_->setFontSize(kKnobFontSize);
  const CGRect k = toolbarBackgroundLayer_->frame();
  const double scale = UIScreen::mainScreen()->scale();
  withoutActions([&] {
    progressBarBackgroundLayer_->setContentsScale(scale);
    progressBarSelectedBackgroundLayer_->setContentsScale(scale);
    progressBarKnobLayer_->setContentsScale(scale);
    // The bar sits directly on the toolbar, at y 28 to 35 of the band. The knob's offset, (7 - 30)
    // / 2 = -11.5, rounds to -12 and puts it at 16 to 46, so it overlaps the toolbar by 11 points.
    progressBarBackgroundLayer_->setFrame({k.origin.x, k.origin.y - kProgressBarHeight, k.size.width, kProgressBarHeight});
    progressBarBackgroundLayer_->setBackgroundColor(cgColor(progressBarBackgroundColor()));
    progressBarSelectedBackgroundLayer_->setBackgroundColor(cgColor(progressBarSelectedBackgroundColor()));
    progressBarKnobLayer_->setBackgroundColor(cgColor(progressBarKnobColor()));
    // Has to follow the bar's new frame, from which the knob and the filled part are computed.
    // This is also what moves the knob after a rotation or another change of width.
    applyProgressToBar();
  });
}

// --- Touches -------------------------------------------------------------------------

UIView* LXReaderControlCenter::hitTest(CGPoint point, UIEvent* event) {
  // Tested here because the knob check below returns this view without asking the base class,
  // which would otherwise refuse a hidden or transparent view.
  if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
  if (progressBarKnobLayer_) {
    // Checked before the subviews because the enlarged target reaches down over the toolbar
    // buttons, and there the knob wins. The layers' frames are in the bottom band's coordinates,
    // hence the conversion.
    const CGPoint local = toolbarContainer_->convertPointFromView(point, this);
    // The bar takes its touches, so a miss beside the knob does not turn the page.
    if (CGRectContainsPoint(progressBarKnobTouchTarget(), local) ||
        CGRectContainsPoint(progressBarBackgroundLayer_->frame(), local)) {
      return this;
    }
  }
  UIView* hit = UIView::hitTest(point, event);
  // Touches on no control pass through to the page beneath.
  return hit == this ? nullptr : hit;
}

bool LXReaderControlCenter::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  if (&recognizer != panGestureRecognizer_.get()) return true;
  // The pan starts only on the knob's target. A touch elsewhere on the bar is taken by hitTest but
  // moves nothing, so tapping the bar does not jump to that place. Other recognizers are not
  // restricted.
  return CGRectContainsPoint(progressBarKnobTouchTarget(), touch.locationInView(toolbarContainer_.get()));
}

void LXReaderControlCenter::handlePanGestureRecognizer(UIGestureRecognizer& recognizer) {
  if (!toolbarEnabled_ || !progressBarKnobLayer_) return;
  const CGPoint touch = recognizer.locationInView(toolbarContainer_.get());
  switch (recognizer.state()) {
    case UIGestureRecognizerStateBegan: {
      if (flags_.willBeginDraggingProgressBarKnob) {
        // Runs before the sliding band is shown, so the delegate can prepare its page and chapter
        // data before a new band asks for the counts.
        if (auto delegate = this->delegate()) delegate->controlCenterWillBeginDraggingProgressBarKnob(*this);
      }
      const CGRect knob = progressBarKnobLayer_->frame();
      // Remembers where on the knob the finger landed, so the knob does not jump to centre itself
      // under it. A touch at 165 on a knob centred at 160 gives 5, and moving the finger to 200
      // then puts the centre at 195.
      progressBarKnobDraggingOffset_ = {touch.x - CGRectGetMidX(knob), touch.y - CGRectGetMidY(knob)};
      setShowsProgressSlidingHUD(true, true);
      break;
    }
    case UIGestureRecognizerStateChanged: {
      if (progressSlidingHUD_) {
        // The height above the band's top at which the knob's centre would be if it followed the
        // finger; the knob itself moves only sideways. With an offset of 2, a touch at y -28 gives
        // 30 and switches to chapters, and one at -27 gives 29 and stays with pages. Moving back
        // down returns to pages within the same drag.
        const double pulled = progressBarKnobDraggingOffset_.y - touch.y;
        const LXReaderProgressSlidingGranularity wanted = pulled >= kChapterPullDistance
                                                              ? LXReaderProgressSlidingGranularityChapter
                                                              : LXReaderProgressSlidingGranularityPage;
        if (progressSlidingHUD_->granularity() != wanted) {
          progressSlidingHUD_->setGranularity(wanted, true);
          // Refreshes the band at once, since a purely vertical movement changes no position and
          // would leave the text of the other granularity in place.
          updateProgressSlidingHUD();
        }
      }
      if (updateProgressWithPositionX(touch.x - progressBarKnobDraggingOffset_.x) && flags_.didDragProgressBarKnob) {
        if (auto delegate = this->delegate()) delegate->controlCenterDidDragProgressBarKnob(*this);
      }
      break;
    }
    case UIGestureRecognizerStateEnded:
      if (flags_.didEndDraggingProgressBarKnob) {
        // Called before the band is dismissed, so the delegate can still read
        // indexForCurrentChapter if the drag ended in chapter mode.
        if (auto delegate = this->delegate()) delegate->controlCenterDidEndDraggingProgressBarKnob(*this);
      }
      progressBarKnobDraggingOffset_ = {};
      setShowsProgressSlidingHUD(false, true);
      break;
    case UIGestureRecognizerStateCancelled:
      // A cancelled drag does not call the end callback, and progress_ keeps the last value
      // reached.
      setShowsProgressSlidingHUD(false, true);
      break;
    default:
      break;
  }
}

// Takes the wanted centre of the knob in the bottom band's coordinates and returns whether
// anything moved, which decides whether the delegate hears of it.
bool LXReaderControlCenter::updateProgressWithPositionX(double x) {
  const CGRect bar = progressBarBackgroundLayer_->frame();
  const double lo = knobCentreTrackStart(bar);
  const double hi = knobCentreTrackEnd(bar);
  // A bar narrower than the knob leaves it no room to move.
  if (!(hi > lo)) return false;
  x = std::clamp(x, lo, hi);
  // Compares with where the knob is drawn, not with progress_, so dragging further past either end
  // of the bar reports no more changes.
  if (std::fabs(x - (CGRectGetMinX(progressBarKnobLayer_->frame()) + kKnobSize / 2)) < kEpsilon) return false;
  // On a bar from 0 to 320 a centre at 160 gives (160 - 15) / 290 = 0.5.
  changeValueForKey("progress", [&] { progress_ = static_cast<float>((x - lo) / (hi - lo)); });
  // Must come before the bar is updated: in chapter mode it moves progress_ to the start of the
  // chosen chapter, and the knob should be drawn there. Observers may thus see two changes of
  // "progress" for one movement.
  updateProgressSlidingHUD();
  applyProgressToBar();
  return true;
}

// --- The band of the drag ---------------------------------------------------------------

bool LXReaderControlCenter::showsProgressSlidingHUD() const {
  // The dismissal sets the alpha to 0 in its animation block, so this is false from the moment it
  // begins, even though the band object still exists. A new drag relies on that to get past the
  // first test of setShowsProgressSlidingHUD.
  return progressSlidingHUD_ && !progressSlidingHUD_->isHidden() && progressSlidingHUD_->alpha() >= kEpsilon;
}

void LXReaderControlCenter::setShowsProgressSlidingHUD(bool shows, bool animated) {
  if (shows == showsProgressSlidingHUD()) return;
  if (progressSlidingHUD_) {
    // A dismissal under way does not complete; the band is taken back.
    progressSlidingHUD_->layer()->removeAllAnimations();
  } else {
    progressSlidingHUD_ = LXReaderProgressSlidingHUD::create();
    if (auto delegate = this->delegate()) {
      // The counts and the unavailable chapters are read once per band. A band taken back during
      // its dismissal keeps the ones it has.
      progressSlidingHUD_->setNumberOfPages(delegate->numberOfProgressSlidablePagesInControlCenter(*this));
      progressSlidingHUD_->setNumberOfChapters(delegate->numberOfProgressSlidableChaptersInControlCenter(*this));
      progressSlidingHUD_->setIndexesOfUnavailableChapters(delegate->indexesOfUnavailableChaptersInControlCenter(*this));
    }
    progressSlidingHUD_->setAlpha(0);
    addSubview(progressSlidingHUD_);
  }
  const Ref<LXReaderProgressSlidingHUD> hud = progressSlidingHUD_;
  if (shows) {
    hud->setStyle(style_);
    // Fills in the page now on screen without touching progress_. It comes before the height is
    // asked for, so the band is measured with its new contents.
    updateProgressSlidingHUD(true);
  }
  const CGRect b = bounds();
  const CGRect shown{b.origin.x, CGRectGetMaxY(statusBarFrameInView(this)), b.size.width,
                     hud->intrinsicContentSize().height};
  // Shifted up by its own height: with a status bar of 20 and a band 60 high, shown is at y 20 and
  // hidden at y -40.
  const CGRect hidden = CGRectOffset(shown, 0, -shown.size.height);
  // Only a new band has an empty frame and has to start from the hidden place. One taken back
  // moves on from the frame it already has.
  if (CGRectIsEmpty(hud->frame())) hud->setFrame(hidden);
  // The blocks hold the band strongly and the control center weakly, so a running animation does
  // not keep the whole view alive.
  Weak<LXReaderControlCenter> weakSelf = std::dynamic_pointer_cast<LXReaderControlCenter>(weak_from_this().lock());
  UIView::animateWithDuration(
      animated ? kFadeDuration : 0,
      [weakSelf, hud, shows, shown, hidden] {
        Ref<LXReaderControlCenter> self = weakSelf.lock();
        if (!self) return;
        hud->setFrame(shows ? shown : hidden);
        hud->setAlpha(shows ? 1 : 0);
        // The overlay buttons fade out as the band fades in, and come back as it goes.
        self->overlayButtonsContainer_->setAlpha(1 - hud->alpha());
      },
      [weakSelf, hud, shows](bool finished) {
        Ref<LXReaderControlCenter> self = weakSelf.lock();
        // A drag that began during the dismissal took the band back.
        if (!self || shows || !finished || self->progressSlidingHUD_ != hud || self->showsProgressSlidingHUD()) return;
        hud->removeFromSuperview();
        self->progressSlidingHUD_ = nullptr;
      });
}

// Asks the delegate for the index and title that fit either the page on screen or progress_.
// Without a band or a delegate it does nothing. In chapter mode, unless the page on screen is
// asked for, it also changes progress_, so the caller has to redraw the bar.
void LXReaderControlCenter::updateProgressSlidingHUD(bool usingCurrentPage) {
  const Ref<LXReaderProgressSlidingHUD> hud = progressSlidingHUD_;
  if (!hud) return;
  Ref<LXReaderControlCenterDelegate> delegate = this->delegate();
  if (!delegate) return;
  // NaN is the agreed signal to the delegate for "the page on screen", in place of a real
  // progress.
  const float onScreen = std::numeric_limits<float>::quiet_NaN();
  switch (hud->granularity()) {
    case LXReaderProgressSlidingGranularityChapter: {
      const uint64_t count = hud->numberOfChapters();
      if (count == 0) {
        // Nothing to slide through: no chapter, and the knob stays where it is.
        hud->setIndexForCurrentChapter(kNone, true);
      } else if (usingCurrentPage) {
        hud->setIndexForCurrentChapter(delegate->controlCenterIndexOfProgressSlidableChapterForPageWithProgress(*this, onScreen),
                                       true);
      } else {
        const uint64_t index =
            count >= 2 ? static_cast<uint64_t>(std::round(static_cast<float>(count - 1) * progress_)) : 0;
        hud->setIndexForCurrentChapter(index, true);
        // Uses the index read back from the band, not the local one, so progress and title follow
        // the chapter the band really holds. If the delegate answers NaN, clampedProgress leaves
        // the progress as it was.
        const float start = clampedProgress(
            delegate->controlCenterProgressForProgressSlidableChapterAtIndex(*this, hud->indexForCurrentChapter()),
            progress_);
        changeValueForKey("progress", [&] { progress_ = start; });
      }
      hud->setTitle(delegate->controlCenterTitleForProgressSlidableChapterAtIndex(*this, hud->indexForCurrentChapter()));
      break;
    }
    case LXReaderProgressSlidingGranularityPage: {
      // Page mode only reads progress_, so the knob can rest anywhere between two pages.
      const float progress = usingCurrentPage ? onScreen : progress_;
      hud->setIndexForCurrentPage(delegate->controlCenterIndexOfProgressSlidablePageForPageWithProgress(*this, progress));
      hud->setTitle(delegate->controlCenterTitleForPageWithProgress(*this, progress));
      break;
    }
    default:
      ZKFatal("Unrecognized progress sliding granularity %lu.", static_cast<unsigned long>(hud->granularity()));
  }
}

// --- Clicks -----------------------------------------------------------------------------

void LXReaderControlCenter::didClickDismissButton() {
  // The click handlers share this pattern: the cached flag says whether the delegate wants the
  // call, and the weak reference must still yield an object. Both tests are needed, because the
  // flags stay set after the delegate has gone.
  if (!flags_.didClickDismissButton) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickDismissButton(*this);
}

void LXReaderControlCenter::didClickInformationButton() {
  if (!flags_.didClickInformationButton) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickInformationButton(*this);
}

void LXReaderControlCenter::didClickPurchaseButton() {
  if (!flags_.didClickPurchaseButton) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickPurchaseButton(*this);
}

void LXReaderControlCenter::didClickRecommendButton(UIEvent* event) {
  // The button is passed on by reference, so it must exist as well, whatever led to the call.
  if (!flags_.didClickRecommendButton || !recommendButton_) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickRecommendButton(*this, *recommendButton_, event);
}

void LXReaderControlCenter::didClickTableOfContentsButton() {
  if (!flags_.didClickTableOfContentsButton) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickTableOfContentsButton(*this);
}

void LXReaderControlCenter::didClickCommentsButton() {
  if (!flags_.didClickCommentsButton) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickCommentsButton(*this);
}

void LXReaderControlCenter::didClickNotesButton() {
  if (!flags_.didClickNotesButton) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickNotesButton(*this);
}

void LXReaderControlCenter::didClickSettingsButton() {
  if (!flags_.didClickSettingsButton) return;
  if (auto delegate = this->delegate()) delegate->controlCenterDidClickSettingsButton(*this);
}
