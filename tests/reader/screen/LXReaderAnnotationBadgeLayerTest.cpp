/*
 * Checks the count badge and the bookmark ribbon through their public results: the drawn string,
 * hit tests, measured sizes and the outline path. Each layer is built fresh inside its test, so no
 * layer state passes between cases. Expected badge sizes depend on the current device profile,
 * while the touch areas and ribbon shapes are worked out from bounds the test sets itself.
 */
#include "reader/screen/LXReaderAnnotationBadgeLayer.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/CGPath.h"
#include "reader/screen/LXReaderPageBookmarkLayer.h"

namespace {

TEST(LXReaderAnnotationBadgeLayer, CountsUpToNinetyNine) {
  const struct {
    uint64_t annotations;
    const char* drawn;
  } cases[] = {{0, "0"}, {1, "1"}, {99, "99"}, {100, "99"}, {12345, "99"}};
  for (const auto& c : cases) {
    // A new badge per case keeps an earlier count from hiding a setter that did nothing.
    Ref<LXReaderAnnotationBadgeLayer> badge = LXReaderAnnotationBadgeLayer::layer();
    badge->setNumberOfAnnotations(c.annotations);
    EXPECT_EQ(badge->attributedText()->string(), c.drawn) << c.annotations;
  }
  // Without any setter call the badge must already read "0", not an empty string.
  EXPECT_EQ(LXReaderAnnotationBadgeLayer::layer()->attributedText()->string(), "0");
}

TEST(LXReaderAnnotationBadgeLayer, TakesTouchesOverAtLeastFortyFourPoints) {
  // (bounds, the touch area it grows to)
  const struct {
    CGSize size;
    CGRect area;
  } cases[] = {
      {{16, 21}, {-14, -12, 44, 45}},  // 14 more on each side, 12 (23 / 2 up) above and below
      {{18, 23}, {-13, -11, 44, 45}},
      {{44, 21}, {0, -12, 44, 45}},    // 44 wide: not grown across
      {{50, 50}, {0, 0, 50, 50}},
  };
  for (const auto& c : cases) {
    Ref<LXReaderAnnotationBadgeLayer> badge = LXReaderAnnotationBadgeLayer::layer();
    badge->setBounds({0, 0, c.size.width, c.size.height});
    const CGRect a = c.area;
    const double inside = 0.01;
    // The probes sit just inside two opposite corners, which avoids asking whether an edge itself
    // counts. For 16 x 21 the lower one is at (29.99, 32.99); growing by an unrounded 11.5 would
    // end at 32.5 and miss it.
    EXPECT_TRUE(badge->containsPoint({a.origin.x + inside, a.origin.y + inside})) << c.size.width;
    EXPECT_TRUE(badge->containsPoint({a.origin.x + a.size.width - inside, a.origin.y + a.size.height - inside}));
    EXPECT_FALSE(badge->containsPoint({a.origin.x - 0.5, a.origin.y + 1})) << c.size.width;
    EXPECT_FALSE(badge->containsPoint({a.origin.x + 1, a.origin.y + a.size.height + 0.5})) << c.size.width;
  }
}

TEST(LXReaderAnnotationBadgeLayer, TheTabStartsThreePointsDown) {
  // The device's badge height and tab: 21 and 15 on the small phones (2x), 23
  // and 17 elsewhere, at 2x here and at 3x on the 5.5-inch phone.
  Ref<LXReaderAnnotationBadgeLayer> badge = LXReaderAnnotationBadgeLayer::layer();
  const CGSize size = badge->sizeThatFits(CGSizeZero);
  const CGRect bounds{0, 0, size.width, size.height};
  EXPECT_EQ(LXReaderAnnotationBadgeLayer::tabRectForBounds(bounds).origin.y, 3);
  EXPECT_EQ(LXReaderAnnotationBadgeLayer::tabRectForBounds(bounds).size.height, size.height - 6);
  // The bounds were measured before this switch, so the same rectangle is split under both
  // profiles and only the scale-dependent part could move the origin.
  ScopedDeviceProfile threeX("iphone-5.5");
  EXPECT_EQ(LXReaderAnnotationBadgeLayer::tabRectForBounds(bounds).origin.y, 3);
}

TEST(LXReaderAnnotationBadgeLayer, SizeIsTheDevicesWhateverIsProposed) {
  Ref<LXReaderAnnotationBadgeLayer> badge = LXReaderAnnotationBadgeLayer::layer();
  // The proposal is far too wide and too short, so a badge that honoured either dimension would
  // fail.
  const CGSize size = badge->sizeThatFits({300, 2});
  const bool small = DeviceProfile::current().screenHeight <= 568;
  EXPECT_EQ(size.width, small ? 16 : 18);
  EXPECT_EQ(size.height, small ? 21 : 23);
  EXPECT_EQ(LXReaderAnnotationBadgeLayer::tabHeight(), small ? 15 : 17);
}

TEST(LXReaderPageBookmarkLayer, TheNotchIsThreeEighthsOfTheWidthRounded) {
  for (const auto& [width, depth] : {std::pair{15.0, 6.0}, std::pair{23.0, 9.0}}) {
    Ref<LXReaderPageBookmarkLayer> ribbon = LXReaderPageBookmarkLayer::layer();
    ribbon->setBounds({0, 0, width, 28});
    // Layout is called directly because it builds the path from the bounds, which must be set
    // first.
    ribbon->layoutSublayers();
    // A null path has to end the test here, since the next checks dereference it.
    ASSERT_TRUE(ribbon->path());
    // The notch's tip is the only point of the outline between the two bottom corners.
    EXPECT_TRUE(ribbon->path()->containsPoint({width / 2, 28 - depth - 0.5}));
    // Width 15 gives 5.625, rounded to 6, so the tip is at y = 22 and the probes fall at 21.5 and
    // 22.5. Rounding down to 5 would leave 22.5 filled.
    EXPECT_FALSE(ribbon->path()->containsPoint({width / 2, 28 - depth + 0.5}));
    // The notch's edge is at about y = 27.6 here, so this point stays filled only if the cut
    // begins right at the corner.
    EXPECT_TRUE(ribbon->path()->containsPoint({0.5, 27.5}));
  }
}

TEST(LXReaderPageBookmarkLayer, EmptyBoundsKeepThePath) {
  Ref<LXReaderPageBookmarkLayer> ribbon = LXReaderPageBookmarkLayer::layer();
  // No bounds were set, so layout has nothing to outline and the path stays unset.
  ribbon->layoutSublayers();
  EXPECT_FALSE(ribbon->path());
}

}  // namespace
