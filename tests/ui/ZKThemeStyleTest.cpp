/*
 * Checks how a theme style passes down a view tree and which views are told of a change, in what
 * order. A view without a style of its own takes that of its nearest styled ancestor, or light if
 * there is none; a view with its own style shields what lies below it. The test views log their
 * name and the style they read inside the hook, so comparing logs checks the order and also that
 * the new style is already readable by then. Adding and moving views sends hooks too, so tests
 * clear the log once their tree is built.
 */
#include "ui/look/ZKThemeStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/uikit/UIView.h"
#include "ui/ZKKitInstall.h"

namespace {

using Hooks = std::vector<std::pair<std::string, ZKThemeStyle>>;

// Records each hook with the style the view reads inside it.
class ThemedView : public UIView, public ZKThemeStyleObserving {
 public:
  ThemedView(std::string name, Hooks* log) : name_(std::move(name)), log_(log) {}
  static Ref<ThemedView> make(const std::string& name, Hooks* log) { return std::make_shared<ThemedView>(name, log); }

  void zk_themeStyleDidChange() override {
    ZKThemeStyleObserving::zk_themeStyleDidChange();
    ++hooks;
    if (log_) log_->push_back({name_, zk_themeStyle(*this)});
  }

  int hooks = 0;

 private:
  std::string name_;
  // Borrowed, so it has to outlive the view. Null means that only the counter is kept, as the
  // large trees below do.
  Hooks* log_;
};

class ZKThemeStyleTest : public ::testing::Test {
 protected:
  void SetUp() override { ZKKitInstall(); }
  Hooks log;
};

TEST_F(ZKThemeStyleTest, ARootIsLightAndAViewAddedUnderADarkOneTurnsDarkWithOneHook) {
  Ref<ThemedView> view = ThemedView::make("v", &log);
  EXPECT_EQ(zk_themeStyle(*view), ZKThemeStyleLight);
  // The own style stays at default; light is only what a view reads when neither it nor an
  // ancestor sets anything.
  EXPECT_EQ(zk_ownThemeStyle(*view), ZKThemeStyleDefault);

  Ref<UIView> dark = UIView::create();
  zk_setThemeStyle(*dark, ZKThemeStyleDark);
  dark->addSubview(view);
  EXPECT_EQ(log, (Hooks{{"v", ZKThemeStyleDark}}));
  EXPECT_EQ(zk_themeStyle(*view), ZKThemeStyleDark);
}

TEST_F(ZKThemeStyleTest, SettingNothingNewSendsNoHook) {
  Ref<ThemedView> view = ThemedView::make("v", &log);
  zk_setThemeStyle(*view, ZKThemeStyleDefault);
  EXPECT_TRUE(log.empty());

  zk_setThemeStyle(*view, ZKThemeStyleDark);
  EXPECT_EQ(log, (Hooks{{"v", ZKThemeStyleDark}}));
  zk_setThemeStyle(*view, ZKThemeStyleDark);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ZKThemeStyleTest, AnOwnLightOverAnInheritedLightStillHooksTheInheritingSubtree) {
  Ref<ThemedView> view = ThemedView::make("v", &log);
  Ref<ThemedView> child = ThemedView::make("c", &log);
  view->addSubview(child);
  log.clear();
  zk_setThemeStyle(*view, ZKThemeStyleLight);
  // Both views read light before and after, yet both are hooked: setting an own style counts as a
  // change even if the resulting value is equal.
  EXPECT_EQ(log, (Hooks{{"c", ZKThemeStyleLight}, {"v", ZKThemeStyleLight}}));
}

TEST_F(ZKThemeStyleTest, AnOwnStyleShieldsItsSubtreeAndRemovingItHooksChildrenFirst) {
  Ref<ThemedView> root = ThemedView::make("root", &log);
  Ref<ThemedView> p = ThemedView::make("P", &log);
  Ref<ThemedView> q = ThemedView::make("Q", &log);
  zk_setThemeStyle(*root, ZKThemeStyleLight);
  root->addSubview(p);
  zk_setThemeStyle(*p, ZKThemeStyleDark);
  p->addSubview(q);
  EXPECT_EQ(zk_themeStyle(*q), ZKThemeStyleDark);
  log.clear();

  zk_setThemeStyle(*root, ZKThemeStyleDark);
  zk_setThemeStyle(*root, ZKThemeStyleLight);
  // Neither P nor Q appears, because P's own dark style cuts them off from the root.
  EXPECT_EQ(log, (Hooks{{"root", ZKThemeStyleDark}, {"root", ZKThemeStyleLight}}));
  log.clear();

  // Without its own style P falls back to the root's light, and Q, which inherits through P,
  // changes with it. The child is told first.
  zk_setThemeStyle(*p, ZKThemeStyleDefault);
  EXPECT_EQ(log, (Hooks{{"Q", ZKThemeStyleLight}, {"P", ZKThemeStyleLight}}));
  EXPECT_EQ(zk_themeStyle(*p), ZKThemeStyleLight);
  EXPECT_EQ(zk_themeStyle(*q), ZKThemeStyleLight);
}

TEST_F(ZKThemeStyleTest, HooksArriveInPostOrderFrontMostSiblingFirst) {
  Ref<ThemedView> a = ThemedView::make("A", &log);
  Ref<ThemedView> b = ThemedView::make("B", &log);
  Ref<ThemedView> c = ThemedView::make("C", &log);
  Ref<ThemedView> d = ThemedView::make("D", &log);
  a->addSubview(b);
  b->addSubview(c);
  a->addSubview(d);
  log.clear();
  zk_setThemeStyle(*a, ZKThemeStyleDark);
  // D was added after B and so lies in front of it. The walk takes D, then goes down to C before
  // B, and ends with A, where the change was made.
  EXPECT_EQ(log, (Hooks{{"D", ZKThemeStyleDark}, {"C", ZKThemeStyleDark}, {"B", ZKThemeStyleDark}, {"A", ZKThemeStyleDark}}));
}

TEST_F(ZKThemeStyleTest, MovesHookInheritingViewsOnlyAndRemovalReadsLight) {
  Ref<UIView> first = UIView::create();
  Ref<UIView> second = UIView::create();
  zk_setThemeStyle(*first, ZKThemeStyleDark);
  zk_setThemeStyle(*second, ZKThemeStyleDark);

  Ref<ThemedView> styled = ThemedView::make("styled", &log);
  Ref<ThemedView> under = ThemedView::make("under", &log);
  zk_setThemeStyle(*styled, ZKThemeStyleLight);
  styled->addSubview(under);
  log.clear();
  first->addSubview(styled);
  second->addSubview(styled);
  styled->removeFromSuperview();
  EXPECT_TRUE(log.empty()) << "a view with its own style moves silently";

  Ref<ThemedView> inheriting = ThemedView::make("inheriting", &log);
  Ref<ThemedView> below = ThemedView::make("below", &log);
  inheriting->addSubview(below);
  first->addSubview(inheriting);
  log.clear();
  second->addSubview(inheriting);  // same style on both sides: hooked all the same
  // One hook for each view, not two: leaving the first parent on the way to the second announces
  // nothing of its own.
  EXPECT_EQ(log, (Hooks{{"below", ZKThemeStyleDark}, {"inheriting", ZKThemeStyleDark}}));

  log.clear();
  inheriting->removeFromSuperview();
  EXPECT_EQ(log, (Hooks{{"below", ZKThemeStyleLight}, {"inheriting", ZKThemeStyleLight}}));
  EXPECT_EQ(zk_themeStyle(*inheriting), ZKThemeStyleLight);
}

TEST_F(ZKThemeStyleTest, AReadFillsTheCachesOfInheritingAncestors) {
  Ref<UIView> root = UIView::create();
  Ref<UIView> middle = UIView::create();
  Ref<UIView> leaf = UIView::create();
  root->addSubview(middle);
  middle->addSubview(leaf);
  zk_setThemeStyle(*root, ZKThemeStyleDark);
  // This read matters for the next step: it leaves dark remembered along the path, and the change
  // to 7 has to replace it down to the leaf.
  EXPECT_EQ(zk_themeStyle(*leaf), ZKThemeStyleDark);
  // Values other than 0, 1 and 2 are handed down unchanged.
  zk_setThemeStyle(*root, 7);
  EXPECT_EQ(zk_themeStyle(*leaf), 7u);
}

// A view that rearranges the tree from its hook, as restyling code may.
class RearrangingView : public UIView, public ZKThemeStyleObserving {
 public:
  std::function<void()> onChange;
  void zk_themeStyleDidChange() override {
    // The callback is taken out before it runs, so a second hook, such as the one caused by
    // removing this view, finds nothing to run.
    if (auto change = std::exchange(onChange, nullptr)) change();
  }
};

TEST_F(ZKThemeStyleTest, HooksMayRearrangeTheTreeDuringAWalk) {
  Ref<UIView> root = UIView::create();
  auto leaver = std::make_shared<RearrangingView>();
  Ref<ThemedView> sibling = ThemedView::make("sibling", &log);
  Ref<ThemedView> added = ThemedView::make("added", &log);
  root->addSubview(sibling);
  root->addSubview(leaver);
  log.clear();
  // Visited first (front-most), the leaver takes itself and its sibling out and
  // adds a fresh view; the walk carries on over what it set out to visit.
  leaver->onChange = [&, self = leaver.get()] {
    sibling->removeFromSuperview();
    self->removeFromSuperview();
    root->addSubview(added);
  };
  // With the test's own reference dropped, only the tree and the walk can keep the view alive. The
  // lambda holds a raw pointer for the same reason: an owning one, stored in the view itself,
  // would be a cycle and the view would never expire.
  Weak<RearrangingView> gone = leaver;
  leaver.reset();
  zk_setThemeStyle(*root, ZKThemeStyleDark);
  EXPECT_TRUE(gone.expired());
  // The moves hook on their own; the walk still reaches the removed sibling.
  EXPECT_EQ(log, (Hooks{{"sibling", ZKThemeStyleLight}, {"added", ZKThemeStyleDark}, {"sibling", ZKThemeStyleLight}}));
  EXPECT_EQ(zk_themeStyle(*added), ZKThemeStyleDark);
}

TEST_F(ZKThemeStyleTest, AHundredThousandInheritingViewsGetOneHookEach) {
  // A chain 100,000 deep, and a tree of ten subviews a view (appending to one
  // long row of siblings costs the platform time of its own).
  for (bool deep : {true, false}) {
    Ref<ThemedView> root = ThemedView::make("root", nullptr);
    std::vector<Ref<ThemedView>> views;
    views.reserve(100000);
    for (size_t i = 0; i < 100000; ++i) {
      // In the wide tree view i hangs under view (i - 1) / 10: views 1 to 10 under view 0, views
      // 11 to 20 under view 1. In the chain each hangs under the one before, where a recursive
      // walk would nest 100,000 calls.
      UIView* parent = i == 0 ? root.get() : deep ? views[i - 1].get() : views[(i - 1) / 10].get();
      views.push_back(ThemedView::make("", nullptr));
      parent->addSubview(views.back());
    }
    // An own-style subtree of its own under the root: never entered.
    Ref<ThemedView> shielded = ThemedView::make("", nullptr);
    Ref<ThemedView> shieldedChild = ThemedView::make("", nullptr);
    zk_setThemeStyle(*shielded, ZKThemeStyleLight);
    shielded->addSubview(shieldedChild);
    root->addSubview(shielded);
    // Building the tree has already sent hooks, so the counters start again from zero.
    for (const Ref<ThemedView>& v : views) v->hooks = 0;
    shielded->hooks = shieldedChild->hooks = root->hooks = 0;

    zk_setThemeStyle(*root, ZKThemeStyleDark);
    EXPECT_EQ(root->hooks, 1) << deep;
    EXPECT_EQ(shielded->hooks + shieldedChild->hooks, 0) << deep;
    size_t wrong = 0;
    // Counts the views that differ and checks the sum once, so a failure gives one message rather
    // than up to 100,000.
    for (const Ref<ThemedView>& v : views) wrong += v->hooks != 1 || zk_themeStyle(*v) != ZKThemeStyleDark;
    EXPECT_EQ(wrong, 0u) << deep;
  }
}

TEST(ZKThemeStyleDeathTest, StylesBelongToTheMainThread) {
  Ref<UIView> view = UIView::create();
  // The thread is started inside the statement because that runs in a child process, which would
  // not inherit a thread already running. Reading a style is bound to the main thread just as
  // setting one is.
  EXPECT_DEATH(std::thread([&] { zk_setThemeStyle(*view, ZKThemeStyleDark); }).join(),
               "zk_setThemeStyle called off the main thread");
  EXPECT_DEATH(std::thread([&] { zk_themeStyle(*view); }).join(), "zk_themeStyle called off the main thread");
}

}  // namespace
