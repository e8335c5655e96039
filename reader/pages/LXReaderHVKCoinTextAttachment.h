#pragma once

#include <cstdint>

#include "platform/dispatch/Ref.h"
#include "platform/uikit/CTFramesetter.h"

class UIImage;

// The credit coin standing in text before an amount, drawn in the colour of
// the text at its place. Size class 0 picks the glyph by the font there
// (regular above 13 pt, small otherwise), 1 is the small glyph, 2 the regular
// one. The text system hands the attachment the string it draws; the container
// (the label or button showing the string, held weakly because the container
// holds the string that holds the attachment) serves drawing elsewhere.
class LXReaderHVKCoinTextAttachment : public NSTextAttachment {
 public:
  explicit LXReaderHVKCoinTextAttachment(uint64_t sizeClass = 0, const Ref<NSObject>& container = nullptr);

  uint64_t sizeClass() const { return sizeClass_; }
  Ref<NSObject> container() const { return container_.lock(); }
  void setContainer(const Ref<NSObject>& container) { container_ = container; }

  // The tinted glyph for the character at `index` of `text`.
  Ref<UIImage> imageForCharacterIndex(const NSAttributedString& text, uint64_t index) const override;
  // On the baseline, lowered by one device pixel, as large as the glyph.
  CGRect attachmentBoundsForCharacterIndex(const NSAttributedString& text, uint64_t index) const override;
  // The same glyph read from the container's string (its attributed text or
  // title); stops the process without a usable container.
  Ref<UIImage> imageForContainerAtCharacterIndex(uint64_t index) const;

  // Makes every label bind the unbound coins of each text it is given; done by
  // the first coin made, and harmless to call again.
  static void installLabelBinding();

 private:
  Ref<UIImage> imageFor(const NSAttributedString& text, uint64_t index, bool tint) const;

  const uint64_t sizeClass_;
  Weak<NSObject> container_;
};

// One attachment character holding a new coin.
Ref<NSAttributedString> lx_reader_attributedStringWithHVKCoinTextAttachment(uint64_t sizeClass = 0,
                                                                            const Ref<NSObject>& container = nullptr);
// The regular coin, one blank and the title; the title alone when it is empty.
Ref<NSAttributedString> lx_reader_attributedStringWithPrefixedHVKCoinTextAttachment(const NSAttributedString& title);
