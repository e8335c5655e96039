#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGImage.h"
#include "platform/net/NSURLRequest.h"

// A navigation WebKit asks about. `type` is WebKit's: 0 link clicked, 1 form
// submitted, 2 back or forward, 3 reload, 4 form resubmitted, 5 other.
struct WebNavigation {
  NSURLRequest request;
  std::string url;
  int type = 5;
  // False only for a new window: WebKit asks alike for the main frame and for
  // frames inside it and does not say which.
  bool mainFrame = true;
  // A request for a new window (target=_blank, window.open).
  bool newWindow = false;
  // WebKit's word that a user's tap or key led to it, in whichever frame.
  bool userGesture = false;
  // The main frame's own document saw that tap or key (a frame inside it
  // cannot fake one): the one sign that the main frame asked. Each tap
  // counts for one navigation; focus moving into a frame drops it.
  bool mainFrameActivation = false;
};

// A "qor" URL a page loads.
struct WebSchemeRequest {
  std::string url;
  std::string method = "GET";
  // The Origin header of the frame that asked ("" when WebKit sent none,
  // "null" for opaque origins).
  std::string origin;
  // The request's body, at most kMaximumBodyBytes ("" for none or more).
  std::string body;
  static constexpr size_t kMaximumBodyBytes = 64 * 1024;
};

// What a "qor" URL answers.
struct WebSchemeReply {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  Data body;
  // The origin whose scripts may read the reply ("" none).
  std::string allowOrigin = "*";
};

// The outcome of a script: its JSON value (undefined becomes null), its text
// as String() would give it ("" for undefined and null), or the page's error.
struct WebScriptResult {
  Value value;
  std::string text;
  Ref<NSError> error;
};

// What a page tells its owner. Not implemented means: allow every navigation,
// ignore the events, answer no "qor" URL.
class WebPageClient {
 public:
  virtual ~WebPageClient() = default;
  // Call `decide` once, now or later; a navigation nobody decides stays pending.
  virtual void decideNavigation(const WebNavigation& /*navigation*/, std::function<void(bool)> decide) { decide(true); }
  // The main frame's load started, was redirected, committed its document, finished.
  virtual void pageLoadStarted() {}
  virtual void pageLoadRedirected() {}
  virtual void pageLoadCommitted() {}
  virtual void pageLoadFinished() {}
  // `provisional`: the failure came before the page committed.
  virtual void pageLoadFailed(const Ref<NSError>& /*error*/, bool /*provisional*/) {}
  // "title", "URL" or "estimatedProgress" changed.
  virtual void pagePropertyChanged(const std::string& /*key*/) {}
  // Whether a navigation to the URL must know if the main document saw the
  // user's tap (WebNavigation::mainFrameActivation); asking costs a turn.
  virtual bool navigationNeedsMainFrameActivation(const std::string& /*url*/) { return false; }
  // A "qor" URL the page loads; nullopt answers 404.
  virtual std::optional<WebSchemeReply> pageSchemeRequest(const WebSchemeRequest& /*request*/) { return std::nullopt; }
  // A script message posted to a handler registered with addMessageHandler;
  // call `reply` once with a value or an error text.
  virtual void pageScriptMessage(const std::string& /*name*/, const Value& /*body*/,
                                 std::function<void(const Value&, const std::string& error)> reply) {
    reply(Value(), "");
  }
};

// One WebKit view in its own offscreen GTK window, sized in device pixels and
// zoomed by the screen scale so that pages lay out in points. Main thread.
// Made only when the engine has a display (create returns nullptr otherwise).
class WebPage {
 public:
  static std::unique_ptr<WebPage> create(WebPageClient* client);
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // Size in points and the scale (device pixels per point).
  void setSize(double width, double height, double scale);

  // A request with another method than GET or a body is asked about first,
  // then sent by our own session and its reply shown under its URL.
  void loadRequest(const NSURLRequest& request);
  // Whether WebKit can send the request itself (a GET without a body).
  static bool webKitSends(const NSURLRequest& request);
  void loadHTML(const std::string& html, const std::string& baseURL);
  void stopLoading();
  bool isLoading() const;
  // How many live pages are loading or have a navigation on its way to their
  // client (main thread): work that no queue or transfer count sees, for
  // whoever waits for the app to settle.
  static size_t loadingCount();
  // How many scripts and snapshots asked of any page have not answered yet
  // (main thread): a page scrolled or filled by a script shows it only then.
  static size_t answersAwaited();
  // The main frame's URL ("" before the first load).
  std::string url() const;
  std::string title() const;
  double estimatedProgress() const;

  // From the next load on, a document from a file loads nothing but files
  // under these directories and the app's own URLs, and asks no host (see
  // WebEngine::fileDocumentRules). By default: any file, still no host.
  void confineFileDocumentsTo(std::vector<std::string> directories);

  // Runs the script in the main frame; the replies come in the order of the calls.
  void evaluateJavaScript(const std::string& script, std::function<void(const WebScriptResult&)> completion);
  // Answers once the page took the clicks sent to it and ran the tasks it had
  // scheduled by then (a navigation that a click's script started is then
  // asked of the client, see loadingCount); false when the page could not be
  // asked.
  void afterScheduledTasks(std::function<void(bool)> completion);
  // Answers once every image of the document is decoded, ready to be painted,
  // or failed (for kImageDecodeCapMilliseconds of real time at most); false
  // when the page could not be asked. Scripts sent before it ran first.
  void afterImagesDecoded(std::function<void(bool)> completion);
  static constexpr int kImageDecodeCapMilliseconds = 10000;
  // Adds a script that runs at the start of every document of the main frame.
  void addDocumentStartScript(const std::string& source);
  // The one replaceable script of the same kind ("" removes it): the next
  // main-frame documents to start run it, frames inside them never.
  void setBridgeScript(const std::string& source);
  // window.webkit.messageHandlers[name].postMessage(body) answers a promise.
  void addMessageHandler(const std::string& name);

  // A picture of the visible page in device pixels; nullptr on failure.
  void takeSnapshot(std::function<void(Ref<CGImage>)> completion);

  // Scrolls the page to the offset in points and reads it back.
  void setScrollOffset(double x, double y);

  // Synthesizes a mouse click at a point in points.
  void click(double x, double y);

  // Hands an event to the client (nullptr when there is none or the page
  // goes first): now, or while events are deferred, on a later turn of the
  // main queue, in order. Every call runs exactly once.
  void deliver(std::function<void(WebPageClient*)> call);
  // While set, events wait (for a caller that iterates GLib in the middle of
  // drawing and must not run the client's code there).
  void setDeferringEvents(bool deferring);

  // The page of a WebKitWebView (a handle the engine keeps), nullptr when none.
  static WebPage* fromView(void* webView);
  WebPageClient* client() const { return client_; }

 private:
  explicit WebPage(WebPageClient* client);
  // Hands a navigation (with its pending WebKit decision) to the client.
  void decideWhenAsked(const WebNavigation& navigation, std::shared_ptr<void> decision);
  // Takes the rules for file documents before a load.
  void applyFileDocumentRules();
  void sendRequest(const NSURLRequest& request);
  // Runs an async function body in our own script world; `completion` hears
  // whether it returned.
  void callInOwnWorld(const std::string& body, std::function<void(bool)> completion);
  struct MessageHandler;
  // GLib's signal handler for replies (a gboolean, an int).
  static int answerScriptMessage(void* manager, void* value, void* reply, void* handler);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  WebPageClient* client_;
};
