#include "commerce/credits/LXCreditFAQViewController.h"

#include <strings.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/net/NSURLRequest.h"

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

bool LXCreditFAQViewController::shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                          UIWebViewNavigationType type) {
  // The app's own addresses still go to the opener: the page cannot show them.
  const Ref<NSURL>& url = request.URL();
  if (type == UIWebViewNavigationType::LinkClicked && url && strcasecmp(url->scheme().c_str(), "qor") != 0) return true;
  return LXTemplateScreen::shouldStartLoadWithRequest(webView, request, type);
}
