/*
 * Checks that the random sources fill buffers of several sizes and that bounded draws keep to
 * their range.
 */
#include "platform/foundation/SecureRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(SecureRandom, FillsBuffersOfAnySize) {
  for (size_t size : {size_t{1}, size_t{16}, size_t{4096}, size_t{1} << 20}) {
    std::vector<uint8_t> a(size), b(size);
    ASSERT_TRUE(secureRandomBytes(a.data(), a.size()));
    ASSERT_EQ(SecRandomCopyBytes(kSecRandomDefault, b.size(), b.data()), errSecSuccess);
    // Two single bytes agree once in 256 runs, so only buffers of 16 bytes or more are compared.
    if (size >= 16) {
      EXPECT_NE(a, b) << size;
    }
  }
  EXPECT_TRUE(secureRandomBytes(nullptr, 0));
}

TEST(SecureRandom, UniformDrawsStayBelowTheBoundAndReachEveryValue) {
  std::array<int, 6> counts{};
  for (int i = 0; i < 6000; ++i) {
    uint32_t v = arc4random_uniform(6);
    ASSERT_LT(v, 6u);
    ++counts[v];
  }
  for (int count : counts) EXPECT_GT(count, 0);
  // With a bound of 1, zero is the only possible result.
  EXPECT_EQ(arc4random_uniform(1), 0u);
}
