/*
 * Checks how constraints are switched on and off: activation finds the closest view that is an
 * ancestor of both items and adds the constraint there, and deactivation takes it off whichever
 * view holds it. Most tests build a small view tree, make constraints through the zk_ anchors, and
 * look at both zk_isActive and the holder's own constraint list, since the two must agree. The
 * rest cover the ancestor search itself, including what it remembers, how it treats separate and
 * very deep trees, and how it places layout guides.
 */
#include "ui/layout/ZKLayoutConstraintActivation.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

// The count must be exactly one, so a constraint that was installed twice fails this just as a
// missing one does.
bool holds(const UIView& view, const Ref<NSLayoutConstraint>& c) {
  const auto& all = view.constraints();
  return std::count(all.begin(), all.end(), c) == 1;
}

TEST(ZKLayoutConstraintActivationTest, ActivationInstallsOnTheClosestCommonAncestor) {
  Ref<UIView> root = UIView::create();
  Ref<UIView> outer = UIView::create();
  Ref<UIView> inner = UIView::create();
  Ref<UIView> sibling = UIView::create();
  // The tree is root with the children outer and sibling, and inner inside outer. So inner and
  // sibling meet at root, while inner and outer meet at outer itself: a view counts as its own
  // ancestor.
  root->addSubview(outer);
  outer->addSubview(inner);
  root->addSubview(sibling);
  struct Row {
    const char* what;
    Ref<NSLayoutConstraint> constraint;
    UIView* holder;
  } rows[] = {
      {"a single view holds its own width", zk_widthAnchor(*inner)->constraintEqualToConstant(10), inner.get()},
      {"a view and its subview: the outer view",
       zk_leadingAnchor(*inner)->constraintEqualToAnchor(zk_leadingAnchor(*outer), 4), outer.get()},
      {"cousins: the nearest shared ancestor", zk_topAnchor(*inner)->constraintEqualToAnchor(zk_topAnchor(*sibling)),
       root.get()},
      {"siblings: their superview", zk_widthAnchor(*outer)->constraintEqualToAnchor(zk_widthAnchor(*sibling)),
       root.get()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The ancestor can be asked for before activation; it has to name the view that the next step
    // installs on.
    EXPECT_EQ(zk_closestCommonAncestorView(*row.constraint).get(), row.holder);
    zk_setActive(row.constraint, true);
    EXPECT_TRUE(zk_isActive(*row.constraint));
    EXPECT_TRUE(holds(*row.holder, row.constraint));
    zk_setActive(row.constraint, true);  // twice installs once
    EXPECT_TRUE(holds(*row.holder, row.constraint));
    // Each row takes its constraint off again, so no row leaves anything installed for the next.
    zk_setActive(row.constraint, false);
    EXPECT_FALSE(zk_isActive(*row.constraint));
    EXPECT_FALSE(holds(*row.holder, row.constraint));
    zk_setActive(row.constraint, false);  // inactive: nothing to do
  }
}

TEST(ZKLayoutConstraintActivationTest, UnrelatedViewsAreLoggedAndStayInactive) {
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  Ref<NSLayoutConstraint> c = zk_leadingAnchor(*a)->constraintEqualToAnchor(zk_leadingAnchor(*b));
  ScopedLogCapture log;
  // With no shared ancestor there is nowhere to install the constraint, so the call logs the
  // reason and returns, leaving the constraint inactive.
  zk_setActive(c, true);
  EXPECT_FALSE(zk_isActive(*c));
  EXPECT_TRUE(log.contains("Failed find the closest common ancestor for constraint \"<NSLayoutConstraint"))
      << log.text();
  EXPECT_TRUE(log.contains("\" in order to activate it."));
  // Found later once the views share a tree: a failure is not remembered.
  Ref<UIView> root = UIView::create();
  root->addSubview(a);
  root->addSubview(b);
  zk_setActive(c, true);
  EXPECT_TRUE(holds(*root, c));
}

TEST(ZKLayoutConstraintActivationTest, DirectAddsCountAndDeactivationRemovesThere) {
  Ref<UIView> root = UIView::create();
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  root->addSubview(a);
  a->addSubview(b);
  Ref<NSLayoutConstraint> c = zk_widthAnchor(*b)->constraintEqualToConstant(5);
  // Activation would place this width on b, the only view it concerns. Adding it to root by hand
  // puts it elsewhere, so the deactivation below works only if it goes to the view that really
  // holds the constraint instead of working the ancestor out again.
  root->addConstraint(c);
  EXPECT_TRUE(zk_isActive(*c));
  zk_setActive(c, false);
  EXPECT_FALSE(holds(*root, c));
  EXPECT_FALSE(zk_isActive(*c));
}

TEST(ZKLayoutConstraintActivationTest, AFreedHolderLeavesTheConstraintInactiveAndReinstallable) {
  Ref<UIView> root = UIView::create();
  Ref<UIView> view = UIView::create();
  root->addSubview(view);
  Ref<NSLayoutConstraint> c = zk_widthAnchor(*view)->constraintEqualToConstant(5);
  {
    // The holder is unrelated to the constrained view and is freed at the end of this block, while
    // c itself lives on in the outer Ref. The constraint must then read as inactive, not point at
    // a freed holder.
    Ref<UIView> holder = UIView::create();
    holder->addConstraint(c);
    EXPECT_TRUE(zk_isActive(*c));
  }
  EXPECT_FALSE(zk_isActive(*c));
  zk_setActive(c, true);
  // The new activation ignores the former holder and lands on the view whose width it sets.
  EXPECT_TRUE(holds(*view, c));
}

TEST(ZKLayoutConstraintActivationTest, TheAncestorIsKeptWhileItLives) {
  Ref<UIView> first = UIView::create();
  Ref<UIView> second = UIView::create();
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  first->addSubview(a);
  first->addSubview(b);
  Ref<NSLayoutConstraint> c = zk_topAnchor(*a)->constraintEqualToAnchor(zk_topAnchor(*b));
  EXPECT_EQ(zk_closestCommonAncestorView(*c), first);
  // Adding a view to a new superview takes it out of the old one, so after these two lines both
  // items sit under second.
  second->addSubview(a);
  second->addSubview(b);
  // The earlier answer still stands although neither view is in first any more: a found ancestor
  // is reused for as long as it is alive. Only when first is freed does the next call search again
  // and find second.
  EXPECT_EQ(zk_closestCommonAncestorView(*c), first);
  first.reset();
  EXPECT_EQ(zk_closestCommonAncestorView(*c), second);
}

TEST(ZKLayoutConstraintActivationTest, ABatchGoesOnPastAFailure) {
  Ref<UIView> root = UIView::create();
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  Ref<UIView> stray = UIView::create();
  root->addSubview(a);
  root->addSubview(b);
  // The middle constraint must fail, as stray is in no tree with a. Its place between two good
  // ones shows that the batch neither stops there nor undoes what came before.
  std::vector<Ref<NSLayoutConstraint>> batch = {
      zk_leadingAnchor(*a)->constraintEqualToAnchor(zk_leadingAnchor(*b)),
      zk_leadingAnchor(*a)->constraintEqualToAnchor(zk_leadingAnchor(*stray)),
      zk_widthAnchor(*b)->constraintEqualToConstant(3),
  };
  // An empty batch is allowed.
  zk_activateConstraints({});
  zk_activateConstraints(batch);
  EXPECT_TRUE(zk_isActive(*batch[0]));
  EXPECT_FALSE(zk_isActive(*batch[1]));
  EXPECT_TRUE(zk_isActive(*batch[2]));
  // The batch still contains the constraint that never became active; deactivating it does
  // nothing.
  zk_deactivateConstraints(batch);
  for (const auto& c : batch) EXPECT_FALSE(zk_isActive(*c));
  // The two good constraints were held by different views, the sibling pair by root and the width
  // by b, so both lists have to be empty.
  EXPECT_TRUE(root->constraints().empty());
  EXPECT_TRUE(b->constraints().empty());
}

TEST(ZKLayoutConstraintActivationTest, TenThousandSiblingConstraintsInstallOnceEach) {
  Ref<UIView> root = UIView::create();
  std::vector<Ref<UIView>> views;
  std::vector<Ref<NSLayoutConstraint>> constraints;
  for (int i = 0; i < 10000; ++i) {
    views.push_back(UIView::create());
    root->addSubview(views.back());
    if (i > 0) {
      // Each view is tied to the one before it, so 10,000 views give 9,999 constraints, all of
      // which belong on root.
      constraints.push_back(zk_leadingAnchor(*views[i])->constraintEqualToAnchor(zk_trailingAnchor(*views[i - 1])));
    }
  }
  zk_activateConstraints(constraints);
  // The second pass must add nothing: a repeated install would leave 19,998 entries on root
  // instead of 9,999.
  zk_activateConstraints(constraints);
  EXPECT_EQ(root->constraints().size(), constraints.size());
  zk_deactivateConstraints(constraints);
  EXPECT_TRUE(root->constraints().empty());
}

TEST(ZKLayoutConstraintActivationTest, ClosestCommonAncestorOfViews) {
  Ref<UIWindow> w1 = UIWindow::create(CGRectMake(0, 0, 10, 10));
  Ref<UIWindow> w2 = UIWindow::create(CGRectMake(0, 0, 10, 10));
  Ref<UIView> a = UIView::create();
  Ref<UIView> child = UIView::create();
  Ref<UIView> elsewhere = UIView::create();
  w1->addSubview(a);
  a->addSubview(child);
  w2->addSubview(elsewhere);
  // A null second view gives back the view itself, which suits constraints that have a single
  // item.
  EXPECT_EQ(zk_closestCommonAncestorWithView(*a, nullptr), a);
  EXPECT_EQ(zk_closestCommonAncestorWithView(*a, a.get()), a);
  EXPECT_EQ(zk_closestCommonAncestorWithView(*a, child.get()), a);
  EXPECT_EQ(zk_closestCommonAncestorWithView(*child, a.get()), a);
  // The two views hang in different windows, so the search runs out of superviews and answers
  // null.
  EXPECT_EQ(zk_closestCommonAncestorWithView(*child, elsewhere.get()), nullptr);
}

TEST(ZKLayoutConstraintActivationTest, DeepTreesMeetAtTheirRoot) {
  // Built from the leaves up, so that each add is cheap for the platform; the
  // depth stays where freeing the tree does not exhaust the stack.
  Ref<UIView> leftLeaf = UIView::create(), rightLeaf = UIView::create();
  Ref<UIView> left = leftLeaf, right = rightLeaf;
  for (int i = 0; i < 2000; ++i) {
    Ref<UIView> l = UIView::create(), r = UIView::create();
    // The new parent takes over the chain built so far, so the variable can move on to the parent
    // without freeing what is below. After 2,000 passes each leaf is 2,001 steps under root.
    l->addSubview(left);
    r->addSubview(right);
    left = l;
    right = r;
  }
  Ref<UIView> root = UIView::create();
  root->addSubview(left);
  root->addSubview(right);
  EXPECT_EQ(zk_closestCommonAncestorWithView(*leftLeaf, rightLeaf.get()), root);
}

TEST(ZKLayoutConstraintActivationTest, PlatformGuidesPlaceThroughTheirOwnerFromNineOn) {
  Ref<UIView> root = UIView::create();
  Ref<UIView> view = UIView::create();
  root->addSubview(view);
  Ref<UILayoutGuide> guide = UILayoutGuide::create();
  // The guide needs an owning view, because the ancestor search goes through that owner.
  root->addLayoutGuide(guide);
  Ref<ZKLayoutYAxisAnchor> guideTop = ZKLayoutYAxisAnchor::initWithItem(guide, NSLayoutAttributeTop);
  {
    // The profile, with system version 8.4, covers this block only. Under it the same pairing of
    // view and guide finds no common ancestor; after the block it finds root.
    ScopedDeviceProfile profile(DeviceProfile{"old", "iPhone6,1", 0, 320, 568, 2, "8.4"});
    Ref<NSLayoutConstraint> c = zk_topAnchor(*view)->constraintEqualToAnchor(guideTop);
    EXPECT_EQ(zk_closestCommonAncestorView(*c), nullptr);
  }
  Ref<NSLayoutConstraint> c = zk_topAnchor(*view)->constraintEqualToAnchor(guideTop);
  EXPECT_EQ(zk_closestCommonAncestorView(*c), root);
}

}  // namespace
