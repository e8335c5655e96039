#include "vxkit/VXLayoutEngineTextSelection.h"

#include <gtest/gtest.h>

#include "tests/engine/api/LayoutEngineFixture.h"
#include "tests/engine/api/SelectionTestSupport.h"

namespace {

using layout_engine_test::Held;

// "hello world" and a second paragraph laid out at scale 2, its first page.
class KitSelection : public ::testing::Test {
 protected:
  KitSelection() : book(2) {
    book.paragraph("hello world").paragraph("second paragraph here");
    engine = book.engine(300, 400, 2);
    EXPECT_TRUE(VTLayoutEngineLayout(engine));
    page = VTLayoutEngineCreatePageAtIndex(engine, 0);
  }
  ~KitSelection() override {
    if (page != nullptr) VTRelease(page);
    VTRelease(engine);
  }
  // The touch point (page points) on a character.
  CGPoint at(uint64_t paragraph, uint64_t relative) {
    const auto pixel = selection_test::pointAt(engine->entity(), *page->node(), paragraph, relative);
    return {pixel.x / 2, pixel.y / 2};
  }

  layout_engine_test::Book book;
  VTLayoutEngine* engine = nullptr;
  VTPage* page = nullptr;
};

TEST_F(KitSelection, AFingerBeginsMovesAndEndsASelection) {
  Ref<VXTextSelection> selection = beginTextSelectionWithGranularity(engine, 1, at(0, 8), page);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{0, 6}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{0, 11}));
  EXPECT_EQ(selection->phase(), 0u);

  ASSERT_TRUE(continueTextSelection(engine, *selection, at(1, 9), page));
  EXPECT_EQ(selection->phase(), 1u);
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{1, 16})) << "the end follows by word";

  ASSERT_TRUE(endTextSelection(engine, *selection, at(1, 9), page));
  EXPECT_EQ(selection->phase(), 2u);
  EXPECT_FALSE(endTextSelection(engine, *selection, at(1, 9), page)) << "ended twice";
  EXPECT_FALSE(continueTextSelection(engine, *selection, at(0, 1), page));
  EXPECT_EQ(selection->phase(), 2u);
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{1, 16}));

  // Reopened with backward affinity: the start follows the point.
  ASSERT_TRUE(continueTextSelection(engine, *selection, 0, 1, at(0, 2), page));
  EXPECT_EQ(selection->phase(), 1u);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{0, 2}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{1, 16}));

  selection->setPhase(3);
  EXPECT_FALSE(continueTextSelection(engine, *selection, 0, 1, at(0, 2), page));
}

TEST_F(KitSelection, NoCharacterUnderThePointBeginsNothing) {
  Ref<VXTextSelection> selection = VXTextSelection::init();
  selection->setStartLocation({1, 3});
  // A page of only an image has no character anywhere.
  layout_engine_test::Book images;
  images.image("picture", 100, 80, 7);
  Held<VTLayoutEngine> image_engine(images.engine(300, 400));
  ASSERT_TRUE(VTLayoutEngineLayout(image_engine));
  Held<VTPage> image_page(VTLayoutEngineCreatePageAtIndex(image_engine, 0));
  EXPECT_EQ(beginTextSelectionWithGranularity(image_engine, 1, {20, 20}, image_page), nullptr);
  selection->setPhase(1);
  EXPECT_FALSE(continueTextSelection(image_engine, *selection, {20, 20}, image_page));
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{1, 3})) << "left as it was";
}

TEST_F(KitSelection, MnemonicsOfASelectionOfTwoLocationsAndOfFirstLines) {
  Ref<VXTextSelection> selection = beginTextSelectionWithGranularity(engine, 1, at(0, 1), page);
  ASSERT_NE(selection, nullptr);
  Ref<VXTextSelectionMnemonicInfo> info = textSelectionMnemonic(engine, 1, selection, page);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->storage(), selection);
  EXPECT_EQ(info->mnemonic(), 1u);
  ASSERT_EQ(info->numberOfRects(), 1u);
  EXPECT_EQ(info->charactersRangeOfRectAtIndex(0), NSMakeRange(0, 5));
  EXPECT_EQ(info->paragraphIndexOfRectAtIndex(0), 0u);
  EXPECT_EQ(info->blockIDOfRectAtIndex(0), ~uint64_t{0});
  const CGRect rect = info->rectAtIndex(0);
  const CGPoint touched = at(0, 1);
  EXPECT_LE(rect.origin.x, touched.x);
  EXPECT_GE(rect.origin.x + rect.size.width, touched.x);

  Ref<VXTextSelectionMnemonicInfo> placed = textSelectionMnemonic(engine, 0, {0, 6}, {1, 6}, page);
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<VXPlaceholderTextSelection>(placed->storage()), nullptr);
  EXPECT_EQ(placed->storage()->startLocation(), (VXTextLocation{0, 6}));
  EXPECT_EQ(placed->storage()->endLocation(), (VXTextLocation{1, 6}));
  EXPECT_EQ(placed->numberOfRects(), 2u);
  EXPECT_TRUE(placed->includesStartRect());
  EXPECT_TRUE(placed->includesEndRect());

  Ref<VXTextSelectionMnemonicInfo> first = textSelectionMnemonicForFirstLinesOfParagraphsOfPage(engine, 1, page);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->storage(), nullptr);
  EXPECT_EQ(first->numberOfRects(), 2u);
}

// An annotation synced from another device may name a paragraph this chapter lacks.
TEST_F(KitSelection, AStoredRangeTheChapterNoLongerHasGivesNil) {
  EXPECT_EQ(textSelectionMnemonic(engine, 1, {0, 2}, {9, 1}, page), nullptr);
  EXPECT_EQ(textSelectionMnemonic(engine, 1, {0, 2}, {1, 500}, page), nullptr);
}

}  // namespace
