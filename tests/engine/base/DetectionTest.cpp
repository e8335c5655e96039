// Inline formulas (a regular expression) and links (the link detector).
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "engine/base/LinkDetector.h"
#include "engine/base/Regex.h"

using namespace veltrix::unicode;

namespace {

// Views the char16_t storage as the uint16_t units the engine takes. The pointer is borrowed, so
// the string must outlive every use of it and stay unchanged; the callers here keep it in a named
// variable.
const uint16_t* units(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.data()); }

using Spans = std::vector<std::pair<size_t, size_t>>;

// The formulas as repeated searches with the expression find them, each from
// the end of the one before.
Spans searched(const std::u16string& text) {
  // In "\(a\) and \(b\)" the first search gives 0 and 5. The second one starts at unit 5 and
  // reports 5 within the rest, which is unit 10 of the whole text.
  Spans spans;
  for (size_t from = 0; from < text.size();) {
    auto match = inline_latex_regex()->search(units(text) + from, text.size() - from);
    if (!match) break;
    // The match counts from the pointer it was given, so the start of this search has to be added
    // back before the span can be compared with the scanner's.
    const size_t begin = from + size_t(match->ranges()[0].first), length = size_t(match->ranges()[0].second);
    spans.emplace_back(begin, length);
    // A formula holds at least its delimiters, so its length is above zero and the loop moves on.
    from = begin + length;
  }
  return spans;
}

// The scanner keeps its own position between calls and reports offsets from the start of the text,
// so nothing is added here. A false return ends the loop.
Spans scanned(const std::u16string& text) {
  Spans spans;
  InlineLatexScanner scanner(units(text), text.size());
  for (size_t begin, length; scanner.next(&begin, &length);) spans.emplace_back(begin, length);
  return spans;
}

}  // namespace

TEST(InlineLatexTest, FindsTheFirstDelimitedFormula) {
  // Offsets and lengths count UTF-16 units with the delimiters included: "Energy " takes 7 units
  // and the formula after it 12. In the third row the second of two backslashes still closes,
  // while in the fourth a doubled backslash keeps the parenthesis from opening.
  struct Case {
    std::u16string text;
    int64_t begin;   // -1: no match
    int64_t length;
  } cases[] = {
      {u"Energy \\(E = mc^2\\) is conserved.", 7, 12},
      {u"\\(a\\) and \\(b\\)", 0, 5},
      {u"\\(x \\\\) closes at a doubled backslash", 0, 7},
      {u"escaped \\\\( is no opening", -1, 0},
      {u"open \\(x without a close", -1, 0},
      {u"\\(\\frac{1}{2}\\)", 0, 15},
      {u"no formula", -1, 0},
  };
  const Regex* regex = inline_latex_regex();
  ASSERT_TRUE(regex->is_valid()) << regex->error();
  // Without capture groups a match carries just the range of the whole formula, hence the single
  // range expected below.
  EXPECT_EQ(regex->capture_count(), 0);
  for (const Case& c : cases) {
    auto match = regex->search(units(c.text), c.text.size());
    if (c.begin < 0) {
      EXPECT_FALSE(match) << std::string(c.text.begin(), c.text.end());
      continue;
    }
    ASSERT_TRUE(match) << std::string(c.text.begin(), c.text.end());
    ASSERT_EQ(match->ranges().size(), 1u);
    EXPECT_EQ(match->ranges()[0].first, c.begin);
    EXPECT_EQ(match->ranges()[0].second, c.length);
  }
  // An empty text may come with a null pointer and is simply no match.
  EXPECT_FALSE(regex->search(nullptr, 0));
}

TEST(InlineLatexTest, TheScannerFindsWhatTheExpressionFinds) {
  // Short texts of delimiters, backslashes, letters and lone or paired
  // surrogates, where stray openings, doubled backslashes and swallowed units meet.
  const std::u16string pieces[] = {u"\\(", u"\\)", u"\\", u"(", u")", u"a", u"\n", u"\xD800", u"\xDC00"};
  // The constant seed gives the same texts on each run, so a round number printed by a failure
  // leads back to the same text.
  std::mt19937 random(24);
  size_t found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    // The count is drawn once, in the loop's initializer: 0 to 8 pieces, so the empty text is
    // tried as well.
    for (size_t n = random() % 9; n > 0; --n) text += pieces[random() % std::size(pieces)];
    const Spans spans = searched(text);
    ASSERT_EQ(scanned(text), spans) << round;
    found += spans.size();
  }
  EXPECT_GT(found, 1000u);  // the texts do hold formulas
  const std::u16string fixed[] = {u"a \\(x\\) b \\(y\\\\) c", u"\\(\\(\\(x\\)", u"\\(\U0001F600\\)\\(",
                                  u"\\(x\\)\\)"};
  for (const std::u16string& text : fixed) EXPECT_EQ(scanned(text), searched(text));
  // A formula begins at the first opening, and later openings belong to its content: three
  // openings, one letter and a close are 2 + 2 + 2 + 1 + 2 = 9 units in one span.
  EXPECT_EQ(scanned(u"\\(\\(\\(x\\)"), (Spans{{0, 9}}));
  // A null text counts as empty even when a length is given with it.
  InlineLatexScanner empty(nullptr, 5);
  size_t begin = 0, length = 0;
  EXPECT_FALSE(empty.next(&begin, &length));
}

// Stray openings cost one look each: a text made of nothing else, and one with
// a close at its very end, keep their answers at a size where rescanning
// from every opening would take minutes.
TEST(InlineLatexTest, StrayOpeningsInALongText) {
  std::u16string stray;
  for (int i = 0; i < 200000; ++i) stray += u"\\(";
  EXPECT_TRUE(scanned(stray).empty());
  std::u16string closed = stray + u"x\\)";
  // The close at the end pairs with the first opening, so one span covers all 400,003 units.
  EXPECT_EQ(scanned(closed), (Spans{{0, closed.size()}}));
  std::u16string mixed;
  for (int i = 0; i < 50000; ++i) mixed += u"\\(a\\\\b\\) ";
  mixed += u"\\(";
  const Spans spans = scanned(mixed);
  ASSERT_EQ(spans.size(), 50000u);
  // Each repeat is 9 units, 8 of formula and a space, so the last one starts at 49999 * 9 =
  // 449991. The opening added after it has no close and gives no span.
  EXPECT_EQ(spans.back(), (std::pair<size_t, size_t>{49999 * 9, 8}));
  EXPECT_EQ(spans, searched(mixed));
}

TEST(InlineLatexTest, EachThreadCompilesItsOwn) {
  const Regex* mine = inline_latex_regex();
  EXPECT_EQ(inline_latex_regex(), mine);
  const Regex* theirs = nullptr;
  // The other thread does its search before it ends. After the join its pointer is compared as a
  // value and not followed.
  std::thread([&] {
    theirs = inline_latex_regex();
    std::u16string text = u"x \\(y\\)";
    EXPECT_TRUE(theirs->search(units(text), text.size()));
  }).join();
  EXPECT_NE(theirs, mine);
}

TEST(RegexTest, CaptureGroupsAndBadPatterns) {
  std::u16string pattern = u"(a+)(x)?(b)";
  Regex regex(units(pattern), pattern.size(), "", 0);
  ASSERT_TRUE(regex.is_valid());
  EXPECT_EQ(regex.capture_count(), 3);
  std::u16string text = u"--aab";
  auto match = regex.search(units(text), text.size());
  ASSERT_TRUE(match);
  // One range for the whole match and one for each of the three groups, in the order of their
  // opening parentheses.
  ASSERT_EQ(match->ranges().size(), 4u);
  EXPECT_EQ(match->ranges()[0], (RegexMatch::Range{2, 3}));
  EXPECT_EQ(match->ranges()[1], (RegexMatch::Range{2, 2}));
  // An optional group that took no part is told by the start -1, which sets it apart from a group
  // that matched nothing at a real position.
  EXPECT_EQ(match->ranges()[2], (RegexMatch::Range{-1, 0}));
  EXPECT_EQ(match->ranges()[3], (RegexMatch::Range{4, 1}));

  std::u16string broken = u"(unclosed";
  Regex bad(units(broken), broken.size(), "i", 1);
  EXPECT_FALSE(bad.is_valid());
  EXPECT_FALSE(bad.error().empty());
  // Searching with an expression that failed to compile gives no match, the same result as a text
  // without one.
  EXPECT_FALSE(bad.search(units(text), text.size()));
}

// A link counts only at offset 0, so a leading space or word hides it. The length stops before
// closing punctuation and before Chinese characters, and at an unbalanced parenthesis:
// "example.com/a(b)c)" gives 17 units, keeping the inner pair and dropping the last one.
TEST(LinkDetectorTest, LinksThatStartTheText) {
  struct Case {
    std::u16string text;
    bool url;
    bool email;
    size_t length;
  } cases[] = {
      {u"https://example.com/path?q=1#top and more", true, false, 32},
      {u"http://example.com.", true, false, 18},
      {u"HTTP://Example.COM", true, false, 18},
      {u"ftp://files.example.org/pub/", true, false, 28},
      {u"http://192.168.1.20:8080/x", true, false, 26},
      {u"http://localhost:5000", true, false, 21},
      {u"www.example.com, then", true, false, 15},
      {u"example.com/a(b)c) end", true, false, 17},
      {u"example.cn/文章", true, false, 11},
      {u"https://example.com/文章", true, false, 20},
      {u"mail john.doe+news@mail.example.co.uk!", false, false, 0},
      {u"john.doe+news@mail.example.co.uk!", false, true, 32},
      {u"mailto:Jane@Example.org?", false, true, 23},
      {u"MAILTO:jane@example.org", false, true, 23},
      {u" https://example.com", false, false, 0},
      {u"https://", false, false, 0},
      {u"https://-bad.com", false, false, 0},
      {u"e.g. this", false, false, 0},
      {u"node.js", false, false, 0},
      {u"version 1.2.3", false, false, 0},
      {u"jane@localhost", false, false, 0},
      {u".hidden@example.com", false, false, 0},
      {u"", false, false, 0},
  };
  for (const Case& c : cases) {
    // The outputs start with values no row without a link expects, so a call that left them
    // untouched on failure would be noticed.
    bool is_url = true, is_email = true;
    size_t length = 99;
    bool found = detect_url_or_email(units(c.text), c.text.size(), true, true, &is_url, &is_email, &length);
    std::string shown(c.text.begin(), c.text.end());
    EXPECT_EQ(found, c.url || c.email) << shown;
    EXPECT_EQ(is_url, c.url) << shown;
    EXPECT_EQ(is_email, c.email) << shown;
    EXPECT_EQ(length, c.length) << shown;
  }
}

// The two flags after the size ask for web addresses and for mail addresses, in that order. A link
// of an unwanted kind is reported as none, with the outputs cleared.
TEST(LinkDetectorTest, OnlyWantedKindsAreReported) {
  std::u16string url = u"https://example.com";
  std::u16string email = u"jane@example.com";
  bool is_url = true, is_email = true;
  size_t length = 5;
  EXPECT_FALSE(detect_url_or_email(units(url), url.size(), false, true, &is_url, &is_email, &length));
  EXPECT_FALSE(is_url);
  EXPECT_FALSE(is_email);
  EXPECT_EQ(length, 0u);
  // Each output pointer may be null, also when a link is found.
  EXPECT_FALSE(detect_url_or_email(units(email), email.size(), true, false, nullptr, nullptr, nullptr));
  EXPECT_TRUE(detect_url_or_email(units(email), email.size(), false, true, nullptr, &is_email, nullptr));
  EXPECT_TRUE(is_email);
}

TEST(LinkDetectorTest, ALinkStopsAtItsBound) {
  // 20 units of address and 10,000 of path: the link is still found, but its length is cut to the
  // limit.
  std::u16string text = u"https://example.com/" + std::u16string(10000, u'a');
  size_t length = 0;
  EXPECT_TRUE(detect_url_or_email(units(text), text.size(), true, true, nullptr, nullptr, &length));
  EXPECT_EQ(length, kMaxLinkLength);
}
