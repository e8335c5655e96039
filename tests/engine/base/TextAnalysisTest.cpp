// Break iterators, character classes and the UTF-16 conversions.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/base/BreakIterator.h"
#include "engine/base/CharacterClasses.h"
#include "engine/base/TextConversion.h"
#include "tests/engine/model/LogCapture.h"

using namespace veltrix::unicode;

namespace {

// The length counts 16-bit units, so offsets reported for such a text are unit indexes, not
// character counts. The cast is possible because char16_t and uint16_t have the same size.
veltrix::unicode::TextRef utf16(const std::u16string& text) {
  return TextRef::utf16(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()));
}

}  // namespace

TEST(BreakIteratorTest, WordKindsOfWordsSpacesAndNumbers) {
  std::u16string text = u"Hello 123";
  WordBreakIterator* words = WordBreakIterator::current_thread_instance();
  ASSERT_TRUE(words->set_text(utf16(text)));
  // The boundaries of "Hello 123" are 0, 5, 6 and 9. word_kind() describes the stretch that ends
  // at the current boundary, so it is asked after each next(): letters at 5, none for the space at
  // 6, number at 9. Past the last boundary next() returns -1.
  EXPECT_EQ(words->first(), 0);
  EXPECT_EQ(words->next(), 5);
  EXPECT_EQ(words->word_kind(), word_letters);
  EXPECT_EQ(words->next(), 6);
  EXPECT_EQ(words->word_kind(), word_none);
  EXPECT_EQ(words->next(), 9);
  EXPECT_EQ(words->word_kind(), word_number);
  EXPECT_EQ(words->next(), -1);
  EXPECT_EQ(words->last(), 9);
  // Both searches are strict: preceding(9) skips the boundary at 9 itself and gives 6, and
  // following(0) gives 5 rather than 0.
  EXPECT_EQ(words->preceding(9), 6);
  EXPECT_EQ(words->following(0), 5);
}

TEST(BreakIteratorTest, IdeographsAndUtf8Offsets) {
  std::string text = "漢字カタカナabc";
  WordBreakIterator* words = WordBreakIterator::current_thread_instance();
  ASSERT_TRUE(words->set_text(TextRef::utf8(text.data(), static_cast<int64_t>(text.size()))));
  std::vector<std::pair<int32_t, WordKind>> found;
  words->first();
  // Collects the end and kind of each word until -1. How the katakana in the middle is divided is
  // left open, as the checks below look at the first and last word.
  for (int32_t at = words->next(); at != -1; at = words->next()) found.emplace_back(at, words->word_kind());
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back().first, static_cast<int32_t>(text.size()));  // offsets in bytes
  // Two ideographs of three UTF-8 bytes each end at byte 6; in UTF-16 the same boundary would be
  // 2.
  EXPECT_EQ(found.front(), (std::pair<int32_t, WordKind>{6, word_ideographs}));
  EXPECT_EQ(found.back().second, word_letters);
}

// ICU 72's dictionary reports kana words with the ideographic status; a word of
// kana alone (either script, the prolonged sound mark, voicing marks) is kana,
// whichever way the iterator reached the boundary.
TEST(BreakIteratorTest, KanaWordsAreKana) {
  const struct {
    std::u16string text;
    WordKind first;
  } cases[] = {
      {u"かなEnglish", word_kana},
      {u"カタカナ", word_kana},
      {u"コーヒー", word_kana},
      {u"ｶﾀｶﾅ", word_kana},
      {u"漢字", word_ideographs},
      {u"食べる", word_ideographs},  // kanji with kana endings stays ideographic
  };
  WordBreakIterator* words = WordBreakIterator::current_thread_instance();
  for (const auto& c : cases) {
    ASSERT_TRUE(words->set_text(utf16(c.text)));
    words->first();
    // The iterator stands at 0 after first(), so this is the end of the first word, and the kind
    // asked next belongs to that word.
    const int32_t end = words->next();
    ASSERT_GT(end, 0);
    EXPECT_EQ(words->word_kind(), c.first) << end;
    // Asked again after a jump, the kind is the same and the iterator stays put.
    EXPECT_EQ(words->following(0), end);
    EXPECT_EQ(words->word_kind(), c.first);
    EXPECT_EQ(words->word_kind(), c.first);
    // Stepping on shows whether asking for the kind moved the iterator: the next boundary must lie
    // beyond this one. A text that is a single word has none left and gives -1.
    const int32_t after = words->next();
    if (after != -1) {
      EXPECT_GT(after, end);
    }
  }
  // The same rule has to hold for UTF-8, where the two kana take six bytes and the seven Latin
  // letters end the text at 13.
  std::string text = "かなEnglish";
  ASSERT_TRUE(words->set_text(TextRef::utf8(text.data(), static_cast<int64_t>(text.size()))));
  words->first();
  EXPECT_EQ(words->next(), 6);
  EXPECT_EQ(words->word_kind(), word_kana);
  EXPECT_EQ(words->next(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(words->word_kind(), word_letters);
}

TEST(BreakIteratorTest, NoTextKeepsThePreviousText) {
  std::u16string text = u"One. Two.";
  SentenceBreakIterator* sentences = SentenceBreakIterator::current_thread_instance();
  ASSERT_TRUE(sentences->set_text(utf16(text)));
  // A refused text returns false and must leave the iterator on the earlier one. The space after
  // "One." belongs to the first sentence, so the boundaries that follow are still 0, 5 and 9.
  EXPECT_FALSE(sentences->set_text(TextRef{}));
  EXPECT_FALSE(sentences->set_text(TextRef{1, 0}));
  EXPECT_EQ(sentences->first(), 0);
  EXPECT_EQ(sentences->next(), 5);
  EXPECT_EQ(sentences->next(), 9);
}

TEST(BreakIteratorTest, EachThreadHasItsOwnIterator) {
  WordBreakIterator* mine = WordBreakIterator::current_thread_instance();
  EXPECT_EQ(WordBreakIterator::current_thread_instance(), mine);
  WordBreakIterator* theirs = nullptr;
  std::thread([&] {
    theirs = WordBreakIterator::current_thread_instance();
    std::u16string text = u"abc def";
    // A failed ASSERT here returns from the lambda, not from the test, so the thread is still
    // joined.
    ASSERT_TRUE(theirs->set_text(utf16(text)));
    EXPECT_EQ(theirs->following(0), 3);
  }).join();
  // The pointer is compared but not followed, because the iterator belongs to a thread that has
  // ended by now.
  EXPECT_NE(theirs, mine);
}

TEST(CharacterClassesTest, LineBreakClassesAndBehaviours) {
  struct Case {
    uint32_t code_point;
    LineBreakClass expected;
    BreakBehavior before, after;
  } cases[] = {
      {'a', AL, Allowed, Allowed},           {' ', SP, Allowed, Allowed},
      {'\n', LF, Allowed, Mandatory},        {'(', OP, Allowed, Prohibited},
      {')', CP, Prohibited, Allowed},        {'1', NU, Allowed, Allowed},
      {0x2014, IN, Prohibited, Prohibited},  {0x2010, IN, Prohibited, Prohibited},
      {0x2015, IN, Prohibited, Prohibited},  {0x00a0, GL, Prohibited, Prohibited},
      {0x3002, CL, Prohibited, Allowed},     {0x4e00, ID, Allowed, Allowed},
      {0x0301, CM, Prohibited, Allowed},     {0x3041, CJ, Allowed, Allowed},
      {0x05d0, HL, Allowed, Allowed},        {0x1f1e6, RI, Allowed, Allowed},
      // The fullwidth colon and semicolon never start a line but may end one.
      {0xff1a, NS, Prohibited, Allowed},     {0xff1b, NS, Prohibited, Allowed},
      {0xff0c, CL, Prohibited, Allowed},     {0x3005, NS, Prohibited, Allowed},
      // Emoji classes of later Unicode: a base breaks as an ideograph, a
      // modifier and the zero-width joiner stay with what they follow.
      {0x1f466, ID, Allowed, Allowed},       {0x1f3fb, CM, Prohibited, Allowed},
      {0x200d, CM, Prohibited, Allowed},     {0x261d, ID, Allowed, Allowed},
  };
  for (const Case& c : cases) {
    // Both outputs start as Mandatory so that one left unwritten is noticed. No row expects
    // Mandatory before, and the newline is the single row that expects it after.
    BreakBehavior before = Mandatory, after = Mandatory;
    EXPECT_EQ(line_break_behavior_of(c.code_point, &before, &after), c.expected) << std::hex << c.code_point;
    EXPECT_EQ(before, c.before) << std::hex << c.code_point;
    EXPECT_EQ(after, c.after) << std::hex << c.code_point;
  }
}

TEST(CharacterClassesTest, AnEmojiSequenceWithJoinersIsClassifiedWithoutAStop) {
  // family: man ZWJ woman ZWJ girl, then thumbs up with a skin tone
  std::u32string text = U"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F44D\U0001F3FD";
  // Walks by code point, not by visible symbol, so the eight code points must yield eight classes.
  // The joiners and the skin tone come out as CM, each following the ID it belongs to.
  std::vector<LineBreakClass> classes;
  for (char32_t c : text) {
    BreakBehavior before = Allowed, after = Allowed;
    classes.push_back(line_break_behavior_of(c, &before, &after));
  }
  EXPECT_EQ(classes, (std::vector<LineBreakClass>{ID, CM, ID, CM, ID, SP, ID, CM}));
}

// The class is returned but the two outputs keep whatever the caller put there, so a caller that
// may meet a surrogate has to initialise them first.
TEST(CharacterClassesTest, ASurrogateWritesNoBehaviour) {
  BreakBehavior before = Mandatory, after = Mandatory;
  EXPECT_EQ(line_break_behavior_of(0xd800, &before, &after), SG);
  EXPECT_EQ(before, Mandatory);
  EXPECT_EQ(after, Mandatory);
}

TEST(CharacterClassesTest, GeneralCategoriesAndWidths) {
  // Category and width are separate lookups, and one does not follow from the other: '!', 0xff01
  // and 0xff61 are all Po, yet their widths are 4, 3 and 2. Unassigned code points and surrogates
  // are accepted input too: 0x0378 gives Cn and 0xd800 gives Cs, both with width 0.
  struct Case {
    uint32_t code_point;
    GeneralCategory category;
    uint32_t width;
  } cases[] = {
      {'A', Lu, 4},     {'a', Ll, 4},      {'5', Nd, 4},     {' ', Zs, 4},     {'-', Pd, 4},
      {'(', Ps, 4},     {')', Pe, 4},      {'_', Pc, 4},     {0x201c, Pi, 1},  {0x201d, Pf, 1},
      {'!', Po, 4},     {'+', Sm, 4},      {'$', Sc, 4},     {'^', Sk, 4},     {0x00a9, So, 0},
      {0x0007, Cc, 0},  {0x200b, Cf, 0},   {0xe000, Co, 1},  {0xd800, Cs, 0},  {0x0378, Cn, 0},
      {0x4e00, Lo, 5},  {0xff01, Po, 3},   {0xff61, Po, 2},  {0x0301, Mn, 1},  {0x2160, Nl, 1},
      {0x00bd, No, 1},  {0x2028, Zl, 0},   {0x2029, Zp, 0},  {0x01c5, Lt, 0},  {0x02b0, Lm, 0},
      {0x20dd, Me, 0},  {0x0903, Mc, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(general_category(c.code_point), c.category) << std::hex << c.code_point;
    EXPECT_EQ(east_asian_width(c.code_point), c.width) << std::hex << c.code_point;
  }
}

TEST(CharacterClassesTest, CjkPunctuationKinds) {
  // The kind cannot be derived from the general category or from a related character. The ASCII
  // parenthesis is none while the fullwidth one is opening, and the fullwidth exclamation mark is
  // other while the fullwidth question mark is none.
  struct Case {
    uint32_t code_point;
    CjkPunctuationKind kind;
  } cases[] = {
      {0x3000, cjk_ideographic_space}, {0x300c, cjk_opening}, {0x300d, cjk_closing}, {0x201c, cjk_opening},
      {0x201d, cjk_closing},           {0x2014, cjk_other},   {0x3001, cjk_other},   {0x3002, cjk_other},
      {0xff0c, cjk_other},             {0xff01, cjk_other},   {0xff1f, cjk_none},    {0x2026, cjk_none},
      {'(', cjk_none},                 {0x4e00, cjk_none},    {0xff08, cjk_opening}, {0xff3f, cjk_other},
  };
  for (const Case& c : cases) EXPECT_EQ(cjk_punctuation_kind(c.code_point), c.kind) << std::hex << c.code_point;
}

TEST(TextConversionTest, Utf16ToUtf8AndUtf32) {
  struct Case {
    // A surrogate pair becomes one code point: 0xd83d and 0xde00 give 0x10000 + 0x3d * 0x400 +
    // 0x200 = 0x1f600. A lone surrogate is written with the ordinary three-byte pattern, so 0xdc00
    // becomes ed b0 80. Strict UTF-8 decoders refuse such bytes.
    std::vector<uint16_t> units;
    std::string bytes;
    std::vector<uint32_t> code_points;
  } cases[] = {
      {{'a', 0x00e9, 0x4e2d}, "a\xc3\xa9\xe4\xb8\xad", {'a', 0xe9, 0x4e2d}},
      {{0xd83d, 0xde00}, "\xf0\x9f\x98\x80", {0x1f600}},
      {{0xdc00}, "\xed\xb0\x80", {0xdc00}},             // lone low surrogate
      {{0xd83d, 'x'}, "\xed\xa0\xbdx", {0xd83d, 'x'}},  // high surrogate before something else
      {{'x', 0xd83d}, "x\xed\xa0\xbd", {'x', 0xd83d}},  // high surrogate at the end
      {{}, "", {}},
  };
  for (const Case& c : cases) {
    veltrix::utility::SmallBuffer<char, 16> output;
    convert_utf16_to_utf8(c.units.data(), c.units.size(), output);
    EXPECT_EQ(std::string(output.view()), c.bytes);
    // The conversions append to their output rather than replace it, so the "<" placed there
    // beforehand must survive. The UTF-32 check below does the same and skips that first element
    // when comparing.
    std::string appended = "<";
    convert_utf16_to_utf8(c.units.data(), c.units.size(), appended);
    EXPECT_EQ(appended, "<" + c.bytes);
    std::vector<uint32_t> code_points = {'<'};
    convert_utf16_to_utf32(c.units.data(), c.units.size(), code_points);
    EXPECT_EQ(std::vector<uint32_t>(code_points.begin() + 1, code_points.end()), c.code_points);
  }
}

// Every lone surrogate is reported once at level 4, in the conversion's own
// words, and kept as a code point of its own value, so a run keeps its length.
TEST(TextConversionTest, LoneSurrogatesAreReportedAndKept) {
  // The wording tells three situations apart: a high surrogate followed by something other than a
  // low one, a high surrogate as the last unit, and a low surrogate with no high one before it.
  const std::string high = "an unpaired high surrogate was encountered, value = 0x";
  const std::string exhausted = "source was exhausted, " + high;
  const std::string low = "UTF-16 surrogate values are illegal in UTF-32, value = 0x";
  // The unit after an unpaired high surrogate is not swallowed. In d83d d83d de00 the first is
  // reported and kept, and the second still pairs with de00 to give 0x1f600.
  struct Case {
    std::vector<uint16_t> units;
    std::vector<uint32_t> code_points;
    std::string bytes;
    std::vector<std::string> problems;  // each after "<conversion>: "
  } cases[] = {
      {{0xd800, 0xdc00}, {0x10000}, "\xf0\x90\x80\x80", {}},
      {{0xdbff, 0xdfff}, {0x10ffff}, "\xf4\x8f\xbf\xbf", {}},
      {{0xd800, 0x41}, {0xd800, 0x41}, "\xed\xa0\x80" "A", {high + "d800"}},
      {{0xd83d, 0xd83d, 0xde00}, {0xd83d, 0x1f600}, "\xed\xa0\xbd\xf0\x9f\x98\x80", {high + "d83d"}},
      {{0x61, 0xd83d}, {0x61, 0xd83d}, "a\xed\xa0\xbd", {exhausted + "d83d"}},
      {{0xdc00}, {0xdc00}, "\xed\xb0\x80", {low + "dc00"}},
      {{0xde00, 0xd83d}, {0xde00, 0xd83d}, "\xed\xb8\x80\xed\xa0\xbd", {low + "de00", exhausted + "d83d"}},
  };
  for (const Case& c : cases) {
    LogCapture utf32_log;
    std::vector<uint32_t> code_points;
    convert_utf16_to_utf32(c.units.data(), c.units.size(), code_points);
    EXPECT_EQ(code_points, c.code_points);
    // Whole lists are compared, so a missing, repeated or reordered report fails, and the rows
    // with valid pairs must log nothing.
    std::vector<std::string> expected;
    for (const std::string& problem : c.problems) expected.push_back("convert_utf16_to_utf32: " + problem);
    EXPECT_EQ(utf32_log.messages(), expected);

    LogCapture utf8_log;
    std::string bytes;
    convert_utf16_to_utf8(c.units.data(), c.units.size(), bytes);
    EXPECT_EQ(bytes, c.bytes);
    // The problems are the same for both conversions; just the name in front differs, so the list
    // is rebuilt with the other prefix.
    expected.clear();
    for (const std::string& problem : c.problems) expected.push_back("convert_utf16_to_utf8: " + problem);
    EXPECT_EQ(utf8_log.messages(), expected);
  }
}

TEST(CharacterClassesTest, IcuClassesBeyondTheTableAreFoldedNeverFatal) {
  // Values outside the known range are ordinary input and become AL, whether too large, as 1000,
  // or negative, as -1. Some values within it are folded as well: 41 and 42 both give CM.
  struct Case {
    int32_t icu_value;
    LineBreakClass expected;
  } cases[] = {
      {0, XX}, {2, AL}, {6, BK}, {39, RI}, {40, ID}, {41, CM}, {42, CM}, {43, AL}, {47, AL}, {1000, AL}, {-1, AL},
  };
  // The second argument is the same in every row, so differences between the results come from the
  // ICU value alone.
  for (const Case& c : cases) EXPECT_EQ(line_break_class_from_icu(c.icu_value, 0x41), c.expected) << c.icu_value;
}
