/*
 * Supplies the opener's default collaborators and the rule for choosing between them and the
 * classes other layers register. Shared makers, the sign-in guard and the callback handler are
 * looked up by class name on every call, while a profile loader is made anew for each works id.
 * The default makers build placeholder screens that carry their arguments, and the defaults for
 * sign-in and callbacks keep state in their one shared instance.
 */
#include "shell/url/LXURLOpenerNeighbours.h"

#include <algorithm>

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "platform/dispatch/DispatchQueue.h"

namespace {

// The static belongs to one T, so each type has a single fallback that lives as long as the
// process. Waiting sign-in actions and recorded callback links therefore survive from one shared()
// call to the next.
template <class T>
Ref<T> registeredOrFallback(const char* className) {
  // A registered name whose shared instance comes back null also falls through to the default, so
  // callers get an object either way.
  if (LXNeighbours::isRegistered(className))
    if (auto shared = LXNeighbours::shared<T>(className)) return shared;
  LXNeighbours::noteStandInAnswered(className);
  static const Ref<T> fallback = std::make_shared<T>();
  return fallback;
}

}  // namespace

bool lx_requiresSignInToOpen(const UIViewController& screen) {
  if (dynamic_cast<const LXRequiresSignInToOpen*>(&screen)) return true;
  // Placeholders of layers not built yet answer the class they stand for.
  static const char* const kNames[] = {"LXWriteReviewViewController", "LXReviewWriteCommentViewController",
                                       "LXGiftListViewController", "LXGiftNoteViewController"};
  // Names are compared whole, so a subclass reporting another name must implement the interface to
  // be recognised.
  const std::string name = screen.className();
  return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}

Ref<LXWorksProfileLoader> LXWorksProfileLoader::loaderWithWorksID(uint64_t worksID) {
  auto loader = LXNeighbours::make<LXWorksProfileLoader>(kClassName);
  if (!loader) loader = std::make_shared<LXWorksProfileLoader>();
  loader->initWithWorksID(worksID);
  return loader;
}

// The block holds a strong reference, so the loader outlives a caller that drops it at once.
// Queuing it means the completion cannot run before this method returns.
void LXWorksProfileLoader::loadWorksMetaWithCompletion(std::function<void(const Value& works)> completion) {
  if (!completion) return;
  Ref<LXWorksProfileLoader> keep = selfAs<LXWorksProfileLoader>();
  DispatchQueue::main()->async([keep, completion = std::move(completion)] { completion(Value()); });
}

Ref<LXWebScreenMaker> LXWebScreenMaker::shared() { return registeredOrFallback<LXWebScreenMaker>(kClassName); }

// A chapter is required, and the publication wins when both ids are given: publication 5, column
// 7, chapter 9 keeps only 5 and 9.
Ref<UIViewController> LXWebScreenMaker::compositeWebReader(uint64_t publicationID, uint64_t columnID,
                                                           uint64_t chapterID) {
  if (chapterID == LXURLOpenerNoID) return nullptr;
  if (publicationID != LXURLOpenerNoID)
    return std::make_shared<LXURLOpenerPlaceholderScreen>(
        "LXCompositeWebReaderViewController",
        Value::dictionary({{"publicationID", publicationID}, {"chapterID", chapterID}}));
  if (columnID != LXURLOpenerNoID)
    return std::make_shared<LXURLOpenerPlaceholderScreen>(
        "LXCompositeWebReaderViewController", Value::dictionary({{"columnID", columnID}, {"chapterID", chapterID}}));
  return nullptr;
}

Ref<UIViewController> LXWebScreenMaker::webBrowser(const std::string& url, bool sharable) {
  auto browser = std::make_shared<LXURLOpenerPlaceholderScreen>("LXSimpleWebBrowserViewController",
                                                                Value::dictionary({{"URL", url}}));
  browser->setSharable(sharable);
  return browser;
}

Ref<LXPurchaseScreenMaker> LXPurchaseScreenMaker::shared() { return registeredOrFallback<LXPurchaseScreenMaker>(kClassName); }

Ref<UIViewController> LXPurchaseScreenMaker::purchaseSheet(const LXPurchasablePlaceholder& purchasable) {
  if (purchasable.publicationID == LXURLOpenerNoID) return nullptr;
  Value arguments = Value::dictionary({{"publicationID", purchasable.publicationID}});
  // Without a chapter the key is left out, which marks a purchase of the whole publication.
  if (purchasable.chapterID != LXURLOpenerNoID) arguments.set("chapterID", purchasable.chapterID);
  return std::make_shared<LXURLOpenerPlaceholderScreen>("LXPurchaseViewController", std::move(arguments));
}

Ref<LXSignInGuard> LXSignInGuard::shared() { return registeredOrFallback<LXSignInGuard>(kClassName); }

void LXSignInGuard::ensureLoginWithAction(UIViewController&, std::function<void()> action) {
  if (!action) return;
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  // An authorised user's action runs before this call returns and never enters the queue.
  if (user && user->isAuthorized()) return action();
  pending_.push_back(std::move(action));
}

void LXSignInGuard::runPendingActions() {
  std::vector<std::function<void()>> actions;
  // The queue is emptied first because an action may call ensureLoginWithAction again; appending
  // to the vector being walked would invalidate the loop. Such an addition waits for the next run.
  actions.swap(pending_);
  for (auto& action : actions) action();
}

Ref<LXSocialCallbackHandler> LXSocialCallbackHandler::shared() {
  return registeredOrFallback<LXSocialCallbackHandler>(kClassName);
}

bool LXSocialCallbackHandler::handleWeixinOpenURL(const std::string& url) {
  handled_.push_back(url);
  return false;
}

bool LXSocialCallbackHandler::handleWeiboOpenURL(const std::string& url) {
  handled_.push_back(url);
  return false;
}
