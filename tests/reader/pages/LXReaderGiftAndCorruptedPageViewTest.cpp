/*
 * These tests drive two reader pages through fake publications and controllers and read the
 * results back from their labels, images and buttons. The gift letter tests bind a page to a
 * publication, change the publication's fields and restyle the page, because the restyle is what
 * makes the letter read those fields again. The corrupted page tests tap the button and look at
 * what a recording delegate was handed. Frames are compared after a forced layout pass.
 */
#include <gtest/gtest.h>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "reader/pages/LXReaderCorruptedPageView.h"
#include "reader/pages/LXReaderGiftMessagePageView.h"
#include "tests/reader/pages/PagesTestSupport.h"

namespace {

TEST(LXReaderGiftMessagePageViewTest, LetterWithoutMessageHasSalutationSignatureAndDate) {
  // The letter ends in a calendar day, and one instant can fall on different days in different
  // zones, so the zone is fixed before the page formats it.
  setenv("TZ", "UTC", 1);
  auto publication = std::make_shared<FakePublication>();
  publication->giftMessage = "";
  auto page = std::make_shared<LXReaderGiftMessagePageView>();
  auto controller = controllerFor(publication);
  page->setViewController(controller);
  // The empty message adds no blank line: the signature follows the salutation directly.
  EXPECT_EQ(page->label()->text(), "Dear Mia,\nTom\n2023-11-14");
  // Salutation left, signature and date right.
  auto alignmentAt = [&](uint64_t index) {
    return page->label()->attributedText()->attributeAtIndexAs<NSParagraphStyle>(NSParagraphStyleAttributeName, index)->alignment;
  };
  EXPECT_EQ(alignmentAt(0), NSTextAlignmentLeft);
  // "Dear Mia," takes indexes 0 to 8 and the newline 9, so "Tom" covers 10 to 12 and index 11 lies
  // inside the signature.
  EXPECT_EQ(alignmentAt(11), NSTextAlignmentRight);

  publication->giftMessage = "A book for the long evenings.";
  // Changing the fake does not touch the page by itself; the style change makes it compose the
  // letter again, so it has to come after the new message.
  page->setThemeStyleType(1);
  EXPECT_EQ(page->label()->text(), "Dear Mia,\nA book for the long evenings.\nTom\n2023-11-14");
  // The message now starts at index 10, so 12 is the "b" of "book".
  auto message = page->label()->attributedText()->attributeAtIndexAs<NSParagraphStyle>(NSParagraphStyleAttributeName, 12);
  EXPECT_EQ(message->firstLineHeadIndent, 32);
  EXPECT_EQ(message->alignment, NSTextAlignmentJustified);

  // A missing sender or time leaves its line out.
  publication->giftSender = "";
  publication->giftTime = std::nullopt;
  page->setThemeStyleType(0);
  EXPECT_EQ(page->label()->text(), "Dear Mia,\nA book for the long evenings.");

  // Unbound, the next restyle clears the letter.
  page->setViewController(nullptr);
  page->setThemeStyleType(1);
  EXPECT_EQ(page->label()->text(), "");
}

TEST(LXReaderGiftMessagePageViewTest, PictureDefaultsToTheWagtailAndSitsAboveTheLetter) {
  auto page = std::make_shared<LXReaderGiftMessagePageView>();
  auto controller = controllerFor(std::make_shared<FakePublication>());
  page->setFrame(CGRectMake(0, 0, 375, 667));
  page->setViewController(controller);
  auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  window->addSubview(page);
  page->layoutIfNeeded();
  // The fake was given no picture here, so a non-null image is the page's own default. The check
  // is fatal because the image is dereferenced below.
  ASSERT_TRUE(page->giftImage());
  EXPECT_EQ(page->imageView()->image(), page->giftImage());
  EXPECT_EQ(page->imageView()->frame().origin.y, 20);
  EXPECT_EQ(page->imageView()->frame().size, page->giftImage()->size());
  EXPECT_EQ(page->label()->frame().origin.y, CGRectGetMaxY(page->imageView()->frame()) + 80);
  EXPECT_EQ(page->label()->frame().origin.x, 40);
}

// Stands in for the screen: it notes which purchasable the page wants downloaded, and its flag
// lets a test play a delegate that lacks the optional method.
class RecordingCorruptedDelegate : public LXReaderCorruptedPageViewDelegate {
 public:
  // Non-owning pointers, kept for identity comparison; the tests hold the publications and
  // chapters themselves.
  std::vector<LXReaderQorPurchasable*> received;
  bool implemented = true;
  bool implementsDidInitiateDownloadingPurchasable() const override { return implemented; }
  void readerCorruptedPageViewDidInitiateDownloadingPurchasable(LXReaderCorruptedPageView&,
                                                                LXReaderQorPurchasable& purchasable) override {
    received.push_back(&purchasable);
  }
};

TEST(LXReaderCorruptedPageViewTest, RedownloadAsksForTheChapterOfASerialAndTheWholeBook) {
  auto book = std::make_shared<FakePublication>();
  auto serial = std::make_shared<FakePublication>();
  serial->composite = true;
  // Both rounds of the loop use this same chapter, so the different outcome comes from the
  // publication's composite flag alone.
  auto chapter = LXReaderQorChapter::corruptionPlaceholderChapter();
  for (const auto& publication : {serial, book}) {
    auto page = std::make_shared<LXReaderCorruptedPageView>();
    auto delegate = std::make_shared<RecordingCorruptedDelegate>();
    auto controller = controllerFor(publication);
    page->setDelegate(delegate);
    page->setChapter(chapter);
    page->setViewController(controller);
    page->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_EQ(delegate->received.size(), 1u);
    if (publication == serial) {
      // The cast yields the address of the purchasable base, which is the kind of pointer the
      // delegate recorded.
      EXPECT_EQ(delegate->received[0], static_cast<LXReaderQorPurchasable*>(chapter.get()));
    } else {
      EXPECT_EQ(delegate->received[0], static_cast<LXReaderQorPurchasable*>(book.get()));
    }
  }
  // A delegate without the method hears nothing.
  auto page = std::make_shared<LXReaderCorruptedPageView>();
  auto silent = std::make_shared<RecordingCorruptedDelegate>();
  silent->implemented = false;
  auto controller = controllerFor(book);
  page->setDelegate(silent);
  page->setViewController(controller);
  page->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(silent->received.empty());
}

TEST(LXReaderCorruptedPageViewTest, DarkSwapsTheMascotAndLayoutCentresTheBlock) {
  auto page = std::make_shared<LXReaderCorruptedPageView>();
  page->setFrame(CGRectMake(0, 0, 375, 667));
  // Night comes first and day second, so each style has to replace the picture; a page that
  // ignored the setter would fail one of the two checks.
  page->setThemeStyleType(1);
  EXPECT_EQ(page->imageView()->image(), UIImage::imageNamed("ic_mullo_scratch_book_night"));
  EXPECT_EQ(page->button()->attributedTitle()->string(), "Download again");
  page->setThemeStyleType(0);
  EXPECT_EQ(page->imageView()->image(), UIImage::imageNamed("ic_mullo_scratch_book_day"));
  page->layoutIfNeeded();
  const CGRect image = page->imageView()->frame();
  const CGRect button = page->button()->frame();
  EXPECT_EQ(button.size, (CGSize{260, 35}));
  EXPECT_EQ(button.origin.y, CGRectGetMaxY(image) + 35);
  // Equal space above the picture and below the button means the block is centred; one point of
  // tolerance leaves room for rounding.
  EXPECT_NEAR(image.origin.y, 667 - CGRectGetMaxY(button), 1);
  EXPECT_NEAR(CGRectGetMidX(image), 187.5, 0.5);
}

}  // namespace
