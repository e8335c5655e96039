#include "platform/uikit/UIVisualEffectView.h"

#include <gtest/gtest.h>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace {

TEST(UIVisualEffectViewTest, BlursWhatLiesBehindAndWashesIt) {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 100, 60));
  window->setBackgroundColor(UIColor::whiteColor());
  // Sharp black and white stripes, four points wide.
  for (int x = 0; x < 100; x += 8) {
    Ref<UIView> stripe = UIView::create(CGRectMake(x, 0, 4, 60));
    stripe->setBackgroundColor(UIColor::blackColor());
    window->addSubview(stripe);
  }
  auto blur = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleDark));
  blur->setFrame(CGRectMake(0, 30, 100, 30));
  Ref<UILabel> label = UILabel::create(CGRectMake(0, 0, 10, 10));
  blur->contentView()->addSubview(label);
  window->addSubview(blur);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  EXPECT_EQ(blur->contentView()->frame(), blur->bounds());
  Ref<CGImage> image = window->snapshotImage();
  ASSERT_TRUE(image);
  double scale = double(image->width()) / 100;
  auto spread = [&](double y) {
    double lo = 1, hi = 0;
    for (double x = 20; x < 80; x += 0.5) {
      double v = image->colorAt(size_t(x * scale), size_t(y * scale)).red;
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    return hi - lo;
  };
  EXPECT_GT(spread(10), 0.9);   // above the view: the stripes as they are
  EXPECT_LT(spread(45), 0.15);  // under it: smoothed out
  // The dark wash: darker than the mean grey of the stripes.
  EXPECT_LT(image->colorAt(size_t(50 * scale), size_t(45 * scale)).red, 0.35);
}

}  // namespace
