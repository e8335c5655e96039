/*
 * Encodes counters into a Value archive and reads them back, checking that the largest 64-bit
 * count survives unchanged and that a read of a missing key or of text returns false without
 * touching the caller's variable.
 */
#include "foundation/ZKCoderAdditions.h"

#include <gtest/gtest.h>

TEST(CoderAdditions, UnsignedCountersRoundTripAndMissingKeysLeaveTheValue) {
  Value archive;
  zk_encodeUnsignedIntegerValue(archive, UINT64_MAX, "all-ones");
  zk_encodeUnsignedIntegerValue(archive, 42, "count");
  archive.set("text", "42");

  uint64_t value = 7;
  EXPECT_TRUE(zk_decodeUnsignedIntegerValue(archive, &value, "all-ones"));
  EXPECT_EQ(value, UINT64_MAX);
  EXPECT_TRUE(zk_decodeUnsignedIntegerValue(archive, &value, "count"));
  EXPECT_EQ(value, 42u);

  value = 7;
  EXPECT_FALSE(zk_decodeUnsignedIntegerValue(archive, &value, "missing"));
  EXPECT_FALSE(zk_decodeUnsignedIntegerValue(archive, &value, "text"));  // not a number
  EXPECT_EQ(value, 7u);
}
