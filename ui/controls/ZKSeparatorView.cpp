/*
 * Draws a stack of thin lines whose number comes from the colour list and whose thickness comes
 * from the size class. The axis decides which dimension is fixed: intrinsicContentSize() reports
 * count times thickness across the lines, and the layout priorities make the layout hold to it.
 * Setters therefore invalidate that size when it may change, and drawRect() fills the lines using
 * the same thickness. An axis or size class other than 0 or 1 ends in ZKFatal when it is used.
 */
#include "ui/controls/ZKSeparatorView.h"

#include <cmath>
#include <limits>

#include "foundation/ZKFatal.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

Ref<ZKSeparatorView> ZKSeparatorView::create(CGRect frame) { return std::make_shared<ZKSeparatorView>(frame); }

ZKSeparatorView::ZKSeparatorView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  // Makes a change of bounds redraw the lines instead of stretching the old drawing;
  // setSeparatorColors() relies on this when the number of lines changes.
  setContentMode(UIViewContentModeRedraw);
  updateContentHuggingAndCompressionResistancePriority();
}

void ZKSeparatorView::setSeparatorAxis(uint64_t axis) {
  if (axis == separatorAxis_) return;
  // Stored first, because the priorities below are worked out from the member.
  separatorAxis_ = axis;
  updateContentHuggingAndCompressionResistancePriority();
  invalidateIntrinsicContentSize();
}

void ZKSeparatorView::setSeparatorSizeClass(uint64_t sizeClass) {
  if (sizeClass == separatorSizeClass_) return;
  separatorSizeClass_ = sizeClass;
  invalidateIntrinsicContentSize();
}

void ZKSeparatorView::setSeparatorColors(std::vector<ZKSeparatorColor> colors) {
  // Counted before the move replaces the list the count is taken from.
  const size_t before = numberOfSeparators();
  separatorColors_ = std::move(colors);
  // Another number of lines changes the size, and the new bounds redraw.
  if (numberOfSeparators() == before) {
    setNeedsDisplay();
  } else {
    invalidateIntrinsicContentSize();
  }
}

// Across the lines, hugging and compression resistance are both required, so the view is neither
// stretched nor squeezed; along them the low fitting-size level lets other constraints decide the
// length.
void ZKSeparatorView::updateContentHuggingAndCompressionResistancePriority() {
  UILayoutPriority horizontal = 0;
  UILayoutPriority vertical = 0;
  switch (separatorAxis_) {
    case 0:
      horizontal = UILayoutPriorityFittingSizeLevel;
      vertical = UILayoutPriorityRequired;
      break;
    case 1:
      horizontal = UILayoutPriorityRequired;
      vertical = UILayoutPriorityFittingSizeLevel;
      break;
    default:
      ZKFatal("Unrecognized separator axis %lu.", static_cast<unsigned long>(separatorAxis_));
  }
  setContentHuggingPriority(horizontal, UILayoutConstraintAxisHorizontal);
  setContentHuggingPriority(vertical, UILayoutConstraintAxisVertical);
  setContentCompressionResistancePriority(horizontal, UILayoutConstraintAxisHorizontal);
  setContentCompressionResistancePriority(vertical, UILayoutConstraintAxisVertical);
}

double ZKSeparatorView::separatorThickness() const {
  switch (separatorSizeClass_) {
    case 0:
      return 1.0;
    case 1: {
      UIWindow* window = this->window();
      // Outside a window the main screen's scale stands in, so the thickness can change once the
      // view enters a window. At scale 3 a line is 1/3 point thick.
      Ref<UIScreen> screen = window ? window->screen() : nullptr;
      if (!screen) screen = UIScreen::mainScreen();
      return 1.0 / screen->scale();
    }
    default:
      ZKFatal("Unrecognized separator size class %lu.", static_cast<unsigned long>(separatorSizeClass_));
  }
}

CGSize ZKSeparatorView::intrinsicContentSize() const {
  // Two colours in size class 1 at scale 2 give 2 * 0.5 = 1 point; an empty list gives 0 and the
  // view collapses across its axis.
  const double total = static_cast<double>(numberOfSeparators()) * separatorThickness();
  switch (separatorAxis_) {
    case 0:
      return {UIViewNoIntrinsicMetric, total};
    case 1:
      return {total, UIViewNoIntrinsicMetric};
    default:
      ZKFatal("Unrecognized separator axis %lu.", static_cast<unsigned long>(separatorAxis_));
  }
}

CGSize ZKSeparatorView::sizeThatFits(CGSize size) const {
  CGSize fitting = intrinsicContentSize();
  const double epsilon = std::numeric_limits<double>::epsilon();
  // UIViewNoIntrinsicMetric is negative, so a real thickness, even 0, can't match it. One
  // horizontal one-point line offered 320 x 44 answers 320 x 1.
  if (std::fabs(fitting.width - UIViewNoIntrinsicMetric) <= epsilon) fitting.width = size.width;
  if (std::fabs(fitting.height - UIViewNoIntrinsicMetric) <= epsilon) fitting.height = size.height;
  return fitting;
}

void ZKSeparatorView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context || separatorColors_.empty()) return;
  const CGRect b = bounds();
  const double t = separatorThickness();
  for (size_t i = 0; i < separatorColors_.size(); ++i) {
    const ZKSeparatorColor& entry = separatorColors_[i];
    // A null UIColor is painted clear but still keeps its place, so the lines after it don't
    // shift.
    CGColor color = std::holds_alternative<CGColor>(entry) ? std::get<CGColor>(entry)
                    : std::get<Ref<UIColor>>(entry)    ? std::get<Ref<UIColor>>(entry)->CGColor()
                                                       : CGColor::clear();
    // Lines follow each other without gaps: at a thickness of 0.5 the third one starts 1 point
    // from the edge.
    const double offset = static_cast<double>(i) * t;
    CGRect line;
    switch (separatorAxis_) {
      case 0:
        line = CGRectMake(CGRectGetMinX(b), CGRectGetMinY(b) + offset, b.size.width, t);
        break;
      case 1:
        line = CGRectMake(CGRectGetMinX(b) + offset, CGRectGetMinY(b), t, b.size.height);
        break;
      default:
        ZKFatal("Unrecognized separator axis %lu.", static_cast<unsigned long>(separatorAxis_));
    }
    context->setFillColor(color);
    context->fillRect(line);
  }
}

void ZKSeparatorView::didMoveToWindow() {
  UIView::didMoveToWindow();
  // The thickness may depend on the window's screen, so a size computed before the move can be out
  // of date.
  invalidateIntrinsicContentSize();
}
