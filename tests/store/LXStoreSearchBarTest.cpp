#include "store/search/LXStoreSearchBar.h"

#include <gtest/gtest.h>

#include "ui/look/ZKUIInterface.h"

namespace {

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
  EXPECT_EQ(bar->searchField()->attributedPlaceholder()->string(), "Search article/book/maga");
  bar->layoutIfNeeded();
  Ref<UIImage> drawn = bar->backgroundImage();
  // The same colour again asks for no new layout, so nothing is drawn anew.
  bar->setSearchFieldBorderColor(bar->searchFieldBorderColor());
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->backgroundImage(), drawn);
}

}  // namespace
