#pragma once

#include <cstdint>

#include "platform/uikit/UIFont.h"
#include "reader/pages/LXReaderSelectionIndicatorLayer.h"
#include "ui/controls/LXReaderButton.h"
#include "ui/controls/LXReaderButtonLayer.h"

// The settings panel's two kinds of choice buttons and the layers that add
// their badge after the title is laid out.

class _LXReaderStyleSelectorButtonLayer : public LXReaderButtonLayer {
 public:
  // A pill: corner radius half the height; then the contents and the badge.
  void layoutSublayers() override;
  const Ref<LXReaderSelectionIndicatorLayer>& selectionIndicatorLayer() const { return selectionIndicatorLayer_; }

 private:
  Ref<LXReaderSelectionIndicatorLayer> selectionIndicatorLayer_;
};

class _LXReaderFontSizeSelectorButtonLayer : public LXReaderButtonLayer {
 public:
  // The contents with the title moved to the left edge, then the badge.
  void layoutSublayers() override;
  const Ref<LXReaderSelectionIndicatorLayer>& selectionIndicatorLayer() const { return selectionIndicatorLayer_; }

 private:
  Ref<LXReaderSelectionIndicatorLayer> selectionIndicatorLayer_;
};

// A pill for one theme style, "Light" (0) or "Dark" (1), drawn in that
// style's own colours whatever the panel's style.
class LXReaderStyleSelectorButton : public LXReaderButton {
 public:
  static constexpr double kTitleSize = 15;

  static Ref<LXReaderStyleSelectorButton> create(CGRect frame = CGRectZero, uint64_t style = 0);
  LXReaderStyleSelectorButton(CGRect frame, uint64_t style);

  uint64_t style() const { return style_; }
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool shows);
  // Class-wide defaults: the presets' "ui-default" descriptor and "ic_checkmark_s".
  const Ref<UIFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  void setFontDescriptor(const Ref<UIFontDescriptor>& descriptor);
  const Ref<UIImage>& selectionIndicatorImage() const { return selectionIndicatorImage_; }
  void setSelectionIndicatorImage(const Ref<UIImage>& image);

  _LXReaderStyleSelectorButtonLayer& selectorLayer() const;
  std::string className() const override { return "LXReaderStyleSelectorButton"; }

 private:
  std::string title() const;

  bool showsSelectionIndicator_ = false;
  uint64_t style_;
  Ref<UIFontDescriptor> fontDescriptor_;
  Ref<UIImage> selectionIndicatorImage_;
};

// A borderless list row for one content size: "Small" (0), "Medium" (1, with
// a small "Default" note), "Large" (2), "Extra Large" (3), left aligned, in a
// size that grows with the content size.
class LXReaderFontSizeSelectorButton : public LXReaderButton {
 public:
  static constexpr double kNoteSize = 9;
  static constexpr double kNoteGap = 10;

  static Ref<LXReaderFontSizeSelectorButton> create(CGRect frame = CGRectZero, uint64_t style = 1);
  LXReaderFontSizeSelectorButton(CGRect frame, uint64_t style);

  uint64_t style() const { return style_; }
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool shows);
  const Ref<UIFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  void setFontDescriptor(const Ref<UIFontDescriptor>& descriptor);
  const Ref<UIImage>& selectionIndicatorImage() const { return selectionIndicatorImage_; }
  void setSelectionIndicatorImage(const Ref<UIImage>& image);
  // The colour of the "Default" note; gray when none.
  const Ref<UIColor>& alternateForegroundColor() const { return alternateForegroundColor_; }
  void setAlternateForegroundColor(const Ref<UIColor>& color);

  // The title, and for Medium the 10-point gap and the note after it.
  Ref<NSAttributedString> currentAttributedTitle() const override;

  _LXReaderFontSizeSelectorButtonLayer& selectorLayer() const;
  std::string className() const override { return "LXReaderFontSizeSelectorButton"; }

 private:
  std::string title() const;
  double fontSize() const;

  bool showsSelectionIndicator_ = false;
  uint64_t style_;
  Ref<UIFontDescriptor> fontDescriptor_;
  Ref<UIImage> selectionIndicatorImage_;
  Ref<UIColor> alternateForegroundColor_;
};
