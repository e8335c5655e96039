// The marks a content page draws from its provider: selections with pins,
// underlines, badges and highlighted annotations.
#include <gtest/gtest.h>

#include "ReaderPageFixtures.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/screen/LXReaderAnnotationBadgeLayer.h"

namespace {

// Reports what the test sets; counts nothing.
struct Marks : LXReaderTextSelectionMnemonicProvider {
  std::vector<Ref<VXTextSelectionMnemonicInfo>> selections, underlines;
  std::vector<Ref<LXReaderAnnotation>> all, highlighted;
  std::map<const LXReaderAnnotation*, Ref<VXTextSelectionMnemonicInfo>> highlights;

  Ref<UIColor> backgroundSelectionColor() override { return UIColor::blueColor(); }
  Ref<UIColor> backgroundSelectionPinColor() override { return UIColor::greenColor(); }
  Ref<UIImage> backgroundSelectionPinHeadImage() override { return LXReaderContentPageView::sharedPinHeadImage(); }
  Ref<UIColor> underlineSelectionColor() override { return UIColor::redColor(); }
  uint64_t numberOfBackgroundSelections() override { return selections.size(); }
  Ref<VXTextSelectionMnemonicInfo> backgroundSelectionMnemonicAtIndex(uint64_t i) override { return selections[i]; }
  uint64_t numberOfUnderlineSelections() override { return underlines.size(); }
  Ref<VXTextSelectionMnemonicInfo> underlineSelectionMnemonicAtIndex(uint64_t i) override { return underlines[i]; }
  std::vector<Ref<LXReaderAnnotation>> annotations() override { return all; }
  std::vector<Ref<LXReaderAnnotation>> highlightedAnnotations() override { return highlighted; }
  Ref<VXTextSelectionMnemonicInfo> mnemonicOfHighlightedAnnotation(const Ref<LXReaderAnnotation>& a) override {
    auto it = highlights.find(a.get());
    return it == highlights.end() ? nullptr : it->second;
  }
};

double screenHeight() { return UIScreen::mainScreen()->bounds().size.height; }
// A page rectangle as the layer shows it, the page's origin at the point (0, 0).
CGRect onScreen(CGRect r) { return {r.origin.x, screenHeight() - r.origin.y - r.size.height, r.size.width, r.size.height}; }

void expectRect(CGRect actual, CGRect expected) {
  EXPECT_DOUBLE_EQ(actual.origin.x, expected.origin.x);
  EXPECT_DOUBLE_EQ(actual.origin.y, expected.origin.y);
  EXPECT_DOUBLE_EQ(actual.size.width, expected.size.width);
  EXPECT_DOUBLE_EQ(actual.size.height, expected.size.height);
}

Ref<LXReaderAnnotation> annotation(const std::string& id, uint64_t endBlock, const Ref<VXTextSelectionMnemonicInfo>& m) {
  Ref<LXReaderAnnotation> a = LXReaderAnnotation::initWithAnnotationIdentifier(id, {0, 1, 0, endBlock, 4});
  a->setMnemonicInfo(m);
  a->setEffectiveMnemonicIndex(0);
  return a;
}

class MarksTest : public ::testing::Test {
 protected:
  _LXReaderContentPageViewLayer& layer() { return shown.view->renderingLayer(); }
  void draw() { layer().displayTextSelectionsAtPoint(CGPointZero, &marks); }
  // The annotation of the mark hit at a point of the layer, or nullptr.
  Ref<LXReaderAnnotation> hitAt(CGPoint point) {
    CALayer* hit = layer().hitTest(point);
    return hit ? lx_reader_annotation(*hit) : nullptr;
  }

  PageOnScreen shown;
  Marks marks;
};

TEST_F(MarksTest, PinsStandAtTheStartAndEndOfASelection) {
  const CGRect line{20, 100, 200, 18};
  const struct {
    bool start, end;
    std::vector<CGRect> bars, heads;
  } cases[] = {
      {true, false, {{17, 100, 3, 18}}, {{5.5, 113, 26, 26}}},
      {false, true, {{220, 100, 3, 18}}, {{208.5, 79, 26, 26}}},
      {true, true, {{17, 100, 3, 18}, {220, 100, 3, 18}}, {{5.5, 113, 26, 26}, {208.5, 79, 26, 26}}},
      {false, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + std::to_string(c.end));
    marks.selections = {mnemonicWithRects({line}, c.start, c.end)};
    draw();
    ASSERT_TRUE(layer().backgroundSelectionsLayer()->path());
    expectRect(layer().backgroundSelectionsLayer()->path()->boundingBox(), onScreen(line));
    const auto& pins = layer().pinLayers();
    ASSERT_EQ(pins.size(), c.heads.empty() ? 0 : 1 + c.heads.size());
    if (pins.empty()) continue;
    auto* bars = static_cast<CAShapeLayer*>(pins[0].get());
    for (const CGRect& bar : c.bars) {
      const CGRect shownBar = onScreen(bar);
      EXPECT_TRUE(bars->containsPoint({shownBar.origin.x + 1.5, shownBar.origin.y + 9}));
    }
    for (size_t i = 0; i < c.heads.size(); ++i) expectRect(pins[1 + i]->frame(), onScreen(c.heads[i]));
  }
  // A selection without rectangles on the page gets nothing.
  marks.selections = {mnemonicWithRects({}, true, true)};
  draw();
  EXPECT_TRUE(layer().pinLayers().empty());
}

TEST_F(MarksTest, OneBadgePerEndBlockNoneWhereOneIsHighlighted) {
  const Ref<VXTextSelectionMnemonicInfo> m = mnemonicWithRects({{20, 300, 200, 18}, {20, 280, 120, 18}}, true, true);
  marks.all = {annotation("a", 7, m), annotation("b", 7, m), annotation("c", 7, m), annotation("d", 9, m)};
  draw();
  ASSERT_EQ(layer().annotationLayers().size(), 2u);
  auto* badge = dynamic_cast<LXReaderAnnotationBadgeLayer*>(layer().annotationLayers()[0].get());
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->attributedText()->string(), "3");
  EXPECT_EQ(badge->annotationIdentifier(), "a");
  EXPECT_EQ(lx_reader_annotation(*badge), marks.all[0]);
  const double right =
      LXReaderStylePresets::sharedPresets().contentStyleWithType(layer().contentStyleType())->contentInsets.right;
  EXPECT_DOUBLE_EQ(badge->frame().origin.x, UIScreen::mainScreen()->bounds().size.width + 2 - right);
  const CGRect line = onScreen({20, 300, 200, 18});
  EXPECT_NEAR(badge->frame().origin.y + badge->frame().size.height / 2, line.origin.y + line.size.height / 2, 1);

  // Highlighting one of the three takes the whole block's badge away.
  marks.highlighted = {marks.all[1]};
  marks.highlights[marks.all[1].get()] = m;
  draw();
  ASSERT_EQ(layer().annotationLayers().size(), 1u);
  EXPECT_EQ(lx_reader_annotation(*layer().annotationLayers()[0]), marks.all[3]);
  // shadow, tab, icon, tint, outline, end edge
  EXPECT_EQ(layer().highlightedAnnotationLayers().size(), 6u);

  // A highlighted annotation without a mnemonic draws nothing and keeps the badge.
  marks.highlights.clear();
  draw();
  EXPECT_EQ(layer().annotationLayers().size(), 2u);
  EXPECT_TRUE(layer().highlightedAnnotationLayers().empty());
}

TEST_F(MarksTest, AHighlightIsHitOnItsLinesAndRingButNotBetween) {
  // Two lines 40 points apart (page points), the passage begun on an earlier page.
  const CGRect first{60, 300, 200, 18}, last{20, 260, 120, 18};
  const Ref<VXTextSelectionMnemonicInfo> m = mnemonicWithRects({first, last}, false, true);
  Ref<LXReaderAnnotation> note = annotation("n", 3, m);
  marks.all = {note};
  marks.highlighted = {note};
  marks.highlights[note.get()] = m;
  draw();
  ASSERT_EQ(layer().highlightedAnnotationLayers().size(), 6u);
  const CGRect a = onScreen(first), b = onScreen(last);
  EXPECT_EQ(hitAt({a.origin.x + 50, a.origin.y + 9}), note);            // inside the first line
  EXPECT_EQ(hitAt({b.origin.x + b.size.width + 1, b.origin.y + 9}), note);  // the ring beyond the end
  EXPECT_EQ(hitAt({100, (CGRectGetMaxY(a) + b.origin.y) / 2}), nullptr);  // between the lines
  // Begun earlier: the first line has no extension at its left.
  EXPECT_EQ(hitAt({a.origin.x - 1, a.origin.y + 9}), nullptr);
  // The tab hangs beside the last line's end, past the ring.
  EXPECT_EQ(hitAt({CGRectGetMaxX(b) + 8, b.origin.y + 9}), note);

  // A passage within the page extends at both ends.
  marks.highlights[note.get()] = mnemonicWithRects({first, last}, true, true);
  draw();
  EXPECT_EQ(hitAt({a.origin.x - 1, a.origin.y + 9}), note);
}

TEST_F(MarksTest, ANilProviderClearsEverything) {
  const Ref<VXTextSelectionMnemonicInfo> m = mnemonicWithRects({{20, 300, 200, 18}}, true, true);
  marks.selections = {m};
  marks.underlines = {m};
  marks.all = {annotation("a", 1, m), annotation("b", 2, m)};
  marks.highlighted = {marks.all[1]};
  marks.highlights[marks.all[1].get()] = m;
  draw();
  EXPECT_TRUE(layer().underlineSelectionsLayer()->path());
  EXPECT_FALSE(layer().pinLayers().empty());
  layer().displayTextSelectionsAtPoint(CGPointZero, nullptr);
  EXPECT_FALSE(layer().backgroundSelectionsLayer()->path());
  EXPECT_FALSE(layer().underlineSelectionsLayer()->path());
  EXPECT_TRUE(layer().annotationLayers().empty());
  EXPECT_TRUE(layer().highlightedAnnotationLayers().empty());
  EXPECT_TRUE(layer().pinLayers().empty());
}

TEST_F(MarksTest, TheViewAnswersFromItsDelegateAndNothingWithoutOne) {
  // No delegate: no marks at all.
  EXPECT_EQ(shown.view->numberOfBackgroundSelections(), 0u);
  EXPECT_TRUE(shown.view->annotations().empty());
  struct Delegate : LXReaderContentPageViewDelegate {
    uint64_t numberOfUnderlineSelectionsInReaderContentPageView(LXReaderContentPageView&) override { return 2; }
  };
  auto delegate = std::make_shared<Delegate>();
  shown.view->setDelegate(delegate);
  EXPECT_EQ(shown.view->numberOfUnderlineSelections(), 2u);
  // Light pages underline in the kit's blue, the selection is that blue at 0.3.
  EXPECT_DOUBLE_EQ(shown.view->underlineSelectionColor()->CGColor().alpha, 1);
  EXPECT_DOUBLE_EQ(shown.view->backgroundSelectionColor()->CGColor().alpha, 0.3);
  const Ref<UIImage>& head = LXReaderContentPageView::sharedPinHeadImage();
  EXPECT_EQ(head->size().width, 26);
  EXPECT_EQ(head->size().height, 26);
}

}  // namespace
