/*
 * Pins down how a placeholder page reacts to being bound, restyled, put in a window and laid out.
 * A small subclass overrides the page's protected hooks and keeps the counts and contexts that the
 * tests read back. Binding a controller runs the will hook while the old context still answers,
 * then the did hook once the new one is in place. Themes are plain numbers: 0 and 1 are accepted,
 * while 2 ends the process.
 */
#include "reader/pages/LXReaderPlaceholderPageView.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIWindow.h"
#include "tests/support/ColorContrast.h"
#include "tests/reader/pages/PagesTestSupport.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Records the hooks as they run.
class RecordingPage : public LXReaderPlaceholderPageView {
 public:
  // One binding that takes effect adds "will" and then "did", so the length is twice the number of
  // such bindings.
  std::vector<std::string> calls;
  std::vector<Ref<LXReaderContext>> willContexts;
  std::vector<Ref<LXReaderContext>> didContexts;
  int restyles = 0;
  int constraintDeclarations = 0;
  Ref<UIView> child = UIView::create();

  // The child must be a subview before the constraints are declared, because "|" in the visual
  // format stands for the child's superview.
  RecordingPage() { addSubview(child); }
  using LXReaderPlaceholderPageView::setNeedsUpdatePageConstraints;

 protected:
  void willChangeToContext(const Ref<LXReaderContext>& context) override {
    LXReaderPlaceholderPageView::willChangeToContext(context);
    calls.push_back("will");
    willContexts.push_back(context);
    // The old context still answers here.
    EXPECT_EQ(this->context(), previous);
  }
  void didChangeToContext() override {
    LXReaderPlaceholderPageView::didChangeToContext();
    calls.push_back("did");
    didContexts.push_back(context());
    previous = context();
  }
  void updateAppearanceForStyle(uint64_t style) override {
    LXReaderPlaceholderPageView::updateAppearanceForStyle(style);
    ++restyles;
  }
  void updatePageConstraints() override {
    ++constraintDeclarations;
    // The format yields two constraints, the left gap and the right gap; nothing is declared
    // vertically.
    addPageConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|-10-[child]-10-|", 0, {}, {{"child", child}}));
  }

 private:
  // Null at first, like the context of a fresh page, and renewed after each change so that the
  // next will hook has the outgoing context to compare with.
  Ref<LXReaderContext> previous;
};

TEST(LXReaderPlaceholderPageViewTest, BindingTheSameControllerTwiceRunsTheHooksOnce) {
  auto page = std::make_shared<RecordingPage>();
  auto publication = std::make_shared<FakePublication>();
  auto controller = controllerFor(publication);
  page->setViewController(controller);
  page->setViewController(controller);
  EXPECT_EQ(page->calls, (std::vector<std::string>{"will", "did"}));
  EXPECT_EQ(page->context(), controller->context());
  EXPECT_EQ(page->objectValueForKey("context"), controller->context());

  // Another controller: the hooks see the new context come in.
  auto other = controllerFor(publication);
  page->setViewController(other);
  ASSERT_EQ(page->willContexts.size(), 2u);
  EXPECT_EQ(page->willContexts[1], other->context());
  EXPECT_EQ(page->didContexts[1], other->context());

  // Reuse unbinds through the same hooks.
  page->setChapter(LXReaderQorChapter::corruptionPlaceholderChapter());
  // Two controllers gave four calls before this, and unbinding adds one more pair, hence six.
  page->prepareForReuse();
  EXPECT_FALSE(page->chapter());
  EXPECT_FALSE(page->context());
  EXPECT_EQ(page->calls.size(), 6u);
}

TEST(LXReaderPlaceholderPageViewTest, ControllerWithoutContextReportsNilBothTimes) {
  auto page = std::make_shared<RecordingPage>();
  // A null context is not the same as no binding: the hooks still run, and both see null.
  auto empty = std::make_shared<FakeController>(nullptr);
  page->setViewController(empty);
  ASSERT_EQ(page->calls, (std::vector<std::string>{"will", "did"}));
  EXPECT_FALSE(page->willContexts[0]);
  EXPECT_FALSE(page->didContexts[0]);

  // A controller that goes away leaves the page without context and without hooks.
  auto controller = controllerFor(std::make_shared<FakePublication>());
  page->setViewController(controller);
  // This drops the test's own reference. The page's context turning null shows that it does not
  // keep its controller alive, so a caller has to hold on to it.
  controller = nullptr;
  EXPECT_FALSE(page->context());
  EXPECT_EQ(page->calls.size(), 4u);
}

TEST(LXReaderPlaceholderPageViewTest, UnchangedStyleOrDescriptorDoesNotRestyle) {
  auto page = std::make_shared<RecordingPage>();
  // A page starts in style 0, so setting 0 is no change and must not restyle.
  page->setThemeStyleType(0);
  EXPECT_EQ(page->restyles, 0);
  page->setThemeStyleType(1);
  EXPECT_EQ(page->restyles, 1);
  EXPECT_EQ(page->backgroundColor(), zk_darkBackgroundColor());

  auto descriptor = UIFontDescriptor::fontDescriptorWithName("DejaVu Sans", 12);
  page->setFontDescriptor(descriptor);
  EXPECT_EQ(page->restyles, 2);
  // Repeating both the descriptor and the style leaves the count at 2: one restyle came from style
  // 1 and one from the descriptor.
  page->setFontDescriptor(descriptor);
  page->setThemeStyleType(1);
  EXPECT_EQ(page->restyles, 2);
}

TEST(LXReaderPlaceholderPageViewTest, DarkStyleSetOffWindowShowsOnEnteringOne) {
  auto page = std::make_shared<RecordingPage>();
  page->setThemeStyleType(1);
  // Red stands in the way of the dark colour, so the check after addSubview passes only if
  // entering a window applies the style again, even though its number did not change.
  page->setBackgroundColor(UIColor::redColor());  // whatever happened meanwhile
  auto window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  window->addSubview(page);
  EXPECT_EQ(page->backgroundColor(), zk_darkBackgroundColor());
  // Every page starts with the presets' interface faces.
  EXPECT_TRUE(page->fontDescriptor());
  EXPECT_TRUE(page->boldFontDescriptor());
  // A face the page's code set stays.
  auto own = std::make_shared<RecordingPage>();
  auto mine = UIFontDescriptor::fontDescriptorWithName("DejaVu Serif", 12);
  // Set before the page enters a window, so filling in the interface faces must leave this one
  // alone and still supply the bold one.
  own->setFontDescriptor(mine);
  window->addSubview(own);
  EXPECT_EQ(own->fontDescriptor(), mine);
  EXPECT_TRUE(own->boldFontDescriptor());
}

TEST(LXReaderPlaceholderPageViewTest, ConstraintsAreDeclaredOnceUntilTornDown) {
  auto page = std::make_shared<RecordingPage>();
  // Asking before the first pass only asks for a pass.
  page->setNeedsUpdatePageConstraints();
  page->setFrame(CGRectMake(0, 0, 300, 400));
  page->layoutIfNeeded();
  // The early request and the first layout pass together make one declaration, not two. With a
  // width of 300 and gaps of 10, the child starts at 10 and is 280 wide.
  EXPECT_EQ(page->constraintDeclarations, 1);
  EXPECT_EQ(page->child->frame().origin.x, 10);
  EXPECT_EQ(page->child->frame().size.width, 280);
  EXPECT_FALSE(page->child->translatesAutoresizingMaskIntoConstraints());
  page->setNeedsLayout();
  page->layoutIfNeeded();
  EXPECT_EQ(page->constraintDeclarations, 1);
  page->setNeedsUpdatePageConstraints();
  page->layoutIfNeeded();
  EXPECT_EQ(page->constraintDeclarations, 2);
  // Still two after the second declaration: the old pair is taken down first, otherwise four would
  // be left.
  EXPECT_EQ(page->constraints().size(), 2u);
}

TEST(LXReaderPlaceholderPageViewTest, PaletteOfBothStyles) {
  using Page = LXReaderPlaceholderPageView;
  EXPECT_EQ(Page::foregroundColorForStyle(0), zk_blackColor());
  // The dark page's titles read plainly on it, and so do its notes and notices.
  const CGColor dark = Page::backgroundColorForStyle(1)->CGColor();
  EXPECT_GE(contrastRatio(Page::foregroundColorForStyle(1)->CGColor(), dark), 7);
  EXPECT_GE(contrastRatio(Page::alternateForegroundColorForStyle(1)->CGColor(), dark), 4.5);
  EXPECT_GT(contrastRatio(Page::foregroundColorForStyle(1)->CGColor(), dark),
            contrastRatio(Page::alternateForegroundColorForStyle(1)->CGColor(), dark));
  EXPECT_EQ(Page::bottomSeparatorColorForStyle(1)->CGColor(), (CGColor{52 / 255.0, 53 / 255.0, 53 / 255.0, 1}));
  // Style 7 is neither 0 nor 1, yet this lookup answers blue instead of stopping as the background
  // lookup does.
  EXPECT_EQ(Page::informationalForegroundColorForStyle(7), zk_blueColor());
}

TEST(LXReaderPlaceholderPageViewDeathTest, UnknownStyleStops) {
  // The pattern is a regular expression, hence the escaped dot. The statement runs in a child
  // process, so the test process goes on to the setter, which must stop with the same message.
  EXPECT_DEATH(LXReaderPlaceholderPageView::backgroundColorForStyle(2), "Unrecognized style 2\\.");
  auto page = std::make_shared<RecordingPage>();
  EXPECT_DEATH(page->setThemeStyleType(2), "Unrecognized style 2\\.");
}

}  // namespace
