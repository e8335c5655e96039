/*
 * Checks strict and lossy conversion between UTF-8 and UTF-16, ranges counted in UTF-16 units, and
 * the search for paragraph bounds.
 */
#include "platform/foundation/Unicode.h"

#include <gtest/gtest.h>

TEST(Unicode, RejectsMalformedUtf8) {
  // In order: an overlong form, an encoded surrogate, a value above U+10FFFF, a cut-off sequence,
  // a lone continuation byte, and a byte that never occurs in UTF-8.
  const char* bad[] = {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe4\xb8", "\x80", "abc\xff"};
  for (const char* s : bad) {
    EXPECT_FALSE(isValidUtf8(s)) << s;
    EXPECT_FALSE(utf8ToUtf16(s).has_value());
  }
  EXPECT_EQ(utf8ToUtf16Lossy("a\xffz"), u"a\uFFFDz");
}

TEST(Unicode, CountsAndSlicesInUtf16Units) {
  std::string text = "a\xe4\xb8\xad\xf0\x9f\x98\x80z";  // a, U+4E2D, U+1F600, z
  // U+1F600 takes a surrogate pair, so the length is 1 + 1 + 2 + 1 = 5. Ranges that run past the
  // end are clipped.
  EXPECT_EQ(utf16Length(text), 5u);
  EXPECT_EQ(substringWithUtf16Range(text, NSMakeRange(1, 3)), "\xe4\xb8\xad\xf0\x9f\x98\x80");
  EXPECT_EQ(substringWithUtf16Range(text, NSMakeRange(4, 10)), "z");
  EXPECT_EQ(substringWithUtf16Range(text, NSMakeRange(9, 1)), "");
  EXPECT_EQ(utf16ToUtf8(*utf8ToUtf16(text)), text);
}

TEST(Unicode, UnpairedSurrogatesBecomeReplacementCharacters) {
  std::u16string lone = u"x";
  lone.push_back(char16_t{0xD800});
  EXPECT_EQ(utf16ToUtf8(lone), "x\xef\xbf\xbd");
  EXPECT_EQ(NSStringFromRange(NSMakeRange(2, 3)), "{2, 3}");
}

TEST(UnicodeTest, ParagraphBoundsTable) {
  // The end includes the terminator and contentsEnd does not. In "ab\r\ncd", index 3 falls inside
  // the CR LF pair and still belongs to the first paragraph: 0, 4, 2. U+2028 separates lines, not
  // paragraphs.
  struct Case {
    std::u16string text;
    uint64_t index, start, end, contentsEnd;
  } cases[] = {
      {u"ab\ncd", 0, 0, 3, 2},       {u"ab\ncd", 2, 0, 3, 2},         {u"ab\ncd", 3, 3, 5, 5},
      {u"ab\r\ncd", 3, 0, 4, 2},     {u"ab\r\ncd", 4, 4, 6, 6},       {u"a\u2029b", 0, 0, 2, 1},
      {u"a\u0085b", 2, 2, 3, 3},     {u"a\u2028b", 0, 0, 3, 3},       {u"", 0, 0, 0, 0},
      {u"x\n", 2, 2, 2, 2},          {u"\n\n", 1, 1, 2, 1},           {u"ab", 9, 0, 2, 2},
  };
  for (const Case& c : cases) {
    uint64_t start = 99, end = 99, contentsEnd = 99;
    getParagraphBounds(c.text, c.index, &start, &end, &contentsEnd);
    EXPECT_EQ(start, c.start) << c.index;
    EXPECT_EQ(end, c.end) << c.index;
    EXPECT_EQ(contentsEnd, c.contentsEnd) << c.index;
  }
}
