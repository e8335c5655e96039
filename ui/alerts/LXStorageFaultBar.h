#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/StorageFault.h"
#include "ui/alerts/LXReaderAlertController.h"

// The app's one word that what the user did could not be kept on this device:
// a bar over the screen in front, naming the cause, that stays until the user
// dismisses it. While it is owed it follows the front screen: a screen that
// goes takes it along only until the next turn of the main queue, when it
// shows on the screen in front then. The HUD's dismissals leave it alone.
// Main thread only.
class LXStorageFaultBar {
 public:
  LXStorageFaultBar() = delete;

  // Shows `text` (in place of what the bar said, if it shows already).
  static void tell(const std::string& text);
  // "<cause>: <what>" with both localized, the cause in the words of
  // describeStorageFault; `what` alone when the storage named no cause.
  static void tellUnsaved(StorageFault fault, std::string_view what);
  static std::string unsavedText(StorageFault fault, std::string_view what);

  // As the user's tap on the bar's dismiss button.
  static void dismiss();
  // What the bar says while it is owed (shown, or waiting for a front screen);
  // "" once dismissed. Commands without a screen print it.
  static std::string owedText();
  // The bar's controller, made on first use.
  static const Ref<LXReaderAlertController>& controller();
};
