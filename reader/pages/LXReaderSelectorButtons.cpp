/*
 * Builds the selector buttons for the reader's light or dark style and for its font size, each in
 * a look fixed by its style number. The buttons hold the state, such as the font descriptor, the
 * badge image and whether the badge shows, and their setters rebuild the title or ask the layer
 * for layout. The layers read that state back in layoutSublayers() and place the badge there. Each
 * concrete class registers its appearance defaults once, when its first button is constructed.
 */
#include "reader/pages/LXReaderSelectorButtons.h"

#include <cmath>
#include <mutex>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/pages/LXReaderChromeStyle.h"
#include "ui/look/ZKUIInterface.h"

namespace {

Ref<UIColor> buttonGrey(double level) { return UIColor::colorWithRed(level / 255, level / 255, level / 255, 1); }

[[noreturn]] void unrecognizedButtonStyle(uint64_t style) {
  ZKFatal("Unrecognized button style %lu.", static_cast<unsigned long>(style));
}

// Stops the program when no font can be made, so callers use the result without a null check.
Ref<UIFont> fontOrStop(const Ref<UIFontDescriptor>& descriptor, double size) {
  Ref<UIFont> font = UIFont::fontWithDescriptor(descriptor, size);
  if (!font) {
    ZKFatal("Failed to create font with descriptor \"%s\" of size %.2f.", descriptor->postscriptName().c_str(), size);
  }
  return font;
}

// Every selector button gets the presets' interface face and the badge's
// check mark unless its own code sets others.
template <class Button>
void registerSelectorDefaults() {
  const auto proxy = UIAppearance<Button>::appearance();
  proxy.set("fontDescriptor", &Button::setFontDescriptor,
            LXReaderStylePresets::sharedPresets().UIFontDescriptorWithTraitName("ui-default",
                                                                                 LXReaderStyleFontSymbolicTraitRegular));
  proxy.set("selectionIndicatorImage", &Button::setSelectionIndicatorImage, UIImage::imageNamed("ic_checkmark_s"));
}

}  // namespace

// --- Layers -----------------------------------------------------------------------

void _LXReaderStyleSelectorButtonLayer::layoutSublayers() {
  // Half the height as radius gives the button fully rounded ends.
  setCornerRadius(std::round(bounds().size.height * 0.5));
  LXReaderButtonLayer::layoutSublayers();
  // The cast gives null without a button, with one of another class, and while the button's base
  // class is still being constructed. The badge is then left as it is.
  auto* button = dynamic_cast<LXReaderStyleSelectorButton*>(this->button());
  if (!button) return;
  LXReaderPlaceSelectionIndicator(*this, selectionIndicatorLayer_, button->showsSelectionIndicator(),
                                  button->selectionIndicatorImage());
}

void _LXReaderFontSizeSelectorButtonLayer::layoutSublayers() {
  LXReaderButtonLayer::layoutSublayers();
  auto* button = dynamic_cast<LXReaderFontSizeSelectorButton*>(this->button());
  if (!button) return;
  if (const Ref<LXReaderTextLayer>& title = titleLayer()) {
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    // The base layout has to run first, because only x is replaced here, moving the title to the
    // left edge; its size and vertical position are kept from the existing frame.
    CGRect frame = title->frame();
    frame.origin.x = bounds().origin.x;
    title->setFrame(frame);
    CATransaction::commit();
  }
  LXReaderPlaceSelectionIndicator(*this, selectionIndicatorLayer_, button->showsSelectionIndicator(),
                                  button->selectionIndicatorImage());
}

// --- Shared ---------------------------------------------------------------------------

LXReaderSelectorButton::LXReaderSelectorButton(CGRect frame, Ref<LXReaderButtonLayer> layer, uint64_t style)
    : LXReaderButton(frame, std::move(layer)), style_(style) {}

void LXReaderSelectorButton::setShowsSelectionIndicator(bool shows) {
  if (shows == showsSelectionIndicator_) return;
  showsSelectionIndicator_ = shows;
  // The badge is not touched here; the layer adds or removes it in its next layout pass.
  layer()->setNeedsLayout();
}

void LXReaderSelectorButton::setFontDescriptor(const Ref<UIFontDescriptor>& descriptor) {
  // Noted before the comparison below, so setting the same descriptor again still counts as set.
  noteAppearancePropertySet("fontDescriptor");
  // Compares references, not contents, so an equal descriptor in another object rebuilds the
  // title.
  if (descriptor == fontDescriptor_) return;
  fontDescriptor_ = descriptor;
  if (!descriptor) {
    setAttributedTitle(nullptr, UIControlStateNormal);
    return;
  }
  // The title exists only through this setter: its text comes from title() and its size from
  // titleSize(), and clearing the descriptor clears the title as well.
  setAttributedTitle(NSAttributedString::create(title(), {{NSFontAttributeName, fontOrStop(descriptor, titleSize())}}),
                     UIControlStateNormal);
}

void LXReaderSelectorButton::setSelectionIndicatorImage(const Ref<UIImage>& image) {
  noteAppearancePropertySet("selectionIndicatorImage");
  if (image == selectionIndicatorImage_) return;
  selectionIndicatorImage_ = image;
  // While the badge is hidden the image is only stored; showing it later requests the layout that
  // reads it.
  if (showsSelectionIndicator_) layer()->setNeedsLayout();
}

// --- Style selector -----------------------------------------------------------------

Ref<LXReaderStyleSelectorButton> LXReaderStyleSelectorButton::create(CGRect frame, uint64_t style) {
  auto button = std::make_shared<LXReaderStyleSelectorButton>(frame, style);
  // Runs after make_shared() returns, when the button is fully constructed and has a shared owner.
  // Use create() rather than the constructor to get this step.
  button->installGuideView();
  return button;
}

LXReaderStyleSelectorButton::LXReaderStyleSelectorButton(CGRect frame, uint64_t style)
    : LXReaderSelectorButton(frame, std::make_shared<_LXReaderStyleSelectorButtonLayer>(), style) {
  static std::once_flag once;
  // The flag is static to this constructor, so the defaults are registered once for this class,
  // whatever the number of buttons; the font-size class has a flag of its own.
  std::call_once(once, registerSelectorDefaults<LXReaderStyleSelectorButton>);
  setAllowsHighlightedForegroundColorDeriving(false);
  // One device pixel in points, for example 0.5 on a screen of scale 2.
  const double hairline = 1 / UIScreen::mainScreen()->scale();
  if (style == 0) {
    setBackgroundColor(zk_whiteColor(), UIControlStateNormal);
    setForegroundColor(zk_blackColor(), UIControlStateNormal);
    setForegroundColor(buttonGrey(136), UIControlStateDisabled);
    layer()->setBorderColor(zk_lightGrayColor()->CGColor());
  } else if (style == 1) {
    setBackgroundColor(zk_darkBackgroundColor(), UIControlStateNormal);
    setForegroundColor(buttonGrey(149), UIControlStateNormal);
    setForegroundColor(buttonGrey(118), UIControlStateDisabled);
    layer()->setBorderColor(buttonGrey(34)->CGColor());
  } else {
    // Styles other than 0 and 1 end the program here, so a finished button has one of these two.
    unrecognizedButtonStyle(style);
  }
  layer()->setBorderWidth(hairline);
}

_LXReaderStyleSelectorButtonLayer& LXReaderStyleSelectorButton::selectorLayer() const {
  // The constructor hands this layer type to the base class, which is what makes the unchecked
  // cast valid.
  return static_cast<_LXReaderStyleSelectorButtonLayer&>(buttonLayer());
}

std::string LXReaderStyleSelectorButton::title() const {
  if (style() == 0) return lx_readerLocalizedString("Light");
  if (style() == 1) return lx_readerLocalizedString("Dark");
  // Declared noreturn, so no return value is needed on this path.
  unrecognizedButtonStyle(style());
}

// --- Font-size selector -------------------------------------------------------------

Ref<LXReaderFontSizeSelectorButton> LXReaderFontSizeSelectorButton::create(CGRect frame, uint64_t style) {
  auto button = std::make_shared<LXReaderFontSizeSelectorButton>(frame, style);
  button->installGuideView();
  return button;
}

LXReaderFontSizeSelectorButton::LXReaderFontSizeSelectorButton(CGRect frame, uint64_t style)
    : LXReaderSelectorButton(frame, std::make_shared<_LXReaderFontSizeSelectorButtonLayer>(), style) {
  static std::once_flag once;
  std::call_once(once, registerSelectorDefaults<LXReaderFontSizeSelectorButton>);
  setAllowsHighlightedBackgroundColorDeriving(false);
  setForegroundColor(zk_blueColor(), UIControlStateNormal);
}

_LXReaderFontSizeSelectorButtonLayer& LXReaderFontSizeSelectorButton::selectorLayer() const {
  return static_cast<_LXReaderFontSizeSelectorButtonLayer&>(buttonLayer());
}

std::string LXReaderFontSizeSelectorButton::title() const {
  static const char* const kTitles[] = {"Small", "Medium", "Large", "Extra Large"};
  // The style is an index into the table, so it is checked first; 0 to 3 are valid. The
  // constructor does not check it, so a wrong style stops the program only when the title or its
  // size is asked for.
  if (style() > 3) unrecognizedButtonStyle(style());
  return lx_readerLocalizedString(kTitles[style()]);
}

double LXReaderFontSizeSelectorButton::titleSize() const {
  static const double kSizes[] = {15, 18, 20, 24};
  if (style() > 3) unrecognizedButtonStyle(style());
  // Must stay in step with the titles above: style 1 is "Medium" at 18 points and style 3 "Extra
  // Large" at 24.
  return kSizes[style()];
}

void LXReaderFontSizeSelectorButton::setAlternateForegroundColor(const Ref<UIColor>& color) {
  // The first comparison covers the same object and two nulls; isEqual() then catches equal
  // colours in different objects and runs only when both exist.
  if (color == alternateForegroundColor_ || (color && alternateForegroundColor_ && color->isEqual(*alternateForegroundColor_))) return;
  // currentAttributedTitle() reads the colour on each call, so no stored text has to be rebuilt.
  alternateForegroundColor_ = color;
  layer()->setNeedsLayout();
}

// For style 1 the result is the title, a gap and the word "Default" in a smaller note; other
// styles get the plain title. Without a title or a font descriptor there is nothing to extend.
Ref<NSAttributedString> LXReaderFontSizeSelectorButton::currentAttributedTitle() const {
  Ref<NSAttributedString> title = LXReaderButton::currentAttributedTitle();
  if (!title || style() != 1 || !fontDescriptor()) return title;
  const Ref<UIColor> color = alternateForegroundColor_ ? alternateForegroundColor_ : zk_grayColor();
  const NSAttributes note = {{NSFontAttributeName, fontOrStop(fontDescriptor(), kNoteSize)},
                             {NSForegroundColorAttributeName, color}};
  auto attachment = std::make_shared<NSTextAttachment>();
  // An empty attachment of zero height serves as a spacer exactly kNoteGap wide, which a space
  // character would not give, since its width depends on the font.
  attachment->bounds = CGRectMake(0, 0, kNoteGap, 0);
  auto gap = NSMutableAttributedString::create();
  gap->appendAttributedString(*NSTextAttachment::attributedStringWithAttachment(attachment));
  gap->addAttributes(note, {0, gap->length()});
  // Assembled in a new string, so the button's own title stays unchanged and repeated calls do not
  // add the note twice.
  auto whole = NSMutableAttributedString::create();
  whole->appendAttributedString(*title);
  whole->appendAttributedString(*gap);
  whole->appendAttributedString(*NSAttributedString::create(lx_readerLocalizedString("Default"), note));
  return whole;
}
