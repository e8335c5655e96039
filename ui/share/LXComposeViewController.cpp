/*
 * Runs a compose sheet: a text view under a translucent title bar, with an optional header,
 * accessory view and length counter, and a submit button that is enabled only while the text may
 * be sent. Each edit reaches the sheet through the text view's delegate call, which updates the
 * counter first and the button second, because the button's test reads the length stored in the
 * counter. Text, placeholder and maximum live in the subviews, so their setters load the view, and
 * the sheet's own keys are observed through key paths into those subviews. While lx_post waits for
 * its reply, a flag keeps both a second post and the submit button blocked.
 */
#include "ui/share/LXComposeViewController.h"

#include <algorithm>
#include <cmath>

#include "foundation/ZKStringComponents.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "app/LXAppContext.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKLayoutGuide.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

namespace {

constexpr double kComposeTitleBarHeight = 44;
constexpr double kComposeCaretWidth = 2;
constexpr double kComposeButtonTitleInset = 5;
// Counted in user-perceived characters, unlike the title limit below, which counts UTF-16 units.
constexpr uint64_t kComposeDefaultMaximumLength = 140;
constexpr size_t kComposeTitleUnitsKept = 15;

Ref<LXLayoutConstants> lx_composeConstants() { return LXLayoutConstants::constantsForProfile(DeviceProfile::current()); }

// The value is on a scale of 0 to 255 and alpha on one of 0 to 1: 102 gives 102 / 255 = 0.4 in
// each channel.
Ref<UIColor> lx_composeGray(double value, double alpha = 1) {
  return UIColor::colorWithRed(value / 255, value / 255, value / 255, alpha);
}

Ref<UIColor> lx_composeDarkFieldColor(double alpha = 1) {
  return UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, alpha);
}

}  // namespace

// Titles of up to 15 UTF-16 units come back unchanged. A longer one is cut and gets an ellipsis on
// top of the limit, so 20 plain letters become 15 letters and "…", 16 units in all.
std::string lx_shortenedWorksTitle(const std::string& title) {
  const std::u16string units = utf8ToUtf16Lossy(title);
  if (units.size() <= kComposeTitleUnitsKept) return title;
  // Whole user-perceived characters only, so a pair or a cluster is never cut.
  std::string kept;
  size_t length = 0;
  // Only the first 60 units (4 * 15) are split into characters, so a very long title is not walked
  // to its end. The range is also capped at the title's own length: for 40 units it covers 40.
  const NSRange head{0, std::min<uint64_t>(units.size(), 4 * kComposeTitleUnitsKept)};
  for (const std::string& character : zk_composedCharacterSequences(title, head)) {
    const size_t characterUnits = utf8ToUtf16Lossy(character).size();
    // With 14 letters followed by an emoji of 2 units, 14 + 2 = 16 is over 15, so the letters
    // alone are kept. Stopping, instead of skipping the wide character, keeps the result a true
    // beginning of the title. A first character wider than 15 units leaves just the ellipsis.
    if (length + characterUnits > kComposeTitleUnitsKept) break;
    length += characterUnits;
    kept += character;
  }
  return kept + "…";
}

// --- Text view

Ref<_LXComposeViewController_TextView> _LXComposeViewController_TextView::create(CGRect frame) {
  return std::make_shared<_LXComposeViewController_TextView>(frame);
}

_LXComposeViewController_TextView::_LXComposeViewController_TextView(CGRect frame) : UITextView(frame) {
  const Ref<LXLayoutConstants> constants = lx_composeConstants();
  const double inset = constants->pageInset();
  // Set before the placeholder is made, because the label copies the font from here once, at
  // construction.
  setFont(zk_systemFontOfSize(constants->textSize()));
  setTextContainerInset({inset, inset, inset, inset});
  placeholderLabel_ = UILabel::create();
  placeholderLabel_->setFont(font());
  placeholderLabel_->setTextAlignment(textAlignment());
  placeholderLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  // Zero lifts the line limit, so a long placeholder wraps; layoutSubviews then caps its height at
  // the room inside the insets.
  placeholderLabel_->setNumberOfLines(0);
  addSubview(placeholderLabel_);
}

void _LXComposeViewController_TextView::layoutSubviews() {
  UITextView::layoutSubviews();
  // Placed in the content's own coordinates: the placeholder scrolls with the text.
  const UIEdgeInsets inset = textContainerInset();
  // The lower bound of 0 covers a view smaller than its insets, such as one with an empty frame
  // before its first layout. With a width of 320 and insets of 15 at both sides the label gets
  // 290.
  const double width = std::max(0.0, bounds().size.width - inset.left - inset.right);
  const double height = std::max(0.0, bounds().size.height - inset.top - inset.bottom);
  const CGSize fits = placeholderLabel_->sizeThatFits({width, height});
  // The fitted height is rounded up so that the last line is not clipped: 33.4 becomes 34, unless
  // the room available is smaller.
  placeholderLabel_->setFrame({inset.left, inset.top, width, std::min(height, std::ceil(fits.height))});
}

std::string _LXComposeViewController_TextView::placeholderText() const { return placeholderLabel_->text(); }

// Announced as a key-value change because the sheet's own placeholderText is observed through this
// key.
void _LXComposeViewController_TextView::setPlaceholderText(const std::string& text) {
  changeValueForKey("placeholderText", [&] { placeholderLabel_->setText(text); });
}

// The placeholder is looked at again only after the base setter has run, since hasText() must see
// the new text.
void _LXComposeViewController_TextView::setText(const std::string& text) {
  changeValueForKey("text", [&] { UITextView::setText(text); });
  hideOrUnhidePlaceholderLabelAccordingly();
}

void _LXComposeViewController_TextView::didChangeText() {
  // Typing changes "text" as much as setting it does.
  willChangeValueForKey("text");
  // Nothing changes between the two calls; the pair exists to tell observers, among them those of
  // the sheet's "message". The placeholder is brought up to date before the base method runs.
  didChangeValueForKey("text");
  hideOrUnhidePlaceholderLabelAccordingly();
  UITextView::didChangeText();
}

void _LXComposeViewController_TextView::hideOrUnhidePlaceholderLabelAccordingly() {
  placeholderLabel_->setHidden(hasText());
}

// Keeps the centre of the platform's caret but gives it a fixed width and a height chosen by
// device class. A caret at (10, 8) of size 2 by 24 has its centre at (11, 20); at height 20 the
// result is (10, 10) of size 2 by 20. Rounding puts the origin on whole points.
CGRect _LXComposeViewController_TextView::caretRectAroundPlatformCaret(CGRect r) {
  const double height = zk_deviceClassValue(20, 22);
  return CGRectMake(std::round(CGRectGetMidX(r) - kComposeCaretWidth / 2), std::round(CGRectGetMidY(r) - height / 2),
                    kComposeCaretWidth, height);
}

CGRect _LXComposeViewController_TextView::caretRectForPosition(uint64_t position) const {
  return caretRectAroundPlatformCaret(UITextView::caretRectForPosition(position));
}

void _LXComposeViewController_TextView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  // The tint colours the caret and the selection and is the same in both themes; the other colours
  // depend on the theme.
  setTintColor(zk_greenColor());
  setBackgroundColor(dark ? lx_composeDarkFieldColor() : zk_whiteColor());
  setTextColor(dark ? lx_composeGray(149) : zk_blackColor());
  placeholderLabel_->setTextColor(dark ? lx_composeGray(102) : zk_grayColor());
}

// Lookup by key is what a path such as "_textView.text" walks through: the sheet hands out the
// text view by its key, and the text view then answers "text" here.
Value _LXComposeViewController_TextView::valueForKey(const std::string& key) const {
  if (key == "text") return Value(text());
  if (key == "placeholderText") return Value(placeholderText());
  return UITextView::valueForKey(key);
}

Ref<NSObject> _LXComposeViewController_TextView::objectValueForKey(const std::string& key) const {
  if (key == "_placeholderLabel") return placeholderLabel_;
  return UITextView::objectValueForKey(key);
}

std::vector<std::string> _LXComposeViewController_TextView::keyPathsForValuesAffectingValueForKey(
    const std::string& key) const {
  return UITextView::keyPathsForValuesAffectingValueForKey(key);
}

// --- Counter

Ref<_LXComposeViewController_MessageLengthCounterLabel> _LXComposeViewController_MessageLengthCounterLabel::create(
    CGRect frame) {
  auto view = std::make_shared<_LXComposeViewController_MessageLengthCounterLabel>(frame);
  const double inset = lx_composeConstants()->pageInset();
  UILabel& label = *view->label_;
  // The label is pinned on all four sides, so the counter takes its size from the label's text
  // plus the page inset around it. The bottom and trailing constants are negative because those
  // insets run inwards from the far edges.
  zk_activateConstraints({
      zk_topAnchor(label)->constraintEqualToAnchor(zk_topAnchor(*view), inset),
      zk_leadingAnchor(label)->constraintEqualToAnchor(zk_leadingAnchor(*view), inset),
      zk_bottomAnchor(label)->constraintEqualToAnchor(zk_bottomAnchor(*view), -inset),
      zk_trailingAnchor(label)->constraintEqualToAnchor(zk_trailingAnchor(*view), -inset),
  });
  return view;
}

_LXComposeViewController_MessageLengthCounterLabel::_LXComposeViewController_MessageLengthCounterLabel(CGRect frame)
    : UIView(frame) {
  // The counter lies over a corner of the text view; with interaction off, touches there go
  // through to the text.
  setUserInteractionEnabled(false);
  label_ = UILabel::create();
  label_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(label_);
}

// An unchanged length returns early, so observers hear only of real changes and the text is not
// rebuilt. The setter for the maximum works the same way, and both end in updateAttributedText.
void _LXComposeViewController_MessageLengthCounterLabel::setLengthOfMessage(uint64_t length) {
  if (length == lengthOfMessage_) return;
  changeValueForKey("lengthOfMessage", [&] { lengthOfMessage_ = length; });
  updateAttributedText();
}

void _LXComposeViewController_MessageLengthCounterLabel::setMaximumLengthOfMessage(uint64_t maximum) {
  if (maximum == maximumLengthOfMessage_) return;
  changeValueForKey("maximumLengthOfMessage", [&] { maximumLengthOfMessage_ = maximum; });
  updateAttributedText();
}

void _LXComposeViewController_MessageLengthCounterLabel::updateAttributedText() {
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  std::string text;
  Ref<UIColor> color;
  // Both counts are unsigned, so they are compared before either is subtracted. With a maximum of
  // 140, a length of 137 shows "3" and a length of 140 shows "0", still in grey; red starts at
  // 141.
  if (lengthOfMessage_ <= maximumLengthOfMessage_) {
    text = std::to_string(maximumLengthOfMessage_ - lengthOfMessage_);
    color = dark ? lx_composeGray(102) : zk_grayColor();
  } else {
    // Signed, so an overlong message reads "-1", never a wrapped count.
    const uint64_t over = lengthOfMessage_ - maximumLengthOfMessage_;
    text = "-" + std::to_string(over);
    color = zk_redColor();
  }
  // A copy is changed, because the default paragraph style is shared. Alignment and truncation go
  // into the attributes so that they travel with the attributed text.
  Ref<NSParagraphStyle> paragraph = NSParagraphStyle::defaultParagraphStyle()->mutableCopy();
  paragraph->alignment = NSTextAlignmentRight;
  paragraph->lineBreakMode = NSLineBreakByTruncatingTail;
  label_->setAttributedText(NSAttributedString::create(
      text, {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(zk_deviceClassValue(13, 14)))},
             {NSForegroundColorAttributeName, Ref<NSObject>(color)},
             {NSParagraphStyleAttributeName, Ref<NSObject>(paragraph)}}));
}

void _LXComposeViewController_MessageLengthCounterLabel::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  // At 0.9 alpha, text scrolled under the counter still shows through faintly. The counter's own
  // text has to be rebuilt as well, since its grey depends on the theme.
  setBackgroundColor(dark ? lx_composeDarkFieldColor(0.9) : zk_whiteColor()->colorWithAlphaComponent(0.9));
  updateAttributedText();
}

Value _LXComposeViewController_MessageLengthCounterLabel::valueForKey(const std::string& key) const {
  if (key == "lengthOfMessage") return Value(lengthOfMessage_);
  if (key == "maximumLengthOfMessage") return Value(maximumLengthOfMessage_);
  return UIView::valueForKey(key);
}

// --- Buttons

_LXComposeViewController_Button::_LXComposeViewController_Button(CGRect frame) : UIButton(frame) {
  // The opposite insets widen the gap between image and title. UIButton leaves title insets out of
  // its intrinsic size, so intrinsicContentSize adds them back: a base width of 60 becomes 65, and
  // without that the title could be truncated.
  setTitleEdgeInsets({0, kComposeButtonTitleInset, 0, 0});
  setImageEdgeInsets({0, -kComposeButtonTitleInset, 0, 0});
}

CGSize _LXComposeViewController_Button::intrinsicContentSize() const {
  CGSize size = UIButton::intrinsicContentSize();
  const UIEdgeInsets insets = titleEdgeInsets();
  return {size.width + insets.left + insets.right, size.height + insets.top + insets.bottom};
}

void _LXComposeViewController_Button::setTitleKey(std::string key) {
  titleKey_ = std::move(key);
  // Runs the subclass's styling at once, so the new title shows without waiting for a theme
  // change.
  zk_themeStyleDidChange();
}

// The colour is baked into both the tinted image and the attributed title, so neither follows a
// theme change by itself. Each call therefore rebuilds both for the normal, highlighted and
// disabled states.
void _LXComposeViewController_Button::restyle(const char* imageName, const std::string& titleKey,
                                              const Ref<UIColor>& normal) {
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIImage> image = UIImage::imageNamed(imageName);
  const std::string title = lx_localizedString(titleKey);
  const std::pair<uint64_t, Ref<UIColor>> states[] = {
      {UIControlStateNormal, normal},
      {UIControlStateHighlighted, zk_highlightedColor(normal)},
      {UIControlStateDisabled, dark ? lx_composeGray(102) : zk_lightGrayColor()},
  };
  for (const auto& [state, color] : states) {
    // If the image cannot be loaded, the titles are still set and any earlier image stays as it
    // was.
    if (image) setImage(zk_tintedImageUsingColor(image, color), state);
    setAttributedTitle(NSAttributedString::create(
                           title, {{NSFontAttributeName, Ref<NSObject>(zk_systemFontOfSize(UIFont::buttonFontSize()))},
                                   {NSForegroundColorAttributeName, Ref<NSObject>(color)}}),
                       state);
  }
  // The title may have a new width, so Auto Layout must ask for the button's size again.
  invalidateIntrinsicContentSize();
}

// The normal colour is the same in both themes; within restyle only the disabled grey depends on
// the theme. The cancellation button follows the same pattern with its own image, key and colour.
void _LXComposeViewController_ConfirmationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  restyle("ic_checkmark", titleKeyOr("gift-message-compose-view-controller.confirmation-button.title"), zk_greenColor());
}

void _LXComposeViewController_CancellationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  restyle("ic_close", titleKeyOr("gift-message-compose-view-controller.cancellation-button.title"), zk_blueColor());
}

// --- Sheet

LXComposeViewController::LXComposeViewController() {
  // The style has to be in place before the sheet is presented, hence the constructor. Other
  // devices keep the default style.
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) setModalPresentationStyle(UIModalPresentationFormSheet);
}

// Subview order decides what covers what: the overlay goes in first, the separator and the bar
// above it, and the text view is later slipped in beneath them all. The sheet's theme colours are
// not set here; themeStyleDidChange applies them when the sheet is about to be presented.
void LXComposeViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  UIView& root = *view();
  const Ref<LXLayoutConstants> constants = lx_composeConstants();
  const double inset = constants->pageInset();

  titleBarOverlayView_ = ZKBlurredBackgroundView::create();
  titleBarOverlayView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(titleBarOverlayView_);
  titleBarSeparatorView_ = ZKSeparatorView::create();
  titleBarSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleBarSeparatorView_->setSeparatorAxis(0);
  titleBarSeparatorView_->setSeparatorSizeClass(1);
  root.addSubview(titleBarSeparatorView_);
  titleBarView_ = UIView::create(CGRectZero);
  titleBarView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  root.addSubview(titleBarView_);

  auto guide = zk_topLayoutGuide(*this);
  UIView& bar = *titleBarView_;
  UIView& overlay = *titleBarOverlayView_;
  // Kept in a member because setHeaderView swaps it, so that the overlay can reach down behind a
  // header. The overlay starts at the top of the top layout guide and the bar at its bottom, which
  // puts the blur behind the status bar as well.
  titleBarOverlayViewBottomLayoutConstraint_ = zk_bottomAnchor(overlay)->constraintEqualToAnchor(zk_bottomAnchor(bar));
  zk_activateConstraints({
      zk_topAnchor(overlay)->constraintEqualToAnchor(guide->topAnchor()),
      titleBarOverlayViewBottomLayoutConstraint_,
      zk_leadingAnchor(overlay)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(overlay)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_bottomAnchor(overlay)),
      zk_leadingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_leadingAnchor(bar)),
      zk_trailingAnchor(*titleBarSeparatorView_)->constraintEqualToAnchor(zk_trailingAnchor(bar)),
      zk_topAnchor(bar)->constraintEqualToAnchor(guide->bottomAnchor()),
      zk_heightAnchor(bar)->constraintEqualToConstant(kComposeTitleBarHeight),
      zk_leadingAnchor(bar)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(bar)->constraintEqualToAnchor(zk_trailingAnchor(root)),
  });

  titleLabel_ = UILabel::create();
  titleLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  titleLabel_->setFont(zk_boldSystemFontOfSize(constants->sectionTitleFontSize()));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  bar.addSubview(titleLabel_);

  cancelButton_ = std::make_shared<_LXComposeViewController_CancellationButton>();
  submitButton_ = std::make_shared<_LXComposeViewController_ConfirmationButton>();
  for (const Ref<UIButton>& button : {cancelButton_, submitButton_}) {
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // With both priorities required the buttons keep their natural width, and a long title is what
    // gives way.
    button->setContentHuggingPriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
    button->setContentCompressionResistancePriority(UILayoutPriorityRequired, UILayoutConstraintAxisHorizontal);
    bar.addSubview(button);
  }
  UILabel& title = *titleLabel_;
  // The title is centred on the bar and merely kept clear of the buttons. On a bar 320 wide, with
  // cancel ending at 90 and submit starting at 250, the centre is 160 and the nearer button is 70
  // away, so the title gets at most 140 of the 160 points between them.
  zk_activateConstraints({
      zk_topAnchor(title)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(title)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_centerXAnchor(title)->constraintEqualToAnchor(zk_centerXAnchor(bar)),
      zk_topAnchor(*cancelButton_)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(*cancelButton_)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_leadingAnchor(*cancelButton_)->constraintEqualToAnchor(zk_leadingAnchor(bar), inset),
      zk_topAnchor(*submitButton_)->constraintEqualToAnchor(zk_topAnchor(bar)),
      zk_bottomAnchor(*submitButton_)->constraintEqualToAnchor(zk_bottomAnchor(bar)),
      zk_trailingAnchor(*submitButton_)->constraintEqualToAnchor(zk_trailingAnchor(bar), -inset),
      zk_leadingAnchor(title)->constraintGreaterThanOrEqualToAnchor(zk_trailingAnchor(*cancelButton_)),
      zk_trailingAnchor(title)->constraintLessThanOrEqualToAnchor(zk_leadingAnchor(*submitButton_)),
  });

  // Under every other view: the text runs under the translucent bar.
  changeValueForKey("_textView", [&] { textView_ = _LXComposeViewController_TextView::create(); });
  textView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  textView_->setDelegate(selfAs<LXComposeViewController>());
  root.insertSubviewAtIndex(textView_, 0);
  // Kept because setAccessoryView replaces it and the keyboard handler moves its constant.
  textViewBottomLayoutConstraint_ = zk_bottomAnchor(*textView_)->constraintEqualToAnchor(zk_bottomAnchor(root));
  zk_activateConstraints({
      zk_topAnchor(*textView_)->constraintEqualToAnchor(zk_topAnchor(root)),
      zk_leadingAnchor(*textView_)->constraintEqualToAnchor(zk_leadingAnchor(root)),
      zk_trailingAnchor(*textView_)->constraintEqualToAnchor(zk_trailingAnchor(root)),
      textViewBottomLayoutConstraint_,
  });

  // Assigned inside a key-value change, as the text view is, because the sheet's dependent key
  // paths pass through this property. Someone observing before the view loads is then told when
  // the subview appears.
  changeValueForKey("_messageLengthCounterLabel",
                    [&] { messageLengthCounterLabel_ = _LXComposeViewController_MessageLengthCounterLabel::create(); });
  messageLengthCounterLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
  messageLengthCounterLabel_->setMaximumLengthOfMessage(kComposeDefaultMaximumLength);
  // Applies a choice made before the view was loaded, when the setter had no label to show or
  // hide.
  messageLengthCounterLabel_->setHidden(!shouldLimitMessageLength_);
  root.addSubview(messageLengthCounterLabel_);
  zk_activateConstraints({
      zk_trailingAnchor(*messageLengthCounterLabel_)->constraintEqualToAnchor(zk_trailingAnchor(*textView_)),
      zk_bottomAnchor(*messageLengthCounterLabel_)->constraintEqualToAnchor(zk_bottomAnchor(*textView_)),
  });
}

void LXComposeViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  if (!textView_) return;
  // The separator hangs under the overlay, so its lower edge takes in the title bar and any
  // header. With a guide of 20, a bar of 44 and a separator of 1 the result is 65; a header 60
  // high makes it 125.
  const double top = CGRectGetMaxY(titleBarSeparatorView_->frame()) - CGRectGetMinY(view()->bounds());
  // Text resting at the top stays there: its first line starts under the bar.
  const bool atTop = textView_->contentOffset().y <= -textView_->contentInset().top;
  // Whether the text rests at the top was worked out against the old inset and has to be known
  // before this line replaces it. On the first layout, with offset 0 and inset 0, the text counts
  // as resting, and for a top of 65 its offset moves to -65. Text already scrolled further down
  // keeps its offset.
  textView_->setContentInset({top, 0, 0, 0});
  if (atTop) textView_->setContentOffset({textView_->contentOffset().x, -top});
  textView_->setScrollIndicatorInsets({top, 0, 0, 0});
}

UIStatusBarStyle LXComposeViewController::preferredStatusBarStyle() const {
  return themeStyle_ == ZKThemeStyleDark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault;
}

void LXComposeViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

// Before the view is loaded the style is merely stored; zk_willBePresentedAnimated calls this
// again, so it still takes effect. The text view, the counter and the buttons choose their colours
// in their own theme hooks, which leaves the views without one to be coloured here.
void LXComposeViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  UIView& root = *view();
  zk_setThemeStyle(root, themeStyle_);
  setNeedsStatusBarAppearanceUpdate();
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  root.setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBarOverlayView_->setStyle(dark ? 1 : 0);
  titleBarSeparatorView_->setSeparatorColors({dark ? lx_composeGray(23) : zk_lightGrayColor()});
  titleLabel_->setTextColor(dark ? lx_composeGray(149) : zk_blackColor());
}

std::string LXComposeViewController::placeholderText() {
  zk_loadViewIfNeeded(*this);
  return textView_ ? textView_->placeholderText() : std::string();
}

// The text is stored in the label, so the view is loaded first; otherwise a placeholder set early
// would be lost.
void LXComposeViewController::setPlaceholderText(const std::string& text) {
  zk_loadViewIfNeeded(*this);
  if (textView_) textView_->setPlaceholderText(text);
}

// Does not load the view: viewDidLoad reads the flag later, and the update below returns at once
// while there is no view.
void LXComposeViewController::setShouldLimitMessageLength(bool limit) {
  shouldLimitMessageLength_ = limit;
  if (messageLengthCounterLabel_) messageLengthCounterLabel_->setHidden(!limit);
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
}

uint64_t LXComposeViewController::maximumLengthOfMessage() {
  // Loading first makes the default of 140 available. Reading the same property through
  // valueForKey does not load the view and gives 0 until it is there.
  zk_loadViewIfNeeded(*this);
  return messageLengthCounterLabel_ ? messageLengthCounterLabel_->maximumLengthOfMessage() : 0;
}

void LXComposeViewController::setMaximumLengthOfMessage(uint64_t maximum) {
  zk_loadViewIfNeeded(*this);
  if (messageLengthCounterLabel_) messageLengthCounterLabel_->setMaximumLengthOfMessage(maximum);
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
}

void LXComposeViewController::setHeaderView(const Ref<UIView>& header) {
  if (header == headerView_) return;
  zk_loadViewIfNeeded(*this);
  // The old constraint goes off before its successor goes on, since both together would tie the
  // overlay's bottom to two places.
  zk_setActive(titleBarOverlayViewBottomLayoutConstraint_, false);
  if (headerView_) headerView_->removeFromSuperview();
  UIView& root = *view();
  if (header) {
    header->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(header);
    // Top and sides are all that is pinned, so the header must bring its own height. The overlay's
    // bottom then follows the header's bottom, and the next layout pass moves the text inset down
    // with it.
    zk_activateConstraints({
        zk_topAnchor(*header)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarView_)),
        zk_leadingAnchor(*header)->constraintEqualToAnchor(zk_leadingAnchor(root)),
        zk_trailingAnchor(*header)->constraintEqualToAnchor(zk_trailingAnchor(root)),
    });
    titleBarOverlayViewBottomLayoutConstraint_ =
        zk_bottomAnchor(*titleBarOverlayView_)->constraintEqualToAnchor(zk_bottomAnchor(*header));
  } else {
    titleBarOverlayViewBottomLayoutConstraint_ =
        zk_bottomAnchor(*titleBarOverlayView_)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarView_));
  }
  zk_setActive(titleBarOverlayViewBottomLayoutConstraint_, true);
  headerView_ = header;
}

void LXComposeViewController::setAccessoryView(const Ref<UIView>& accessory) {
  if (accessory == accessoryView_) return;
  zk_loadViewIfNeeded(*this);
  zk_setActive(textViewBottomLayoutConstraint_, false);
  if (accessoryView_) accessoryView_->removeFromSuperview();
  UIView& root = *view();
  if (accessory) {
    accessory->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(accessory);
    // The accessory view sits directly below the text view and must also bring its own height.
    zk_activateConstraints({
        zk_topAnchor(*accessory)->constraintEqualToAnchor(zk_bottomAnchor(*textView_)),
        zk_leadingAnchor(*accessory)->constraintEqualToAnchor(zk_leadingAnchor(root)),
        zk_trailingAnchor(*accessory)->constraintEqualToAnchor(zk_trailingAnchor(root)),
    });
    // The constraint to the root's bottom now belongs to the accessory view, and the text view
    // ends where that begins. The keyboard handler moves this same member, so both views rise
    // together.
    textViewBottomLayoutConstraint_ = zk_bottomAnchor(*accessory)->constraintEqualToAnchor(zk_bottomAnchor(root));
  } else {
    textViewBottomLayoutConstraint_ = zk_bottomAnchor(*textView_)->constraintEqualToAnchor(zk_bottomAnchor(root));
  }
  zk_setActive(textViewBottomLayoutConstraint_, true);
  accessoryView_ = accessory;
}

std::string LXComposeViewController::message() const { return textView_ ? textView_->text() : std::string(); }

// The limit is inclusive: 140 characters of 140 pass and 141 do not. The length comes from the
// counter, so the counter must be up to date before this is asked. Empty text is refused even
// without a limit.
bool LXComposeViewController::canSubmit() {
  if (posting_ || !textView_ || !textView_->hasText()) return false;
  if (!shouldLimitMessageLength_) return true;
  return messageLengthCounterLabel_->lengthOfMessage() <= messageLengthCounterLabel_->maximumLengthOfMessage();
}

void LXComposeViewController::updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly() {
  if (!isViewLoaded() || !textView_) return;
  const std::string text = textView_->text();
  // An emoji built from several code points counts as one character. The length is stored even
  // while the counter is hidden, so a limit switched on later starts from the right count.
  messageLengthCounterLabel_->setLengthOfMessage(zk_numberOfComposedCharacterSequences(text));
  submitButton_->setEnabled(canSubmit());
}

void LXComposeViewController::zk_willBePresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
  zk_loadViewIfNeeded(*this);
  // Theme and button state are brought up to date before the sheet appears, which also picks up a
  // style set before the view was loaded.
  themeStyleDidChange();
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
  textView_->becomeFirstResponder();
}

void LXComposeViewController::zk_wasPresentedAnimated(bool animated) {
  ZKPresentationHooks::zk_wasPresentedAnimated(animated);
  // The text view takes the keyboard only once it is in a window, which a
  // presentation may give it after announcing the sheet.
  if (textView_ && !textView_->isFirstResponder()) textView_->becomeFirstResponder();
}

void LXComposeViewController::zk_willBeDismissedAnimated(bool animated) {
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
  // Ends editing in whichever subview has the focus, so the keyboard leaves along with the sheet.
  if (isViewLoaded()) view()->endEditing(true);
}

void LXComposeViewController::zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) {
  if (!isViewLoaded()) return;
  // The frame is compared with the view's bounds, so it must be in the view's coordinates. For a
  // view 667 high and a keyboard whose top is at 451, the overlap is 216 and the constant becomes
  // -216. A keyboard at or below the view's lower edge gives 0, which brings the text view back to
  // full height.
  const double overlap = CGRectGetMaxY(view()->bounds()) - CGRectGetMinY(frame);
  textViewBottomLayoutConstraint_->setConstant(-std::max(overlap, 0.0));
  // The constant is changed first and the layout is forced inside the animation, so the move runs
  // in step with the keyboard. The weak reference covers a sheet released before the block runs.
  // Without a handler the change waits for the next layout pass.
  Weak<LXComposeViewController> weak = weakSelfAs<LXComposeViewController>();
  if (animate)
    animate(
        [weak] {
          if (auto self = weak.lock()) self->view()->layoutIfNeeded();
        },
        nullptr);
}

void LXComposeViewController::textViewDidChange(UITextView&) {
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
}

Value LXComposeViewController::valueForKey(const std::string& key) const {
  if (key == "message") return Value(message());
  if (key == "maximumLengthOfMessage")
    return Value(messageLengthCounterLabel_ ? messageLengthCounterLabel_->maximumLengthOfMessage() : 0);
  if (key == "placeholderText") return Value(textView_ ? textView_->placeholderText() : std::string());
  return UIViewController::valueForKey(key);
}

Ref<NSObject> LXComposeViewController::objectValueForKey(const std::string& key) const {
  if (key == "_textView") return textView_;
  if (key == "_messageLengthCounterLabel") return messageLengthCounterLabel_;
  return UIViewController::objectValueForKey(key);
}

// Maps each of the sheet's keys to the subview property that holds its value, so a change there is
// reported as a change of the sheet's own key.
std::vector<std::string> LXComposeViewController::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  if (key == "message") return {"_textView.text"};
  if (key == "maximumLengthOfMessage") return {"_messageLengthCounterLabel.maximumLengthOfMessage"};
  if (key == "placeholderText") return {"_textView.placeholderText"};
  return UIViewController::keyPathsForValuesAffectingValueForKey(key);
}

void LXComposeViewController::lx_post(const std::function<void(PostReply reply)>& send, std::function<void()> succeeded,
                                      std::string failureStatus) {
  // A second call during a post is dropped: neither its send nor its callbacks run.
  if (posting_ || !isViewLoaded()) return;
  // Set before anything else because canSubmit reads it: an edit made during the post then cannot
  // enable the submit button again.
  posting_ = true;
  submitButton_->setEnabled(false);
  cancelButton_->setEnabled(false);
  LXSimpleProgressHUD::showWithThemeStyle(hudThemeStyle());
  Weak<LXComposeViewController> weak = weakSelfAs<LXComposeViewController>();
  PostReply reply = [weak, succeeded = std::move(succeeded), failureStatus = std::move(failureStatus)](bool ok) {
    // Comes before the check on the sheet, so the progress display goes away even if the sheet was
    // released during the post.
    LXSimpleProgressHUD::dismiss();
    Ref<LXComposeViewController> self = weak.lock();
    if (!self) return;
    // Cleared before the update below; otherwise canSubmit would still refuse and the submit
    // button would stay disabled. The message is left alone, so after a failure it can be sent
    // again.
    self->posting_ = false;
    self->cancelButton_->setEnabled(true);
    self->updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
    if (ok) {
      if (succeeded) succeeded();
    } else {
      LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(failureStatus), self->hudThemeStyle());
    }
  };
  // Signed out there is no session to post through.
  if (!LXAppContext::sharedContext()->apiSession()) {
    // Using the same reply takes the progress display down, restores the buttons and shows the
    // failure status, all without calling send.
    reply(false);
    return;
  }
  send(reply);
}

QOR_END_IGNORING_GCC_BUG_105651
