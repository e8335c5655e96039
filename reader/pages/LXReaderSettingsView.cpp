/*
 * Keeps the panel's child controls in step with its style, content size and enabled flags. A tap
 * on a choice button goes through an inform-delegate method, which wraps the plain setter in a
 * will- and a did-message; the setters alone send none. Slider drags arrive as delegate calls and
 * are passed on. Layout starts with the slider, places the buttons from its frame and collects the
 * separator positions that drawRect paints later.
 */
#include "reader/pages/LXReaderSettingsView.h"

#include <cmath>

#include "platform/uikit/CATransaction.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "reader/pages/LXReaderUnrecognizedStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

Ref<UIColor> rgb(double r, double g, double b, double a = 1) {
  return UIColor::colorWithRed(r / 255, g / 255, b / 255, a);
}

const char* const kDisallowanceKey =
    "The background color of gallery is specified by the author, Lumevo is not permitted to change this.";

double alphaFor(bool enabled) { return enabled ? 1.0 : 0.5; }

}  // namespace

// Two steps are needed because finishInit hands out shared references to the view, and none exists
// until make_shared has returned. A view built through the constructor alone has no button actions
// and no link from its slider.
Ref<LXReaderSettingsView> LXReaderSettingsView::create(CGRect frame) {
  auto view = std::make_shared<LXReaderSettingsView>(frame);
  view->finishInit();
  return view;
}

// The first badges go to Light and Small, the field defaults. The state is applied piece by piece
// because setStyle and setFontSize return early for the value already stored.
LXReaderSettingsView::LXReaderSettingsView(CGRect frame)
    : LXReaderSettingsViewInterface(frame),
      shadowLayer_(std::make_shared<CALayer>()),
      brightnessSlider_(LXReaderBrightnessSlider::create()),
      lightStyleSelectorButton_(LXReaderStyleSelectorButton::create(CGRectZero, 0)),
      darkStyleSelectorButton_(LXReaderStyleSelectorButton::create(CGRectZero, 1)),
      smallFontSizeSelectorButton_(LXReaderFontSizeSelectorButton::create(CGRectZero, 0)),
      mediumFontSizeSelectorButton_(LXReaderFontSizeSelectorButton::create(CGRectZero, 1)),
      largeFontSizeSelectorButton_(LXReaderFontSizeSelectorButton::create(CGRectZero, 2)),
      extraLargeFontSizeSelectorButton_(LXReaderFontSizeSelectorButton::create(CGRectZero, 3)) {
  setOpaque(false);
  // The shadow lies above the panel's top edge, outside its bounds, and clipping would cut it off.
  setClipsToBounds(false);
  setContentMode(UIViewContentModeRedraw);
  setBackgroundColor(backgroundColorForStyle());
  shadowLayer_->setShadowColor(shadowColor()->CGColor());
  shadowLayer_->setShadowOpacity(1);
  shadowLayer_->setShadowOffset(CGSizeMake(0, -3));
  shadowLayer_->setShadowRadius(2);
  shadowLayer_->setShouldRasterize(true);
  // Below every subview.
  layer()->insertSublayerAtIndex(shadowLayer_, 0);
  brightnessSlider_->setStyle(style_);
  addSubview(brightnessSlider_);
  for (const auto& button : {lightStyleSelectorButton_, darkStyleSelectorButton_}) {
    button->setShowsSelectionIndicator(button->style() == style_);
    addSubview(button);
  }
  updateStyleButtonsEnabling();
  for (const auto& button : fontSizeSelectorButtons()) {
    button->setShowsSelectionIndicator(button->style() == fontSize_);
    button->setAlternateForegroundColor(alternateForegroundColor());
    addSubview(button);
  }
  updateFontSizeButtonsEnabling();
}

void LXReaderSettingsView::finishInit() {
  brightnessSlider_->setDelegate(std::static_pointer_cast<LXReaderSliderDelegate>(selfAs<LXReaderSettingsView>()));
  const Ref<UIResponder> self = selfAs<UIResponder>();
  // Wraps a function on the settings view as a button action. The cast is needed because actions
  // receive their target as a plain UIResponder; a receiver of another type is ignored.
  auto on = [](auto member) {
    return [member](UIResponder& receiver, NSObject*, UIEvent*) {
      if (auto* view = dynamic_cast<LXReaderSettingsView*>(&receiver)) member(*view);
    };
  };
  lightStyleSelectorButton_->addTarget(self, "_didClickLightStyleSelectorButton:",
                                       on([](LXReaderSettingsView& v) { v.setStyleAndInformDelegate(0); }));
  darkStyleSelectorButton_->addTarget(self, "_didClickDarkStyleSelectorButton:",
                                      on([](LXReaderSettingsView& v) { v.setStyleAndInformDelegate(1); }));
  smallFontSizeSelectorButton_->addTarget(self, "_didClickSmallFontSizeSelectorButton:",
                                          on([](LXReaderSettingsView& v) { v.setFontSizeAndInformDelegate(0); }));
  mediumFontSizeSelectorButton_->addTarget(self, "_didClickMediumFontSizeSelectorButton:",
                                           on([](LXReaderSettingsView& v) { v.setFontSizeAndInformDelegate(1); }));
  largeFontSizeSelectorButton_->addTarget(self, "_didClickLargeFontSizeSelectorButton:",
                                          on([](LXReaderSettingsView& v) { v.setFontSizeAndInformDelegate(2); }));
  extraLargeFontSizeSelectorButton_->addTarget(self, "_didClickExtraLargeFontSizeSelectorButton:",
                                               on([](LXReaderSettingsView& v) { v.setFontSizeAndInformDelegate(3); }));
}

// The heights are the layout constants summed: slider 53, offset 70 and four rows of 45 give 303;
// with the note the offset is 98, which gives 331. Changing a constant in the header means
// changing these numbers too.
double LXReaderSettingsView::preferredHeightForBounds(CGRect, bool allowsStyleSelection) {
  return allowsStyleSelection ? 303 : 331;
}

std::vector<Ref<LXReaderFontSizeSelectorButton>> LXReaderSettingsView::fontSizeSelectorButtons() const {
  return {smallFontSizeSelectorButton_, mediumFontSizeSelectorButton_, largeFontSizeSelectorButton_,
          extraLargeFontSizeSelectorButton_};
}

// --- Colours ----------------------------------------------------------------------

Ref<UIColor> LXReaderSettingsView::backgroundColorForStyle() const {
  if (style_ == 0) return zk_whiteColor()->colorWithAlphaComponent(0.95);
  if (style_ == 1) return lx_readerChromeDarkBackgroundColor()->colorWithAlphaComponent(0.95);
  // Does not return, so no colour follows it; the other colour methods that branch on the style
  // end the same way.
  lx_readerUnrecognizedStyle(style_);
}

Ref<UIColor> LXReaderSettingsView::shadowColor() const {
  if (style_ == 0) return UIColor::colorWithRed(0.4, 0.4, 0.4, 0.2);
  if (style_ == 1) return UIColor::colorWithRed(0, 0, 0, 0.2);
  lx_readerUnrecognizedStyle(style_);
}

Ref<UIColor> LXReaderSettingsView::styleSelectorDisallowanceLabelTextColor() const {
  if (style_ == 0) return zk_grayColor();
  if (style_ == 1) return lx_readerChromeDarkSecondaryColor();
  lx_readerUnrecognizedStyle(style_);
}

Ref<UIColor> LXReaderSettingsView::alternateForegroundColor() const { return styleSelectorDisallowanceLabelTextColor(); }

std::pair<Ref<UIColor>, Ref<UIColor>> LXReaderSettingsView::separatorColors() const {
  if (style_ == 0) return {zk_lightGrayColor()->colorWithAlphaComponent(0.8), zk_whiteColor()->colorWithAlphaComponent(0.8)};
  if (style_ == 1) return {rgb(23, 23, 23, 0.8), lx_readerChromeDarkBackgroundColor()->colorWithAlphaComponent(0.8)};
  lx_readerUnrecognizedStyle(style_);
}

// --- Settings ---------------------------------------------------------------------

void LXReaderSettingsView::setStyle(uint64_t style) {
  requireMainThread("LXReaderSettingsView::setStyle");
  if (style == style_) return;
  // The range is checked before anything is stored, so the colour methods called below never meet
  // an unknown style.
  if (style > 1) lx_readerUnrecognizedStyle(style);
  style_ = style;
  setBackgroundColor(backgroundColorForStyle());
  // The shadow layer stands alone and is not a view's own layer, so a colour change would fade in
  // by default. With actions off it changes at once.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  shadowLayer_->setShadowColor(shadowColor()->CGColor());
  CATransaction::commit();
  brightnessSlider_->setStyle(style);
  lightStyleSelectorButton_->setShowsSelectionIndicator(style == 0);
  darkStyleSelectorButton_->setShowsSelectionIndicator(style == 1);
  if (styleSelectorDisallowanceLabel_) styleSelectorDisallowanceLabel_->setTextColor(styleSelectorDisallowanceLabelTextColor());
  for (const auto& button : fontSizeSelectorButtons()) button->setAlternateForegroundColor(alternateForegroundColor());
  setNeedsDisplay();
}

void LXReaderSettingsView::setFontSize(uint64_t fontSize) {
  requireMainThread("LXReaderSettingsView::setFontSize");
  if (fontSize == fontSize_) return;
  fontSize_ = fontSize;
  for (const auto& button : fontSizeSelectorButtons()) button->setShowsSelectionIndicator(button->style() == fontSize);
}

// The pills need both flags. With allowsStyleSelection_ false, setButtonsEnabled(true) enables the
// font size rows but leaves the pills disabled at alpha 0.5.
void LXReaderSettingsView::updateStyleButtonsEnabling() {
  const bool enabled = allowsStyleSelection_ && buttonsEnabled_;
  for (const auto& button : {lightStyleSelectorButton_, darkStyleSelectorButton_}) {
    button->setEnabled(enabled);
    button->setAlpha(alphaFor(enabled));
  }
}

void LXReaderSettingsView::updateFontSizeButtonsEnabling() {
  for (const auto& button : fontSizeSelectorButtons()) {
    button->setEnabled(buttonsEnabled_);
    button->setAlpha(alphaFor(buttonsEnabled_));
  }
}

void LXReaderSettingsView::setAllowsStyleSelection(bool allows) {
  if (allows == allowsStyleSelection_) return;
  allowsStyleSelection_ = allows;
  // The pills change at once, while the note and the 28-point shift of the rows below wait for the
  // layout pass requested next.
  updateStyleButtonsEnabling();
  setNeedsLayout();
}

void LXReaderSettingsView::setButtonsEnabled(bool enabled) {
  if (enabled == buttonsEnabled_) return;
  buttonsEnabled_ = enabled;
  updateStyleButtonsEnabling();
  updateFontSizeButtonsEnabling();
  setNeedsLayout();
}

// The early return keeps a tap on the selected pill from sending any message. During the
// will-message style() still gives the old value, and during the did-message the new one.
void LXReaderSettingsView::setStyleAndInformDelegate(uint64_t style) {
  if (style == style_) return;
  // One reference serves both messages: it keeps the delegate alive across the change, and the
  // same object gets the did-message even if the view's delegate is replaced in between.
  Ref<LXReaderSettingsViewDelegate> delegate = this->delegate();
  if (delegate) delegate->settingsViewWillChangeStyle(*this);
  setStyle(style);
  if (delegate) delegate->settingsViewDidChangeStyle(*this);
}

void LXReaderSettingsView::setFontSizeAndInformDelegate(uint64_t fontSize) {
  if (fontSize == fontSize_) return;
  Ref<LXReaderSettingsViewDelegate> delegate = this->delegate();
  if (delegate) delegate->settingsViewWillChangeFontSize(*this);
  setFontSize(fontSize);
  if (delegate) delegate->settingsViewDidChangeFontSize(*this);
}

// --- Brightness -------------------------------------------------------------------

void LXReaderSettingsView::sliderWillBeginDragging(LXReaderSlider&) {
  if (auto delegate = this->delegate()) delegate->settingsViewWillBeginDraggingBrightnessKnob(*this);
}

void LXReaderSettingsView::sliderDidEndDragging(LXReaderSlider&) {
  if (auto delegate = this->delegate()) delegate->settingsViewDidEndDraggingBrightnessKnob(*this);
}

void LXReaderSettingsView::sliderDidDrag(LXReaderSlider&) {
  if (auto delegate = this->delegate()) delegate->settingsViewDidDragBrightnessKnob(*this);
}

Value LXReaderSettingsView::valueForKey(const std::string& key) const {
  if (key == "brightness") return Value(static_cast<double>(brightness()));
  if (key == "style") return Value(style_);
  if (key == "fontSize") return Value(fontSize_);
  return UIView::valueForKey(key);
}

Ref<NSObject> LXReaderSettingsView::objectValueForKey(const std::string& key) const {
  // Gives the key path "_brightnessSlider.value" its first step; without it the dependency
  // declared below could not be followed.
  if (key == "_brightnessSlider") return brightnessSlider_;
  return UIView::objectValueForKey(key);
}

std::vector<std::string> LXReaderSettingsView::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  // The panel stores no brightness of its own. Declaring this dependency lets an observer of
  // "brightness" hear of changes the slider makes to its "value", both from setValue and from a
  // drag.
  if (key == "brightness") return {"_brightnessSlider.value"};
  return UIView::keyPathsForValuesAffectingValueForKey(key);
}

// --- Wild taps --------------------------------------------------------------------

void LXReaderSettingsView::willMoveToSuperview(UIView* newSuperview) {
  UIView::willMoveToSuperview(newSuperview);
  // The control belongs with the panel: it leaves the old superview with it.
  if (newSuperview == superview().get()) return;
  // The superview owns the control and this reference is weak, so the control may already be gone.
  if (Ref<UIControl> control = wildTapControl_.lock()) control->removeFromSuperview();
  wildTapControl_.reset();
}

void LXReaderSettingsView::didMoveToSuperview() {
  UIView::didMoveToSuperview();
  Ref<UIView> superview = this->superview();
  // Without a superview there is nothing to cover, and a control kept through a move within the
  // same superview is used again, so there is at most one.
  if (!superview || wildTapControl_.lock()) return;
  Ref<UIControl> control = UIControl::create(superview->bounds());
  control->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  control->addTarget(selfAs<UIResponder>(), "_didClickWildTapControl:forEvent:", UIControlEventTouchUpInside,
                     [](UIResponder& receiver, NSObject*, UIEvent* event) {
                       if (auto* view = dynamic_cast<LXReaderSettingsView*>(&receiver)) view->didClickWildTapControl(event);
                     });
  // Directly below the panel, the control gets the taps that miss the panel, while the panel's own
  // buttons still come first.
  superview->insertSubviewBelowSubview(control, this);
  wildTapControl_ = control;
}

void LXReaderSettingsView::didClickWildTapControl(UIEvent* event) {
  Ref<LXReaderSettingsViewDelegate> delegate = this->delegate();
  if (!delegate || !event || event->allTouches().empty()) return;
  const Ref<UITouch>& touch = event->allTouches().front();
  UIView* view = touch->view();
  delegate->settingsViewDidRecognizeWildTapAtPoint(*this, touch->locationInView(view), view);
}

// --- Layout and drawing -------------------------------------------------------------

void LXReaderSettingsView::layoutSubviews() {
  UIView::layoutSubviews();
  // Both the slider and the row layout append to this list, so without the clearing each pass
  // would add another set of lines.
  horizontalSeparatorYOrdinates_.clear();
  layoutShadowLayer();
  // The slider comes first because the two methods after it read its frame.
  layoutBrightnessSlider();
  layoutStyleSelectors();
  layoutFontSizeSelectors();
  // The separators drawn follow the positions just collected.
  setNeedsDisplay();
}

void LXReaderSettingsView::layoutShadowLayer() {
  const CGRect bounds = this->bounds();
  const double scale = UIScreen::mainScreen()->scale();
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  shadowLayer_->setFrame(bounds);
  shadowLayer_->setContentsScale(scale);
  shadowLayer_->setRasterizationScale(scale);
  CGPath shadow;
  shadow.addRect(shadowLayer_->bounds());
  shadowLayer_->setShadowPath(shadow);
  // Only the shadow above the top edge shows: the translucent panel itself is
  // never darkened.
  if (!shadowMaskLayer_) {
    shadowMaskLayer_ = std::make_shared<CAShapeLayer>();
    shadowLayer_->setMask(shadowMaskLayer_);
  }
  shadowMaskLayer_->setFrame(bounds);
  shadowMaskLayer_->setContentsScale(scale);
  CGPath above;
  CGRect moved = shadowLayer_->bounds();
  // Moves the visible area up by one full height: a panel of 320 by 303 gets a mask from y -303 to
  // 0, which lets the upward shadow through and hides the rest.
  moved.origin.y -= moved.size.height;
  above.addRect(moved);
  shadowMaskLayer_->setPath(above);
  CATransaction::commit();
}

void LXReaderSettingsView::layoutBrightnessSlider() {
  const CGRect bounds = this->bounds();
  brightnessSlider_->setFrame(
      CGRectMake(bounds.origin.x + kInset, bounds.origin.y, bounds.size.width - 2 * kInset, kSliderHeight));
  horizontalSeparatorYOrdinates_.push_back(CGRectGetMaxY(brightnessSlider_->frame()));
}

void LXReaderSettingsView::layoutStyleSelectors() {
  const CGRect bounds = this->bounds();
  // 32 is the two insets of 13 plus the gap of 6. At a width of 320 each pill is 144 wide: Light
  // runs from 13 to 157, Dark from 163 to 307.
  const double width = std::round((bounds.size.width - 32) * 0.5);
  const double y = CGRectGetMaxY(brightnessSlider_->frame()) + kStyleButtonSpacing;
  lightStyleSelectorButton_->setFrame(CGRectMake(bounds.origin.x + kInset, y, width, kStyleButtonHeight));
  darkStyleSelectorButton_->setFrame(
      CGRectMake(bounds.origin.x + kInset + width + kStyleButtonGap, y, width, kStyleButtonHeight));
  if (allowsStyleSelection_) {
    if (styleSelectorDisallowanceLabel_) styleSelectorDisallowanceLabel_->removeFromSuperview();
    styleSelectorDisallowanceLabel_ = nullptr;
    return;
  }
  if (!styleSelectorDisallowanceLabel_) {
    styleSelectorDisallowanceLabel_ = UILabel::create();
    styleSelectorDisallowanceLabel_->setText(lx_readerLocalizedString(kDisallowanceKey));
    styleSelectorDisallowanceLabel_->setFont(LXReaderStylePresets::sharedPresets().UIFontWithTraitName(
        "ui-default", 13, LXReaderStyleFontSymbolicTraitRegular));
    styleSelectorDisallowanceLabel_->setTextColor(styleSelectorDisallowanceLabelTextColor());
    styleSelectorDisallowanceLabel_->setTextAlignment(NSTextAlignmentCenter);
    styleSelectorDisallowanceLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
    addSubview(styleSelectorDisallowanceLabel_);
  }
  const CGRect light = lightStyleSelectorButton_->frame();
  const CGRect dark = darkStyleSelectorButton_->frame();
  // The note runs from the left edge of Light to the right edge of Dark. In a panel starting at 0
  // its y is 53 + 15 + 40 + 15 = 123.
  styleSelectorDisallowanceLabel_->setFrame(CGRectMake(light.origin.x, CGRectGetMaxY(light) + kStyleButtonSpacing,
                                                       CGRectGetMaxX(dark) - light.origin.x, kNoteHeight));
}

void LXReaderSettingsView::layoutFontSizeSelectors() {
  const CGRect bounds = this->bounds();
  // The offsets count from the slider's lower edge: 15 + 40 + 15 is 70 for the pills and their
  // spacing, and the note adds 13 + 15 for 98. The rows start at y 123 or 151.
  double y = CGRectGetMaxY(brightnessSlider_->frame()) +
             (allowsStyleSelection_ ? kFontSizeButtonsOffset : kFontSizeButtonsOffsetBelowNote);
  for (const auto& button : fontSizeSelectorButtons()) {
    button->setFrame(CGRectMake(bounds.origin.x + kInset, y, bounds.size.width - 2 * kInset, kFontSizeButtonHeight));
    // Each row puts a line at its top edge, so with style selection the list ends up as 53, 123,
    // 168, 213, 258; the last row has no line below it.
    horizontalSeparatorYOrdinates_.push_back(y);
    y += kFontSizeButtonHeight;
  }
}

void LXReaderSettingsView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const auto [first, second] = separatorColors();
  // One device pixel in points: 0.5 at scale 2. A separator at y 53 then fills 53 to 53.5 in the
  // first colour and 53.5 to 54 in the second.
  const double hairline = 1 / UIScreen::mainScreen()->scale();
  const CGRect bounds = this->bounds();
  for (double y : horizontalSeparatorYOrdinates_) {
    context->setFillColor(first->CGColor());
    context->fillRect(CGRectMake(bounds.origin.x, y, bounds.size.width, hairline));
    context->setFillColor(second->CGColor());
    context->fillRect(CGRectMake(bounds.origin.x, y + hairline, bounds.size.width, hairline));
  }
}
