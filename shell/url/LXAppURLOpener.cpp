/*
 * Connects the neighbour interfaces for opening links to the shell's zk_openURL. The registration
 * function hands LXNeighbours a factory for the opener and one for the reader screen's host; the
 * host records a request first and then passes it to the link opener, the review alert or the
 * sign-in guard.
 */
#include "shell/url/LXAppURLOpener.h"

#include "app/LXNeighbours.h"
#include "reader/screen/LXExtendedReaderHost.h"
#include "shell/root/LXAppStoreReviewAlertController.h"
#include "shell/url/LXOpenURL.h"
#include "shell/url/LXURLOpenerNeighbours.h"

namespace {

// The reader screen's links and rating prompt, through the shell.
class LXShellReaderHost : public LXExtendedReaderHost {
 public:
  bool openURL(const std::string& url, UIViewController& from) override {
    record({"url", url, Value(), nullptr});
    // The options name only the calling screen and say nothing about prompting, so a web address
    // that ends up outside the app is offered in a sheet first.
    return zk_openURL(*UIApplication::sharedApplication(), url,
                      Value::dictionary({{LXOpenURLFromViewControllerKey, from.className()}}),
                      from.selfAs<UIViewController>());
  }
  bool shouldPresentAppStoreReviewAlert() override {
    return LXAppStoreReviewAlertController::shouldPresentAppStoreReviewAlert();
  }
  void presentAppStoreReviewAlert(UIViewController& from) override {
    record({"review-alert", "", Value(), nullptr});
    LXAppStoreReviewAlertController::presentInViewController(from.selfAs<UIViewController>());
  }
  void ensureLogin(UIViewController& from, std::function<void()> action) override {
    record({"login", "", Value(), nullptr});
    LXSignInGuard::shared()->ensureLoginWithAction(from, std::move(action));
  }
};

}  // namespace

bool LXAppURLOpener::zk_openURL(const std::string& url, const Value& options) {
  return zk_openURL(url, options, nullptr);
}

bool LXAppURLOpener::zk_openURL(const std::string& url, const Value& options, const Ref<UIViewController>& from) {
  // The leading "::" is needed: inside this class the plain name finds the member functions and
  // hides the free function.
  return ::zk_openURL(*UIApplication::sharedApplication(), url, options, from);
}

void LXURLOpenerRegisterNeighbours() {
  LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXAppURLOpener>(); });
  LXNeighbours::registerClass(LXExtendedReaderHost::kClassName, [] { return std::make_shared<LXShellReaderHost>(); });
}
