#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/LXRouter.h"
#include "platform/foundation/NSProgress.h"
#include "platform/foundation/NSUserActivity.h"
#include "reader/screen/LXNotesScreen.h"
#include "shell/root/LXScreenCapabilities.h"
#include "ui/controls/LXIconButton.h"
#include "ui/widgets/LXScrollableToolbarController.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXWebViewController.h"
#include "web/profile/LXWorksProfileManager.h"

class LXLocalShelfManager;

// The store's page of one works (template "profile"): the loader's replies
// pushed into the page, the page's in-page actions carried out, the read and
// share buttons floating over it, and the shelf's state and download progress
// kept on the page. Opened by "/profile/" with "worksID" or "columnID".
class LXWorksProfileViewController : public LXWebViewController,
                                     public LXRouteParametersReceiver,
                                     public LXViewControllerEquality,
                                     public LXWebErrorViewDelegate {
 public:
  static constexpr const char* kClassName = "LXWorksProfileViewController";
  static Ref<LXWorksProfileViewController> create();
  LXWorksProfileViewController();
  ~LXWorksProfileViewController() override;

  void setParams(const Ref<LXRouteQueryDictionary>& params) override;
  bool lx_isEqualToViewController(const UIViewController& other) const override;

  // 0 while a column's works is not known (or before setParams).
  uint64_t worksID() const { return manager_ ? manager_->worksID() : 0; }
  const Ref<LXWorksProfileManager>& manager() const { return manager_; }
  const std::string& publicationTitle() const { return publicationTitle_; }
  const Ref<LXIconButton>& readButton() const { return readButton_; }
  const Ref<LXIconButton>& recommendButton() const { return recommendButton_; }
  // Every script handed to the page, oldest first.
  const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
  // The HUD texts shown, "success: …" or "error: …", oldest first.
  const std::vector<std::string>& hudMessages() const { return hudMessages_; }
  // The class names of the screens opened from here, oldest first.
  const std::vector<std::string>& presentedScreens() const { return presented_; }
  // The hand-off activity, current while the screen is visible; nullptr otherwise.
  const Ref<NSUserActivity>& userActivity() const { return userActivity_; }
  // On the phone, what moves the read button with the page; nullptr on the pad
  // and until the page's header is measured.
  const Ref<LXScrollableToolbarController>& toolbarController() const { return toolbarController_; }

  void handleWebViewActionWithURL(const Ref<NSURL>& url) override;
  // The page's gift entry (the gift note's address) after the sign-in offer;
  // every other link as the base class opens it.
  bool promptAndOpenURL(const Ref<NSURL>& url) override;
  // The error view of a works that did not load offers to load it again.
  bool respondsToRefreshButton() const override { return true; }
  void webErrorViewDidSelectRefreshButton(LXWebErrorView&) override { reload(); }
  // A purchase ended well: the profile shows the new state.
  void purchaseViewControllerDidFinish() { reload(); }
  // The page again from the works load on.
  void reload();

  void loadView() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void updateAppearance() override;
  std::string className() const override { return kClassName; }

  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  void lx_webViewDidFinishLoad(LXWebView& webView) override;
  void lx_webViewWillReleaseResources(LXWebView& webView) override;
  void lx_webViewWillShowContentView(LXWebView& webView, double duration) override;
  void lx_webViewScrollViewWillBeginDragging(LXWebView& webView, UIScrollView& scrollView) override;
  void lx_webViewScrollViewDidScroll(LXWebView& webView, UIScrollView& scrollView) override;
  void lx_webViewScrollViewDidEndDragging(LXWebView& webView, UIScrollView& scrollView, bool willDecelerate) override;
  void lx_webViewScrollViewDidEndDecelerating(LXWebView& webView, UIScrollView& scrollView) override;

 private:
  // Observers are registered once the screen is owned by a Ref.
  void startObserving();
  void didFlushWorks();
  void evaluate(const std::string& script);
  // A HUD text and a page function for each outcome of an account call.
  std::pair<LXAPITask::Success, LXAPITask::Failure> answers(std::string done, std::string doneScript,
                                                            std::string failed, std::string failScript);
  void cartAnswered(const std::optional<std::string>& error, const std::string& done);
  void cartDidChange();
  void loadMetaData(const Value& reply);
  void loadWorksWidgets();
  void reloadReviews();
  void showReadButtonWithHeaderHeight(double y);
  void layoutButtons();
  void configureToolbarController();
  void present(const Ref<UIViewController>& controller);
  void alert(const std::string& title, const std::string& message, const std::string& confirm,
             std::function<void()> confirmed, const std::string& cancel, std::function<void()> cancelled);
  void hudSuccess(const std::string& status);
  void hudError(const std::string& status);

  void read();
  void notes();
  LXNotesScreen::ExternalLocationHandler readerOpener();
  void purchase();
  void subscribe();
  void unsubscribe();
  void addReminder();
  void removeReminder();
  void addToCart();
  void removeFromCart();
  void download();
  // Puts the works on the shelf under the title and cover this page was given.
  void addToShelf(LXLocalShelfManager& shelf);
  void chapterList();
  void recommend();

  void attachShelfManager();
  void updateStatesForPublicationsWithIDs(const std::vector<Value>& ids);
  void updateDownloadingProgress(const Ref<NSProgress>& progress);
  void stopObservingProgress(const Ref<NSProgress>& progress);
  void reportProgress(const NSProgress& progress);

  Ref<LXWorksProfileManager> manager_;
  // The cart as last seen (count and update time): every profile refresh of
  // the user announces the cart, changed or not.
  std::optional<std::pair<uint64_t, Value>> cartSeen_;
  std::string publicationTitle_;
  Value tableOfContents_;
  Ref<LXIconButton> readButton_;
  Ref<LXIconButton> recommendButton_;
  Weak<LXLocalShelfManager> shelfManager_;
  std::set<Ref<NSProgress>> observedProgresses_;
  // The shelf's notifications are registered under this address, so they can
  // move to a new shelf without touching the screen's other observers.
  char shelfObserver_ = 0;
  bool observing_ = false;
  std::vector<std::string> evaluatedScripts_;
  std::vector<std::string> hudMessages_;
  std::vector<std::string> presented_;
  Ref<NSUserActivity> userActivity_;
  Ref<LXScrollableToolbarController> toolbarController_;
  double readButtonY_ = -1;  // below the page's header; negative while unknown
};
