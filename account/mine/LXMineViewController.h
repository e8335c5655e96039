#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "library/LXOwnedListPageDriver.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIViewController.h"
#include "platform/web/UIWebView.h"
#include "shell/root/LXScreenCapabilities.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/look/ZKThemeStyle.h"

class LXWebTemplatesManager;

// The user centre, root of the Mine tab: the "mine" template page under a
// white status band, filled by script calls with the user, the cart, the
// update feed, the library and the authors' works with a download state per
// works that follows the shelf and the downloads. Its
// "qor://mine_view_controller/…" links open the account's screens and toggle
// downloads; every other link goes to the URL opener. Main thread.
class LXMineViewController : public UIViewController,
                             public ZKPresentationHooks,
                             public ZKKeyboardFollowing,
                             public LXScrollsToTop,
                             public UIWebViewDelegate {
 public:
  static constexpr const char* kClassName = "LXMineViewController";
  static constexpr const char* kLinkHost = "mine_view_controller";
  // The most works one download link may toggle.
  static constexpr size_t kMaxDownloadIDs = 200;

  // `templates`: where "mine" comes from (the shared manager when none).
  explicit LXMineViewController(Ref<LXWebTemplatesManager> templates = nullptr);
  ~LXMineViewController() override;

  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style);

  const Ref<UIWebView>& webView() const { return webView_; }
  const Ref<UIView>& topOverlayView() const { return topOverlayView_; }
  bool isWebViewLoaded() const { return webViewLoaded_; }
  // Per update-feed id of the last "mine" reply: true when unread; none
  // before a reply with a non-empty feed.
  const std::optional<std::map<uint64_t, bool>>& feedUnreadStates() const { return feedUnreadStates_; }
  const Ref<LXOwnedListPageDriver>& pageDriver() const { return driver_; }
  // Over the page while the lists have never loaded and the last try failed;
  // its button asks again. None before the first failure.
  const Ref<LXScreenErrorView>& errorView() const { return errorView_; }
  // Whether a "mine" reply was shown since the page last loaded.
  bool areListsLoaded() const { return listsLoaded_; }
  // Where links the screen does not handle go, with the options the screen
  // passes; true when handled. The app's URL opener unless replaced.
  using Opener = std::function<bool(const std::string& url, const Value& options)>;
  void setOpener(Opener opener) { opener_ = std::move(opener); }

  // The gate: evaluates the script in the page when it has loaded, else drops it.
  bool renderWebViewSections(const std::string& script);
  void renderUserInfo();
  // Sends the "mine" request; its reply goes to renderListSectionsWithReply.
  void renderListSections();
  // A dictionary holding at least one of the three lists as a list, and none
  // of them as anything else (null aside).
  static bool isUsableReply(const Value& reply);
  // The whole reply to the page, the feed's unread marks kept, the download
  // state of every listed works sent in one script.
  void renderListSectionsWithReply(const Value& reply);
  void reloadWebView();

  // --- The page's words
  // The nine keys the page shows of the user, as JSON text.
  static std::string userInfoJSON();
  // "window.NAME = 'VALUE';" for each of the fourteen variables, escaped.
  static std::string windowVariablesScript();
  // The ids of a "/download" link's "worksID" list, unparsable pieces
  // skipped, at most kMaxDownloadIDs.
  static std::vector<uint64_t> downloadIDs(const std::string& url);
  // "feed_limit", "library_limit", "agent_limit" for this device.
  static Value mineRequestParameters();

  // --- UIViewController
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  std::string className() const override { return kClassName; }
  // --- Hooks
  void zk_willBePresentedAnimated(bool animated) override;
  void zk_wasPresentedAnimated(bool animated) override;
  void zk_willBeDismissedAnimated(bool animated) override;
  void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) override;
  void lx_scrollToTop() override;
  // --- UIWebViewDelegate
  bool shouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                  UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;

 private:
  void observeNotifications();
  void themeStyleDidChange();
  void setNeedsBackgroundColorUpdate();
  void updateBackgroundColor();
  double backgroundThreshold() const;
  void contentOffsetDidChange(double oldY, double newY);
  void updateUnreadState();
  void endRefreshing();
  // A failed or unusable "mine" reply: the error over lists never loaded, a
  // toast over the ones shown when the reader pulled.
  void listSectionsFailed();
  void updateErrorState();
  void makeErrorView();
  // The opener with this screen's options; true when it handled the URL.
  bool openURL(const std::string& url, UIWebViewNavigationType type);
  // False when the page should not load the link.
  bool handleAppLink(const NSURL& url, UIWebViewNavigationType type);
  bool openChapter(const std::string& url, UIWebViewNavigationType type);

  Ref<LXWebTemplatesManager> templates_;
  ZKThemeStyle themeStyle_ = ZKThemeStyleDefault;
  Ref<UIColor> topBackgroundColor_;
  Ref<UIColor> bottomBackgroundColor_;
  Ref<UIView> topOverlayView_;
  Ref<UIView> topOpaqueOverlayView_;
  Ref<UIWebView> webView_;
  Ref<NSLayoutConstraint> webViewBottomLayoutConstraint_;
  Ref<LXOwnedListPageDriver> driver_;
  std::optional<std::map<uint64_t, bool>> feedUnreadStates_;
  std::string templateURL_;
  Opener opener_;
  Ref<LXScreenErrorView> errorView_;
  bool webViewLoaded_ = false;
  bool listsLoaded_ = false;
  bool listsFailed_ = false;
};
