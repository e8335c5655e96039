/*
 * Drives text selection as a finger would, with points on a laid out page, and checks the
 * locations, phases and highlight rectangles that come back. A fixture lays out two short
 * paragraphs at scale 2 and turns a character position into a touch point. A selection is begun,
 * continued and ended by free functions that take the engine and page, and its phase decides which
 * of them still accept it. Expected locations are a paragraph index and a character offset, so
 * they follow directly from the texts given to the fixture.
 */
#include "vxkit/VXLayoutEngineTextSelection.h"

#include <gtest/gtest.h>

#include "tests/engine/api/SelectionTestSupport.h"
#include "vxkit/VXEntity.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXStyleSheet.h"

namespace {

Ref<VXStyleSheet> sheetAtScale(double scale) {
  return VXStyleSheet::styleSheetWithLastResort({{VXFontAttributeName, VXFont::fontWithName("DejaVuSans", 14, 72, scale)}});
}

// Paragraphs of plain text (an empty string for a block image), immutable.
Ref<VXEntity> entityOf(std::initializer_list<const char*> paragraphs) {
  Ref<VXEntity> entity = VXEntity::entity();
  for (const char* text : paragraphs) {
    // An empty string stands for an image, so a paragraph without text cannot be built with this
    // helper.
    if (*text == 0) {
      entity->beginBlockImageWithStyleNames("", "", "picture", {100, 80}, {1, 1}, 0, 7);
      entity->endBlockImage();
      continue;
    }
    // The block ID is all bits set, and the rectangles of a selection report the same value as
    // their block ID.
    entity->beginParagraphWithStyleNames("", ~uint64_t{0});
    entity->appendInlineText(text, "");
    entity->endParagraph();
  }
  entity->makeImmutable();
  return entity;
}

// A kit layout engine at scale 2 and its first page.
struct Laid {
  // The checks are EXPECT because the ASSERT macros return from the function, which a constructor
  // does not allow.
  explicit Laid(std::initializer_list<const char*> paragraphs)
      : engine(VXLayoutEngine::initWithEntity(entityOf(paragraphs), sheetAtScale(2), {300, 400}, 2)) {
    EXPECT_NE(engine, nullptr);
    EXPECT_TRUE(engine->layout());
    page = engine->pageAtIndex(0);
    EXPECT_NE(page, nullptr);
  }
  Ref<VXLayoutEngine> engine;
  Ref<VXPage> page;
};

// "hello world" and a second paragraph.
class KitSelection : public ::testing::Test {
 protected:
  // The touch point (page points) on a character.
  CGPoint at(uint64_t paragraph, uint64_t relative) {
    const auto pixel = selection_test::pointAt(laid.engine->internalLayoutEngine()->entity(),
                                               *laid.page->internalPage()->node(), paragraph, relative);
    return {pixel.x / 2, pixel.y / 2};
  }

  // Must stay above the two references, since members are initialised in the order of declaration
  // and both references reach into it.
  Laid laid{"hello world", "second paragraph here"};
  VXLayoutEngine& engine = *laid.engine;
  VXPage& page = *laid.page;
};

TEST_F(KitSelection, AFingerBeginsMovesAndEndsASelection) {
  // Granularity 1 selects by word. Character 8 of "hello world" is the r of "world", which runs
  // from 6 up to but not including 11.
  Ref<VXTextSelection> selection = beginTextSelectionWithGranularity(engine, 1, at(0, 8), page);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{0, 6}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{0, 11}));
  EXPECT_EQ(selection->phase(), 0u);

  ASSERT_TRUE(continueTextSelection(engine, *selection, at(1, 9), page));
  EXPECT_EQ(selection->phase(), 1u);
  // Character 9 lies in "paragraph", which covers 7 to 15 of the second text, so the end snaps to
  // 16 while the start stays put.
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{1, 16})) << "the end follows by word";

  ASSERT_TRUE(endTextSelection(engine, *selection, at(1, 9), page));
  EXPECT_EQ(selection->phase(), 2u);
  // Phase 2 means ended. Both the plain end and the plain continue refuse it and leave phase and
  // locations unchanged.
  EXPECT_FALSE(endTextSelection(engine, *selection, at(1, 9), page)) << "ended twice";
  EXPECT_FALSE(continueTextSelection(engine, *selection, at(0, 1), page));
  EXPECT_EQ(selection->phase(), 2u);
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{1, 16}));

  // Reopened with backward affinity: the start follows the point.
  ASSERT_TRUE(continueTextSelection(engine, *selection, 0, 1, at(0, 2), page));
  EXPECT_EQ(selection->phase(), 1u);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{0, 2}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{1, 16}));

  // Phase 3 is final even for the overload that could reopen phase 2.
  selection->setPhase(3);
  EXPECT_FALSE(continueTextSelection(engine, *selection, 0, 1, at(0, 2), page));
}

TEST(KitSelectionOfAnImage, NoCharacterUnderThePointBeginsNothing) {
  Laid images{""};  // a page of only an image has no character anywhere
  Ref<VXTextSelection> selection = VXTextSelection::init();
  // A recognisable start, so the last check can tell that the refused call did not write to the
  // selection.
  selection->setStartLocation({1, 3});
  EXPECT_EQ(beginTextSelectionWithGranularity(*images.engine, 1, {20, 20}, *images.page), nullptr);
  // Phase 1 is that of a selection in motion, so the refusal is due to the missing character and
  // not to an ended selection.
  selection->setPhase(1);
  EXPECT_FALSE(continueTextSelection(*images.engine, *selection, {20, 20}, *images.page));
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
  // The touch on character 1 selected "hello", so the single rectangle covers characters 0 to 4, a
  // length of 5.
  EXPECT_EQ(info->charactersRangeOfRectAtIndex(0), NSMakeRange(0, 5));
  EXPECT_EQ(info->paragraphIndexOfRectAtIndex(0), 0u);
  EXPECT_EQ(info->blockIDOfRectAtIndex(0), ~uint64_t{0});
  const CGRect rect = info->rectAtIndex(0);
  const CGPoint touched = at(0, 1);
  // The rectangle is in page points like the touch, so the two can be compared directly.
  EXPECT_LE(rect.origin.x, touched.x);
  EXPECT_GE(rect.origin.x + rect.size.width, touched.x);

  // Given two locations instead of a selection, the function makes a placeholder selection to hold
  // them. The range covers "world" and "second", one line in each paragraph, hence two rectangles.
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
  // First lines belong to no selection, so there is no storage, just one rectangle for each of the
  // two paragraphs.
  EXPECT_EQ(first->storage(), nullptr);
  EXPECT_EQ(first->numberOfRects(), 2u);
}

// An annotation synced from another device may name a paragraph this chapter lacks.
TEST_F(KitSelection, AStoredRangeTheChapterNoLongerHasGivesNil) {
  // The chapter has paragraphs 0 and 1, so 9 does not exist. In the next call paragraph 1 does
  // exist, but its text has 21 characters and 500 lies beyond them.
  EXPECT_EQ(textSelectionMnemonic(engine, 1, {0, 2}, {9, 1}, page), nullptr);
  EXPECT_EQ(textSelectionMnemonic(engine, 1, {0, 2}, {1, 500}, page), nullptr);
}

}  // namespace
