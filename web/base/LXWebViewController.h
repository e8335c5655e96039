#pragma once

#include <functional>
#include <string>

#include "app/LXRouter.h"
#include "ui/bars/LXBarViewController.h"
#include "web/base/LXWebView.h"

// The escaped copy of JSON text for a page function's single-quoted argument:
// backslashes doubled, apostrophes escaped, the two line terminators JSON lets
// through written as \u2028 and \u2029, so the page parses the same JSON.
std::string stringAsJSONParameter(const std::string& json);

// A screen whose content is a template page under its bar. In-page actions
// (qor://web_action/ACTION) reach handleWebViewActionWithURL; other links go
// to the app's URL opener; the page itself loads only template files.
class LXWebViewController : public LXBarViewController, public LXWebViewDelegate {
 public:
  // Takes a URL for the screen it is opened from; false when it refuses it.
  using URLOpener = std::function<bool(const Ref<NSURL>& url, UIViewController& from)>;

  static Ref<LXWebViewController> create() { return std::make_shared<LXWebViewController>(); }

  // nullptr until the view loads.
  const Ref<LXWebView>& webView() const { return webView_; }

  // Whether the subclass loads content (then reloadData is called for a new
  // inner view and on reappearing over the error view).
  virtual bool implementsReloadData() const { return false; }
  virtual void reloadData() {}
  // An in-page action; the path names it ("/read").
  virtual void handleWebViewActionWithURL(const Ref<NSURL>& /*url*/) {}

  // The router deciding the app's schemes; the shared context's by default.
  Ref<LXRouter> router() const;
  void setRouter(Ref<LXRouter> router) { router_ = std::move(router); }
  // The app's opener, set once by the app shell; none refuses every URL.
  static void setURLOpener(URLOpener opener);
  // The directory whose files the page may load; the template root by default.
  std::string templateRootPath() const;
  void setTemplateRootPath(std::string path) { templateRootPath_ = std::move(path); }
  // The built-in package, where the files of the built-in version really are.
  std::string templateBundlePath() const;
  void setTemplateBundlePath(std::string path) { templateBundlePath_ = std::move(path); }

  virtual void loadWebView();
  void updateAppearance() override;
  // Gives the page's memory back while off screen.
  void didReceiveMemoryWarning();

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void lx_webViewDidReloadContentViews(LXWebView& webView) override;
  int64_t lx_webViewActionPolicy(LXWebView& webView, const NSURLRequest& request, int64_t navigationType) override;

 protected:
  // The page's top inset: the bar's height, less its bottom line when shown.
  virtual double barContentInsetTop() const;
  // Hands a link to the app's opener; overridable by screens and tests.
  virtual bool promptAndOpenURL(const Ref<NSURL>& url);

 private:
  void applyInsets();
  bool pageMayLoad(const Ref<NSURL>& url) const;

  Ref<LXWebView> webView_;
  Ref<LXRouter> router_;
  std::string templateRootPath_;
  std::string templateBundlePath_;
};
