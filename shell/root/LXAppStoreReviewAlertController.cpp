/*
 * Decides whether the rating prompt is due and shows it, with the version stored in the user
 * defaults as the link between the two. Presenting doesn't ask whether the prompt is due, so the
 * caller has to check that first. Dismissing the alert stores the running version, which keeps the
 * prompt quiet until a higher version runs.
 */
#include "shell/root/LXAppStoreReviewAlertController.h"

#include "app/LXNeighbours.h"
#include "foundation/ZKDeviceModel.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"

namespace {

void logAction(const char* action) {
  LXAnalytics::logWithEventName("alertAppStoreReview", Value::dictionary({{"action", action}}));
}

}  // namespace

bool LXAppStoreReviewAlertController::shouldPresentAppStoreReviewAlert() {
  const Value stored = lastPresentationVersion();
  // A stored value that isn't text reads as null here and makes the prompt due, the same as
  // nothing stored.
  const std::string* last = stored.stringIf();
  if (!last || last->empty()) return true;
  // Only a higher version counts: with "4.2" stored, running "4.2" or going back to "4.1" shows
  // nothing, while "4.3" does.
  return ZKCompareVersionStrings(currentMainBundleShortVersionString(), *last) > 0;
}

void LXAppStoreReviewAlertController::presentInViewController(const Ref<UIViewController>& controller) {
  if (!controller) return;
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("appstore-review-alert-controller.alert-view.title"),
      lx_localizedString("appstore-review-alert-controller.alert-view.message"), UIAlertControllerStyleAlert);
  // The button handlers hold the screen weakly, so an open alert doesn't keep it alive, and each
  // handler must cope with a screen that is gone.
  Weak<UIViewController> weakController = controller;
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("appstore-review-alert-controller.alert-view.review-button.title"), UIAlertActionStyleDefault,
      [weakController](UIAlertAction&) {
        logAction("review_button_clicked");
        Ref<UIViewController> from = weakController.lock();
        // Works without the screen too: the class name is then empty and the sender null.
        LXURLOpener::sharedOpener()->zk_openURL(
            "qor://app_store",
            Value::dictionary({{"LXOpenURLFromViewControllerKey", from ? from->className() : std::string()}}), from);
      }));
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("appstore-review-alert-controller.alert-view.feedback-button.title"),
      UIAlertActionStyleDefault, [weakController](UIAlertAction&) {
        logAction("feedback_button_clicked");
        Ref<UIViewController> from = weakController.lock();
        // Unlike the review button, this one can't go on without the screen, because the root
        // controller that shows the feedback form is found through it.
        if (!from) return;
        if (Ref<LXRootViewController> root = lx_rootViewController(*from))
          root->lx_presentViewController(lx_makeScreen("LXFeedbackComposeViewController"), true);
      }));
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("appstore-review-alert-controller.alert-view.cancellation-button.title"),
      UIAlertActionStyleDefault, [](UIAlertAction&) { logAction("cancellation_button_clicked"); }));
  // Storing here, not in the buttons, covers all three with one line. Nothing is stored when the
  // alert appears, so if the app ends while it is still open, the prompt remains due.
  alert->setWillDismissHandler([] { setLastPresentationVersion(currentMainBundleShortVersionString()); });
  // Shown from the screen as sender; an alert never takes the popover form.
  if (Ref<UIPopoverPresentationController> popover = alert->popoverPresentationController()) {
    // Asking a controller for its view loads it, so a screen that hasn't loaded its view yet is
    // left as it is.
    if (controller->isViewLoaded()) popover->setSourceView(controller->view());
    popover->setPermittedArrowDirections(UIPopoverArrowDirectionAny);
  }
  // Starts at the given screen and climbs to the last controller presented over it, since UIKit
  // refuses a second presentation from one that is already presenting.
  Ref<UIViewController> presenter = controller;
  while (Ref<UIViewController> presented = presenter->presentedViewController()) presenter = presented;
  presenter->presentViewController(alert, true);
}

std::string LXAppStoreReviewAlertController::currentMainBundleShortVersionString() {
  const Value version = NSBundle::mainBundle()->objectForInfoDictionaryKey(kCFBundleShortVersionStringKey);
  const std::string* text = version.stringIf();
  return text ? *text : std::string();
}

Value LXAppStoreReviewAlertController::lastPresentationVersion() {
  return NSUserDefaults::standardUserDefaults()->objectForKey(LXAppStoreReviewAlertLastPresentationVersionKey);
}

// Removing the version with nullopt makes the prompt due again, as
// shouldPresentAppStoreReviewAlert then finds nothing stored.
void LXAppStoreReviewAlertController::setLastPresentationVersion(const std::optional<std::string>& version) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (version) defaults->setObject(Value(*version), LXAppStoreReviewAlertLastPresentationVersionKey);
  else defaults->removeObjectForKey(LXAppStoreReviewAlertLastPresentationVersionKey);
}
