#pragma once

#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIFont.h"

inline constexpr const char* kCAAlignmentNatural = "natural";
inline constexpr const char* kCAAlignmentLeft = "left";
inline constexpr const char* kCAAlignmentRight = "right";
inline constexpr const char* kCAAlignmentCenter = "center";
inline constexpr const char* kCAAlignmentJustified = "justified";
inline constexpr const char* kCATruncationNone = "none";
inline constexpr const char* kCATruncationStart = "start";
inline constexpr const char* kCATruncationEnd = "end";
inline constexpr const char* kCATruncationMiddle = "middle";

// A layer that draws text from its top-left: a plain string in one font,
// size and colour, or an attributed string as it is.
class CATextLayer : public CALayer {
 public:
  static Ref<CATextLayer> layer() { return std::make_shared<CATextLayer>(); }

  const std::string& string() const { return string_; }
  void setString(std::string string);
  // Wins over the plain string when set.
  const Ref<NSAttributedString>& attributedString() const { return attributed_; }
  void setAttributedString(Ref<NSAttributedString> string);
  // The family of the font (the system font when nullptr); its size is fontSize.
  const Ref<UIFont>& font() const { return font_; }
  void setFont(Ref<UIFont> font);
  double fontSize() const { return fontSize_; }
  void setFontSize(double size);
  CGColor foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(const CGColor& color);
  const std::string& alignmentMode() const { return alignmentMode_; }
  void setAlignmentMode(std::string mode);
  // Lines wrap at the bounds' width; otherwise one line per paragraph.
  bool isWrapped() const { return wrapped_; }
  void setWrapped(bool wrapped);
  const std::string& truncationMode() const { return truncationMode_; }
  void setTruncationMode(std::string mode);

 protected:
  Ref<CALayer> makePresentationCopy() const override;
  void drawOwnContent(CGContext& context) override;

 private:
  Ref<NSAttributedString> shownText() const;

  std::string string_;
  Ref<NSAttributedString> attributed_;
  Ref<UIFont> font_;
  double fontSize_ = 36;
  CGColor foregroundColor_{1, 1, 1, 1};
  std::string alignmentMode_ = kCAAlignmentNatural;
  bool wrapped_ = false;
  std::string truncationMode_ = kCATruncationNone;
};
