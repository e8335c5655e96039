/*
 * Builds the gift page: a picture with a letter below it, put together as one attributed string
 * from the publication's recipient, message, sender and time. The letter is rebuilt from scratch
 * whenever a context arrives or the style changes, so both paths end in
 * resetAttributedTextForLabel(). The picture comes in through setGiftImage(), for which the first
 * page constructed registers a class-wide default.
 */
#include "reader/pages/LXReaderGiftMessagePageView.h"

#include <mutex>

#include "platform/foundation/NSDateFormatter.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/context/LXReaderContext.h"

namespace {

// Spacing is added after a paragraph and the indent applies to its first line only. A message
// containing line breaks gets both for each of its paragraphs.
Ref<NSParagraphStyle> letterParagraph(NSTextAlignment alignment, double spacing, double firstLineIndent) {
  auto style = std::make_shared<NSParagraphStyle>();
  style->alignment = alignment;
  style->minimumLineHeight = 24;
  style->hyphenationFactor = 1;
  style->paragraphSpacing = spacing;
  style->firstLineHeadIndent = firstLineIndent;
  return style;
}

}  // namespace

LXReaderGiftMessagePageView::LXReaderGiftMessagePageView(std::string reuseIdentifier)
    : LXReaderPlaceholderPageView(std::move(reuseIdentifier)),
      imageView_(UIImageView::create()),
      label_(UILabel::create()) {
  // The default must be registered once per process, not once per page, hence the once flag.
  static std::once_flag once;
  std::call_once(once, [] {
    UIAppearance<LXReaderGiftMessagePageView>::appearance().set(
        "giftImage", &LXReaderGiftMessagePageView::setGiftImage, UIImage::imageNamed("ic_gift_wagtail"));
  });
  imageView_->setContentMode(UIViewContentModeScaleAspectFit);
  // Both priorities are required, so the picture neither grows nor shrinks; when height runs
  // short, the label gives way.
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    imageView_->setContentHuggingPriority(1000, axis);
    imageView_->setContentCompressionResistancePriority(1000, axis);
  }
  label_->setNumberOfLines(0);
  addSubview(imageView_);
  addSubview(label_);
}

void LXReaderGiftMessagePageView::setGiftImage(Ref<UIImage> image) {
  // Noted before the equality test, so setting the image already in place still counts as a set.
  noteAppearancePropertySet("giftImage");
  if (image == giftImage_) return;
  changeValueForKey("giftImage", [&] { giftImage_ = std::move(image); });
  imageView_->setImage(giftImage_);
}

Ref<NSObject> LXReaderGiftMessagePageView::objectValueForKey(const std::string& key) const {
  if (key == "giftImage") return giftImage_;
  return LXReaderPlaceholderPageView::objectValueForKey(key);
}

void LXReaderGiftMessagePageView::didChangeToContext() {
  LXReaderPlaceholderPageView::didChangeToContext();
  // The letter needs a publication, which is reached through the context.
  if (context()) resetAttributedTextForLabel();
}

void LXReaderGiftMessagePageView::updateAppearanceForStyle(uint64_t style) {
  LXReaderPlaceholderPageView::updateAppearanceForStyle(style);
  resetAttributedTextForLabel();
}

void LXReaderGiftMessagePageView::resetAttributedTextForLabel() {
  Ref<LXReaderContext> context = this->context();
  if (!context || !context->publication()) {
    // Clears the label, so a letter from an earlier publication does not stay on the page.
    label_->setAttributedText(nullptr);
    return;
  }
  LXReaderQorPublication& publication = *context->publication();
  const std::string recipient = publication.publicationGiftRecipient();
  const std::string sender = publication.publicationGiftSender();
  const std::string message = publication.publicationGiftMessage();
  const std::optional<Date> time = publication.publicationGiftTime();

  const Ref<UIFont> font = italicFontWithDescriptor(italicFontDescriptor(), 16);
  const Ref<UIColor> color = foregroundColorForStyle(themeStyleType());
  // Each part except the date ends with its own newline, which lets any part be dropped without
  // disturbing the others.
  auto letter = NSMutableAttributedString::create();
  auto append = [&](const std::string& text, Ref<NSParagraphStyle> paragraph) {
    letter->appendAttributedString(NSAttributedString(
        text, {{NSFontAttributeName, font}, {NSForegroundColorAttributeName, color}, {NSParagraphStyleAttributeName, paragraph}}));
  };
  // A part the publication does not know is left out rather than shown empty.
  if (!recipient.empty()) {
    append(LXReaderFormat(localizedString("To %@,"), {recipient}) + "\n", letterParagraph(NSTextAlignmentLeft, 24, 0));
  }
  if (!message.empty()) append(message + "\n", letterParagraph(NSTextAlignmentJustified, 32, 32));
  if (!sender.empty()) append(sender + "\n", letterParagraph(NSTextAlignmentRight, 0, 0));
  if (time) {
    NSDateFormatter formatter;
    formatter.setDateFormat(localizedString("yyyy'-'MM'-'dd"));
    append(formatter.stringFromDate(*time), letterParagraph(NSTextAlignmentRight, 0, 0));
  } else if (letter->length() > 0 && letter->utf16().back() == u'\n') {
    // Without a date the last newline would leave an empty line at the end. With "Hi" and "Bo" as
    // message and sender alone, "Hi\nBo\n" has 6 units and the one at index 5 is deleted. The
    // length test comes first because an empty letter has no last character to read.
    letter->deleteCharactersInRange({letter->length() - 1, 1});
  }
  label_->setAttributedText(letter);
}

void LXReaderGiftMessagePageView::updatePageConstraints() {
  LXReaderPlaceholderPageView::updatePageConstraints();
  const NSLayoutConstraint::Views views = {{"imageView", imageView_}, {"label", label_}};
  // Aligning the centres puts the picture in the middle of the page, since the label is pinned 40
  // points from both sides. A picture 100 high puts the label's top at 20 + 100 + 80 = 200, and
  // the label may end anywhere above the page's bottom.
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat("V:|-20-[imageView]-80-[label]-(>=0)-|",
                                                                     NSLayoutFormatAlignAllCenterX, {}, views));
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|-(>=40)-[imageView]-(>=40)-|", 0, {}, views));
  addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|-40-[label]-40-|", 0, {}, views));
}
