#pragma once

#include <map>
#include <string>

#include "app/LXRouter.h"
#include "platform/foundation/Value.h"
#include "web/base/LXTemplateScreen.h"

// The user's money on the template "balance": the deposit balance of the user
// and the credit balance of the credit manager, re-rendered whenever either
// changes. The page's links open top-up, the two histories, feedback and the
// credit questions; the data is asked for anew each time the page comes on
// screen and on a pull. A route's "theme" 1 opens it dark, as the reader's
// dark pages pass their look on. Main thread only.
class LXAccountBalanceViewController : public LXTemplateScreen, public LXRouteParametersReceiver {
 public:
  static constexpr const char* kClassName = "LXAccountBalanceViewController";
  static constexpr const char* kActionHost = "account_balance_view_controller";

  static Ref<LXAccountBalanceViewController> create();
  LXAccountBalanceViewController();
  ~LXAccountBalanceViewController() override;

  // {"balance": the user's deposit cents, "ios_balance": the credit cents},
  // each null without a user or before it is loaded.
  static Value sectionsObject();

  void viewDidLoad() override;
  void zk_wasPresentedAnimated(bool animated) override;
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request, UIWebViewNavigationType type) override;
  void setParams(const Ref<LXRouteQueryDictionary>& params) override;

  // Asks the user and the credit balance anew; their answers render the page.
  void refreshData();
  // Renders the current values into the page.
  void _reloadData();

 protected:
  void loadFirstStep() override;
  bool performAction(const std::string& path, const std::string& url) override;
  std::map<std::string, JSContext::Function> bridgeMembers() override;
  void templateDidLoad() override;
  void themeStyleDidChange() override;
};
