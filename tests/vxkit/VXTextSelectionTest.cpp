/*
 * Checks that text selections keep their values through copying, and that only the two locations
 * travel back when a selection takes a session record. A second group of tests wraps a hand-built
 * record of two rectangles and reads each entry back through the wrapper. selectionWith and
 * twoRects build the inputs, and each test makes its own objects, so the tests share no state and
 * can run in any order.
 */
#include "vxkit/VXTextSelection.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "vxkit/VXTextSelectionMnemonicInfo.h"

namespace {

// The values go through the setters one by one, so tests that start here depend on the setters as
// well as on the behaviour they name.
Ref<VXTextSelection> selectionWith(VXTextLocation start, VXTextLocation end, uint64_t granularity, uint64_t affinity,
                                   uint64_t phase) {
  Ref<VXTextSelection> selection = VXTextSelection::init();
  selection->setStartLocation(start);
  selection->setEndLocation(end);
  selection->setGranularity(granularity);
  selection->setAffinity(affinity);
  selection->setPhase(phase);
  return selection;
}

TEST(VXTextSelectionTest, ANewSelectionIsAllZeroAndACopyKeepsTheFiveValues) {
  Ref<VXTextSelection> fresh = VXTextSelection::init();
  EXPECT_EQ(fresh->startLocation(), (VXTextLocation{0, 0}));
  EXPECT_EQ(fresh->endLocation(), (VXTextLocation{0, 0}));
  // One sum covers three unsigned values: barring wraparound, it is zero only when each of them is
  // zero.
  EXPECT_EQ(fresh->granularity() + fresh->affinity() + fresh->phase(), 0u);

  Ref<VXTextSelection> selection = selectionWith({3, 4}, {5, 6}, 1, 1, 2);
  Ref<VXTextSelection> copy = selection->copy();
  // This compares pointers, so it proves the copy is a second object; the values are compared
  // separately below.
  EXPECT_NE(copy, selection);
  EXPECT_EQ(copy->startLocation(), (VXTextLocation{3, 4}));
  EXPECT_EQ(copy->endLocation(), (VXTextLocation{5, 6}));
  EXPECT_EQ(copy->granularity(), 1u);
  EXPECT_EQ(copy->affinity(), 1u);
  EXPECT_EQ(copy->phase(), 2u);
}

TEST(VXTextSelectionTest, APlaceholderCopiesAsAPlaceholderWithItsLocationsOnly) {
  Ref<VXPlaceholderTextSelection> placeholder = VXPlaceholderTextSelection::initWithStartLocation({1, 2}, {3, 4});
  // Both values are set to something other than zero on purpose. If the copy carried them over,
  // the sum at the end of the test would be 3 instead of 0.
  placeholder->setGranularity(1);
  placeholder->setPhase(2);
  Ref<VXTextSelection> copy = placeholder->copy();
  ASSERT_NE(std::dynamic_pointer_cast<VXPlaceholderTextSelection>(copy), nullptr);
  EXPECT_EQ(copy->startLocation(), (VXTextLocation{1, 2}));
  EXPECT_EQ(copy->endLocation(), (VXTextLocation{3, 4}));
  EXPECT_EQ(copy->granularity() + copy->affinity() + copy->phase(), 0u);
}

TEST(VXTextSelectionTest, TheUnderlyingSessionCarriesTheValuesAndGivesBackOnlyTheLocations) {
  // The granularity needs more than 32 bits. Its low 32 bits are 1, so the session shows 1 while
  // the selection still holds the full number, and a later write-back of the session's field could
  // not go unnoticed.
  Ref<VXTextSelection> selection = selectionWith({3, 4}, {5, 6}, (uint64_t{1} << 32) + 1, 1, 2);
  VTTextSelectionSession session = selection->underlyingSession();
  EXPECT_EQ(session.start_location.paragraph_index, 3u);
  EXPECT_EQ(session.start_location.character_index, 4u);
  EXPECT_EQ(session.end_location.paragraph_index, 5u);
  EXPECT_EQ(session.end_location.character_index, 6u);
  EXPECT_EQ(session.granularity, 1u) << "cut to 32 bits";
  EXPECT_EQ(session.affinity, 1u);
  EXPECT_EQ(session.phase, 2u);
  EXPECT_EQ(session.page, nullptr);
  EXPECT_EQ(session.point.x, 0);
  EXPECT_EQ(session.point.y, 0);

  // Every field changed here differs from what the selection holds, so the checks below can tell
  // the locations that are taken from the granularity and phase that are ignored.
  session.start_location = {7, 8};
  session.end_location = {9, 10};
  session.granularity = 0;
  session.phase = 0;
  selection->setUnderlyingSession(session);
  EXPECT_EQ(selection->startLocation(), (VXTextLocation{7, 8}));
  EXPECT_EQ(selection->endLocation(), (VXTextLocation{9, 10}));
  EXPECT_EQ(selection->granularity(), (uint64_t{1} << 32) + 1) << "not taken over";
  EXPECT_EQ(selection->phase(), 2u);
}

// A record as the engine makes it: two rectangles, the second without characters.
VTTextSelectionMnemonicInfo* twoRects() {
  // The rectangles trail the header in the same block, so the size is the header plus two entries.
  // malloc leaves the memory unset, which is why both flags, the count and both entries are filled
  // in before the record is returned.
  auto* info = static_cast<VTTextSelectionMnemonicInfo*>(
      std::malloc(sizeof(VTTextSelectionMnemonicInfo) + 2 * sizeof(VTTextSelectionMnemonicRect)));
  info->includes_start_rect = true;
  info->includes_end_rect = false;
  info->rect_count = 2;
  info->rects[0] = {{10, 20, 30, 40}, 100, 7, 55, 2, 1};
  // A start with all bits set and a length of 0 stands for an empty entry; the wrapper is expected
  // to report it as NSNotFound with length 0.
  info->rects[1] = {{1, 2, 3, 4}, ~uint64_t{0}, 0, ~uint64_t{0}, 3, 0};
  return info;
}

TEST(VXTextSelectionMnemonicInfoTest, TheRecordsEntriesReadBack) {
  Ref<VXPlaceholderTextSelection> storage = VXPlaceholderTextSelection::initWithStartLocation({2, 0}, {3, 5});
  Ref<VXTextSelectionMnemonicInfo> info = VXTextSelectionMnemonicInfo::initWithInternalInfo(twoRects(), storage, 1);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->includesStartRect());
  EXPECT_FALSE(info->includesEndRect());
  ASSERT_EQ(info->numberOfRects(), 2u);
  EXPECT_EQ(info->rectAtIndex(0), (CGRect{{10, 20}, {30, 40}}));
  EXPECT_EQ(info->charactersRangeOfRectAtIndex(0), NSMakeRange(100, 7));
  EXPECT_EQ(info->blockIDOfRectAtIndex(0), 55u);
  EXPECT_EQ(info->paragraphIndexOfRectAtIndex(0), 2u);
  EXPECT_EQ(info->lineIndexOfRectAtIndex(0), 1u);
  EXPECT_EQ(info->charactersRangeOfRectAtIndex(1), NSMakeRange(NSNotFound, 0)) << "no characters";
  EXPECT_EQ(info->storage()->endLocation(), (VXTextLocation{3, 5}));
  EXPECT_EQ(info->mnemonic(), 1u);
  // A null record yields no object at all, even with a valid storage.
  EXPECT_EQ(VXTextSelectionMnemonicInfo::initWithInternalInfo(nullptr, storage, 1), nullptr);
}

TEST(VXTextSelectionMnemonicInfoTest, AnIndexPastTheRectsAnswersNothing) {
  // The storage may be null; the rectangle queries do not need it.
  Ref<VXTextSelectionMnemonicInfo> info = VXTextSelectionMnemonicInfo::initWithInternalInfo(twoRects(), nullptr, 0);
  EXPECT_EQ(info->rectAtIndex(2), CGRectZero);
  EXPECT_EQ(info->charactersRangeOfRectAtIndex(2), NSMakeRange(NSNotFound, 0));
  // The largest index catches a bounds check written as index + 1 > count, because the addition
  // would wrap to 0 and let the index through.
  EXPECT_EQ(info->paragraphIndexOfRectAtIndex(~uint64_t{0}), NSNotFound);
  EXPECT_EQ(info->lineIndexOfRectAtIndex(5), NSNotFound);
  EXPECT_EQ(info->blockIDOfRectAtIndex(2), NSNotFound);
}

}  // namespace
