// What the lines of whole typeset texts begin and end with: no closing mark
// starts a line, no opening mark ends one, and an explicit hyphen neither
// starts a line nor gets a second hyphen drawn after it.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/typesetter/EntityNodes.h"
#include "tests/engine/typesetter/TypesetterFixture.h"

namespace {

using namespace veltrix;
using namespace typesetter_test;
using typesetter::EntityNode_TextualRun;
using typesetter::Typesetter;

// The code points of one drawn line, left to right, runs joined; a drawn
// hyphen (the soft hyphen run at a hyphenation point) as U+00AD.
std::vector<std::u32string> linesOf(Typesetter& typesetter) {
  std::vector<std::u32string> lines;
  for (uint64_t p = 0; p < typesetter.number_of_pages(); ++p) {
    auto page = typesetter.create_page(p);
    EXPECT_NE(page, nullptr) << p;
    if (!page) break;
    // Children are kept bottom line first, and a line's runs rightmost first.
    for (size_t i = page->child_count(); i-- > 0;) {
      const layout::Node& line = page->child(i);
      if (!typesetter::is_kind(line, typesetter::kEntityNodeTextualLine)) continue;
      std::u32string shown;
      for (size_t k = line.child_count(); k-- > 0;) {
        const layout::Node& child = line.child(k);
        if (!typesetter::is_kind(child, typesetter::kEntityNodeTextualRun)) continue;
        const auto& run = static_cast<const EntityNode_TextualRun&>(child);
        shown.append(run.code_points.begin(), run.code_points.end());
      }
      if (!shown.empty()) lines.push_back(shown);
    }
  }
  return lines;
}

const char* alignmentName(model::TextAlignment alignment) {
  static const char* const kNames[] = {"left", "right", "centre", "justified"};
  return kNames[alignment];
}

std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 63)), out += char(0x80 | (c & 63));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 63)), out += char(0x80 | ((c >> 6) & 63)),
          out += char(0x80 | (c & 63));
    }
  }
  return out;
}

// About 300 KB of Chinese prose, the same every run: sentences of common
// ideographs with commas inside, ended by a full stop, exclamation or question
// mark, some quoted or bracketed.
std::vector<std::string> chineseParagraphs(size_t bytes) {
  const std::u32string ideographs =
      U"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天"
      U"而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长";
  const char32_t* const inner[] = {U"，", U"、", U"；", U"："};
  const char32_t* const ends[] = {U"。", U"。", U"。", U"！", U"？"};
  const char32_t* const pairs[][2] = {{U"「", U"」"}, {U"（", U"）"}, {U"“", U"”"}, {U"《", U"》"}};
  uint64_t state = 20260101;
  auto next = [&](uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  std::vector<std::string> paragraphs;
  size_t total = 0;
  while (total < bytes) {
    std::u32string paragraph;
    for (uint64_t sentences = 2 + next(12); sentences-- > 0;) {
      std::u32string sentence;
      for (uint64_t phrases = 1 + next(4); phrases-- > 0;) {
        std::u32string phrase;
        for (uint64_t n = 2 + next(9); n-- > 0;) phrase += ideographs[next(ideographs.size())];
        if (next(5) == 0) {
          const auto& pair = pairs[next(4)];
          phrase = pair[0] + phrase + pair[1];
        }
        if (!sentence.empty()) sentence += inner[next(4)];
        sentence += phrase;
      }
      paragraph += sentence + ends[next(5)];
    }
    paragraphs.push_back(utf8(paragraph));
    total += paragraphs.back().size() + 1;
  }
  return paragraphs;
}

bool isClosingMark(char32_t c) {
  return std::u32string_view(U"，。、；：！？」）”》』〉】,.;:!?)]").find(c) != std::u32string_view::npos;
}
bool isOpeningMark(char32_t c) { return std::u32string_view(U"「（“《『〈【([").find(c) != std::u32string_view::npos; }

// Right and centred paragraphs are built and broken as left ones are; the
// whole text is set ragged left, and a part of it in the other alignments.
TEST(LineEdgesTest, ARaggedChinesePageOfThreeHundredKilobytesKeepsItsMarksInTheirLines) {
  const std::vector<std::string> whole = chineseParagraphs(300 * 1024);
  const std::vector<std::string> part(whole.begin(), whole.begin() + whole.size() / 10);
  for (auto alignment : {model::kTextAlignmentLeft, model::kTextAlignmentRight, model::kTextAlignmentCenter,
                         model::kTextAlignmentJustified}) {
    const std::vector<std::string>& paragraphs = alignment == model::kTextAlignmentLeft ? whole : part;
    Document document;
    document.last_resort->font = systemFont(cjkFontPath(), 20);
    document.paragraph_style().text_alignment = alignment;
    for (const std::string& text : paragraphs) document.paragraph(text);
    Typesetter& typesetter = document.typeset(310, 4000);
    ASSERT_TRUE(typesetter.layout()) << alignmentName(alignment);
    const std::vector<std::u32string> lines = linesOf(typesetter);
    EXPECT_GT(lines.size(), paragraphs == whole ? 6000u : 600u) << alignmentName(alignment);
    size_t starting = 0, ending = 0;
    for (const std::u32string& line : lines) {
      if (isClosingMark(line.front()) && ++starting <= 3) {
        ADD_FAILURE() << alignmentName(alignment) << " line starts with a closing mark: " << utf8(line);
      }
      if (isOpeningMark(line.back()) && ++ending <= 3) {
        ADD_FAILURE() << alignmentName(alignment) << " line ends with an opening mark: " << utf8(line);
      }
    }
    EXPECT_EQ(starting, 0u) << alignmentName(alignment);
    EXPECT_EQ(ending, 0u) << alignmentName(alignment);
  }
}

// Licence texts and compounds in columns of 70 to 100 pixels, where nearly
// every break opportunity is taken.
TEST(LineEdgesTest, NarrowColumnsNeitherStartALineWithAHyphenNorDoubleOne) {
  std::ifstream file(sourceDir() + "/resources/texts/gpl-licences.txt", std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream contents;
  contents << file.rdbuf();
  std::vector<std::string> paragraphs;
  std::string line;
  while (std::getline(contents, line)) {
    if (!line.empty()) paragraphs.push_back(line);
  }
  paragraphs.push_back(
      "Run apt-get install, the so-called \"undump\" step, a well-known and well-tested Front-Cover Text of "
      "machine-readable, royalty-free, peer-to-peer code -- re-run it - or not -5 x-ray 中文-English.");
  for (uint64_t width : {70, 85, 100}) {
    for (auto alignment : {model::kTextAlignmentLeft, model::kTextAlignmentJustified}) {
      Document document;
      document.last_resort->font = systemFont(latinFontPath(), 16);
      document.paragraph_style().text_alignment = alignment;
      document.paragraph_style().flags |= model::kAllowsHyphenation;
      for (const std::string& text : paragraphs) document.paragraph(text);
      Typesetter& typesetter = document.typeset(width, 2000);
      ASSERT_TRUE(typesetter.layout()) << width;
      size_t bad = 0, hyphenated = 0;
      for (const std::u32string& shown : linesOf(typesetter)) {
        hyphenated += shown.back() == U'\u00AD';
        const bool starts = shown.front() == U'-';
        const bool doubled = shown.find(U"-\u00AD") != std::u32string::npos;
        if ((starts || doubled) && ++bad <= 5) {
          ADD_FAILURE() << width << " px, " << alignmentName(alignment) << ": " << utf8(shown);
        }
      }
      EXPECT_EQ(bad, 0u) << width << " px, " << alignmentName(alignment);
      EXPECT_GT(hyphenated, 10u) << "hyphenation points still draw their hyphen";
    }
  }
}

}  // namespace
