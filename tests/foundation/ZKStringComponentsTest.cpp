/*
 * Runs the component functions over short texts and compares the pieces, their number and the
 * answers of the threshold helpers. Splitting and counting are checked on the same table, so the
 * two have to agree for each kind of component. Ranges are given in UTF-16 units although the
 * strings hold UTF-8.
 */
#include "foundation/ZKStringComponents.h"

#include <gtest/gtest.h>

using Strings = std::vector<std::string>;

TEST(StringComponents, SplitsByKind) {
  struct Case {
    const char* what;
    std::string text;
    ZKStringComponentKind kind;
    Strings components;
  } cases[] = {
      {"empty text has no lines", "", ZKStringComponentKind::Lines, {}},
      {"lines end at LF, CR LF and the line separator", "a\nb\r\nc\u2028d\n", ZKStringComponentKind::Lines,
       {"a", "b", "c", "d"}},
      {"an empty line between two terminators counts", "a\n\nb", ZKStringComponentKind::Lines, {"a", "", "b"}},
      {"the line separator does not end a paragraph", "a\u2028b\nc", ZKStringComponentKind::Paragraphs,
       {"a\u2028b", "c"}},
      {"words leave out spaces and punctuation", "one, two three!", ZKStringComponentKind::Words,
       {"one", "two", "three"}},
      {"a letter with a combining accent is one character", "e\u0301x", ZKStringComponentKind::ComposedCharacterSequences,
       {"e\u0301", "x"}},
      {"an emoji is one character", "\U0001F600a", ZKStringComponentKind::ComposedCharacterSequences,
       {"\U0001F600", "a"}},
      {"sentences end after their punctuation", "It rains. We stay in.", ZKStringComponentKind::Sentences,
       {"It rains. ", "We stay in."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zk_components(c.text, c.kind), c.components) << c.what;
    EXPECT_EQ(zk_numberOfComponents(c.text, c.kind), c.components.size()) << c.what;
  }
}

TEST(StringComponents, AtLeastMeansMoreThanN) {
  const std::string five = "one two three four five";
  EXPECT_EQ(zk_numberOfWords(five), 5u);
  EXPECT_TRUE(zk_isNumberOfWordsAtLeast(five, 4));
  // The comparison is strict: with five words, a bound of 4 holds and a bound of 5 does not.
  EXPECT_FALSE(zk_isNumberOfWordsAtLeast(five, 5));
  EXPECT_TRUE(zk_hasMoreThanOneWord("two words"));
  EXPECT_FALSE(zk_hasMoreThanOneWord("single"));
  EXPECT_FALSE(zk_hasMoreThanOneLine(""));
  EXPECT_TRUE(zk_hasMoreThanOneSentence("One. Two."));
}

TEST(StringComponents, FirstComponentsStopAtN) {
  const std::string text = "a👩‍👩‍👧e\u0301z";
  // The family emoji is three emoji held together by zero-width joiners, yet it takes up just one
  // of the three places.
  EXPECT_EQ(zk_firstComponents(text, ZKStringComponentKind::ComposedCharacterSequences, 3),
            (std::vector<std::string>{"a", "👩‍👩‍👧", "e\u0301"}));
  // Asking for more than there are is no error; the whole text gives its 4 characters.
  EXPECT_EQ(zk_firstComponents(text, ZKStringComponentKind::ComposedCharacterSequences, 10).size(), 4u);
  EXPECT_TRUE(zk_firstComponents(text, ZKStringComponentKind::ComposedCharacterSequences, 0).empty());
}

TEST(StringComponents, RangesAreUtf16) {
  // "héllo wörld": the range 6..11 is the second word.
  const std::string text = "h\u00e9llo w\u00f6rld";
  // The first word and the space take 6 UTF-16 units but 7 bytes, so an offset counted in bytes
  // would start too early.
  EXPECT_EQ(zk_words(text, NSMakeRange(6, 5)), Strings{"w\u00f6rld"});
  EXPECT_EQ(zk_numberOfComposedCharacterSequences(text, NSMakeRange(0, 3)), 3u);
  // The text has 11 units, so 8 to 108 is cut to 8 to 11, which leaves "rld".
  EXPECT_EQ(zk_numberOfComposedCharacterSequences(text, NSMakeRange(8, 100)), 3u);  // clamped to the text
}
