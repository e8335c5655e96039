/*
 * Builds two still windows of the kit's overlays: one with alerts over a light and a dark bar
 * screen, the other with an action sheet and a progress HUD over a single screen. Both install the
 * kit, switch animations off and fix the status bar's height before they build any view. The
 * screens are laid out first, because content and alerts are placed by the height of their bars.
 * The main queue is then drained and the window laid out again, so the window is returned in its
 * settled state.
 */
#include <cmath>
#include <string>

#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UILabel.h"
#include "tools/qor/KitAlertsDemo.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXActionSheet.h"
#include "ui/alerts/LXReaderAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The demos show where things settle, so they are built with animations off.
class WithoutAnimations {
 public:
  // The flag belongs to UIView as a whole, so the former value is remembered and put back at the
  // end of the scope. If animations were already off, they stay off.
  WithoutAnimations() : was_(UIView::areAnimationsEnabled()) { UIView::setAnimationsEnabled(false); }
  ~WithoutAnimations() { UIView::setAnimationsEnabled(was_); }

 private:
  bool was_;
};

// Lines of text standing for a screen's content.
void addContent(UIView& content, double top, const Ref<UIColor>& color) {
  const char* lines[] = {"Chapter 3 \u00B7 The Wagtail", "Bookmarks and highlights sync across your devices.",
                         "\u4E66\u5E97\u9605\u8BFB \u00B7 \u7B2C\u4E09\u7AE0"};
  // Lines are 24 high and 28 apart: a `top` of 100 gives lines at 100, 128 and 156.
  double y = top;
  for (const char* text : lines) {
    Ref<UILabel> label = UILabel::create(CGRectMake(20, y, content.bounds().size.width - 40, 24));
    label->setText(text);
    label->setFont(zk_systemFontOfSize(15));
    label->setTextColor(color);
    content.addSubview(label);
    y += 28;
  }
}

// The callers pass style 0 for a light screen and 1 for a dark one.
Ref<LXBarViewController> barScreen(const std::string& title, uint64_t style, LXBarViewControllerLeftItem left) {
  auto screen = LXBarViewController::create();
  set_lx_style(*screen, style);
  screen->setBarTitle(title);
  screen->setLeftItem(left);
  return screen;
}

// An image that is not found gives null instead of a failed call. As a template only its shape
// counts, and its colour comes from the tint of the view that shows it.
Ref<UIImage> templateImage(const char* name) {
  Ref<UIImage> image = UIImage::imageNamed(name);
  return image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr;
}

}  // namespace

Ref<UIWindow> kitAlertsDemo() {
  ZKKitInstall();
  // A named local, so animations stay off until the function returns.
  WithoutAnimations still;
  lx_setStatusBarHeight(20);
  Ref<UIWindow> window = UIWindow::create();
  auto container = std::make_shared<UIViewController>();
  window->setRootViewController(container);
  window->makeKeyAndVisible();
  const CGRect whole = container->view()->bounds();
  // Rounded down to keep the seam on a whole point. The dark screen takes the rest: a height of
  // 667 splits into 333 and 334.
  const double half = std::floor(whole.size.height / 2);

  // Two screens, light above and dark below, as children of one container.
  auto light = barScreen("Notes", 0, LXBarViewControllerLeftItemDismiss);
  auto dark = barScreen("Settings", 1, LXBarViewControllerLeftItemPlainGoBack);
  // The dark screen starts at mid-height, away from the status bar, so its bar reserves no room
  // for it.
  dark->setContainsStatusBar(false);
  for (const auto& [screen, frame] : {std::pair{light, CGRectMake(0, 0, whole.size.width, half)},
                                      std::pair{dark, CGRectMake(0, half, whole.size.width, whole.size.height - half)}}) {
    // Follows UIKit's order for child controllers: add the child, add its view, then report the
    // move. Clipping keeps each screen's content inside its half.
    container->addChildViewController(screen);
    screen->view()->setFrame(frame);
    screen->view()->setClipsToBounds(true);
    container->view()->addSubview(screen->view());
    screen->didMoveToParentViewController(container.get());
  }
  // The bars' heights are read from here on, so the layout has to be done first.
  window->layoutIfNeeded();
  // The 130 points leave room for the two alerts above the text; the dark screen has one alert and
  // leaves 80.
  addContent(*light->contentView(), light->bar()->frame().size.height + 130, zk_blackColor());
  addContent(*dark->contentView(), dark->bar()->frame().size.height + 80, zk_lightGrayColor());

  auto present = [](const Ref<LXBarViewController>& screen, LXReaderAlertControllerStyle style, const char* image,
                    const std::string& title, double below) {
    // The alert is filled in before it is presented. `below` counts from the bar's lower edge and
    // may be negative: with a bar 64 high, -20 puts the alert at 44 and 32 puts it at 96.
    Ref<LXReaderAlertController> alert = LXReaderAlertController::create();
    alert->setStyle(style);
    alert->setImage(templateImage(image));
    alert->setTitle(title);
    alert->presentInViewController(screen, {0, screen->bar()->frame().size.height + below}, false, nullptr);
    return alert;
  };
  // Kept by the window's views while the picture is taken.
  static std::vector<Ref<LXReaderAlertController>> alerts;
  // The list is static, so the alerts outlive this function. A later call replaces them, and the
  // list does not grow.
  alerts = {
      present(light, LXReaderAlertControllerStyleGreen, "ic_happy", "Saved to your notes", -20),
      present(light, LXReaderAlertControllerStyleDark, "ic_sad", "Could not reach the server", 32),
      present(dark, LXReaderAlertControllerStyleLight, "ic_wagtail",
              "Chapter 3 was updated.\nTap to read the new version.", 0),
  };
  // Index 1 is the dark alert in the list above; reordering the list would change which alert
  // loses its button.
  alerts[1]->setShowsDismissButton(false);
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  return window;
}

Ref<UIWindow> kitHudDemo() {
  ZKKitInstall();
  WithoutAnimations still;
  lx_setStatusBarHeight(20);
  Ref<UIWindow> window = UIWindow::create();
  auto screen = barScreen("Subscriptions", 0, LXBarViewControllerLeftItemGoBack);
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  addContent(*screen->contentView(), screen->bar()->frame().size.height + 20, zk_blackColor());

  const double height = 180;
  auto sheet = LXActionSheet::create(window->bounds(), height);
  // What a subclass adds above Cancel.
  const CGRect cancel = sheet->cancelButton()->frame();
  Ref<LXDefaultButton> renew = LXDefaultButton::create(CGRectOffset(cancel, 0, -(cancel.size.height + 12)));
  renew->setTitle("Renew automatically", UIControlStateNormal);
  renew->setFontWithSize(15);
  renew->setCornerRadius(cancel.size.height / 2);
  sheet->containerView()->addSubview(renew);
  sheet->show();
  // Shown after the sheet, with both in place before the queue is drained.
  LXSimpleProgressHUD::showWithThemeStyle(ZKThemeStyleLight);
  // Drained once before the ring's animations are removed, so work queued by the two calls above
  // runs ahead of the removal, and once more after it.
  pumpMainUntilIdle();
  // The ring stands still for the picture.
  _LXSimpleProgressHUDView::sharedHUDView()->activityIndicatorView()->animatableLayer()->removeAllAnimations();
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  return window;
}
