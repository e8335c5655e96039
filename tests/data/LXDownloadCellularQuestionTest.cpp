/*
 * Checks when a download needs the cellular question, what the question says in two languages, and
 * that its handler gets a single answer even if nobody replies.
 */
#include "data/LXDownloadCellularQuestion.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedMainBundleLanguage.h"

namespace {

TEST(LXDownloadCellularQuestion, OnlyCellularDownloadsOfAMebibyteOrMoreAsk) {
  struct Case {
    uint64_t size;
    uint64_t status;
    // Status 3 is the only one that asks, and 1048576 bytes is the first size that does.
    // UINT64_MAX would fail if the size were narrowed to a signed type.
    bool asks;
  } cases[] = {
      {921600, 3, false},  {1048575, 3, false}, {1048576, 3, true},  {2097152, 3, true},
      {2097152, 2, false}, {2097152, 1, false}, {2097152, 0, false}, {UINT64_MAX, 3, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LXDownloadCellularQuestion::isNeededForSize(c.size, c.status), c.asks) << c.size << " " << c.status;
}

TEST(LXDownloadCellularQuestion, TextsInEnglishAndChineseNameTheSizeInTheFileStyle) {
  struct Case {
    const char* lang;
    const char* title;
    const char* cancel;
    const char* confirm;
  } cases[] = {
      {"en_US.UTF-8", "Download over cellular?", "Cancel", "Download"},
      {"zh_CN.UTF-8", "\u4f7f\u7528\u79fb\u52a8\u7f51\u7edc\u4e0b\u8f7d\uff1f", "\u53d6\u6d88", "\u4e0b\u8f7d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    // Set before the question is built and kept until its texts are read.
    ScopedMainBundleLanguage language(c.lang);
    LXDownloadCellularQuestion question(2097152, nullptr);
    EXPECT_EQ(question.title(), c.title);
    EXPECT_EQ(question.cancelButtonTitle(), c.cancel);
    EXPECT_EQ(question.confirmButtonTitle(), c.confirm);
    // The size is in decimal units: 2097152 / 1000000 rounds to 2.1, where binary units would give
    // 2.0.
    EXPECT_NE(question.message().find("2.1 MB"), std::string::npos) << question.message();
    EXPECT_EQ(question.message().find("%@"), std::string::npos);
  }
}

TEST(LXDownloadCellularQuestion, TheHandlerHearsExactlyOneAnswer) {
  std::vector<bool> answers;
  {
    auto question = std::make_shared<LXDownloadCellularQuestion>(5u << 20, [&](bool yes) { answers.push_back(yes); });
    question->answer(true);
    // The second answer must be ignored, and so must the destructor at the end of this block, or
    // the list would gain an extra false.
    question->answer(false);
    EXPECT_TRUE(question->isAnswered());
  }
  // Nobody answered: the download is declined rather than left waiting.
  { LXDownloadCellularQuestion unanswered(5u << 20, [&](bool yes) { answers.push_back(yes); }); }
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

}  // namespace
