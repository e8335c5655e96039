// The annotation card's demo of `qor ui-render`.
#include "tools/qor/AnnotationDemo.h"

#include <memory>
#include <optional>
#include <vector>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXUser.h"
#include "net/kit/ZKNetworkReachability.h"
#include "notes/LXAnnotationViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/web/WebEngine.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Three annotations in reading order, the card on the middle one.
class AnnotationDemoBook : public NSObject, public LXAnnotationViewControllerDataSource {
 public:
  uint64_t numberOfAnnotationsInAnnotationViewController(UIViewController&) override { return annotations.size(); }
  // Matches by pointer, not content, so a copy of an annotation finds nothing. Starting at 1 means
  // the first annotation has no predecessor and yields null, as does an unknown one.
  Ref<LXAnnotation> annotationBeforeAnnotation(UIViewController&, const Ref<LXAnnotation>& a) override {
    for (size_t i = 1; i < annotations.size(); ++i)
      if (annotations[i] == a) return annotations[i - 1];
    return nullptr;
  }
  // The bound is written i + 1 < size because size() - 1 would wrap round on an empty list. The
  // last annotation yields null.
  Ref<LXAnnotation> annotationAfterAnnotation(UIViewController&, const Ref<LXAnnotation>& a) override {
    for (size_t i = 0; i + 1 < annotations.size(); ++i)
      if (annotations[i] == a) return annotations[i + 1];
    return nullptr;
  }
  std::vector<Ref<LXAnnotation>> annotations;
};

// The clock is installed as soon as this is built, before the card exists. Its fixed start keeps
// the demo's time independent of the day it runs.
struct AnnotationDemoState {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>(1'450'000'000.0);
  Ref<AnnotationDemoBook> book = std::make_shared<AnnotationDemoBook>();
  Ref<UIViewController> reader = std::make_shared<UIViewController>();
  Ref<LXAnnotationViewController> card;
};

// The time is in Unix seconds: 1451563200 is 86400 more than 1451476800, so those two notes are
// one day apart.
Ref<LXAnnotation> demoAnnotation(const std::string& note, const std::string& quote, int64_t privacy, double time) {
  auto annotation = std::make_shared<LXAnnotation>();
  annotation->setType(LXAnnotationTypeAnnotation);
  annotation->setNote(note);
  annotation->setContent(quote);
  annotation->setPrivacy(privacy);
  annotation->setCreateTime(Date(time));
  return annotation;
}

}  // namespace

Ref<UIWindow> annotationCardDemo(bool dark, bool anonymous, std::shared_ptr<void>& keepAlive, std::string& error) {
  if (!WebEngine::shared().hasDisplay()) {
    error = "no display for the web engine (run under scripts/with-display)";
    return nullptr;
  }
  ZKKitInstall();
  // Offline: the user model asks nothing of a server.
  ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(0x4);
  Ref<LXAppContext> context = LXAppContext::sharedContext();
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, "http://127.0.0.1:1"));
  auto demo = std::make_shared<AnnotationDemoState>();
  // When anonymous, the context keeps whatever session it already has and no user details are
  // filled in.
  if (!anonymous) {
    auto session = context->apiSessionWithIdentifier(std::nullopt);
    // Authorized before the context receives it, so the context never takes up a session without
    // its grant. The drain that follows lets work queued by the switch run before the user is
    // read.
    session->grantAuthorizationWithHVKRegisterResponse(
        Value::dictionary({{"halvik_user_id", uint64_t(1)}, {"access_token", "demo"}, {"refresh_token", "demo"}}));
    context->setApiSession(session);
    pumpMainUntilIdle();
    if (Ref<LXUser> user = context->user()) {
      // Offline the account's details never come: the demo fills them in.
      user->setType(1);
      user->setName(std::string("Mira Tallis"));
      user->setAvatarURL(std::nullopt);
    }
  }
  // Noon of 30 December 2015 (UTC) and the days after.
  demo->book->annotations = {
      demoAnnotation("Where it starts.", "Chapter one opens at the harbour.", 0, 1451476800),
      demoAnnotation("The day starts before the town does; the boats are out by four.",
                     "The harbour woke before the town, and by four the boats were gone.", 1, 1451563200),
      demoAnnotation("Count again tomorrow.", "The catch was counted twice.", 0, 1451649600)};
  // Index 1 has a neighbour on both sides: the book answers with entry 0 before it and entry 2
  // after it.
  demo->card = LXAnnotationViewController::initWithAnnotation(demo->book->annotations[1]);
  demo->card->setDataSource(demo->book);
  demo->card->setThemeStyleType(dark ? 1 : 0);
  demo->reader->loadViewIfNeeded();
  demo->reader->view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_whiteColor());
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(demo->reader);
  window->makeKeyAndVisible();
  demo->reader->presentViewController(demo->card, false);
  window->layoutIfNeeded();
  // Both conditions matter: a loaded page on its own does not show that the card has run a script
  // in it yet.
  if (!pumpMainUntil([&] { return demo->card->isWebViewLoaded() && !demo->card->evaluatedScripts().empty(); },
                     kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the annotation page did not load");
    return nullptr;
  }
  // The slide in, on the demo's clock.
  for (int step = 0; step < 10; ++step) {
    // Ten steps of 0.05 make half a second. Draining three times per step lets replies that arrive
    // after the first drain be handled before the clock moves on.
    demo->clock->advance(0.05);
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
  // The card's script ran and its avatar, a picture it decodes on its own
  // time, can be painted: a busy machine may not have got that far yet.
  auto painted = std::make_shared<std::optional<bool>>();
  // The callback shares ownership of the result, so one that arrives after the wait has given up
  // still writes to live memory. The optional tells "no answer yet" from an answer of false.
  demo->card->webView()->afterImagesDecoded([painted](bool ran) { *painted = ran; });
  if (!pumpMainUntil([&] { return painted->has_value(); }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the annotation page did not paint its pictures");
    return nullptr;
  }
  // The first star reaches the optional, the second its bool. Reading it is valid because the wait
  // above returned only once a value was there.
  if (!**painted) {
    error = "the annotation page did not answer";
    return nullptr;
  }
  demo->card->webView()->updateSnapshotNow();
  window->layoutIfNeeded();
  // Assigned only on success; on the earlier returns the state is released with the local pointer
  // and the caller's keepAlive is untouched.
  keepAlive = demo;
  return window;
}
