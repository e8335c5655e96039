#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSAttributedString.h"
#include "platform/uikit/CALayer.h"

// The badge in a page's right margin beside a line where annotations end: a
// dark green tab with their number in white (99 at most), shaded at its left
// edge, taking touches over at least 44 by 44 points. Main thread, or any
// thread inside a locked transaction.
class LXReaderAnnotationBadgeLayer : public CALayer {
 public:
  static Ref<LXReaderAnnotationBadgeLayer> layer();
  LXReaderAnnotationBadgeLayer();

  // 0 light, 1 dark; the shading is darker on dark pages.
  uint64_t themeStyleType() const { return themeStyleType_; }
  void setThemeStyleType(uint64_t type);
  uint64_t numberOfAnnotations() const { return numberOfAnnotations_; }
  void setNumberOfAnnotations(uint64_t number);
  // Kept for the owner's bookkeeping only.
  const std::string& annotationIdentifier() const { return annotationIdentifier_; }
  void setAnnotationIdentifier(std::string identifier) { annotationIdentifier_ = std::move(identifier); }
  // The count as drawn.
  const Ref<NSAttributedString>& attributedText() const { return attributedText_; }

  // The device's badge size, whatever is proposed.
  CGSize sizeThatFits(CGSize size) const;
  void drawInContext(CGContext& context) override;
  // Inside the bounds grown to at least 44 points in each direction.
  bool containsPoint(CGPoint point) const override;

  // The device's tab height, also the height of the drawn tab.
  static double tabHeight();
  // The rectangle of the tab within bounds b.
  static CGRect tabRectForBounds(CGRect bounds);

 private:
  void themeStyleDidChange();
  void numberOfAnnotationsDidChange();

  Ref<NSAttributedString> attributedText_;
  uint64_t themeStyleType_ = 0;
  uint64_t numberOfAnnotations_ = 0;
  std::string annotationIdentifier_;
};
