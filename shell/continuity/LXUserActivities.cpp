/*
 * Turns an incoming user activity into a screen. The activity's type picks a branch, and the
 * identifiers it carries are checked before anything is scheduled, so a refusal is immediate. The
 * opening itself sits in a closure given to LXPerformAfterWelcome and ends in the router, which
 * may still decline; a true result therefore means the activity was accepted, not that a screen
 * appeared. Web pages go to the URL opener instead.
 */
#include "shell/continuity/LXUserActivities.h"

#include <functional>

#include "app/LXAppContext.h"
#include "app/LXScreenTracking.h"
#include "data/LXLocalShelfManager.h"
#include "foundation/ZKDeviceModel.h"
#include "platform/foundation/CSSearchableIndex.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSScanner.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/continuity/LXShelfSearchIndexer.h"
#include "shell/root/LXRootViewController.h"
#include "shell/root/LXWelcomeWait.h"

namespace {

// The route's screen with the referrer, presented (or pushed); nothing when
// the router declines.
void openRoute(const Ref<LXRootViewController>& root, const char* route, const Value& params, const char* referrer,
               LXRouterPresentingType presenting) {
  Ref<UIViewController> screen = LXAppContext::sharedContext()->router()->match(route, params);
  if (!screen) return;
  // The referrer is attached before the screen is shown, so it is already in place when the screen
  // appears.
  lx_updateTrackingInfo(*screen, Value::dictionary({{"referrer", referrer}}));
  if (presenting == LXRouterPresentingTypePush)
    root->lx_pushViewController(screen, true);
  else
    root->lx_presentViewController(screen, true);
}

// The user information's number under the key; nullopt when any part is missing.
std::optional<uint64_t> numberForKey(const Value& userInfo, const char* key) {
  const Value* value = userInfo.find(key);
  // A value of another kind, such as a string of digits, counts as missing and is not parsed.
  if (!value || !value->isNumber()) return std::nullopt;
  return value->asUInt64();
}

// A search hit is resolved against the shelf at once, and only a downloaded item is accepted. The
// closure holds the item itself, so no second lookup is needed once the welcome screen has gone.
bool continueSearchResult(const Ref<NSUserActivity>& activity, const Ref<LXRootViewController>& root,
                          const Ref<LXLocalShelfManager>& shelfManager) {
  const Value userInfo = activity->userInfo();
  const Value* identifier = userInfo.find(CSSearchableItemActivityIdentifier);
  if (!identifier || !identifier->isString()) return false;
  std::optional<uint64_t> publicationID = LXLocalShelfItemIDFromSearchableIdentifier(identifier->string());
  // The shelf manager may be null: search results are then declined, while the other activity
  // types do not use it.
  if (!publicationID || !shelfManager) return false;
  Ref<LXLocalShelfItem> item = shelfManager->itemWithPublicationID(*publicationID);
  if (!item || item->state() != LXLocalShelfItemStateDownloaded) return false;
  LXPerformAfterWelcome([root, item] {
    openRoute(root, "/reader/", Value::dictionary({{"worksID", item->publicationID()}}), "Spotlight",
              LXRouterPresentingTypeModal);
  });
  return true;
}

}  // namespace

std::optional<uint64_t> LXLocalShelfItemIDFromSearchableIdentifier(const std::string& identifier) {
  NSScanner scanner(identifier);
  uint64_t number = 0;
  // The three steps must succeed in this order: "LXLocalShelfItem#42" gives 42,
  // "LXLocalShelfItem#" fails for want of a number, and "LXLocalShelfItem#42a" fails because text
  // is left over.
  if (!scanner.scanString(LXLocalShelfItemSearchableIdentifierPrefix) || !scanner.scanUnsignedLongLong(&number) ||
      !scanner.isAtEnd())
    return std::nullopt;
  return number;
}

bool LXContinueUserActivity(const Ref<NSUserActivity>& activity, const Ref<LXRootViewController>& root,
                            const Ref<LXLocalShelfManager>& shelfManager) {
  if (!activity || !root) return false;
  const std::string& type = activity->activityType();
  // This type is a system constant without the bundle prefix, so it is tested apart from the app's
  // own types.
  if (zk_isSystemVersionAtLeast("9.0") && type == CSSearchableItemActionType)
    return continueSearchResult(activity, root, shelfManager);

  const std::string bundle = NSBundle::mainBundle()->bundleIdentifier();
  const Value userInfo = activity->userInfo();
  // The types are compared whole: the reading suffix is also the beginning of the web reading
  // suffix, and a prefix test would confuse the two.
  if (type == bundle + LXUserActivityReadingSuffix) {
    // The activity names the number "publicationID", while the router takes it as "worksID".
    auto worksID = numberForKey(userInfo, "publicationID");
    if (!worksID) return false;
    // The closure may run after this function has returned, so it holds its own copy of the number
    // and a strong reference to the root.
    LXPerformAfterWelcome([root, id = *worksID] {
      openRoute(root, "/reader/", Value::dictionary({{"worksID", id}}), "Continuity", LXRouterPresentingTypeModal);
    });
    return true;
  }
  if (type == bundle + LXUserActivityReadingWebSuffix) {
    // The publication must be named, though the column and chapter say it all.
    auto publicationID = numberForKey(userInfo, "publicationID");
    // Each lookup runs only if the one before it succeeded, so testing chapterID alone proves that
    // all three numbers are present and columnID can be dereferenced.
    auto columnID = publicationID ? numberForKey(userInfo, "columnID") : std::nullopt;
    auto chapterID = columnID ? numberForKey(userInfo, "chapterID") : std::nullopt;
    if (!chapterID) return false;
    LXPerformAfterWelcome([root, column = *columnID, chapter = *chapterID] {
      openRoute(root, "/composite_web_reader/", Value::dictionary({{"columnID", column}, {"chapterID", chapter}}),
                "Continuity", LXRouterPresentingTypeModal);
    });
    return true;
  }
  if (type == bundle + LXUserActivityBrowsingProfileSuffix) {
    auto worksID = numberForKey(userInfo, "publicationID");
    if (!worksID) return false;
    LXPerformAfterWelcome([root, id = *worksID] {
      openRoute(root, "/profile/", Value::dictionary({{"worksID", id}}), "Continuity", LXRouterPresentingTypePush);
    });
    return true;
  }
  if (type == NSUserActivityTypeBrowsingWeb) {
    // The opener waits for the welcome screen itself.
    if (std::optional<std::string> page = activity->webpageURL())
      LXURLOpener::sharedOpener()->zk_openURL(*page, Value::dictionary({{LXOpenURLReferrerKey, "Continuity"}}));
    return true;
  }
  return false;
}
