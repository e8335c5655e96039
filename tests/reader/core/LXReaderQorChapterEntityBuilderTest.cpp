/*
 * Builds entities from small JSON chapters and compares them, flattened to text lines by
 * describeEntity, with exact expected lines. The helper build packs a document and optional images
 * into a chapter, sets its typesetting style and runs the builder over it. A Recorder handed to
 * build collects what the builder delivers beside the entity: footnotes, full image legends and
 * block infos. A failed build shows as a null entity with no lines, and the failure tests then
 * look for the reason in the captured log.
 */
#include "reader/core/chapter/LXReaderQorChapterEntityBuilder.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "tests/reader/core/ChapterFixtures.h"

namespace {

using Lines = std::vector<std::string>;

// Each entity is flattened inside its callback, so the tests compare plain strings and keep no
// reference to the entity. The vectors hold the callbacks in the order of their arrival, paired
// with the id the builder passed, which may differ from the block id written in the lines.
struct Recorder : LXReaderQorChapterEntityBuilderDelegate {
  std::vector<std::pair<uint64_t, Lines>> footnotes;
  std::vector<std::pair<uint64_t, Lines>> imageTexts;
  std::vector<std::pair<uint64_t, std::string>> blockInfos;

  void chapterEntityBuilderDidBuildImageTextEntity(_LXReaderQorChapterEntityBuilderImpl*,
                                                   const LXReaderQorEntity& entity, uint64_t blockID) override {
    imageTexts.emplace_back(blockID, describeEntity(*entity));
  }
  void chapterEntityBuilderDidBuildFootnoteEntity(_LXReaderQorChapterEntityBuilderImpl*,
                                                  const LXReaderQorEntity& entity, uint64_t footnoteID) override {
    footnotes.emplace_back(footnoteID, describeEntity(*entity));
  }
  void chapterEntityBuilderDidAddBlockInfo(_LXReaderQorChapterEntityBuilderImpl*, const Ref<const Value>& info,
                                           uint64_t blockID) override {
    blockInfos.emplace_back(blockID, info->description());
  }
};

// A null entity means the build failed, and lines is then empty. Since empty lines alone don't
// tell why, tests check entity or the number of lines before they index into lines.
struct Built {
  LXReaderQorEntity entity;
  Lines lines;
};

// The images are pairs of entry name and content, for example {"image/3", "png"}. The directory is
// static, so it is made by the first call and stays until the process ends, and a returned entity
// does not outlive the directory its chapter was written to.
Built build(const std::string& document, const Ref<Recorder>& recorder = nullptr,
            std::vector<std::pair<std::string, std::string>> images = {}, uint64_t typesettingStyle = 0) {
  static TempDir dir;
  Ref<LXChapter> chapter = chapterWithContent(dir, document, std::move(images));
  // The style has to be set before the builder runs, since it changes the result: style 1 gives an
  // image on the pad another layout than style 0 does.
  chapter->setChapterTypesettingStyle(typesettingStyle);
  Built built;
  built.entity = LXReaderQorChapterEntityBuilder::entityWithChapter(chapter, recorder);
  // A failed build returns a null entity, which must not be dereferenced; lines then stays empty.
  if (built.entity) built.lines = describeEntity(*built.entity);
  return built;
}

// The format argument is pasted in as raw JSON, so it must be a complete object, while type is a
// bare word that gets its quotes here. The id is fixed at 1, which is why the format cases expect
// "block 1".
std::string paragraph(const std::string& format, const std::string& type = "paragraph") {
  return R"({"type": ")" + type + R"(", "id": 1, "data": {"format": )" + format + R"(, "text": "t"}})";
}

}  // namespace

// The order of classes does not follow the order of keys: t_indent, p_quote, p_indent comes out as
// quote, indent, first-line-indent. A t_indent of false is what adds the first-line-indent class.
// Some inputs suppress others: right alignment drops the indents, a meta style drops the quote,
// and a headline ignores its format.
TEST(LXReaderQorChapterEntityBuilderTest, FormatBitsBecomeClassLists) {
  struct Case {
    const char* what;
    std::string block;
    const char* classes;
  };
  const Case cases[] = {
      {"right alignment drops both indents", paragraph(R"({"p_align": "right", "p_indent": true, "t_indent": false})"),
       "[-qor-right]"},
      {"indents and quote in order", paragraph(R"({"t_indent": false, "p_quote": true, "p_indent": true})"),
       "[-qor-quote,-qor-indent,-qor-first-line-indent]"},
      {"left alignment has no class", paragraph(R"({"p_align": "left", "p_bold": true})"), "[-qor-bold]"},
      {"centre and the largest size", paragraph(R"({"p_align": "center", "p_fontsize": 7})"),
       "[-qor-center,-qor-xx-large]"},
      {"a meta style drops the rest",
       R"({"type": "paragraph", "id": 1, "data": {"format": {"p_quote": true}, "style": ["title"], "text": "t"}})",
       "[-qor-style-title]"},
      {"two meta styles in order",
       R"({"type": "paragraph", "id": 1, "data": {"style": ["author", "subtitle", "header"], "text": "t"}})",
       "[-qor-style-subtitle,-qor-style-author]"},
      {"the header style has no class",
       R"({"type": "paragraph", "id": 1, "data": {"style": ["header"], "text": "t"}})", "[]"},
      {"code keeps its quote", paragraph(R"({"p_quote": true})", "code"), "[-qor-code,-qor-quote]"},
      {"a headline ignores its format", paragraph(R"({"p_bold": true})", "headline"), "[-qor-headline3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built built = build("[" + c.block + "]");
    // Each case is one block with the one text "t", so a good build gives a paragraph line and a
    // text line. The assertion stops before lines[0] is read from a failed build.
    ASSERT_EQ(built.lines.size(), 2u);
    EXPECT_EQ(built.lines[0], std::string("paragraph ") + c.classes + " block 1");
  }
}

// Levels 0, 7 and -2 are out of range and a missing level counts the same, so these four become
// headline3. The string "1" is taken as the number 1, and 6 is the highest level kept.
TEST(LXReaderQorChapterEntityBuilderTest, HeadlineLevelsOutsideOneToSixAreThree) {
  Built built = build(R"([{"type": "headline", "data": {"level": 0, "text": "a"}},
      {"type": "headline", "data": {"level": 7, "text": "b"}}, {"type": "headline", "data": {"text": "c"}},
      {"type": "headline", "data": {"level": "1", "text": "d"}}, {"type": "headline", "data": {"level": 6, "text": "e"}},
      {"type": "headline", "data": {"level": -2, "text": "f"}}])");
  ASSERT_TRUE(built.entity);
  Lines classes;
  // Text lines start with two spaces, so the prefix test at position 0 skips them. "paragraph " is
  // 10 characters long, and with the bracket at position p a count of p - 9 includes it: for
  // "paragraph [-qor-headline3]" p is 25 and the 16 characters "[-qor-headline3]" are cut out.
  for (const std::string& line : built.lines)
    if (line.rfind("paragraph", 0) == 0) classes.push_back(line.substr(10, line.find(']') - 9));
  EXPECT_EQ(classes, (Lines{"[-qor-headline3]", "[-qor-headline3]", "[-qor-headline3]", "[-qor-headline1]",
                            "[-qor-headline6]", "[-qor-headline3]"}));
}

// Footnotes and blocks without an id draw from one counter that starts at 2^64 - 2 and goes down.
// The two footnotes take ...614 and ...613, so the paragraph without an id gets ...612, while
// block 10 keeps its own. The value 2^64 - 1 is not handed out; it is what -1 becomes as a
// uint64_t, and the parser reads an id of -1 as no id.
TEST(LXReaderQorChapterEntityBuilderTest, FootnotesGetMadeUpIdsCountingDown) {
  auto recorder = std::make_shared<Recorder>();
  Built built = build(R"([{"type": "paragraph", "id": 10, "data": {"text": [
      {"content": "Text"}, {"kind": "footnote", "content": "first"}, {"content": " more"},
      {"kind": "footnote", "content": [{"kind": "emphasize", "content": "second"}]}]}},
      {"type": "paragraph", "data": {"text": "no id"}}])",
                      recorder);
  ASSERT_TRUE(built.entity);
  // An inline image stands where the footnote was, and its key ends in the footnote's id. That id
  // is the link to the footnote entity, which reaches the delegate separately.
  EXPECT_EQ(built.lines, (Lines{
                             "paragraph [] block 10",
                             "  text [] \"Text\"",
                             "  inline-image [-qor-footnote-image] key $footnote$18446744073709551614 24x24",
                             "  text [] \" more\"",
                             "  inline-image [-qor-footnote-image] key $footnote$18446744073709551613 24x24",
                             "paragraph [] block 18446744073709551612",
                             "  text [] \"no id\"",
                         }));
  ASSERT_EQ(recorder->footnotes.size(), 2u);
  EXPECT_EQ(recorder->footnotes[0].first, 18446744073709551614u);
  EXPECT_EQ(recorder->footnotes[0].second,
            (Lines{"paragraph [-qor-footnote] block 18446744073709551614", "  text [] \"first\""}));
  EXPECT_EQ(recorder->footnotes[1].second,
            (Lines{"paragraph [-qor-footnote] block 18446744073709551613", "  text [-qor-bold] \"second\""}));
}

// Nested kinds add up on the innermost run, and a latex run inside emphasize stays latex and gains
// the bold class. Paragraph text loses its line breaks, so "two\nwords\r\n" becomes "twowords" and
// a run of nothing but breaks leaves no line. Code keeps its line breaks and turns a tab into two
// spaces.
TEST(LXReaderQorChapterEntityBuilderTest, RunsKeepTheirKindsAsClasses) {
  Built built = build(R"([{"type": "paragraph", "id": 1, "data": {"text": [
      {"kind": "latex", "content": "x^2"}, {"kind": "emphasize", "content": [{"kind": "latex", "content": "y"}]},
      {"kind": "strikethrough", "content": [{"kind": "regular_script", "content": [{"kind": "code", "content": "z"}]}]},
      {"content": "two\nwords\r\n"}, {"content": "\n\n"}]}},
      {"type": "code", "id": 2, "data": {"text": "a\tb\nc"}}])");
  ASSERT_TRUE(built.entity);
  EXPECT_EQ(built.lines, (Lines{
                             "paragraph [] block 1",
                             "  latex [] \"x^2\"",
                             "  latex [-qor-bold] \"y\"",
                             "  text [-qor-strikethrough,-qor-regular-script,-qor-inline-code] \"z\"",
                             "  text [] \"twowords\"",
                             "paragraph [-qor-code] block 2",
                             "  text [] \"a  b\nc\"",
                         }));
}

TEST(LXReaderQorChapterEntityBuilderTest, ImagesTheirCaptionsAndFullLegends) {
  auto recorder = std::make_shared<Recorder>();
  // The image is expandable but has no full legend of its own, so the caption serves as both. The
  // caption paragraph has no format either; its bold class comes from the image's p_bold.
  const char* document = R"([{"type": "illus", "id": 4, "data": {"seq": 3, "dimension": "S", "layout": "L",
      "width": 600, "height": 400, "expandable": true, "format": {"p_bold": true},
      "legend": {"type": "paragraph", "id": 5, "data": {"text": "caption"}}}}])";
  Built phone = build(document, recorder, {{"image/3", "png"}});
  ASSERT_TRUE(phone.entity);
  EXPECT_EQ(phone.lines,
            (Lines{"image [-qor-image-thumbnail,-qor-bold] key image/3 600x400 multiple 1,1 layout 3 caption "
                   "[-qor-image-text-summarized,-qor-bold] block 4",
                   "  paragraph [-qor-bold] block 5", "    text [] \"caption\""}));
  ASSERT_EQ(recorder->imageTexts.size(), 1u);
  EXPECT_EQ(recorder->imageTexts[0].first, 4u) << "a full legend belongs to its image block";
  EXPECT_EQ(recorder->imageTexts[0].second,
            (Lines{"paragraph [-qor-bold,-qor-image-text] block 5", "  text [] \"caption\""}));
  ASSERT_GE(recorder->blockInfos.size(), 1u);
  EXPECT_EQ(recorder->blockInfos[0].first, 4u);

  {
    // The same document is built on a pad, where the large image is preferred and the layout S/L
    // yields a third of the width. The braces end this profile's life before largeOnly is built.
    ScopedDeviceProfile pad("ipad-retina");
    Built onPad = build(document, nullptr, {{"image/3", "png"}, {"image/3l", "large"}});
    ASSERT_TRUE(onPad.entity);
    EXPECT_EQ(onPad.lines[0],
              "image [-qor-image-thumbnail,-qor-bold] key image/3l 600x400 multiple 0.333333,1 layout 1 caption "
              "[-qor-image-text-summarized,-qor-bold] block 4");
    // Style 1 overrides the pad's narrow layout, giving the full multiple 1,1 and layout 3 as on
    // the phone. The 94 characters compared are exactly the length of the expected prefix, so the
    // two must change together.
    Built gallery = build(document, nullptr, {{"image/3", "png"}}, 1);
    ASSERT_TRUE(gallery.entity);
    EXPECT_EQ(gallery.lines[0].substr(0, 94),
              "image [-qor-image-thumbnail,-qor-bold] key image/3 600x400 multiple 1,1 layout 3 caption [-qor");
  }
  // With just the large image in the package, the build falls back to it off the pad as well. The
  // space after the key in the search makes sure the key ends there.
  Built largeOnly = build(document, nullptr, {{"image/3l", "large"}});
  ASSERT_TRUE(largeOnly.entity);
  EXPECT_NE(largeOnly.lines[0].find("key image/3l "), std::string::npos);
}

// One missing image costs the whole chapter, including the good paragraph before it. The warning
// names the large key, image/9l, although the package holds neither size.
TEST(LXReaderQorChapterEntityBuilderTest, AMissingImageGivesNoEntity) {
  ReaderLogCapture log;
  Built built = build(R"([{"type": "paragraph", "data": {"text": "before"}},
      {"type": "illus", "data": {"seq": 9, "dimension": "H", "layout": "C", "width": 1, "height": 1,
       "legend": {"type": "paragraph", "data": {"text": "cap"}}}}])");
  EXPECT_FALSE(built.entity);
  EXPECT_TRUE(log.contains("Image \"image/9l\" does not exist."));
  EXPECT_TRUE(log.contains("Underlying chapter parser failed."));

  // This block lacks dimension, layout and size, so it is refused as malformed. The log is shared
  // with the first build, but that message belongs to this one alone.
  Built malformed = build(R"([{"type": "illus", "data": {"seq": 9}}])");
  EXPECT_FALSE(malformed.entity);
  EXPECT_TRUE(log.contains("Malformed image block."));
}

TEST(LXReaderQorChapterEntityBuilderTest, ContentTheEntityCannotTakeFailsTheBuildWithoutAStop) {
  struct Case {
    const char* what;
    const char* document;
    const char* warning;
  };
  const Case cases[] = {
      {"a caption on a paragraph",
       R"([{"type": "paragraph", "data": {"text": "a", "legend": {"type": "paragraph", "data": {"text": "b"}}}}])",
       "A block begins inside a paragraph."},
      {"text in an image block",
       R"([{"type": "illus", "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 1, "text": "t"}}])",
       "Text stands outside a paragraph."},
      {"an image as an image's caption",
       R"([{"type": "illus", "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 1,
           "legend": {"type": "illus", "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 1}}}}])",
       "An image block begins inside a paragraph."},
      {"a footnote in an image block",
       R"([{"type": "illus", "data": {"seq": 1, "dimension": "S", "layout": "L", "width": 1,
           "text": [{"kind": "footnote", "content": "n"}]}}])",
       "A footnote stands outside a paragraph."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReaderLogCapture log;
    // The package holds image/1, so a missing image cannot be the reason for the failure. The log
    // is new for each case, so a warning from an earlier one cannot satisfy the check.
    Built built = build(c.document, nullptr, {{"image/1", "png"}});
    EXPECT_FALSE(built.entity);
    EXPECT_TRUE(log.contains(c.warning));
  }
}

// A page break has no text of its own; the builder makes it a paragraph holding a single form feed
// and keeps the block's id.
TEST(LXReaderQorChapterEntityBuilderTest, APageBreakParagraph) {
  Built built = build(R"([{"type": "pagebreak", "id": 3}])");
  ASSERT_TRUE(built.entity);
  EXPECT_EQ(built.lines, (Lines{"paragraph [] block 3", "  text [] \"\f\""}));
}
