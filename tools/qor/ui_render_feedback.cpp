// The help desk's demo of `qor ui-render`: the image viewer.
#include "tools/qor/FeedbackDemos.h"

#include "feedback/LXFeedbackImageViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

struct FeedbackDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  Ref<UIViewController> root;
  Ref<LXFeedbackImageViewController> viewer;
};

void advanceFeedbackDemo(FeedbackDemo& demo, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
}

// A screenshot-like picture: a coloured field with a white band across it.
Ref<UIImage> feedbackDemoPicture(CGSize size, const Ref<UIColor>& colour) {
  return zk_imageWithSize(size, 1, [colour](CGContext& context, CGRect rect) {
    context.setFillColor(colour->CGColor());
    context.fillRect(rect);
    context.setFillColor(UIColor::whiteColor()->CGColor());
    context.fillRect({{0, rect.size.height / 3}, {rect.size.width, rect.size.height / 10}});
  });
}

}  // namespace

Ref<UIWindow> feedbackViewerDemo(const std::string& state, std::shared_ptr<void>& keepAlive, std::string& error) {
  if (state != "loaded" && state != "failed") {
    error = "--state takes loaded or failed";
    return nullptr;
  }
  ZKKitInstall();
  auto demo = std::make_shared<FeedbackDemo>();
  demo->root = std::make_shared<UIViewController>();
  demo->root->view()->setBackgroundColor(zk_lightBackgroundColor());
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  advanceFeedbackDemo(*demo, 0.1);

  // Only http(s) is loaded: the file address fails at once, as a refused download does.
  LXFeedbackImageSource second = state == "loaded" ? LXFeedbackImageSource(feedbackDemoPicture({1136, 640}, zk_greenColor()))
                                                   : LXFeedbackImageSource(NSURL::URLWithString("file:///missing.png"));
  demo->viewer = LXFeedbackImageViewController::initWithImageSources(
      {feedbackDemoPicture({640, 1136}, zk_blueColor()), second, feedbackDemoPicture({480, 480}, zk_redColor())}, 1);
  demo->root->presentViewController(demo->viewer, false);
  advanceFeedbackDemo(*demo, 1);
  keepAlive = demo;
  return window;
}
