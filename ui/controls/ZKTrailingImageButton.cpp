/*
 * Swaps the button's usual order by exchanging the horizontal places of title and image; their
 * widths and vertical positions stay as UIButton computes them.
 */
#include "ui/controls/ZKTrailingImageButton.h"

CGRect ZKTrailingImageButton::titleRectForContentRect(CGRect contentRect) const {
  CGRect title = UIButton::titleRectForContentRect(contentRect);
  title.origin.x = CGRectGetMinX(UIButton::imageRectForContentRect(contentRect));
  return title;
}

CGRect ZKTrailingImageButton::imageRectForContentRect(CGRect contentRect) const {
  CGRect image = UIButton::imageRectForContentRect(contentRect);
  // Uses the base class's title rect, not the override above, which has already moved. With the
  // image at 0 to 20 and the title at 20 to 80, the title moves to 0 to 60 and the image to 60 to
  // 80.
  image.origin.x = CGRectGetMaxX(UIButton::titleRectForContentRect(contentRect)) - image.size.width;
  return image;
}
