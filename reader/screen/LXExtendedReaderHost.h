#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"

// What the app's reader screen asks of the layers built after it: screens by
// route shown by the root container, the URL opener, the rating prompt and the
// sign-in guard. The shell registers its own under kClassName (LXNeighbours);
// until then this default matches routes with the app context's router,
// presents from the reader, opens nothing and records every request, so that
// tests and `qor read` can see what the reader asked for.
class LXExtendedReaderHost : public NSObject {
 public:
  static constexpr const char* kClassName = "LXExtendedReaderHost";
  // The registered host, else one default shared by the process.
  static Ref<LXExtendedReaderHost> shared();

  enum class Presentation { Present, Push };
  struct Request {
    std::string kind;  // "present", "push", "url", "review-alert", "login", "reader-present"
    std::string route;  // the route or the URL
    Value params;
    Ref<UIViewController> screen;
  };

  // The route's screen, or nullptr when the router makes none.
  virtual Ref<UIViewController> matchRoute(const std::string& route, const Value& params);
  // Shows a screen modally or pushed on the selected tab, animated.
  virtual void showViewController(UIViewController& from, const Ref<UIViewController>& screen,
                                  Presentation presentation);
  // Matches the route and shows its screen; the screen, or nullptr (then nothing shows).
  Ref<UIViewController> showRoute(UIViewController& from, const std::string& route, const Value& params,
                                  Presentation presentation);
  // Through the app's URL opener; false when nothing opened it.
  virtual bool openURL(const std::string& url, UIViewController& from);
  // Whether the rating alert is still due for this version of the app.
  virtual bool shouldPresentAppStoreReviewAlert() { return reviewAlertDue_; }
  virtual void presentAppStoreReviewAlert(UIViewController& from);
  // Runs the action once a user is signed in (at once for a signed-in one).
  virtual void ensureLogin(UIViewController& from, std::function<void()> action);

  // The recording side.
  void setReviewAlertDue(bool due) { reviewAlertDue_ = due; }
  std::vector<Request> requests() const;
  void clearRequests();
  // Records a request (subclasses that show screens their own way call it too).
  void record(Request request);

 private:
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  bool reviewAlertDue_ = true;
};
