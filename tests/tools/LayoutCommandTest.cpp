/*
 * Builds an entity from a JSON description, lays it out with a style sheet and checks the pages
 * and messages that result. The output directory receives the numbered page pictures and a layout
 * file, and a second run with the same arguments must read that file instead of typesetting. The
 * tests therefore depend on the order of their runs and on keeping one output directory between
 * them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// The assignments hold only for the command they directly precede, so this goes right before the
// executable, after any "cd ... &&". The trailing space separates it from the program's path.
std::string environment(const TempDir& home) {
  return "APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' ";
}

// A file that cannot be opened gives an empty vector, not a failure, so callers must check the
// size where a missing file matters.
std::vector<char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample entity saved, and a long chapter after it so there are several pages.
std::string saveEntity(const TempDir& home) {
  std::string description = "{\"paragraphs\": [";
  // The comma comes before every paragraph but the first, and the picture appended after the loop
  // brings its own, so the JSON stays valid.
  for (int i = 0; i < 12; ++i) {
    if (i) description += ",";
    description += "{\"classes\": \"p\", \"runs\": [{\"text\": \"Paragraph " + std::to_string(i) +
                   " runs on about the road and the river and the hills beyond them.\"}]}";
  }
  description +=
      ", {\"image\": \"figure.png\", \"size\": [120, 80], \"max_size_multiple\": [1, 0.5], \"block_id\": 9}]}";
  writeTextFile(home.file("entity.json"), description);
  std::string out;
  // This has to be EXPECT: a fatal ASSERT returns without a value, which a function returning a
  // string does not allow. A failed build is therefore reported here, and the caller goes on with
  // the path anyway.
  EXPECT_EQ(runCommand(qorExecutable() + " entity build '" + home.file("entity.json") + "' '" + home.file("entity") +
                           "'",
                       &out),
            0)
      << out;
  return home.file("entity");
}

// An entity of one empty paragraph: one blank page, typeset and then read back.
TEST(LayoutCommand, AnEntityThatSetsNothingIsOneBlankPageBothTimes) {
  TempDir home;
  writeTextFile(home.file("entity.json"), R"({"paragraphs": [{"classes": "p", "runs": [{"text": ""}]}]})");
  std::string out;
  ASSERT_EQ(runCommand(environment(home) + qorExecutable() + " entity build '" + home.file("entity.json") + "' '" +
                           home.file("entity") + "'",
                       &out),
            0)
      << out;
  const std::string run = environment(home) + qorExecutable() + " layout '" + home.file("entity") + "' '" +
                          sourceDir() + "/resources/sample/sheet.json' '" + home.file("out") + "' 2>/dev/null";
  // The same command runs twice. The first pass finds no layout file and typesets; the second must
  // find the one the first left behind and still give a single page.
  for (const char* how : {"typeset in ", "read the layout file "}) {
    ASSERT_EQ(runCommand(run, &out), 0) << out;
    EXPECT_NE(out.find(how), std::string::npos) << out;
    EXPECT_NE(out.find("1 page (0 images"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(home.file("out/p001.png")));
    EXPECT_FALSE(std::filesystem::exists(home.file("out/p002.png")));
  }
}

TEST(LayoutCommand, TypesetsOnceThenReadsTheLayoutFileAndDrawsTheSamePages) {
  TempDir home;
  const std::string entity = saveEntity(home);
  // The small page makes the twelve paragraphs spill over several pages, so the comparison below
  // covers more than one picture.
  const std::string run = environment(home) + qorExecutable() + " layout --width 200 --height 160 --scale 2 '" +
                          entity + "' '" + sourceDir() + "/resources/sample/sheet.json' '" + home.file("out") + "'";
  std::string out;
  ASSERT_EQ(runCommand(run, &out), 0) << out;
  EXPECT_NE(out.find("typeset in "), std::string::npos) << out;
  std::smatch match;
  // The pattern wants the plural "pages", so a result of one page fails here already. The first
  // group is the page count that drives both loops, the second the image count.
  ASSERT_TRUE(std::regex_search(out, match, std::regex(R"((\d+) pages \((\d+) images)"))) << out;
  const int pages = std::stoi(match[1]);
  EXPECT_GT(pages, 2);
  EXPECT_EQ(match[2], "1");
  std::vector<std::vector<char>> first;
  for (int page = 1; page <= pages; ++page) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.png", page);
    first.push_back(fileBytes(home.file(std::string("out/") + name)));
    // Catches a page that was reported but not written, since fileBytes gives an empty vector for
    // it.
    EXPECT_GT(first.back().size(), 100u) << name;
  }

  ASSERT_EQ(runCommand(run, &out), 0) << out;
  EXPECT_NE(out.find("read the layout file "), std::string::npos) << out;
  EXPECT_NE(out.find("instead of typesetting"), std::string::npos) << out;
  for (int page = 1; page <= pages; ++page) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.png", page);
    // The pages are compared byte for byte with those of the first run: reading the layout back
    // must not shift a single glyph.
    EXPECT_EQ(fileBytes(home.file(std::string("out/") + name)), first[page - 1]) << name;
  }

  // A damaged layout file is refused and the entity typeset again.
  for (const auto& entry : std::filesystem::directory_iterator(home.file("out")))
    if (entry.path().extension() == ".veltrix-layout") std::filesystem::resize_file(entry.path(), 20);
  // The run still has to exit with 0, because a layout file cut to 20 bytes costs only the time to
  // typeset again. Stderr is joined in so that the complaint about the file is found wherever it
  // is printed.
  ASSERT_EQ(runCommand(run + " 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("is corrupted."), std::string::npos) << out;
  EXPECT_NE(out.find("typeset in "), std::string::npos) << out;
}

TEST(LayoutCommand, RefusesMissingEntitiesSheetsWithoutAFontAndBadSizes) {
  TempDir home;
  const std::string entity = saveEntity(home);
  writeTextFile(home.file("nofont.json"), "{\"styles\": {\"p\": {\"corner_radius\": 2}}}");
  const std::string sheet = sourceDir() + "/resources/sample/sheet.json";
  // Bad files and bad sizes exit with 1, a missing output argument with 2. Each size in the 4096
  // by 8192 row is given with a scale of 4, which makes 16384 by 32768 pixels, beyond the 8192 the
  // message names.
  struct Case {
    std::string arguments;
    int status;
    const char* message;
  } const cases[] = {
      {"'" + home.file("nowhere") + "' '" + sheet + "' out", 1, "cannot open the entity"},
      {"'" + entity + "' '" + home.file("nofont.json") + "' out", 1, "needs a \"font\""},
      {"'" + entity + "' '" + home.file("missing.json") + "' out", 1, "cannot read"},
      {"--width 0 '" + entity + "' '" + sheet + "' out", 1, "--width"},
      {"--scale 1.5 '" + entity + "' '" + sheet + "' out", 1, "--scale"},
      {"--width 4096 --height 8192 --scale 4 '" + entity + "' '" + sheet + "' out", 1, "8192 pixels"},
      {"'" + entity + "' '" + sheet + "'", 2, "usage"},
  };
  for (const Case& c : cases) {
    std::string out;
    // The rows give the output as the relative path "out", so the command runs from the temporary
    // home to keep anything it writes out of the working directory.
    EXPECT_EQ(runCommand("cd '" + home.path() + "' && " + environment(home) + qorExecutable() + " layout " +
                             c.arguments + " 2>&1",
                         &out, true),
              c.status)
        << c.arguments;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.arguments << "\n" << out;
  }
}

}  // namespace
