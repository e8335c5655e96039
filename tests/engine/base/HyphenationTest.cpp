/*
 * Checks hyphenation of UTF-16 words and the two structures tested along with it, a bit vector of
 * break positions and a burst trie. The helper hyphenated turns a word into text with a hyphen at
 * each set bit, so the tests can compare whole words. They cover patterns, listed exceptions,
 * margins, characters outside ASCII and use from several threads. The last two tests drive the bit
 * vector and the trie directly.
 */
#include "engine/base/Hyphenation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/BurstTrie.h"
#include "engine/base/HyphenationPatterns.h"

using veltrix::unicode::BurstTrie;
using veltrix::unicode::hyphenate;
using veltrix::utility::SmallBitVector;

namespace {

// The word with a hyphen at each break, as TeX's \showhyphens prints it.
std::string hyphenated(const std::u16string& word, size_t left_min = 2, size_t right_min = 3) {
  SmallBitVector breaks;
  hyphenate(reinterpret_cast<const uint16_t*>(word.data()), word.size(), &breaks, left_min, right_min);
  std::string result;
  // A set bit i means a break before unit i. With no break left, next is npos, which no index in
  // the word reaches.
  size_t next = breaks.find_first();
  for (size_t i = 0; i < word.size(); ++i) {
    if (i == next) {
      result += '-';
      next = breaks.find_next(next);
    }
    // A non-ASCII unit becomes one '?', so a character stored as a surrogate pair shows as two.
    result += static_cast<char>(word[i] < 0x80 ? word[i] : '?');
  }
  return result;
}

// Widens byte by byte, which is right for ASCII only. Other text is written as u"" literals in the
// tests.
std::u16string u16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

TEST(HyphenationTest, BreaksAsTeXDoesWithMarginsTwoAndThree) {
  // Plain TeX with \lefthyphenmin=2 and \righthyphenmin=3 gives these.
  const char* const words[] = {
      "hy-phen-ation",  "com-puter",      "type-set-ting",      "in-for-ma-tion",   "al-go-rithm",
      "con-cate-na-tion", "math-e-mat-ics", "para-graph",       "char-ac-ter",      "dic-tio-nary",
      "uni-ver-sity",   "beau-ti-ful",    "pro-gram-ming",      "elec-tric-ity",    "en-cy-clo-pe-dia",
      "in-de-pen-dent", "in-ter-na-tional", "doc-u-men-ta-tion", "re-spon-si-bil-ity", "com-mu-ni-ca-tion",
      "de-vel-op-ment", "en-vi-ron-ment",  "ac-knowl-edg-ment", "chem-istry",       "psy-chol-ogy",
      "but-ter-fly",    "won-der-ful",     "Hy-phen-ation",
  };
  for (const char* expected : words) {
    std::string word;
    // The hyphens are taken out to get the input, so each row is both the question and the answer.
    // "Hy-phen-ation" shows that a capital letter still matches.
    for (const char* c = expected; *c; ++c)
      if (*c != '-') word += *c;
    EXPECT_EQ(hyphenated(u16(word)), expected);
  }
}

TEST(HyphenationTest, ExceptionsTakeTheirListedBreaksWithoutMargins) {
  const char* const words[] = {
      "as-so-ciate", "as-so-ciates", "dec-li-na-tion", "oblig-a-tory", "phil-an-thropic", "reci-procity",
      "re-cog-ni-zance", "ref-or-ma-tion", "ret-ri-bu-tion", "ta-ble",
  };
  for (const char* expected : words) {
    std::string word;
    for (const char* c = expected; *c; ++c)
      if (*c != '-') word += *c;
    // Margins too wide for any pattern break leave the exceptions alone.
    EXPECT_EQ(hyphenated(u16(word), 5, 5), expected);
  }
  // These words are listed with no break at all and give false. With the ten above they make up
  // the 14 exceptions counted below; "Present" is the same entry with a capital.
  for (const char* word : {"present", "presents", "project", "projects", "Present"}) {
    SmallBitVector breaks;
    std::u16string text = u16(word);
    EXPECT_FALSE(hyphenate(reinterpret_cast<const uint16_t*>(text.data()), text.size(), &breaks, 2, 3)) << word;
    EXPECT_EQ(breaks.count(), 0u);
  }
}

// In these patterns an odd digit allows a break, an even one forbids it, and the highest digit at
// a place wins. The later pattern must therefore replace the earlier one: if both counted, the 5
// of re5vil would beat the 2 of re2vil.
TEST(HyphenationTest, FurtherPatternsReplaceTeXPatternsOfTheSameLetters) {
  // TeX's re5vil makes "re-vile"; the later re2vil takes its place.
  EXPECT_EQ(hyphenated(u"revile"), "revile");
  // TeX's i1br makes "li-brary"; ibr2 takes its place.
  EXPECT_EQ(hyphenated(u"library"), "library");
  // And the further patterns add breaks that TeX does not make.
  EXPECT_EQ(hyphenated(u"dachshund"), "dachs-hund");
}

// The order matters because a later pattern with the same letters replaces an earlier one. The
// first 4447 entries are TeX's, at indexes 0 to 4446.
TEST(HyphenationTest, TheTableHoldsTeXsPatternsThenTheFurtherOnes) {
  EXPECT_STREQ(veltrix::unicode::kHyphenationPatterns[0], ".ach4");
  EXPECT_STREQ(veltrix::unicode::kHyphenationPatterns[4446], "z4zy");
  EXPECT_STREQ(veltrix::unicode::kHyphenationPatterns[4447], ".con5gr");
  EXPECT_EQ(veltrix::unicode::kHyphenationExceptionCount, 14u);
}

TEST(HyphenationTest, ShortWordsAndMargins) {
  SmallBitVector breaks;
  breaks.reset(10);
  breaks.set(4);
  const uint16_t one[] = {'a'};
  // One unit has no inner position, so the call returns false and leaves the caller's old bits in
  // place.
  EXPECT_FALSE(hyphenate(one, 1, &breaks, 2, 3));
  EXPECT_TRUE(breaks.test(4));  // untouched

  const uint16_t two[] = {'a', 'n'};
  // Two units are processed: the vector is reset to one position and the old bit is gone. True
  // does not mean that a break was found.
  EXPECT_TRUE(hyphenate(two, 2, &breaks, 2, 3));
  EXPECT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks.count(), 0u);

  EXPECT_EQ(hyphenated(u"hyphenation", 0, 0), "hy-phen-ation");
  // The left margin of 3 drops the break after "hy". The break before "ation" stays, since exactly
  // five letters follow it.
  EXPECT_EQ(hyphenated(u"hyphenation", 3, 5), "hyphen-ation");
}

TEST(HyphenationTest, CharactersOutsideAsciiMatchNoPatternButTheRestStillBreaks) {
  // "hyphenation" + "é" + "hyphenation": the ASCII stretches keep their breaks.
  EXPECT_EQ(hyphenated(u"hyphenation\u00e9hyphenation"), "hy-phen-ation?hy-phen-ation");
  // Positions count UTF-16 units, so the two units of the emoji shift the breaks of the word by 2.
  EXPECT_EQ(hyphenated(u"\U0001F600hyphenation"), "??hy-phen-ation");
}

TEST(HyphenationTest, MalformedSurrogatesAreSkipped) {
  const uint16_t lone_high[] = {'h', 'y', 'p', 'h', 0xd83d, 'e', 'n', 'a', 't', 'i', 'o', 'n'};
  SmallBitVector breaks;
  // Only the return value is checked. A high surrogate followed by a letter, or a low one with
  // nothing before it, must not make the call fail.
  EXPECT_TRUE(hyphenate(lone_high, 12, &breaks, 2, 3));
  const uint16_t lone_low[] = {'c', 'o', 'm', 0xde00, 'p', 'u', 't', 'e', 'r'};
  EXPECT_TRUE(hyphenate(lone_low, 9, &breaks, 2, 3));
}

TEST(HyphenationTest, ManyThreadsShareTheTries) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own string and no element moves.
  std::vector<std::string> results(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&results, t] { results[t] = hyphenated(u"typesetting"); });
  for (auto& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, "type-set-ting");
}

TEST(SmallBitVectorTest, PositionsInlineAndOnTheHeap) {
  // The sizes lie on both sides of the inline limit: 64 units need 63 positions and stay inline,
  // while 65 need 64 and go to the heap.
  for (size_t units : {size_t{10}, size_t{64}, size_t{65}, size_t{300}}) {
    SmallBitVector bits;
    bits.reset(units);
    // A word of n units has n - 1 inner positions, numbered 1 to n - 1. The last one, units - 1,
    // is therefore valid.
    EXPECT_EQ(bits.size(), units - 1);
    EXPECT_EQ(bits.is_inline(), units - 1 < 64) << units;
    EXPECT_EQ(bits.find_first(), SmallBitVector::npos);
    bits.set(1);
    bits.set(units / 2);
    bits.set(units - 1);
    EXPECT_EQ(bits.count(), 3u);
    EXPECT_EQ(bits.find_first(), 1u);
    EXPECT_EQ(bits.find_next(1), units / 2);
    EXPECT_EQ(bits.find_next(units / 2), units - 1);
    EXPECT_EQ(bits.find_next(units - 1), SmallBitVector::npos);
    // Starting beyond the end must give npos rather than read past the stored bits.
    EXPECT_EQ(bits.find_next(units + 5), SmallBitVector::npos);
    // A reset to the same size must also clear the old bits, so one vector can serve word after
    // word.
    bits.reset(units);
    EXPECT_EQ(bits.count(), 0u);
  }
}

TEST(BurstTrieTest, FindsKeysAndPrefixesThroughBursts) {
  BurstTrie trie;
  // Enough keys under one first byte to burst its bucket more than once.
  std::vector<std::string> keys;
  for (char a = 'a'; a <= 'z'; ++a)
    for (char b = 'a'; b <= 'c'; ++b) keys.push_back(std::string("x") + a + b);
  // These two go in after the 78 longer keys, so they have to find their place as keys that are
  // also prefixes of others.
  keys.push_back("x");
  keys.push_back("xa");
  // The trie is given the address of each value, so the vector has its full size from the start;
  // growing it would move the values.
  std::vector<uint8_t> values(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    values[i] = static_cast<uint8_t>(i);
    trie.insert(reinterpret_cast<const uint8_t*>(keys[i].data()), keys[i].size(), &values[i]);
  }
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(trie.find(reinterpret_cast<const uint8_t*>(keys[i].data()), keys[i].size()), &values[i]) << keys[i];
  // "xz" begins several keys but was not inserted itself, so it must not be found.
  EXPECT_EQ(trie.find(reinterpret_cast<const uint8_t*>("xz"), 2), nullptr);
  EXPECT_EQ(trie.find(reinterpret_cast<const uint8_t*>("y"), 1), nullptr);

  std::vector<size_t> lengths;
  trie.for_each_prefix(reinterpret_cast<const uint8_t*>("xabz"), 4,
                       [&](BurstTrie::Value, size_t length) { lengths.push_back(length); });
  // Sorted first, so the test does not depend on the order in which prefixes are reported. "x",
  // "xa" and "xab" match; no key is as long as "xabz".
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(lengths, (std::vector<size_t>{1, 2, 3}));

  uint8_t replacement = 99;
  // Inserting an existing key replaces its value, which is how a later hyphenation pattern can
  // take an earlier one's place.
  trie.insert(reinterpret_cast<const uint8_t*>("xab"), 3, &replacement);
  EXPECT_EQ(trie.find(reinterpret_cast<const uint8_t*>("xab"), 3), &replacement);
}
