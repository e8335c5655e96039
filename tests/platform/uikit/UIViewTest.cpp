/*
 * Exercises the view tree through small hand-built hierarchies: subview and layer order, move
 * hooks, tint, layout, geometry, hit testing, drawing, descriptions, very deep or wide trees,
 * non-finite frames and calls from the wrong thread. Tests that care about callback order use a
 * view subclass that writes into a vector owned by the test: they build the tree, clear the
 * vector, make a change and compare what was written. Other subclasses override hit testing or
 * drawing so that the result shows the override was used. The move hooks are process-wide and
 * reach the listening test through a global pointer, which has to be reset before that test's
 * vector goes away.
 */
#include "platform/uikit/UIView.h"

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Records its hooks and layout passes in one shared journal.
class JournalView : public UIView {
 public:
  // The journal is borrowed, not owned, so it must outlive the view. The tests declare the vector
  // before the views, which destroys it after them.
  JournalView(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal) {}
  // A null argument means the view is leaving, and the "(nil)" suffix keeps that apart from an
  // arrival in the journal. None of these overrides calls the base version.
  void willMoveToSuperview(UIView* s) override { note(s ? "willMoveToSuperview" : "willMoveToSuperview(nil)"); }
  void didMoveToSuperview() override { note("didMoveToSuperview"); }
  void willMoveToWindow(UIWindow* w) override { note(w ? "willMoveToWindow" : "willMoveToWindow(nil)"); }
  void didMoveToWindow() override { note("didMoveToWindow"); }
  void didAddSubview(UIView*) override { note("didAddSubview"); }
  void willRemoveSubview(UIView*) override { note("willRemoveSubview"); }
  void layoutSubviews() override { note("layoutSubviews"); }
  void tintColorDidChange() override { note("tintColorDidChange"); }

 private:
  // An entry is the view's name, a space and the hook, such as "child didMoveToWindow". Views
  // sharing a journal are therefore checked for their order relative to each other, not just for
  // their own calls.
  void note(const std::string& what) { journal_->push_back(name_ + " " + what); }
  std::string name_;
  std::vector<std::string>* journal_;
};

// Reads the order of the subviews as tags, back to front, so that a whole arrangement can be
// compared in one line.
std::vector<int64_t> tags(const UIView& view) {
  std::vector<int64_t> result;
  for (const Ref<UIView>& v : view.subviews()) result.push_back(v->tag());
  return result;
}

// The layers the parent's layer should hold, taken from the subviews in their order. They are
// compared by address with actualLayers, so an equal-looking but different layer would not pass.
std::vector<const CALayer*> expectedLayers(const UIView& view) {
  std::vector<const CALayer*> result;
  for (const Ref<UIView>& v : view.subviews()) result.push_back(v->layer().get());
  return result;
}

std::vector<const CALayer*> actualLayers(const UIView& view) {
  std::vector<const CALayer*> result;
  for (const Ref<CALayer>& l : view.layer()->sublayers()) result.push_back(l.get());
  return result;
}

TEST(UIViewTest, SubviewOrderAndLayerOrderAgree) {
  Ref<UIView> parent = UIView::create();
  std::vector<Ref<UIView>> children;
  for (int i = 1; i <= 4; ++i) {
    children.push_back(UIView::create());
    children.back()->setTag(i);
  }
  parent->addSubview(children[0]);
  parent->addSubview(children[1]);
  // Index 0 is the back, giving 3, 1, 2; the next line puts 4 directly above 3, giving 3, 4, 1, 2.
  parent->insertSubviewAtIndex(children[2], 0);
  parent->insertSubviewAboveSubview(children[3], children[2].get());
  EXPECT_EQ(tags(*parent), (std::vector<int64_t>{3, 4, 1, 2}));
  parent->bringSubviewToFront(children[2].get());
  EXPECT_EQ(tags(*parent), (std::vector<int64_t>{4, 1, 2, 3}));
  parent->sendSubviewToBack(children[1].get());
  EXPECT_EQ(tags(*parent), (std::vector<int64_t>{2, 4, 1, 3}));
  // The view is already a subview here, so this is a move: 3 leaves the end of 2, 4, 1, 3 and
  // lands just before 2.
  parent->insertSubviewBelowSubview(children[2], children[1].get());
  EXPECT_EQ(tags(*parent), (std::vector<int64_t>{3, 2, 4, 1}));
  parent->addSubview(children[2]);  // adding again moves it to the front
  EXPECT_EQ(tags(*parent), (std::vector<int64_t>{2, 4, 1, 3}));
  parent->exchangeSubviewAtIndex(0, 3);
  EXPECT_EQ(tags(*parent), (std::vector<int64_t>{3, 4, 1, 2}));
  // Checked after the inserts, moves and exchange above, so a step that reordered only the views
  // or only the layers shows up here.
  EXPECT_EQ(actualLayers(*parent), expectedLayers(*parent));
  children[3]->removeFromSuperview();
  EXPECT_EQ(tags(*parent), (std::vector<int64_t>{3, 1, 2}));
  EXPECT_EQ(actualLayers(*parent), expectedLayers(*parent));
  parent->addSubview(parent);  // a view cannot contain itself
  children[0]->addSubview(parent);  // nor an ancestor
  // Both calls above would have closed a cycle. The second would also have given parent a
  // superview, so null here shows it was refused.
  EXPECT_EQ(parent->superview(), nullptr);
  EXPECT_EQ(parent->viewWithTag(2), children[1].get());
}

TEST(UIViewTest, MoveHooksRunInOrder) {
  std::vector<std::string> journal;
  Ref<UIWindow> window = UIWindow::create();
  auto parent = std::make_shared<JournalView>("parent", &journal);
  auto child = std::make_shared<JournalView>("child", &journal);
  window->addSubview(parent);
  // Drops what attaching parent to the window wrote, leaving only the entries caused by the child.
  journal.clear();
  parent->addSubview(child);
  // The will hooks come first, superview before window, and the did hooks close in the reverse
  // order. The parent hears of its new subview last. No layoutSubviews entry appears, because
  // adding a view does not lay it out on the spot.
  EXPECT_EQ(journal, (std::vector<std::string>{"child willMoveToSuperview", "child willMoveToWindow",
                                               "child tintColorDidChange", "child didMoveToWindow",
                                               "child didMoveToSuperview", "parent didAddSubview"}));
  journal.clear();
  child->removeFromSuperview();
  // On removal the parent is told first, before the child hears anything. The tint notice comes
  // again, since leaving the parent can change the inherited colour.
  EXPECT_EQ(journal, (std::vector<std::string>{"parent willRemoveSubview", "child willMoveToSuperview(nil)",
                                               "child willMoveToWindow(nil)", "child tintColorDidChange",
                                               "child didMoveToWindow", "child didMoveToSuperview"}));
}

TEST(UIViewTest, TintIsInherited) {
  std::vector<std::string> journal;
  Ref<UIView> root = UIView::create();
  auto middle = std::make_shared<JournalView>("middle", &journal);
  auto leaf = std::make_shared<JournalView>("leaf", &journal);
  root->addSubview(middle);
  middle->addSubview(leaf);
  journal.clear();
  root->setTintColor(UIColor::redColor());
  EXPECT_TRUE(leaf->tintColor()->isEqual(*UIColor::redColor()));
  // The notice travels down, parent before child. The root is a plain UIView and writes nothing.
  EXPECT_EQ(journal, (std::vector<std::string>{"middle tintColorDidChange", "leaf tintColorDidChange"}));
  journal.clear();
  middle->setTintColor(UIColor::greenColor());
  root->setTintColor(UIColor::blueColor());  // hidden below middle's own tint
  EXPECT_TRUE(leaf->tintColor()->isEqual(*UIColor::greenColor()));
  // Both entries come from the green tint. The root's change to blue stops at middle, which has a
  // tint of its own, so neither view is notified a second time.
  EXPECT_EQ(journal, (std::vector<std::string>{"middle tintColorDidChange", "leaf tintColorDidChange"}));
  // Null takes away the root's own tint and leaves the default one, whose green component is
  // 122/255, about 0.478.
  root->setTintColor(nullptr);
  double r, g, b, a;
  root->tintColor()->getRed(&r, &g, &b, &a);
  EXPECT_NEAR(g, 122.0 / 255, 1e-9);
}

TEST(UIViewTest, LayoutRunsOncePerRequest) {
  std::vector<std::string> journal;
  auto view = std::make_shared<JournalView>("view", &journal);
  view->setFrame(CGRectMake(0, 0, 10, 10));
  // Uses up any layout still pending from the set-up, so that the next call can show that nothing
  // runs without a request.
  view->layoutIfNeeded();
  journal.clear();
  view->layoutIfNeeded();
  EXPECT_TRUE(journal.empty());
  // Requests do not add up: two of them before a pass still give one layoutSubviews.
  view->setNeedsLayout();
  view->setNeedsLayout();
  view->layoutIfNeeded();
  EXPECT_EQ(journal, std::vector<std::string>{"view layoutSubviews"});
  journal.clear();
  view->setFrame(CGRectMake(5, 5, 10, 10));  // moving keeps the size: no layout
  view->layoutIfNeeded();
  EXPECT_TRUE(journal.empty());
  // The width goes from 10 to 20, and a change of size asks for layout by itself, without
  // setNeedsLayout.
  view->setBounds(CGRectMake(0, 0, 20, 10));
  view->layoutIfNeeded();
  EXPECT_EQ(journal, std::vector<std::string>{"view layoutSubviews"});
}

TEST(UIViewTest, AutoresizingFollowsTheSuperview) {
  Ref<UIView> parent = UIView::create(CGRectMake(0, 0, 100, 100));
  Ref<UIView> stretchy = UIView::create(CGRectMake(10, 10, 80, 20));
  stretchy->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  Ref<UIView> pinnedRight = UIView::create(CGRectMake(70, 50, 20, 20));
  pinnedRight->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin);
  parent->addSubview(stretchy);
  parent->addSubview(pinnedRight);
  // The parent grows by 100 across and 50 down. The first view can only stretch, so its width goes
  // from 80 to 180 between fixed margins of 10. The second keeps its size and its right margin of
  // 10, so its left margin goes from 70 to 170; the extra height goes to its flexible bottom
  // margin and y stays 50. The frames are read without a layout call in between.
  parent->setFrame(CGRectMake(0, 0, 200, 150));
  EXPECT_EQ(stretchy->frame(), CGRectMake(10, 10, 180, 20));
  EXPECT_EQ(pinnedRight->frame(), CGRectMake(170, 50, 20, 20));
}

TEST(UIViewTest, GeometryAndConversion) {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<UIView> scroller = UIView::create(CGRectMake(10, 20, 100, 100));
  scroller->setBounds(CGRectMake(0, 50, 100, 100));  // scrolled down by 50
  Ref<UIView> content = UIView::create(CGRectMake(5, 60, 20, 20));
  Ref<UIView> turned = UIView::create(CGRectMake(100, 100, 40, 20));
  // The turn is about the centre, (120, 110). The corner (0, 0) lies at (-20, -10) from it, which
  // a quarter turn with y pointing down takes to (10, -20), hence (130, 90) in the window.
  turned->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
  window->addSubview(scroller);
  scroller->addSubview(content);
  window->addSubview(turned);

  // A null destination stands for the window's coordinates. In the first case (0, 0) becomes (5,
  // 60) in the scroller, (5, 10) once the bounds origin of 50 is taken off, and (15, 30) after
  // adding the scroller's frame origin.
  struct Case {
    const char* sentence;
    const UIView* from;
    CGPoint point;
    const UIView* to;
    CGPoint expected;
  } cases[] = {
      {"a point of scrolled content lands above by the scroll offset", content.get(), {0, 0}, nullptr, {15, 30}},
      {"the scroll view's origin shows its bounds origin", scroller.get(), {0, 50}, window.get(), {10, 20}},
      {"window to content undoes the scroll", window.get(), {15, 30}, content.get(), {0, 0}},
      {"a rotated view's top-left corner turns about its centre", turned.get(), {0, 0}, nullptr, {130, 90}},
      {"a rotated view's right edge points down", turned.get(), {40, 0}, nullptr, {130, 130}},
      {"from rotated view to scrolled content", turned.get(), {0, 0}, content.get(), {115, 60}},
  };
  for (const Case& c : cases) {
    CGPoint p = c.from->convertPointToView(c.point, c.to);
    EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.sentence;
    EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.sentence;
    // Takes the result back to where it started, so both directions are checked. With a null
    // destination there is no view to convert from, and the source view does it with
    // convertPointFromView. The tolerance is needed because the cosine of M_PI / 2 is not exactly
    // zero in floating point.
    CGPoint back = c.to ? c.to->convertPointToView(p, c.from) : c.from->convertPointFromView(p, nullptr);
    EXPECT_NEAR(back.x, c.point.x, 1e-9) << c.sentence;
    EXPECT_NEAR(back.y, c.point.y, 1e-9) << c.sentence;
  }
  // The frame is the upright box around the turned view, so 40 by 20 becomes 20 by 40 and x is 120
  // - 10 = 110. The bounds are untouched by the transform.
  CGRect turnedFrame = turned->frame();
  EXPECT_NEAR(turnedFrame.origin.x, 110, 1e-9);
  EXPECT_NEAR(turnedFrame.size.width, 20, 1e-9);
  EXPECT_NEAR(turnedFrame.size.height, 40, 1e-9);
  EXPECT_EQ(turned->bounds().size, CGSizeMake(40, 20));
}

class RoundButton : public UIView {
 public:
  using UIView::UIView;
  // The point is in the view's own coordinates, so the centre comes from the bounds and not from
  // the frame. The radius is half the width and the rim counts as inside; the height plays no part
  // in it.
  bool pointInside(CGPoint p, UIEvent*) const override {
    CGRect b = bounds();
    return std::hypot(p.x - CGRectGetMidX(b), p.y - CGRectGetMidY(b)) <= b.size.width / 2;
  }
};

TEST(UIViewTest, HitTestingHonoursOverridesAndState) {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 200, 200));
  EXPECT_EQ(window->hitTest({50, 50}, nullptr), nullptr);  // hidden until shown
  window->setHidden(false);
  auto round = std::make_shared<RoundButton>(CGRectMake(0, 0, 100, 100));
  Ref<UIView> inner = UIView::create(CGRectMake(40, 40, 20, 20));
  window->addSubview(round);
  round->addSubview(inner);
  Ref<UIView> over = UIView::create(CGRectMake(150, 150, 40, 40));
  window->addSubview(over);
  EXPECT_EQ(window->hitTest({50, 50}, nullptr), inner.get());
  // This is 20 from the centre, so within the circle, but left of inner, which starts at 40. The
  // point (5, 5) below is about 64 from the centre, beyond the radius of 50, and falls through to
  // the window.
  EXPECT_EQ(window->hitTest({30, 50}, nullptr), round.get());
  EXPECT_EQ(window->hitTest({5, 5}, nullptr), window.get());  // outside the circle
  EXPECT_EQ(window->hitTest({160, 160}, nullptr), over.get());
  over->setHidden(true);
  EXPECT_EQ(window->hitTest({160, 160}, nullptr), window.get());
  inner->setUserInteractionEnabled(false);
  // A view that takes no interaction does not block the point; the search goes on to the view
  // behind it.
  EXPECT_EQ(window->hitTest({50, 50}, nullptr), round.get());
  round->setAlpha(0);
  // An alpha of 0 takes round out of hit testing together with its subviews, which leaves the
  // window.
  EXPECT_EQ(window->hitTest({50, 50}, nullptr), window.get());
  EXPECT_EQ(window->hitTest({500, 50}, nullptr), nullptr);
}

class Dot : public UIView {
 public:
  using UIView::UIView;
  int draws = 0;
  // Fills only the left half, so one image shows both a painted and an untouched side. The counter
  // tells a fresh drawing from a reused one.
  void drawRect(CGRect rect) override {
    ++draws;
    UIColor::redColor()->setFill();
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, rect.size.width / 2, rect.size.height));
  }
};

TEST(UIViewTest, DrawRectFillsTheLayerAtTheWindowsScale) {
  // Set up before the window, so that the window is created under the profile with the scale of 3.
  ScopedDeviceProfile phone("iphone-5.5");
  Ref<UIWindow> window = UIWindow::create();
  auto dot = std::make_shared<Dot>(CGRectMake(0, 0, 10, 4));
  Ref<UIView> plain = UIView::create(CGRectMake(0, 10, 10, 4));
  window->addSubview(dot);
  window->addSubview(plain);
  window->snapshotImage();
  ASSERT_TRUE(dot->layer()->contents());
  EXPECT_EQ(dot->layer()->contents()->width(), 30u);  // 10 points at 3x
  // The fill covers 5 of 10 points, which is pixel columns 0 to 14. Column 5 is red, and column 25
  // stays transparent.
  EXPECT_EQ(dot->layer()->contents()->colorAt(5, 5).red, 1);
  EXPECT_EQ(dot->layer()->contents()->colorAt(25, 5).alpha, 0);
  // A view that does not override drawRect gets no backing image.
  EXPECT_EQ(plain->layer()->contents(), nullptr);
  window->snapshotImage();
  EXPECT_EQ(dot->draws, 1);  // drawn again only when asked
  dot->setNeedsDisplay();
  window->snapshotImage();
  EXPECT_EQ(dot->draws, 2);
}

// Hooks stay installed for the process; they write here only while a test listens.
std::vector<std::string>* hookJournal = nullptr;

TEST(UIViewTest, HooksAreInstalledOnceAndWrapTheMove) {
  std::vector<std::string> journal;
  hookJournal = &journal;
  // The hooks outlive this test, so they capture nothing and look up hookJournal on each call. The
  // first one wraps the move: without its call to original(), the view's own didMoveToSuperview
  // would not run.
  bool first = UIView::installHooks({[](UIView& view, const std::function<void()>& original) {
                                       if (hookJournal) hookJournal->push_back("before " + std::to_string(view.tag()));
                                       original();
                                       if (hookJournal) hookJournal->push_back("after " + std::to_string(view.tag()));
                                     },
                                     [](UIView& view) {
                                       if (hookJournal) hookJournal->push_back("appearance " + std::to_string(view.tag()));
                                     }});
  EXPECT_TRUE(first);
  // A second installation is refused and leaves the first in place, as the entries written further
  // down show.
  EXPECT_FALSE(UIView::installHooks({}));
  Ref<UIWindow> window = UIWindow::create();
  auto view = std::make_shared<JournalView>("v", &journal);
  view->setTag(7);
  journal.clear();
  window->addSubview(view);
  // The appearance hook runs after the tint notice and before didMoveToWindow, so a view already
  // has its defaults when it learns of its window. The wrapper encloses didMoveToSuperview alone.
  EXPECT_EQ(journal, (std::vector<std::string>{"v willMoveToSuperview", "v willMoveToWindow", "v tintColorDidChange",
                                               "appearance 7", "v didMoveToWindow", "before 7",
                                               "v didMoveToSuperview", "after 7"}));
  journal.clear();
  view->removeFromSuperview();
  window->addSubview(view);  // appearance defaults are applied once
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "appearance 7"), 0);
  // The hooks stay installed, and the vector ends with this test; a later move in another test
  // would otherwise write into freed memory.
  hookJournal = nullptr;
}

TEST(UIViewTest, DescriptionsShowTheTree) {
  Ref<UIView> root = UIView::create(CGRectMake(0, 0, 100, 50));
  Ref<UIView> child = UIView::create(CGRectMake(1, 2, 3, 4));
  child->setAlpha(0.5);
  child->setTag(9);
  root->addSubview(child);
  // A subview is indented by three spaces. The root, whose alpha and tag were never set, prints
  // neither, while the child prints both.
  EXPECT_EQ(root->recursiveDescription(),
            "<UIView frame={{0, 0}, {100, 50}}>\n   <UIView frame={{1, 2}, {3, 4}} alpha=0.5 tag=9>\n");
}

TEST(UIViewTest, DeepTreesAndManySubviews) {
  Ref<UIView> root = UIView::create(CGRectMake(0, 0, 10, 10));
  Ref<UIView> at = root;
  // View trees recurse in their depth, as the platform's do; a few thousand levels are fine.
  for (int i = 0; i < 2000; ++i) {
    Ref<UIView> next = UIView::create(CGRectMake(0, 0, 10, 10));
    at->addSubview(next);
    at = next;
  }
  root->layoutIfNeeded();
  EXPECT_GT(root->recursiveDescription().size(), 2000u);
  // A long row is built by appending; each append must not search the row.
  Ref<UIView> wide = UIView::create();
  for (int i = 0; i < 100000; ++i) wide->addSubview(UIView::create());
  ASSERT_EQ(wide->subviews().size(), 100000u);
  ASSERT_EQ(wide->layer()->sublayers().size(), 100000u);
  // Comparing the last entries, and the inserted one below, shows that views and layers keep the
  // same index in a long row.
  EXPECT_EQ(wide->layer()->sublayers().back(), wide->subviews().back()->layer());
  wide->insertSubviewAtIndex(UIView::create(), 50000);
  EXPECT_EQ(wide->layer()->sublayers()[50000], wide->subviews()[50000]->layer());
}

// A tree 10,000 deep in a window: built a view at a time, laid out, drawn
// and taken down without the depth costing stack or time per level.
TEST(UIViewTest, TenThousandDeepTreeBuildsLaysOutAndDraws) {
  ScopedDeviceProfile phone("iphone-4.7");
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 40, 40));
  Ref<UIView> at = window;
  for (int i = 0; i < 10000; ++i) {
    Ref<UIView> next = UIView::create(CGRectMake(0, 0, 40, 40));
    // Only the innermost view has a colour, and all of them cover the same 40 by 40 area. A red
    // pixel therefore proves that drawing reached the last level.
    if (i == 9999) next->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    at->addSubview(next);
    at = next;
  }
  EXPECT_EQ(at->window(), window.get());
  window->layoutIfNeeded();
  // Never made visible: the snapshot shows the tree all the same.
  Ref<CGImage> image = window->snapshotImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colorAt(10, 10), (CGColor{1, 0, 0, 1}));
  // Lets go of the innermost view, so that no local variable keeps a part of the chain alive and
  // the next line takes down the whole depth.
  at.reset();
  window->subviews().front()->removeFromSuperview();
}

TEST(UIViewTest, NonFiniteGeometryIsRefusedAndTheOldFrameKept) {
  const double kInf = std::numeric_limits<double>::infinity(), kNaN = std::nan("");
  // One bad number is enough to refuse the whole rectangle: with a NaN x, the sound size of 10 by
  // 10 is not taken over either.
  const CGRect kFrames[] = {{{kNaN, 0}, {10, 10}}, {{0, 0}, {kInf, 10}}, {{0, -kInf}, {10, 10}}, {{0, 0}, {10, kNaN}}};
  for (CGRect bad : kFrames) {
    Ref<UIView> view = UIView::create(CGRectMake(1, 2, 30, 40));
    view->setFrame(bad);
    EXPECT_EQ(view->frame(), CGRectMake(1, 2, 30, 40));
    view->setBounds(bad);
    view->setCenter({kNaN, kInf});
    // The layer can be reached without going through the view, so it has to refuse the same values
    // itself.
    view->layer()->setFrame(bad);
    EXPECT_EQ(view->frame(), CGRectMake(1, 2, 30, 40));
  }
}

// Off the main thread, each entry point logs its name and stops before it
// touches the tree.
TEST(UIViewDeathTest, CallsOffTheMainThreadStopWithTheMethodsName) {
  // In this style the child process runs the test binary afresh up to the death statement instead
  // of continuing from a bare fork, which suits a statement that starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* method;
    // The method string serves twice, as the trace label and as the start of the expected message,
    // so it must match the logged name exactly.
    std::function<void(const Ref<UIWindow>&, const Ref<UIView>&)> call;
  } kCalls[] = {
      {"UIView::setFrame", [](auto&, auto& view) { view->setFrame(CGRectMake(1, 2, 3, 4)); }},
      {"UIView::addSubview", [](auto& window, auto& view) { window->addSubview(view); }},
      {"UIView::removeFromSuperview", [](auto&, auto& view) { view->removeFromSuperview(); }},
      {"UIView::layoutIfNeeded", [](auto&, auto& view) { view->layoutIfNeeded(); }},
      {"UIView::setNeedsLayout", [](auto&, auto& view) { view->setNeedsLayout(); }},
      {"UIView::addGestureRecognizer", [](auto&, auto& view) { view->addGestureRecognizer(view->gestureRecognizers().front()); }},
      {"CALayer::setOpacity", [](auto&, auto& view) { view->layer()->setOpacity(0.5); }},
      {"CALayer::setCornerRadius", [](auto&, auto& view) { view->layer()->setCornerRadius(3); }},
      {"CALayer::addSublayer", [](auto& window, auto& view) { window->layer()->addSublayer(view->layer()); }},
      {"UIWindow::snapshotImage", [](auto& window, auto&) { window->snapshotImage(); }},
      {"UIWindow::setRootViewController", [](auto& window, auto&) { window->setRootViewController(nullptr); }},
      {"UIViewController::presentViewController",
       [](auto& window, auto&) { window->rootViewController()->presentViewController(nullptr, false, nullptr); }},
  };
  for (const auto& row : kCalls) {
    SCOPED_TRACE(row.method);
    // A fresh tree for each row, built on the main thread. The recognizer and the root controller
    // are there because some rows fetch them from the view or window before making their call.
    Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 100, 100));
    Ref<UIView> view = UIView::create(CGRectMake(0, 0, 10, 10));
    window->addSubview(view);
    view->addGestureRecognizer(std::make_shared<UIGestureRecognizer>());
    window->setRootViewController(std::make_shared<UIViewController>());
    // The statement runs only in the child process, which has to die inside the new thread. In the
    // parent process the tree stays as it was built.
    EXPECT_DEATH(std::thread([&] { row.call(window, view); }).join(),
                 std::string(row.method) + " called off the main thread");
  }
}

}  // namespace
