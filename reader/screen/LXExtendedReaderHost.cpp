/*
 * Answers the reader's requests for screens, URLs, the rating alert and sign-in when no other host
 * is registered. showRoute() ties the parts together: it matches the route, records the request
 * with its result, then hands a found screen to showViewController(). The request list is the
 * shared state, and a mutex guards it in record(), requests() and clearRequests().
 */
#include "reader/screen/LXExtendedReaderHost.h"

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXRouter.h"

Ref<LXExtendedReaderHost> LXExtendedReaderHost::shared() {
  if (LXNeighbours::isRegistered(kClassName))
    if (auto host = LXNeighbours::shared<LXExtendedReaderHost>(kClassName)) return host;
  // Reached when nothing is registered and also when the lookup gives nullptr, so callers get a
  // host either way.
  LXNeighbours::noteStandInAnswered(kClassName);
  static const Ref<LXExtendedReaderHost> fallback = std::make_shared<LXExtendedReaderHost>();
  return fallback;
}

Ref<UIViewController> LXExtendedReaderHost::matchRoute(const std::string& route, const Value& params) {
  Ref<LXRouter> router = LXAppContext::sharedContext()->router();
  return router ? router->match(route, params) : nullptr;
}

Ref<UIViewController> LXExtendedReaderHost::showRoute(UIViewController& from, const std::string& route,
                                                      const Value& params, Presentation presentation) {
  Ref<UIViewController> screen = matchRoute(route, params);
  // Recorded before showing and even when no route matched; such a request holds a null screen.
  record({presentation == Presentation::Push ? "push" : "present", route, params, screen});
  if (screen) showViewController(from, screen, presentation);
  return screen;
}

// Does nothing for a push, or while the presenter's view is unloaded or already presents
// something.
void LXExtendedReaderHost::showViewController(UIViewController& from, const Ref<UIViewController>& screen,
                                              Presentation presentation) {
  // No root container in this layer: a modal screen comes from the reader itself.
  if (screen && presentation == Presentation::Present && from.isViewLoaded() && !from.presentedViewController())
    from.presentViewController(screen, true);
}

bool LXExtendedReaderHost::openURL(const std::string& url, UIViewController&) {
  record({"url", url, Value(), nullptr});
  return false;
}

void LXExtendedReaderHost::presentAppStoreReviewAlert(UIViewController&) {
  record({"review-alert", "", Value(), nullptr});
  reviewAlertDue_ = false;
}

void LXExtendedReaderHost::ensureLogin(UIViewController&, std::function<void()> action) {
  record({"login", "", Value(), nullptr});
  // No sign-in takes place here, so the action runs at once, before ensureLogin() returns.
  if (action) action();
}

std::vector<LXExtendedReaderHost::Request> LXExtendedReaderHost::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LXExtendedReaderHost::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void LXExtendedReaderHost::record(Request request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}
