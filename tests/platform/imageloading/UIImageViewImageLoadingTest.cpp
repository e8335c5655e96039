#include "platform/imageloading/UIImageViewImageLoading.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIGraphics.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"

namespace {

Ref<UIImage> imageOfWidth(double width) {
  UIGraphicsBeginImageContextWithOptions({width, 2}, true, 1);
  Ref<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return drawn;
}

class UIImageViewImageLoadingTest : public ::testing::Test {
 protected:
  UIImageViewImageLoadingTest() {
    server.respond("/four.png", 200, UIImagePNGRepresentation(imageOfWidth(4)).toString(), "image/png");
    server.respond("/six.png", 200, UIImagePNGRepresentation(imageOfWidth(6)).toString(), "image/png");
  }
  Ref<NSURL> url(const std::string& path) { return NSURL::URLWithString(server.baseURL() + path); }

  ScopedAppHome home;
  LoopbackServer server;
  Ref<UIImage> placeholder = imageOfWidth(1);
  Ref<UIImageView> view = std::make_shared<UIImageView>();
};

TEST_F(UIImageViewImageLoadingTest, ShowsThePlaceholderThenTheImage) {
  bool finished = false;
  setImageWithURL(*view, url("/four.png"), placeholder, ImageDownloadRetryFailed,
                  [&](const Ref<UIImage>&, const Ref<NSError>&, ImageCacheType, bool done, const Ref<NSURL>&) {
                    finished = done;
                  });
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(pumpMainUntil([&] { return finished; }));
  ASSERT_NE(view->image(), nullptr);
  EXPECT_EQ(view->image()->size().width, 4);
}

TEST_F(UIImageViewImageLoadingTest, ALaterLoadWinsAndACancelKeepsThePlaceholder) {
  setImageWithURL(*view, url("/four.png"), placeholder);
  bool finished = false;
  setImageWithURL(*view, url("/six.png"), placeholder, 0, [&](auto&&, auto&&, auto, bool done, auto&&) { finished = done; });
  ASSERT_TRUE(pumpMainUntil([&] { return finished; }));
  pumpMainUntilIdle();
  EXPECT_EQ(view->image()->size().width, 6);

  auto other = std::make_shared<UIImageView>();
  setImageWithURL(*other, url("/four.png"), placeholder);
  cancelImageLoad(*other);
  // Another load of the same address shows that the cancelled one had its chance.
  bool again = false;
  setImageWithURL(*view, url("/four.png"), placeholder, 0, [&](auto&&, auto&&, auto, bool done, auto&&) { again = done; });
  ASSERT_TRUE(pumpMainUntil([&] { return again; }));
  pumpMainUntilIdle();
  EXPECT_EQ(other->image(), placeholder);
}

TEST_F(UIImageViewImageLoadingTest, AViewGoneBeforeItsImageIsLeftAlone) {
  setImageWithURL(*view, url("/four.png"), placeholder);
  view.reset();
  auto next = std::make_shared<UIImageView>();
  bool finished = false;
  setImageWithURL(*next, url("/six.png"), nullptr, 0, [&](auto&&, auto&&, auto, bool done, auto&&) { finished = done; });
  ASSERT_TRUE(pumpMainUntil([&] { return finished; }));
  EXPECT_EQ(next->image()->size().width, 6);
}

}  // namespace
