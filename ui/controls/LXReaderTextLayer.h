#pragma once

#include "platform/foundation/NSAttributedString.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/CALayer.h"

// Draws one attributed string into its bounds, again whenever the string or
// the bounds change; new contents show at once, without a fade.
class LXReaderTextLayer : public CALayer {
 public:
  static Ref<LXReaderTextLayer> layer();
  LXReaderTextLayer();

  // Copied on set; nullptr draws nothing. Observable as "attributedString".
  const Ref<NSAttributedString>& attributedString() const { return attributedString_; }
  void setAttributedString(const Ref<NSAttributedString>& string);

  void setBounds(CGRect bounds) override;
  void drawInContext(CGContext& context) override;
  Ref<NSObject> objectValueForKey(const std::string& key) const override;

 protected:
  Ref<CALayer> makePresentationCopy() const override;

 private:
  Ref<NSAttributedString> attributedString_;
};

// The size the string takes set on one line per paragraph, unrounded.
CGSize lx_attributedStringSize(const NSAttributedString& string);
