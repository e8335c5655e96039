/*
 * Checks membership, plane allocation and ownership of a code point set. A plain set marks its
 * members in its planes and an inverted one marks the code points it excludes, so inserting sets a
 * bit in the first and clears one in the second. The tests therefore read contains for the answer
 * and has_plane for whether storage was allocated behind it.
 */
#include "engine/base/CodePointSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using veltrix::utility::CodePointSet;

namespace {

// Starts at plane 1, so a set holding only 0x41 still gives false.
bool hasAnyPlane(const CodePointSet& set) {
  for (unsigned plane = 1; plane <= CodePointSet::kSupplementaryPlanes; ++plane) {
    if (set.has_plane(plane)) return true;
  }
  return false;
}

TEST(CodePointSetTest, EmptySetsHoldNothingOrEverything) {
  const uint32_t probes[] = {0x0, 0x41, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  CodePointSet plain(false);
  CodePointSet inverted(true);
  for (uint32_t cp : probes) {
    EXPECT_FALSE(plain.contains(cp)) << std::hex << cp;
    EXPECT_TRUE(inverted.contains(cp)) << std::hex << cp;
  }
  EXPECT_FALSE(hasAnyPlane(plain));
  EXPECT_FALSE(hasAnyPlane(inverted));
}

TEST(CodePointSetTest, InsertIntoPlainSetAllocatesOnlyTheTouchedPlane) {
  CodePointSet set(false);
  set.insert(0x41);
  EXPECT_FALSE(hasAnyPlane(set));
  set.insert(0x1F600);
  EXPECT_TRUE(set.has_plane(1));
  for (unsigned plane = 2; plane <= 16; ++plane) EXPECT_FALSE(set.has_plane(plane));
  EXPECT_TRUE(set.contains(0x41));
  EXPECT_TRUE(set.contains(0x1F600));
  EXPECT_FALSE(set.contains(0x1F601));
  EXPECT_FALSE(set.contains(0x40));
  EXPECT_FALSE(set.contains(0x2F600));
}

TEST(CodePointSetTest, InsertIntoInvertedSetClearsExceptionsOnly) {
  CodePointSet set(true);
  set.insert(0x1F600);  // already a member: nothing to clear, nothing allocated
  EXPECT_FALSE(hasAnyPlane(set));
  EXPECT_TRUE(set.contains(0x1F600));

  // A mark in an inverted set excludes its code point; inserting clears the mark.
  uint8_t* plane1 = set.allocate_plane(1);
  // A plane is a bitmap with one bit per code point: 0x1F600 >> 3 is 0x3EC0, masked to byte
  // 0x1EC0, bit 0. 0x1F601 is bit 1 of the same byte and stays a member.
  plane1[(0x1F600 >> 3) & 0x1FFF] |= uint8_t(1u << (0x1F600 & 7));
  EXPECT_FALSE(set.contains(0x1F600));
  EXPECT_TRUE(set.contains(0x1F601));
  set.insert(0x1F600);
  EXPECT_TRUE(set.contains(0x1F600));
}

TEST(CodePointSetTest, CopyIsIndependentOfTheSource) {
  auto source = std::make_unique<CodePointSet>(false);
  source->insert(0x20);
  source->insert(0x1F600);
  source->insert(0x10FFFF);
  CodePointSet copy(*source);
  // The source is gone before the copy is read, so planes shared between the two would be read
  // after being freed.
  source.reset();
  EXPECT_TRUE(copy.contains(0x20));
  EXPECT_TRUE(copy.contains(0x1F600));
  EXPECT_TRUE(copy.contains(0x10FFFF));
  EXPECT_FALSE(copy.contains(0x21));
  EXPECT_TRUE(copy.has_plane(1));
  EXPECT_TRUE(copy.has_plane(16));
  EXPECT_FALSE(copy.has_plane(2));
}

TEST(CodePointSetTest, MoveTakesThePlanesAndLeavesTheSourceWithout) {
  auto source = std::make_unique<CodePointSet>(false);
  source->insert(0x1F600);
  CodePointSet target(std::move(*source));
  EXPECT_FALSE(source->has_plane(1));
  source.reset();  // must not free what the target now owns (ASan checks)
  EXPECT_TRUE(target.contains(0x1F600));
  EXPECT_TRUE(target.has_plane(1));
}

TEST(CodePointSetTest, CodePointsAboveTheLastPlaneAreIgnored) {
  CodePointSet set(false);
  // One past 0x10FFFF, the last code point: it would need a plane 17.
  set.insert(0x110000);
  EXPECT_FALSE(set.contains(0x110000));
  EXPECT_FALSE(hasAnyPlane(set));
}

}  // namespace
