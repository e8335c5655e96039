#pragma once

#include <map>
#include <string>

#include "web/base/LXTemplateScreen.h"

// The questions about credits: the template "faq" under a title bar with a
// close button, light only, a form sheet on a tablet. It fetches nothing; a
// tapped web link of the text opens in the page itself, whose close button is
// the way back. Main thread only.
class LXCreditFAQViewController : public LXTemplateScreen {
 public:
  static constexpr const char* kClassName = "LXCreditFAQViewController";
  static Ref<LXCreditFAQViewController> create();
  LXCreditFAQViewController();

  void viewDidLoad() override;
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;

 protected:
  void loadFirstStep() override { loadTemplate(); }
  bool performAction(const std::string&, const std::string&) override { return false; }
  std::map<std::string, JSContext::Function> bridgeMembers() override { return {}; }
  void templateDidLoad() override { setShowsActivityIndicatorView(false, false); }
};
