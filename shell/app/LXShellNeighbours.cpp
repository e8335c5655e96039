#include "shell/app/LXShellNeighbours.h"

#include <algorithm>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "shell/analytics/LXAnalyticsFacade.h"
#include "shell/notifications/LXNotificationManager.h"
#include "shell/root/LXWelcomeViewController.h"
#include "shell/shelf/LXShelfViewController.h"
#include "shell/settings/LXSettingsViewController.h"
#include "shell/url/LXAppURLOpener.h"

namespace {

// The recording default stands in until somebody registers the class.
template <class T>
Ref<T> sharedOrDefault(const char* className) {
  LXNeighbours::registerStandIn(className, [] { return std::make_shared<T>(); });
  return LXNeighbours::shared<T>(className);
}

}  // namespace

Ref<LXURLOpener> LXURLOpener::sharedOpener() { return sharedOrDefault<LXURLOpener>(kClassName); }

bool LXURLOpener::zk_openURL(const std::string& url, const Value& options) {
  std::lock_guard lock(mutex_);
  requests_.push_back({url, options});
  return answer_;
}

std::vector<LXURLOpener::Request> LXURLOpener::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Ref<LXCouponGiveAwayViewController> LXCouponGiveAwayViewController::create(const Ref<UIImage>& image) {
  auto popup = LXNeighbours::make<LXCouponGiveAwayViewController>(kClassName);
  if (!popup) {
    LXNeighbours::noteStandInAnswered(kClassName);
    popup = std::make_shared<LXCouponGiveAwayViewController>();
  }
  // A popup: the screen it comes over stays visible under its dimmed backdrop.
  // The registered class may present itself in its own way from its initialiser.
  popup->setModalPresentationStyle(UIModalPresentationOverFullScreen);
  popup->initWithImage(image);
  return popup;
}

void LXCouponGiveAwayViewController::viewDidLoad() {
  view()->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
  auto imageView = UIImageView::create(image_);
  imageView->setContentMode(UIViewContentModeScaleAspectFit);
  view()->addSubview(imageView);
  imageView_ = imageView;
  // Anywhere on the popup sends it away.
  Weak<LXCouponGiveAwayViewController> weak = selfAs<LXCouponGiveAwayViewController>();
  auto tap = std::make_shared<UITapGestureRecognizer>();
  tap->addTarget("_lx_dismiss:", [weak](UIGestureRecognizer&) {
    if (auto self = weak.lock()) self->dismissViewControllerAnimated(true);
  });
  view()->addGestureRecognizer(tap);
}

void LXCouponGiveAwayViewController::viewWillLayoutSubviews() {
  if (!imageView_) return;
  const CGRect bounds = view()->bounds();
  // The image keeps its size up to the screen less a margin, centred.
  constexpr double kMargin = 30;
  CGSize size = image_ ? image_->size() : CGSizeMake(0, 0);
  const double fit = std::min({1.0, (bounds.size.width - 2 * kMargin) / std::max(size.width, 1.0),
                               (bounds.size.height - 2 * kMargin) / std::max(size.height, 1.0)});
  size = CGSizeMake(size.width * fit, size.height * fit);
  imageView_->setFrame(CGRectMake(bounds.origin.x + (bounds.size.width - size.width) / 2,
                                  bounds.origin.y + (bounds.size.height - size.height) / 2, size.width, size.height));
}

void LXShellRegisterNeighbours() {
  LXAnalyticsFacadeInstall();
  LXNotificationManagerInstall();
  LXURLOpenerRegisterNeighbours();
  // The gifts layer's popup, registered by the program entry before this runs, stays.
  LXNeighbours::registerStandIn(LXCouponGiveAwayViewController::kClassName,
                                [] { return std::make_shared<LXCouponGiveAwayViewController>(); });
  LXNeighbours::registerClass("LXShelfViewController", [] { return LXShelfViewController::initWithNibName(); });
  LXNeighbours::registerClass("LXWelcomeViewController", [] { return std::make_shared<LXWelcomeViewController>(); });
  LXSettingsRegisterScreens();
}
