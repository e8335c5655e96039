/*
 * Parses chapter documents and compares the delegate calls, the result and the logged warnings
 * with exact expectations. parseDocument writes a document into a temporary package, and
 * parseChapter attaches a TraceDelegate, which records each call as a line of text, and captures
 * the log during the parse. The parser holds back the calls of a top-level block until that block
 * has been read, so a bad block leaves no trace while the blocks before it have already been
 * delivered. The later tests cover aborting and re-entry, then the bounds on nesting, calls,
 * strings, content and memory.
 */
#include "reader/core/chapter/LXReaderQorChapterParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "tests/reader/core/ChapterFixtures.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/StreamedZip.h"

namespace {

// A false parsed does not imply empty calls: blocks completed before the failure are still listed.
// Both lists keep the order in which things happened.
struct ParseResult {
  bool parsed;
  std::vector<std::string> calls;
  std::vector<std::string> warnings;
};

// The chapter must have a package, because initWithChapter returns null for a placeholder and the
// parser is used without a check. The callbacks argument is a bit mask of the calls the delegate
// claims to implement; 0 claims none.
ParseResult parseChapter(const Ref<LXChapter>& chapter,
                         uint32_t callbacks = LXReaderQorChapterParserDelegate::AllCallbacks) {
  auto parser = LXReaderQorChapterParser::initWithChapter(chapter);
  auto delegate = std::make_shared<TraceDelegate>();
  delegate->callbacks = callbacks;
  parser->setDelegate(delegate);
  // The capture begins after the parser has been created, so the result holds the warnings of the
  // parse itself and not those of the set-up.
  ReaderLogCapture log;
  bool parsed = parser->parse();
  return {parsed, delegate->lines, log.warnings()};
}

ParseResult parseDocument(const std::string& document, uint64_t typesettingStyle = 0,
                          uint32_t callbacks = LXReaderQorChapterParserDelegate::AllCallbacks) {
  // The directory has to outlive the parse, which reads the package from it. The result holds
  // nothing but strings and a flag, so it can be returned after the directory is gone.
  TempDir dir;
  Ref<LXChapter> chapter = chapterWithContent(dir, document);
  chapter->setChapterTypesettingStyle(typesettingStyle);
  return parseChapter(chapter, callbacks);
}

using Lines = std::vector<std::string>;

// These two lines close the log when the parser gives up on a value it has read but cannot accept;
// the specific reason is logged before them. Broken or oversized input is reported as "Parsing
// error." with a detail instead.
const char* const kCancelledWarnings[] = {
    "Error occurred when parse, due to \"Cancelled.\", \"(null)\".",
    "Failed to parse, due to \"Cancelled.\", \"(null)\".",
};

}  // namespace

// Each case pins the complete trace, so a call that is added, dropped or reordered fails it. That
// includes the difference between info=nil and an empty info={}, which are separate results.
TEST(LXReaderQorChapterParserTest, GoldenCallTraces) {
  struct Case {
    const char* what;
    std::string document;
    bool parsed;
    // Type 0 is a paragraph, 1 a headline, 2 code, 3 an image and 4 a page break. The format and
    // kind values are bit masks: left alignment is 0x10 and right is 0x20, and since emphasize is
    // 0x1 and strikethrough 0x2, one around the other gives 0x3.
    Lines calls;
    // The whole list is compared in order, so an empty list demands a parse without warnings.
    // Warnings don't imply failure: unknown keys and values are logged, skipped, and the chapter
    // still parses.
    Lines warnings;
    // This comes last and has a default, so that cases which don't depend on the style can leave
    // it out. The gallery case sets 1 and gets a page break where style 0 gives an empty
    // paragraph.
    uint64_t typesettingStyle = 0;
  };
  // Two results depend on details of the input. The size 2.9999999 gets the bit of size 3, because
  // the nearest 32-bit float is exactly 3. Key order matters for a run: a kind read before the
  // content applies to a footnote within it, giving kind 0x1, while a kind read after the content
  // marks the plain text but leaves the footnote's text at 0x0.
  const Case cases[] = {
      {"a root string is no chapter but no failure either",
       R"("just a string")",
       true,
       {},
       {"Unrecognized string value \"just a string\"."}},
      {"white space only is an empty document",
       "  \n\t ",
       false,
       {},
       {"Error occurred when parse, due to \"Parsing error.\", \"The document is empty.\".",
        "Failed to parse, due to \"Parsing error.\", \"The document is empty.\"."}},
      {"a root object is one block",
       R"({"type": "paragraph", "data": {"text": "one"}})",
       true,
       {"start-block type=0 id=none format=0x0 info=nil", "text \"one\" kind=0x0", "end-block"},
       {}},
      {"a container's id reaches both its paragraphs",
       R"([{"type": "container", "id": 7, "data": {"paragraphs": [
            {"type": "paragraph", "id": 1, "data": {"text": "a"}},
            {"type": "paragraph", "id": 2, "data": {"text": "b"}}]}}])",
       true,
       {"start-block type=0 id=1 format=0x0 info={LXReaderQorChapterParserContainerBlockIDInfoKey=7}",
        "text \"a\" kind=0x0", "end-block",
        "start-block type=0 id=2 format=0x0 info={LXReaderQorChapterParserContainerBlockIDInfoKey=7}",
        "text \"b\" kind=0x0", "end-block"},
       {}},
      {"a paragraph's own alignment beats its container's",
       R"([{"type": "container", "data": {"format": {"p_align": "right"}, "paragraphs": [
            {"type": "paragraph", "data": {"format": {"p_align": "left"}, "text": "a"}},
            {"type": "paragraph", "data": {"text": "b"}}]}}])",
       true,
       {"start-block type=0 id=none format=0x10 info={}", "text \"a\" kind=0x0", "end-block",
        "start-block type=0 id=none format=0x20 info={}", "text \"b\" kind=0x0", "end-block"},
       {}},
      {"a title container is followed by a paragraph after the meta container",
       R"([{"type": "container", "data": {"paragraphs": [
            {"type": "headline", "data": {"style": ["title"], "text": "T"}}]}}])",
       true,
       {"start-block type=1 id=none format=0x800 info=nil", "text \"T\" kind=0x0", "end-block",
        "start-block type=0 id=none format=0x8000 info=nil", "end-block"},
       {}},
      {"in a gallery a page break follows the container instead",
       R"([{"type": "container", "data": {"paragraphs": [
            {"type": "headline", "data": {"style": ["title"], "text": "T"}}]}}])",
       true,
       {"start-block type=1 id=none format=0x800 info=nil", "text \"T\" kind=0x0", "end-block",
        "start-block type=4 id=none format=0x0 info=nil", "end-block"},
       {},
       1},
      {"an expandable image's caption is copied as its full legend",
       R"([{"type": "illus", "id": 5, "data": {"seq": 1, "expandable": true,
            "legend": {"type": "paragraph", "data": {"text": "cap"}}}}])",
       true,
       {"start-block type=3 id=5 format=0x0 info={LXReaderQorChapterParserImageBlockExpandableInfoKey=true, "
        "LXReaderQorChapterParserImageBlockSequenceIDInfoKey=1}",
        "start-image-text summarized",
        "start-block type=0 id=none format=0x0 info={_LXReaderQorChapterParserImageTextSummarizedInfoKey=true}",
        "text \"cap\" kind=0x0", "end-block", "end-image-text", "start-image-text full",
        "start-block type=0 id=none format=0x0 info={_LXReaderQorChapterParserImageTextSummarizedInfoKey=true}",
        "text \"cap\" kind=0x0", "end-block", "end-image-text", "end-block"},
       {}},
      {"an image with a full legend gets no copy",
       R"([{"type": "illus", "data": {"expandable": true,
            "legend": {"type": "paragraph", "data": {"text": "cap"}},
            "full_legend": {"type": "paragraph", "data": {"text": "all"}}}}])",
       true,
       {"start-block type=3 id=none format=0x0 info={LXReaderQorChapterParserImageBlockExpandableInfoKey=true}",
        "start-image-text summarized",
        "start-block type=0 id=none format=0x0 info={_LXReaderQorChapterParserImageTextSummarizedInfoKey=true}",
        "text \"cap\" kind=0x0", "end-block", "end-image-text", "start-image-text full",
        "start-block type=0 id=none format=0x0 info={_LXReaderQorChapterParserImageTextSummarizedInfoKey=false}",
        "text \"all\" kind=0x0", "end-block", "end-image-text", "end-block"},
       {}},
      {"font sizes fall into the three size bits, compared as 32-bit floats",
       R"([{"type": "paragraph", "data": {"format": {"p_fontsize": 0.5}}},
           {"type": "paragraph", "data": {"format": {"p_fontsize": 1}}},
           {"type": "paragraph", "data": {"format": {"p_fontsize": 2.5}}},
           {"type": "paragraph", "data": {"format": {"p_fontsize": 3}}},
           {"type": "paragraph", "data": {"format": {"p_fontsize": 2.9999999}}}])",
       true,
       {"start-block type=0 id=none format=0x0 info=nil", "end-block",
        "start-block type=0 id=none format=0x80 info=nil", "end-block",
        "start-block type=0 id=none format=0x100 info=nil", "end-block",
        "start-block type=0 id=none format=0x200 info=nil", "end-block",
        "start-block type=0 id=none format=0x200 info=nil", "end-block"},
       {}},
      {"an id of -1 is no id, a fraction is dropped",
       R"([{"type": "paragraph", "id": -1}, {"type": "paragraph", "id": 7.9}])",
       true,
       {"start-block type=0 id=none format=0x0 info=nil", "end-block",
        "start-block type=0 id=7 format=0x0 info=nil", "end-block"},
       {}},
      {"a level is an integral number or a string that is one",
       R"([{"type": "headline", "data": {"level": 2}}, {"type": "headline", "data": {"level": "2"}}])",
       true,
       {"start-block type=1 id=none format=0x0 info={LXReaderQorChapterParserHeadlineBlockLevelInfoKey=2}",
        "end-block",
        "start-block type=1 id=none format=0x0 info={LXReaderQorChapterParserHeadlineBlockLevelInfoKey=2}",
        "end-block"},
       {}},
      {"a level with a fraction makes the chapter unreadable",
       R"([{"type": "headline", "data": {"level": 2.0}}])",
       false,
       {},
       {"Headline Level expects an integral literal.", "Unrecognized number value \"2\".", kCancelledWarnings[0],
        kCancelledWarnings[1]}},
      {"emphasize around strikethrough gives both bits",
       R"([{"type": "paragraph", "data": {"text": [{"kind": "emphasize", "content": [
            {"kind": "strikethrough", "content": "x"}]}]}}])",
       true,
       {"start-block type=0 id=none format=0x0 info=nil", "text \"x\" kind=0x3", "end-block"},
       {}},
      {"a kind before the content reaches into a footnote",
       R"([{"type": "paragraph", "data": {"text": [{"kind": "emphasize", "content": [
            {"kind": "footnote", "content": "note"}]}]}}])",
       true,
       {"start-block type=0 id=none format=0x0 info=nil", "start-footnote", "text \"note\" kind=0x1", "end-footnote",
        "end-block"},
       {}},
      {"a kind after the content stays outside a footnote",
       R"([{"type": "paragraph", "data": {"text": [{"content": [
            {"content": "plain"}, {"kind": "footnote", "content": "note"}], "kind": "emphasize"}]}}])",
       true,
       {"start-block type=0 id=none format=0x0 info=nil", "text \"plain\" kind=0x1", "start-footnote",
        "text \"note\" kind=0x0", "end-footnote", "end-block"},
       {}},
      {"two good blocks are delivered before the one without type fails",
       R"([{"type": "paragraph", "data": {"text": "a"}}, {"type": "code", "data": {"text": "b"}},
           {"data": {"text": "c"}}, {"type": "paragraph", "data": {"text": "never"}}])",
       false,
       {"start-block type=0 id=none format=0x0 info=nil", "text \"a\" kind=0x0", "end-block",
        "start-block type=2 id=none format=0x0 info=nil", "text \"b\" kind=0x0", "end-block"},
       {"Encountered block with unspecified type.", kCancelledWarnings[0], kCancelledWarnings[1]}},
      {"a second footnote kind on one run makes the chapter unreadable",
       R"([{"type": "paragraph", "data": {"text": [{"kind": "footnote", "kind": "footnote", "content": "x"}]}}])",
       false,
       {},
       {"Encountered nested footnote.", "Unrecognized string value \"footnote\".", kCancelledWarnings[0],
        kCancelledWarnings[1]}},
      {"unknown keys and values are skipped with warnings",
       R"([{"type": "paragraph", "colour": "red", "data": {"is_anchor": "true", "text": null,
            "format": {"p_align": "middle", "p_center": true, "p_textsize": "big"}}}])",
       true,
       {"start-block type=0 id=none format=0x0 info=nil", "end-block"},
       {"Unrecognized dictionary key \"colour\".", "Unrecognized string value \"red\".",
        "Unrecognized string value \"true\".", "Unrecognized null value.", "Unrecognized string value \"middle\"."}},
      {"text after the root value is not read",
       R"([{"type": "pagebreak"}] and then garbage)",
       true,
       {"start-block type=4 id=none format=0x0 info=nil", "end-block"},
       {}},
  };
  // The checks don't stop at the first mismatch, so a failing case shows its result, calls and
  // warnings together, under the name given to SCOPED_TRACE.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParseResult result = parseDocument(c.document, c.typesettingStyle);
    EXPECT_EQ(result.parsed, c.parsed);
    EXPECT_EQ(result.calls, c.calls);
    EXPECT_EQ(result.warnings, c.warnings);
  }
}

// Dimension and layout are reported as character codes, 83 for "S" and 67 for "C". The thumbnail
// size follows the image's own size unless size.large is given; a large entry with just a width of
// 300 yields {300, 0}, with nothing filled in from the full size.
TEST(LXReaderQorChapterParserTest, ImageSizesAndFormatFlags) {
  ParseResult result = parseDocument(R"([
      {"type": "illus", "data": {"width": 600, "height": 400, "dimension": "S", "layout": "C", "title": "t"}},
      {"type": "illus", "data": {"height": 400, "width": 600, "size": {"large": {"width": 300}}}},
      {"type": "paragraph", "data": {"format": {"t_indent": false, "p_indent": true, "p_quote": true, "p_bold": true},
                                     "style": ["header", "author", "unknown"]}},
      {"type": "paragraph", "data": {"format": {"t_indent": true}}}])");
  EXPECT_TRUE(result.parsed);
  // In 0x240f the low four bits come from the four format keys and 0x2400 from the styles header
  // and author; the unknown style adds a warning but no bit. The last paragraph shows that
  // t_indent sets its bit when false, as true leaves the format at 0x0.
  Lines expected = {
      "start-block type=3 id=none format=0x0 info={LXReaderQorChapterParserImageBlockDimensionInfoKey=83, "
      "LXReaderQorChapterParserImageBlockLayoutInfoKey=67, LXReaderQorChapterParserImageBlockSizeInfoKey=\"{600, "
      "400}\", LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey=\"{600, 400}\", "
      "LXReaderQorChapterParserImageBlockTitleInfoKey=\"t\"}",
      "end-block",
      "start-block type=3 id=none format=0x0 info={LXReaderQorChapterParserImageBlockSizeInfoKey=\"{600, 400}\", "
      "LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey=\"{300, 0}\"}",
      "end-block",
      "start-block type=0 id=none format=0x240f info=nil",
      "end-block",
      "start-block type=0 id=none format=0x0 info=nil",
      "end-block",
  };
  EXPECT_EQ(result.calls, expected);
  EXPECT_EQ(result.warnings, Lines{"Unrecognized string value \"unknown\"."});
}

// Inheritance works field by field. The first paragraph's size 0 cancels the outer size but keeps
// bold, leaving 0x2; the second one's p_bold false cancels bold but keeps size 2, leaving 0x100.
// The anchor passes through the inner container, while the id 3 reaches just the paragraph inside
// it.
TEST(LXReaderQorChapterParserTest, AContainerHandsOnFormatAndAnchorButNotOverOwnFields) {
  ParseResult result = parseDocument(R"([{"type": "container", "data": {"is_anchor": true,
      "format": {"p_bold": true, "p_fontsize": 2}, "paragraphs": [
        {"type": "container", "id": 3, "data": {"paragraphs": [{"type": "paragraph", "data": {"format": {"p_fontsize": 0}}}]}},
        {"type": "paragraph", "data": {"format": {"p_bold": false}}}]}}])");
  EXPECT_TRUE(result.parsed);
  Lines expected = {
      "start-block type=0 id=none format=0x2 info={LXReaderQorChapterParserContainerBlockAnchorInfoKey=true, "
      "LXReaderQorChapterParserContainerBlockIDInfoKey=3}",
      "end-block",
      "start-block type=0 id=none format=0x100 info={LXReaderQorChapterParserContainerBlockAnchorInfoKey=true}",
      "end-block",
  };
  EXPECT_EQ(result.calls, expected);
}

// The mask changes more than which calls arrive. Without the image text calls the caption is not
// repeated as a full legend, so each text comes once. Without the footnote calls the footnote's
// text counts as part of its run, so the late "code" kind reaches "b" too and both have 0x8.
TEST(LXReaderQorChapterParserTest, ADelegateGetsOnlyTheCallsItImplements) {
  const char* document = R"([{"type": "illus", "data": {"expandable": true, "legend": {"type": "paragraph",
      "data": {"text": [{"content": [{"content": "a"}, {"kind": "footnote", "content": "b"}], "kind": "code"}]}}}}])";
  ParseResult result = parseDocument(document, 0, LXReaderQorChapterParserDelegate::FoundText);
  EXPECT_TRUE(result.parsed);
  EXPECT_EQ(result.calls, (Lines{"text \"a\" kind=0x8", "text \"b\" kind=0x8"}));
}

// A footnote within another's content is allowed, and its start and end fall between those of the
// outer one. This differs from two footnote kinds on the same run, which make the chapter
// unreadable.
TEST(LXReaderQorChapterParserTest, NestedFootnotesNestTheirCalls) {
  ParseResult result = parseDocument(R"([{"type": "paragraph", "data": {"text": [{"kind": "footnote", "content": [
      {"content": "outer"}, {"kind": "footnote", "content": "inner"}]}]}}])");
  EXPECT_TRUE(result.parsed);
  EXPECT_EQ(result.calls, (Lines{"start-block type=0 id=none format=0x0 info=nil", "start-footnote",
                                 "text \"outer\" kind=0x0", "start-footnote", "text \"inner\" kind=0x0",
                                 "end-footnote", "end-footnote", "end-block"}));
}

TEST(LXReaderQorChapterParserTest, EachTopLevelBlockIsDeliveredBeforeTheNextIsRead) {
  TempDir dir;
  auto chapter = chapterWithContent(dir, R"([{"type": "paragraph", "data": {"text": "a"}},
      {"type": "paragraph", "data": {"text": "b"}}, {"type": "paragraph", "data": {"text": "c"}}])");
  auto parser = LXReaderQorChapterParser::initWithChapter(chapter);
  auto delegate = std::make_shared<TraceDelegate>();
  // Aborting in the first block's start still delivers the rest of that block.
  delegate->afterCall = [&](LXReaderQorChapterParser* p, const std::string& line) {
    // The callback runs after its line has been recorded, so a size of 1 means the very first
    // call, and the abort is requested once.
    if (line.rfind("start-block", 0) == 0 && delegate->lines.size() == 1) p->abortParsing();
  };
  parser->setDelegate(delegate);
  // An aborted parse returns false even though its first block was delivered whole. The blocks "b"
  // and "c" must not show up in the trace.
  EXPECT_FALSE(parser->parse());
  EXPECT_EQ(delegate->lines,
            (Lines{"start-block type=0 id=none format=0x0 info=nil", "text \"a\" kind=0x0", "end-block"}));
}

TEST(LXReaderQorChapterParserTest, ParseInsideADelegateCallIsRefusedAndTheOuterParseGoesOn) {
  TempDir dir;
  auto chapter = chapterWithContent(dir, R"([{"type": "paragraph"}, {"type": "paragraph"}])");
  auto parser = LXReaderQorChapterParser::initWithChapter(chapter);
  auto delegate = std::make_shared<TraceDelegate>();
  std::vector<bool> inner;
  // This tries to start a parse from within every delegate call. Two empty paragraphs give a start
  // and an end each, hence four refusals.
  delegate->afterCall = [&](LXReaderQorChapterParser* p, const std::string&) { inner.push_back(p->parse()); };
  parser->setDelegate(delegate);
  ReaderLogCapture log;
  EXPECT_TRUE(parser->parse());
  EXPECT_EQ(inner, std::vector<bool>(4, false));
  EXPECT_TRUE(log.contains("Method \"parse\" cannot be called when there is an in-progress parse."));

  // Aborting while idle is logged and leaves nothing behind: the parse that follows succeeds,
  // which it could not if the abort were remembered.
  parser->abortParsing();
  EXPECT_TRUE(log.contains("Method \"abortParsing\" is called when there is no parse in progress."));
  EXPECT_TRUE(parser->parse()) << "a parser parses again";
}

TEST(LXReaderQorChapterParserTest, PlaceholdersAndMissingContentAreRefused) {
  ReaderLogCapture log;
  // A chapter without a package path is turned away when the parser is created, by a null result.
  // A package that lacks the content entry is noticed later, when parse opens it.
  EXPECT_EQ(LXReaderQorChapterParser::initWithChapter(LXChapter::initWithWorksID(1, 2)), nullptr);
  EXPECT_TRUE(log.contains("A placeholder chapter cannot be parsed."));

  TempDir dir;
  // The archive is valid and has an entry, so the failure comes from the missing "content" and not
  // from an unreadable package.
  writeStoredZip(dir.file("empty.zip"), {{"other", "x"}});
  auto chapter = LXChapter::initWithWorksID(1, 2);
  chapter->setPackagePath(dir.file("empty.zip"));
  EXPECT_FALSE(LXReaderQorChapterParser::initWithChapter(chapter)->parse());
  EXPECT_TRUE(log.contains("Entry \"content\" does not exist."));
  EXPECT_TRUE(log.contains("Failed to locate and initiate stream for the file named \"content\" in the given package"));
}

// Nesting 100000 levels deep must end in a warning at 256 levels rather than use up the stack. The
// three documents reach that depth by different ways: containers, text runs, and the value of an
// unknown key, which shows that skipped content counts towards the bound too.
TEST(LXReaderQorChapterParserTest, DeepNestingFailsFast) {
  struct Case {
    const char* what;
    std::string document;
  };
  const size_t depth = 100000;
  std::string containers, runs, junk;
  for (size_t i = 0; i < depth; ++i) containers += R"({"type": "container", "data": {"paragraphs": [)";
  // Each closer undoes one opener: the paragraphs array, the data object and the container. For
  // runs it is the content array and the run, and the tail "]}}]" then closes the text, data,
  // block and root.
  for (size_t i = 0; i < depth; ++i) containers += "]}}";
  runs = R"([{"type": "paragraph", "data": {"text": [)";
  for (size_t i = 0; i < depth; ++i) runs += R"({"content": [)";
  for (size_t i = 0; i < depth; ++i) runs += "]}";
  runs += "]}}]";
  junk = R"([{"type": "paragraph", "data": {"unknown": )" + std::string(depth, '[') + std::string(depth, ']') + "}}]";
  const Case cases[] = {{"containers", "[" + containers + "]"}, {"runs", runs}, {"skipped arrays", junk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParseResult result = parseDocument(c.document);
    EXPECT_FALSE(result.parsed);
    EXPECT_TRUE(result.calls.empty());
    ASSERT_FALSE(result.warnings.empty());
    bool found = false;
    // The search covers the whole list because other warnings accompany this one, and its position
    // is not part of the check.
    for (const std::string& w : result.warnings) found |= w == "Content nests deeper than 256 levels.";
    EXPECT_TRUE(found);
  }
}

TEST(LXReaderQorChapterParserTest, LegendCopiesThatDoubleAreBounded) {
  // Each expandable image whose caption is the next such image doubles the calls.
  std::string document = R"({"type": "paragraph", "data": {"text": "x"}})";
  // Forty levels would mean 2^40 copies of the text, over a million millions, from a document of a
  // few kilobytes. The bound of 1048576 calls, or 2^20, has to stop the copying long before that.
  for (int i = 0; i < 40; ++i) {
    document = R"({"type": "illus", "data": {"expandable": true, "legend": )" + document + "}}";
  }
  ParseResult result = parseDocument("[" + document + "]");
  EXPECT_FALSE(result.parsed);
  EXPECT_TRUE(result.calls.empty());
  ASSERT_FALSE(result.warnings.empty());
  // The first warning must be the cause; any that report the failed parse come after it.
  EXPECT_EQ(result.warnings.front(), "A top-level block holds more than 1048576 calls.");

  // A few levels still parse, each copy holding the calls of the level below.
  document = R"({"type": "paragraph", "data": {"text": "x"}})";
  for (int i = 0; i < 3; ++i) document = R"({"type": "illus", "data": {"expandable": true, "legend": )" + document + "}}";
  result = parseDocument("[" + document + "]");
  EXPECT_TRUE(result.parsed);
  size_t texts = 0;
  for (const std::string& line : result.calls) texts += line == "text \"x\" kind=0x0";
  // Each level delivers its caption twice, once summarized and once as the full legend, so three
  // levels give 2 * 2 * 2 = 8 texts.
  EXPECT_EQ(texts, 8u);
}

TEST(LXReaderQorChapterParserTest, AMegabyteParagraphParses) {
  std::string text(1 << 20, 'a');
  ParseResult result = parseDocument(R"([{"type": "paragraph", "data": {"text": ")" + text + R"("}}])");
  EXPECT_TRUE(result.parsed);
  ASSERT_EQ(result.calls.size(), 3u);
  // The trace line wraps the text in 16 characters: 6 for the opening word, space and quote, and
  // 10 for the closing quote and " kind=0x0". The matching length shows that the text arrived
  // whole and in a single call.
  EXPECT_EQ(result.calls[1].size(), text.size() + 16);
}

TEST(LXReaderQorChapterParserTest, ManyTopLevelBlocksParseInLinearTime) {
  std::string document = "[";
  for (int i = 0; i < 100000; ++i) document += R"({"type": "paragraph", "data": {"text": "p"}},)";
  // The loop leaves a comma after the last block; overwriting it with the bracket closes the array
  // and keeps the JSON valid.
  document.back() = ']';
  ParseResult result = parseDocument(document);
  EXPECT_TRUE(result.parsed);
  // Each block gives a start, a text and an end, so 100000 blocks make 300000 calls. The bound on
  // calls applies to a single top-level block, so this total is not limited by it.
  EXPECT_EQ(result.calls.size(), 300000u);
}

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;
// What a step that refuses a huge chapter may add to the process's peak: far
// below the gigabyte it would take to hold the chapter once.
constexpr uint64_t kRefusalMemory = uint64_t{256} << 20;

// The start stops inside an open string and the end closes that string, the data and the block, so
// a filler of any length can go between them. Callers add the brackets of the root array.
const std::string kParagraphStart = R"({"type": "paragraph", "data": {"text": ")";
const std::string kParagraphEnd = R"("}})";

// A chapter whose "content" is streamed into its package as it is deflated.
Ref<LXChapter> chapterWithStreamedContent(const TempDir& dir, std::function<bool(std::string&)> content) {
  std::string path = dir.file("streamed.zip");
  // The generator is moved into the writer, so the caller's copy is used up and each chapter needs
  // a new one.
  writeStreamedZip(path, {{"content", std::move(content)}});
  Ref<LXChapter> chapter = LXChapter::initWithWorksID(1, 2);
  chapter->setPackagePath(path);
  return chapter;
}

// Matches part of a message, so a test can name the reason without the words the parser wraps
// around it.
bool containsWarning(const ParseResult& result, const std::string& fragment) {
  for (const std::string& warning : result.warnings)
    if (warning.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace

// One paragraph of a gigabyte deflates to a few megabytes: the package says how
// long its content is, and the chapter is refused before a byte is inflated.
TEST(LXReaderQorChapterParserTest, AGigabyteParagraphIsRefusedWithoutBeingRead) {
  TempDir dir;
  Ref<LXChapter> chapter =
      chapterWithStreamedContent(dir, repeatedContent("[" + kParagraphStart, 'a', kGiB, kParagraphEnd + "]"));
  // Measured after the package has been written, so the cost of making it is not counted. The peak
  // is a high mark for the whole process and doesn't fall, so the difference is what the parse
  // adds beyond everything that ran before.
  const uint64_t peakBefore = peakResidentBytes();
  ParseResult result = parseChapter(chapter);
  EXPECT_LT(peakResidentBytes() - peakBefore, kRefusalMemory);
  EXPECT_FALSE(result.parsed);
  EXPECT_TRUE(result.calls.empty());
  // The two ones are the brackets of the root array. The start is 40 bytes and the end 3, so the
  // length is 1 + 40 + 1073741824 + 3 + 1 = 1073741869, and the warning must state it exactly.
  const uint64_t length = 1 + kParagraphStart.size() + kGiB + kParagraphEnd.size() + 1;
  EXPECT_TRUE(containsWarning(result, "Entry \"content\" holds " + std::to_string(length) +
                                          " bytes, more than the bound of 16777216 bytes."))
      << ::testing::PrintToString(result.warnings);
}

// Both bounds are inclusive: input of exactly that length parses and one byte more is refused. The
// string cases hold about 2 MiB, far below the content bound, so it is the string bound that
// decides them.
TEST(LXReaderQorChapterParserTest, ContentAndStringsAreBoundedEachAtItsBound) {
  const uint64_t kContent = LXReaderQorChapterParser::kMaximumContentLength;
  const uint64_t kString = LXReaderQorChapterParser::kMaximumStringLength;
  // One paragraph after blanks, `length` bytes in all.
  auto contentOfLength = [](uint64_t length) {
    const std::string paragraph = R"({"type": "paragraph", "data": {"text": "p"}}])";
    // The blanks fill what the opening bracket and the paragraph leave over, so the entry is
    // exactly length bytes long. The length must be at least 1 + paragraph.size(), or the unsigned
    // subtraction would wrap round.
    return repeatedContent("[", ' ', length - 1 - paragraph.size(), paragraph);
  };
  struct Case {
    const char* what;
    std::function<bool(std::string&)> content;
    bool parsed;
    std::string warning;
  } cases[] = {
      {"content at its bound parses", contentOfLength(kContent), true, ""},
      {"content a byte past its bound is refused", contentOfLength(kContent + 1), false,
       "Entry \"content\" holds 16777217 bytes, more than the bound of 16777216 bytes."},
      {"a paragraph at the string bound parses",
       repeatedContent("[" + kParagraphStart, 'a', kString, kParagraphEnd + "]"), true, ""},
      {"a paragraph a byte past the string bound is refused",
       repeatedContent("[" + kParagraphStart, 'a', kString + 1, kParagraphEnd + "]"), false,
       "A string is longer than the bound of 2097152 bytes."},
      {"so is a title",
       repeatedContent(R"([{"type": "illus", "data": {"title": ")", 't', kString + 1, kParagraphEnd + "]"), false,
       "A string is longer than the bound of 2097152 bytes."},
  };
  // The cases are not const, because each one's generator is moved out when its package is
  // written.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A mask of 0 means no call is traced, so the long strings are not copied into result lines;
    // just the outcome and the warnings count here.
    ParseResult result = parseChapter(chapterWithStreamedContent(dir, std::move(c.content)), 0);
    EXPECT_EQ(result.parsed, c.parsed);
    // A case that parses has no warning to look for, and searching for an empty string would match
    // any warning at all.
    if (!c.warning.empty()) {
      EXPECT_TRUE(containsWarning(result, c.warning)) << ::testing::PrintToString(result.warnings);
    }
  }
}

// The blocks before a string past the bound are the delegate's; the rest of
// the chapter is not read.
TEST(LXReaderQorChapterParserTest, AParagraphPastTheStringBoundEndsTheParseThere) {
  TempDir dir;
  // The filler is 100 bytes short of the content bound, and the JSON around it takes 95: 51 for
  // the first block with its bracket and comma, 40 for the start of the second and 4 for the end.
  // The content is thus 5 bytes under its bound, so it is opened and read, and the string bound is
  // what stops it.
  Ref<LXChapter> chapter = chapterWithStreamedContent(
      dir, repeatedContent(R"([{"type": "paragraph", "data": {"text": "before"}},)" + kParagraphStart, 'a',
                           LXReaderQorChapterParser::kMaximumContentLength - 100, kParagraphEnd + "]"));
  const uint64_t peakBefore = peakResidentBytes();
  ParseResult result = parseChapter(chapter);
  // The refused string alone is nearly 16 MiB, so the margin is wide; the check guards against
  // costs that grow to many times the size of the content.
  EXPECT_LT(peakResidentBytes() - peakBefore, kRefusalMemory);
  EXPECT_FALSE(result.parsed);
  EXPECT_EQ(result.calls, (Lines{"start-block type=0 id=none format=0x0 info=nil", "text \"before\" kind=0x0",
                                 "end-block"}));
  // The failure is reported as a parsing error and not as a cancelled parse, since the string is
  // refused while the text is being read, before any block can take it.
  EXPECT_TRUE(containsWarning(
      result, "Failed to parse, due to \"Parsing error.\", \"A string is longer than the bound of 2097152 bytes.\"."))
      << ::testing::PrintToString(result.warnings);
}
