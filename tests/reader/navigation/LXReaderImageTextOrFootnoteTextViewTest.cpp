/*
 * Tests the scrolling text view that measures and shows a text through layout engines supplied by
 * a callback. Each test installs a handler, sets a frame or asks for a fitting size, and then
 * reads the sizes that come out. TextEngines stands behind most of the handlers: it builds an
 * engine for the size it is asked for and records that size. The fixed phone profile matters,
 * because the fallback width of 375 comes from it.
 */
#include "reader/navigation/LXReaderImageTextOrFootnoteTextView.h"

#include <gtest/gtest.h>

#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIFont.h"
#include "tests/support/ScopedLogCapture.h"
#include "vxkit/VXAttributedStringBridge.h"
#include "vxkit/VXLayoutEngine.h"

namespace {

QOR_BEGIN_IGNORING_GCC_BUG_105651
std::string words(int count) {
  std::string text;
  // The space goes before each word but the first, so the text has no trailing blank and a count
  // of 0 gives an empty string.
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string("footnote");
  return text;
}
QOR_END_IGNORING_GCC_BUG_105651

// Engines of the text, as the reader context hands them out: not laid out.
struct TextEngines {
  explicit TextEngines(std::string text)
      : string(NSAttributedString::create(text, {{NSFontAttributeName, UIFont::systemFontOfSize(15)}})) {}
  // Handlers capture the shared_ptr to this object by value, so the sizes recorded here stay
  // readable from the test.
  Ref<VXLayoutEngine> operator()(CGSize size) {
    sizes.push_back(size);
    return VXLayoutEngine::layoutEngineWithEntity(vx_entity(*string), vx_styleSheet(*string), size);
  }
  Ref<NSAttributedString> string;
  std::vector<CGSize> sizes;
};

class TextViewTest : public ::testing::Test {
 public:
  // Declared before the view, so the profile is in force when the view is created and is still
  // there when it is destroyed.
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<LXReaderImageTextOrFootnoteTextView> view = LXReaderImageTextOrFootnoteTextView::create();
};

TEST_F(TextViewTest, MeasuresAtItsFrameWidthElseTheScreensWithoutAHeightLimit) {
  auto engines = std::make_shared<TextEngines>(words(5));
  view->setLayoutEngineCreationHandler([engines](CGSize size) { return (*engines)(size); });
  view->setContentInset({0, 0, 0, 17});
  // With no frame width yet, the screen's 375 points are used and the right inset of 17 is added
  // on top, giving 392.
  CGSize empty = view->sizeThatFits(CGSizeZero);
  EXPECT_EQ(empty.width, 375 + 17);
  view->setFrame(CGRectMake(0, 0, 300, 100));
  // Setting the frame may already have asked for engines. Clearing the list leaves only what the
  // next measurement requests.
  engines->sizes.clear();
  CGSize fitting = view->sizeThatFits(CGSizeZero);
  EXPECT_EQ(fitting.width, 300 + 17);
  EXPECT_GT(fitting.height, 10);
  ASSERT_FALSE(engines->sizes.empty());
  // The label's 2-point text inset and its own 2 + 1 points come off the size asked for.
  EXPECT_EQ(engines->sizes.back().width, 300 - 4);
  EXPECT_EQ(engines->sizes.back().height, 1000000 - 4 - 3);
  EXPECT_EQ(view->intrinsicContentSize(), fitting);
}

TEST_F(TextViewTest, ALongTextIsCutAtTheLimitAndScrollsOnlyVertically) {
  auto engines = std::make_shared<TextEngines>(words(400));
  view->setLayoutEngineCreationHandler([engines](CGSize size) { return (*engines)(size); });
  view->setFrame(CGRectMake(0, 0, 300, 200));
  // The 400 words need more than 200 points, so the fitting height stops at the limit while
  // contentSize keeps the full height to scroll through.
  CGSize fitting = view->sizeThatFits({300, 200});
  EXPECT_EQ(fitting.height, 200);
  EXPECT_GT(view->contentSize().height, 200);
  EXPECT_EQ(view->contentSize().width, 300);
  EXPECT_FALSE(view->alwaysBounceHorizontal());
  EXPECT_TRUE(view->alwaysBounceVertical());
}

TEST_F(TextViewTest, SettingTheSameFrameLaysOutAgain) {
  auto engines = std::make_shared<TextEngines>(words(5));
  view->setLayoutEngineCreationHandler([engines](CGSize size) { return (*engines)(size); });
  view->setFrame(CGRectMake(0, 0, 300, 200));
  auto other = std::make_shared<TextEngines>(words(300));
  view->setLayoutEngineCreationHandler([other](CGSize size) { return (*other)(size); });
  // Still the height of the 5-word text: replacing the handler alone has not laid anything out
  // again.
  double before = view->contentSize().height;
  view->label()->setFrame(CGRectZero);  // drops the cached engine
  view->setFrame(view->frame());
  EXPECT_GT(view->contentSize().height, before);
}

TEST_F(TextViewTest, WithoutAnEngineTheViewIsEmptyAndTheRefusalIsLogged) {
  ScopedLogCapture log;
  // Top 4 and bottom 6 make the height of 10 expected below whenever there is no text to add to
  // it.
  view->setContentInset({4, 0, 6, 0});
  EXPECT_EQ(view->sizeThatFits({300, 0}).height, 10);  // no handler: nothing logged
  EXPECT_FALSE(log.contains("Failed"));
  view->setLayoutEngineCreationHandler([](CGSize) { return Ref<VXLayoutEngine>(); });
  EXPECT_EQ(view->sizeThatFits({300, 0}).height, 10);
  EXPECT_TRUE(log.contains("Failed to create underlying layout engine."));

  // An engine of a text that lays out to nothing.
  auto empty = std::make_shared<TextEngines>("");
  view->setLayoutEngineCreationHandler([empty](CGSize size) { return (*empty)(size); });
  EXPECT_EQ(view->sizeThatFits({300, 0}).height, 10);
  EXPECT_TRUE(log.contains("Failed to layout."));
}

}  // namespace
