#include "commerce/credits/LXCreditFAQViewController.h"

#include "platform/foundation/DeviceProfile.h"

Ref<LXCreditFAQViewController> LXCreditFAQViewController::create() {
  return std::make_shared<LXCreditFAQViewController>();
}

LXCreditFAQViewController::LXCreditFAQViewController()
    : LXTemplateScreen({kClassName, "Frequent Asked Questions", "LXCreditFAQViewController.refreshButton.title",
                        LXScreenButtonRole::Cancellation, "credit_faq_view_controller", "faq"}) {
  if (DeviceProfile::current().isPad()) setModalPresentationStyle(UIModalPresentationFormSheet);
}

void LXCreditFAQViewController::viewDidLoad() {
  LXTemplateScreen::viewDidLoad();
  startLoading(false);
}
