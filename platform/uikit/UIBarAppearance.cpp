/*
 * Picks a bar's background, near-white when there is no tint, and adds a half-point line along one
 * edge.
 */
#include "platform/uikit/UIBarAppearance.h"

Ref<UIColor> UIBarBackgroundColor(const Ref<UIColor>& barTint) {
  return barTint ? barTint : UIColor::colorWithWhite(0.97, 1);
}

Ref<UIView> UIBarAddHairline(UIView& bar, bool atTop) {
  CGRect b = bar.bounds();
  Ref<UIView> hairline = UIView::create(CGRectMake(0, atTop ? 0 : b.size.height - 0.5, b.size.width, 0.5));
  hairline->setBackgroundColor(UIColor::colorWithWhite(0.7, 1));
  // The margin opposite the line's edge flexes, so the line stays on that edge when the bar's
  // height changes.
  hairline->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                (atTop ? UIViewAutoresizingFlexibleBottomMargin : UIViewAutoresizingFlexibleTopMargin));
  bar.addSubview(hairline);
  return hairline;
}
