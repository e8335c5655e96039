/*
 * Checks layers by two routes: geometry, tree order and hit tests are read straight from the
 * layers, while drawing goes through render(), which paints a tree into a clear bitmap whose
 * pixels are then probed. The root layers get no background, so a pixel with alpha 0 means that
 * nothing was painted there. Probe points lie away from the edges, where antialiasing or blur
 * would mix colours.
 */
#include "platform/uikit/CALayer.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/CATransformLayer.h"
#include "tests/platform/uikit/LayerPicture.h"

namespace {

Ref<CALayer> rootOf(double width, double height) {
  Ref<CALayer> root = CALayer::layer();
  root->setFrame(CGRectMake(0, 0, width, height));
  return root;
}

TEST(CALayerTest, FrameFollowsPositionAnchorAndTransform) {
  Ref<CALayer> layer = CALayer::layer();
  layer->setFrame(CGRectMake(10, 20, 40, 30));
  // The anchor starts at the layer's middle, so position is 10 + 40 / 2 = 30 and 20 + 30 / 2 = 35.
  EXPECT_EQ(layer->position(), CGPointMake(30, 35));
  EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 40, 30));
  // Moving the anchor leaves position alone, so it is the frame that shifts, until its top left
  // corner lies at (30, 35).
  layer->setAnchorPoint({0, 0});
  EXPECT_EQ(layer->frame(), CGRectMake(30, 35, 40, 30));
  // Scaling works about the anchor, now the top left corner: the origin holds while 40 by 30 grows
  // to 80 by 60.
  layer->setTransform(CATransform3DMakeScale(2, 2, 1));
  EXPECT_EQ(layer->frame(), CGRectMake(30, 35, 80, 60));
  // Perspective is kept as given; geometry uses the affine part.
  CATransform3D perspective = CATransform3DIdentity;
  perspective.m34 = -1.0 / 500;
  // The rotation is applied ahead of the perspective already in the matrix, which is why m34 comes
  // out multiplied by cos(0.3).
  perspective = CATransform3DRotate(perspective, 0.3, 0, 1, 0);
  layer->setTransform(perspective);
  EXPECT_DOUBLE_EQ(layer->transform().m34, -1.0 / 500 * std::cos(0.3));
  EXPECT_FALSE(CATransform3DIsAffine(layer->transform()));
  CATransform3D back = CATransform3DConcat(perspective, CATransform3DInvert(perspective));
  EXPECT_NEAR(back.m11, 1, 1e-12);
  EXPECT_NEAR(back.m34, 0, 1e-12);
}

TEST(CALayerTest, RendersBackgroundCornersBorderAndClipping) {
  Ref<CALayer> root = rootOf(100, 100);
  Ref<CALayer> card = CALayer::layer();
  card->setFrame(CGRectMake(10, 10, 80, 80));
  card->setBackgroundColor(kRed);
  card->setCornerRadius(20);
  card->setBorderWidth(4);
  card->setBorderColor(kBlue);
  card->setMasksToBounds(true);
  Ref<CALayer> spill = CALayer::layer();
  spill->setFrame(CGRectMake(40, 40, 100, 100));  // reaches past the card
  spill->setBackgroundColor(CGColor{0, 1, 0, 1});
  card->addSublayer(spill);
  root->addSublayer(card);
  Ref<CGImage> image = render(root, 100, 100);
  // The corner's circle has its centre at (30, 30) and a radius of 20; this pixel is about 25 away
  // from that centre, so it is outside.
  EXPECT_EQ(image->colorAt(12, 12).alpha, 0);   // a rounded corner
  EXPECT_EQ(image->colorAt(30, 30), kRed);
  EXPECT_EQ(image->colorAt(50, 12), kBlue);     // the border, above the content
  EXPECT_EQ(image->colorAt(70, 70), (CGColor{0, 1, 0, 1}));
  // The spill covers 50 to 150 in root points and the card ends at 90, so only masksToBounds keeps
  // this pixel clear.
  EXPECT_EQ(image->colorAt(95, 95).alpha, 0);   // clipped away
}

TEST(CALayerTest, OpacityShadowAndMask) {
  Ref<CALayer> root = rootOf(100, 100);
  Ref<CALayer> faded = CALayer::layer();
  faded->setFrame(CGRectMake(0, 0, 20, 20));
  faded->setBackgroundColor(kRed);
  faded->setOpacity(0.5);
  root->addSublayer(faded);

  Ref<CALayer> shadowed = CALayer::layer();
  shadowed->setFrame(CGRectMake(40, 10, 20, 20));
  shadowed->setBackgroundColor(kBlue);
  shadowed->setShadowOpacity(1);
  // The shadow of rows 10 to 30 lands on rows 20 to 40, so row 35 is shadow alone, 5 points inside
  // its edge.
  shadowed->setShadowOffset({0, 10});
  shadowed->setShadowRadius(2);
  root->addSublayer(shadowed);

  Ref<CALayer> masked = CALayer::layer();
  masked->setFrame(CGRectMake(0, 50, 40, 40));
  masked->setBackgroundColor(kRed);
  Ref<CAShapeLayer> circle = CAShapeLayer::layer();
  circle->setFrame(CGRectMake(0, 0, 40, 40));
  CGPath disc;
  disc.addEllipseInRect(CGRectMake(0, 0, 40, 40));
  circle->setPath(disc);
  // The mask's frame is in the masked layer's own coordinates, so the disc is centred at (20, 70)
  // in the root. Only its coverage counts: the layer keeps its red.
  masked->setMask(circle);
  root->addSublayer(masked);

  Ref<CGImage> image = render(root, 100, 100);
  EXPECT_NEAR(image->colorAt(10, 10).alpha, 0.5, 0.01);
  EXPECT_EQ(image->colorAt(50, 20), kBlue);
  EXPECT_GT(image->colorAt(50, 35).alpha, 0.5);  // shadow below
  EXPECT_EQ(image->colorAt(50, 35).blue, 0);
  EXPECT_EQ(image->colorAt(20, 70), kRed);
  EXPECT_EQ(image->colorAt(2, 52).alpha, 0);  // outside the mask's circle
}

TEST(CALayerTest, ContentsGravityAndScale) {
  Ref<CGContext> bitmap = CGContext::createBitmap(20, 10);
  bitmap->setFillColor(kBlue);
  bitmap->fillRect(CGRectMake(0, 0, 20, 10));
  Ref<CALayer> layer = CALayer::layer();
  layer->setFrame(CGRectMake(0, 0, 40, 40));
  layer->setContents(bitmap->makeImage());
  layer->setContentsScale(2);  // 10 by 5 points
  layer->setContentsGravity(kCAGravityTopLeft);
  EXPECT_EQ(layer->contentsFrame(), CGRectMake(0, 0, 10, 5));
  // The 10 by 5 contents grow by the smaller of 40 / 10 and 40 / 5, giving 40 by 20, centred with
  // 10 points above and below.
  layer->setContentsGravity(kCAGravityResizeAspect);
  EXPECT_EQ(layer->contentsFrame(), CGRectMake(0, 10, 40, 20));
  // Filling takes the larger factor, 8: 80 by 40, so 20 points hang over on either side.
  layer->setContentsGravity(kCAGravityResizeAspectFill);
  EXPECT_EQ(layer->contentsFrame(), CGRectMake(-20, 0, 80, 40));
  layer->setContentsGravity(kCAGravityCenter);
  Ref<CALayer> root = rootOf(40, 40);
  root->addSublayer(layer);
  Ref<CGImage> image = render(root, 40, 40);
  EXPECT_EQ(image->colorAt(20, 20), kBlue);
  EXPECT_EQ(image->colorAt(5, 5).alpha, 0);
}

TEST(CALayerTest, ShapeAndTransformLayers) {
  Ref<CAShapeLayer> ring = CAShapeLayer::layer();
  CGPath path;
  path.addEllipseInRect(CGRectMake(0, 0, 100, 100));
  path.addEllipseInRect(CGRectMake(25, 25, 50, 50));
  ring->setPath(path);
  ring->setFrame(CGRectMake(0, 0, 100, 100));
  EXPECT_TRUE(ring->containsPoint({50, 50}));
  // Both ellipses wind the same way, so the middle has winding number 2: inside by the default
  // rule, outside by even-odd.
  ring->setFillRule(kCAFillRuleEvenOdd);
  EXPECT_FALSE(ring->containsPoint({50, 50}));
  EXPECT_TRUE(ring->containsPoint({10, 50}));

  Ref<CALayer> root = rootOf(100, 100);
  Ref<CATransformLayer> group = CATransformLayer::layer();
  group->setFrame(CGRectMake(0, 0, 100, 100));
  group->setBackgroundColor(kBlue);  // a transform layer draws none of its own
  group->addSublayer(ring);
  root->addSublayer(group);
  ring->setFillColor(kRed);
  Ref<CGImage> image = render(root, 100, 100);
  EXPECT_EQ(image->colorAt(10, 50), kRed);
  EXPECT_EQ(image->colorAt(50, 50).alpha, 0);
  // This point is within the group's bounds but outside the outer circle, so blue here would mean
  // the group had painted its background.
  EXPECT_EQ(image->colorAt(2, 2).alpha, 0);
  EXPECT_EQ(root->hitTest({10, 50}), ring.get());
  // In the ring's hole the hit passes through the group as well, although its bounds hold the
  // point, and ends at the root.
  EXPECT_EQ(root->hitTest({50, 50}), root.get());
}

TEST(CALayerTest, DrawInContextMakesContentsAtTheScale) {
  class Striped : public CALayer {
   public:
    // Drawing is in points: at scale 2 the 5-point stripe covers pixel columns 0 to 9 of 20.
    void drawInContext(CGContext& context) override {
      context.setFillColor(kRed);
      context.fillRect(CGRectMake(0, 0, 5, 10));
    }
  };
  auto layer = std::make_shared<Striped>();
  layer->setFrame(CGRectMake(0, 0, 10, 10));
  layer->setContentsScale(2);
  layer->setNeedsDisplay();
  layer->displayIfNeeded();
  ASSERT_TRUE(layer->contents());
  EXPECT_EQ(layer->contents()->width(), 20u);
  EXPECT_EQ(layer->contents()->colorAt(9, 5), kRed);
  EXPECT_EQ(layer->contents()->colorAt(11, 5).alpha, 0);
  EXPECT_FALSE(layer->needsDisplay());
  // A plain layer keeps the contents it was given.
  Ref<CALayer> plain = CALayer::layer();
  plain->setFrame(CGRectMake(0, 0, 10, 10));
  plain->setContents(layer->contents());
  plain->setNeedsDisplay();
  plain->displayIfNeeded();
  // Compares the references, so it must be the very same image and not a redrawn copy.
  EXPECT_EQ(plain->contents(), layer->contents());
  // Bitmaps past the caps are not made; the old contents stay.
  layer->setContentsScale(1e300);
  layer->setNeedsDisplay();
  layer->displayIfNeeded();
  EXPECT_EQ(layer->contents()->width(), 20u);
}

TEST(CALayerTest, TreeOperations) {
  Ref<CALayer> root = CALayer::layer();
  Ref<CALayer> a = CALayer::layer(), b = CALayer::layer(), c = CALayer::layer();
  root->addSublayer(a);
  root->addSublayer(b);
  root->insertSublayerBelow(c, a.get());
  EXPECT_EQ(root->sublayers(), (std::vector<Ref<CALayer>>{c, a, b}));
  // Inserting a layer that is already a sublayer moves it; it must not show up twice.
  root->insertSublayerAbove(c, b.get());
  EXPECT_EQ(root->sublayers(), (std::vector<Ref<CALayer>>{a, b, c}));
  root->insertSublayerAtIndex(c, 0);
  EXPECT_EQ(root->sublayers(), (std::vector<Ref<CALayer>>{c, a, b}));
  Ref<CALayer> d = CALayer::layer();
  root->replaceSublayer(a.get(), d);
  EXPECT_EQ(root->sublayers(), (std::vector<Ref<CALayer>>{c, d, b}));
  EXPECT_EQ(a->superlayer(), nullptr);
  // b is a sublayer of root, so accepting this would make root its own ancestor.
  b->addSublayer(root);  // cycles are refused
  EXPECT_EQ(root->superlayer(), nullptr);
  d->removeFromSuperlayer();
  EXPECT_EQ(root->sublayers().size(), 2u);
}

}  // namespace
