/*
 * Builds a small chapter, lays it out with a style sheet and checks the resulting pages through
 * the kit's public calls. The first test takes the longest path: entity and layout are written to
 * disk, read back by a second engine that never runs layout itself, drawn into a bitmap and
 * inspected pixel by pixel. The others cover setters that keep just the low bits of a number,
 * lookups with page indexes past the end, creation without an entity, and drawing into a context.
 * They share the chapter and sheet builders below, so a change to a text, block ID or size there
 * moves the expected numbers here.
 */
#include "vxkit/VXLayoutEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIColor.h"
#include "tests/support/TempDir.h"
#include "tests/vxkit/KitTestSupport.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXPage.h"
#include "vxkit/VXParagraphStyle.h"
#include "vxkit/VXStyleSheet.h"

namespace {

// All bits set. The engine answers with it when no page holds a location, and a missed link hit
// test stores it as the paragraph.
constexpr uint64_t kNone = ~uint64_t{0};

// Hands out the PNG file for its one key, nothing for any other.
class PictureManager : public VXImageAttachmentManager {
 public:
  explicit PictureManager(std::string path) : path_(std::move(path)) {}
  VXImageObject imageForKey(const std::string& key, CGSize) override {
    // Counted before the key is compared, so a request for an unknown key would show up in the
    // count too.
    ++asked;
    if (key != "figure.png") return std::monostate();
    return VXBitmap::bitmapWithContentsOfPNGFile(path_);
  }
  int asked = 0;

 private:
  std::string path_;
};

// The scale goes into the fonts, so a test passes the same scale here and to the engine it
// creates.
Ref<VXStyleSheet> styleSheet(double scale) {
  Ref<VXMutableParagraphStyle> paragraph = VXMutableParagraphStyle::defaultParagraphStyle();
  paragraph->setTextAlignment(VXTextAlignmentJustified);
  paragraph->setShouldDetectURL(true);
  paragraph->setParagraphSpacing(0.5);
  Ref<VXStyleSheet> sheet = VXStyleSheet::styleSheetWithLastResort(
      {{VXFontAttributeName, VXFont::fontWithName("DejaVuSans", 15, 72, scale)},
       {VXParagraphStyleAttributeName, paragraph}});
  sheet->addStyleNamed("em", {{VXForegroundColorAttributeName, UIColor::colorWithRed(0.8, 0.2, 0, 1)}});
  sheet->addStyleNamed("headline", {{VXFontAttributeName, VXFont::fontWithName("DejaVuSans", 24, 72, scale)}});
  // The saved layout is named after this identifier: "body-15" becomes body-15.veltrix-layout in
  // the cache directory.
  sheet->setIdentifier(std::string("body-15"));
  return sheet;
}

// A short chapter: a headline, paragraphs with emphasis and a link, a block image.
Ref<VXEntity> chapter() {
  Ref<VXEntity> entity = VXEntity::entity();
  entity->beginParagraphWithStyleNames("headline", 1);
  entity->appendInlineText("Chapter One", "");
  entity->endParagraph();
  for (uint64_t i = 0; i < 3; ++i) {
    // The second argument is the block's ID. The headline has 1, these three paragraphs get 2, 3
    // and 4, and the image below has 9, the number the hit test expects back.
    entity->beginParagraphWithStyleNames("", 2 + i);
    entity->appendInlineText("The road ran on past the river, ", "");
    entity->appendInlineText("far", "em");
    entity->appendInlineText(" beyond the hills; see http://example.com/map for the way.", "");
    entity->endParagraph();
  }
  entity->beginBlockImageWithStyleNames("", "", "figure.png", {160, 100}, {1, 0.5}, 2, 9);
  entity->endBlockImage();
  // Comes after the last block has been ended, since the content is complete from here on.
  entity->makeImmutable();
  return entity;
}

TEST(VXLayoutEngineEndToEnd, ALayoutSavedStampedReopenedAndDrawnShowsTheImageInItsFrame) {
  TempDir dir;
  const std::string entityDir = dir.file("entity"), cacheDir = dir.file("cache");
  const double scale = 2;
  const CGSize pageSize{300, 460};
  std::vector<uint8_t> firstPixels;
  {
    // The first entity and engine live just inside this block. They are gone before the reopening
    // starts, so what is checked later can come from the two directories alone.
    Ref<VXEntity> entity = chapter();
    ASSERT_TRUE(entity->writeContentsToDirectory(entityDir));
    // The version stamp is a separate step after writing the contents, and the validation before
    // reopening depends on it.
    VXEntity::setEntityVersion(VXEntity::currentEntityVersion(), entityDir);
    Ref<VXLayoutEngine> engine = VXLayoutEngine::initWithEntity(entity, styleSheet(scale), pageSize, scale);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->backingScale(), scale);
    EXPECT_FALSE(engine->readLayoutFromDirectory(cacheDir));  // nothing saved yet
    ASSERT_TRUE(engine->layout());
    // The whole chapter fits on one page of 300 by 460, so page 0 is certain to hold the image.
    ASSERT_EQ(engine->numberOfPages(), 1u);
    ASSERT_TRUE(engine->writeLayoutToDirectory(cacheDir));
    EXPECT_TRUE(std::filesystem::exists(cacheDir + "/body-15.veltrix-layout"));
  }

  // Reopened as the reader does: validate the stamp, open the entity, read the layout.
  ASSERT_TRUE(VXEntity::validateEntityVersionOfPath(entityDir));
  Ref<VXEntity> reopened = VXEntity::entityWithContentsOfDirectory(entityDir);
  ASSERT_TRUE(reopened);
  // Size, scale and sheet identifier repeat those used for saving. The identifier picks the file
  // that is read, and layout() is not called on this engine.
  Ref<VXLayoutEngine> engine = VXLayoutEngine::initWithEntity(reopened, styleSheet(scale), pageSize, scale);
  ASSERT_TRUE(engine);
  ASSERT_TRUE(engine->readLayoutFromDirectory(cacheDir));
  ASSERT_EQ(engine->numberOfPages(), 1u);
  Ref<VXPage> page = engine->pageAtIndex(0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->pageIndex(), 0u);
  EXPECT_EQ(page->backingScale(), scale);

  // The picture the manager supplies: solid red.
  Ref<VXBitmap> red = VXBitmap::bitmapWithSize({40, 30}, VTBitmapFormatBGRAPremultiplied, 0);
  ASSERT_TRUE(red);
  red->wipeoutWithCGColor(CGColor{1, 0, 0, 1});
  red->writeToPNGFile(dir.file("figure.png"));
  PictureManager manager(dir.file("figure.png"));

  const CGSize size = page->size();
  // The page size is in points and the bitmap in pixels, so both sides are multiplied by the scale
  // of 2. Zero filling matters because the count below takes a nonzero alpha as ink.
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({size.width * scale, size.height * scale},
                                                  VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsZeroFilled);
  ASSERT_TRUE(bitmap);
  std::vector<Ref<VXImageAttachment>> attachments;
  // This overload hands back the image attachments instead of asking a manager for pictures, which
  // is how the test learns the frame to look in.
  page->renderInBitmap(*bitmap, CGPointMake(0, 0), &attachments);
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0]->key(), "figure.png");
  const CGRect frame = attachments[0]->frame();
  // Draws the page a second time over the first. Text drawn twice does not disturb the counts,
  // which ask whether a pixel has ink and not how much.
  page->renderInBitmap(*bitmap, CGPointMake(0, 0), &manager);
  EXPECT_EQ(manager.asked, 1);

  // Count red pixels inside the frame (y upward from the bottom row) and outside it.
  ASSERT_TRUE(bitmap->lock());
  const uint8_t* bytes = bitmap->bytePtr();
  const uint64_t width = bitmap->width(), height = bitmap->height(), row = bitmap->bytesPerRow();
  uint64_t inside = 0, insideRed = 0, outsideRed = 0, ink = 0;
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < width; ++x) {
      // Rows are stored top first while the frame is measured upward, so y = 0 reads the last row,
      // height - 1. Four bytes per pixel lie in the order blue, green, red, alpha.
      const uint8_t* pixel = bytes + (height - 1 - y) * row + 4 * x;
      const bool isRed = pixel[2] > 240 && pixel[1] < 15 && pixel[0] < 15 && pixel[3] > 240;
      // Takes the centre of the pixel, back in points: x = 0 at scale 2 gives 0.25. With centres,
      // a pixel just touching the frame's edge is not counted by mistake.
      const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
      const bool within = px > frame.origin.x && px < frame.origin.x + frame.size.width && py > frame.origin.y &&
                          py < frame.origin.y + frame.size.height;
      inside += within;
      insideRed += within && isRed;
      outsideRed += !within && isRed;
      ink += !within && pixel[3] > 0;
    }
  bitmap->unlock();
  // Without this floor an empty frame would pass the next check with 0 equal to 0.
  EXPECT_GT(inside, 1000u);
  EXPECT_EQ(insideRed, inside);
  EXPECT_EQ(outsideRed, 0u);
  EXPECT_GT(ink, 500u) << "the text is drawn around the image";
  // With the variable set, the page is also saved as a picture to look at. Unset, nothing is
  // written.
  if (const char* pictures = std::getenv("QOR_TEST_PICTURES")) bitmap->writeToPNGFile(std::string(pictures) + "/kit-page.png");

  // The image under its middle, found by the page.
  uint64_t block = 0;
  std::optional<std::string> key;
  CGRect rect{};
  const CGPoint middle{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
  EXPECT_EQ(page->performImageHitTestAtPoint(middle, &block, &key, &rect), VTPageImageHitTestBlockImage);
  EXPECT_EQ(block, 9u);
  EXPECT_EQ(key, std::optional<std::string>("figure.png"));
  EXPECT_EQ(rect.origin.x, frame.origin.x);
  // Without a key pointer the key is freed and the rest still answers.
  EXPECT_EQ(page->performImageHitTestAtPoint(middle, &block, nullptr, nullptr), VTPageImageHitTestBlockImage);
}

TEST(VXLayoutEngine, OptionsPassTheirLowBitsAndLocationsAnswerStaleIndexesWithNo) {
  // A page just 200 high forces the chapter, with its image 100 high, onto more than one page.
  Ref<VXLayoutEngine> engine = VXLayoutEngine::initWithEntity(chapter(), styleSheet(1), {300, 200}, 1);
  ASSERT_TRUE(engine);
  // 258 is 256 + 2, and 2 comes back, so the bits from 256 up are dropped.
  engine->setNumberOfOptimumFitAlgorithmPasses(258);
  EXPECT_EQ(engine->numberOfOptimumFitAlgorithmPasses(), 2u);
  // 65537 is 65536 + 1, and 1 comes back. This setting keeps more bits than the one above.
  engine->setMaxNumberOfLines(65537);
  EXPECT_EQ(engine->maxNumberOfLines(), 1u);
  // Replaces the limit of 1 before layout runs, as the checks below need several pages.
  engine->setMaxNumberOfLines(0);
  engine->setAllowsWidow(true);
  EXPECT_TRUE(engine->allowsWidow());
  ASSERT_TRUE(engine->layout());
  const uint64_t pages = engine->numberOfPages();
  ASSERT_GT(pages, 1u);
  // Starts away from 0, so the zeros expected below prove that the call wrote them.
  uint64_t paragraph = 5, character = 5;
  // Both output pointers may be null; the answer is then just whether the page exists.
  EXPECT_TRUE(engine->getParagraphIndexOfFirstLine(nullptr, nullptr, 0));
  EXPECT_TRUE(engine->getParagraphIndexOfFirstLine(&paragraph, &character, 0));
  EXPECT_EQ(paragraph, 0u);
  EXPECT_EQ(character, 0u);
  EXPECT_TRUE(engine->getParagraphIndexOfLastLine(&paragraph, &character, pages - 1));
  // The round trip: the location of the last page's last line must lead back to that page.
  EXPECT_EQ(engine->indexOfPageWithParagraphIndex(paragraph, character), pages - 1);
  // The engine logs each stale index.
  paragraph = 5, character = 5;
  // Valid indexes end at pages - 1, so this is the first stale one, and kNone is the largest
  // possible. Neither call may touch its outputs, hence the 5s afterwards.
  EXPECT_FALSE(engine->getParagraphIndexOfFirstLine(&paragraph, &character, pages));
  EXPECT_FALSE(engine->getParagraphIndexOfLastLine(&paragraph, &character, kNone));
  EXPECT_EQ(paragraph, 5u);
  EXPECT_EQ(character, 5u);
  EXPECT_FALSE(engine->pageAtIndex(pages));
  EXPECT_EQ(engine->indexOfPageWithParagraphIndex(1000, 0), kNone);

  // Nothing under a point far away on a page.
  Ref<VXPage> page = engine->pageAtIndex(0);
  ASSERT_TRUE(page);
  // Unlike the stale lookups above, a miss here does overwrite its outputs, so they start with
  // values that differ from the expected ones.
  NSRange range{1, 1};
  uint64_t linkParagraph = 0;
  EXPECT_EQ(page->performLinkHitTestAtPoint({-500, -500}, &range, &linkParagraph), VTPageLinkHitTestNone);
  EXPECT_EQ(range.location, NSNotFound);
  EXPECT_EQ(range.length, 0u);
  EXPECT_EQ(linkParagraph, kNone);
}

TEST(VXLayoutEngine, CreationFailsWithoutAnEntityAndRenderingIntoAContextUsesThePageSize) {
  // Created before the failing call so that the message it logs can be counted.
  KitLog log;
  EXPECT_FALSE(VXLayoutEngine::initWithEntity(nullptr, styleSheet(1), {100, 100}, 1));
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to create layout engine."), 1u);

  Ref<VXLayoutEngine> engine = VXLayoutEngine::initWithEntity(chapter(), styleSheet(2), {320, 480}, 2);
  ASSERT_TRUE(engine && engine->layout());
  Ref<VXPage> page = engine->pageAtIndex(0);
  ASSERT_TRUE(page);
  // Larger than the page of 320 by 480 placed at (10, 20), which leaves room on all sides for
  // stray ink to show.
  Ref<CGContext> context = CGContext::createBitmap(800, 1000, 1);
  ASSERT_TRUE(context);
  page->renderInContext(*context, CGPointMake(10, 20), nullptr);
  Ref<CGImage> drawn = context->makeImage();
  // Ink lands within the page's rectangle at the point, nowhere else.
  const CGSize size = page->size();
  uint64_t outside = 0, inside = 0;
  for (size_t y = 0; y < drawn->height(); ++y)
    for (size_t x = 0; x < drawn->width(); ++x) {
      // The top byte of the pixel is its alpha; a fully transparent pixel has no ink.
      if ((drawn->pixelAt(x, y) >> 24) == 0) continue;
      // The bounds use the page size as it is, although the engine was made at scale 2: drawing
      // into a context works in page points.
      const bool within = x >= 10 && x < 10 + size.width && y >= 20 && y < 20 + size.height;
      (within ? inside : outside)++;
    }
  EXPECT_GT(inside, 200u);
  EXPECT_EQ(outside, 0u);
}

}  // namespace
