#pragma once

#include <string>

#include "platform/foundation/NSNumberFormatter.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

// The round green knob of the control center's progress bar with the
// progress written on it. Only a new text redraws it; colour and font changes
// show with the next text.
class LXReaderProgressBarKnobLayer : public CALayer {
 public:
  static Ref<LXReaderProgressBarKnobLayer> layer();
  LXReaderProgressBarKnobLayer();

  const Ref<UIColor>& foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(const Ref<UIColor>& color) { foregroundColor_ = color; }
  // nullptr: the system font.
  const Ref<UIFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  void setFontDescriptor(const Ref<UIFontDescriptor>& descriptor) { fontDescriptor_ = descriptor; }
  double fontSize() const { return fontSize_; }
  void setFontSize(double size) { fontSize_ = size; }
  // "" is no text.
  const std::string& string() const { return string_; }
  void setString(const std::string& string);
  // The progress through the formatter; a formatter that gives no text stops the process.
  void setProgress(float progress, const NSNumberFormatter& formatter);

  // Rounds the corners to a circle and shapes the shadow after them.
  void setFrame(CGRect frame);
  void drawInContext(CGContext& context) override;

 protected:
  Ref<CALayer> makePresentationCopy() const override;

 private:
  Ref<UIColor> foregroundColor_;
  Ref<UIFontDescriptor> fontDescriptor_;
  double fontSize_ = 0;
  std::string string_;
};
