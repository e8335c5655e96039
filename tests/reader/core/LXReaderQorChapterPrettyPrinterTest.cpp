/*
 * Builds small chapters from JSON with a fixture helper and compares the printer's whole output
 * with the expected text, so a changed space, newline or line order fails a test. The first level
 * of fields is indented by three spaces and each deeper level by four more. A chapter that cannot
 * be parsed, or text that is not valid UTF-8, gives no string at all, and the reason is found in
 * the captured log.
 */
#include "reader/core/chapter/LXReaderQorChapterPrettyPrinter.h"

#include <gtest/gtest.h>

#include "tests/reader/core/ChapterFixtures.h"

// The JSON sits in a raw string, so the JSON parser turns \" and \n into a real quote and line
// feed. The printer escapes both again, which keeps the text on one output line.
TEST(LXReaderQorChapterPrettyPrinterTest, ABoldParagraphPrintsSevenLines) {
  TempDir dir;
  auto chapter = chapterWithContent(dir, R"([{"type": "paragraph", "id": 7, "data": {"format": {"p_bold": true},
      "text": "say \"hi\"\n"}}])");
  EXPECT_EQ(LXReaderQorChapterPrettyPrinter::stringWithChapter(chapter),
            "Paragraph Block {\n"
            "   .id: 7\n"
            "   .format: bold\n"
            "   Text {\n"
            "       .text: \"say \\\"hi\\\"\\n\"\n"
            "   } /* End of Text */\n"
            "} /* End of Block */\n");
}

// The container gets no block of its own. Its id, anchor flag and format are printed on the
// headline inside it, and an otherwise empty paragraph marked style-meta-container-after follows.
// With no thumbnail size in the data, the thumbnail line repeats the image's {10, 5}.
TEST(LXReaderQorChapterPrettyPrinterTest, EveryCallAndBlockInfoHasItsLine) {
  TempDir dir;
  auto chapter = chapterWithContent(dir, R"([
      {"type": "container", "id": 4, "data": {"is_anchor": false, "format": {"p_align": "center", "p_fontsize": 3},
       "style": ["translator"], "paragraphs": [{"type": "headline", "data": {"level": 2, "text": "H"}}]}},
      {"type": "code", "data": {"language": "c", "text": [{"kind": "code", "content": "x"},
                                                          {"kind": "latex", "content": "y"}]}},
      {"type": "illus", "data": {"seq": 12, "dimension": "M", "layout": "R", "title": "it's",
       "width": 10, "height": 5, "expandable": false,
       "full_legend": {"type": "paragraph", "data": {"text": [{"kind": "footnote", "content": "n"}]}}}}])");
  EXPECT_EQ(LXReaderQorChapterPrettyPrinter::stringWithChapter(chapter),
            "Headline Block {\n"
            "   .format: text-alignment=center, font-size=extra-extra-large, style-translator\n"
            "   .container-anchor: false\n"
            "   .container-id: 4\n"
            "   .headline-level: 2\n"
            "   Text {\n"
            "       .text: \"H\"\n"
            "   } /* End of Text */\n"
            "} /* End of Block */\n"
            "Paragraph Block {\n"
            "   .format: style-meta-container-after\n"
            "} /* End of Block */\n"
            "Code Block {\n"
            "   .code-language: c\n"
            "   Text {\n"
            "       .kind: code\n"
            "       .text: \"x\"\n"
            "   } /* End of Text */\n"
            "   Text {\n"
            "       .kind: latex\n"
            "       .text: \"y\"\n"
            "   } /* End of Text */\n"
            "} /* End of Block */\n"
            "Image Block {\n"
            "   .image-dimension: medium\n"
            "   .image-expandable: false\n"
            "   .image-layout: right\n"
            "   .image-sequence-id: 12\n"
            "   .image-size: {10, 5}\n"
            "   .image-thumbnail-size: {10, 5}\n"
            "   .image-title: \"it\\'s\"\n"
            "   Image Text {\n"
            "       Paragraph Block {\n"
            "           Footnote {\n"
            "               Text {\n"
            "                   .text: \"n\"\n"
            "               } /* End of Text */\n"
            "           } /* End of Footnote */\n"
            "       } /* End of Block */\n"
            "   } /* End of Image Text */\n"
            "} /* End of Block */\n");
}

TEST(LXReaderQorChapterPrettyPrinterTest, EscapingAndFailures) {
  // The last three bytes form one complete UTF-8 character and pass through unescaped.
  EXPECT_EQ(LXReaderQorChapterPrettyPrinterEscapedText("a\\b\a\b\t\v\f\r'\xE7\xAB\xA0"),
            "a\\\\b\\a\\b\\t\\v\\f\\r\\'\xE7\xAB\xA0");
  ReaderLogCapture log;
  // The lead byte 0xE7 calls for two continuation bytes and only one follows, so the result is
  // nullopt and not the readable part "cut ".
  EXPECT_EQ(LXReaderQorChapterPrettyPrinterEscapedText("cut \xE7\xAB"), std::nullopt);
  EXPECT_TRUE(log.contains("Malformed UTF-8 sequences found in"));

  TempDir dir;
  // The unclosed JSON fails in the parser, and the printer then logs its own message, so both
  // lines are expected.
  auto broken = chapterWithContent(dir, "[{");
  EXPECT_EQ(LXReaderQorChapterPrettyPrinter::stringWithChapter(broken), std::nullopt);
  EXPECT_TRUE(log.contains("Underlying chapter parser failed."));
  EXPECT_TRUE(log.contains("Failed to make the pretty string representation."));
}
