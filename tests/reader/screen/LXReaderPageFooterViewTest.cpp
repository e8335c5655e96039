/*
 * Checks the footer's page text, its colours, and its height and label offset per device. The text
 * is rebuilt after either number changes, so the setters can be called in any order. Sizes depend
 * on the one device profile the process runs under, so a single run checks one row of the size
 * table.
 */
#include "reader/screen/LXReaderPageFooterView.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"

namespace {

TEST(LXReaderPageFooterView, ShowsThePageCountedFromOneBetweenFigureDashes) {
  Ref<LXReaderPageFooterView> footer = LXReaderPageFooterView::create();
  EXPECT_EQ(footer->pageNumberLabel()->text(), "\u2012 1 / 0 \u2012");  // a fresh footer
  footer->setNumberOfPages(12);
  EXPECT_EQ(footer->pageNumberLabel()->text(), "\u2012 1 / 12 \u2012");
  // The setter counts from zero: 2 is shown as 3.
  footer->setPageNumber(2);
  EXPECT_EQ(footer->pageNumberLabel()->text(), "\u2012 3 / 12 \u2012");
}

TEST(LXReaderPageFooterView, ColoursByStyleAndTakesNoTouches) {
  Ref<LXReaderPageFooterView> footer = LXReaderPageFooterView::create();
  EXPECT_FALSE(footer->isUserInteractionEnabled());
  const struct {
    uint64_t style;
    CGColor colour;
  } cases[] = {{0, {0xA6 / 255.0, 0xA6 / 255.0, 0xA6 / 255.0, 1}}, {1, {0.4, 0.4, 0.4, 1}},
               {2, {0xA6 / 255.0, 0xA6 / 255.0, 0xA6 / 255.0, 1}}};
  // One footer goes through the styles in turn, so style 2 must also bring the grey back after
  // style 1.
  for (const auto& c : cases) {
    footer->setStyle(c.style);
    const CGColor shown = footer->pageNumberLabel()->textColor()->CGColor();
    EXPECT_NEAR(shown.red, c.colour.red, 1e-6) << c.style;
    EXPECT_NEAR(shown.alpha, c.colour.alpha, 1e-6) << c.style;
  }
}

// Heights and label offsets by device; the process runs as one profile (the
// suite runs again under others).
TEST(LXReaderPageFooterView, HeightAndLabelOffsetFollowTheDevice) {
  const struct {
    const char* profile;
    double height, offset;
  } cases[] = {{"iphone-3.5", 32, 2}, {"iphone-4", 32, 2}, {"iphone-4.7", 39, 0}, {"iphone-5.5", 38, -1},
               {"ipad", 59, 2},       {"ipad-retina", 59, 2}, {"ipad-mini", 60, 2}};
  const std::string current = DeviceProfile::current().name;
  bool found = false;
  for (const auto& c : cases) {
    if (current != c.profile) continue;
    found = true;
    EXPECT_EQ(LXReaderPageFooterView::create()->intrinsicContentSize().height, c.height);
    EXPECT_EQ(LXReaderPageFooterView::labelCenterOffset(), c.offset);
  }
  // Without this, a profile missing from the table would pass with nothing checked.
  EXPECT_TRUE(found) << current;
}

}  // namespace
