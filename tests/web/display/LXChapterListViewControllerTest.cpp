/*
 * Shows the chapter list screen of publication 502 with a live web engine and checks its title,
 * the script it gives its page, where tapped links go, and its theme colours. The contents passed
 * to the screen travel as JSON in the render script, and the page draws its chapter links from
 * them. Navigation out of the page arrives as requests at the shared opener, where the tests read
 * the address and options. Page loads finish in their own time, so the tests pump the main loop
 * until a condition holds.
 */
#include "web/chapters/LXChapterListViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/LoadCap.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The column of the fixture: two chapters that are works of their own.
Value columnContents() {
  return Value::array({Value::dictionary({{"title", "Chapter one"}, {"level", 1}, {"id", 201}}),
                       Value::dictionary({{"title", "Chapter two"}, {"level", 1}, {"id", 202}})});
}

class LXChapterListViewControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useProcessAppHome(); }

  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    // TearDown resets the neighbours, so the opener has to be registered again before each test.
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
  }
  void TearDown() override {
    // The screen leaves the window while the neighbours are still registered; the reset comes
    // after it.
    window->setRootViewController(nullptr);
    LXNeighbours::reset();
  }

  Ref<LXChapterListViewController> show(uint64_t identities) {
    auto screen = LXChapterListViewController::initWithPublicationID(502, identities, "A Serial Column", columnContents());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return screen;
  }

  TempDir home;
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
};

TEST_F(LXChapterListViewControllerTest, TheTitleSaysSerialOnlyWhenBothBitsAreSet) {
  // 0x88 is 0x80 and 0x08 together. Each bit alone gives the word "contents", so a check for
  // either bit would fail the second and third rows.
  struct Case {
    uint64_t identities;
    const char* title;
  } cases[] = {{0x88, "A Serial Column: chapters"},
               {0x80, "A Serial Column: contents"},
               {0x08, "A Serial Column: contents"},
               {0, "A Serial Column: contents"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identities);
    auto screen = show(c.identities);
    EXPECT_EQ(screen->titleLabel()->text(), c.title);
  }
}

TEST_F(LXChapterListViewControllerTest, ThePageGetsTheIDAsTextAndTheFlagsAsANumber) {
  auto screen = LXChapterListViewController::initWithPublicationID(502, 0x88, "It's", columnContents());
  // The script is read straight from the screen, without putting it in a window or loading the
  // page.
  std::string script = screen->renderScript();
  const std::string prefix =
      "window.chapter_reader_uri='qor://open_composite_web_reader?worksID=works_id&chapterID=chapter_id';renderSections('";
  ASSERT_EQ(script.rfind(prefix, 0), 0u) << script;
  // The three characters cut from the end are the quote, bracket and semicolon that close the
  // renderSections call; what remains is the JSON argument.
  std::string json = script.substr(prefix.size(), script.size() - prefix.size() - 3);
  auto parsed = NSJSONSerialization::JSONObjectWithData(Data(json));
  ASSERT_TRUE(parsed && parsed->isDictionary()) << json;
  EXPECT_EQ((*parsed)["id"].string(), "502");
  EXPECT_EQ((*parsed)["identities"].asUInt64(), 0x88u);
  EXPECT_EQ((*parsed)["toc"].count(), 2u);
}

TEST_F(LXChapterListViewControllerTest, ATappedChapterGoesToTheOpenerAndThePageStays) {
  auto screen = show(0x88);
  auto page = [&](const std::string& script) { return screen->webView()->stringByEvaluatingJavaScriptFromString(script); };
  ASSERT_TRUE(
      pumpMainUntil([&] { return page("document.querySelectorAll('a.chapter').length") == "2"; }, kLoadCapSeconds));
  // The second link gets an id so that the tap can find it by selector. Chapter 202 in the address
  // below then shows that the second chapter was the one tapped.
  page("document.querySelectorAll('a.chapter')[1].id = 'second'");
  ASSERT_TRUE(tapElement(*screen->webView(), "#second"));
  auto opener = LXURLOpener::sharedOpener();
  ASSERT_TRUE(pumpMainUntil([&] { return !opener->requests().empty(); }, kLoadCapSeconds));
  auto request = opener->requests().back();
  // The web engine writes the empty path as "/".
  EXPECT_EQ(request.url, "qor://open_composite_web_reader/?worksID=502&chapterID=202");
  EXPECT_TRUE(request.options["LXOpenURLShouldIgnoreHTTPKey"].isNull()) << "a tapped link";
  EXPECT_EQ(request.options["LXOpenURLFromViewControllerKey"].string(), "LXChapterListViewController");
  EXPECT_NE(request.options["LXOpenURLBaseURLKey"].string().find("chapter-list.html"), std::string::npos);
  // Emptying the queue first gives a navigation that was wrongly let through time to replace the
  // page before the links are counted.
  pumpMainUntilIdle();
  EXPECT_EQ(page("document.querySelectorAll('a.chapter').length"), "2") << "the opener refused it, the page stays";

  // A load the page starts by itself is offered with the hint to leave web
  // addresses alone; the app's own addresses it never reaches by itself.
  page("location.href = 'qor://p/profile?worksID=502'");
  page("location.href = 'https://example.org/topic'");
  ASSERT_TRUE(pumpMainUntil([&] { return opener->requests().size() >= 2; }, kLoadCapSeconds));
  pumpMainUntilIdle();
  // One request came from the tap and one from the web address; the qor address set by the script
  // is not among them. The wait ends at two or more and the queue is then emptied, so a third
  // request would be noticed.
  ASSERT_EQ(opener->requests().size(), 2u);
  EXPECT_EQ(opener->requests().back().url, "https://example.org/topic");
  EXPECT_TRUE(opener->requests().back().options["LXOpenURLShouldIgnoreHTTPKey"].asBool());
}

TEST_F(LXChapterListViewControllerTest, OnlyTheDarkStyleIsDark) {
  auto screen = show(0x88);
  // Light and default share one look. The last row passes the bare number 2 and expects the dark
  // look.
  struct Case {
    ZKThemeStyle style;
    bool dark;
  } cases[] = {{ZKThemeStyleDark, true}, {ZKThemeStyleLight, false}, {ZKThemeStyleDefault, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    // One screen goes through all the rows, so each row after the first also shows that the look
    // set before it is replaced.
    screen->setThemeStyle(c.style);
    EXPECT_EQ(screen->view()->backgroundColor()->CGColor(),
              (c.dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor())->CGColor());
    EXPECT_EQ(screen->preferredStatusBarStyle(), c.dark ? UIStatusBarStyleLightContent : UIStatusBarStyleDefault);
    // In the dark look the red part of the title colour is 149 of 255, about 0.584. Colour parts
    // are fractions, so they are compared with a small tolerance.
    EXPECT_NEAR(screen->titleLabel()->textColor()->CGColor().red, c.dark ? 149 / 255.0 : zk_blackColor()->CGColor().red,
                1e-6);
  }
}

}  // namespace
