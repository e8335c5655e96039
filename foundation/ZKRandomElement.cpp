/*
 * Draws indexes from one lazily seeded shared engine, with the lock held across seeding and
 * drawing.
 */
#include "foundation/ZKRandomElement.h"

#include <bit>

#include "foundation/ZKHandoffLock.h"
#include "platform/foundation/SecureRandom.h"

namespace {

ZKHandoffLock gGeneratorLock{0};
std::mt19937_64 gGenerator;  // guarded by gGeneratorLock, like the two below
bool gSeeded = false;
bool (*gSeedSource)(void*, size_t) = nullptr;

void seed() {
  // 624 words of 32 bits equal the engine's state of 312 words of 64 bits.
  uint32_t words[624];
  bool (*source)(void*, size_t) = gSeedSource ? gSeedSource : secureRandomBytes;
  if (source(words, sizeof words)) {
    std::seed_seq sequence(std::begin(words), std::end(words));
    gGenerator.seed(sequence);
  } else {
    gGenerator.seed(std::mt19937_64::default_seed);
  }
  // Set after a failed source too, so the source is not asked again on each draw.
  gSeeded = true;
}

}  // namespace

uint64_t ZKDrawUniformIndex(std::mt19937_64& engine, uint64_t count) {
  uint64_t largest = count - 1;
  if (largest == 0) return 0;
  unsigned bits = 64 - static_cast<unsigned>(std::countl_zero(largest));
  // Count 5 gives largest 4, 3 bits and mask 7; 5 to 7 are redrawn, since a modulo would favour
  // low indexes. Shifting by 64 is undefined, hence the separate case.
  uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  for (;;) {
    uint64_t value = engine() & mask;
    if (value < count) return value;
  }
}

uint64_t ZKSharedRandomIndex(uint64_t count) {
  ZKHandoffLockGuard guard(gGeneratorLock);
  if (!gSeeded) seed();
  return ZKDrawUniformIndex(gGenerator, count);
}

void ZKSetRandomSeedSourceForTesting(bool (*source)(void* buffer, size_t length)) {
  ZKHandoffLockGuard guard(gGeneratorLock);
  gSeedSource = source;
  gSeeded = false;
}
