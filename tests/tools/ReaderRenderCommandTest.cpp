#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "tests/support/EngineGolden.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct RenderRun {
  int status = -1;
  std::string out;
  std::set<std::string> expectedPictures;  // from the progress lines
  uint64_t builtChapters = 0;
  uint64_t keptChapters = 0;
};

RenderRun renderSample(const std::string& out, const std::string& options = "") {
  RenderRun run;
  run.status = runCommand(qorExecutable() + " render " + options + " " + sourceDir() + "/resources/sample/book " + out +
                              " 2>/dev/null",
                          &run.out);
  static const std::regex line(R"(chapter (\d\d): (\d+) pages?, cache (built|kept))");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it) {
    const int pages = std::stoi((*it)[2]);
    for (int p = 1; p <= pages; ++p) {
      char name[32];
      std::snprintf(name, sizeof name, "c%s-p%03d.png", (*it)[1].str().c_str(), p);
      run.expectedPictures.insert(name);
    }
    ((*it)[3] == "built" ? run.builtChapters : run.keptChapters)++;
  }
  return run;
}

// The sample book in DIR/book with its second chapter's package made of CONTENT;
// "" when the package could not be made.
std::string sampleWithSecondChapter(const TempDir& dir, const std::string& content) {
  const std::string book = dir.file("book");
  fs::create_directories(book);
  for (const char* name : {"manifest", "1001", "1003"})
    fs::copy_file(sourceDir() + "/resources/sample/book/" + name, book + "/" + name);
  writeTextFile(dir.file("content"), content);
  if (runCommand("cd " + dir.path() + " && zip -q 1002.zip content && mv 1002.zip " + book + "/1002") != 0) return "";
  return book;
}

std::set<std::string> fileNamesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

// Every page of the sample is drawn on an empty app home; a second run finds
// every cache valid and builds none, and draws the same pages.
TEST(ReaderRenderCommand, RendersEveryPageOfTheSampleAndBuildsNoCacheTheSecondTime) {
  ScopedAppHome home;
  TempDir dir;
  RenderRun first = renderSample(dir.file("first"));
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("chapter 00: placeholder\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("chapter 04: placeholder\n"), std::string::npos) << first.out;
  EXPECT_EQ(first.builtChapters, 3u) << first.out;
  EXPECT_EQ(first.keptChapters, 0u);
  EXPECT_GE(first.expectedPictures.size(), 3u);
  EXPECT_EQ(fileNamesIn(dir.file("first")), first.expectedPictures);
  EXPECT_TRUE(std::regex_search(first.out, std::regex(R"(5 chapters, \d+ pages, [0-9.]+ seconds\n)"))) << first.out;

  RenderRun second = renderSample(dir.file("second"));
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(second.builtChapters, 0u) << second.out;
  EXPECT_EQ(second.keptChapters, 3u);
  EXPECT_EQ(second.expectedPictures, first.expectedPictures);
  EXPECT_EQ(fileNamesIn(dir.file("second")), first.expectedPictures);
}

// Two renders of one book on one home at once: one builds each chapter's
// cache, the other waits for it and reads what it built.
// Every first opening of a size finds no layout cache: the reader says so at
// debug level, which a command, like the app, keeps off the terminal.
TEST(ReaderRenderCommand, AFirstRenderPrintsNothingBelowWarningLevel) {
  ScopedAppHome home;
  TempDir dir;
  std::string out;
  ASSERT_EQ(runCommand(qorExecutable() + " render " + sourceDir() + "/resources/sample/book " + dir.file("pages") +
                           " 2>&1",
                       &out),
            0)
      << out;
  EXPECT_NE(out.find("cache built"), std::string::npos) << out;
  for (const char* level : {"<Notice>:", "<Info>:", "<Debug>:"})
    EXPECT_EQ(out.find(level), std::string::npos) << level << "\n" << out;
}

TEST(ReaderRenderCommand, TwoRendersAtOnceOnOneHomeBothSucceedWithTheSamePages) {
  ScopedAppHome home;
  TempDir dir;
  const std::string book = sourceDir() + "/resources/sample/book";
  auto render = [&](const std::string& name) {
    return "(" + qorExecutable() + " render " + book + " " + dir.file(name) + " > " + dir.file(name + ".out") +
           " 2>/dev/null; echo $? > " + dir.file(name + ".status") + ")";
  };
  ASSERT_EQ(runCommand(render("a") + " & " + render("b") + "; wait"), 0);
  for (const char* name : {"a", "b"}) {
    const std::string out = readTextFile(dir.file(std::string(name) + ".out"));
    EXPECT_EQ(readTextFile(dir.file(std::string(name) + ".status")), "0\n") << out;
    EXPECT_EQ(out.find("malformed"), std::string::npos) << out;
  }
  const std::set<std::string> pictures = fileNamesIn(dir.file("a"));
  EXPECT_GE(pictures.size(), 3u);
  EXPECT_EQ(fileNamesIn(dir.file("b")), pictures);
  for (const std::string& picture : pictures)
    EXPECT_TRUE(readTextFile(dir.file("a/" + picture)) == readTextFile(dir.file("b/" + picture))) << picture;
}

// The golden was drawn by this command and looked at: the formula chapter's
// headline, inline formulas and the centred displayed sum.
TEST(ReaderRenderCommand, DrawsTheFormulaChapterLikeTheGolden) {
  ScopedAppHome home;
  TempDir dir;
  RenderRun run = renderSample(dir.file("out"), "--size medium --theme light");
  ASSERT_EQ(run.status, 0) << run.out;
  auto drawn = veltrix::graphics::read_png(dir.file("out/c03-p001.png").c_str());
  ASSERT_TRUE(drawn);
  expectLikeGolden(*drawn, sourceDir() + "/tests/fixtures/reader/formula-chapter-medium-light.png");
}

TEST(ReaderRenderCommand, RefusesBadArgumentsAndReportsAMalformedChapter) {
  ScopedAppHome home;
  TempDir dir;
  int status = 0;
  runQor("render " + dir.path(), &status);
  EXPECT_EQ(status, 2);
  runQor("render --size huge " + sourceDir() + "/resources/sample/book " + dir.file("o"), &status);
  EXPECT_EQ(status, 1);
  runQor("render --theme sepia " + sourceDir() + "/resources/sample/book " + dir.file("o"), &status);
  EXPECT_EQ(status, 1);
  runQor("render " + dir.file("nobook") + " " + dir.file("o"), &status);
  EXPECT_EQ(status, 1);

  // A book whose second package is no zip: the others are drawn, the command fails.
  const std::string book = dir.file("book");
  fs::create_directories(book);
  fs::copy_file(sourceDir() + "/resources/sample/book/manifest", book + "/manifest");
  fs::copy_file(sourceDir() + "/resources/sample/book/1001", book + "/1001");
  writeTextFile(book + "/1002", "not a zip");
  fs::copy_file(sourceDir() + "/resources/sample/book/1003", book + "/1003");
  std::string out;
  status = runCommand(qorExecutable() + " render " + book + " " + dir.file("bad") + " 2>/dev/null", &out);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("chapter 02: malformed\n"), std::string::npos) << out;
  EXPECT_NE(out.find("chapter 03: 2 pages"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir.file("bad/c01-p001.png")));
  // The book itself was only read.
  EXPECT_EQ(fileNamesIn(book), (std::set<std::string>{"1001", "1002", "1003", "manifest"}));
}

// A chapter that sets nothing (one empty paragraph) has one blank page: it is
// counted, drawn in the theme's background alone, and kept the second time.
TEST(ReaderRenderCommand, AChapterThatSetsNothingIsOneBlankPage) {
  ScopedAppHome home;
  TempDir dir;
  const std::string book = sampleWithSecondChapter(dir, R"([{"type": "paragraph", "id": 200, "data": {"text": ""}}])");
  ASSERT_FALSE(book.empty());

  for (const char* round : {"built", "kept"}) {
    const std::string out = dir.file(std::string("out-") + round);
    std::string printed;
    ASSERT_EQ(runCommand(qorExecutable() + " render " + book + " " + out + " 2>/dev/null", &printed), 0) << printed;
    EXPECT_NE(printed.find(std::string("chapter 02: 1 page, cache ") + round + "\n"), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(out + "/c02-p002.png"));
    auto blank = veltrix::graphics::read_png((out + "/c02-p001.png").c_str());
    ASSERT_TRUE(blank);
    const auto* bytes = static_cast<const uint8_t*>(blank->data());
    const size_t pixel = veltrix::graphics::bytes_per_pixel(blank->format());
    size_t differing = 0;
    for (size_t y = 0; y < blank->height(); ++y)
      for (size_t x = 0; x < blank->width(); ++x)
        differing += !std::equal(bytes, bytes + pixel, bytes + y * blank->bytes_per_row() + x * pixel);
    EXPECT_EQ(differing, 0u) << "the blank page shows only its background";
    // Its neighbours are drawn as before.
    EXPECT_TRUE(fs::exists(out + "/c01-p001.png"));
    EXPECT_TRUE(fs::exists(out + "/c03-p001.png"));
  }
}

// A paragraph past the layout file's 16-bit offsets reads from a layout held in
// memory: each run says the layout was not stored, draws every page, and
// succeeds, as the chapter is fine, only too long to keep.
TEST(ReaderRenderCommand, ALayoutTooLongForTheLayoutFileIsNotCalledKept) {
  ScopedAppHome home;
  TempDir dir;
  std::string text;
  while (text.size() < 70000) text += "the harbour boats came in before light ";
  const std::string book =
      sampleWithSecondChapter(dir, R"([{"type": "paragraph", "id": 200, "data": {"text": ")" + text + R"("}}])");
  ASSERT_FALSE(book.empty());

  for (const char* round : {"first", "second"}) {
    const std::string out = dir.file(std::string("out-") + round);
    std::string printed;
    ASSERT_EQ(runCommand(qorExecutable() + " render " + book + " " + out + " 2>/dev/null", &printed), 0) << printed;
    static const std::regex line(R"(chapter 02: (\d+) pages, cache built, layout too long to store\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(printed, match, line)) << round << "\n" << printed;
    const int pages = std::stoi(match[1]);
    EXPECT_GT(pages, 10);
    char last[32];
    std::snprintf(last, sizeof last, "/c02-p%03d.png", pages);
    EXPECT_TRUE(fs::exists(out + last)) << last;
    // The chapters that fit are kept the second time.
    if (std::string(round) == "second") {
      EXPECT_NE(printed.find("chapter 01: 4 pages, cache kept"), std::string::npos) << printed;
    }
  }
}
