/*
 * Checks the store's search bar: the rounding of its field's pixel sizes, the background image it
 * draws from its frame and settings, its search icon, and the prompt it takes from the toolbar
 * around it. Drawing happens in layout, so the tests set properties, call layoutIfNeeded() and
 * then read backgroundImage(). Pixel checks fix the device profile first, because the image's
 * resolution follows the screen scale. The prompt test puts bars under different holders in a
 * window and compares the resulting attributed placeholder.
 */
#include "store/search/LXStoreSearchBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/LXNeighbours.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIWindow.h"
#include "shell/shelf/LXShelfToolbar.h"
#include "store/LXStoreNeighbours.h"
#include "store/search/LXStoreToolbar.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The expected r is half the field height in pixels and v half the height left over in the bar,
// each rounded on its own. At 3x, 30 * 3 / 2 = 45 and (44 - 30) * 3 / 2 = 21. At 1x a 29-point
// field gives 14.5 and 7.5, which become 15 and 8; truncation would give 14 and 7.
TEST(LXStoreSearchBarTest, TheFieldInWholePixels) {
  struct Case {
    const char* name;
    double scale, field, bar;
    int64_t r, v;
  } cases[] = {
      {"a 44-point bar with a 30-point field at 2x", 2, 30, 44, 30, 14},
      {"the same at 3x", 3, 30, 44, 45, 21},
      {"halves round away from zero", 1, 29, 44, 15, 8},
      {"a field as high as the bar", 2, 44, 44, 44, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pixels = LXStoreSearchBar::fieldPixels(c.scale, c.field, c.bar);
    EXPECT_EQ(pixels.r, c.r);
    EXPECT_EQ(pixels.v, c.v);
  }
}

// When either height is 0 the expected result is no image at all, not an image of size zero. With
// area, the image has the size of the whole frame in points, not just of the field.
TEST(LXStoreSearchBarTest, TheFieldIsDrawnOnlyWithAreaToDrawIn) {
  struct Case {
    const char* name;
    double fieldHeight;
    CGRect frame;
    bool drawn;
  } cases[] = {
      {"a store bar", 30, CGRectMake(0, 0, 320, 44), true},
      {"a field of height 0", 0, CGRectMake(0, 0, 320, 44), false},
      {"a bar of height 0", 30, CGRectMake(0, 0, 320, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bar = LXSearchBar::create();
    bar->setFrame(c.frame);
    bar->setSearchFieldHeight(c.fieldHeight);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->backgroundImage() != nullptr, c.drawn);
    if (c.drawn) {
      EXPECT_EQ(bar->backgroundImage()->size(), c.frame.size);
    }
  }
}

TEST(LXStoreSearchBarTest, DefaultsAndUnchangedSettings) {
  auto bar = LXSearchBar::create(CGRectMake(0, 0, 320, 44));
  EXPECT_EQ(bar->searchFieldHeight(), 30);
  EXPECT_TRUE(bar->searchFieldBackgroundColor()->isEqual(*zk_whiteColor()));
  EXPECT_TRUE(bar->searchFieldBorderColor()->isEqual(*zk_lightGrayColor()));
  ASSERT_NE(bar->searchField()->attributedPlaceholder(), nullptr);
  EXPECT_EQ(bar->searchField()->attributedPlaceholder()->string(), "Articles, books, magazines");
  bar->layoutIfNeeded();
  // Holding this reference keeps the first image alive, so a redrawn one could not reuse its
  // address and pass the pointer comparison below.
  Ref<UIImage> drawn = bar->backgroundImage();
  // The same colour again asks for no new layout, so nothing is drawn anew.
  bar->setSearchFieldBorderColor(bar->searchFieldBorderColor());
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->backgroundImage(), drawn);
}

// The field shows the small magnifier in the kit gray, at its own size.
TEST(LXStoreSearchBarTest, TheSearchIconIsTheSmallMagnifierInGray) {
  ScopedDeviceProfile phone{"iphone-4.7"};
  auto bar = LXSearchBar::create(CGRectMake(0, 0, 320, 44));
  bar->layoutIfNeeded();
  Ref<UIImage> icon = bar->imageForSearchBarIcon(UISearchBarIconSearch, 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->size(), CGSizeMake(14, 14));
  ASSERT_NE(bar->searchField()->leftView(), nullptr);
  EXPECT_EQ(bar->searchField()->leftView()->bounds().size, CGSizeMake(14, 14));
  const CGImage& bitmap = *icon->CGImage();
  const ::CGColor gray = zk_grayColor()->CGColor();
  size_t opaque = 0, otherColours = 0;
  for (size_t y = 0; y < bitmap.height(); ++y) {
    for (size_t x = 0; x < bitmap.width(); ++x) {
      const ::CGColor c = bitmap.colorAt(x, y);
      // Partly transparent pixels are skipped: on smoothed edges the colour can be off through
      // rounding, and clear pixels have no colour to compare.
      if (c.alpha < 1) continue;
      ++opaque;
      // The tolerance of 0.01 is a little over two steps of an 8-bit channel (1/255 is about
      // 0.004).
      otherColours += std::abs(c.red - gray.red) > 0.01 || std::abs(c.green - gray.green) > 0.01 ||
                      std::abs(c.blue - gray.blue) > 0.01;
    }
  }
  // Without this an entirely clear icon would pass, since it has no pixel of another colour
  // either.
  EXPECT_GT(opaque, 0u);
  EXPECT_EQ(otherColours, 0u);
}

// On a 2x screen a 30-point field in a 44-point bar: 7 points clear above and
// below, a one-pixel outline, and ends rounded by 15 points.
TEST(LXStoreSearchBarTest, TheFieldIsAPillCentredInTheBar) {
  ScopedDeviceProfile phone{"iphone-4.7"};
  auto bar = LXSearchBar::create(CGRectMake(0, 0, 320, 44));
  bar->layoutIfNeeded();
  ASSERT_NE(bar->backgroundImage(), nullptr);
  const Ref<CGImage>& image = bar->backgroundImage()->CGImage();
  // 320 x 44 points at 2x. The rows in the table follow from it: (88 - 60) / 2 = 14 clear rows,
  // the field in rows 14 to 73, then clear again from row 74.
  ASSERT_EQ(image->width(), 640u);
  ASSERT_EQ(image->height(), 88u);
  auto isClear = [&](size_t x, size_t y) { return image->colorAt(x, y).alpha == 0; };
  auto isWhite = [&](size_t x, size_t y) {
    const CGColor c = image->colorAt(x, y);
    return c.alpha == 1 && c.red == 1 && c.green == 1 && c.blue == 1;
  };
  // Accepts blended pixels as well as the pure border colour, since a curved edge covers some
  // pixels only in part.
  auto isOutline = [&](size_t x, size_t y) { return image->colorAt(x, y).alpha > 0.5 && !isWhite(x, y); };
  struct Case {
    const char* name;
    size_t x, y;
    std::function<bool(size_t, size_t)> holds;
  } cases[] = {
      {"the last pixel row above the field", 320, 13, isClear},
      {"the field's top edge", 320, 14, isOutline},
      {"inside the field", 320, 44, isWhite},
      {"the field's bottom edge", 320, 73, isOutline},
      {"the first pixel row below the field", 320, 74, isClear},
      {"the left end at mid height", 0, 44, isOutline},
      {"the corner cut by the rounding", 3, 16, isClear},
  };
  // The corner point (3, 16) is inside the field's bounding box but outside its rounded end: that
  // end is a circle of radius 30 around (30, 44), and 27 across with 28 up is about 39 away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds(c.x, c.y));
  }
}

// The purchased list's toolbar lives in a library the store does not link;
// the bar knows it by its class name alone.
class PurchasedToolbarNamesake : public UIView {
 public:
  // The name is the one difference from a plain UIView, so the prompt found for it below proves
  // that the lookup goes by className().
  std::string className() const override { return "LXPurchasedToolbar"; }
};

TEST(LXStoreSearchBarTest, TheToolbarHoldingTheBarChoosesItsPrompt) {
  ZKKitInstall();
  ScopedAppHome home;
  ScopedDeviceProfile phone{"iphone-4.7"};
  // Comes before the toolbars are made, because the shelf's toolbar creates its bar by name; the
  // cast check in the loop would catch a plain bar.
  LXStoreRegisterNeighbours();
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();

  auto shelf = LXShelfToolbar::create();
  auto store = LXStoreToolbar::create();
  auto purchased = std::make_shared<PurchasedToolbarNamesake>();
  auto purchasedBar = LXSearchBar::create(CGRectMake(0, 0, 375, 44));
  purchased->addSubview(purchasedBar);
  // Serves as its own holder in the table, so it sits directly in the window with no toolbar above
  // it.
  auto alone = LXSearchBar::create(CGRectMake(0, 0, 375, 44));
  struct Case {
    const char* name;
    Ref<UIView> holder;
    Ref<UISearchBar> bar;
    const char* prompt;
  } cases[] = {
      {"the shelf's toolbar, which makes the bar by name", shelf, shelf->searchBar(), "Search books in shelf"},
      {"the purchased list's toolbar", purchased, purchasedBar, "Search owned books"},
      {"the store's toolbar", store, store->searchBar(), "Articles, books, magazines"},
      {"no toolbar", alone, alone, "Articles, books, magazines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(std::dynamic_pointer_cast<LXSearchBar>(c.bar), nullptr) << "the app's own bar, not a plain one";
    c.holder->setFrame(CGRectMake(0, 20, 375, 44));
    window->addSubview(c.holder);
    // The prompt is read after the bar has its place in the view tree, since the toolbar above it
    // decides the text; purchasedBar, for one, was created before it had a parent.
    window->layoutIfNeeded();
    const Ref<NSAttributedString>& placeholder = c.bar->searchField()->attributedPlaceholder();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->string(), c.prompt);
    const NSAttributes attributes = placeholder->attributesAtIndex(0);
    // Gives null for a missing attribute and for one that holds no object, so a wrong placeholder
    // fails the ASSERT_NE below instead of throwing from std::get.
    auto object = [&](const std::string& name) -> Ref<NSObject> {
      auto found = attributes.find(name);
      if (found == attributes.end() || !std::holds_alternative<Ref<NSObject>>(found->second)) return nullptr;
      return std::get<Ref<NSObject>>(found->second);
    };
    auto font = std::dynamic_pointer_cast<UIFont>(object(NSFontAttributeName));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->pointSize(), 13);
    auto colour = std::dynamic_pointer_cast<UIColor>(object(NSForegroundColorAttributeName));
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->isEqual(*zk_grayColor()));
    // The look is the store bar's wherever the bar stands.
    ASSERT_NE(c.bar->backgroundImage(), nullptr);
    EXPECT_EQ(c.bar->backgroundImage()->size(), c.bar->bounds().size);
    // Keeps the holders from piling up in the window at the same frame.
    c.holder->removeFromSuperview();
  }
}

}  // namespace
