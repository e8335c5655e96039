#include "platform/foundation/Unicode.h"

#include <gtest/gtest.h>

TEST(Unicode, RejectsMalformedUtf8) {
  const char* bad[] = {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe4\xb8", "\x80", "abc\xff"};
  for (const char* s : bad) {
    EXPECT_FALSE(isValidUtf8(s)) << s;
    EXPECT_FALSE(utf8ToUtf16(s).has_value());
  }
  EXPECT_EQ(utf8ToUtf16Lossy("a\xffz"), u"a\uFFFDz");
}

TEST(Unicode, CountsAndSlicesInUtf16Units) {
  std::string text = "a\xe4\xb8\xad\xf0\x9f\x98\x80z";  // a, U+4E2D, U+1F600, z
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
