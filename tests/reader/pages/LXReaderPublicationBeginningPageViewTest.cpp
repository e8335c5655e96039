#include "reader/pages/LXReaderPublicationBeginningPageView.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "tests/reader/pages/PagesTestSupport.h"

namespace {

// Keeps the controller alive next to the page, because a placeholder page loses its context once
// its controller is gone.
struct Shown {
  Ref<UIWindow> window;
  Ref<LXReaderPublicationBeginningPageView> page;
  Ref<FakeController> controller;
};

Shown show(const Ref<FakePublication>& publication, CGSize size, uint64_t style = 0) {
  Shown shown{UIWindow::create({CGPointZero, size}), std::make_shared<LXReaderPublicationBeginningPageView>(),
              controllerFor(publication)};
  shown.page->setFrame({CGPointZero, size});
  shown.page->setThemeStyleType(style);
  // Frame, style, chapter and controller are all set before the page enters the window, so the
  // single layout pass at the end sees the complete content.
  shown.page->setChapter(LXReaderQorChapter::publicationBeginnningPlaceholderChapter());
  shown.page->setViewController(shown.controller);
  shown.window->addSubview(shown.page);
  shown.page->layoutIfNeeded();
  return shown;
}

TEST(LXReaderPublicationBeginningPageViewTest, LabelsKeepTheDeviceMargins) {
  const struct {
    const char* device;
    double width;
    double x;
  } rows[] = {{"iphone-4.7", 375, 20}, {"ipad", 768, 60}};
  for (const auto& row : rows) {
    // Must come before show(), so that the page is built under this device; it lasts for one turn
    // of the loop.
    ScopedDeviceProfile device(row.device);
    auto shown = show(std::make_shared<FakePublication>(), {row.width, 667});
    for (const auto& label : {shown.page->titleLabel(), shown.page->subtitleLabel(), shown.page->metaLabel(),
                              shown.page->copyrightLabel()}) {
      EXPECT_EQ(label->frame().origin.x, row.x) << row.device;
      // The margin is taken off both sides: 375 - 40 = 335 on the phone and 768 - 120 = 648 on the
      // tablet.
      EXPECT_EQ(label->frame().size.width, row.width - 2 * row.x) << row.device;
    }
  }
}

TEST(LXReaderPublicationBeginningPageViewTest, TextsComeFromThePublication) {
  ScopedDeviceProfile device("iphone-4.7");
  auto shown = show(std::make_shared<FakePublication>(), {375, 667});
  EXPECT_EQ(shown.page->titleLabel()->text(), "The Harbour Ledger");
  EXPECT_EQ(shown.page->subtitleLabel()->text(), "A Winter of Accounts");
  EXPECT_EQ(shown.page->metaLabel()->text(), "Author: Ada Rowe\nTranslator: Ben Ode\nPublisher: Northern Press");
  EXPECT_NE(shown.page->copyrightLabel()->text().find("Northern Press"), std::string::npos);
  // The block is centred: equal room above the title and below the notice.
  const double above = shown.page->titleLabel()->frame().origin.y;
  const double below = 667 - CGRectGetMaxY(shown.page->copyrightLabel()->frame());
  // A difference of up to one point between the two gaps is accepted.
  EXPECT_NEAR(above, below, 1);
}

TEST(LXReaderPublicationBeginningPageViewTest, MissingCreditsKeepTheGaps) {
  ScopedDeviceProfile device("iphone-4.7");
  auto authorOnly = std::make_shared<FakePublication>();
  // The subtitle is absent while the two credits are empty strings; both forms must count as
  // missing, leaving one credit line with no label or line break after it.
  authorOnly->subtitle = std::nullopt;
  authorOnly->translator = "";
  authorOnly->publisher = "";
  auto shown = show(authorOnly, {375, 667});
  EXPECT_EQ(shown.page->subtitleLabel()->text(), "");
  EXPECT_EQ(shown.page->subtitleLabel()->frame().size.height, 0);
  EXPECT_EQ(shown.page->metaLabel()->text(), "Author: Ada Rowe");
  // The empty subtitle has no height but keeps its gaps: with the title ending at y, the subtitle
  // sits at y + 4 and the credits at y + 64.
  EXPECT_EQ(shown.page->subtitleLabel()->frame().origin.y, CGRectGetMaxY(shown.page->titleLabel()->frame()) + 4);
  EXPECT_EQ(shown.page->metaLabel()->frame().origin.y, CGRectGetMaxY(shown.page->subtitleLabel()->frame()) + 60);

  auto none = std::make_shared<FakePublication>();
  none->author = std::nullopt;
  none->translator = std::nullopt;
  none->publisher = "";
  EXPECT_EQ(LXReaderPublicationBeginningPageView::metaStringForPublication(*none), "");
  auto shownNone = show(none, {375, 667});
  // An attributed text exists even when there are no credits, rather than null.
  ASSERT_TRUE(shownNone.page->metaLabel()->attributedText());
  EXPECT_EQ(shownNone.page->metaLabel()->text(), "");
}

TEST(LXReaderPublicationBeginningPageViewTest, ThemeRecoloursEveryText) {
  ScopedDeviceProfile device("iphone-4.7");
  auto shown = show(std::make_shared<FakePublication>(), {375, 667});
  // The page is already filled and laid out in style 0, so the texts must be recoloured in place,
  // without a new binding.
  shown.page->setThemeStyleType(1);
  auto colorOf = [](const Ref<UILabel>& label) {
    // The colour lives in the attributed text. Index 0 exists because the fake publication's
    // defaults give each of these labels some text.
    return label->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0);
  };
  EXPECT_EQ(colorOf(shown.page->titleLabel())->CGColor(), LXReaderPlaceholderPageView::foregroundColorForStyle(1)->CGColor());
  EXPECT_EQ(colorOf(shown.page->metaLabel())->CGColor(), LXReaderPlaceholderPageView::foregroundColorForStyle(1)->CGColor());
  EXPECT_EQ(colorOf(shown.page->copyrightLabel())->CGColor(),
            LXReaderPlaceholderPageView::alternateForegroundColorForStyle(1)->CGColor());
}

}  // namespace
