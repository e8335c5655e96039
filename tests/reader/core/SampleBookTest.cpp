// The sample book in resources/sample/book: made by its committed script, and
// read by the chapter parser without a warning.

#include <gtest/gtest.h>

#include <filesystem>

#include "ChapterFixtures.h"
#include "platform/foundation/Value.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string sampleBook() { return sourceDir() + "/resources/sample/book"; }

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  // directory_iterator promises no order, so the sort below is what lets two listings be compared
  // as vectors. Subfolders would be listed by name but not entered, and a missing directory
  // throws.
  for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(SampleBookTest, TheScriptMakesTheCommittedBytes) {
  TempDir dir;
  // The script gets the book's folder as its argument and leaves composite.zip beside it, which is
  // why the archive is read from the root of the temporary directory.
  ASSERT_EQ(runCommand("/usr/bin/python3 " + sourceDir() + "/resources/sample/make_sample_book.py " + dir.file("book")),
            0);
  std::vector<std::string> names = filesIn(sampleBook());
  // An extra or missing file stops the test here, so the loop below can count on a partner for
  // each name.
  ASSERT_EQ(filesIn(dir.file("book")), names);
  for (const std::string& name : names)
    EXPECT_TRUE(readTextFile(dir.file("book/" + name)) == readTextFile(sampleBook() + "/" + name)) << name;
  EXPECT_TRUE(readTextFile(dir.file("composite.zip")) == readTextFile(sourceDir() + "/resources/sample/composite.zip"));
}

TEST(SampleBookTest, EveryChapterParsesWithoutAWarning) {
  std::vector<std::string> chapters;
  for (const std::string& name : filesIn(sampleBook()))
    if (name != "manifest") chapters.push_back(name);
  ASSERT_GE(chapters.size(), 3u);
  for (const std::string& name : chapters) {
    SCOPED_TRACE(name);
    // Apart from manifest, a file's name is its chapter ID: "1001" becomes 1001. A name that does
    // not start with a number would make stoull throw and fail the test.
    auto chapter = LXChapter::initWithWorksID(1, std::stoull(name));
    chapter->setPackagePath(sampleBook() + "/" + name);
    // Made afresh before each parse, so that a warning is charged to the chapter named in the
    // trace.
    ReaderLogCapture log;
    auto delegate = std::make_shared<TraceDelegate>();
    auto parser = LXReaderQorChapterParser::initWithChapter(chapter);
    parser->setDelegate(delegate);
    EXPECT_TRUE(parser->parse());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
    EXPECT_GT(delegate->lines.size(), 20u);
  }
}

TEST(SampleBookTest, TheBookHoldsWhatTheReaderShows) {
  // One trace of all chapters, so each feature is asked for once wherever it lives.
  std::string trace;
  // Nested footnotes trace as start, start, end, end: the depth runs 1, 2, 1, 0 and the deepest
  // stays 2.
  int footnoteDepth = 0, deepestFootnote = 0;
  for (const char* name : {"1001", "1002", "1003"}) {
    auto chapter = LXChapter::initWithWorksID(1, std::stoull(name));
    chapter->setPackagePath(sampleBook() + "/" + name);
    auto delegate = std::make_shared<TraceDelegate>();
    auto parser = LXReaderQorChapterParser::initWithChapter(chapter);
    parser->setDelegate(delegate);
    ASSERT_TRUE(parser->parse());
    for (const std::string& line : delegate->lines) {
      trace += line + "\n";
      if (line == "start-footnote") deepestFootnote = std::max(deepestFootnote, ++footnoteDepth);
      if (line == "end-footnote") --footnoteDepth;
    }
  }
  // Fragments are plain substrings, and the character after a number closes it: the newline keeps
  // kind=0x1 from matching kind=0x10, and the space keeps type=1 from matching type=10.
  struct Case {
    const char* what;
    const char* fragment;
  } cases[] = {
      {"a headline", "start-block type=1 "},
      {"emphasis", "kind=0x1\n"},
      {"strikethrough", "kind=0x2\n"},
      {"regular script", "kind=0x4\n"},
      {"inline code", "kind=0x8\n"},
      {"formulas", "kind=0x10\n"},
      {"a code block", "start-block type=2 "},
      {"an illustration", "start-block type=3 "},
      {"a container", "ContainerBlockID"},
      {"its caption", "start-image-text summarized"},
      {"its full legend", "start-image-text full"},
      {"Chinese text", "清晨的园子里很安静"},
  };
  for (const Case& c : cases) EXPECT_NE(trace.find(c.fragment), std::string::npos) << c.what;
  EXPECT_EQ(deepestFootnote, 2) << "a footnote inside a footnote";
}
