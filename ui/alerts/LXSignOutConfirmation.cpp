/*
 * Builds the questions asked before a sign-out or a clean-up, and runs the sign-out itself. Both
 * messages take the same counts of unsent rows and shrink to a single sentence when there are
 * none. The alert only reports the choice through its callback; sending, logging out and telling
 * of a refused logout are the work of a separate function.
 */
#include "ui/alerts/LXSignOutConfirmation.h"

#include "app/LXUser.h"
#include "data/LXLocalUserRuntime.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/alerts/LXStorageFaultBar.h"

namespace {

// The counts of the unsent rows filled into a sentence naming notes, bookmarks and positions.
std::string unsentRowsSentence(const LXUnsentRowCounts& unsent, const char* sentence) {
  // A negative count is written as 0: -1, 0 and 2 give "0", "0" and "2".
  auto count = [](int64_t value) { return std::to_string(value > 0 ? value : 0); };
  // The values follow the order in which the sentence names them; changing one without the other
  // would put numbers beside the wrong words.
  return lx_filledFormat(lx_localizedString(sentence),
                         {count(unsent.notes), count(unsent.bookmarks), count(unsent.positions)});
}

}  // namespace

std::string lx_signOutConfirmationMessage(const LXUnsentRowCounts& unsent) {
  const std::string cleared = lx_localizedString("All downloaded contents will be cleared.");
  if (!unsent.any()) return cleared;
  return unsentRowsSentence(unsent, "Not yet saved to your account: notes %@, bookmarks %@, reading positions %@. "
                                    "They stay on this device and are sent when you sign in again.") +
         "\n" + cleared;
}

std::string lx_cleanUpConfirmationMessage(const LXUnsentRowCounts& unsent) {
  const std::string removed = lx_localizedString("All local works, progress, bookmarks and underlines will be removed.");
  if (!unsent.any()) return removed;
  return removed + "\n" +
         unsentRowsSentence(unsent, "Not yet saved to your account: notes %@, bookmarks %@, reading positions %@. "
                                    "They stay on this device and are sent as before.");
}

Ref<UIAlertController> lx_signOutConfirmation(const Ref<LXAppContext>& context, std::function<void()> confirmed) {
  // The counts are read once, while the alert is built; rows sent or added while it is open do not
  // change its text.
  auto alert = UIAlertController::alertControllerWithTitle(lx_localizedString("Confirm to logout?"),
                                                           lx_signOutConfirmationMessage(context->unsentRows()),
                                                           UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Logout"), UIAlertActionStyleDefault,
                                                  [confirmed](UIAlertAction&) {
                                                    // Calling an empty std::function would throw, hence
                                                    // the test.
                                                    if (confirmed) confirmed();
                                                  }));
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString("Cancel"), UIAlertActionStyleCancel, nullptr));
  return alert;
}

void lx_signOutSendingFirst(const Ref<LXAppContext>& context, ZKThemeStyle style, double seconds) {
  LXSimpleProgressHUD::showWithThemeStyle(style);
  lx_sendUnsentRows(context, seconds, [context] {
    LXSimpleProgressHUD::dismiss();
    // Asked for only now, as the user may have changed during the sending; without one there is no
    // fault to tell. The callback gets no result of the sending, so the logout is tried either
    // way.
    Ref<LXUser> user = context->user();
    const StorageFault fault = user ? user->logoutWithContext(context) : StorageFault::none;
    if (fault != StorageFault::none)
      LXStorageFaultBar::tellUnsaved(fault, "not signed out: the notes not yet saved to your account could not be kept");
  });
}
