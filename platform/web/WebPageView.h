#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextInputView.h"
#include "platform/uikit/UIView.h"
#include "platform/web/WebPage.h"

// Whether the page whose main frame shows this URL may see native code.
using WebBridgeTrust = std::function<bool(const std::string& mainFrameURL)>;

// What both kinds of web view share: the page, sized to the view in points;
// its snapshot as the layer's contents; the proxy scroll view; taps; and the
// rule of which pages the owner trusts with native code. Main thread only.
class WebPageView : public UIView, public UITextInput, protected WebPageClient {
 public:
  explicit WebPageView(CGRect frame);
  ~WebPageView() override;

  // Mirrors the page's scroll offset and size. Its offsets and drags scroll
  // the page; its content insets pad the page's root element, so at rest the
  // offset is minus the top and left insets.
  const Ref<UIScrollView>& scrollView() const { return scrollView_; }

  // Which pages get native code: by default files under the directory set
  // here (none set: no page). A predicate replaces the rule.
  void setBridgeTrust(WebBridgeTrust trust) { trust_ = std::move(trust); }
  void setTrustedDirectory(std::string directory);
  // Whether the page now in the main frame is trusted.
  bool trustsCurrentPage() const;
  // Native code is reached only from the document of a trusted main frame: a
  // load of a trusted page gives its document, and no frame inside it, a
  // fresh secret at document start (bridgeScript), and every bridge request
  // and script message must carry the secret of the document shown.

  // Navigations to URLs the predicate names (commands that act for the user)
  // are refused, before the delegate hears of them, unless a tap or key in the
  // main frame's own document led to them: WebKit does not say which frame
  // navigates, and a frame inside the page has no way to fake that tap.
  // `refused` hears each navigation refused so.
  void setMainFrameTapRequired(std::function<bool(const std::string& url)> predicate,
                               std::function<void(const std::string& url)> refused = nullptr) {
    mainFrameTapRequired_ = std::move(predicate);
    mainFrameTapRefused_ = std::move(refused);
  }

  // File documents of this view load only files under these directories
  // (and the app's own URLs), and never another host; see WebPage.
  void confineFileDocumentsTo(std::vector<std::string> directories);

  // Runs at the start of every later document of the main frame; a script
  // already added is not added twice.
  void addDocumentStartScript(const std::string& source);

  // Answers "qor" URLs of the app's own (bridge URLs never reach it).
  void setSchemeHandler(std::function<std::optional<WebSchemeReply>(const std::string& url)> handler) {
    schemeHandler_ = std::move(handler);
  }

  // The script's JSON value or the page's error, in the order of the calls.
  void evaluateJavaScript(const std::string& script, std::function<void(const Value&, const Ref<NSError>&)> completion);
  // Answers once the page took its clicks and ran what they scheduled (see
  // WebPage::afterScheduledTasks); false without a page.
  void afterScheduledTasks(std::function<void(bool)> completion);
  // Answers once the page's images can be painted (see
  // WebPage::afterImagesDecoded), the next window drawn showing them; false
  // without a page.
  void afterImagesDecoded(std::function<void(bool)> completion);

  // Takes a snapshot now and waits (GLib only, the page's events held back,
  // capped) until it is the layer's contents; false when there is no page or
  // it did not come. A window being drawn does this for a page whose contents
  // lag behind.
  bool updateSnapshotNow(double capSeconds = 5);
  // A tap at a point of the view: a press and release of the page's first
  // button. A finger's tap on the scroll view comes here too. A tap that
  // leaves a field of the page focused makes the view the keyboard's target,
  // as a native field would be; any other tap lets the keyboard go.
  void tapAt(CGPoint point);

  // The keyboard types into the page's focused field.
  bool isEditable() const override { return editing_; }
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool canBecomeFirstResponder() const override { return editing_ && window() != nullptr; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // Scrolls the page to the scroll view's offset in points; the scroll view follows.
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
  // The subclass's part of a navigation decision (see WebPageClient).
  virtual void decidePageNavigation(const WebNavigation& /*navigation*/, std::function<void(bool)> decide) {
    decide(true);
  }
  // The main frame's load: subclasses that override these call them first.
  void pageLoadStarted() override;
  void pageLoadRedirected() override;
  void pageLoadCommitted() override;
  // The script a trusted document gets at its start with its secret; "" none.
  // It keeps the secret where no page script can read it.
  virtual std::string bridgeScript(const std::string& /*secret*/) const { return ""; }
  // What the trusted document shown runs when bridgeScript's content changed:
  // never the secret, since page scripts ran before it.
  virtual std::string bridgeRefreshScript() const { return ""; }
  // What bridgeScript gives changed: the document loading gets the new one,
  // the trusted document shown runs it now.
  void refreshBridge();
  // The shown document runs bridgeRefreshScript, if any.
  void runBridgeRefresh();
  // Whether a secret is that of the trusted document shown.
  bool acceptsBridgeSecret(const std::string& secret) const;
  // A new snapshot after loads, replies and scrolls.
  void requestSnapshot();
  // Reads the page's extent and offset into the scroll view, then snapshots.
  void mirrorScrollPosition();
  // Sends the scroll view's move still waiting, if any: the owner's scripts
  // and clicks see the page where the scroll view is.
  void sendWaitingScroll();
  // A document finished loading: pads its root by the insets, mirrors, snapshots.
  void pageContentLoaded();
  std::optional<WebSchemeReply> pageSchemeRequest(const WebSchemeRequest& request) override;
  bool navigationNeedsMainFrameActivation(const std::string& url) override {
    return mainFrameTapRequired_ && mainFrameTapRequired_(url);
  }
  // The bridge's own URLs, "qor://bridge/" + `path`, POSTed by the trusted
  // document with its secret as the body.
  virtual std::optional<WebSchemeReply> bridgeRequest(const std::string& /*path*/) { return std::nullopt; }
  // The start of the bridge's URLs.
  static std::string bridgeURLPrefix();
  bool trusts(const std::string& url) const;
  // Guards callbacks that may outlive the view.
  std::weak_ptr<bool> aliveToken() const { return alive_; }

 private:
  void sizePage();
  // One of the page's questions that answer a bool; false without a page or once the view went.
  void askPage(void (WebPage::*ask)(std::function<void(bool)>), std::function<void(bool)> completion);
  // The contents no longer show the page: the next display takes a snapshot.
  void markSnapshotStale();
  // `came` (when given) is set once WebKit answered.
  void takeSnapshot(std::shared_ptr<bool> came);
  // Sends the scroll view's offset to the page; a snapshot follows its answer.
  void sendScroll();
  void decideNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) final;
  void navigationAllowed(const WebNavigation& navigation);
  // The main frame's load started or moved: only its own address's secret stays.
  void mainFrameLoadMoved();
  bool acceptsBridgeOrigin(const std::string& origin) const;

  class ProxyScrollView;
  // The scroll view moved by a finger or its owner, or its insets changed.
  void proxyScrolled();
  void applyContentInset();

  std::unique_ptr<WebPage> page_;
  std::shared_ptr<ProxyScrollView> proxy_;
  Ref<UIScrollView> scrollView_;
  WebBridgeTrust trust_;
  std::string trustedDirectory_;
  std::function<bool(const std::string&)> mainFrameTapRequired_;
  std::function<void(const std::string&)> mainFrameTapRefused_;
  std::vector<std::string> fileDirectories_;
  std::vector<std::string> documentStartScripts_;
  std::function<std::optional<WebSchemeReply>(const std::string&)> schemeHandler_;
  // Secrets issued for trusted targets since the main frame's last commit,
  // with the address each was issued for; and the secret of the document
  // shown ("" when untrusted).
  std::vector<std::pair<std::string, std::string>> issuedSecrets_;
  std::string shownSecret_;
  // The bridge changed while a load was under way: the new document may have
  // started with the script as it was, so it hears the change once committed.
  bool bridgeChangedDuringLoad_ = false;
  // Whether a document committed (there is something to show), and whether
  // the contents lag behind the page.
  bool hasContent_ = false;
  // Whether the shown document's root carries our padding.
  bool insetPadded_ = false;
  bool snapshotStale_ = false;
  // Snapshots are numbered as asked; an older one never replaces a newer.
  uint64_t snapshotGeneration_ = 0;
  uint64_t shownSnapshot_ = 0;
  // A page takes longer to picture than a scroll's frame lasts: while one
  // snapshot is on its way, requests wait as one, asked once it answers.
  int snapshotsInFlight_ = 0;
  bool snapshotWanted_ = false;
  // Scrolls of the scroll view sent to the page: a position read before the
  // latest one is old.
  uint64_t scrollsSent_ = 0;
  // Only the latest offset matters: while the page has not answered one
  // scroll, the scroll view's moves wait as one, sent once it answers.
  int scrollsInFlight_ = 0;
  bool scrollWanted_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Whether a field of the page has the focus a tap gave it.
  bool editing_ = false;
};

// Refused bridge requests answer this.
WebSchemeReply WebBridgeRefusal();
