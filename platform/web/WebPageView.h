#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/web/WebPage.h"

// Whether the page whose main frame shows this URL may see native code.
using WebBridgeTrust = std::function<bool(const std::string& mainFrameURL)>;

// What both kinds of web view share: the page, sized to the view in points;
// its snapshot as the layer's contents; the proxy scroll view; taps; and the
// rule of which pages the owner trusts with native code. Main thread only.
class WebPageView : public UIView, protected WebPageClient {
 public:
  explicit WebPageView(CGRect frame);
  ~WebPageView() override;

  // Mirrors the page's scroll offset and size.
  const Ref<UIScrollView>& scrollView() const { return scrollView_; }

  // Which pages get native code: by default files under the directory set
  // here (none set: no page). A predicate replaces the rule.
  void setBridgeTrust(WebBridgeTrust trust) { trust_ = std::move(trust); }
  void setTrustedDirectory(std::string directory);
  // Whether the page now in the main frame is trusted.
  bool trustsCurrentPage() const;

  // Answers "qor" URLs of the app's own (bridge URLs never reach it).
  void setSchemeHandler(std::function<std::optional<WebSchemeReply>(const std::string& url)> handler) {
    schemeHandler_ = std::move(handler);
  }

  // The script's JSON value or the page's error, in the order of the calls.
  void evaluateJavaScript(const std::string& script, std::function<void(const Value&, const Ref<NSError>&)> completion);

  // Takes a snapshot now and waits (GLib only, capped) until it is the layer's
  // contents; false when there is no page or it did not come.
  bool updateSnapshotNow(double capSeconds = 5);
  // A tap at a point of the view: a press and release of the page's first button.
  void tapAt(CGPoint point);
  // Scrolls the page to the offset in points; the scroll view follows.
  void scrollPageTo(CGPoint offset);

  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  bool displayLayer(CALayer& layer) override;

 protected:
  // The page, made on first use; nullptr without a display.
  WebPage* page();
  // Whether the page was made (a load asked for it and there is a display).
  bool hasPage() const { return page_ != nullptr; }
  // Hands the "no display" error to `report` on a later turn of the main
  // queue, while the view lives: loads fail like loads, never at once.
  void reportNoDisplay(std::function<void(const Ref<NSError>&)> report);
  // Called once the page exists (to add scripts and handlers).
  virtual void pageWasCreated(WebPage& /*page*/) {}
  // A new snapshot after loads, replies and scrolls.
  void requestSnapshot();
  // Reads the page's extent and offset into the scroll view, then snapshots.
  void mirrorScrollPosition();
  std::optional<WebSchemeReply> pageSchemeRequest(const std::string& url, const Data& body) override;
  // The bridge's own "qor://bridge/…" URLs.
  virtual std::optional<WebSchemeReply> bridgeRequest(const std::string& /*url*/) { return std::nullopt; }
  bool trusts(const std::string& url) const;
  // Guards callbacks that may outlive the view.
  std::weak_ptr<bool> aliveToken() const { return alive_; }

 private:
  void sizePage();

  std::unique_ptr<WebPage> page_;
  Ref<UIScrollView> scrollView_;
  WebBridgeTrust trust_;
  std::string trustedDirectory_;
  std::function<std::optional<WebSchemeReply>(const std::string&)> schemeHandler_;
  // Only the newest snapshot asked for counts.
  uint64_t snapshotGeneration_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Refused bridge requests answer this.
WebSchemeReply WebBridgeRefusal();
