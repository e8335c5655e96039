/*
 * Runs `qor typeset` as a process on texts the tests write, and judges it by its exit status, its
 * printed counts and the PNG pages it leaves. typeset() writes the style sheet into the test's
 * folder and builds the command line; the tests then read the pages back by name, page-0001.png
 * onwards. Where the position of text matters, the two ink helpers measure the outermost dark
 * columns; elsewhere pages are compared byte by byte or with a golden. Failure cases check the
 * message as well as the status where the cause matters.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>

#include "engine/bitmap/PNG.h"
#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/support/EngineGolden.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"

namespace {

// `launcher` runs the program (taskset, say).
int typeset(const TempDir& home, const std::string& arguments, std::string* out, const std::string& launcher = "") {
  // The sheet is written anew on each call and stays in the home, where the pipe test uses it
  // again for a command it builds itself.
  const std::string sheet = home.file("sheet.json");
  writeTextFile(sheet, "{\"font_file\": \"" + atomTestFontDirectory() + "/QorAtoms-Regular.ttf\", \"size\": 20}");
  // Paths are in single quotes for the shell. `launcher` stands between the variables and the
  // program and must end with a space; `arguments` go in as they are, so callers quote their own
  // paths and may add redirections such as 2>&1.
  return runCommand("APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" + sourceDir() + "/resources/veltrix' " +
                        launcher + qorExecutable() + " typeset --sheet '" + sheet + "' " + arguments,
                    out);
}

TEST(TypesetCommand, WritesOnePictureAPageAndSaysWhatItDid) {
  TempDir home;
  std::string text;
  // The ending CR LF LF leaves an empty line after each paragraph, and the count of 40 shows that
  // empty lines are not paragraphs.
  for (int i = 0; i < 40; ++i) text += "latin words and 中文日本語 in paragraph " + std::to_string(i) + "\r\n\n";
  writeTextFile(home.file("text.txt"), text);
  std::string out;
  ASSERT_EQ(typeset(home, "--width 200 --height 150 --scale 2 '" + home.file("text.txt") + "' '" + home.file("pages") + "'",
                    &out),
            0)
      << out;
  std::smatch match;
  // regex_match has to cover the whole output, so an extra line on standard output fails here.
  // Group 1 is the lines, group 2 the pages.
  ASSERT_TRUE(std::regex_match(out, match, std::regex(R"(40 paragraphs, (\d+) lines, (\d+) pages in [0-9.]+ ms \(layout [0-9.]+ ms, pages [0-9.]+ ms\)\n)")))
      << out;
  const int pages = std::stoi(match[2]);
  EXPECT_GT(pages, 5);
  EXPECT_GE(std::stoi(match[1]), 80) << "each paragraph takes two lines or more";
  for (int page = 1; page <= pages; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.png", page);
    auto picture = veltrix::graphics::read_png(home.file(std::string("pages/") + name).c_str());
    ASSERT_TRUE(picture) << name;
    // A margin of 16 on both sides is added before scaling: 2 * (200 + 32) = 464 pixels wide and 2
    // * (150 + 32) = 364 high.
    EXPECT_EQ(picture->width(), 2u * (200 + 2 * 16));
    EXPECT_EQ(picture->height(), 2u * (150 + 2 * 16));
  }
  EXPECT_FALSE(std::filesystem::exists(home.file("pages/page-0000.png")));
}

// However many jobs draw the pages (as many as the building keeps fed, or one
// on one processor), each page is written once, whole, in its place; a text
// longer than the window laid out at a time is its pages one after another.
TEST(TypesetCommand, ThePagesAreTheSameHoweverManyJobsDrawThem) {
  // The line count must match exactly, 300 * 4 = 1200 for the short text and 1500 * 2 = 3000 for
  // the long one; `least_pages` is a bound to be exceeded.
  struct Case {
    const char* what;
    int paragraphs;
    const char* size;
    int lines_a_paragraph;
    int least_pages;
  } cases[] = {
      {"a short text", 300, "--width 200 --height 150", 4, 60},
      {"a text of two windows", 1500, "--width 400 --height 600", 2, 90},
  };
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // The first processor this process may run on is looked for, since processor 0 may be outside
  // the allowed set and taskset would then fail.
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  for (const Case& c : cases) {
    TempDir home;
    std::string text;
    for (int i = 0; i < c.paragraphs; ++i) {
      text += "paragraph " + std::to_string(i) + " of words that fill a line or two, and a few more words to carry it\n";
    }
    writeTextFile(home.file("text.txt"), text);
    std::string many, one;
    const std::string options = std::string(c.size) + " '" + home.file("text.txt") + "' ";
    ASSERT_EQ(typeset(home, options + "'" + home.file("many") + "'", &many), 0) << many;
    ASSERT_EQ(typeset(home, options + "'" + home.file("one") + "'", &one, "taskset -c " + std::to_string(first) + " "),
              0)
        << one;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(many, match, std::regex(R"((\d+) paragraphs, (\d+) lines, (\d+) pages in)"))) << many;
    EXPECT_EQ(std::stoi(match[1]), c.paragraphs) << c.what;
    EXPECT_EQ(std::stoi(match[2]), c.lines_a_paragraph * c.paragraphs) << c.what << ": every line drawn once";
    const int pages = std::stoi(match[3]);
    EXPECT_GT(pages, c.least_pages) << c.what << ": enough pages for several jobs";
    for (int page = 1; page <= pages; ++page) {
      char name[32];
      std::snprintf(name, sizeof name, "page-%04d.png", page);
      EXPECT_EQ(readTextFile(home.file(std::string("many/") + name)), readTextFile(home.file(std::string("one/") + name)))
          << c.what << ": " << name;
    }
    // The pages compared above are 1 to `pages`; the count shows that the folders hold nothing
    // besides them, such as a leftover or a surplus page.
    EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(home.file("many")), {})), size_t(pages));
    EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(home.file("one")), {})), size_t(pages));
  }
}

// A file's paragraphs are read again a window at a time as they are laid
// out, a pipe's held whole: both make the same pages, with lines longer than
// a read (64 KiB) and lines that end in CR LF.
TEST(TypesetCommand, AFileAndAPipeOfTheSameTextMakeTheSamePages) {
  TempDir home;
  std::string text;
  for (int i = 0; i < 1500; ++i) {
    text += "paragraph " + std::to_string(i) + " of words that fill a line or two" + (i % 3 ? "\n" : "\r\n");
    // One extra paragraph comes after number 700, which makes 1501; the empty line that follows it
    // is not counted.
    if (i == 700) {
      for (int word = 0; word < 12000; ++word) text += "long ";
      text += "end\n\n";
    }
  }
  writeTextFile(home.file("text.txt"), text);
  std::string file, pipe;
  const std::string size = "--width 400 --height 600 ";
  ASSERT_EQ(typeset(home, size + "'" + home.file("text.txt") + "' '" + home.file("file") + "'", &file), 0) << file;
  // typeset() cannot put a pipe in front of the command, so it is spelled out here. It relies on
  // sheet.json, which the call above has written.
  ASSERT_EQ(runCommand("cat '" + home.file("text.txt") + "' | APP_HOME='" + home.path() + "' VELTRIX_RESOURCE_PATH='" +
                           sourceDir() + "/resources/veltrix' " + qorExecutable() + " typeset --sheet '" +
                           home.file("sheet.json") + "' " + size + "/dev/stdin '" + home.file("pipe") + "'",
                       &pipe),
            0)
      << pipe;
  const std::regex counts(R"((\d+) paragraphs, (\d+) lines, (\d+) pages in)");
  std::smatch from_file, from_pipe;
  ASSERT_TRUE(std::regex_search(file, from_file, counts)) << file;
  ASSERT_TRUE(std::regex_search(pipe, from_pipe, counts)) << pipe;
  EXPECT_EQ(from_file[1], "1501");
  // The pattern stops at `in`, before the timings, so the matched text can be equal between two
  // runs.
  EXPECT_EQ(from_file.str(0), from_pipe.str(0));
  const int pages = std::stoi(from_file[3]);
  EXPECT_GT(pages, 60) << "the long paragraph takes pages of its own";
  for (int page = 1; page <= pages; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.png", page);
    EXPECT_EQ(readTextFile(home.file(std::string("file/") + name)), readTextFile(home.file(std::string("pipe/") + name)))
        << name;
  }
}

// Text whose paragraphs set nothing (blanks, a lone form feed) is one blank page.
TEST(TypesetCommand, TextThatSetsNothingIsOneBlankPage) {
  for (const char* text : {"   \n", "\f\n"}) {
    TempDir home;
    writeTextFile(home.file("text.txt"), text);
    std::string out;
    ASSERT_EQ(typeset(home, "'" + home.file("text.txt") + "' '" + home.file("pages") + "'", &out), 0) << out;
    EXPECT_NE(out.find("1 paragraph, 0 lines, 1 page in "), std::string::npos) << out;
    auto picture = veltrix::graphics::read_png(home.file("pages/page-0001.png").c_str());
    ASSERT_TRUE(picture);
    const auto* bytes = static_cast<const uint8_t*>(picture->data());
    // The rows are measured by their stride, so padding bytes, if there are any, have to match
    // too. Equality with the first byte shows one flat value without fixing which.
    const size_t size = picture->height() * picture->bytes_per_row();
    EXPECT_TRUE(std::all_of(bytes, bytes + size, [&](uint8_t b) { return b == bytes[0]; })) << "blank";
    EXPECT_FALSE(std::filesystem::exists(home.file("pages/page-0002.png")));
  }
}

TEST(TypesetCommand, LatexSetsDelimitedFormulasInThePages) {
  TempDir home;
  writeTextFile(home.file("text.txt"), "Roots \\(\\sqrt{a+b}\\) and sums \\(\\sum_{i=1}^{n} i\\) in prose.\n");
  // The flag is also part of the folder name, giving `pages` and `pages--latex`, so the second run
  // does not overwrite the pages of the first.
  auto lines = [&](const std::string& flag) {
    std::string out;
    EXPECT_EQ(typeset(home, flag + " --width 200 --height 150 --scale 2 '" + home.file("text.txt") + "' '" +
                                home.file("pages" + flag) + "'",
                      &out),
              0)
        << out;
    std::smatch match;
    EXPECT_TRUE(std::regex_search(out, match, std::regex(R"(1 paragraph, (\d+) lines?, 1 page)"))) << out;
    return match.empty() ? 0 : std::stoi(match[1]);
  };
  // As text the formulas' sources take a line more than the formulas they stand for.
  const int plain = lines(""), set = lines("--latex");
  EXPECT_EQ(plain, 3);
  EXPECT_EQ(set, 2);
  auto first = veltrix::graphics::read_png(home.file("pages/page-0001.png").c_str());
  auto second = veltrix::graphics::read_png(home.file("pages--latex/page-0001.png").c_str());
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->height(), second->height());
  // A difference in the pixels shows that the flag changed the picture and not just the printed
  // line count.
  EXPECT_NE(std::memcmp(first->data(), second->data(), first->bytes_per_row() * first->height()), 0);
}

// The rightmost column of a picture that holds ink (a dark pixel), -1 when none.
int rightmostInk(veltrix::graphics::Bitmap& picture) {
  const auto* bytes = static_cast<const uint8_t*>(picture.data());
  int right = -1;
  for (uint64_t y = 0; y < picture.height(); ++y) {
    for (uint64_t x = 0; x < picture.width(); ++x) {
      // A pixel takes four bytes and its second one is tested: below 128 counts as dark. Rows are
      // found by stride, since they may be longer than 4 * width.
      if (bytes[y * picture.bytes_per_row() + 4 * x + 1] < 128) right = std::max(right, int(x));
    }
  }
  return right;
}

// The golden was drawn by this command and looked at: one left-aligned line
// of bars, "so-called", a space, the quoted word, a space, "or not". A quote
// that may not start a line keeps the space before it.
TEST(TypesetCommand, TheSpaceBeforeAQuoteIsDrawnLikeTheGolden) {
  TempDir home;
  writeTextFile(home.file("spaced.txt"), "so-called \"undump\" or not\n");
  writeTextFile(home.file("joined.txt"), "so-called\"undump\" or not\n");
  for (const char* name : {"spaced", "joined"}) {
    std::string out;
    ASSERT_EQ(typeset(home, std::string("--width 300 --height 40 --align left '") + home.file(name + std::string(".txt")) +
                                "' '" + home.file(name) + "'",
                      &out),
              0)
        << out;
    EXPECT_NE(out.find("1 paragraph, 1 line, 1 page"), std::string::npos) << out;
  }
  auto spaced = veltrix::graphics::read_png(home.file("spaced/page-0001.png").c_str());
  auto joined = veltrix::graphics::read_png(home.file("joined/page-0001.png").c_str());
  ASSERT_TRUE(spaced && joined);
  // Both lines start at the left edge and differ by one space, so the distance between their right
  // ends is the width drawn for that space.
  EXPECT_EQ(rightmostInk(*spaced) - rightmostInk(*joined), 4) << "a space of 4 px before the quote";
  expectLikeGolden(*spaced, sourceDir() + "/tests/fixtures/typesetter/typeset-space-before-quote.png");
}

// The leftmost column of a picture that holds ink, -1 when none.
int leftmostInk(veltrix::graphics::Bitmap& picture) {
  const auto* bytes = static_cast<const uint8_t*>(picture.data());
  int left = -1;
  for (uint64_t y = 0; y < picture.height(); ++y) {
    for (uint64_t x = 0; x < picture.width(); ++x) {
      // The scan goes row by row, so a later row may have ink further left; `left < 0` lets the
      // first dark pixel in.
      if (bytes[y * picture.bytes_per_row() + 4 * x + 1] < 128 && (left < 0 || int(x) < left)) left = int(x);
    }
  }
  return left;
}

// Dialogue in every alignment: a line may end at the space before an
// opening quote, and no line reaches past the right edge of the 240-px text area.
TEST(TypesetCommand, DialogueStaysInsideTheTextArea) {
  TempDir home;
  writeTextFile(home.file("dialogue.txt"),
                "She said \"Extraordinary\" twice, and he answered 'Unbelievable' at once, then "
                "\u201cRemarkable\u201d, and they agreed: \"Wonderful,\" said she, \"is the word\" after all; "
                "\"Marvellous\" and 'Astonishing' came next, and \"Unforgettable\" last of all.\n");
  for (const char* align : {"left", "right", "center", "justify"}) {
    std::string out;
    const std::string pages = home.file(std::string("pages-") + align);
    ASSERT_EQ(typeset(home, std::string("--width 240 --height 400 --scale 1 --align ") + align + " '" +
                                home.file("dialogue.txt") + "' '" + pages + "'",
                      &out),
              0)
        << out;
    EXPECT_EQ(out.find("do not fit"), std::string::npos) << out;
    auto picture = veltrix::graphics::read_png((pages + "/page-0001.png").c_str());
    ASSERT_TRUE(picture) << align;
    // 240 + 2 * 16 = 272 pixels at scale 1, with the text area in columns 16 to 255.
    ASSERT_EQ(picture->width(), 240u + 2 * 16);
    EXPECT_LT(rightmostInk(*picture), 16 + 240) << align;
    // A blank page fails here: the helper returns -1 for it, which would pass the check on the
    // right edge.
    EXPECT_GE(leftmostInk(*picture), 16) << align;
  }
}

TEST(TypesetCommand, RefusesBadOptionsAndEmptyOrBrokenText) {
  TempDir home;
  writeTextFile(home.file("empty.txt"), "\n\n");
  // The bytes FF and FE cannot occur in UTF-8, and they stand on the second line, which the
  // message must name.
  writeTextFile(home.file("bad.txt"), "fine\n\xff\xfe\n");
  writeTextFile(home.file("ok.txt"), "ab cd\n");
  std::string out;
  // Standard error is joined to the captured output where the message is checked, and thrown away
  // where the status is enough.
  EXPECT_EQ(typeset(home, "'" + home.file("empty.txt") + "' '" + home.file("o") + "' 2>&1", &out), 1);
  EXPECT_NE(out.find("no paragraph"), std::string::npos) << out;
  EXPECT_EQ(typeset(home, "'" + home.file("bad.txt") + "' '" + home.file("o") + "' 2>&1", &out), 1);
  EXPECT_NE(out.find("line 2 is not UTF-8"), std::string::npos) << out;
  EXPECT_EQ(typeset(home, "'" + home.file("missing.txt") + "' '" + home.file("o") + "' 2>/dev/null", &out), 1);
  EXPECT_EQ(typeset(home, "--width 0 '" + home.file("ok.txt") + "' '" + home.file("o") + "' 2>/dev/null", &out), 1);
  EXPECT_EQ(typeset(home, "--scale 9 '" + home.file("ok.txt") + "' '" + home.file("o") + "' 2>/dev/null", &out), 1);
  // With the margins this asks for (4096 + 2 * 16) * 4 = 16512 pixels across.
  EXPECT_EQ(typeset(home, "--width 4096 --scale 4 '" + home.file("ok.txt") + "' '" + home.file("o") + "' 2>/dev/null",
                    &out),
            1);
  // Status 2 answers an unknown alignment and a missing output folder; the numbers out of range
  // above gave 1, like a text that cannot be used.
  EXPECT_EQ(typeset(home, "--align middle '" + home.file("ok.txt") + "' '" + home.file("o") + "' 2>/dev/null", &out), 2);
  EXPECT_EQ(typeset(home, "'" + home.file("ok.txt") + "' 2>/dev/null", &out), 2);
}

// A folder not made or a page not written names its cause: a file where the
// folder should be, a full disk, a read-only one (where a small one can be mounted).
TEST(TypesetCommand, WhatCannotBeWrittenSaysWhy) {
  TempDir home;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "a paragraph of a few words, number " + std::to_string(i) + "\n";
  writeTextFile(home.file("text.txt"), text);
  writeTextFile(home.file("file"), "not a folder");
  std::string out;
  EXPECT_EQ(typeset(home, "'" + home.file("text.txt") + "' '" + home.file("file") + "' 2>&1", &out), 1);
  EXPECT_NE(out.find("qor typeset: cannot write " + home.file("file") + ": "), std::string::npos) << out;

  SmallFileSystem disk("64k");
  // The check with a file in the folder's place comes before this, so it runs even where nothing
  // can be mounted.
  if (!disk.mounted()) GTEST_SKIP() << "no small file system to fill: needs root";
  EXPECT_EQ(typeset(home, "'" + home.file("text.txt") + "' '" + disk.path() + "' 2>&1", &out), 1);
  EXPECT_TRUE(std::regex_search(out, std::regex("cannot write " + disk.path() + "/page-\\d{4}\\.png: the disk is full\n")))
      << out;
  // Pages finished before the disk filled may stay, but what is there has to decode as a PNG; a
  // partial last page fails here.
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    EXPECT_TRUE(veltrix::graphics::read_png(entry.path().c_str())) << entry.path() << " is left half written";
  }
  // remove_all accepts a path that does not exist; afterwards the next run has to make the folder,
  // and on a read-only disk it cannot.
  std::filesystem::remove_all(disk.path() + "/pages");
  ASSERT_TRUE(disk.setReadOnly(true));
  EXPECT_EQ(typeset(home, "'" + home.file("text.txt") + "' '" + disk.path() + "/pages' 2>&1", &out), 1);
  EXPECT_NE(out.find("cannot write " + disk.path() + "/pages: the storage cannot be written\n"), std::string::npos)
      << out;
  // The pages of the run before cannot be taken away.
  EXPECT_EQ(typeset(home, "'" + home.file("text.txt") + "' '" + disk.path() + "' 2>&1", &out), 1);
  EXPECT_NE(out.find("cannot write " + disk.path() + ": the storage cannot be written\n"), std::string::npos) << out;
  disk.setReadOnly(false);
}

}  // namespace
