#include "ui/widgets/LXLabel.h"

CGSize LXLabel::sizeThatFits(CGSize size) const {
  const UIEdgeInsets& insets = lxTextInsets_;
  const double horizontal = insets.left + insets.right;
  const double vertical = insets.top + insets.bottom;
  CGSize text = UILabel::sizeThatFits({size.width - horizontal, size.height - vertical});
  return {text.width + horizontal, text.height + vertical};
}

void LXLabel::drawTextInRect(CGRect rect) { UILabel::drawTextInRect(UIEdgeInsetsInsetRect(rect, lxTextInsets_)); }
