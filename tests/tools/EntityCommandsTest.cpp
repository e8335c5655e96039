/*
 * Drives two commands of the qor binary: entity, which builds a saved entity from a JSON
 * description and dumps it again, and style, which resolves a class path against a JSON style
 * sheet. The tests write their input into a temporary directory, run the binary and compare what
 * it prints. Build and dump are separate processes that share only the saved directory, so a dump
 * shows what really reached the disk. Refused input exits with 1 and wrong usage with 2, while a
 * partly damaged entity or an unknown class is reported with status 0.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>

#include "tests/support/TempDir.h"

namespace {

// Covers detected and explicit LaTeX, an inline image, a page break and a figure with a caption.
// Block 5 is used by two paragraphs with another between them, and they must stay separate. kDump
// is the exact dump of this text, so the two change together.
const char* const kDescription = R"({"paragraphs": [
  {"classes": "p, intro", "block_id": 5, "runs": [
    {"text": "Hello \\(x^2\\) world. ", "classes": "em", "detect_latex": true},
    {"image": "icon.png", "size": [10.2, 0.5]},
    {"page_break": true}]},
  {"image": "fig.png", "size": [300, 200], "max_size_multiple": [1, 0.5], "caption_classes": "caption",
   "caption_layout": 2, "block_id": 9, "captions": [{"classes": "c", "runs": [{"text": "A figure."}]}]},
  {"classes": "p", "block_id": 5, "runs": [{"latex": "\\sqrt{2}"}]}
]})";

// Ranges are start+length in text units. Paragraph 0 has "Hello " (6), x^2 without its \( \)
// delimiters (3), " world. " (8) and one form feed for the page break, 18 in all; the caption adds
// 9 and \sqrt{2} adds 8, which makes 35. The last span, 9+9, joins " world. " with the form feed.
// The inline image takes no units, and its size of 10.2 by 0.5 is rounded up to 11x1. Backslashes
// are doubled in the dump but count once.
const char* const kDump = R"(text 35 units "Hello x^2 world. \u000cA figure.\\sqrt{2}"
paragraphs 3
paragraph 0 block 5 range 0+18 spans 0+6 6+3! 9+9
  styled display 1 [p,intro] block 5
    text display 0 [em] 0+6 "Hello "
    latex display 0 [em] 6+3 "x^2"
    text display 0 [em] 9+8 " world. "
    image display 2 [] key "icon.png" 11x1 multiple 0,0 layout 3 caption []
    text display 0 [] 17+1 "\u000c"
paragraph 1 block 9 range 18+9 spans 18+9!
  image display 1 [] block 9 key "fig.png" 300x200 multiple 1,0.5 layout 2 caption [caption]
    styled display 1 [c]
      text display 0 [] 18+9 "A figure."
paragraph 2 block 5 range 27+8 spans 27+8!
  styled display 1 [p] block 5
    latex display 0 [] 27+8 "\\sqrt{2}"
)";

// The test framework makes a new fixture for each test, so names such as entity and sheet.json can
// be used again without one test finding another's files.
class EntityCommands : public ::testing::Test {
 protected:
  ScopedAppHome home;
  TempDir dir;
  std::string qor = qorExecutable();
};

TEST_F(EntityCommands, BuildSavesAndDumpPrintsEveryParagraph) {
  writeTextFile(dir.file("chapter.json"), kDescription);
  std::string out;
  ASSERT_EQ(runCommand(qor + " entity build " + dir.file("chapter.json") + " " + dir.file("entity"), &out), 0);
  EXPECT_EQ(out, "3 paragraphs, 35 text units saved in " + dir.file("entity") + "\n");
  ASSERT_EQ(runCommand(qor + " entity dump " + dir.file("entity"), &out), 0);
  EXPECT_EQ(out, kDump);
}

TEST_F(EntityCommands, AnEntityWithoutTextIsSavedWithOneBlank) {
  writeTextFile(dir.file("empty.json"), R"({"paragraphs": [{"classes": "p"}]})");
  std::string out;
  ASSERT_EQ(runCommand(qor + " entity build " + dir.file("empty.json") + " " + dir.file("entity"), &out), 0);
  ASSERT_EQ(runCommand(qor + " entity dump " + dir.file("entity"), &out), 0);
  // The text holds one blank, yet the paragraph's range and spans are none: the blank belongs to
  // no paragraph.
  EXPECT_EQ(out,
            "text 1 units \" \"\nparagraphs 1\nparagraph 0 block none range none spans none\n  styled display 1 [p]\n");
  // Without paragraphs there is nothing to save.
  writeTextFile(dir.file("none.json"), R"({"paragraphs": []})");
  EXPECT_EQ(runCommand(qor + " entity build " + dir.file("none.json") + " " + dir.file("none"), &out, true), 1);
  EXPECT_NE(out.find("without paragraphs there is nothing to save"), std::string::npos) << out;
  // A refused build must not leave an output directory behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

TEST_F(EntityCommands, BadDescriptionsAreRefusedWithAMessage) {
  // Each message is a fragment of the output. Several name the paragraph and run at fault by
  // index, counted from 0.
  struct Case {
    const char* description;
    const char* message;
  } cases[] = {
      {"[]", "is not a JSON object"},
      {R"({"paragraphs": 3})", "\"paragraphs\" must be an array"},
      {R"({"options": 3, "paragraphs": []})", "\"options\" must be 0, 1 or 2"},
      {R"({"paragraphs": [{"runs": [{"text": 5}]}]})", "paragraph 0 run 0: \"text\" must be a string"},
      {R"({"paragraphs": [{"image": "k"}]})", "paragraph 0: needs \"size\""},
      {R"({"paragraphs": [{"runs": [{"image": "k", "size": [1]}]}]})", "\"size\" must be two numbers"},
      {R"({"paragraphs": [{"block_id": -1}]})", "\"block_id\" must be an unsigned integer"},
      {R"({"paragraphs": [{"runs": [{"bold": true}]}]})", "needs \"text\", \"latex\", \"image\" or \"page_break\""},
      {R"({"paragraphs": [{"image": "k", "size": [1, 1], "captions": [{"image": "x"}]}]})",
       "a caption holds runs, not an image"},
  };
  for (const Case& c : cases) {
    writeTextFile(dir.file("bad.json"), c.description);
    std::string out;
    EXPECT_EQ(runCommand(qor + " entity build " + dir.file("bad.json") + " " + dir.file("out"), &out, true), 1)
        << c.description;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  std::string out;
  // This file is never written, so the input itself cannot be read: status 1, as for a bad
  // description. The unknown subcommand below is a usage error and gives 2.
  EXPECT_EQ(runCommand(qor + " entity build " + dir.file("missing.json") + " " + dir.file("out"), &out, true), 1);
  EXPECT_EQ(runCommand(qor + " entity frobnicate", &out, true), 2);
}

TEST_F(EntityCommands, ADamagedOrMissingEntityIsReportedNotCrashedOn) {
  std::string out;
  EXPECT_EQ(runCommand(qor + " entity dump " + dir.file("nothing-here"), &out, true), 1);
  EXPECT_NE(out.find("cannot open an entity in"), std::string::npos);

  writeTextFile(dir.file("chapter.json"), kDescription);
  ASSERT_EQ(runCommand(qor + " entity build " + dir.file("chapter.json") + " " + dir.file("entity"), &out), 0);
  // Cut the paragraph file inside its last paragraph.
  std::string paragraphs = readTextFile(dir.file("entity/paragraph.veltrix-entity"));
  // Losing the last three bytes damages only paragraph 2, the last one. The dump must still print
  // the paragraphs before it and exit with 0.
  writeTextFile(dir.file("entity/paragraph.veltrix-entity"), paragraphs.substr(0, paragraphs.size() - 3));
  ASSERT_EQ(runCommand(qor + " entity dump " + dir.file("entity"), &out), 0);
  EXPECT_NE(out.find("paragraph 2 unreadable"), std::string::npos) << out;
  EXPECT_NE(out.find("paragraph 1 block 9"), std::string::npos) << out;
}

// em and strong both set the foreground colour, and only strong sets a corner radius, so the
// output shows which of the two was used.
const char* const kSheet = R"({
  "last_resort": {"paragraph_style": {"text_alignment": "justified", "allows_hyphenation": true}},
  "styles": {
    "em": {"foreground_color": "#ff0000"},
    "strong": {"foreground_color": "#00ff00", "corner_radius": 2},
    "box": {"background_color": "#80112233", "padding": [1, 2, 3, 4], "text_decoration": ["underline"]}
  }})";

TEST_F(EntityCommands, StylePrintsTheResolvedAttributes) {
  writeTextFile(dir.file("sheet.json"), kSheet);
  std::string out;
  ASSERT_EQ(runCommand(qor + " style " + dir.file("sheet.json") + " 'box > -qor-headline1 > em, strong'", &out), 0);
  // The path has three levels. em is listed before strong, so the text is red and the radius stays
  // 0 although strong sets 2. The underline comes down from box, but its background and padding do
  // not. The justified alignment is that of last_resort, and the middle level supplies the
  // headline flags. Colours print with alpha first, so #ff0000 becomes #ffff0000.
  EXPECT_EQ(out,
            "vertical_alignment: baseline\n"
            "text_decoration: underline\n"
            "foreground_color: #ffff0000\n"
            "background_color: #00000000\n"
            "corner_radius: 0\n"
            "inset: 0 0 0 0\n"
            "padding: 0 0 0 0\n"
            "font: none\n"
            "paragraph_style: justified word-wrapping indents 0 0 0 line_height 1 1 spacing 0 0 flags 0x1d\n"
            "flags: headline headline1\n");

  // With box as the last level, its own background and padding do appear.
  ASSERT_EQ(runCommand(qor + " style " + dir.file("sheet.json") + " box", &out), 0);
  EXPECT_NE(out.find("background_color: #80112233\n"), std::string::npos) << out;
  EXPECT_NE(out.find("padding: 1 2 3 4\n"), std::string::npos) << out;
  // With the order turned round, strong supplies both the green and the radius of 2.
  ASSERT_EQ(runCommand(qor + " style " + dir.file("sheet.json") + " 'strong, em'", &out), 0);
  EXPECT_NE(out.find("foreground_color: #ff00ff00\n"), std::string::npos) << out;
  EXPECT_NE(out.find("corner_radius: 2\n"), std::string::npos) << out;
}

TEST_F(EntityCommands, StyleReportsUnknownClassesAndBadSheets) {
  writeTextFile(dir.file("sheet.json"), kSheet);
  std::string out;
  // An unknown class is only reported: the run exits with 0 and -qor-code after it still takes
  // effect. The redirection inside the command brings error output into the compared text.
  ASSERT_EQ(runCommand(qor + " style " + dir.file("sheet.json") + " 'nowhere, -qor-code' 2>&1", &out), 0);
  EXPECT_NE(out.find("compute_style: cannot find style matching class \"nowhere\""), std::string::npos) << out;
  EXPECT_NE(out.find("flags: code\n"), std::string::npos) << out;

  writeTextFile(dir.file("bad.json"), R"({"styles": {"x": {"padding": [1, 2]}}})");
  EXPECT_EQ(runCommand(qor + " style " + dir.file("bad.json") + " x", &out, true), 1);
  EXPECT_NE(out.find("style x: padding takes four numbers"), std::string::npos) << out;
  // A sheet without a class path is a usage error, so the status is 2, not the 1 of a bad sheet.
  EXPECT_EQ(runCommand(qor + " style " + dir.file("sheet.json"), &out, true), 2);
}

}  // namespace
