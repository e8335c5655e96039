#pragma once

#include <cstdint>
#include <random>
#include <vector>

// A uniformly random element of an array, drawn from one process-wide 64-bit
// Mersenne Twister seeded once from the secure random source (624 words through
// a seed sequence; the engine's default seed 5489 when the source fails).

// An index below `count` (at least 1) from `engine`: the low w bits of the next
// output, w the bits of count - 1, drawn again until the value is below count.
uint64_t ZKDrawUniformIndex(std::mt19937_64& engine, uint64_t count);
// An index below `count` (at least 2) from the shared generator, under its lock.
uint64_t ZKSharedRandomIndex(uint64_t count);

// A random element; the last one of an array with fewer than two elements
// (nullptr when empty) without touching the generator.
template <class T>
const T* zk_anyObject(const std::vector<T>& array) {
  if (array.size() < 2) return array.empty() ? nullptr : &array.back();
  return &array[ZKSharedRandomIndex(array.size())];
}

// For tests: the seed source (returning false on failure; nullptr is the secure
// source) and a shared generator that is seeded again on its next draw.
void ZKSetRandomSeedSourceForTesting(bool (*source)(void* buffer, size_t length));
