/*
 * Checks where a stack view puts its arranged subviews and how big it says it is. Views with fixed
 * intrinsic sizes make the expected frames plain arithmetic. One test runs a table of
 * distributions and alignments, the other hides and removes views and looks at size, position and
 * membership.
 */
#include "platform/uikit/UIStackView.h"

#include <gtest/gtest.h>

namespace {

// A view of a fixed intrinsic size.
class Sized : public UIView {
 public:
  explicit Sized(CGSize size) : size_(size) {}
  CGSize intrinsicContentSize() const override { return size_; }

 private:
  CGSize size_;
};

Ref<UIView> sized(double w, double h) { return std::make_shared<Sized>(CGSize{w, h}); }

TEST(UIStackViewTest, DistributionsAndAlignments) {
  struct Case {
    const char* sentence;
    UILayoutConstraintAxis axis;
    UIStackViewDistribution distribution;
    UIStackViewAlignment alignment;
    // Two gaps of 10 leave 180 of the 200 points. Fill gives the last view 180 - 20 - 40 = 120,
    // equal filling gives 60 to each, and proportional filling doubles the widths 20, 40 and 30.
    // Equal spacing keeps the sizes and makes gaps of (200 - 90) / 2 = 55.
    std::vector<CGRect> frames;
  } cases[] = {
      {"fill: the last view takes what is left", UILayoutConstraintAxisHorizontal, UIStackViewDistributionFill,
       UIStackViewAlignmentFill, {{{0, 0}, {20, 40}}, {{30, 0}, {40, 40}}, {{80, 0}, {120, 40}}}},
      {"fill equally", UILayoutConstraintAxisHorizontal, UIStackViewDistributionFillEqually, UIStackViewAlignmentFill,
       {{{0, 0}, {60, 40}}, {{70, 0}, {60, 40}}, {{140, 0}, {60, 40}}}},
      {"fill proportionally", UILayoutConstraintAxisHorizontal, UIStackViewDistributionFillProportionally,
       UIStackViewAlignmentCenter, {{{0, 15}, {40, 10}}, {{50, 10}, {80, 20}}, {{140, 5}, {60, 30}}}},
      {"equal spacing keeps sizes and spreads the gaps", UILayoutConstraintAxisHorizontal,
       UIStackViewDistributionEqualSpacing, UIStackViewAlignmentTrailing,
       {{{0, 30}, {20, 10}}, {{75, 20}, {40, 20}}, {{170, 10}, {30, 30}}}},
      {"a column, leading", UILayoutConstraintAxisVertical, UIStackViewDistributionFill, UIStackViewAlignmentLeading,
       {{{0, 0}, {20, 10}}, {{0, 20}, {40, 20}}, {{0, 50}, {30, 150}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    auto stack = UIStackView::create({sized(20, 10), sized(40, 20), sized(30, 30)});
    stack->setSpacing(10);
    stack->setAxis(c.axis);
    stack->setDistribution(c.distribution);
    stack->setAlignment(c.alignment);
    // The cross size is 40 for a row, so a centred view 10 high sits at y 15 and a trailing one at
    // y 30.
    stack->setFrame(c.axis == UILayoutConstraintAxisHorizontal ? CGRectMake(0, 0, 200, 40) : CGRectMake(0, 0, 60, 200));
    stack->layoutIfNeeded();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(stack->arrangedSubviews()[i]->frame(), c.frames[i]) << i;
  }
}

TEST(UIStackViewTest, HiddenViewsTakeNoRoomAndRemovedOnesLeave) {
  auto a = sized(20, 10), b = sized(40, 20), c = sized(30, 30);
  auto stack = UIStackView::create({a, b, c});
  stack->setSpacing(5);
  // Widths 20 + 40 + 30 plus two gaps of 5 make 100; the height is that of the tallest view.
  EXPECT_EQ(stack->intrinsicContentSize(), (CGSize{100, 30}));
  stack->setFrame(CGRectMake(0, 0, 100, 30));
  stack->layoutIfNeeded();
  b->setHidden(true);
  // Hiding a view takes away one gap as well: 20 + 5 + 30 = 55.
  EXPECT_EQ(stack->intrinsicContentSize(), (CGSize{55, 30}));
  stack->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(c->frame().origin.x, 25);
  // Leaving the superview also takes the view out of the arranged list, while
  // removeArrangedSubview below works on the list alone.
  c->removeFromSuperview();
  EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
  stack->removeArrangedSubview(a.get());
  EXPECT_EQ(stack->arrangedSubviews().size(), 1u);
  EXPECT_EQ(a->superview(), stack);  // still a subview, no longer arranged
}

}  // namespace
