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

// What both selector buttons share: a fixed style, a badge shown on demand,
// and a title made from the style's text once a font descriptor is set.
class LXReaderSelectorButton : public LXReaderButton {
 public:
  uint64_t style() const { return style_; }
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  // A change lays the button's layer out again.
  void setShowsSelectionIndicator(bool shows);
  // Class-wide defaults: the presets' "ui-default" descriptor and "ic_checkmark_s".
  const Ref<UIFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  // None removes the title.
  void setFontDescriptor(const Ref<UIFontDescriptor>& descriptor);
  const Ref<UIImage>& selectionIndicatorImage() const { return selectionIndicatorImage_; }
  // Lays out again only while the badge shows.
  void setSelectionIndicatorImage(const Ref<UIImage>& image);

 protected:
  LXReaderSelectorButton(CGRect frame, Ref<LXReaderButtonLayer> layer, uint64_t style);
  // The style's text and size; an unknown style stops the process.
  virtual std::string title() const = 0;
  virtual double titleSize() const = 0;

 private:
  bool showsSelectionIndicator_ = false;
  uint64_t style_;
  Ref<UIFontDescriptor> fontDescriptor_;
  Ref<UIImage> selectionIndicatorImage_;
};

// A pill for one theme style, "Light" (0) or "Dark" (1), drawn in that
// style's own colours whatever the panel's style.
class LXReaderStyleSelectorButton : public LXReaderSelectorButton {
 public:
  static Ref<LXReaderStyleSelectorButton> create(CGRect frame = CGRectZero, uint64_t style = 0);
  LXReaderStyleSelectorButton(CGRect frame, uint64_t style);

  _LXReaderStyleSelectorButtonLayer& selectorLayer() const;
  std::string className() const override { return "LXReaderStyleSelectorButton"; }

 protected:
  std::string title() const override;
  double titleSize() const override { return 15; }
};

// A borderless list row for one content size: "Small" (0), "Medium" (1, with
// a small "Default" note), "Large" (2), "Extra Large" (3), left aligned, in a
// size that grows with the content size.
class LXReaderFontSizeSelectorButton : public LXReaderSelectorButton {
 public:
  static constexpr double kNoteSize = 9;
  static constexpr double kNoteGap = 10;

  static Ref<LXReaderFontSizeSelectorButton> create(CGRect frame = CGRectZero, uint64_t style = 1);
  LXReaderFontSizeSelectorButton(CGRect frame, uint64_t style);

  // The colour of the "Default" note; gray when none.
  const Ref<UIColor>& alternateForegroundColor() const { return alternateForegroundColor_; }
  void setAlternateForegroundColor(const Ref<UIColor>& color);

  // The title, and for Medium the 10-point gap and the note after it.
  Ref<NSAttributedString> currentAttributedTitle() const override;

  _LXReaderFontSizeSelectorButtonLayer& selectorLayer() const;
  std::string className() const override { return "LXReaderFontSizeSelectorButton"; }

 protected:
  std::string title() const override;
  double titleSize() const override;

 private:
  Ref<UIColor> alternateForegroundColor_;
};
