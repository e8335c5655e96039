/*
 * Checks that a layer keeps handing out the same proxy, that changes made through perform leave no
 * animation behind even inside an animation block, and that perform does nothing once the layer is
 * gone.
 */
#include "ui/ZKActionsInhibitor.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIView.h"

namespace {

TEST(ZKActionsInhibitorTest, ChangesTakeEffectAtOnceWithoutAnimations) {
  Ref<UIView> view = UIView::create(CGRectMake(0, 0, 40, 40));
  CALayer& layer = *view->layer();
  EXPECT_EQ(zk_actionsInhibitor(layer), zk_actionsInhibitor(layer));
  UIView::animateWithDuration(0.3, [&] {
    zk_actionsInhibitor(layer)->perform([](CALayer& l) {
      l.setBorderWidth(2);
      l.setCornerRadius(20);
    });
  });
  EXPECT_EQ(layer.borderWidth(), 2);
  EXPECT_EQ(layer.cornerRadius(), 20);
  EXPECT_TRUE(layer.animationKeys().empty());
}

TEST(ZKActionsInhibitorTest, AGoneLayerDropsTheChange) {
  Ref<CALayer> layer = CALayer::layer();
  Ref<_ZKCALayerActionsInhibitorProxy> inhibitor = zk_actionsInhibitor(*layer);
  // This drops the only strong reference, so the proxy must not keep its layer alive.
  layer.reset();
  bool ran = false;
  inhibitor->perform([&](CALayer&) { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(inhibitor->owningLayer(), nullptr);
}

}  // namespace
