// What the reader copies for a passage: one sentence as it is, more as an
// excerpt block cut at 300 user-perceived characters, and nothing without a
// display string.
#include "reader/screen/LXReaderPassageCopy.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIViewController.h"
#include "tests/reader/core/ChapterFixtures.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

const std::string kURL = "https://store.example/works/1/";

// The text inside the block's quotation marks.
std::string quoted(const std::string& block) {
  // The quotation mark takes several bytes in UTF-8, so its size is added to get past it. The
  // closing mark is looked for together with the line break after it, so a quotation mark inside
  // the passage does not end the text early.
  const size_t open = block.find("“") + std::string("“").size();
  return block.substr(open, block.find("”\n") - open);
}

std::string repeated(const std::string& unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(LXReaderPassageCopyTextTest, OneSentenceAsItIsMoreAsTheExcerptBlock) {
  // A single sentence comes back without author, title or address, although all of them are passed
  // in.
  EXPECT_EQ(LXReaderPassageCopyText("It was late.", "A. N. Writer", "The Harbour", kURL), "It was late.");
  const std::string block =
      LXReaderPassageCopyText("It was late. The harbour lights were on.", "A. N. Writer", "The Harbour", kURL);
  EXPECT_EQ(block, readTextFile(fixturePath("reader/screen/excerpt-block.txt")));
  // No author: its places stay empty.
  EXPECT_NE(LXReaderPassageCopyText("One. Two.", std::nullopt, "T", kURL).find("Excerpt From:  — “T”"),
            std::string::npos);
}

TEST(LXReaderPassageCopyTextTest, CutPastThreeHundredUserPerceivedCharacters) {
  // Two sentences, "Ab. " and the rest: 300 characters in all, one of them a
  // family emoji of five code points.
  const std::string family = "👩‍👩‍👧";
  // "Ab. C" is 5 characters, the family 1, the x's 293 and the full stop 1: 300. Counting code
  // points would give 304 and cut a passage that should stay whole.
  const std::string whole = "Ab. C" + family + repeated("x", 293) + ".";
  const std::string kept = LXReaderPassageCopyText(whole, "W", "T", kURL);
  EXPECT_EQ(quoted(kept), whole);

  const std::string longer = whole + "y";  // 301
  const std::string cut = quoted(LXReaderPassageCopyText(longer, "W", "T", kURL));
  // One character over the limit leaves 5 + 1 + 293 = 299 characters and then the mark, so the
  // full stop goes as well as the y.
  EXPECT_EQ(cut, "Ab. C" + family + repeated("x", 293) + "[…]");

  // A megabyte of sentences is cut as fast as a page.
  const std::string huge = repeated("Sentence. ", 100'000);
  const std::string hugeCut = quoted(LXReaderPassageCopyText(huge, "W", "T", kURL));
  // The text is plain ASCII, so bytes and characters agree: 29 units of ten and then "Sentence."
  // without its space make 299.
  EXPECT_EQ(hugeCut, huge.substr(0, 299) + "[…]");
}

class LXReaderCopyPassageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  void TearDown() override {
    // The progress display and the alerts are reached through static functions and so are not tied
    // to one fixture. Going forward in steps, with the queue drained after each, lets work
    // scheduled in one step come due in a later one before the next test starts.
    LXSimpleProgressHUD::dismiss();
    for (double step : {0.5, 1.5, 0.5, 0.01}) {
      clock.advance(step);
      pumpMainUntilIdle();
    }
  }
  // Takes the last alert in the list; with none showing, the empty title makes the comparison fail
  // cleanly.
  std::string barTitle() {
    auto bars = LXReaderOneShotAlertController::oneShotAlertControllers();
    return bars.empty() ? "" : bars.back()->title();
  }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  ListPublication publication;
};

TEST_F(LXReaderCopyPassageTest, CopiesUTF8TextAndSaysSo) {
  ASSERT_TRUE(LXReaderCopyPassage("It was late. Lights were on.", publication, ZKThemeStyleLight));
  const std::string copied = UIPasteboard::generalPasteboard()->string();
  EXPECT_EQ(quoted(copied), "It was late. Lights were on.");
  // The fixture publication gives no author, hence the two spaces before the dash.
  EXPECT_NE(copied.find("Excerpt From:  — “The Sample”"), std::string::npos);
  EXPECT_EQ(barTitle(), "Copy succeeded");
}

TEST_F(LXReaderCopyPassageTest, NoDisplayStringLeavesThePasteboard) {
  UIPasteboard::generalPasteboard()->setString("before");
  // Read after "before" has been stored, so that write is not counted. The count would also reveal
  // a rewrite with the same text, which comparing strings cannot.
  const int64_t changes = UIPasteboard::generalPasteboard()->changeCount();
  EXPECT_FALSE(LXReaderCopyPassage(std::nullopt, publication, ZKThemeStyleDark));
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "before");
  EXPECT_EQ(UIPasteboard::generalPasteboard()->changeCount(), changes);
  EXPECT_EQ(barTitle(), "Could not copy");
}

}  // namespace
