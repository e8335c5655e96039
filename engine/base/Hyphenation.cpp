#include "engine/base/Hyphenation.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/base/BurstTrie.h"
#include "engine/base/HyphenationPatterns.h"
#include "engine/base/Logger.h"
#include "engine/base/SmallBuffer.h"

namespace veltrix::unicode {

namespace {

constexpr uint8_t kEnd = 0xff;  // ends a record's value list

struct HyphenationTries {
  BurstTrie patterns;
  BurstTrie exceptions;
  // Value lists of every record, kept for the life of the process.
  std::vector<std::vector<uint8_t>> values;
};

// "a1b2c" → letters "abc", values {0, 1, 2, 0, end}: one value per place
// before, between and after the letters.
void add_pattern(HyphenationTries& tries, const char* pattern) {
  std::vector<uint8_t> letters;
  std::vector<uint8_t> values{0};
  for (const char* c = pattern; *c; ++c) {
    if (*c >= '0' && *c <= '9') {
      values.back() = static_cast<uint8_t>(*c - '0');
    } else {
      letters.push_back(static_cast<uint8_t>(*c));
      values.push_back(0);
    }
  }
  if (letters.empty()) return;
  values.push_back(kEnd);
  tries.values.push_back(std::move(values));
  tries.patterns.insert(letters.data(), letters.size(), tries.values.back().data());
}

// "as-so-ciate" → letters "associate", values {2, 4, end}: the letter counts
// before each hyphen.
void add_exception(HyphenationTries& tries, const char* exception) {
  std::vector<uint8_t> letters;
  std::vector<uint8_t> positions;
  for (const char* c = exception; *c; ++c) {
    if (*c == '-')
      positions.push_back(static_cast<uint8_t>(letters.size()));
    else
      letters.push_back(static_cast<uint8_t>(*c));
  }
  if (letters.empty()) return;
  positions.push_back(kEnd);
  tries.values.push_back(std::move(positions));
  tries.exceptions.insert(letters.data(), letters.size(), tries.values.back().data());
}

const HyphenationTries& hyphenation_tries() {
  static HyphenationTries* tries;
  static std::once_flag once;
  std::call_once(once, [] {
    tries = new HyphenationTries;
    tries->values.reserve(kHyphenationPatternCount + kHyphenationExceptionCount);
    for (size_t i = 0; i < kHyphenationPatternCount; ++i) add_pattern(*tries, kHyphenationPatterns[i]);
    for (size_t i = 0; i < kHyphenationExceptionCount; ++i) add_exception(*tries, kHyphenationExceptions[i]);
  });
  return *tries;
}

bool is_high_surrogate(uint16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool is_low_surrogate(uint16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// The tables hold ASCII only, so the word is matched as one byte per unit: ASCII
// as itself (capitals folded), anything else as a byte no key contains. Offsets
// then count units, as the break positions do.
uint8_t match_byte(uint16_t unit) {
  if (unit >= 'A' && unit <= 'Z') return static_cast<uint8_t>(unit - 'A' + 'a');
  return unit < 0x80 ? static_cast<uint8_t>(unit) : 0xff;
}

void warn(const char* message) { utility::Logger::default_logger()->log(4, "%s", message); }

}  // namespace

bool hyphenate(const uint16_t* word, size_t n, utility::SmallBitVector* breaks, size_t left_min, size_t right_min) {
  if (n < 2) return false;
  breaks->reset(n);
  const HyphenationTries& tries = hyphenation_tries();

  // The word framed by dots, one byte per unit.
  utility::SmallBuffer<uint8_t, 128> dotted;
  dotted.resize(n + 2);
  dotted[0] = '.';
  for (size_t i = 0; i < n; ++i) dotted[i + 1] = match_byte(word[i]);
  dotted[n + 1] = '.';

  if (BurstTrie::Value positions = tries.exceptions.find(dotted.data() + 1, n)) {
    if (positions[0] == kEnd) return false;
    for (const uint8_t* p = positions; *p != kEnd; ++p) breaks->set(*p);
    return true;
  }

  // values[m] is the place before unit m of the dotted word.
  utility::SmallBuffer<uint8_t, 128> values;
  values.resize(n + 3);
  for (size_t start = 0; start < n + 2; ++start) {
    uint16_t unit = start == 0 || start == n + 1 ? '.' : word[start - 1];
    if (is_high_surrogate(unit)) {
      bool paired = start < n && is_low_surrogate(word[start]);
      if (!paired) {
        warn("hyphenate: Low surrogate expected.");
        continue;
      }
    } else if (is_low_surrogate(unit)) {
      if (!(start >= 2 && is_high_surrogate(word[start - 2]))) warn("hyphenate: Unexpected low surrogate.");
      continue;
    }
    tries.patterns.for_each_prefix(dotted.data() + start, n + 2 - start,
                                   [&](BurstTrie::Value pattern, size_t length) {
                                     for (size_t j = 0; j <= length; ++j)
                                       values[start + j] = std::max(values[start + j], pattern[j]);
                                   });
  }

  size_t first = std::max<size_t>(left_min, 1);
  size_t right = std::max<size_t>(right_min, 1);
  if (n < right) return true;
  for (size_t k = first; k <= n - right; ++k)
    if (values[k + 1] & 1) breaks->set(k);
  return true;
}

}  // namespace veltrix::unicode
