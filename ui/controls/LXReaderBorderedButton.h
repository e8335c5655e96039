#pragma once

#include "reader/core/styles/LXReaderStyleTypes.h"
#include "ui/controls/LXReaderButton.h"
#include "ui/controls/LXReaderButtonLayer.h"

using LXReaderBorderedButtonKind = uint64_t;
enum : LXReaderBorderedButtonKind {
  LXReaderBorderedButtonKindOutlined = 0,
  LXReaderBorderedButtonKindFilled = 1,
};

// A pill with a one-pixel border.
class _LXReaderBorderedButtonLayer : public LXReaderButtonLayer {
 public:
  void layoutSublayers() override;
};

// The reader pages' pill-shaped button (purchase, subscription, retry), outlined
// or filled, recoloured by the reader's theme (0 light, 1 dark).
class LXReaderBorderedButton : public LXReaderButton {
 public:
  static Ref<LXReaderBorderedButton> create(CGRect frame, LXReaderBorderedButtonKind kind);
  LXReaderBorderedButton(CGRect frame, LXReaderBorderedButtonKind kind);

  LXReaderBorderedButtonKind kind() const { return kind_; }
  // Observable as "style".
  LXReaderStyleThemeStyleType style() const { return style_; }
  void setStyle(LXReaderStyleThemeStyleType style);
  // The normal state's mask image and title; observable as "maskImage" and
  // "attributedTitle".
  Ref<UIImage> maskImage() const { return maskImageForState(UIControlStateNormal); }
  void setMaskImage(const Ref<UIImage>& image);
  Ref<NSAttributedString> attributedTitle() const { return storedAttributedTitle(UIControlStateNormal); }
  void setAttributedTitle(const Ref<NSAttributedString>& title);
  using LXReaderButton::setAttributedTitle;
  using LXReaderButton::setMaskImage;

  Value valueForKey(const std::string& key) const override;
  std::string className() const override { return "LXReaderBorderedButton"; }

 private:
  void applyColors();

  LXReaderBorderedButtonKind kind_;
  LXReaderStyleThemeStyleType style_ = LXReaderStyleThemeStyleTypeLight;
};
