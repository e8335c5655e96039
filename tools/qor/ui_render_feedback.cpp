// The help desk's demos of `qor ui-render`: the thread list and one thread
// over an in-process publisher, the image viewer and the compose sheet.
#include "tools/qor/FeedbackDemos.h"

#include "app/LXAppContext.h"
#include "app/LXRouter.h"
#include "feedback/LXFeedbackComposeViewController.h"
#include "feedback/LXFeedbackFollowupViewController.h"
#include "feedback/LXFeedbackImageViewController.h"
#include "feedback/LXFeedbackViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/qor/WebScreenDemos.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Holds what has to outlive the demo function: the caller gets it back as a `shared_ptr<void>`,
// which still runs the destructor below. Members die in reverse order, so the server goes first
// and the clock, declared at the top, goes last, after the controllers have been released.
struct FeedbackDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  Ref<UIViewController> root;
  Ref<LXFeedbackImageViewController> viewer;
  Ref<LXFeedbackComposeViewController> compose;
  std::unique_ptr<PublisherServer> server;
  // The shared context outlives the demo, so its session is cleared before the server is
  // destroyed, and the main queue is drained while the server still stands. The viewer and compose
  // demos start no server; for them the shared session stays as it was.
  ~FeedbackDemo() {
    if (!server) return;
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
  }
};


// Moves the manual clock in steps of at most 0.05 s rather than in one jump: 0.12 becomes 0.05,
// 0.05 and 0.02. The bound of 1e-9 keeps a rounding remainder from costing an extra step, and zero
// or a negative time does nothing.
void advanceFeedbackDemo(FeedbackDemo& demo, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    // The queue is drained before the clock moves again, so work that falls due in one step runs
    // ahead of the next step.
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
}

// A screenshot-like picture: a coloured field with a white band across it.
Ref<UIImage> feedbackDemoPicture(CGSize size, const Ref<UIColor>& colour) {
  // The colour is captured by value, so the drawing block holds a reference of its own.
  return zk_imageWithSize(size, 1, [colour](CGContext& context, CGRect rect) {
    context.setFillColor(colour->CGColor());
    context.fillRect(rect);
    context.setFillColor(UIColor::whiteColor()->CGColor());
    // The band starts a third of the way down and is a tenth of the height: in a picture 1136 high
    // it begins near 378.7 and is 113.6 high.
    context.fillRect({{0, rect.size.height / 3}, {rect.size.width, rect.size.height / 10}});
  });
}

// Signs the fixture's reader (1001) in to a publisher of its own.
bool signInToPublisher(FeedbackDemo& demo, std::string& error) {
  // The server is stored in the demo before the sign-in is tried, so a sign-in that fails still
  // has its session cleared by the destructor.
  demo.server = PublisherServer::start(PublisherServerOptions{}, &error);
  // A server that did not start ends the test here, and the sign-in, which dereferences it, is not
  // reached.
  return demo.server && signInDemoReader(*demo.server, error);
}

// Pushed onto a stack as settings pushes it, the clock moving until `loaded`
// holds and then past the fades.
Ref<UIWindow> showFeedbackScreen(FeedbackDemo& demo, const Ref<UIViewController>& screen,
                                 const std::function<bool()>& loaded, std::string& error) {
  // An empty controller is the root, so the demo's screen is pushed over something and is not the
  // bottom of the stack.
  auto navigation = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
  // The root screen's stack shows no bar of its own: the screens draw theirs.
  navigation->setNavigationBarHidden(true);
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  // The empty root gets two steps of the clock to settle before the push.
  advanceFeedbackDemo(demo, 0.1);
  navigation->pushViewController(screen, false);
  // The condition has a side effect: each time it is asked, it moves the clock by 0.05 s. With a
  // manual clock nothing else would move time during the wait, and timers the screen needs would
  // stand still. The wait ends with `loaded` or gives up after `kDemoWaitSeconds`.
  if (!pumpMainUntil([&] {
        demo.clock->advance(0.05);
        return loaded();
      }, kDemoWaitSeconds)) {
    // A null window always comes with a text in `error`.
    error = demoWaitGaveUp("the help desk's reply did not arrive");
    return nullptr;
  }
  // One second is twenty steps of the clock; the layout pass comes after them, so it takes in what
  // they changed.
  advanceFeedbackDemo(demo, 1);
  window->layoutIfNeeded();
  return window;
}

}  // namespace

// `keepAlive` is set before the sign-in, so on failure the caller still owns the demo, and its
// clock and server live until the caller lets go.
Ref<UIWindow> feedbackListDemo(bool dark, std::shared_ptr<void>& keepAlive, std::string& error) {
  ZKKitInstall();
  auto demo = std::make_shared<FeedbackDemo>();
  keepAlive = demo;
  if (!signInToPublisher(*demo, error)) return nullptr;
  auto list = LXFeedbackViewController::create();
  list->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  demo->root = list;
  // Loaded means that rows are there and the spinner has stopped. An empty list never counts as
  // loaded and ends in the timeout error. The capture by reference holds because the condition is
  // used only while `showFeedbackScreen` runs.
  return showFeedbackScreen(*demo, list, [&] {
    return !list->feedbacks().empty() && !list->activityIndicatorView()->isAnimating();
  }, error);
}

Ref<UIWindow> feedbackThreadDemo(uint64_t threadID, bool dark, std::shared_ptr<void>& keepAlive, std::string& error) {
  ZKKitInstall();
  auto demo = std::make_shared<FeedbackDemo>();
  keepAlive = demo;
  if (!signInToPublisher(*demo, error)) return nullptr;
  auto thread = LXFeedbackFollowupViewController::create();
  auto params = LXRouteQueryDictionary::create();
  // The id travels as text, as in a route's query: thread 5 becomes `id` = "5". Parameters and
  // theme are both set before the screen is pushed.
  params->updateWithDictionary(Value::dictionary({{"id", std::to_string(threadID)}}));
  thread->setParams(params);
  thread->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  demo->root = thread;
  // Loaded once every thumbnail on screen has arrived.
  auto thumbnailsArrived = [&] {
    // Cells of another class and hidden image views do not count. A thumbnail is still missing
    // while its view shows the placeholder itself, compared by pointer and not by content.
    for (const auto& cell : thread->tableView()->visibleCells()) {
      auto row = std::dynamic_pointer_cast<LXFeedbackFollowupCell>(cell);
      if (!row) continue;
      for (const auto& imageView : row->attachmentContainerView()->imageViews())
        if (!imageView->isHidden() &&
            imageView->image() == row->attachmentContainerView()->placeholderImage())
          return false;
    }
    return true;
  };
  // The order of the tests matters: a table without visible cells makes `thumbnailsArrived` true,
  // so the follow-ups have to be there first.
  return showFeedbackScreen(*demo, thread, [&] {
    return !thread->feedbackFollowups().empty() && !thread->activityIndicatorView()->isAnimating() &&
           thumbnailsArrived();
  }, error);
}

// Shows the viewer without a server: the pictures are drawn here. An unknown state is refused
// before anything is built, with `keepAlive` left untouched.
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
  // The source chosen by `state` lies between a portrait and a square picture that are already in
  // memory, so only the middle one can differ between the two states.
  demo->viewer = LXFeedbackImageViewController::initWithImageSources(
      {feedbackDemoPicture({640, 1136}, zk_blueColor()), second, feedbackDemoPicture({480, 480}, zk_redColor())}, 1);
  demo->root->presentViewController(demo->viewer, false);
  advanceFeedbackDemo(*demo, 1);
  keepAlive = demo;
  return window;
}

// The sheet runs without a server, so a thread to reply to is built from a dictionary here. Both
// ends of the image range are accepted; a count outside it returns null before the clock is
// replaced.
Ref<UIWindow> feedbackComposeDemo(bool reply, bool dark, int images, std::shared_ptr<void>& keepAlive,
                                  std::string& error) {
  if (images < 0 || images > static_cast<int>(LXFeedbackComposeViewController::kMaximumImageCount)) {
    error = "--images takes 0 to 9";
    return nullptr;
  }
  ZKKitInstall();
  auto demo = std::make_shared<FeedbackDemo>();
  demo->root = std::make_shared<UIViewController>();
  demo->root->view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  advanceFeedbackDemo(*demo, 0.1);

  demo->compose = LXFeedbackComposeViewController::create();
  if (reply) {
    // The thread is set before the sheet is presented, so the sheet comes up as a reply from the
    // start.
    demo->compose->setFeedbackToReply(LXFeedback::initWithDictionary(Value::dictionary(
        {{"id", 5},
         {"text", "The page turns twice"},
         {"create_time", "2016-05-01T12:34:56+0800"},
         {"has_unread_followup", false},
         {"is_closed", false},
         {"user", Value::dictionary({{"id", 1001}, {"name", "Reader"}, {"avatar", ""}})}})));
  }
  demo->compose->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  demo->root->presentViewController(demo->compose, true);
  // The sheet is presented with animation, so the clock runs a second before pictures and text go
  // in.
  advanceFeedbackDemo(*demo, 1);
  const Ref<UIColor> colours[] = {zk_blueColor(), zk_greenColor(), zk_redColor()};
  // Shapes alternate and colours go round in threes: blue portrait, green landscape, red portrait,
  // blue landscape. A pair of shape and colour comes back after six pictures.
  for (int i = 0; i < images; ++i)
    demo->compose->imageCollectionView()->addImage(
        feedbackDemoPicture(i % 2 ? CGSize{1136, 640} : CGSize{640, 1136}, colours[i % 3]));
  // Calls the controller's deletion callback directly for index 0, which exists only if at least
  // one picture was added.
  if (images > 0) demo->compose->imageCollectionViewDidDeleteImageAtIndex(*demo->compose->imageCollectionView(), 0);
  // Only a new message gets text and a contact; a reply is shown with its text field as the sheet
  // sets it up.
  if (!reply) {
    demo->compose->textView()->insertText("After the last update the page turns twice when I tap the right edge.");
    demo->compose->contactTextField()->setText("13800138000");
  }
  advanceFeedbackDemo(*demo, 2);
  keepAlive = demo;
  return window;
}
