/*
 * Checks the layout anchors from three sides: the constraints their factories build, the
 * attributes each anchor class accepts, and what becomes of an anchor once its view is freed.
 * Anchors come either from the per-view zk_ accessors or straight from initWithItem, and the tests
 * read the results back through the constraint's own getters. Failures come in three strengths
 * that the tests keep apart: a log line with a null anchor, a null constraint from the platform,
 * and a fatal stop. The views are held in local Refs, because an anchor does not keep its view
 * alive.
 */
#include "ui/layout/ZKLayoutAnchor.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/uikit/UIView.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

// One constraint with the values its getters must report. A constraint against a plain constant
// has no second view, so such a row holds nullptr, NSLayoutAttributeNotAnAttribute and a
// multiplier of 0, while a row between two anchors without an explicit multiplier expects 1.
struct Expected {
  const char* what;
  Ref<NSLayoutConstraint> constraint;
  // Raw pointers suffice here because the test's own Refs, a and b, outlive the rows.
  const UIView* first;
  NSLayoutAttribute firstAttribute;
  NSLayoutRelation relation;
  const UIView* second;
  NSLayoutAttribute secondAttribute;
  double multiplier;
  double constant;
};

TEST(ZKLayoutAnchorTest, FactoriesMakeInactiveRequiredConstraintsWithTheirOwnNumbers) {
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  // All constraints are built up front and none is activated, so the loop below sees them just as
  // the factories left them.
  Expected rows[] = {
      {"width = 44", zk_widthAnchor(*a)->constraintEqualToConstant(44), a.get(), NSLayoutAttributeWidth,
       NSLayoutRelationEqual, nullptr, NSLayoutAttributeNotAnAttribute, 0, 44},
      {"width >= 10", zk_widthAnchor(*a)->constraintGreaterThanOrEqualToConstant(10), a.get(),
       NSLayoutAttributeWidth, NSLayoutRelationGreaterThanOrEqual, nullptr, NSLayoutAttributeNotAnAttribute, 0, 10},
      {"height <= 30", zk_heightAnchor(*a)->constraintLessThanOrEqualToConstant(30), a.get(), NSLayoutAttributeHeight,
       NSLayoutRelationLessThanOrEqual, nullptr, NSLayoutAttributeNotAnAttribute, 0, 30},
      {"leading = leading", zk_leadingAnchor(*a)->constraintEqualToAnchor(zk_leadingAnchor(*b)), a.get(),
       NSLayoutAttributeLeading, NSLayoutRelationEqual, b.get(), NSLayoutAttributeLeading, 1, 0},
      {"top <= bottom - 8", zk_topAnchor(*a)->constraintLessThanOrEqualToAnchor(zk_bottomAnchor(*b), -8), a.get(),
       NSLayoutAttributeTop, NSLayoutRelationLessThanOrEqual, b.get(), NSLayoutAttributeBottom, 1, -8},
      {"centerX >= centerX + 3", zk_centerXAnchor(*a)->constraintGreaterThanOrEqualToAnchor(zk_centerXAnchor(*b), 3),
       a.get(), NSLayoutAttributeCenterX, NSLayoutRelationGreaterThanOrEqual, b.get(), NSLayoutAttributeCenterX, 1,
       3},
      {"width = 0.5 height", zk_widthAnchor(*a)->constraintEqualToAnchorWithMultiplier(zk_heightAnchor(*b), 0.5),
       a.get(), NSLayoutAttributeWidth, NSLayoutRelationEqual, b.get(), NSLayoutAttributeHeight, 0.5, 0},
      {"height >= 2 width + 1",
       zk_heightAnchor(*a)->constraintGreaterThanOrEqualToAnchorWithMultiplier(zk_widthAnchor(*b), 2, 1), a.get(),
       NSLayoutAttributeHeight, NSLayoutRelationGreaterThanOrEqual, b.get(), NSLayoutAttributeWidth, 2, 1},
      {"width <= 0.25 width - 4",
       zk_widthAnchor(*a)->constraintLessThanOrEqualToAnchorWithMultiplier(zk_widthAnchor(*b), 0.25, -4), a.get(),
       NSLayoutAttributeWidth, NSLayoutRelationLessThanOrEqual, b.get(), NSLayoutAttributeWidth, 0.25, -4},
      {"a dimension's width = width + 5 is the constant form",
       zk_widthAnchor(*a)->constraintEqualToAnchor(zk_widthAnchor(*b), 5), a.get(), NSLayoutAttributeWidth,
       NSLayoutRelationEqual, b.get(), NSLayoutAttributeWidth, 1, 5},
  };
  for (const Expected& row : rows) {
    SCOPED_TRACE(row.what);
    // A null constraint ends the whole test here, since the checks below dereference it; the rows
    // after it are then not looked at.
    ASSERT_TRUE(row.constraint);
    EXPECT_EQ(row.constraint->firstItem().view().get(), row.first);
    EXPECT_EQ(row.constraint->firstAttribute(), row.firstAttribute);
    EXPECT_EQ(row.constraint->relation(), row.relation);
    EXPECT_EQ(row.constraint->secondItem().view().get(), row.second);
    EXPECT_EQ(row.constraint->secondAttribute(), row.secondAttribute);
    // Exact comparison works because each multiplier and constant in the table (0.5, 0.25, 2, -8
    // and so on) has an exact binary representation and is expected back unchanged.
    EXPECT_EQ(row.constraint->multiplier(), row.multiplier);
    EXPECT_EQ(row.constraint->constant(), row.constant);
    EXPECT_EQ(row.constraint->priority(), 1000);
    EXPECT_FALSE(zk_isActive(*row.constraint));
  }
}

TEST(ZKLayoutAnchorTest, EachClassTakesOnlyItsOwnAttributesAndLogsTheRest) {
  Ref<UIView> view = UIView::create();
  // The anchor is made through a function rather than stored in the row, so that anything it logs
  // is written while that row's own capture is in place.
  struct Row {
    const char* what;
    std::function<Ref<ZKLayoutAnchor>()> make;
    const char* logged;  // nullptr: made
  } rows[] = {
      {"X with Leading", [&] { return ZKLayoutXAxisAnchor::initWithItem(view, NSLayoutAttributeLeading); }, nullptr},
      {"Y with FirstBaseline", [&] { return ZKLayoutYAxisAnchor::initWithItem(view, NSLayoutAttributeFirstBaseline); },
       nullptr},
      {"dimension with Height", [&] { return ZKLayoutDimension::initWithItem(view, NSLayoutAttributeHeight); }, nullptr},
      {"X with Top", [&] { return ZKLayoutXAxisAnchor::initWithItem(view, NSLayoutAttributeTop); },
       "Unsupported attribute \"Top\"."},
      {"Y with Width", [&] { return ZKLayoutYAxisAnchor::initWithItem(view, NSLayoutAttributeWidth); },
       "Unsupported attribute \"Width\"."},
      {"any with TopMargin", [&] { return ZKLayoutYAxisAnchor::initWithItem(view, NSLayoutAttributeTopMargin); },
       "Unsupported attribute \"TopMargin\"."},
      {"any with NotAnAttribute",
       [&] { return ZKLayoutDimension::initWithItem(view, NSLayoutAttributeNotAnAttribute); },
       "Unsupported attribute \"NotAnAttribute\"."},
      {"the base with Left", [&] { return ZKLayoutAnchor::initWithItem(view, NSLayoutAttributeLeft); },
       "Unsupported attribute \"Left\"."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The capture lives for one pass of the loop, so a message from an earlier row cannot satisfy
    // a later one. It has to exist before make() runs.
    ScopedLogCapture log;
    Ref<ZKLayoutAnchor> anchor = row.make();
    if (!row.logged) {
      EXPECT_TRUE(anchor);
      // An accepted attribute must also be silent; a non-null anchor alone would not show that.
      EXPECT_FALSE(log.contains("Unsupported attribute"));
    } else {
      EXPECT_FALSE(anchor);
      EXPECT_TRUE(log.contains(row.logged)) << log.text();
    }
  }
}

TEST(ZKLayoutAnchorDeathTest, UnknownAttributesStop) {
  Ref<UIView> view = UIView::create();
  // EXPECT_DEATH runs the call in a child process and matches its error output against a regular
  // expression, hence the escaped full stop. Unlike an attribute that is known but unsupported,
  // which gives a log line and null, a value outside the known attributes ends the process, and
  // that holds for a negative value too.
  EXPECT_DEATH(ZKLayoutXAxisAnchor::initWithItem(view, 21), "!!! ZKFatal: Unrecognized NSLayoutAttribute value 21\\.");
  EXPECT_DEATH(ZKLayoutDimension::initWithItem(view, -1), "Unrecognized NSLayoutAttribute value -1\\.");
}

TEST(ZKLayoutAnchorTest, DescriptionNamesTheItemUntilItGoes) {
  Ref<UIView> view = UIView::create();
  Ref<ZKLayoutXAxisAnchor> anchor = ZKLayoutXAxisAnchor::initWithItem(view, NSLayoutAttributeLeading);
  char address[32];
  // The address is printed with the same %p form that the description is expected to use, so the
  // two texts can be compared piece by piece.
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(view.get()));
  EXPECT_NE(anchor->description().find("; item = <UIView: " + std::string(address) + ">; attribute = Leading>"),
            std::string::npos)
      << anchor->description();
  // rfind with position 0 tries a match at the very start only, so this is a prefix test: it gives
  // 0 on a match and npos otherwise.
  EXPECT_EQ(anchor->description().rfind("<ZKLayoutXAxisAnchor: 0x", 0), 0u);
  // This drops the last strong reference to the view. The anchor lives on, its item reads as null,
  // and the description changes to nil while still naming the attribute.
  view.reset();
  EXPECT_EQ(anchor->item(), nullptr);
  EXPECT_NE(anchor->description().find("; item = nil; attribute = Leading>"), std::string::npos);
}

TEST(ZKLayoutAnchorDeathTest, AGoneOrMissingItemStopsTheFactories) {
  Ref<UIView> kept = UIView::create();
  Ref<UIView> gone = UIView::create();
  // The anchors have to be fetched while the view exists; held in their own Refs, they outlast it.
  Ref<ZKLayoutXAxisAnchor> goneLeading = zk_leadingAnchor(*gone);
  Ref<ZKLayoutDimension> goneWidth = zk_widthAnchor(*gone);
  gone.reset();
  // The message tells which side is at fault: the anchor the factory is called on is item1, the
  // one passed in is item2. A null argument ends with the same item2 message as an anchor whose
  // view has been freed.
  EXPECT_DEATH(goneLeading->constraintEqualToAnchor(zk_leadingAnchor(*kept)), "\"item1\" has been deallocated\\.");
  EXPECT_DEATH(goneWidth->constraintEqualToConstant(3), "ZKLayoutAnchor_CreateConstraint.*\"item1\" has been deallocated");
  EXPECT_DEATH(zk_leadingAnchor(*kept)->constraintEqualToAnchor(goneLeading), "\"item2\" has been deallocated\\.");
  EXPECT_DEATH(zk_leadingAnchor(*kept)->constraintEqualToAnchor(nullptr), "\"item2\" has been deallocated\\.");
}

TEST(ZKLayoutAnchorTest, KindsAreLeftToThePlatform) {
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  // The anchors pass a mixed pair on; the platform refuses pairs of different axes.
  EXPECT_EQ(zk_topAnchor(*a)->constraintEqualToAnchor(zk_leadingAnchor(*b)), nullptr);
}

TEST(ZKLayoutAnchorTest, AViewKeepsOneAnchorPerAttribute) {
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  // Comparing two Refs compares the objects they point to, so this asks for the very same anchor
  // on each call, not merely an equal one. Code may therefore compare anchors by identity.
  EXPECT_EQ(zk_topAnchor(*a), zk_topAnchor(*a));
  EXPECT_NE(zk_topAnchor(*a), zk_topAnchor(*b));
  EXPECT_EQ(zk_topAnchor(*a)->attribute(), NSLayoutAttributeTop);
  EXPECT_EQ(zk_trailingAnchor(*a)->attribute(), NSLayoutAttributeTrailing);
  EXPECT_EQ(zk_centerYAnchor(*a)->attribute(), NSLayoutAttributeCenterY);
  EXPECT_EQ(zk_firstBaselineAnchor(*a)->attribute(), NSLayoutAttributeFirstBaseline);
}

}  // namespace
