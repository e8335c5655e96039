#pragma once

#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"

// The first page of a gifted publication: a picture over the gift letter
// (salutation, message, sender, date).
class LXReaderGiftMessagePageView : public LXReaderPlaceholderPageView {
 public:
  static constexpr const char* kClassName = "LXReaderGiftMessagePageView";

  explicit LXReaderGiftMessagePageView(std::string reuseIdentifier = {});
  std::string className() const override { return kClassName; }

  // The picture above the letter; "ic_gift_wagtail" by default (class-wide).
  const Ref<UIImage>& giftImage() const { return giftImage_; }
  void setGiftImage(Ref<UIImage> image);

  const Ref<UIImageView>& imageView() const { return imageView_; }
  const Ref<UILabel>& label() const { return label_; }

  Ref<NSObject> objectValueForKey(const std::string& key) const override;

 protected:
  void didChangeToContext() override;
  void updateAppearanceForStyle(uint64_t style) override;
  void updatePageConstraints() override;

 private:
  void resetAttributedTextForLabel();

  Ref<UIImage> giftImage_;
  Ref<UIImageView> imageView_;
  Ref<UILabel> label_;
};
