#include "ui/share/ZKActivityViewController.h"

#include "platform/uikit/UIDevice.h"
#include "ui/share/ZKActivity.h"

Ref<ZKActivityViewController> ZKActivityViewController::create(std::vector<Ref<NSObject>> items) {
  auto sheet = std::make_shared<ZKActivityViewController>();
  sheet->initWithActivityItems(std::move(items), ZKActivity::kitActivities());
  sheet->setExcludedActivityTypes({UIActivityTypeCopyToPasteboard, UIActivityTypeMail, UIActivityTypeMessage,
                                   UIActivityTypePrint});
  if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
    sheet->popoverController_ = UIPopoverController::createWithContentViewController(sheet);
  Weak<ZKActivityViewController> weak = sheet;
  sheet->setCompletionWithItemsHandler(
      [weak](const std::string& type, bool completed, const std::vector<Ref<NSObject>>&, const Ref<NSError>&) {
        Ref<ZKActivityViewController> self = weak.lock();
        if (!self) return;
        self->closePopover();
        if (auto completion = std::move(self->completion_)) completion(type, completed);
      });
  return sheet;
}

void ZKActivityViewController::activityWasChosen(const std::string&) { closePopover(); }

void ZKActivityViewController::closePopover() {
  // The popover holds the sheet as its content: letting it go here ends that cycle.
  Ref<UIPopoverController> popover = std::move(popoverController_);
  if (popover && popover->isPopoverVisible()) popover->dismissPopoverAnimated(true);
}

Ref<UIViewController> ZKActivityViewController::activityPresenter() {
  if (Ref<UIViewController> presenting = presentingViewController()) return presenting;
  return activityPresenter_.lock();
}
