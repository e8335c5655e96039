#include <functional>

#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLResponse.h"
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

// Money never stays with an anonymous user nobody can sign in as again,
// whatever the answer about the data: the server moves the balance and takes
// the payments still to deposit as the account's, and only then are they
// deposited for it (it credits none of them before). The bar names what moved;
// `then` runs once the server answered, so that a migration of the data after
// it finds the money moved.
void handOverAnonymousMoney(const Ref<LXAPISession>& anonymous, const Ref<LXAPISession>& account, bool declined,
                            std::function<void()> then = nullptr) {
  const uint64_t oldID = anonymous->userID(), newID = account->userID();
  auto handOver = [oldID, newID, declined, then](uint64_t moved, bool refused) {
    if (then) then();
    auto manager = LXCreditManager::defaultManager();
    // Refused, the old user is no anonymous one whose money may come here (an
    // account switched from keeps its payments, deposited at its own sign-in).
    const size_t handed = refused ? 0 : manager->handOverPaymentsOfUser(oldID, newID);
    if (LXAppContext::sharedContext()->userID() != newID) return;
    if (moved > 0) {
      manager->refreshBalance();
      LXSimpleProgressHUD::showSuccessWithStatus(
          lx_localizedFormat("%@ credits bought before signing in are now in this account",
                             NSDecimalNumber::cents(moved).stringWithFractionDigits(2)),
          ZKThemeStyleLight);
    } else if (declined && handed > 0) {
      // The anonymous data stays behind, so the user is told where the payment went.
      LXSimpleProgressHUD::showSuccessWithStatus(
          lx_localizedString("A top-up paid before signing in is credited to this account"), ZKThemeStyleLight);
    }
  };
  Teleport::migrateAnonymousCreditsWithAPISession(
      account, anonymous,
      [handOver](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        const Value& moved = reply["moved"];
        handOver(moved.isUInt() || (moved.isInt() && moved.asInt64() > 0) ? moved.asUInt64() : 0, false);
      },
      [handOver](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>& response, const Value&) {
        const int64_t status = response ? response->statusCode() : 0;
        handOver(0, status == 403 || status == 404);
      });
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
  alert->addAction(UIAlertAction::actionWithTitle(
      lx_localizedString("Cancel"), UIAlertActionStyleCancel, [oldSession, newSession](UIAlertAction&) {
        handOverAnonymousMoney(oldSession, newSession, true);
        postDidSignIn(true);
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
        handOverAnonymousMoney(oldSession, newSession, false, [oldSession, newSession] {
          Teleport::migrateAnonymousDataWithAPISession(newSession, oldSession, nullptr, nullptr);
        });
        postDidSignIn(false);
      }));
  presentViewController(alert, true);
}
