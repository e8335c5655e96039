/*
 * Pins down a stack view that remembers its settings but arranges nothing: views handed to it do
 * not become subviews, and its two arrangement objects point back to it without receiving its
 * values.
 */
#include "ui/widgets/ZKStackView.h"

#include <gtest/gtest.h>

namespace {

TEST(ZKStackViewTest, AnInertShell) {
  Ref<ZKStackView> stack = ZKStackView::initWithArrangedSubviews({UIView::create(), UIView::create(), UIView::create()});
  EXPECT_TRUE(stack->subviews().empty());
  EXPECT_TRUE(stack->arrangedSubviews().empty());
  stack->insertArrangedSubview(UIView::create(), 0);
  // This view was never inserted, so removing it has to be harmless.
  stack->removeArrangedSubview(UIView::create());
  EXPECT_TRUE(stack->subviews().empty());
  EXPECT_EQ(stack->distributedLayoutArrangement()->stackView(), stack);
  EXPECT_EQ(stack->alignedLayoutArrangement()->stackView(), stack);

  // The numbers set here are non-zero so that they differ from the zeros the arrangements still
  // report at the end.
  stack->setAxis(1);
  stack->setSpacing(8);
  stack->setDistribution(2);
  stack->setAlignment(3);
  stack->setBaselineRelativeArrangement(true);
  stack->setLayoutMarginsRelativeArrangement(true);
  EXPECT_EQ(stack->axis(), 1u);
  EXPECT_EQ(stack->spacing(), 8);
  EXPECT_EQ(stack->distribution(), 2u);
  EXPECT_EQ(stack->alignment(), 3u);
  EXPECT_TRUE(stack->isBaselineRelativeArrangement());
  EXPECT_TRUE(stack->isLayoutMarginsRelativeArrangement());
  // Nothing passes on to the arrangements.
  EXPECT_EQ(stack->distributedLayoutArrangement()->spacing(), 0);
  EXPECT_EQ(stack->alignedLayoutArrangement()->alignment(), 0u);
}

}  // namespace
