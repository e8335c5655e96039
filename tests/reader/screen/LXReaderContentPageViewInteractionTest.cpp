// Taps and selection gestures on a content page: what is claimed and which
// delegate method hears of it.
#include <gtest/gtest.h>

#include "ReaderPageFixtures.h"
#include "platform/dispatch/PumpMain.h"
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"
#include "reader/core/context/LXReaderRenderingIntent.h"

namespace {

// All bits set. Serves as the block id before a hit test has filled one in, and as the value a
// reported footnote id must differ from.
constexpr uint64_t kNotFound = ~uint64_t{0};

// Writes one line per call it hears.
struct TapLog : LXReaderContentPageViewDelegate {
  std::vector<std::string> calls;
  // The answer given to can-handle. The question is logged as well, so a test can see whether the
  // view asked at all.
  bool claims = false;
  // Whether a continue reports a changed selection; begin and end report one in every case.
  bool continueChanges = true;
  uint64_t footnoteID = 0, blockID = 0, paragraph = 0;
  bool isEmail = false;
  NSRange linkRange{NSNotFound, 0};
  // Returned both as the page's annotations and as the highlighted ones, so a note placed here
  // counts as highlighted.
  std::vector<Ref<LXReaderAnnotation>> highlighted;
  Ref<VXTextSelectionMnemonicInfo> highlight;

  void readerContentPageViewDidTapAnnotation(LXReaderContentPageView&, const Ref<LXReaderAnnotation>&, CGPoint) override {
    calls.push_back("annotation");
  }
  bool readerContentPageViewCanHandleTapAtPoint(LXReaderContentPageView&, CGPoint) override {
    calls.push_back("can-handle");
    return claims;
  }
  void readerContentPageViewHandleTapAtPoint(LXReaderContentPageView&, CGPoint) override { calls.push_back("handle"); }
  void readerContentPageViewDidTapFootnoteAtPoint(LXReaderContentPageView&, CGPoint, uint64_t id, CGRect, uint64_t,
                                                  uint64_t) override {
    calls.push_back("footnote");
    footnoteID = id;
  }
  void readerContentPageViewDidTapExpandableImageAtPoint(LXReaderContentPageView&, CGPoint, uint64_t id, CGRect,
                                                         uint64_t, uint64_t) override {
    calls.push_back("image");
    blockID = id;
  }
  void readerContentPageViewDidTapLinkAtPoint(LXReaderContentPageView&, CGPoint, bool email, NSRange range,
                                              uint64_t paragraphIndex, uint64_t, uint64_t) override {
    calls.push_back("link");
    isEmail = email;
    linkRange = range;
    paragraph = paragraphIndex;
  }
  bool readerContentPageViewDidBeginContentSelectionAtPoint(LXReaderContentPageView&, CGPoint) override {
    calls.push_back("begin");
    return true;
  }
  bool readerContentPageViewDidContinueContentSelectionAtPoint(LXReaderContentPageView&, CGPoint) override {
    calls.push_back("continue");
    return continueChanges;
  }
  bool readerContentPageViewDidEndContentSelectionAtPoint(LXReaderContentPageView&, CGPoint) override {
    calls.push_back("end");
    return true;
  }
  void readerContentPageViewDidCancelContentSelectionAtPoint(LXReaderContentPageView&) override {
    calls.push_back("cancel");
  }
  void readerContentPageViewDidUpdateContentSelection(LXReaderContentPageView&) override { calls.push_back("update"); }
  std::vector<Ref<LXReaderAnnotation>> annotationsInReaderContentPageView(LXReaderContentPageView&) override {
    return highlighted;
  }
  std::vector<Ref<LXReaderAnnotation>> highlightedAnnotationsInReaderContentPageView(LXReaderContentPageView&) override {
    return highlighted;
  }
  Ref<VXTextSelectionMnemonicInfo> readerContentPageViewMnemonicOfHighlightedAnnotation(
      LXReaderContentPageView&, const Ref<LXReaderAnnotation>&) override {
    return highlight;
  }
};

// What lies under a page point.
struct Spot {
  CGPoint page;
  uint64_t status;
  std::string key;
  uint64_t blockID;
};

class TapTest : public ::testing::Test {
 protected:
  // Both packages are opened once for the whole suite. Chapter 0 comes from the sample package;
  // chapter 1 is a single written paragraph holding one mail address and one web link.
  static void SetUpTestSuite() {
    packages_ = std::make_unique<TempDir>();
    context_ = readerContextWithPackages(
        {samplePackage(1001),
         packageWithContent(*packages_, R"([{"type": "paragraph", "id": 1, "data": {"text": )"
                                         R"("Letters go to captain@pequod.example and the log is at https://pequod.example/log today."}}])")});
  }
  static void TearDownTestSuite() {
    // The context goes before the directory that holds one of its packages.
    context_.reset();
    packages_.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(context_);
    shown.view->setDelegate(log);
  }
  LXReaderContentPageView& view() { return *shown.view; }

  // The first page point (scanning rows from the top) where `test` holds.
  std::optional<CGPoint> find(const std::function<bool(CGPoint)>& test) {
    // Needs a page on screen. Page coordinates have y growing upwards, so the scan starts at
    // height - 1 and counts down. It tests every second point in both directions, so a target less
    // than 2 points wide or high can be missed.
    const Ref<VXPage> page = view().page();
    const CGSize size = page->size();
    for (double y = size.height - 1; y > 0; y -= 2)
      for (double x = 1; x < size.width; x += 2)
        if (test({x, y})) return CGPoint{x, y};
    return std::nullopt;
  }
  std::optional<CGPoint> findImage(bool footnote, uint64_t status) {
    return find([&](CGPoint p) {
      // Starts as not found, so a hit without a block id leaves it that way. The status is
      // compared first, and the image key then tells a footnote marker from an illustration.
      uint64_t blockID = kNotFound;
      std::optional<std::string> key;
      if (view().page()->performImageHitTestAtPoint(p, &blockID, &key, nullptr) != status) return false;
      return LXReaderQorImageKeyParser::initWithImageKey(key.value_or(""))->isFootnote() == footnote;
    });
  }
  std::optional<CGPoint> findLink(uint64_t status) {
    return find([&](CGPoint p) { return view().page()->performLinkHitTestAtPoint(p, nullptr, nullptr) == status; });
  }
  // Shows the first page of the chapter where `look` finds a point; its view point.
  std::optional<CGPoint> showPageWith(uint64_t chapter, const std::function<std::optional<CGPoint>()>& look) {
    // Each page is shown before look runs, because look tests whatever page the view holds. On
    // success that page stays on screen, and the result is already in view coordinates, ready for
    // the tap methods.
    for (uint64_t p = 0; p < context_->numberOfPagesInChapter(chapter); ++p) {
      if (!shown.show(*context_, p, chapter)) return std::nullopt;
      if (std::optional<CGPoint> found = look()) return view().convertPointFromPage(*found);
    }
    return std::nullopt;
  }

  static inline std::unique_ptr<TempDir> packages_;
  static inline Ref<LXReaderContext> context_;
  PageOnScreen shown;
  Ref<TapLog> log = std::make_shared<TapLog>();
};

using Calls = std::vector<std::string>;

TEST_F(TapTest, AFootnoteMarkerReachesOnlyTheFootnoteMethod) {
  std::optional<CGPoint> marker = showPageWith(0, [&] { return findImage(true, 2); });
  ASSERT_TRUE(marker);
  EXPECT_TRUE(view().canHandleTapAtPoint(*marker));
  view().handleTapAtPoint(*marker);
  // No can-handle in the log: the page's own content settles the tap, and the delegate is not
  // asked whether it wants it.
  EXPECT_EQ(log->calls, Calls{"footnote"});
  EXPECT_NE(log->footnoteID, kNotFound);
  // A long press there may start a selection: the marker has no block id.
  EXPECT_TRUE(view().shouldBeginContentSelectionAtPoint(*marker));
}

TEST_F(TapTest, AnIllustrationOpensAndTakesNoSelection) {
  std::optional<CGPoint> picture = showPageWith(0, [&] { return findImage(false, 1); });
  ASSERT_TRUE(picture);
  EXPECT_TRUE(view().canHandleTapAtPoint(*picture));
  view().handleTapAtPoint(*picture);
  EXPECT_EQ(log->calls, Calls{"image"});
  EXPECT_EQ(log->blockID, 113u);
  // Unlike the footnote marker, the illustration refuses a selection.
  EXPECT_FALSE(view().shouldBeginContentSelectionAtPoint(*picture));
}

TEST_F(TapTest, LinksTellWhetherTheyAreMail) {
  for (const auto& [status, email] : {std::pair{uint64_t{2}, true}, std::pair{uint64_t{1}, false}}) {
    SCOPED_TRACE(email);
    // A structured binding cannot be captured by reference in C++17, hence the copy into a capture
    // of the same name.
    std::optional<CGPoint> link = showPageWith(1, [&, status = status] { return findLink(status); });
    ASSERT_TRUE(link);
    // Both rounds share one log, so the first round's link call has to go before the second is
    // checked.
    log->calls.clear();
    EXPECT_TRUE(view().canHandleTapAtPoint(*link));
    view().handleTapAtPoint(*link);
    EXPECT_EQ(log->calls, Calls{"link"});
    EXPECT_EQ(log->isEmail, email);
    EXPECT_NE(log->linkRange.location, NSNotFound);
    // The mail address is 22 characters long and the web link 26, so a range cut down to a word or
    // less would fail.
    EXPECT_GT(log->linkRange.length, 10u);
    // The written package has one paragraph, so both links sit at index 0.
    EXPECT_EQ(log->paragraph, 0u);
  }
}

TEST_F(TapTest, ABadgeOrHighlightOverALinkWins) {
  std::optional<CGPoint> link = showPageWith(1, [&] { return findLink(2); });
  ASSERT_TRUE(link);
  // The whole first line highlighted as a note.
  const CGPoint pagePoint = view().convertPointToPage(*link);
  const Ref<VXPage> page = view().page();
  // The rectangle spans the page's full width and reaches 4 points above and below the tapped
  // point, so the tap lands on the highlight and the link at once.
  log->highlight = mnemonicWithRects({{0, pagePoint.y - 4, page->size().width, 8}}, true, true);
  log->highlighted = {LXReaderAnnotation::initWithAnnotationIdentifier("n", {1, 1, 0, 1, 5})};
  // Makes the view ask the delegate for its marks again; the highlight was set after the page was
  // shown.
  view().redisplayTextSelections();
  EXPECT_TRUE(view().canHandleTapAtPoint(*link));
  view().handleTapAtPoint(*link);
  EXPECT_EQ(log->calls, Calls{"annotation"});
}

TEST_F(TapTest, OtherTapsGoToTheDelegateWhenItClaimsThem) {
  ASSERT_TRUE(shown.show(*context_, 0, 0));
  // Page point (2, 2) lies at the lower left corner, in the margin.
  const CGPoint empty = view().convertPointFromPage({2, 2});
  EXPECT_FALSE(view().canHandleTapAtPoint(empty));
  log->claims = true;
  EXPECT_TRUE(view().canHandleTapAtPoint(empty));
  // Drops the questions asked by canHandleTapAtPoint, so what follows comes from handleTapAtPoint
  // alone. It asks can-handle again by itself and passes the tap on after a yes.
  log->calls.clear();
  view().handleTapAtPoint(empty);
  EXPECT_EQ(log->calls, (Calls{"can-handle", "handle"}));
}

TEST_F(TapTest, SelectionPhasesUpdateOnlyOnChange) {
  ASSERT_TRUE(shown.show(*context_, 1, 0));
  EXPECT_TRUE(view().isContentSelectionEnabled());
  // With this, begin and end are each followed by an update while continue is not. Cancel returns
  // nothing to go by, and an update follows it regardless.
  log->continueChanges = false;
  view().beginContentSelectionAtPoint({100, 100});
  view().continueContentSelectionAtPoint({120, 100});
  view().endContentSelectionAtPoint({130, 100});
  view().cancelContentSelection();
  EXPECT_EQ(log->calls, (Calls{"begin", "update", "continue", "end", "update", "cancel", "update"}));
}

TEST_F(TapTest, WithoutAPageOnlyTheDelegateDecides) {
  EXPECT_FALSE(view().isContentSelectionEnabled());
  // With no page there is no image under the point to refuse the selection.
  EXPECT_TRUE(view().shouldBeginContentSelectionAtPoint({10, 10}));
  EXPECT_FALSE(view().canHandleTapAtPoint({10, 10}));
  log->claims = true;
  EXPECT_TRUE(view().canHandleTapAtPoint({10, 10}));
  log->calls.clear();
  // The delegate claims the tap, yet without a page nothing reaches it, not even the question. A
  // yes from canHandleTapAtPoint therefore does not promise a handle call.
  view().handleTapAtPoint({10, 10});
  EXPECT_TRUE(log->calls.empty());
}

}  // namespace
