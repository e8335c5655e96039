/*
 * Checks how a label turns its text and bounds into a layout and then into pixels on its text
 * layer, and how that layer and the scrolling text view behave on their own. A label needs both a
 * size and non-empty text before it has a layout engine; several tests take pages from that engine
 * and derive expected sizes from them. Engines are compared by pointer to tell a kept layout from
 * a new one. Drawn contents are checked after an explicit layoutSubviews call.
 */
#include "vxkit/VXLabel.h"

#include <gtest/gtest.h>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "tests/vxkit/KitTestSupport.h"
#include "vxkit/VXParagraphStyle.h"
#include "vxkit/VXStyleSheet.h"
#include "vxkit/VXTextSelectionMnemonicProvider.h"
#include "vxkit/VXTextView.h"

namespace {

Ref<NSAttributedString> sample(const std::string& text = "Engine-set label") {
  return NSAttributedString::create(text, {{NSFontAttributeName, UIFont::systemFontOfSize(17)}});
}

// Whether any pixel of the layer's contents is not transparent.
bool showsInk(const CALayer& layer) {
  Ref<CGImage> contents = layer.contents();
  if (!contents) return false;
  for (uint32_t pixel : contents->pixels()) {
    // Alpha is the top byte of a pixel, so 0xff000000 counts as ink and 0x00ffffff does not.
    if (pixel >> 24) return true;
  }
  return false;
}

TEST(VXLabelTest, ANewLabelDrawsOnlyOnceItHasSizeAndText) {
  Ref<VXLabel> label = VXLabel::create();
  EXPECT_EQ(label->numberOfLines(), 1u);
  EXPECT_EQ(label->textInset(), UIEdgeInsets{});
  label->setAttributedText(sample());
  EXPECT_FALSE(label->layoutEngine()) << "no bounds";
  EXPECT_FALSE(label->textLayer().contents());
  label->setFrame({0, 0, 200, 40});
  label->layoutSubviews();
  EXPECT_TRUE(showsInk(label->textLayer()));

  Ref<VXLabel> empty = VXLabel::create({0, 0, 200, 40});
  empty->setAttributedText(NSAttributedString::create(""));
  empty->layoutSubviews();
  EXPECT_FALSE(empty->layoutEngine());
  EXPECT_FALSE(empty->textLayer().contents());
}

TEST(VXLabelTest, TheTextIsLaidOutThreePointsShorterThanTheLabel) {
  Ref<VXLabel> label = VXLabel::create({0, 0, 120, 100});
  label->setAttributedText(sample());
  Ref<VXLayoutEngine> engine = label->layoutEngine();
  ASSERT_TRUE(engine);
  // The height loses 3 points: 100 - 3 = 97. The text bounds start 2 points down, which leaves 1
  // point below them.
  EXPECT_EQ(engine->constrainedSize(), (CGSize{120, 97}));
  EXPECT_EQ(label->textBounds(), (CGRect{0, 2, 120, 97}));
  EXPECT_FALSE(engine->allowsPagination());
  EXPECT_EQ(engine->maxNumberOfLines(), 1u);

  label->setTextInset({10, 4, 6, 8});
  // Insets are top, left, bottom, right. So x is 4, y is 10 + 2 = 12, the width is 120 - 4 - 8 =
  // 108 and the height is 100 - 10 - 6 - 3 = 81.
  EXPECT_EQ(label->textBounds(), (CGRect{4, 12, 108, 81}));
  ASSERT_TRUE(label->layoutEngine());
  EXPECT_EQ(label->layoutEngine()->constrainedSize(), (CGSize{108, 81}));
  label->setNumberOfLines(0);
  EXPECT_EQ(label->layoutEngine()->maxNumberOfLines(), 0u) << "no limit";
}

TEST(VXLabelTest, AFittingSizeIsThePagePlusTwoPointsAndTheInset) {
  Ref<VXLabel> label = VXLabel::create();
  label->setAttributedText(sample("Short"));
  EXPECT_EQ(label->sizeThatFits(CGSizeZero), CGSizeZero) << "no layout for the zero size";
  // The engine gets 1000 - 3 = 997 to match the layout sizeThatFits uses for a height of 1000. The
  // fitting size adds those 3 points again, besides 2 points in each direction.
  Ref<VXLayoutEngine> engine = label->layoutEngineWithConstrainedSize({300, 997});
  ASSERT_TRUE(engine);
  const CGSize page = engine->pageAtIndex(0)->size();
  EXPECT_GT(page.width, 0);
  EXPECT_EQ(label->sizeThatFits({300, 1000}), (CGSize{page.width + 2, page.height + 2 + 3}));

  label->setTextInset({5, 7, 4, 3});
  // Left and right take 7 + 3 = 10, top and bottom 5 + 4 = 9. With the 3 points that is 12 off the
  // height, and the same amounts are added back to the page.
  engine = label->layoutEngineWithConstrainedSize({290, 1000 - 12});
  const CGSize insetPage = engine->pageAtIndex(0)->size();
  EXPECT_EQ(label->sizeThatFits({300, 1000}), (CGSize{insetPage.width + 2 + 10, insetPage.height + 2 + 12}));

  label->sizeToFit();
  EXPECT_EQ(label->frame().size, label->sizeThatFits(UIScreen::mainScreen()->bounds().size));
}

TEST(VXLabelTest, TheSameStringKeepsTheLayoutAnEqualOneRedoesIt) {
  Ref<VXLabel> label = VXLabel::create({0, 0, 200, 40});
  Ref<NSAttributedString> text = sample();
  label->setAttributedText(text);
  EXPECT_EQ(label->attributedText(), text) << "an immutable string is its own copy";
  Ref<VXLayoutEngine> engine = label->layoutEngine();
  // Setting the same object again is recognised by identity and keeps the engine; the copy below
  // has equal content but is another object, so the layout is redone.
  label->setAttributedText(text);
  EXPECT_EQ(label->layoutEngine(), engine);
  label->setAttributedText(std::make_shared<NSAttributedString>(*text));
  EXPECT_NE(label->layoutEngine(), engine);

  // A mutable string is copied: later changes do not reach the label.
  auto mutableText = NSMutableAttributedString::create("mutable");
  label->setAttributedText(mutableText);
  mutableText->replaceCharactersInRange({0, 7}, "changed");
  EXPECT_EQ(label->text(), "mutable");
  // A layout pass at the same size keeps the engine; another size redoes it.
  engine = label->layoutEngine();
  label->layoutSubviews();
  EXPECT_EQ(label->layoutEngine(), engine);
  label->setFrame({0, 0, 150, 40});
  label->layoutSubviews();
  EXPECT_NE(label->layoutEngine(), engine);
}

TEST(VXLabelTest, OnlyAShadowOverTheWholeTextShadowsTheLayer) {
  Ref<VXLabel> label = VXLabel::create({0, 0, 200, 40});
  Ref<NSShadow> shadow = NSShadow::shadow();
  shadow->shadowColor = UIColor::blackColor();
  shadow->shadowBlurRadius = 2;
  auto partial = NSMutableAttributedString::create("shadowed");
  // The text has 8 units: {0, 3} leaves some of them without the shadow, so the layer gets none,
  // while {0, 8} further down covers them all.
  partial->addAttribute(NSShadowAttributeName, Ref<NSObject>(shadow), {0, 3});
  label->setAttributedText(partial);
  EXPECT_FALSE(label->textLayer().textShadow());
  partial->addAttribute(NSShadowAttributeName, Ref<NSObject>(shadow), {0, 8});
  label->setAttributedText(partial);
  ASSERT_TRUE(label->textLayer().textShadow());
  EXPECT_NE(label->textLayer().textShadow(), shadow) << "the layer keeps a copy";
  EXPECT_EQ(label->textLayer().textShadow()->shadowBlurRadius, 2);

  label->setText("plain");
  EXPECT_FALSE(label->textLayer().textShadow());
  label->setShadowColor(UIColor::blackColor());
  label->setShadowRadius(3);
  ASSERT_TRUE(label->textLayer().textShadow());
  EXPECT_EQ(label->textLayer().textShadow()->shadowOffset, (CGSize{0, 1}));
  EXPECT_EQ(label->textLayer().textShadow()->shadowBlurRadius, 3);
  // Without a colour there is no shadow, although a radius was set.
  label->setShadowColor(nullptr);
  EXPECT_FALSE(label->textLayer().textShadow());
  EXPECT_EQ(label->text(), "plain");
}

TEST(VXLabelTest, PlainTextSettingsBuildTheAttributes) {
  // Two settings have no direct counterpart in the result: character wrapping becomes word
  // wrapping, and natural alignment becomes left.
  struct Case {
    NSTextAlignment alignment;
    NSLineBreakMode lineBreak;
    VXTextAlignment expectedAlignment;
    VXLineBreakMode expectedLineBreak;
  } cases[] = {
      {NSTextAlignmentCenter, NSLineBreakByTruncatingTail, VXTextAlignmentCenter, VXLineBreakModeTruncatingTail},
      {NSTextAlignmentRight, NSLineBreakByWordWrapping, VXTextAlignmentRight, VXLineBreakModeWordWrapping},
      {NSTextAlignmentJustified, NSLineBreakByCharWrapping, VXTextAlignmentJustified, VXLineBreakModeWordWrapping},
      {NSTextAlignmentNatural, NSLineBreakByTruncatingTail, VXTextAlignmentLeft, VXLineBreakModeTruncatingTail},
  };
  for (const Case& c : cases) {
    VXTextConvenienceState state;
    state.textAlignment = c.alignment;
    state.lineBreakMode = c.lineBreak;
    state.font = UIFont::systemFontOfSize(12);
    NSAttributes attributes = VXTextConvenienceAttributes(state, true);
    auto style = std::dynamic_pointer_cast<VXParagraphStyle>(std::get<Ref<NSObject>>(attributes[VXParagraphStyleAttributeName]));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->textAlignment(), c.expectedAlignment);
    EXPECT_EQ(style->lineBreakMode(), c.expectedLineBreak);
    EXPECT_TRUE(attributes.contains(VXFontAttributeName));
    EXPECT_FALSE(attributes.contains(VXForegroundColorAttributeName));
    // With false the line break mode of the state is ignored, so a state that truncates the tail
    // still gives word wrapping.
    auto textViewStyle = std::dynamic_pointer_cast<VXParagraphStyle>(
        std::get<Ref<NSObject>>(VXTextConvenienceAttributes(state, false)[VXParagraphStyleAttributeName]));
    EXPECT_EQ(textViewStyle->lineBreakMode(), VXLineBreakModeWordWrapping) << "the text view keeps the default";
  }
}

TEST(VXCALayerTest, RenderingNeedsBoundsAndNoSelectionProvider) {
  KitLog log;
  Ref<VXCALayer> layer = VXCALayer::layer();
  Ref<VXLabel> label = VXLabel::create({0, 0, 100, 30});
  label->setAttributedText(sample());
  Ref<VXPage> page = label->layoutEngine()->pageAtIndex(0);
  // The new layer has no bounds yet, so the call logs a message and leaves the contents empty.
  layer->renderPage(page, {0, 0}, nullptr, nullptr);
  EXPECT_EQ(log.count("--- VeltrixKit: Intended to render onto a zero-sized VXCALayer."), 1u);
  EXPECT_FALSE(layer->contents());

  layer->setBounds({0, 0, 100, 30});
  ASSERT_TRUE(layer->bitmap());
  // The bitmap is measured in pixels, not points: 100 points at a scale of 2 need a width of 200.
  EXPECT_EQ(layer->bitmap()->width(), static_cast<uint64_t>(100 * layer->contentsScale()));
  layer->renderPage(page, {0, 1}, nullptr, nullptr);
  EXPECT_TRUE(showsInk(*layer));
  Ref<CGImage> drawn = layer->contents();
  layer->renderPage(VXDrawablePage::redraw(), {0, 1}, nullptr, nullptr);
  // Pixels are compared, not pointers, because a redraw may produce a new image.
  EXPECT_EQ(layer->contents()->pixels(), drawn->pixels()) << "a redraw shows the same page";
  layer->renderPage(VXDrawablePage(), {0, 0}, nullptr, nullptr);
  EXPECT_FALSE(layer->contents()) << "no page clears";

  struct Provider : VXTextSelectionMnemonicProvider {} provider;
  // A provider that is not null ends the process, so the death test makes the call in a child
  // process and this one goes on.
  EXPECT_DEATH(layer->renderPage(page, {0, 0}, nullptr, &provider), "");
}

TEST(VXTextViewTest, TheLabelIsAsHighAsItsTextAndStartsBelowTheTopInset) {
  Ref<VXTextView> view = VXTextView::create({0, 0, 200, 300});
  ASSERT_EQ(view->subviews().size(), 1u);
  EXPECT_EQ(view->label()->className(), "_VXTextViewUnderlyingLabel");
  EXPECT_EQ(view->label()->numberOfLines(), 0u);
  // Forty sentences make the text higher than the 300-point view, which proves that the label's
  // height comes from its text and not from the view.
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "The engine sets this text in many lines. ";
  view->setText(longText);
  const CGSize fitting = view->label()->sizeThatFits({200, 1000000});
  EXPECT_GT(fitting.height, 300);
  EXPECT_EQ(view->label()->frame(), (CGRect{0, 0, 200, fitting.height}));
  EXPECT_EQ(view->contentSize(), (CGSize{200, fitting.height}));

  view->setContentInset({64, 10, 0, 10});
  // The width loses 10 on each side: 200 - 20 = 180. The offset moves up by the top inset of 64,
  // while x stays 0 despite the left inset.
  EXPECT_EQ(view->label()->frame().size.width, 180);
  EXPECT_EQ(view->contentOffset(), (CGPoint{0, -64}));
}

}  // namespace
