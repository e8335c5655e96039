#include "platform/web/WebPageView.h"

#include <algorithm>
#include <glib.h>
#include <utility>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/SecureRandom.h"
#include "platform/net/NSJSONSerialization.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/web/WebEngine.h"

namespace {

constexpr const char* kBridgePrefix = "qor://bridge/";
// How long a window about to be drawn waits for a page's snapshot.
constexpr double kRenderSnapshotCapSeconds = 5;

// 128 random bits in hex; "" when the kernel gives none (then nothing is trusted).
std::string makeSecret() {
  unsigned char bytes[16];
  if (!secureRandomBytes(bytes, sizeof bytes)) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char byte : bytes) {
    secret += kHex[byte >> 4];
    secret += kHex[byte & 15];
  }
  return secret;
}

// "scheme://host[:port]" of an http(s) URL; "" for other URLs, whose
// documents have opaque origins.
std::string webOriginOf(const std::string& url) {
  auto parsed = NSURL::URLWithString(url);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https") || parsed->host().empty()) return "";
  std::string origin = parsed->scheme() + "://" + parsed->host();
  if (parsed->port()) origin += ":" + std::to_string(*parsed->port());
  return origin;
}

}  // namespace

// The scroll view a web view shows: it mirrors the page, and what the user or
// the owner does to it (drags, offsets, insets) goes to the page.
class WebPageView::ProxyScrollView : public UIScrollView {
 public:
  explicit ProxyScrollView(WebPageView* owner) : owner_(owner) {}
  // The owner went; the scroll view may outlive it in someone's hands.
  void detach() { owner_ = nullptr; }
  // Set while the page's own position is copied in.
  bool mirroring = false;

 protected:
  void contentOffsetDidChange() override {
    if (!mirroring && owner_) owner_->proxyScrolled();
  }
  void contentInsetDidChange() override {
    if (owner_) owner_->applyContentInset();
  }

 private:
  WebPageView* owner_;
};

WebSchemeReply WebBridgeRefusal() {
  return WebSchemeReply{403, "text/plain; charset=utf-8", Data(std::string_view("refused"))};
}

WebPageView::WebPageView(CGRect frame)
    : UIView(frame), proxy_(std::make_shared<ProxyScrollView>(this)), scrollView_(proxy_) {
  WebEngine::prepareUserAgentForNewView();
  scrollView_->setFrame(CGRect{CGPointZero, frame.size});
  // A finger's tap on the scroll view is a click on the page there.
  auto tap = std::make_shared<UITapGestureRecognizer>();
  std::weak_ptr<bool> alive = alive_;
  tap->addTarget("tapPage", [this, alive](UIGestureRecognizer& recognizer) {
    if (alive.expired() || recognizer.state() != UIGestureRecognizerStateRecognized) return;
    tapAt(recognizer.locationInView(this));
  });
  scrollView_->addGestureRecognizer(tap);
  setOpaque(true);
  setBackgroundColor(UIColor::whiteColor());
  scrollView_->setBackgroundColor(nullptr);
  addSubview(scrollView_);
}

WebPageView::~WebPageView() {
  *alive_ = false;
  proxy_->detach();
  page_.reset();
}

WebPage* WebPageView::page() {
  if (page_) return page_.get();
  page_ = WebPage::create(this);
  if (!page_) return nullptr;
  page_->confineFileDocumentsTo(fileDirectories_);
  for (const auto& source : documentStartScripts_) page_->addDocumentStartScript(source);
  sizePage();
  pageWasCreated(*page_);
  return page_.get();
}

void WebPageView::sizePage() {
  if (!page_) return;
  page_->setSize(bounds().size.width, bounds().size.height, UIScreen::mainScreen()->scale());
  if (hasContent_) markSnapshotStale();
}

void WebPageView::setFrame(CGRect frame) {
  UIView::setFrame(frame);
  scrollView_->setFrame(CGRect{CGPointZero, frame.size});
  sizePage();
}

void WebPageView::setBounds(CGRect bounds) {
  UIView::setBounds(bounds);
  scrollView_->setFrame(CGRect{CGPointZero, bounds.size});
  sizePage();
}

bool WebPageView::displayLayer(CALayer&) {
  // The contents are the page's snapshot. A window about to be drawn waits for
  // a fresh one rather than show a stale or blank page where content is loaded.
  if (page_ && hasContent_ && snapshotStale_) updateSnapshotNow(kRenderSnapshotCapSeconds);
  return true;
}

void WebPageView::confineFileDocumentsTo(std::vector<std::string> directories) {
  fileDirectories_ = directories;
  if (page_) page_->confineFileDocumentsTo(std::move(directories));
}

void WebPageView::addDocumentStartScript(const std::string& source) {
  if (std::find(documentStartScripts_.begin(), documentStartScripts_.end(), source) != documentStartScripts_.end())
    return;
  documentStartScripts_.push_back(source);
  if (page_) page_->addDocumentStartScript(source);
}

void WebPageView::setTrustedDirectory(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  trustedDirectory_ = std::move(directory);
}

bool WebPageView::trusts(const std::string& url) const {
  if (trust_) return trust_(url);
  if (trustedDirectory_.empty()) return false;
  char* path = g_filename_from_uri(url.c_str(), nullptr, nullptr);
  if (!path) return false;
  std::string file(path);
  g_free(path);
  // ".." would climb out of the directory, so a path holding it is never trusted.
  if (file.find("/../") != std::string::npos || file.ends_with("/..")) return false;
  return file.starts_with(trustedDirectory_ + "/");
}

bool WebPageView::trustsCurrentPage() const { return page_ && trusts(page_->url()); }

std::string WebPageView::bridgeURLPrefix() { return kBridgePrefix; }

void WebPageView::decideNavigation(const WebNavigation& navigation, std::function<void(bool)> decide) {
  if (mainFrameTapRequired_ && !navigation.mainFrameActivation && mainFrameTapRequired_(navigation.url)) {
    NSLog("Web page: refused %s, which no tap in the page itself asked for", navigation.url.c_str());
    decide(false);
    if (mainFrameTapRefused_) mainFrameTapRefused_(navigation.url);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto answered = std::make_shared<bool>(false);
  decidePageNavigation(navigation, [this, alive, answered, navigation, decide](bool allow) {
    if (*answered) return;
    *answered = true;
    if (allow && !alive.expired()) navigationAllowed(navigation);
    decide(allow);
  });
}

void WebPageView::navigationAllowed(const WebNavigation& navigation) {
  if (!page_ || navigation.newWindow) return;
  // WebKit does not say whether the main frame or a frame inside it asks, so
  // a secret is issued for every trusted target; the script holding it runs
  // only in main-frame documents, and the load that starts keeps only the
  // secret issued for its own address. Set before WebKit hears the decision,
  // so the script is in place (or gone) when the document starts.
  std::string secret = trusts(navigation.url) ? makeSecret() : "";
  if (secret.empty()) return page_->setBridgeScript("");
  issuedSecrets_.emplace_back(navigation.url, secret);
  page_->setBridgeScript(bridgeScript(secret));
}

void WebPageView::mainFrameLoadMoved() {
  if (!page_) return;
  std::string url = page_->url();
  std::erase_if(issuedSecrets_, [&url](const auto& issued) { return issued.first != url; });
  if (issuedSecrets_.empty() && trusts(url)) {
    if (std::string secret = makeSecret(); !secret.empty()) issuedSecrets_.emplace_back(url, secret);
  }
  page_->setBridgeScript(issuedSecrets_.empty() ? "" : bridgeScript(issuedSecrets_.back().second));
}

void WebPageView::pageLoadStarted() { mainFrameLoadMoved(); }

void WebPageView::pageLoadRedirected() { mainFrameLoadMoved(); }

void WebPageView::pageLoadCommitted() {
  std::string url = page_ ? page_->url() : "";
  shownSecret_.clear();
  for (const auto& [issuedFor, secret] : issuedSecrets_) {
    if (issuedFor == url) shownSecret_ = secret;
  }
  if (!trusts(url)) shownSecret_.clear();
  issuedSecrets_.clear();
  if (std::exchange(bridgeChangedDuringLoad_, false) && page_ && !shownSecret_.empty()) runBridgeRefresh();
  hasContent_ = true;
  requestSnapshot();
}

void WebPageView::refreshBridge() {
  if (!page_) return;
  if (!issuedSecrets_.empty()) {
    page_->setBridgeScript(bridgeScript(issuedSecrets_.back().second));
    bridgeChangedDuringLoad_ = true;
  }
  if (!shownSecret_.empty() && trustsCurrentPage()) runBridgeRefresh();
}

void WebPageView::runBridgeRefresh() {
  const std::string script = bridgeRefreshScript();
  if (!script.empty()) page_->evaluateJavaScript(script, nullptr);
}

bool WebPageView::acceptsBridgeSecret(const std::string& secret) const {
  return !secret.empty() && secret == shownSecret_ && trustsCurrentPage();
}

bool WebPageView::acceptsBridgeOrigin(const std::string& origin) const {
  // Every request of a trusted document names its origin (a file's is
  // "null"); one that names none did not come from it.
  if (origin.empty()) return false;
  std::string shown = page_ ? webOriginOf(page_->url()) : "";
  if (!shown.empty()) return origin == shown;
  // A trusted file's document has an opaque origin.
  return origin == "null" || origin == "file://";
}

std::optional<WebSchemeReply> WebPageView::pageSchemeRequest(const WebSchemeRequest& request) {
  const std::string& url = request.url;
  if (!url.starts_with(kBridgePrefix)) return schemeHandler_ ? schemeHandler_(url) : std::nullopt;
  // The secret comes as the body of a POST, never in the URL, which the page can list.
  if (request.method != "POST" || !acceptsBridgeSecret(request.body) || !acceptsBridgeOrigin(request.origin)) {
    return WebBridgeRefusal();
  }
  auto reply = bridgeRequest(url.substr(std::string_view(kBridgePrefix).size()));
  if (reply) reply->allowOrigin = request.origin.empty() ? "*" : request.origin;
  return reply;
}

void WebPageView::markSnapshotStale() {
  snapshotStale_ = true;
  layer()->setNeedsDisplay();
}

void WebPageView::takeSnapshot(std::shared_ptr<bool> came) {
  uint64_t generation = ++snapshotGeneration_;
  // This picture comes after every change asked for so far.
  snapshotWanted_ = false;
  ++snapshotsInFlight_;
  std::weak_ptr<bool> alive = alive_;
  double scale = UIScreen::mainScreen()->scale();
  page_->takeSnapshot([this, alive, generation, scale, came](Ref<CGImage> image) {
    if (came) *came = true;
    if (alive.expired()) return;
    --snapshotsInFlight_;
    // A newer picture than the one shown counts, even when a later one was
    // asked for meanwhile (a script's reply asks while a window waits).
    if (image && generation > shownSnapshot_) {
      shownSnapshot_ = generation;
      if (generation == snapshotGeneration_ && !snapshotWanted_) snapshotStale_ = false;
      layer()->setContentsScale(scale);
      layer()->setContents(image);
    }
    // The page changed after this picture was asked for: one more shows where it ended.
    if (snapshotWanted_ && snapshotsInFlight_ == 0) takeSnapshot(nullptr);
  });
}

void WebPageView::requestSnapshot() {
  if (!page_) return;
  markSnapshotStale();
  if (snapshotsInFlight_ > 0) {
    snapshotWanted_ = true;
    return;
  }
  takeSnapshot(nullptr);
}

bool WebPageView::updateSnapshotNow(double capSeconds) {
  if (!page_) return false;
  auto came = std::make_shared<bool>(false);
  takeSnapshot(came);
  // Only GLib runs meanwhile, and the page's events wait for a later turn.
  page_->setDeferringEvents(true);
  bool done = WebEngine::shared().iterateUntil([came] { return *came; }, capSeconds);
  page_->setDeferringEvents(false);
  return done && layer()->contents() != nullptr;
}

void WebPageView::mirrorScrollPosition() {
  if (!page_) return;
  std::weak_ptr<bool> alive = alive_;
  const uint64_t scrollsBefore = scrollsSent_;
  page_->evaluateJavaScript(
      "[window.scrollX,window.scrollY,document.documentElement.scrollWidth,document.documentElement.scrollHeight]",
      [this, alive, scrollsBefore](const WebScriptResult& result) {
        if (alive.expired() || !result.value.isArray() || result.value.arrayItems().size() != 4) return;
        // A finger on the scroll view leads; the page follows it.
        if (scrollView_->isTracking() || scrollView_->isDragging() || scrollView_->isDecelerating()) return requestSnapshot();
        const auto& numbers = result.value.arrayItems();
        // The page's root is padded by the insets, which the scroll view keeps outside its content.
        UIEdgeInsets inset = scrollView_->contentInset();
        proxy_->mirroring = true;
        scrollView_->setContentSize({std::max(0.0, numbers[2].asDouble() - inset.left - inset.right),
                                     std::max(0.0, numbers[3].asDouble() - inset.top - inset.bottom)});
        // A scroll view moved after the page was read leads: its own scroll reaches the page later.
        if (scrollsSent_ == scrollsBefore)
          scrollView_->setContentOffset({numbers[0].asDouble() - inset.left, numbers[1].asDouble() - inset.top});
        proxy_->mirroring = false;
        requestSnapshot();
      });
}

void WebPageView::proxyScrolled() {
  if (!page_ || !hasContent_) return;
  if (scrollsInFlight_ > 0) {
    scrollWanted_ = true;
    return;
  }
  sendScroll();
}

void WebPageView::sendWaitingScroll() {
  if (page_ && scrollWanted_) sendScroll();
}

void WebPageView::sendScroll() {
  UIEdgeInsets inset = scrollView_->contentInset();
  CGPoint offset = scrollView_->contentOffset();
  std::weak_ptr<bool> alive = alive_;
  // Counted as sent, not as moved: a position read before a waiting scroll went is old too.
  ++scrollsSent_;
  ++scrollsInFlight_;
  scrollWanted_ = false;
  page_->evaluateJavaScript("window.scrollTo(" + std::to_string(offset.x + inset.left) + "," +
                                std::to_string(offset.y + inset.top) + ")",
                            [this, alive](const WebScriptResult&) {
                              if (alive.expired()) return;
                              --scrollsInFlight_;
                              if (scrollWanted_ && scrollsInFlight_ == 0) sendScroll();
                              requestSnapshot();
                            });
}

void WebPageView::pageContentLoaded() {
  if (!page_) return;
  hasContent_ = true;
  insetPadded_ = false;  // a new document has its own root
  applyContentInset();
  requestSnapshot();
}

void WebPageView::applyContentInset() {
  if (!page_ || !hasContent_) return;
  UIEdgeInsets inset = scrollView_->contentInset();
  bool none = inset.top == 0 && inset.left == 0 && inset.bottom == 0 && inset.right == 0;
  // The page's own root padding stays until an inset asks for room.
  if (none && !insetPadded_) return mirrorScrollPosition();
  insetPadded_ = !none;
  auto px = [](double value) { return std::to_string(value) + "px"; };
  page_->evaluateJavaScript("(function(s){s.boxSizing='border-box';s.paddingTop='" + px(inset.top) + "';s.paddingRight='" +
                                px(inset.right) + "';s.paddingBottom='" + px(inset.bottom) + "';s.paddingLeft='" +
                                px(inset.left) + "';})(document.documentElement.style)",
                            nullptr);
  mirrorScrollPosition();
}

namespace {

// Whether the page's focused element takes typed text.
constexpr const char* kFocusedFieldScript =
    "(function () { var e = document.activeElement; if (!e || e.disabled || e.readOnly) return false;"
    " if (e.isContentEditable || e.tagName === 'TEXTAREA') return true;"
    " return e.tagName === 'INPUT' &&"
    " !/^(button|submit|reset|checkbox|radio|file|image|hidden|range|color)$/i.test(e.type); })()";

// Types into the focused field at its selection as a keyboard would, firing
// the input event a page listens for; fields without a selection (email,
// number) take the text at their end. The text is a JSON string literal.
std::string typingScript(const std::string& textLiteral, bool deleting) {
  return std::string("(function (t, del) { var e = document.activeElement; if (!e) return false;") +
         " if (e.isContentEditable) { document.execCommand(del ? 'delete' : 'insertText', false, t); return true; }" +
         " var v = String(e.value), s = null, n = null;" +
         " try { s = e.selectionStart; n = e.selectionEnd; } catch (x) {}" +
         " if (s === null || n === null) { s = n = v.length; }" +
         " if (del && s === n && s > 0) s -= 1;" +
         " e.value = v.slice(0, s) + (del ? '' : t) + v.slice(n);" +
         " var at = s + (del ? 0 : t.length); try { e.setSelectionRange(at, at); } catch (x) {}" +
         " e.dispatchEvent(new Event('input', { bubbles: true })); return true; })(" + textLiteral + ", " +
         (deleting ? "true" : "false") + ")";
}

}  // namespace

void WebPageView::tapAt(CGPoint point) {
  if (!page_) return;
  sendWaitingScroll();
  page_->click(point.x, point.y);
  std::weak_ptr<bool> alive = alive_;
  Weak<WebPageView> weak = weakSelfAs<WebPageView>();
  // The focus moves once the page has taken the click.
  afterScheduledTasks([weak, alive](bool ran) {
    auto self = weak.lock();
    if (!self || alive.expired() || !ran) return;
    self->evaluateJavaScript(kFocusedFieldScript, [weak](const Value& focused, const Ref<NSError>& error) {
      auto self = weak.lock();
      if (!self) return;
      const bool field = !error && focused.isBool() && focused.asBool();
      if (field) {
        self->editing_ = true;
        self->becomeFirstResponder();
      } else if (self->isFirstResponder()) {
        self->resignFirstResponder();
      }
    });
  });
}

bool WebPageView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  // The keyboard stays up when focus moves from one input to another.
  UIKeyboard::HandOver handOver;
  return UIView::becomeFirstResponder();
}

bool WebPageView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  UIKeyboard::inputWillResign();
  editing_ = false;
  if (!UIView::resignFirstResponder()) return false;
  if (page_) evaluateJavaScript("document.activeElement && document.activeElement.blur(); true", nullptr);
  UIKeyboard::update();
  return true;
}

void WebPageView::insertText(const std::string& text) {
  if (!page_ || !editing_) return;
  const std::string literal = NSJSONSerialization::dataWithJSONObject(Value::array({Value(text)})).value_or("[\"\"]");
  evaluateJavaScript(typingScript(literal + "[0]", false), nullptr);
}

void WebPageView::deleteBackward() {
  if (!page_ || !editing_) return;
  evaluateJavaScript(typingScript("''", true), nullptr);
}

void WebPageView::scrollPageTo(CGPoint offset) {
  if (!page_) return;
  UIEdgeInsets inset = scrollView_->contentInset();
  // The scroll view's move still waiting is older than this request, which the mirror then brings back.
  scrollWanted_ = false;
  page_->setScrollOffset(offset.x + inset.left, offset.y + inset.top);
  mirrorScrollPosition();
}

void WebPageView::reportNoDisplay(std::function<void(const Ref<NSError>&)> report) {
  std::weak_ptr<bool> alive = alive_;
  DispatchQueue::main()->async([alive, report] {
    if (alive.expired()) return;
    report(NSError::withDescription(WebEngineErrorDomain, WebEngineErrorNoDisplay, "no display"));
  });
}

void WebPageView::afterScheduledTasks(std::function<void(bool)> completion) {
  askPage(&WebPage::afterScheduledTasks, std::move(completion));
}

void WebPageView::afterImagesDecoded(std::function<void(bool)> completion) {
  Weak<WebPageView> weak = weakSelfAs<WebPageView>();
  askPage(&WebPage::afterImagesDecoded, [weak, completion](bool ran) {
    // The pictures came after the last snapshot: the next window drawn takes one.
    if (auto self = weak.lock(); self && ran && self->hasContent_) self->markSnapshotStale();
    completion(ran);
  });
}

void WebPageView::askPage(void (WebPage::*ask)(std::function<void(bool)>), std::function<void(bool)> completion) {
  if (!page_) {
    DispatchQueue::main()->async([completion] { completion(false); });
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  (page_.get()->*ask)([alive, completion](bool ran) { completion(ran && !alive.expired()); });
}

void WebPageView::evaluateJavaScript(const std::string& script,
                                     std::function<void(const Value&, const Ref<NSError>&)> completion) {
  if (!page_) {
    if (completion) {
      DispatchQueue::main()->async([completion] {
        completion(Value(), NSError::withDescription(WebEngineErrorDomain, WebEngineErrorNoDisplay, "no page"));
      });
    }
    return;
  }
  sendWaitingScroll();
  std::weak_ptr<bool> alive = alive_;
  page_->evaluateJavaScript(script, [this, alive, completion](const WebScriptResult& result) {
    if (alive.expired()) return;
    if (hasContent_) {
      // The script may have changed the page: a window drawn before the scroll
      // position comes back (a busy page answers late) waits for a fresh picture.
      markSnapshotStale();
      // The app's scripts fill pages after they loaded: the scroll view learns the new height.
      mirrorScrollPosition();
    } else {
      requestSnapshot();
    }
    if (completion) completion(result.value, result.error);
  });
}
