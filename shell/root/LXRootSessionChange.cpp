#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAlertController.h"
#include "shell/root/LXRootViewController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/LXLocalizedString.h"

namespace {

void postDidSignIn(bool cancelled) {
  NSNotificationCenter::defaultCenter()->postNotificationName(
      LXAppContextDidSignInNotification, LXAppContext::sharedContext(),
      Value::dictionary({{LXAppContextMigrationDidCancelUserInfoKey, cancelled}}));
}

}  // namespace

void LXRootViewController::lx_sessionDidChange(const Ref<NSNotification>& notification) {
  auto oldSession = std::dynamic_pointer_cast<LXAPISession>(notification->userObject(LXAppContextOldAPISessionUserInfoKey));
  auto newSession = std::dynamic_pointer_cast<LXAPISession>(notification->userObject(LXAppContextNewAPISessionUserInfoKey));
  const uint64_t oldID = oldSession ? oldSession->userID() : 0;
  const uint64_t newID = newSession ? newSession->userID() : 0;
  auto logger = HVKLogger::sharedLogger();
  logger->logWithLevel(7, "Old session user: %lu", static_cast<unsigned long>(oldID));
  logger->logWithLevel(7, "New session user: %lu", static_cast<unsigned long>(newID));
  if (oldID == newID) return;
  if (oldID == 0) {
    // At launch the welcome screen leaves by itself after its intro.
    if (!LXAppContext::sharedContext()->isRestoringPreviousAPISession()) dismissWelcomeViewControllerAnimated(true);
    return;
  }
  if (newID == 0) {
    // The old user's screens go with the user: a reader left presented would
    // stand over the welcome screen, its files gone, and over whatever the
    // next user opens. The welcome screen comes once they have gone, into a
    // root back on screen, so that it plays its intro as at any sign-out.
    if (!UIViewController::presentedViewController()) return returnToWelcome();
    Weak<LXRootViewController> weak = selfAs<LXRootViewController>();
    UIViewController::dismissViewControllerAnimated(false, [weak] {
      auto self = weak.lock();
      // Somebody signed in meanwhile: the tabs stay.
      if (self && LXAppContext::sharedContext()->userID() == 0) self->returnToWelcome();
    });
    return;
  }
  presentMigrationPrompt(oldSession, newSession);
}

void LXRootViewController::returnToWelcome() {
  if (auto selected = selected_.lock()) selected->popToRootViewControllerAnimated(false);
  viewControllers_ = {welcomeNavController()};
  openWelcome();
}

void LXRootViewController::presentMigrationPrompt(const Ref<LXAPISession>& oldSession,
                                                  const Ref<LXAPISession>& newSession) {
  auto alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString("Anonymous data found"),
      lx_localizedString("Would you like to migrate the anonymous data to your account?"), UIAlertControllerStyleAlert);
  // A top-up the anonymous user paid and the server has not credited yet would
  // wait for a sign-in that can never come: either way it goes to the account.
  const uint64_t oldID = oldSession->userID(), newID = newSession->userID();
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("Cancel"), UIAlertActionStyleCancel, [oldID, newID](UIAlertAction&) {
        const size_t handed = LXCreditManager::defaultManager()->handOverPaymentsOfUser(oldID, newID);
        postDidSignIn(true);
        // The anonymous data stays behind, so the user is told where the payment went.
        if (handed > 0)
          LXSimpleProgressHUD::showSuccessWithStatus(
              lx_localizedString("A top-up paid before signing in is credited to this account"), ZKThemeStyleLight);
      }));
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("Migrate"), UIAlertActionStyleDefault, [oldSession, newSession](UIAlertAction&) {
        auto context = LXAppContext::sharedContext();
        context->updateUserRuntimeWithCompletion([&context, &oldSession, &newSession] {
          // The runtime is down: the fresh file manager is pointed at the new
          // user, whose home the anonymous user's files then replace.
          const Ref<LXFileManager>& files = context->fileManager();
          files->router()->setUserID(newSession->userID());
          files->migrateUserDirectoriesFromUserID(oldSession->userID());
        });
        Teleport::migrateAnonymousDataWithAPISession(newSession, oldSession, nullptr, nullptr);
        LXCreditManager::defaultManager()->handOverPaymentsOfUser(oldSession->userID(), newSession->userID());
        postDidSignIn(false);
      }));
  presentViewController(alert, true);
}
