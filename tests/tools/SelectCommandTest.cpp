/*
 * Checks `qor select`, which turns a page number and a point into a text range with its
 * rectangles. Each test first builds an entity from JSON and lays it out into a temporary home,
 * because the command answers from a stored layout. The selection must therefore name the same
 * entity, sheet and size as the layout did. Results are read from the printed JSON, and in one
 * test also from a picture file.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/bitmap/PNG.h"
#include "tests/support/TempDir.h"

namespace {

// Two short paragraphs laid out by `qor layout`; runs `qor select` on them.
class SelectCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    writeTextFile(home.file("entity.json"),
                  R"({"paragraphs": [{"classes": "p", "runs": [{"text": "hello world"}]},)"
                  R"( {"classes": "p", "runs": [{"text": "the last words"}]}]})");
    std::string out;
    ASSERT_EQ(runCommand(qorExecutable() + " entity build '" + home.file("entity.json") + "' '" +
                             home.file("entity") + "'",
                         &out),
              0)
        << out;
    // Needs the entity file built just above. The ASSERT ends SetUp on failure, and GoogleTest
    // then skips the test body.
    ASSERT_EQ(run("layout " + kSettings + " '" + home.file("entity") + "' '" + sheet() + "' '" + home.file("out") + "'",
                  &out),
              0)
        << out;
  }
  std::string sheet() const { return sourceDir() + "/resources/sample/sheet.json"; }
  int run(const std::string& arguments, std::string* out) {
    return runCommand("APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" + sourceDir() +
                          "/resources/veltrix' " + qorExecutable() + " " + arguments,
                      out, true);
  }
  int select(const std::string& options, const std::string& where, std::string* out) {
    // The point comes last, as page, x and y, after the same three paths that the layout command
    // took.
    return run("select " + options + " '" + home.file("entity") + "' '" + sheet() + "' '" + home.file("out") + "' " +
                   where,
               out);
  }

  const std::string kSettings = "--width 200 --height 160 --scale 2";
  TempDir home;
};

TEST_F(SelectCommand, TheWordAtAPointWithItsRectangles) {
  // Points count y upwards from the bottom of the 160-point page, so y 150 is near the top and y 1
  // near the bottom. Offsets count from the paragraph's start and the end is exclusive: in "the
  // last words" the last word covers 9 to 14.
  struct Case {
    const char* where;
    const char* paragraph;
    const char* start;
    const char* end;
    const char* text;
  } const cases[] = {
      {"1 30 150", "0", "0", "5", "hello"},   // above the first line: the page's first word
      {"1 30 1", "1", "0", "3", "the"},       // on the last line's left
      {"1 190 1", "1", "9", "14", "words"},   // right of the last character
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(select(kSettings, c.where, &out), 0) << out;
    std::smatch match;
    // The pattern closes the list after one rectangle, so a word reported with several would fail.
    ASSERT_TRUE(std::regex_search(
        out, match,
        std::regex(R"re(\{"page": 1, "paragraph": (\d+), "start": (\d+), "end": (\d+), "text": "([a-z]*)", "rects": )re"
                   R"re(\[\{"x": [-0-9.]+, "y": [-0-9.]+, "width": [0-9.]+, "height": [0-9.]+\}\]\})re")))
        << c.where << ": " << out;
    EXPECT_EQ(match[1], c.paragraph) << c.where;
    EXPECT_EQ(match[2], c.start) << c.where;
    EXPECT_EQ(match[3], c.end) << c.where;
    EXPECT_EQ(match[4], c.text) << c.where;
  }
}

TEST_F(SelectCommand, ByCharacterACaretWithoutRectanglesAndAPicture) {
  std::string out;
  ASSERT_EQ(select(kSettings + " --by character --picture '" + home.file("sel.png") + "'", "1 30 150", &out), 0)
      << out;
  // A caret is a range whose start equals its end, with an empty rectangle list.
  EXPECT_NE(out.find(R"("start": 0, "end": 0, "text": "", "rects": []})"), std::string::npos) << out;
  // Within a word, too: the caret covers no text.
  ASSERT_EQ(select(kSettings + " --by character", "1 100 1", &out), 0) << out;
  EXPECT_NE(out.find(R"("paragraph": 1, "start": 9, "end": 9, "text": "", "rects": []})"), std::string::npos) << out;
  auto picture = veltrix::graphics::read_png(home.file("sel.png").c_str());
  ASSERT_NE(picture, nullptr);
  EXPECT_GT(picture->width(), 0u);
  // The bound is the page width in pixels, 200 * 2 = 400; a narrower picture passes too.
  EXPECT_LE(picture->width(), 400u) << "at most 200 points at scale 2";
  EXPECT_GT(picture->height(), 0u);
}

TEST_F(SelectCommand, RefusesWhatItCannotAnswer) {
  // Every refusal here exits with 1 and names its reason. "nan" has a case of its own because
  // common number parsers accept it, unlike "x". The last case asks for a size that was never laid
  // out.
  struct Case {
    std::string options, where, message;
  } const cases[] = {
      {kSettings, "0 1 1", "PAGE counts from 1"},
      {kSettings, "2 1 1", "the layout has 1 page"},
      {kSettings, "1 x 1", "X and Y are page points"},
      {kSettings, "1 nan 1", "X and Y are page points"},
      {kSettings + " --by line", "1 1 1", "--by takes word or character"},
      {"--width 300", "1 1 1", "no layout file for this entity, sheet and size"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(select(c.options, c.where, &out), 1) << c.where;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

}  // namespace
