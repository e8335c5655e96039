/*
 * Checks layout constraints from four sides: which item and attribute pairs can be made, where
 * activation installs them, how visual format strings turn into constraints or errors, and how
 * anchors build constraints that a layout pass then solves. The constraint tests share a small
 * tree of one superview with two children, and the format tests print the resulting constraints as
 * text to compare them with a table. The anchor test builds its own tree and compares the frames
 * that layout produces.
 */
#include "platform/uikit/NSLayoutConstraint.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/NSLayoutAnchor.h"
#include "platform/uikit/UIView.h"

namespace {

// The children start without frames or constraints, so whatever a test finds installed was put
// there by that test.
struct Fixture {
  Ref<UIView> super = UIView::create(CGRectMake(0, 0, 320, 480));
  Ref<UIView> a = UIView::create();
  Ref<UIView> b = UIView::create();
  Fixture() {
    super->addSubview(a);
    super->addSubview(b);
  }
  // The name "_title2" is a second key for b, which lets a format use a name with an underscore
  // and a digit while the output still says b.
  NSLayoutConstraint::Views views() const { return {{"a", a}, {"b", b}, {"_title2", b}}; }
  // Compares by identity, not by name, so both keys of b print as "b". An item outside the tree
  // prints as "-".
  std::string describe(const LayoutItem& item) const {
    if (item.view() == super) return "super";
    if (item.view() == a) return "a";
    if (item.view() == b) return "b";
    return "-";
  }
  // "a.Width >= 45 @1000" per constraint, joined by "; ".
  std::string describe(const std::vector<Ref<NSLayoutConstraint>>& list) const {
    std::string out;
    for (const auto& c : list) {
      if (!out.empty()) out += "; ";
      out += describe(c->firstItem()) + "." + layoutAttributeName(c->firstAttribute());
      // The relation's sign picks the operator: -1 gives <=, 0 gives == and 1 gives >=.
      out += c->relation() < 0 ? " <= " : c->relation() > 0 ? " >= " : " == ";
      // The "+" is always written, so a negative constant reads "+ -5". Without a second item the
      // constant follows the operator directly, as in "a.Width == 40 @750".
      if (c->secondItem().isSet()) out += describe(c->secondItem()) + "." + layoutAttributeName(c->secondAttribute()) + " + ";
      char number[64];
      // %g drops trailing zeros, so 8.0 prints as "8", and it keeps each number short enough for
      // both to fit the buffer whatever their size.
      std::snprintf(number, sizeof number, "%g @%g", c->constant(), c->priority());
      out += number;
    }
    return out;
  }
};

TEST(NSLayoutConstraintTest, MakesValidPairsAndRefusesTheRest) {
  Fixture f;
  // Attributes and relations are held as plain integers so that the table can carry values outside
  // the enums, such as attribute 21 or relation 2; they are cast only at the call. Attribute 20 is
  // accepted while 21 and -1 are refused, which marks both ends of the range.
  struct Case {
    const char* what;
    LayoutItem first;
    int64_t a1;
    int64_t relation;
    LayoutItem second;
    int64_t a2;
    double multiplier, constant;
    bool valid;
  } cases[] = {
      {"edges of one axis", f.a, NSLayoutAttributeLeft, 0, f.b, NSLayoutAttributeRight, 1, 8, true},
      {"a width to a constant", f.a, NSLayoutAttributeWidth, 1, nullptr, NSLayoutAttributeNotAnAttribute, 1, 45, true},
      {"a width to a height", f.a, NSLayoutAttributeWidth, 0, f.b, NSLayoutAttributeHeight, 0.5, 0, true},
      {"a baseline to a top margin", f.a, NSLayoutAttributeFirstBaseline, 0, f.b, NSLayoutAttributeTopMargin, 1, 0, true},
      {"the last attribute", f.a, NSLayoutAttributeCenterYWithinMargins, -1, f.b, 20, 1, 0, true},
      {"attribute 21", f.a, 21, 0, f.b, NSLayoutAttributeLeft, 1, 0, false},
      {"attribute -1", f.a, -1, 0, f.b, NSLayoutAttributeLeft, 1, 0, false},
      {"relation 2", f.a, NSLayoutAttributeLeft, 2, f.b, NSLayoutAttributeLeft, 1, 0, false},
      {"different axes", f.a, NSLayoutAttributeLeft, 0, f.b, NSLayoutAttributeTop, 1, 0, false},
      {"a position to a size", f.a, NSLayoutAttributeLeft, 0, f.b, NSLayoutAttributeWidth, 1, 0, false},
      {"a position to a constant", f.a, NSLayoutAttributeTop, 0, nullptr, NSLayoutAttributeNotAnAttribute, 1, 5, false},
      {"no first item", nullptr, NSLayoutAttributeWidth, 0, nullptr, NSLayoutAttributeNotAnAttribute, 1, 5, false},
      {"a NaN constant", f.a, NSLayoutAttributeWidth, 0, nullptr, 0, 1, std::nan(""), false},
      {"an infinite multiplier", f.a, NSLayoutAttributeWidth, 0, f.b, NSLayoutAttributeWidth,
       std::numeric_limits<double>::infinity(), 0, false},
  };
  for (const Case& c : cases) {
    auto made = NSLayoutConstraint::constraintWithItem(c.first, NSLayoutAttribute(c.a1), NSLayoutRelation(c.relation),
                                                       c.second, NSLayoutAttribute(c.a2), c.multiplier, c.constant);
    // A refused pair comes back as null, so validity is simply whether there is an object.
    EXPECT_EQ(made != nullptr, c.valid) << c.what;
  }
}

TEST(NSLayoutConstraintTest, ActivationInstallsOnTheNearestCommonAncestor) {
  Fixture f;
  auto c = NSLayoutConstraint::constraintWithItem(f.a, NSLayoutAttributeLeft, NSLayoutRelationEqual, f.b,
                                                  NSLayoutAttributeRight, 1, 0);
  EXPECT_FALSE(c->isActive());
  c->setActive(true);
  // Neither sibling contains the other, so the nearest view holding both is their superview.
  EXPECT_EQ(c->installedView(), f.super.get());
  EXPECT_EQ(f.super->constraints().size(), 1u);
  auto own = NSLayoutConstraint::constraintWithItem(f.a, NSLayoutAttributeWidth, NSLayoutRelationEqual, nullptr,
                                                    NSLayoutAttributeNotAnAttribute, 1, 10);
  own->setActive(true);
  // With no second item the only view involved is a itself, so it holds its own width constraint.
  EXPECT_EQ(own->installedView(), f.a.get());
  // The two constraints sit on different holders, and one call has to take each off its own.
  NSLayoutConstraint::deactivateConstraints({c, own});
  EXPECT_TRUE(f.super->constraints().empty());
  EXPECT_TRUE(f.a->constraints().empty());
  // Items in different trees share no holder.
  auto stranger = UIView::create();
  // Making this constraint is allowed, since the pair of attributes is valid; it is activation
  // that needs a shared ancestor, and without one the constraint just stays inactive.
  auto apart = NSLayoutConstraint::constraintWithItem(f.a, NSLayoutAttributeLeft, NSLayoutRelationEqual, stranger,
                                                      NSLayoutAttributeLeft, 1, 0);
  apart->setActive(true);
  EXPECT_FALSE(apart->isActive());
}

TEST(NSLayoutConstraintTest, PriorityAndConstantRefuseNonsense) {
  Fixture f;
  auto c = NSLayoutConstraint::constraintWithItem(f.a, NSLayoutAttributeWidth, NSLayoutRelationEqual, nullptr,
                                                  NSLayoutAttributeNotAnAttribute, 1, 10);
  // Out-of-range priorities are clamped to 1-1000: 5000 becomes 1000 and -3 becomes 1. NaN then
  // leaves the priority at 1.
  c->setPriority(5000);
  EXPECT_EQ(c->priority(), 1000);
  c->setPriority(-3);
  EXPECT_EQ(c->priority(), 1);
  c->setPriority(std::nan(""));
  EXPECT_EQ(c->priority(), 1);
  // Values that aren't finite are ignored rather than clamped, so the constant is still the 10 it
  // was made with.
  c->setConstant(std::nan(""));
  c->setConstant(std::numeric_limits<double>::infinity());
  EXPECT_EQ(c->constant(), 10);
}

TEST(NSLayoutConstraintTest, VisualFormatTable) {
  Fixture f;
  NSLayoutConstraint::Metrics metrics{{"pad", 12}, {"low", 200}};
  // The expected text fixes the order of the constraints too: in "[a]-(>=45)-[b(==a)]" the width
  // of b comes before the spacing that leads to it. A bare "-" means 20 next to the superview and
  // 8 between views. At the far edge the superview is the first item, so an inset stays positive:
  // super.Bottom == a.Bottom + 20. In "(>=10,<=pad@low)" each predicate makes its own constraint,
  // the second with constant 12 and priority 200 from the metrics.
  struct Case {
    const char* format;
    uint64_t options;
    const char* expected;
  } cases[] = {
      {"H:|[a]|", 0, "a.Leading == super.Leading + 0 @1000; super.Trailing == a.Trailing + 0 @1000"},
      {"V:|-[a]-|", 0, "a.Top == super.Top + 20 @1000; super.Bottom == a.Bottom + 20 @1000"},
      {"[a]-[b]", 0, "b.Leading == a.Trailing + 8 @1000"},
      {"[a][b]", 0, "b.Leading == a.Trailing + 0 @1000"},
      {"|-pad-[a(>=45)]", 0, "a.Width >= 45 @1000; a.Leading == super.Leading + 12 @1000"},
      {"[a]-(>=45)-[b(==a)]", 0, "b.Width == a.Width + 0 @1000; b.Leading >= a.Trailing + 45 @1000"},
      {"V:[a]-0@200-[b]", 0, "b.Top == a.Bottom + 0 @200"},
      {"[a]-(>=10,<=pad@low)-[b]", 0, "b.Leading >= a.Trailing + 10 @1000; b.Leading <= a.Trailing + 12 @200"},
      {"H:[a(40@750)]", 0, "a.Width == 40 @750"},
      {" H: | - 4 - [ a ] ", 0, "a.Leading == super.Leading + 4 @1000"},
      {"[_title2(pad)]", 0, "b.Width == 12 @1000"},
      {"[a]-(-5)-[b]", NSLayoutFormatAlignAllCenterY,
       "b.Leading == a.Trailing + -5 @1000; a.CenterY == b.CenterY + 0 @1000"},
      {"V:|-(<=pad)-[a]", 0, "a.Top <= super.Top + 12 @1000"},
      {"[a]-(>=0)-|", 0, "super.Trailing >= a.Trailing + 0 @1000"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto list = NSLayoutConstraint::constraintsWithVisualFormat(c.format, c.options, metrics, f.views(), &error);
    EXPECT_EQ(f.describe(list), c.expected) << c.format;
    // Starts empty and must stay so, since a successful parse writes no error.
    EXPECT_EQ(error, "") << c.format;
  }
}

TEST(NSLayoutConstraintTest, VisualFormatErrors) {
  Fixture f;
  // This view is never added to a superview, so a "|" beside it has nothing to refer to.
  auto orphan = UIView::create();
  NSLayoutConstraint::Views views = f.views();
  views["orphan"] = orphan;
  // Offsets count characters from zero and point at where parsing stopped: in "[a(>=)]" the ")"
  // found in place of a value is at 5. The missing superview is reported at 9, the end of
  // "|[orphan]", once the view has been read. The alignment conflict concerns the whole format and
  // is reported at 0.
  struct Case {
    const char* format;
    uint64_t options;
    const char* error;
  } cases[] = {
      {"", 0, "expected a view at offset 0"},
      {"H:|", 0, "expected a view at offset 3"},
      {"[c]", 0, "unknown view 'c' at offset 1"},
      {"[a", 0, "expected ']' at offset 2"},
      {"[a(>=)]", 0, "expected a number, metric or view at offset 5"},
      {"[a(>=nope)]", 0, "unknown metric or view 'nope' at offset 5"},
      {"[a]-b-[b]", 0, "unknown metric 'b' at offset 4"},
      {"[a]-10[b]", 0, "expected '-' at offset 6"},
      {"[a]-10-", 0, "a connection leads nowhere at offset 7"},
      {"[a]|x", 0, "unexpected text after '|' at offset 4"},
      {"|[orphan]", 0, "'|' names the superview of a view that has none at offset 9"},
      {"[a(10@0)]", 0, "a priority outside 1-1000 at offset 7"},
      {"[a(1e999)]", 0, "expected a number, metric or view at offset 3"},
      {"[a][b]", NSLayoutFormatAlignAllLeading, "an alignment option runs along the format's own axis at offset 0"},
      {"X:[a]", 0, "expected a view at offset 0"},
  };
  for (const Case& c : cases) {
    std::string error;
    // No metrics are passed, so b is known as a view but not as a spacing, which is what
    // "[a]-b-[b]" needs.
    auto list = NSLayoutConstraint::constraintsWithVisualFormat(c.format, c.options, {}, views, &error);
    // A failure returns nothing at all, even when earlier parts such as the "[a]" in "[a]-10-"
    // were well formed.
    EXPECT_TRUE(list.empty()) << c.format;
    EXPECT_EQ(error, c.error) << c.format;
  }
}

TEST(NSLayoutConstraintTest, HugeVisualFormatsParseInOnePass) {
  Fixture f;
  // 100,000 characters of spacing and views: linear work, no recursion.
  std::string format = "H:|";
  while (format.size() < 100000) format += "-1-[a]";
  // The loop adds 6 characters at a time to the first 3 and stops after 16,667 rounds. Each round
  // gives one spacing constraint and this last bar one more, 16,668 in all, comfortably over the
  // bound below.
  format += "|";
  auto list = NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, f.views());
  EXPECT_GT(list.size(), 16000u);
  // Parentheses do not nest in this grammar, so the run must end in an error message instead of
  // one level of stack for each character.
  std::string nested(100000, '(');
  std::string error;
  EXPECT_TRUE(NSLayoutConstraint::constraintsWithVisualFormat("[a]-" + nested, 0, {}, f.views(), &error).empty());
  EXPECT_FALSE(error.empty());
  // A very long name is looked up like a short one and is simply unknown. The error pointer is
  // left out here, as it is optional.
  std::string name(100000, 'x');
  EXPECT_TRUE(NSLayoutConstraint::constraintsWithVisualFormat("[" + name + "]", 0, {}, f.views()).empty());
}

}  // namespace

namespace {

// Anchors make the constraints a caller would write out by hand, inactive
// until activated, for views and layout guides alike.
TEST(NSLayoutAnchorTest, AnchorsMakeInactiveConstraintsBetweenTheirItems) {
  ScopedDeviceProfile phone("iphone-4.7");
  Ref<UIView> root = UIView::create(CGRectMake(0, 0, 300, 200));
  Ref<UIView> a = UIView::create(), b = UIView::create();
  Ref<UILayoutGuide> gap = UILayoutGuide::create();
  for (const Ref<UIView>& v : {a, b}) {
    // Left on, the views' own frames would be turned into required constraints that compete with
    // the ones below.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(v);
  }
  // The guide needs an owning view before activation, or its constraints to a and b would have no
  // common ancestor.
  root->addLayoutGuide(gap);

  auto leading = a->leadingAnchor()->constraintEqualToAnchor(root->leadingAnchor(), 10);
  EXPECT_FALSE(leading->isActive());
  EXPECT_EQ(leading->firstAttribute(), NSLayoutAttributeLeading);
  EXPECT_EQ(leading->secondAttribute(), NSLayoutAttributeLeading);
  EXPECT_EQ(leading->constant(), 10);
  // Worked through, a starts at 10, is 50 wide and 50 * 0.5 + 5 = 30 high. The gap runs from 60 to
  // 80 and b starts at 80. Its trailing edge may reach at most 300 - 10 = 290, and its width must
  // be at least 100.
  NSLayoutConstraint::activateConstraints({
      leading,
      a->topAnchor()->constraintEqualToAnchor(root->topAnchor()),
      a->widthAnchor()->constraintEqualToConstant(50),
      a->heightAnchor()->constraintEqualToAnchor(a->widthAnchor(), 0.5, 5),
      gap->leadingAnchor()->constraintEqualToAnchor(a->trailingAnchor()),
      gap->widthAnchor()->constraintEqualToConstant(20),
      gap->topAnchor()->constraintEqualToAnchor(a->topAnchor()),
      gap->heightAnchor()->constraintEqualToConstant(1),
      b->leadingAnchor()->constraintEqualToAnchor(gap->trailingAnchor()),
      b->trailingAnchor()->constraintLessThanOrEqualToAnchor(root->trailingAnchor(), -10),
      b->widthAnchor()->constraintGreaterThanOrEqualToConstant(100),
      b->centerYAnchor()->constraintEqualToAnchor(a->centerYAnchor()),
      b->heightAnchor()->constraintEqualToAnchor(a->heightAnchor()),
  });
  auto wide = b->widthAnchor()->constraintEqualToConstant(500);
  // Lowered before activation, so the width of 500 never counts as required. It would put b's edge
  // at 580, past the required limit of 290, so it gives way.
  wide->setPriority(250);
  wide->setActive(true);
  EXPECT_TRUE(leading->isActive());
  root->layoutIfNeeded();
  EXPECT_EQ(a->frame(), CGRectMake(10, 0, 50, 30));
  EXPECT_EQ(gap->layoutFrame(), CGRectMake(60, 0, 20, 1));
  EXPECT_EQ(b->frame().origin.x, 80);
  // The optional width cannot be met but still pulls b as wide as allowed: from 80 to 290, a width
  // of 210 rather than the minimum of 100.
  EXPECT_EQ(CGRectGetMaxX(b->frame()), 290);
  EXPECT_EQ(b->frame().size.height, 30);
  // A constraint activated as part of a group can be switched off alone.
  leading->setActive(false);
  EXPECT_FALSE(leading->isActive());
}

}  // namespace
