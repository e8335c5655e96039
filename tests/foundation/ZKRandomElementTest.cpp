/*
 * Checks the index drawing on local engines with known output, and zk_anyObject on the shared
 * generator behind it. The fixture resets the call counter before a test and takes the replaced
 * seed source away afterwards, so the tests can tell when, and how often, the generator asked for
 * a seed.
 */
#include "foundation/ZKRandomElement.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int gSourceCalls = 0;
bool failingSource(void*, size_t) {
  ++gSourceCalls;
  return false;
}
// Fills the buffer with the words 0, 1, 2 and so on, a seed that a test can rebuild for an engine
// of its own.
bool countingSource(void* buffer, size_t length) {
  ++gSourceCalls;
  auto* words = static_cast<uint32_t*>(buffer);
  for (size_t i = 0; i < length / 4; ++i) words[i] = static_cast<uint32_t>(i);
  return true;
}

struct SharedRandomGenerator : ::testing::Test {
  void SetUp() override { gSourceCalls = 0; }
  void TearDown() override { ZKSetRandomSeedSourceForTesting(nullptr); }
};

TEST(RandomElement, FixedSeedDrawsByMaskingAndRejection) {
  // The engine's first output with seed 5489 is 14514284786278117030; its low two bits are 2.
  std::mt19937_64 engine;
  // For 5 the mask keeps three bits. The first output ends in 6, which is out of range and
  // rejected; the second, 4620546740167642908, ends in 4, the first value of fiveWay.
  std::vector<uint64_t> threeWay, fiveWay;
  for (int i = 0; i < 12; ++i) threeWay.push_back(ZKDrawUniformIndex(engine, 3));
  std::mt19937_64 again;
  for (int i = 0; i < 8; ++i) fiveWay.push_back(ZKDrawUniformIndex(again, 5));
  EXPECT_EQ(threeWay, (std::vector<uint64_t>{2, 0, 0, 2, 0, 2, 1, 2, 0, 2, 1, 0}));
  EXPECT_EQ(fiveWay, (std::vector<uint64_t>{4, 0, 2, 4, 1, 4, 2, 1}));

  std::mt19937_64 one;
  EXPECT_EQ(ZKDrawUniformIndex(one, 1), 0u);
  std::mt19937_64 all;
  EXPECT_EQ(ZKDrawUniformIndex(all, UINT64_MAX), 14514284786278117030u);  // w = 64, nothing to reject
}

TEST_F(SharedRandomGenerator, FailingSourceFallsBackToTheDefaultSeed) {
  ZKSetRandomSeedSourceForTesting(failingSource);
  std::vector<std::string> items{"a", "b", "c"};
  std::string picks;
  for (int i = 0; i < 6; ++i) picks += *zk_anyObject(items);
  // These are the indices 2, 0, 0, 2, 0, 2, the start of the three-way sequence above, so the
  // engine kept its default seed.
  EXPECT_EQ(picks, "caacac");
  EXPECT_EQ(gSourceCalls, 1);  // seeded once, on the first draw
}

TEST_F(SharedRandomGenerator, SourceWordsSeedThroughASeedSequence) {
  ZKSetRandomSeedSourceForTesting(countingSource);
  std::vector<uint32_t> words(624);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint32_t>(i);
  std::seed_seq sequence(words.begin(), words.end());
  std::mt19937_64 expected(sequence);
  std::vector<int> items{10, 11, 12, 13, 14, 15, 16};
  // Both engines must use up the same number of outputs per draw, rejected ones included, or they
  // drift apart.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(*zk_anyObject(items), items[ZKDrawUniformIndex(expected, items.size())]);
}

TEST_F(SharedRandomGenerator, ShortArraysNeverTouchTheGenerator) {
  ZKSetRandomSeedSourceForTesting(countingSource);
  EXPECT_EQ(zk_anyObject(std::vector<int>{}), nullptr);
  EXPECT_EQ(*zk_anyObject(std::vector<int>{7}), 7);
  EXPECT_EQ(gSourceCalls, 0);
}

TEST_F(SharedRandomGenerator, EachElementComesUpAboutEquallyOften) {
  ZKSetRandomSeedSourceForTesting(countingSource);
  std::vector<int> items{0, 1, 2};
  int seen[3] = {};
  // About 10000 hits each are expected with a standard deviation near 82, so the bounds leave some
  // six deviations. The fixed seed makes the counts repeatable.
  for (int i = 0; i < 30000; ++i) ++seen[*zk_anyObject(items)];
  for (int count : seen) {
    EXPECT_GT(count, 9500);
    EXPECT_LT(count, 10500);
  }
}

}  // namespace
