#pragma once

#include <functional>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

// Draws into `rect` (origin zero, the image's size in points) of `context`.
using ZKImageDrawBlock = std::function<void(CGContext& context, CGRect rect)>;

// An image of the size and scale drawn by `draw`; nullptr for a size without
// area (there is nothing to draw into). Scale 0 is the main screen's.
Ref<UIImage> zk_imageWithSize(CGSize size, double scale, const ZKImageDrawBlock& draw);
Ref<UIImage> zk_imageWithSize(CGSize size, const ZKImageDrawBlock& draw);

// The rectangle filled with the colour; nullptr for a nullptr colour.
Ref<UIImage> zk_solidColorImageWithSize(CGSize size, double scale, const Ref<UIColor>& color);
Ref<UIImage> zk_solidColorImageWithSize(CGSize size, const Ref<UIColor>& color);
// One point at scale 1 (one pixel), to be stretched.
Ref<UIImage> zk_solidColorImageWithColor(const Ref<UIColor>& color);

// Copies of the same size and scale; the image is never changed.
// Every painted pixel in the colour, its alpha kept; the image itself for a
// nullptr colour.
Ref<UIImage> zk_tintedImageUsingColor(const Ref<UIImage>& image, const Ref<UIColor>& color);
// Drawn through a saturation blend with opaque black.
Ref<UIImage> zk_desaturatedImage(const Ref<UIImage>& image);
// Clipped to a rounded rectangle; the image itself for a radius below the double
// epsilon.
Ref<UIImage> zk_roundedImageUsingCornerRadius(const Ref<UIImage>& image, double radius);
// The same bitmap and scale tagged with another orientation; the image itself
// when it has that orientation already.
Ref<UIImage> zk_imageWithOrientation(const Ref<UIImage>& image, UIImageOrientation orientation);
// Scaled down to fit the bound, sides rounded up to whole pixels; a bound side
// below the double epsilon does not constrain. The image itself when no
// constrained side is reached.
Ref<UIImage> zk_aspectFitImageConstrainedToSize(const Ref<UIImage>& image, CGSize bound);
