/*
 * Tests images from drawing to display: image contexts, orientation, encoding, lookup by name,
 * tinting, and colour conversion at the end. Most images are drawn in the test through a stack of
 * image contexts, where each begin needs its end even if no context could be made. Sizes are in
 * points and the pixel counts follow from the image's scale, so many checks compare the two.
 * Lookup and default scale depend on the current device profile, which a scoped object sets and
 * restores.
 */
#include "platform/uikit/UIImage.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TempDir.h"

namespace {

// A solid image of `points` at `scale`, drawn through an image context.
Ref<UIImage> solid(CGSize points, double scale, const Ref<UIColor>& color) {
  UIGraphicsBeginImageContextWithOptions(points, false, scale);
  // Sets the fill colour of the current context, so it must come after the context has begun.
  color->setFill();
  UIGraphicsGetCurrentContext()->fillRect({CGPointZero, points});
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

TEST(UIImageTest, ImageContextsCountPixelsAtTheirScale) {
  Ref<UIImage> big = solid({200, 100}, 2, UIColor::redColor());
  ASSERT_TRUE(big);
  EXPECT_EQ(big->size(), CGSizeMake(200, 100));
  EXPECT_EQ(big->CGImage()->width(), 400u);
  // Fitted to 150 by 75 points at the image's scale: 300 by 150 pixels.
  UIGraphicsBeginImageContextWithOptions({150, 75}, false, big->scale());
  big->drawInRect(CGRectMake(0, 0, 150, 75));
  Ref<UIImage> fitted = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  EXPECT_EQ(fitted->CGImage()->width(), 300u);
  EXPECT_EQ(fitted->CGImage()->height(), 150u);
  EXPECT_EQ(fitted->size(), CGSizeMake(150, 75));
  // Reads the last pixel of the 300 by 150 image, to show that the drawing reaches the far corner.
  EXPECT_EQ(fitted->CGImage()->colorAt(299, 149), (CGColor{1, 0, 0, 1}));
  // A derived side of 20.9 points at scale 2 takes 42 pixels.
  EXPECT_EQ(UIGraphicsPixelsForPoints(20.9, 2), 42u);
  // 21 * 2 is exactly 42, so no extra pixel is added.
  EXPECT_EQ(UIGraphicsPixelsForPoints(21, 2), 42u);

  // No area: no context, but the stack stays paired.
  UIGraphicsBeginImageContextWithOptions({0, 10}, false, 1);
  // A width of 0 gives a null context and a null image, and drawing code has to allow for that.
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
  EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
  // The end is still required after a begin that made no context; it removes the empty entry,
  // leaving nothing current.
  UIGraphicsEndImageContext();
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);

  ScopedDeviceProfile plus("iphone-5.5");
  EXPECT_EQ(solid({1, 1}, 0, UIColor::redColor())->scale(), 3);  // 0 means the screen's scale
}

TEST(UIImageTest, OrientationTurnsTheSizeAndTheDrawing) {
  // 2 by 1 pixels: red on the left, blue on the right.
  UIGraphicsBeginImageContextWithOptions({2, 1}, false, 1);
  CGContext* context = UIGraphicsGetCurrentContext();
  context->setFillColor({1, 0, 0, 1});
  context->fillRect(CGRectMake(0, 0, 1, 1));
  context->setFillColor({0, 0, 1, 1});
  context->fillRect(CGRectMake(1, 0, 1, 1));
  Ref<UIImage> up = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // The pixels stay 2 by 1; only the reported size is turned, to 1 by 2. The turn itself happens
  // when the image is drawn.
  Ref<UIImage> right = UIImage::imageWithCGImage(up->CGImage(), 1, UIImageOrientationRight);
  EXPECT_EQ(right->size(), CGSizeMake(1, 2));
  UIGraphicsBeginImageContextWithOptions({1, 2}, false, 1);
  right->drawInRect(CGRectMake(0, 0, 1, 2));
  Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // Turned clockwise: the left (red) end is now at the top.
  EXPECT_GT(drawn->CGImage()->colorAt(0, 0).red, 0.9);
  EXPECT_GT(drawn->CGImage()->colorAt(0, 1).blue, 0.9);
  // Asking for the mode the image already has returns the same object, not a copy.
  EXPECT_EQ(up->imageWithRenderingMode(UIImageRenderingModeAutomatic), up);
  EXPECT_EQ(up->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate)->renderingMode(), 2);
}

TEST(UIImageTest, PNGAndJPEGData) {
  Ref<UIImage> image = solid({4, 3}, 2, UIColor::colorWithRed(0, 0.5, 1, 0.5));
  // Passes the scale explicitly: the encoded image is 8 by 6 pixels, which at scale 2 is 4 by 3
  // points again.
  Ref<UIImage> png = UIImage::imageWithData(UIImagePNGRepresentation(image), 2);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->size(), CGSizeMake(4, 3));
  // PNG is lossless, so even the half-transparent pixels must match exactly.
  EXPECT_EQ(png->CGImage()->pixels(), image->CGImage()->pixels());
  Ref<UIImage> jpeg = UIImage::imageWithData(UIImageJPEGRepresentation(image, 0.9));
  ASSERT_TRUE(jpeg);
  // Without a scale argument each pixel counts as a point, hence 8 by 6. JPEG is lossy, so the
  // pixels are not compared.
  EXPECT_EQ(jpeg->size(), CGSizeMake(8, 6));
  EXPECT_TRUE(UIImagePNGRepresentation(nullptr).empty());
  // A signature with no image behind it gives null.
  EXPECT_EQ(UIImage::imageWithData(Data(std::string_view("GIF89a"))), nullptr);
}

TEST(UIImageTest, NamedImagesPreferTheMostSpecificFile) {
  TempDir dir;
  // Each colour marks a file variant, so the pixel read back tells which file was chosen.
  Data red = UIImagePNGRepresentation(solid({1, 1}, 1, UIColor::redColor()));
  Data green = UIImagePNGRepresentation(solid({1, 1}, 1, UIColor::greenColor()));
  Data blue = UIImagePNGRepresentation(solid({1, 1}, 1, UIColor::blueColor()));
  ASSERT_TRUE(red.writeToFile(dir.file("icon.png")));
  ASSERT_TRUE(green.writeToFile(dir.file("icon@2x.png")));
  ASSERT_TRUE(blue.writeToFile(dir.file("icon@2x~ipad.png")));
  ASSERT_TRUE(blue.writeToFile(dir.file("badge~ipad.png")));
  ASSERT_TRUE(red.writeToFile(dir.file("badge.png")));
  Ref<NSBundle> bundle = NSBundle::bundleWithPath(dir.path());
  struct Case {
    const char* sentence;
    const char* profile;
    const char* name;
    // The scale expected on the image follows the chosen file, not the screen: a 3x phone that
    // falls back to the @2x file gets 2.
    double scale;
    CGColor color;
  } cases[] = {
      {"a 2x phone takes the @2x file", "iphone-4.7", "icon", 2, {0, 1, 0, 1}},
      {"a 2x tablet takes the @2x~ipad file", "ipad-retina", "icon", 2, {0, 0, 1, 1}},
      {"a 1x tablet takes the plain file before any @2x", "ipad", "icon", 1, {1, 0, 0, 1}},
      {"a 3x phone falls back to @2x", "iphone-5.5", "icon", 2, {0, 1, 0, 1}},
      {"a tablet takes ~ipad without a scale", "ipad", "badge", 1, {0, 0, 1, 1}},
      {"a phone never takes ~ipad", "iphone-4", "badge", 1, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    ScopedDeviceProfile profile(c.profile);
    // All rows use one bundle, and "icon" is looked up on four devices in turn. An image cached
    // for one device must therefore not be handed to another with a different best file.
    Ref<UIImage> image = UIImage::imageNamed(c.name, bundle);
    ASSERT_TRUE(image) << c.sentence;
    EXPECT_EQ(image->scale(), c.scale) << c.sentence;
    EXPECT_EQ(image->CGImage()->colorAt(0, 0), c.color) << c.sentence;
    // A repeated lookup on the same device returns the very same object.
    EXPECT_EQ(UIImage::imageNamed(c.name, bundle), image) << c.sentence << ": cached";
  }
  const uint64_t lookups = UIImage::platformNamedLookupCount();
  EXPECT_EQ(UIImage::imageNamed("missing", bundle), nullptr);
  EXPECT_EQ(UIImage::imageNamed("", bundle), nullptr);
  // Failed lookups are counted too, including the one with an empty name.
  EXPECT_EQ(UIImage::platformNamedLookupCount(), lookups + 2);
  Ref<UIImage> file = UIImage::imageWithContentsOfFile(dir.file("icon@2x.png"));
  ASSERT_TRUE(file);
  // When a file is loaded by its path, the scale comes from the @2x in its name, whatever the
  // device.
  EXPECT_EQ(file->scale(), 2);
}

TEST(UIImageTest, TemplateImagesShowInTheTint) {
  // The shape is black at half alpha. As a template only its alpha matters, so the black must not
  // show up in the result.
  Ref<UIImage> shape = solid({2, 2}, 1, UIColor::colorWithWhite(0, 0.5))->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
  Ref<UIImageView> view = UIImageView::create(shape);
  EXPECT_EQ(view->frame(), CGRectMake(0, 0, 2, 2));
  view->setTintColor(UIColor::redColor());
  // The tint is already drawn into the layer's contents, so the check reads the pixel there and
  // not from the image.
  CGColor shown = view->layer()->contents()->colorAt(1, 1);
  EXPECT_NEAR(shown.red, 1, 0.01);
  EXPECT_NEAR(shown.alpha, 0.5, 0.01);  // the image's alpha is kept
  EXPECT_EQ(view->intrinsicContentSize(), CGSizeMake(2, 2));
}

TEST(UIImageTest, ImageViewsKeepTheImageScaleInAWindowOfAnotherScale) {
  ScopedDeviceProfile pad("ipad");  // a screen of scale 1
  // A 3x image on a 1x screen: entering the window must not replace the layer's scale with the
  // screen's. The tinted view is tested separately because its contents are drawn anew from the
  // template.
  Ref<UIImageView> view = UIImageView::create(solid({4, 4}, 3, UIColor::redColor()));
  Ref<UIImageView> tinted =
      UIImageView::create(solid({4, 4}, 3, UIColor::blackColor())->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
  Ref<UIWindow> window = UIWindow::create();
  window->addSubview(view);
  window->addSubview(tinted);
  EXPECT_EQ(view->layer()->contentsScale(), 3);
  EXPECT_EQ(tinted->layer()->contentsScale(), 3);
}

TEST(UIColorTest, ComponentsRoundTrip) {
  // A hue of 30 degrees is halfway between red at 0 and yellow at 60, so green comes out as 0.5
  // with red full and blue 0.
  Ref<UIColor> orange = UIColor::colorWithHue(30.0 / 360, 1, 1, 1);
  double r, g, b, a, h, s, v, w;
  orange->getRed(&r, &g, &b, &a);
  EXPECT_NEAR(r, 1, 1e-9);
  EXPECT_NEAR(g, 0.5, 1e-9);
  EXPECT_NEAR(b, 0, 1e-9);
  orange->getHue(&h, &s, &v, &a);
  EXPECT_NEAR(h, 30.0 / 360, 1e-9);
  EXPECT_NEAR(s, 1, 1e-9);
  UIColor::colorWithWhite(0.25, 0.5)->getWhite(&w, &a);
  EXPECT_NEAR(w, 0.25, 1e-9);
  EXPECT_EQ(a, 0.5);
  // Components are limited to the range 0 to 1: 2 becomes 1, -1 becomes 0, and an alpha of 7
  // becomes 1.
  EXPECT_EQ(UIColor::colorWithRed(2, -1, 0.5, 7)->CGColor(), (CGColor{1, 0, 0.5, 1}));
  EXPECT_TRUE(UIColor::redColor()->colorWithAlphaComponent(0.5)->isEqual(*UIColor::colorWithRed(1, 0, 0, 0.5)));
  // Two null colours count as equal, while a null and a real colour do not.
  EXPECT_TRUE(UIColorsEqual(nullptr, nullptr));
  EXPECT_FALSE(UIColorsEqual(UIColor::redColor(), nullptr));
}

}  // namespace
