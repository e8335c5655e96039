#pragma once

#include <map>
#include <string>

#include "web/base/LXTemplateScreen.h"

// The questions about credits: the template "faq" under a title bar with a
// close button, light only, a form sheet on a tablet. It fetches nothing; a
// tapped link of the text goes to the app's URL opener, the page itself stays.
// Main thread only.
class LXCreditFAQViewController : public LXTemplateScreen {
 public:
  static constexpr const char* kClassName = "LXCreditFAQViewController";
  static Ref<LXCreditFAQViewController> create();
  LXCreditFAQViewController();

  void viewDidLoad() override;

 protected:
  void loadFirstStep() override { loadTemplate(); }
  bool performAction(const std::string&, const std::string&) override { return false; }
  std::map<std::string, JSContext::Function> bridgeMembers() override { return {}; }
  void templateDidLoad() override { setShowsActivityIndicatorView(false, false); }
};
