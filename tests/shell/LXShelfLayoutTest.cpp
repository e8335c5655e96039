/*
 * Checks the shelf's grid layout and its empty-shelf hint by measuring real frames. The layout
 * tests put six stub cells into a 375-point grid, run one layout pass and compare the resulting
 * attributes with sums worked by hand. The hint test asks for the height that fits the screen's
 * width, applies it and measures the subviews. A scoped device profile is in force before the
 * objects under test are made, since the expected sizes depend on the device.
 */
#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewCell.h"
#include "shell/shelf/LXShelfCollectionViewFlowLayout.h"
#include "shell/shelf/LXShelfEmptyHintView.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

class SixBooks : public UICollectionViewDataSource {
 public:
  // Six items are enough for a second row in both cases: it starts at index 3 on the phone and at
  // index 2 on the tablet.
  int64_t numberOfItemsInSection(UICollectionView&, int64_t) override { return 6; }
  Ref<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView& view, NSIndexPath indexPath) override {
    // The identifier must match the one given to registerClass, which has to run before the layout
    // pass asks for cells.
    return view.dequeueReusableCellWithReuseIdentifier("book", indexPath);
  }
};

struct GridCase {
  const char* profile;
  CGSize item;
  double lineSpacing;
  // Doubles as the index of the first item in the second row. Three 95-point cells and two
  // 23-point gaps take 331 points, and a fourth cell would need 449. Three 110-point cells would
  // need 376, one point too many, so that row holds two.
  int64_t perRow;  // in a 375-point grid
};

TEST(LXShelfCollectionViewFlowLayout, CellsAndRowsFollowTheDevice) {
  const GridCase cases[] = {{"iphone-4.7", {95, 178}, 20, 3}, {"ipad", {110, 210}, 30, 2}};
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.profile);
    ScopedDeviceProfile device{c.profile};
    auto layout = LXShelfCollectionViewFlowLayout::create();
    EXPECT_EQ(layout->itemSize().width, c.item.width);
    EXPECT_EQ(layout->itemSize().height, c.item.height);
    EXPECT_EQ(layout->minimumInteritemSpacing(), 23);
    EXPECT_EQ(layout->minimumLineSpacing(), c.lineSpacing);

    // The second row starts one cell and one row gap below the first.
    auto grid = UICollectionView::create({0, 0, 375, 800}, layout);
    grid->registerClass([] { return std::make_shared<UICollectionViewCell>(CGRectZero); }, "book");
    auto books = std::make_shared<SixBooks>();
    grid->setDataSource(books);
    grid->layoutIfNeeded();
    auto first = layout->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
    auto last = layout->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(c.perRow, 0));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->frame().size.width, c.item.width);
    // The distance is 178 + 20 = 198 points on the phone and 210 + 30 = 240 on the tablet.
    EXPECT_EQ(CGRectGetMinY(last->frame()) - CGRectGetMinY(first->frame()), c.item.height + c.lineSpacing);
  }
}

TEST(LXShelfCollectionViewFlowLayout, HeadersGrowFromAndShrinkToNothing) {
  ScopedDeviceProfile device{"iphone-4.7"};
  auto layout = LXShelfCollectionViewFlowLayout::create();
  layout->setHeaderReferenceSize({375, 40});
  auto grid = UICollectionView::create({0, 0, 375, 800}, layout);
  grid->registerClass([] { return std::make_shared<UICollectionViewCell>(CGRectZero); }, "book");
  auto books = std::make_shared<SixBooks>();
  grid->setDataSource(books);
  grid->layoutIfNeeded();
  const NSIndexPath header = NSIndexPath::indexPathForItem(0, 0);
  auto standing = layout->layoutAttributesForSupplementaryViewOfKind(UICollectionElementKindSectionHeader, header);
  ASSERT_TRUE(standing);
  // Without a real height here, the zero heights checked below would prove nothing.
  ASSERT_EQ(standing->frame().size.height, 40);
  // Appearing and disappearing share one shape: the standing header's top edge and width with no
  // height. The header therefore unfolds in its own place instead of sliding in from elsewhere.
  for (auto attributes :
       {layout->initialLayoutAttributesForAppearingSupplementaryElementOfKind(UICollectionElementKindSectionHeader,
                                                                              header),
        layout->finalLayoutAttributesForDisappearingSupplementaryElementOfKind(UICollectionElementKindSectionHeader,
                                                                               header)}) {
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->frame().size.height, 0);
    EXPECT_EQ(attributes->frame().origin.y, standing->frame().origin.y);
    EXPECT_EQ(attributes->frame().size.width, standing->frame().size.width);
  }
  // The standing header is left as it was.
  EXPECT_EQ(standing->frame().size.height, 40);
}

TEST(LXShelfEmptyHintView, ItsHeightIsItsContentsAndItsWidthTheScreens) {
  ScopedDeviceProfile device{"iphone-4.7"};
  ZKKitInstall();
  auto hint = LXShelfEmptyHintView::create();
  EXPECT_EQ(hint->intrinsicContentSize().width, 375);
  // The width is required at priority 1000, while the height of 0 at priority 50 yields to the
  // contents, so the answer is the height they need.
  const CGSize fitting = hint->systemLayoutSizeFittingSize({375, 0}, 1000, 50);
  hint->setFrame({0, 0, 375, fitting.height});
  hint->layoutIfNeeded();

  // Subviews are found by position: image, title, subtitle, then the two hairlines. Inserting
  // another view among them shifts these indexes.
  const auto& subviews = hint->subviews();
  const Ref<UIView>& image = subviews[0];
  const Ref<UIView>& title = subviews[1];
  const Ref<UIView>& subtitle = subviews[2];
  const Ref<UIView>& store = hint->storeButton();
  const Ref<UIView>& mine = hint->userCenterButton();
  EXPECT_EQ(CGRectGetMinY(image->frame()), 0);
  EXPECT_EQ(CGRectGetMinY(subtitle->frame()) - CGRectGetMaxY(title->frame()), 6);
  EXPECT_EQ(CGRectGetMinY(store->frame()) - CGRectGetMaxY(subtitle->frame()), 80);
  EXPECT_EQ(CGRectGetMaxY(mine->frame()), fitting.height);
  for (const Ref<UIView>& button : {store, mine}) {
    EXPECT_EQ(button->frame().size.width, 260);
    EXPECT_EQ(button->layer()->cornerRadius(), button->frame().size.height / 2);
    EXPECT_EQ(button->center().x, 375 / 2.0);
  }
  // The hairlines flank the title at equal lengths, on its middle.
  const Ref<UIView>& leading = subviews[3];
  const Ref<UIView>& trailing = subviews[4];
  EXPECT_NEAR(leading->frame().size.width, trailing->frame().size.width, 1);
  EXPECT_LT(CGRectGetMaxX(leading->frame()), CGRectGetMinX(title->frame()));
  EXPECT_NEAR(leading->center().y, title->center().y, 0.5);
}

}  // namespace
