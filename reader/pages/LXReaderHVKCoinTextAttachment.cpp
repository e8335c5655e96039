/*
 * Draws a coin glyph inside attributed text, sized by the text's font and tinted with its
 * foreground colour. Text layout asks for bounds and image by character index, and both go through
 * imageFor(), which reads the attributes at that index. A coin also holds a weak container, a
 * label or button, from which imageForContainerAtCharacterIndex() fetches the text itself. Labels
 * become containers through a hook that the first coin constructed installs.
 */
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"

#include <mutex>

#include "foundation/ZKFatal.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/ZKImageUtilities.h"

namespace {

// Binds the coins of a label's new text that belong to no container yet; a
// coin bound elsewhere (a button's title) keeps its container.
void bindCoinsToLabel(UILabel& label, const Ref<NSAttributedString>& text) {
  if (!text || text->length() == 0) return;
  // The coin needs an owning reference to the label; a label not held by a shared pointer yields
  // none, and its coins stay unbound.
  Ref<NSObject> self = label.weak_from_this().lock();
  if (!self) return;
  text->enumerateAttribute(NSAttachmentAttributeName, {0, text->length()},
                           [&](const NSAttributeValue* value, NSRange, bool&) {
                             if (!value || !std::holds_alternative<Ref<NSObject>>(*value)) return;
                             auto coin = std::dynamic_pointer_cast<LXReaderHVKCoinTextAttachment>(
                                 std::get<Ref<NSObject>>(*value));
                             if (coin && !coin->container()) coin->setContainer(self);
                           });
}

}  // namespace

void LXReaderHVKCoinTextAttachment::installLabelBinding() {
  static std::once_flag once;
  // Called from every constructor but effective once. A text can hold a coin only after one was
  // constructed, so the hook is in place before a label can receive any.
  std::call_once(once, [] { UILabel::installHooks(UILabelHooks{.willSetAttributedText = bindCoinsToLabel}); });
}

LXReaderHVKCoinTextAttachment::LXReaderHVKCoinTextAttachment(uint64_t sizeClass, const Ref<NSObject>& container)
    : sizeClass_(sizeClass), container_(container) {
  installLabelBinding();
}

Ref<UIImage> LXReaderHVKCoinTextAttachment::imageForCharacterIndex(const NSAttributedString& text,
                                                                   uint64_t index) const {
  return imageFor(text, index, true);
}

CGRect LXReaderHVKCoinTextAttachment::attachmentBoundsForCharacterIndex(const NSAttributedString& text,
                                                                        uint64_t index) const {
  // Only the size matters here, so the tint drawing is skipped.
  Ref<UIImage> image = imageFor(text, index, false);
  // Lowers the glyph by one device pixel below the baseline: at scale 2 the offset is -0.5 points.
  return CGRect{{0, -1 / UIScreen::mainScreen()->scale()}, image->size()};
}

// Needs a living container that is a label or a button and has attributed text; anything else ends
// in ZKFatal. The index counts within the container's current text, which for a button is the
// title of its present state.
Ref<UIImage> LXReaderHVKCoinTextAttachment::imageForContainerAtCharacterIndex(uint64_t index) const {
  Ref<NSObject> container = container_.lock();
  if (!container) ZKFatal("Failed to retrieve attributed string.");
  Ref<NSAttributedString> text;
  if (auto label = std::dynamic_pointer_cast<UILabel>(container)) {
    text = label->attributedText();
  } else if (auto button = std::dynamic_pointer_cast<UIButton>(container)) {
    text = button->currentAttributedTitle();
  } else {
    ZKFatal("Invalid container \"%s\".", typeid(*container).name());
  }
  if (!text) ZKFatal("Failed to retrieve attributed string.");
  return imageFor(*text, index, true);
}

Ref<UIImage> LXReaderHVKCoinTextAttachment::imageFor(const NSAttributedString& text, uint64_t index,
                                                     bool tint) const {
  uint64_t sizeClass = sizeClass_;
  // Size class 0 means choose by font: above 13 points gives class 2, otherwise class 1. So 13
  // gives the small glyph and 14 the larger one; text without a font is measured by the system
  // font size.
  if (sizeClass == 0) {
    Ref<UIFont> font = text.attributeAtIndexAs<UIFont>(NSFontAttributeName, index);
    const double pointSize = font ? font->pointSize() : UIFont::systemFontSize();
    sizeClass = pointSize > 13.0 ? 2 : 1;
  }
  const char* name = nullptr;
  switch (sizeClass) {
    case 1:
      name = "ic_hvkcoin_s";
      break;
    case 2:
      name = "ic_hvkcoin";
      break;
    default:
      ZKFatal("Unrecognized size class %lu.", static_cast<unsigned long>(sizeClass));
  }
  Ref<UIImage> glyph = UIImage::imageNamed(name);
  if (!glyph) ZKFatal("Failed to load image for size class %lu.", static_cast<unsigned long>(sizeClass));
  if (!tint) return glyph;

  Ref<UIColor> color = text.attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, index);
  // Text without a foreground colour gets an opaque black coin.
  if (!color) color = UIColor::colorWithRed(0, 0, 0, 1);
  const ::CGColor fill = color->CGColor();
  // The colour everywhere, then kept only where the glyph is, with its alpha.
  return zk_imageWithSize(glyph->size(), glyph->scale(), [&](CGContext& context, CGRect rect) {
    context.setFillColor(fill);
    context.fillRect(rect);
    // Destination-in multiplies the fill by the glyph's alpha, so the fill must come first. Where
    // the glyph's alpha is 0.5, an opaque red fill ends as red at half alpha; the glyph's own
    // colours are not used.
    glyph->drawInRect(rect, kCGBlendModeDestinationIn, 1);
  });
}

Ref<NSAttributedString> lx_reader_attributedStringWithHVKCoinTextAttachment(uint64_t sizeClass,
                                                                            const Ref<NSObject>& container) {
  return NSTextAttachment::attributedStringWithAttachment(
      std::make_shared<LXReaderHVKCoinTextAttachment>(sizeClass, container));
}

Ref<NSAttributedString> lx_reader_attributedStringWithPrefixedHVKCoinTextAttachment(const NSAttributedString& title) {
  // An empty title stays empty, with no coin standing alone.
  if (title.length() == 0) return std::make_shared<NSAttributedString>(title);
  // The coin is size class 2 whatever the title's font. "Buy" becomes five characters, coin, space
  // and three letters, so indexes into the title shift by 2.
  auto string = std::make_shared<NSMutableAttributedString>(*lx_reader_attributedStringWithHVKCoinTextAttachment(2));
  string->appendAttributedString(NSAttributedString(" "));
  string->appendAttributedString(title);
  return string;
}
