/*
 * Checks how a page view controller turns pages, by dragging and by setting them in code. A small
 * book makes numbered pages on request and logs what the delegate hears, so a turn can be compared
 * as a list of strings. The tests show the controller in a window, move a finger or set pages, and
 * let the manual clock run out. They then check the log, the page shown and the child controllers
 * that remain.
 */
#include "platform/uikit/UIPageViewController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

// A numbered screen that counts how often it has appeared and disappeared, so a test can tell a
// missing or doubled callback from a correct one.
class Page : public UIViewController {
 public:
  explicit Page(int number) : number(number) {}
  void viewDidAppear(bool) override { ++appeared; }
  void viewDidDisappear(bool) override { ++disappeared; }
  int number;
  int appeared = 0, disappeared = 0;
};

// The cast is unchecked. It holds because the tests here put nothing but `Page` objects into the
// controller.
int numberOf(const Ref<UIViewController>& c) { return std::static_pointer_cast<Page>(c)->number; }

// Pages 1 to `last`, made when asked.
class Book : public UIPageViewControllerDataSource, public UIPageViewControllerDelegate {
 public:
  explicit Book(int last) : last(last) {}
  // Returns null at the first page, which is how the controller learns that there is nothing to
  // turn to. Each request makes a new page, so tests compare numbers rather than pointers.
  Ref<UIViewController> viewControllerBeforeViewController(UIPageViewController&, UIViewController& c) override {
    int n = static_cast<Page&>(c).number;
    return n > 1 ? std::make_shared<Page>(n - 1) : nullptr;
  }
  Ref<UIViewController> viewControllerAfterViewController(UIPageViewController&, UIViewController& c) override {
    int n = static_cast<Page&>(c).number;
    // With `last` at 3, page 2 gives page 3 and page 3 gives null.
    return n < last ? std::make_shared<Page>(n + 1) : nullptr;
  }
  void willTransitionToViewControllers(UIPageViewController&, const std::vector<Ref<UIViewController>>& pending) override {
    // Logs the number of the page coming in, while the entry for the end of a turn names the page
    // it started from.
    log.push_back("will " + std::to_string(numberOf(pending.front())));
  }
  void didFinishAnimating(UIPageViewController&, bool finished, const std::vector<Ref<UIViewController>>& previous,
                          bool completed) override {
    // Writes the two flags separately because they differ in meaning: one says whether the
    // animation ran to its end, the other whether the page changed. A turn from 2 that falls back
    // reads "finished not completed from 2".
    log.push_back(std::string(finished ? "finished" : "not finished") + (completed ? " completed" : " not completed") +
                  " from " + std::to_string(numberOf(previous.front())));
  }
  int last;
  std::vector<std::string> log;
};

class UIPageViewControllerTest : public ::testing::Test {
 public:
  void settle() {
    settleOnClock(clock.clock());
  }
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
};

TEST_F(UIPageViewControllerTest, DragsReportWhetherTheTurnCompleted) {
  struct Row {
    const char* sentence;
    // The page shown at first. Starting at 1 or 3 in a book of three leaves one side without a
    // neighbour.
    int start;
    double from, to;  // the finger's x, at mid-height
    double seconds;
    std::vector<std::string> log;
    int shown;
  };
  // The screen is 375 wide; a slow drag is 1 s long, a fling 0.05 s.
  const std::vector<Row> rows = {
      {"a drag left past half way turns forward", 2, 350, 100, 1, {"will 3", "finished completed from 2"}, 3},
      {"a drag right past half way turns back", 2, 30, 300, 1, {"will 1", "finished completed from 2"}, 1},
      {"a short slow drag falls back", 2, 300, 230, 1, {"will 3", "finished not completed from 2"}, 2},
      {"a short fling turns", 2, 300, 230, 0.05, {"will 3", "finished completed from 2"}, 3},
      {"a drag that comes back to where it began falls back", 2, 300, 280, 1, {"will 3", "finished not completed from 2"}, 2},
      {"no page before the first: nothing is reported", 1, 30, 300, 1, {}, 1},
      {"no page after the last: nothing is reported", 3, 350, 100, 1, {}, 3},
  };
  // Half of the width is 187.5. Going from 350 to 100 covers 250 points and turns. Going from 300
  // to 230 covers 70, which falls back at 70 points a second and turns at 1400.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    auto book = std::make_shared<Book>(3);
    auto pages = UIPageViewController::create(UIPageViewControllerTransitionStyleScroll,
                                              UIPageViewControllerNavigationOrientationHorizontal, 10);
    pages->setDataSource(book);
    pages->setDelegate(book);
    // Kept in a variable, so its counters can still be read after a turn has removed it from the
    // controller.
    auto first = std::make_shared<Page>(row.start);
    pages->setViewControllers({first}, UIPageViewControllerNavigationDirectionForward, false);
    Ref<UIWindow> window = showInWindow(pages);
    settle();
    UITouchDriver touch(window, clock.clock());
    touch.drag({row.from, 300}, {row.to, 300}, row.seconds, 15);
    settle();
    // Compares the full list, so an extra or repeated delegate call fails as well as a missing
    // one.
    EXPECT_EQ(book->log, row.log);
    ASSERT_EQ(pages->viewControllers().size(), 1u);
    const Ref<UIViewController>& shown = pages->viewControllers().front();
    EXPECT_EQ(numberOf(shown), row.shown);
    EXPECT_EQ(pages->childViewControllers().size(), 1u) << "the other page left";
    EXPECT_EQ(shown->view()->frame(), pages->view()->bounds());
    EXPECT_TRUE(shown->isAppeared());
    EXPECT_FALSE(pages->isTurning());
    // The old page disappears once if the turn went through, and not at all if it fell back.
    EXPECT_EQ(first->disappeared, row.shown != row.start ? 1 : 0);
  }
}

TEST_F(UIPageViewControllerTest, ATurnCutShortByLeavingTheWindowIsNotFinished) {
  auto book = std::make_shared<Book>(3);
  auto pages = UIPageViewController::create(UIPageViewControllerTransitionStyleScroll,
                                            UIPageViewControllerNavigationOrientationHorizontal);
  pages->setDataSource(book);
  pages->setDelegate(book);
  pages->setViewControllers({std::make_shared<Page>(1)}, UIPageViewControllerNavigationDirectionForward, false);
  Ref<UIWindow> window = showInWindow(pages);
  settle();
  UITouchDriver touch(window, clock.clock());
  // Covers 250 points, so the turn to page 2 is already decided when the finger lifts; what
  // remains is the slide.
  touch.drag({350, 300}, {100, 300}, 1, 15);
  // The settling slide is under way when the pages leave the window.
  pages->view()->removeFromSuperview();
  settle();
  // The animation was cut off, hence not finished, but the page did change, hence completed. The
  // controller must agree and hold page 2.
  EXPECT_EQ(book->log, (std::vector<std::string>{"will 2", "not finished completed from 1"}));
  EXPECT_EQ(numberOf(pages->viewControllers().front()), 2);
}

TEST_F(UIPageViewControllerTest, MidTurnTheNewPageStandsBesideTheOldOneAtTheSpacing) {
  auto book = std::make_shared<Book>(3);
  auto pages = UIPageViewController::create(UIPageViewControllerTransitionStyleScroll,
                                            UIPageViewControllerNavigationOrientationHorizontal, 10);
  pages->setDataSource(book);
  pages->setViewControllers({std::make_shared<Page>(1)}, UIPageViewControllerNavigationDirectionForward, false);
  Ref<UIWindow> window = showInWindow(pages);
  settle();
  UITouchDriver touch(window, clock.clock());
  // Moves the finger 100 points to the left and keeps it down, so the turn stays open while the
  // frames are read.
  touch.drag({300, 300}, {200, 300}, 0.25, 10, false);
  ASSERT_TRUE(pages->isTurning());
  ASSERT_EQ(pages->childViewControllers().size(), 2u);
  // Children are in the order they were added: the page being left first, then the one coming in.
  CGRect old = pages->childViewControllers()[0]->view()->frame();
  CGRect next = pages->childViewControllers()[1]->view()->frame();
  EXPECT_EQ(old.origin.x, -100);
  // The old page ends at -100 + 375 = 275, so with the spacing of 10 the new one starts at 285.
  EXPECT_EQ(next.origin.x, CGRectGetMaxX(old) + 10);
  // Ends the open turn before the window and the pages go out of scope.
  touch.lift();
  settle();
}

TEST_F(UIPageViewControllerTest, SettingPagesCompletesOnceTheSlideEnds) {
  auto pages = UIPageViewController::create(UIPageViewControllerTransitionStyleScroll,
                                            UIPageViewControllerNavigationOrientationHorizontal);
  std::vector<std::string> log;
  // Makes a completion handler that logs under the given name. It holds the log by reference, so
  // the log has to outlive the handlers.
  auto note = [&log](const char* what) { return [&log, what](bool finished) { log.push_back(std::string(what) + (finished ? " finished" : " not finished")); }; };
  // Set before there is a window, yet the handler must still be called and report that it
  // finished.
  pages->setViewControllers({std::make_shared<Page>(1)}, UIPageViewControllerNavigationDirectionForward, true, note("first"));
  Ref<UIWindow> window = showInWindow(pages);
  settle();
  auto second = std::make_shared<Page>(2);
  pages->setViewControllers({second}, UIPageViewControllerNavigationDirectionReverse, true, note("second"));
  // A turn under way refuses another.
  pages->setViewControllers({std::make_shared<Page>(3)}, UIPageViewControllerNavigationDirectionForward, true, note("third"));
  // Runs the queue without settling, so the slide of the second page is still under way. The
  // refused third request reports back already, ahead of the second.
  pumpMainUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"first finished", "third not finished"}));
  EXPECT_EQ(second->view()->frame().origin.x, 0) << "at its final place in the model already";
  settle();
  EXPECT_EQ(log, (std::vector<std::string>{"first finished", "third not finished", "second finished"}));
  // The refused page must leave no trace: the second is the one that stays, and it appears once.
  EXPECT_EQ(pages->viewControllers().front(), second);
  EXPECT_EQ(second->appeared, 1);
}

}  // namespace
