// Layers drawn through a picture of themselves: transitions on the clock,
// perspective and rasterizing; and the layer kinds that draw on their own.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/CAGradientLayer.h"
#include "platform/uikit/CAReplicatorLayer.h"
#include "platform/uikit/CAScrollLayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/CATextLayer.h"
#include "platform/uikit/CATransition.h"
#include "tests/platform/uikit/LayerPicture.h"

namespace {

// One solid colour per layer, so a single pixel tells which layer was drawn there.
Ref<CALayer> filled(CGRect frame, const CGColor& color) {
  Ref<CALayer> layer = CALayer::layer();
  layer->setFrame(frame);
  layer->setBackgroundColor(color);
  return layer;
}

// Compares channel by channel. The default tolerance is between 7 and 8 steps of an 8-bit channel,
// enough for rounding in the blending.
bool near(const CGColor& a, const CGColor& b, double tolerance = 0.03) {
  return std::fabs(a.red - b.red) <= tolerance && std::fabs(a.green - b.green) <= tolerance &&
         std::fabs(a.blue - b.blue) <= tolerance && std::fabs(a.alpha - b.alpha) <= tolerance;
}

// Rows of the column that are drawn at all.
int coveredRows(const CGImage& image, size_t x) {
  // Goes by alpha, so it measures a layer's height only when what lies behind it is clear. Pixels
  // at an edge count once they are more than half covered.
  int rows = 0;
  for (size_t y = 0; y < image.height(); ++y) rows += image.colorAt(x, y).alpha > 0.5;
  return rows;
}

TEST(CATransitionTest, KindsAndSubtypesOnTheClock) {
  // The probes lie on either side of the moving edge. A push from the right has its edge at x = 50
  // halfway, hence 25 and 75; a move in from the left has it at x = 25 after a quarter, hence 20
  // and 30.
  struct Case {
    const char* sentence;
    const char* type;
    const char* subtype;
    double at;  // of a one-second transition
    CGPoint probe;
    CGColor expected;
  } cases[] = {
      {"fade, halfway: an even mix", kCATransitionFade, "", 0.5, {50, 50}, {0.5, 0, 0.5, 1}},
      {"push from the right, halfway: the old picture on the left", kCATransitionPush, kCATransitionFromRight, 0.5, {25, 50}, kRed},
      {"push from the right, halfway: the new one on the right", kCATransitionPush, kCATransitionFromRight, 0.5, {75, 50}, kBlue},
      {"move in from the left, a quarter in: the new picture's edge at 25", kCATransitionMoveIn, kCATransitionFromLeft, 0.25,
       {20, 50}, kBlue},
      {"move in from the left, a quarter in: the old picture still beyond", kCATransitionMoveIn, kCATransitionFromLeft, 0.25,
       {30, 50}, kRed},
      {"reveal from the bottom, halfway: the old picture leaves upwards", kCATransitionReveal, kCATransitionFromBottom, 0.5,
       {50, 25}, kRed},
      {"reveal from the bottom, halfway: the new one lies under it", kCATransitionReveal, kCATransitionFromBottom, 0.5,
       {50, 75}, kBlue},
      {"after the end only the new picture", kCATransitionPush, kCATransitionFromTop, 1.5, {50, 5}, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    // A clock for each case: time moves only when the test advances it, so the transition is
    // caught at exactly `at` seconds.
    ScopedManualClock clock;
    Ref<CALayer> root = filled(CGRectMake(0, 0, 100, 100), CGColor{1, 1, 1, 1});
    Ref<CALayer> page = filled(CGRectMake(0, 0, 100, 100), kRed);
    root->addSublayer(page);
    Ref<CATransition> transition = CATransition::animation();
    transition->setType(c.type);
    transition->setSubtype(c.subtype);
    transition->setDuration(1);
    // Added while the page is still red and before it turns blue. That order makes red the old
    // picture and blue the new one.
    page->addAnimation(transition, "transition");
    page->setBackgroundColor(kBlue);
    clock.advance(c.at);
    // Lets the main queue deal with a transition that has ended; the check below expects it to be
    // gone from the layer by then.
    pumpMainUntilIdle();
    Ref<CGImage> image = render(root, 100, 100);
    CGColor seen = image->colorAt(size_t(c.probe.x), size_t(c.probe.y));
    EXPECT_TRUE(near(seen, c.expected)) << seen.red << " " << seen.green << " " << seen.blue << " " << seen.alpha;
    // Holds in both directions: at 0.5 the animation must still be there, at 1.5 it must not.
    EXPECT_EQ(page->animationForKey("transition") == nullptr, c.at > 1);
  }
}

TEST(CALayerPerspectiveTest, ThePictureIsWarpedNotJustItsAffinePart) {
  Ref<CALayer> root = filled(CGRectMake(0, 0, 200, 200), CGColor::clear());
  Ref<CALayer> card = filled(CGRectMake(50, 50, 100, 100), kRed);
  root->addSublayer(card);
  CATransform3D perspective = CATransform3DIdentity;
  // Puts the eye 200 points in front of the layer. Turned by 0.6, an edge 50 points from the
  // centre moves about 28 in depth, so the near edge is drawn 100 * 200 / 172, about 116 high, and
  // the far one about 88. The limits of 110 and 95 below lie between these and the flat 100.
  perspective.m34 = -1.0 / 200;
  card->setTransform(CATransform3DRotate(perspective, 0.6, 0, 1, 0));
  Ref<CGImage> image = render(root, 200, 200);
  // One edge stands taller than the layer and the other shorter; the affine
  // part alone would draw an upright rectangle exactly 100 high.
  int tallest = 0, shortest = 200;
  for (size_t x = 0; x < 200; ++x) {
    int rows = coveredRows(*image, x);
    // Columns beside the card have no drawn rows and would pull the shortest down to 0.
    if (rows == 0) continue;
    tallest = std::max(tallest, rows);
    shortest = std::min(shortest, rows);
  }
  EXPECT_GT(tallest, 110);
  EXPECT_LT(shortest, 95);
  // Both columns are 30 points from the centre at 100, so without perspective they would be
  // equally high.
  EXPECT_GT(coveredRows(*image, 70), coveredRows(*image, 130) + 10);  // the left edge comes nearer
  EXPECT_TRUE(near(image->colorAt(100, 100), kRed));

  // Turned past the eye: nothing to draw, and nothing breaks.
  card->setTransform(CATransform3DRotate(perspective, 1.55, 0, 1, 0));
  perspective.m34 = -1.0 / 20;
  // With the eye 20 points away, an edge 50 from the centre turned by 1.2 comes about 47 forward,
  // which is behind the eye. Dividing by the depth there would give nonsense coordinates, so the
  // drawing has to cope with it.
  card->setTransform(CATransform3DRotate(perspective, 1.2, 0, 1, 0));
  Ref<CGImage> behind = render(root, 200, 200);
  EXPECT_NE(behind, nullptr);
}

TEST(CALayerPerspectiveTest, SublayerTransformGivesPerspectiveToChildren) {
  Ref<CALayer> root = filled(CGRectMake(0, 0, 200, 200), CGColor::clear());
  CATransform3D perspective = CATransform3DIdentity;
  perspective.m34 = -1.0 / 200;
  // The card itself has a plain rotation. The perspective comes from its parent, so the heights
  // can differ only if this transform reaches the children.
  root->setSublayerTransform(perspective);
  Ref<CALayer> card = filled(CGRectMake(50, 50, 100, 100), kBlue);
  card->setTransform(CATransform3DMakeRotation(-0.6, 0, 1, 0));
  root->addSublayer(card);
  Ref<CGImage> image = render(root, 200, 200);
  // Turned the other way: the right edge is the near one.
  int left = coveredRows(*image, 70), right = coveredRows(*image, 130);
  EXPECT_GT(right, left + 5);
}

TEST(CALayerRasterizeTest, RasterizedLayersKeepTheirLookAtTheirScale) {
  // A rasterization scale of 0 has to follow the scale being drawn at: rendered at 2, it must look
  // like the layer drawn directly. Rounded corners, a partly clear group and a sublayer give the
  // bitmap edges and blending to get wrong.
  auto makeRoot = [](bool rasterize, double scale) {
    Ref<CALayer> root = filled(CGRectMake(0, 0, 60, 60), CGColor{1, 1, 1, 1});
    Ref<CALayer> group = filled(CGRectMake(10, 10, 40, 40), kRed);
    group->setCornerRadius(12);
    group->setOpacity(0.8);
    group->addSublayer(filled(CGRectMake(5, 5, 10, 10), kBlue));
    group->setShouldRasterize(rasterize);
    group->setRasterizationScale(scale);
    root->addSublayer(group);
    return root;
  };
  Ref<CGImage> plain = render(makeRoot(false, 0), 120, 120, 2);
  Ref<CGImage> same = render(makeRoot(true, 0), 120, 120, 2);
  Ref<CGImage> coarse = render(makeRoot(true, 0.25), 120, 120, 2);
  int worstSame = 0, worstCoarse = 0;
  for (size_t i = 0; i < plain->pixels().size(); ++i) {
    // A pixel packs four 8-bit channels into 32 bits, and each is compared by itself. The casts to
    // int come before the subtraction, which would wrap round for unsigned values.
    for (int shift = 0; shift < 32; shift += 8) {
      worstSame = std::max(worstSame, std::abs(int((plain->pixels()[i] >> shift) & 0xff) - int((same->pixels()[i] >> shift) & 0xff)));
      worstCoarse =
          std::max(worstCoarse, std::abs(int((plain->pixels()[i] >> shift) & 0xff) - int((coarse->pixels()[i] >> shift) & 0xff)));
    }
  }
  EXPECT_LE(worstSame, 3);
  EXPECT_GT(worstCoarse, 40);  // a quarter-scale bitmap blurs the edges
}

// The picture is drawn at scale 2, so the pixel probed at the end, row 94, is 47 points down. The
// knob ends at 45, so anything darker than white there can only be the shadow; a bitmap cut to the
// layer's bounds would lose it.
TEST(CALayerRasterizeTest, RasterizedLayersKeepTheShadowAroundThem) {
  auto makeRoot = [](bool rasterize) {
    Ref<CALayer> root = filled(CGRectMake(0, 0, 60, 60), CGColor{1, 1, 1, 1});
    Ref<CALayer> knob = filled(CGRectMake(15, 15, 30, 30), kRed);
    knob->setCornerRadius(15);
    knob->setShadowOpacity(1);
    knob->setShadowColor({0, 0, 0, 0.4});
    knob->setShadowOffset({0, 2});
    knob->setShadowRadius(4);
    CGPath path;
    path.addRoundedRect(knob->bounds(), 15, 15);
    // The path is in the knob's own coordinates, which is why it is built from its bounds and not
    // its frame.
    knob->setShadowPath(path);
    knob->setShouldRasterize(rasterize);
    root->addSublayer(knob);
    return root;
  };
  Ref<CGImage> plain = render(makeRoot(false), 120, 120, 2);
  Ref<CGImage> rasterized = render(makeRoot(true), 120, 120, 2);
  int worst = 0;
  for (size_t i = 0; i < plain->pixels().size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      worst = std::max(worst, std::abs(int((plain->pixels()[i] >> shift) & 0xff) -
                                       int((rasterized->pixels()[i] >> shift) & 0xff)));
    }
  }
  EXPECT_LE(worst, 3);
  // The shadow reaches below the knob's bounds.
  EXPECT_LT(rasterized->colorAt(60, 94).red, 0.97);
}

// Largest difference of any channel of any pixel.
int worstDifference(const CGImage& a, const CGImage& b) {
  // Pixels beyond the smaller picture are left out, so both should have the same size. The result
  // runs from 0 for identical pictures to 255.
  int worst = 0;
  for (size_t i = 0; i < a.pixels().size() && i < b.pixels().size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((a.pixels()[i] >> shift) & 0xff) - int((b.pixels()[i] >> shift) & 0xff)));
  return worst;
}

// rasterizationCount tells how often the group's bitmap was made. Moving or turning the group
// reuses the bitmap, while a change to its size, its look or anything inside it makes a new one.
TEST(CALayerRasterizeTest, TheBitmapIsKeptUntilTheTreeOrItsSizeChanges) {
  ScopedManualClock clock;
  Ref<CALayer> root = filled(CGRectMake(0, 0, 100, 100), CGColor{1, 1, 1, 1});
  Ref<CALayer> group = filled(CGRectMake(10, 10, 60, 60), kRed);
  group->setCornerRadius(8);
  Ref<CALayer> child = filled(CGRectMake(5, 5, 20, 20), kBlue);
  Ref<CAShapeLayer> shape = CAShapeLayer::layer();
  shape->setFrame(CGRectMake(30, 30, 20, 20));
  CGPath square;
  square.addRect(CGRectMake(0, 0, 20, 20));
  shape->setPath(square);
  shape->setFillColor(CGColor{0, 1, 0, 1});
  Ref<CATextLayer> text = CATextLayer::layer();
  text->setFrame(CGRectMake(0, 40, 60, 20));
  text->setString("Aa");
  text->setForegroundColor({0, 0, 0, 1});
  group->addSublayer(child);
  group->addSublayer(shape);
  group->addSublayer(text);
  group->setShouldRasterize(true);
  root->addSublayer(group);
  // The first drawing makes the bitmap, which is the count the cases build on.
  render(root, 200, 200, 2);
  ASSERT_EQ(group->rasterizationCount(), 1u);

  // The cases run in order on one tree and lean on each other: the removal takes away the sublayer
  // added just before it, and the last case changes the mask set by the one above. The child stays
  // hidden from its own case on, and changes to it still count as changes to the tree.
  struct Case {
    const char* change;
    std::function<void()> apply;
    bool redraws;
  } cases[] = {
      {"nothing", [] {}, false},
      {"the layer moved", [&] { group->setPosition({50, 45}); }, false},
      {"the layer's frame set to its own place again", [&] { group->setFrame(group->frame()); }, false},
      {"the layer turned", [&] { group->setAffineTransform(CGAffineTransformMakeRotation(0.3)); }, false},
      {"the layer's size", [&] { group->setBounds(CGRectMake(0, 0, 70, 60)); }, true},
      {"its own colour", [&] { group->setBackgroundColor(CGColor{1, 0.5, 0, 1}); }, true},
      {"a sublayer's colour", [&] { child->setBackgroundColor(CGColor{0, 0, 0, 1}); }, true},
      {"a sublayer moved", [&] { child->setPosition({40, 20}); }, true},
      {"a sublayer turned", [&] { child->setAffineTransform(CGAffineTransformMakeRotation(0.5)); }, true},
      {"a sublayer hidden", [&] { child->setHidden(true); }, true},
      {"a shape's fill", [&] { shape->setFillColor(CGColor{1, 0, 1, 1}); }, true},
      {"a text's string", [&] { text->setString("Zz"); }, true},
      {"a sublayer asked to redraw", [&] { child->setNeedsDisplay(); }, true},
      {"contents set from a picture", [&] { child->setContents(render(filled(CGRectMake(0, 0, 4, 4), kRed), 4, 4)); }, true},
      {"a sublayer added", [&] { group->addSublayer(filled(CGRectMake(0, 0, 10, 10), CGColor{0, 0, 0, 1})); }, true},
      {"a sublayer removed", [&] { group->sublayers().back()->removeFromSuperlayer(); }, true},
      {"a mask", [&] { group->setMask(filled(CGRectMake(0, 0, 30, 60), CGColor{0, 0, 0, 1})); }, true},
      {"the mask changed", [&] { group->mask()->setBounds(CGRectMake(0, 0, 60, 60)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Read again for each case, because the fresh bitmap made at the end of the previous one
    // raised the count too.
    uint64_t before = group->rasterizationCount();
    c.apply();
    Ref<CGImage> drawn = render(root, 200, 200, 2);
    EXPECT_EQ(group->rasterizationCount(), before + (c.redraws ? 1 : 0));
    // Kept or new, the picture is the one a fresh bitmap of the tree gives now.
    group->setShouldRasterize(false);
    // Switching rasterizing off and on makes the next drawing build a new bitmap to compare with.
    // A bitmap kept wrongly would show up as a difference here.
    group->setShouldRasterize(true);
    Ref<CGImage> fresh = render(root, 200, 200, 2);
    EXPECT_EQ(worstDifference(*drawn, *fresh), 0);
  }

  // Drawn at another scale, it is made at that scale.
  uint64_t before = group->rasterizationCount();
  // The bitmap at hand was made for scale 2 and doesn't fit a drawing at scale 1.
  render(root, 100, 100, 1);
  EXPECT_EQ(group->rasterizationCount(), before + 1);

  // While something in it animates it is made for every drawing, and kept again after.
  Ref<CABasicAnimation> fade = CABasicAnimation::animationWithKeyPath("opacity");
  fade->setFromValue(0.0);
  fade->setToValue(1.0);
  fade->setDuration(1);
  // Put on a sublayer, not on the group: an animation anywhere inside has to keep the bitmap from
  // being reused.
  shape->addAnimation(fade, "fade");
  before = group->rasterizationCount();
  Ref<CGImage> start = render(root, 100, 100, 1);
  // Half of the one-second fade. The shape goes from invisible to half opaque, so a reused bitmap
  // would show no difference.
  clock.advance(0.5);
  Ref<CGImage> middle = render(root, 100, 100, 1);
  EXPECT_EQ(group->rasterizationCount(), before + 2);
  EXPECT_GT(worstDifference(*start, *middle), 40);
  // The clock is now at 1.5 seconds, past the end of the fade, and pumping lets the finished
  // animation be dealt with.
  clock.advance(1);
  pumpMainUntilIdle();
  render(root, 100, 100, 1);
  render(root, 100, 100, 1);
  // Two bitmaps while it was animating and one from the first drawing after the end; the second
  // drawing after it reuses that one.
  EXPECT_EQ(group->rasterizationCount(), before + 3);
}

TEST(CAGradientLayerTest, StopsAndEndPoints) {
  Ref<CAGradientLayer> gradient = CAGradientLayer::layer();
  gradient->setFrame(CGRectMake(0, 0, 100, 20));
  gradient->setColors({kRed, kBlue});
  gradient->setLocations({0.25, 0.75});
  // Points are in fractions of the layer, so this axis runs from left to right. On a width of 100
  // the stops fall at x = 25 and 75, and x = 50 is an even mix.
  gradient->setStartPoint({0, 0.5});
  gradient->setEndPoint({1, 0.5});
  Ref<CGImage> image = render(gradient, 100, 20);
  EXPECT_TRUE(near(image->colorAt(10, 10), kRed));   // before the first stop: its colour
  EXPECT_TRUE(near(image->colorAt(90, 10), kBlue));  // after the last
  EXPECT_TRUE(near(image->colorAt(50, 10), {0.5, 0, 0.5, 1}, 0.05));
  // By default top to bottom, stops evenly spread.
  gradient->setLocations({0, 1, 2});  // not one per colour: ignored
  gradient->setStartPoint({0.5, 0});
  gradient->setEndPoint({0.5, 1});
  image = render(gradient, 100, 20);
  // The centre of the first of 20 rows is already 2.5% along the axis, so the colour isn't pure
  // and the tolerance is wider.
  EXPECT_TRUE(near(image->colorAt(50, 0), kRed, 0.1));
  EXPECT_TRUE(near(image->colorAt(50, 19), kBlue, 0.1));
  // Two ends of the same row must match, which shows that the axis now runs vertically.
  EXPECT_TRUE(near(image->colorAt(0, 10), image->colorAt(99, 10)));
}

TEST(CAReplicatorLayerTest, CopiesStepAndFade) {
  Ref<CALayer> root = filled(CGRectMake(0, 0, 100, 20), CGColor{1, 1, 1, 1});
  Ref<CAReplicatorLayer> row = CAReplicatorLayer::layer();
  row->setFrame(CGRectMake(0, 0, 100, 20));
  row->setInstanceCount(4);
  // Applied once more for each copy, so the copies start at 0, 25, 50 and 75. Each is 20 wide,
  // which leaves a gap of 5 where the white root shows.
  row->setInstanceTransform(CATransform3DMakeTranslation(25, 0, 0));
  row->setInstanceAlphaOffset(-0.25);
  row->addSublayer(filled(CGRectMake(0, 0, 20, 20), CGColor{0, 0, 0, 1}));
  root->addSublayer(row);
  Ref<CGImage> image = render(root, 100, 20);
  for (int i = 0; i < 4; ++i) {
    double grey = 1 - (1 - 0.25 * i);  // black at alpha 1, 0.75, 0.5, 0.25 over white
    // 10 + 25 * i is the middle of a copy and 22 + 25 * i lies in the gap after it. For i = 3
    // these are x = 85, with a grey of 0.75, and x = 97.
    EXPECT_TRUE(near(image->colorAt(size_t(10 + 25 * i), 10), CGColor::gray(grey))) << i;
    EXPECT_TRUE(near(image->colorAt(size_t(22 + 25 * i), 10), CGColor{1, 1, 1, 1})) << i;
  }
  row->setInstanceCount(1'000'000'000);  // bounded, not a hang
  EXPECT_NE(render(root, 100, 20), nullptr);
}

TEST(CAScrollLayerTest, ScrollsAlongItsAllowedAxes) {
  Ref<CALayer> root = filled(CGRectMake(0, 0, 50, 50), CGColor{1, 1, 1, 1});
  Ref<CAScrollLayer> scroll = CAScrollLayer::layer();
  scroll->setFrame(CGRectMake(0, 0, 50, 50));
  scroll->addSublayer(filled(CGRectMake(100, 100, 50, 50), kRed));
  root->addSublayer(scroll);
  // The red sublayer lies wholly outside the first 50 points, so it shows only if moving the
  // bounds' origin moves what is drawn.
  scroll->scrollToPoint({100, 100});
  EXPECT_EQ(scroll->bounds().origin, CGPointMake(100, 100));
  Ref<CGImage> image = render(root, 50, 50);
  EXPECT_TRUE(near(image->colorAt(25, 25), kRed));
  scroll->setScrollMode(kCAScrollVertically);
  // The rectangle is above and to the left of what is visible. In this mode only y follows it, and
  // x stays at 100.
  scroll->scrollToRect(CGRectMake(0, 0, 10, 10));
  EXPECT_EQ(scroll->bounds().origin, CGPointMake(100, 0));
  scroll->scrollToRect(CGRectMake(0, 20, 10, 10));  // already in view: stays
  EXPECT_EQ(scroll->bounds().origin, CGPointMake(100, 0));
  // The rectangle ends at 190 and the layer shows 50 points, so the smallest move that brings it
  // in is to 190 - 50 = 140.
  scroll->scrollToRect(CGRectMake(0, 180, 10, 10));  // just below: the least move
  EXPECT_EQ(scroll->bounds().origin, CGPointMake(100, 140));
}

TEST(CATextLayerTest, DrawsItsStringInItsColourAndClipsToItsBounds) {
  Ref<CATextLayer> text = CATextLayer::layer();
  text->setFrame(CGRectMake(0, 0, 120, 30));
  text->setBackgroundColor(CGColor{1, 1, 1, 1});
  text->setFontSize(24);
  text->setForegroundColor(kRed);
  // Drawn before there is a string, to compare with the picture that has one.
  Ref<CGImage> empty = render(text, 120, 30);
  text->setString("Wide words that do not fit");
  Ref<CGImage> image = render(text, 120, 30);
  int red = 0;
  // Counts pixels that are nearly pure red. The white background fails on green, and so do the
  // pale edges of the letters.
  for (size_t y = 0; y < 30; ++y)
    for (size_t x = 0; x < 120; ++x) red += image->colorAt(x, y).red > 0.9 && image->colorAt(x, y).green < 0.3;
  EXPECT_GT(red, 50);
  EXPECT_NE(image->pixels(), empty->pixels());
  // Centred text leaves both margins white on a short string.
  text->setString("ab");
  text->setAlignmentMode(kCAAlignmentCenter);
  image = render(text, 120, 30);
  // The background is opaque, so the whole column counts as drawn. The two checks after it tell
  // that what is drawn there is background and not text, at 2 pixels from either side.
  EXPECT_EQ(coveredRows(*image, 2), 30);
  EXPECT_TRUE(near(image->colorAt(2, 15), CGColor{1, 1, 1, 1}));
  EXPECT_TRUE(near(image->colorAt(117, 15), CGColor{1, 1, 1, 1}));
}

}  // namespace
