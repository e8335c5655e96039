#include "web/base/LXWebAboutNeighbours.h"

#include "platform/web/UIWebView.h"
#include "shell/settings/LXAboutNeighbours.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

// The shell's view of the app's template manager.
class LXWebTemplatesManagerAnswer : public LXWebTemplatesManagerNeighbour {
 public:
  std::optional<std::string> version() const override {
    std::string version = LXWebTemplatesManager::sharedManager()->version();
    if (version.empty()) return std::nullopt;
    return version;
  }
  std::string URLForResource(const std::string& name, const std::string& extension) const override {
    Ref<NSURL> url = LXWebTemplatesManager::sharedManager()->URLForResource(name, extension);
    return url ? url->absoluteString() : std::string();
  }
};

// A local page in a web view that fills the view; its scroll view takes the
// view's background.
class LXFileWebPageView : public LXFileWebView {
 public:
  std::string className() const override { return "LXFileWebPageView"; }
  void loadFileURL(const std::string& url) override {
    LXFileWebView::loadFileURL(url);
    loaded_ = false;
    loadOnScreen();
  }
  void didMoveToWindow() override {
    LXFileWebView::didMoveToWindow();
    loadOnScreen();
  }
  void setBackgroundColor(Ref<UIColor> color) override {
    LXFileWebView::setBackgroundColor(color);
    webView()->setBackgroundColor(color);
    webView()->scrollView()->setBackgroundColor(color);
  }
  void layoutSubviews() override {
    LXFileWebView::layoutSubviews();
    webView()->setFrame(bounds());
    loadOnScreen();
  }

 private:
  // A page is drawn at the size it loads at: the load waits for a window and a size.
  void loadOnScreen() {
    if (loaded_ || loadedURL().empty() || !window() || CGRectIsEmpty(bounds())) return;
    Ref<NSURL> address = NSURL::URLWithString(loadedURL());
    if (!address) return;
    loaded_ = true;
    webView()->setFrame(bounds());
    webView()->loadRequest(NSURLRequest(address));
  }
  bool loaded_ = false;
  const Ref<UIWebView>& webView() {
    if (!webView_) {
      webView_ = UIWebView::create(bounds());
      // The page lies on the screen's own background.
      webView_->setOpaque(false);
      // A page of the package, read in the app's language like the others.
      LXWebTemplatesManager::sharedManager()->confineTemplatePages(*webView_);
      addSubview(webView_);
    }
    return webView_;
  }
  Ref<UIWebView> webView_;
};

}  // namespace

void LXWebRegisterAboutNeighbours() {
  LXNeighbours::registerClass(LXWebTemplatesManagerNeighbour::kClassName,
                              [] { return std::make_shared<LXWebTemplatesManagerAnswer>(); });
  LXNeighbours::registerClass(LXFileWebView::kClassName, [] { return std::make_shared<LXFileWebPageView>(); });
}
