/*
 * Keeps a storage fault message in front of the user until it is dismissed, even when the screen
 * carrying it goes away. One shared controller holds the text and a flag saying that it is still
 * owed. When the bar's view leaves its window, a callback shows it again in the current front
 * window, as long as the flag is set. Dismissing by button or by code clears the flag first, which
 * stops both that callback and pending retries.
 */
#include "ui/alerts/LXStorageFaultBar.h"

#include <functional>

#include "platform/dispatch/DispatchQueue.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Says when the screen it was on took it out of the window.
class StorageFaultBarView : public LXReaderAlertView {
 public:
  static Ref<StorageFaultBarView> create() { return make<StorageFaultBarView>(CGRectZero); }
  using LXReaderAlertView::LXReaderAlertView;

  void didMoveToWindow() override {
    LXReaderAlertView::didMoveToWindow();
    // Called on entering a window as well as on leaving one; only the latter has no window.
    if (!window() && leftWindow) leftWindow();
  }

  std::function<void()> leftWindow;
};

class StorageFaultBarController : public LXReaderAlertController {
 public:
  static Ref<StorageFaultBarController> create() { return make<StorageFaultBarController>(); }
  using LXReaderAlertController::LXReaderAlertController;

  void tell(const std::string& text) {
    // Set before show(), because the retries give up when nothing is owed.
    owed_ = true;
    setTitle(text);
    show();
  }
  bool isOwed() const { return owed_; }

  void readerAlertViewDidClickDismissButton(LXReaderAlertView& view) override {
    // Cleared before the base class takes the bar down; otherwise its leaving the window would
    // bring it straight back.
    owed_ = false;
    LXReaderAlertController::readerAlertViewDidClickDismissButton(view);
  }
  void forget() {
    owed_ = false;
    dismissAnimated(true, nullptr);
  }

 protected:
  Ref<LXReaderAlertView> makeAlertView() const override { return StorageFaultBarView::create(); }

  void setUp() override {
    LXReaderAlertController::setUp();
    setStyle(LXReaderAlertControllerStyleDark);
    setShowsDismissButton(true);
    setAutomaticDismissalTimerEnabled(false);
    if (Ref<UIImage> sad = zk_tintedImageUsingColor(UIImage::imageNamed("ic_sad"), zk_redColor()))
      setImage(sad->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    Weak<StorageFaultBarController> weak = weakSelfAs<StorageFaultBarController>();
    // The controller holds the view and the view holds this callback, so a strong capture would
    // keep both alive in a cycle.
    static_cast<StorageFaultBarView&>(*alertView()).leftWindow = [weak] {
      // Waits for a later turn, when the change of screens that removed the view has moved on,
      // then checks again: the bar may have been dismissed or put in a window by then.
      DispatchQueue::main()->async([weak] {
        Ref<StorageFaultBarController> self = weak.lock();
        if (self && self->owed_ && !self->alertView()->window()) self->show();
      });
    };
  }

 private:
  // A screen on its way in or out may be in front before its view is in the
  // window: the bar then tries again a moment later, for a while.
  void show(int attemptsLeft = kAttempts) {
    if (Ref<UIWindow> window = LXSimpleProgressHUD::frontWindow(); window && window->rootViewController())
      presentInWindow(window, CGSizeZero, true, nullptr);
    // Success is judged by the view being in a window, not by the result of the presentation.
    if (alertView()->window() || attemptsLeft <= 1) return;
    Weak<StorageFaultBarController> weak = weakSelfAs<StorageFaultBarController>();
    DispatchQueue::main()->after(kAttemptInterval, [weak, attemptsLeft] {
      Ref<StorageFaultBarController> self = weak.lock();
      if (self && self->owed_ && !self->alertView()->window()) self->show(attemptsLeft - 1);
    });
  }

  // Forty attempts with 39 pauses of 0.25 seconds between them: the last comes about 9.75 seconds
  // after the first.
  static constexpr int kAttempts = 40;
  static constexpr double kAttemptInterval = 0.25;
  bool owed_ = false;
};

StorageFaultBarController& bar() {
  // The cast holds because controller() creates a StorageFaultBarController and nothing else.
  return static_cast<StorageFaultBarController&>(*LXStorageFaultBar::controller());
}

}  // namespace

const Ref<LXReaderAlertController>& LXStorageFaultBar::controller() {
  static const auto* shared = new Ref<LXReaderAlertController>(StorageFaultBarController::create());
  return *shared;
}

void LXStorageFaultBar::tell(const std::string& text) { bar().tell(text); }

std::string LXStorageFaultBar::unsavedText(StorageFault fault, std::string_view what) {
  const std::string told = lx_localizedString(what);
  // Without a fault there is no cause to put before the colon, so the text stands alone.
  if (fault == StorageFault::none) return told;
  return lx_filledFormat(lx_localizedString("%@: %@"), {lx_localizedString(describeStorageFault(fault)), told});
}

void LXStorageFaultBar::tellUnsaved(StorageFault fault, std::string_view what) { tell(unsavedText(fault, what)); }

void LXStorageFaultBar::dismiss() { bar().forget(); }

// The flag decides, not the title, which can still hold the last text after a dismissal.
std::string LXStorageFaultBar::owedText() { return bar().isOwed() ? bar().title() : std::string(); }
