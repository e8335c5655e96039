/*
 * Drives a WebKit view in an offscreen GTK window and turns its signals into calls on a
 * WebPageClient. Signals pass through deliver(), which hands them over at once or queues them
 * while the caller defers events. A navigation waits in a PendingDecision until the client
 * answers, sometimes after a script has asked the document about the user's gesture. Plain GETs go
 * to WebKit; other requests go through an NSURLSession whose reply is loaded as bytes. Callbacks
 * that touch the page after a wait test the `alive` token first, and scripts and snapshots are
 * counted until they answer. Main thread only.
 */
#include "platform/web/WebPage.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLResponse.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/web/WebEngine.h"

namespace {

// The view carries its WebPage* under this key; the constructor sets it, fromView() reads it and
// the destructor clears it.
constexpr const char* kPageKey = "qor-web-page";

// Scripts and snapshots sent to WebKit whose callback has not run (main
// thread). GLib runs every async callback once, a cancelled one too.
size_t awaitedAnswers = 0;

// Every page alive, for the loading count (main thread).
std::set<const WebPage*>& livePages() {
  static std::set<const WebPage*> pages;
  return pages;
}

// A script world of our own in the main frame only: page scripts neither see
// nor change what it keeps. It notes the user's own taps and keys in the main
// document; a tap inside a frame reaches that frame's document, never this
// one, and the focus moving into the frame blurs this window.
constexpr const char* kActivationWorld = "qor-activation";
// isTrusted leaves out events that scripts dispatch. Listening on the window in the capture phase
// sees an event before handlers further down can stop it. Keys and touches set `seen` but only
// clicks are counted, and taking the activation resets `seen`, so one tap vouches for one
// navigation. Elements losing focus also pass the capturing blur listener, hence the test that the
// target is the window itself.
constexpr const char* kActivationWatcher =
    "(function(){var seen=false,clicks=0;function note(e){if(e.isTrusted){seen=true;if(e.type==='click')clicks++;}}"
    "['click','keydown','touchend'].forEach(function(n){addEventListener(n,note,true);});"
    "addEventListener('blur',function(e){if(e.target===window)seen=false;},true);"
    "window.qorTakeActivation=function(){var was=seen;seen=false;return was;};"
    "window.qorClickCount=function(){return clicks;};})();";
// The typeof test makes the answer false, not an exception, in a document where the watcher has
// not run.
constexpr const char* kTakeActivation = "typeof qorTakeActivation==='function'&&qorTakeActivation()";

// A cancelled load takes the NSURLErrorDomain code, so clients recognise it as they would one from
// NSURLSession; other errors keep GLib's domain name and code. Both forms carry the failing URL.
Ref<NSError> errorFromGError(const GError* error, const std::string& url) {
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return NSError::create(NSURLErrorDomain, NSURLErrorCancelled,
                           Value::dictionary({{NSLocalizedDescriptionKey, Value("cancelled")},
                                              {"NSErrorFailingURLStringKey", Value(url)}}));
  }
  return NSError::create(g_quark_to_string(error->domain), error->code,
                         Value::dictionary({{NSLocalizedDescriptionKey, Value(std::string(error->message))},
                                            {"NSErrorFailingURLStringKey", Value(url)}}));
}

// A decision WebKit waits for; whoever drops the last copy undecided refuses it.
struct PendingDecision {
  // Takes its own reference, because the answer may come long after the signal handler that
  // received the decision has returned.
  explicit PendingDecision(WebKitPolicyDecision* decision) : decision(WEBKIT_POLICY_DECISION(g_object_ref(decision))) {}
  ~PendingDecision() {
    if (!decided) webkit_policy_decision_ignore(decision);
    g_object_unref(decision);
  }
  // The first answer counts and later ones do nothing, so the callback given to the client may be
  // copied and called again.
  void decide(bool allow) {
    if (decided) return;
    decided = true;
    if (allow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
  }
  WebKitPolicyDecision* decision;
  bool decided = false;
};

// Copies URL, method and headers. A missing URI becomes the empty string, and a request without
// HTTP headers keeps none.
NSURLRequest requestFromWebKit(WebKitURIRequest* request) {
  const char* uri = webkit_uri_request_get_uri(request);
  NSURLRequest made(NSURL::URLWithString(uri ? uri : ""));
  if (const char* method = webkit_uri_request_get_http_method(request)) made.setHTTPMethod(method);
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) made.setValueForHTTPHeaderField(value, name);
  }
  return made;
}

// WebKit reports an exception as "SOURCE:LINE:COLUMN: NAME: MESSAGE"; the page's
// own words are the message.
std::string exceptionMessage(const std::string& report) {
  // Both prefixes are cut in turn: "app.js:3:7: TypeError: x is null" loses "app.js:3:7: " and
  // then "TypeError: ", leaving "x is null". A prefix that does not match is skipped, so a thrown
  // value without an Error name keeps its whole text.
  std::string text = report;
  static const GRegex* location = g_regex_new("^.*?:\\d+:\\d+: ", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  static const GRegex* name = g_regex_new("^[A-Za-z]*Error: ", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  for (const GRegex* prefix : {location, name}) {
    GMatchInfo* match = nullptr;
    if (g_regex_match(prefix, text.c_str(), GRegexMatchFlags(0), &match)) {
      int end = 0;
      g_match_info_fetch_pos(match, 0, nullptr, &end);
      text = text.substr(static_cast<size_t>(end));
    }
    // GLib fills in the match info even when nothing matched, so it is freed on both paths.
    g_match_info_free(match);
  }
  return text;
}

// Borrows both arguments; the caller frees them. An exception yields only an error, with the short
// message as description and WebKit's full report beside it. Undefined and null yield an empty
// result with neither text nor value.
WebScriptResult scriptResultFromJSC(JSCValue* value, GError* error) {
  WebScriptResult result;
  if (error) {
    std::string report = error->message ? error->message : "";
    result.error = NSError::create("WKErrorDomain", 4,
                                   Value::dictionary({{NSLocalizedDescriptionKey, Value(exceptionMessage(report))},
                                                      {"WKJavaScriptExceptionReport", Value(report)}}));
    return result;
  }
  if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return result;
  if (char* text = jsc_value_to_string(value)) {
    result.text = text;
    g_free(text);
  }
  // A value with no JSON form, such as a function, gives no string here; the result then has its
  // text but keeps the default value.
  if (char* json = jsc_value_to_json(value, 0)) {
    if (auto parsed = NSJSONSerialization::JSONObjectWithData(Data(std::string_view(json)))) result.value = *parsed;
    g_free(json);
  }
  return result;
}

// HTTP allows brackets in a User-Agent only inside a comment, and WebKit
// refuses anything else; an app tag in brackets is sent in parentheses.
std::string headerSafeUserAgent(std::string userAgent) {
  // Characters are swapped one for one, so "App/1 [qor]" becomes "App/1 (qor)" and the length
  // stays the same.
  for (char& c : userAgent) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  return userAgent;
}

}  // namespace

struct WebPage::Impl {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* contentManager = nullptr;
  // Holds a reference of its own, since setBridgeScript() needs the same object again to remove
  // the script.
  WebKitUserScript* bridgeScript = nullptr;
  // Where this page's file documents may load from, and the rules applied.
  std::vector<std::string> fileDirectories;
  // Compared by pointer in applyFileDocumentRules(), so a load under unchanged rules leaves the
  // filters alone.
  void* appliedRules = nullptr;
  double scale = 1;
  // Requests WebKit cannot send (other methods, bodies) go through this
  // session; their reply is then shown under this URL without asking again.
  Ref<NSURLSession> session;
  // Good for one navigation: the next navigation decision clears it, whether the URL matched or
  // not.
  std::string preapprovedURL;
  // Numbers the calls of sendRequest(). Its callbacks keep the number they started with and give
  // up once a newer one exists.
  uint64_t sentLoads = 0;
  // Navigations WebKit asked about that the client has not been handed yet:
  // a click's action reaches the app only then.
  int navigationsAsking = 0;
  // Clicks sent to the document on screen: WebKit hands a release to the page
  // only once the press was answered, so a script sent after a click can run
  // before it.
  uint64_t clicksSent = 0;
  // Callbacks hold this weakly. The token goes away with Impl, so an expired copy means `this`
  // must not be touched.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // Events held back while the caller waits in the middle of something.
  bool deferring = false;
  // True from the moment a flush is posted until it runs, so that switching deferral off twice
  // posts one flush, not two.
  bool flushScheduled = false;
  std::vector<std::function<void(WebPageClient*)>> deferred;
};

// The constructor builds GTK widgets and so needs a display; callers must be ready for nullptr
// when there is none.
std::unique_ptr<WebPage> WebPage::create(WebPageClient* client) {
  auto& engine = WebEngine::shared();
  if (!engine.hasDisplay()) return nullptr;
  return std::unique_ptr<WebPage>(new WebPage(client));
}

// Answers nullptr for a view whose page has been destroyed, even if somebody else still holds the
// view.
WebPage* WebPage::fromView(void* webView) {
  if (!webView) return nullptr;
  return static_cast<WebPage*>(g_object_get_data(G_OBJECT(webView), kPageKey));
}

// Covers evaluateJavaScript(), callInOwnWorld() and takeSnapshot() over all pages. The activation
// question asked during a navigation is not in it; navigationsAsking stands for that wait, and so
// loadingCount() shows it.
size_t WebPage::answersAwaited() { return awaitedAnswers; }

// Counts pages, not loads: a page that is loading and has two navigations waiting adds one. A
// navigation the client has not yet been asked about counts even if WebKit does not report the
// view as loading.
size_t WebPage::loadingCount() {
  const auto& pages = livePages();
  return std::count_if(pages.begin(), pages.end(),
                       [](const WebPage* page) { return page->isLoading() || page->impl_->navigationsAsking > 0; });
}

WebPage::WebPage(WebPageClient* client) : impl_(std::make_unique<Impl>()), client_(client) {
  livePages().insert(this);
  auto& engine = WebEngine::shared();
  engine.pageCreated();
  impl_->contentManager = webkit_user_content_manager_new();
  impl_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context(),
                                             "user-content-manager", impl_->contentManager, nullptr));
  // A new widget has a floating reference. Sinking it makes this page an owner, so the view
  // outlives the destruction of its window until the destructor lets go.
  g_object_ref_sink(impl_->view);
  g_object_set_data(G_OBJECT(impl_->view), kPageKey, this);
  WebKitSettings* settings = webkit_web_view_get_settings(impl_->view);
  // Read once, here: changing the engine's User-Agent later leaves existing pages as they are.
  if (!engine.userAgent().empty()) {
    webkit_settings_set_user_agent(settings, headerSafeUserAgent(engine.userAgent()).c_str());
  }
  // A file's document (a template) reads no other file: its scripts would
  // otherwise reach the key store and anything else under the user's home.
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);

  // No directories have been set yet, so this installs the rules for the empty list. The load
  // methods call it again to pick up what confineFileDocumentsTo() stored.
  applyFileDocumentRules();
  WebKitUserScript* watcher = webkit_user_script_new_for_world(kActivationWatcher, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                               kActivationWorld, nullptr, nullptr);
  // Added before the first load so that the first document is watched too. The manager keeps its
  // own reference, which is why ours is dropped on the next line.
  webkit_user_content_manager_add_script(impl_->contentManager, watcher);
  webkit_user_script_unref(watcher);

  // The offscreen window gives the view a real GDK window to draw in and take events without
  // showing anything; click() relies on it.
  impl_->window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(impl_->window), GTK_WIDGET(impl_->view));

  g_signal_connect(impl_->view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) -> gboolean {
                     auto* page = static_cast<WebPage*>(data);
                     // FALSE leaves the decision to WebKit's default handling. That covers
                     // responses and a page without a client.
                     if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !page->client_) return FALSE;
                     WebKitNavigationAction* action =
                         webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     // Showing a reply through load_bytes raises a navigation decision of its own.
                     // The client already agreed to the request, so the matching URL passes
                     // without asking again. New-window decisions do not use up the approval.
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !page->impl_->preapprovedURL.empty()) {
                       const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       bool preapproved = target && page->impl_->preapprovedURL == target;
                       page->impl_->preapprovedURL.clear();
                       if (preapproved) {
                         webkit_policy_decision_use(decision);
                         return TRUE;
                       }
                     }
                     WebNavigation navigation;
                     navigation.request = requestFromWebKit(webkit_navigation_action_get_request(action));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     navigation.url = uri ? uri : "";
                     navigation.type = static_cast<int>(webkit_navigation_action_get_navigation_type(action));
                     navigation.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
                     navigation.mainFrame = !navigation.newWindow && webkit_navigation_action_get_frame_name(action) == nullptr;
                     navigation.userGesture = webkit_navigation_action_is_user_gesture(action);
                     // Returning TRUE below promises WebKit an answer later. From here the shared
                     // object guarantees one, even if the callbacks holding it are dropped.
                     auto pending = std::make_shared<PendingDecision>(decision);
                     // Raised before the first wait and lowered in decideWhenAsked() when the
                     // client is handed the question, so loadingCount() covers both the script's
                     // answer and time spent in the deferred queue.
                     ++page->impl_->navigationsAsking;
                     // The extra script call is made only for a user gesture on a URL the client
                     // wants checked; otherwise mainFrameActivation keeps its default.
                     if (!navigation.userGesture || !page->client_ ||
                         !page->client_->navigationNeedsMainFrameActivation(navigation.url)) {
                       page->decideWhenAsked(navigation, pending);
                       return TRUE;
                     }
                     // Whether the main document saw the gesture is asked first.
                     struct Ask {
                       WebPage* page;
                       std::weak_ptr<bool> alive;
                       WebNavigation navigation;
                       std::shared_ptr<PendingDecision> pending;
                     };
                     // Passed through C as a bare pointer and owned again by the unique_ptr in the
                     // callback. Its copy of `pending` keeps the decision open meanwhile.
                     auto* ask = new Ask();
                     ask->page = page;
                     ask->alive = page->impl_->alive;
                     ask->navigation = navigation;
                     ask->pending = pending;
                     webkit_web_view_evaluate_javascript(
                         page->impl_->view, kTakeActivation, -1, kActivationWorld, nullptr, nullptr,
                         +[](GObject* source, GAsyncResult* result, gpointer data) {
                           std::unique_ptr<Ask> ask(static_cast<Ask*>(data));
                           GError* error = nullptr;
                           JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                           // An exception, a missing value or a non-boolean counts as no
                           // activation.
                           ask->navigation.mainFrameActivation = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
                           if (value) g_object_unref(value);
                           if (error) g_error_free(error);
                           if (ask->alive.expired()) return;  // the pending decision refuses as it goes
                           ask->page->decideWhenAsked(ask->navigation, ask->pending);
                         },
                         ask);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(impl_->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto* page = static_cast<WebPage*>(data);
                     // The new document's watcher counts clicks from zero, so the count it is
                     // compared with restarts as well. This happens at once, even while client
                     // events are deferred.
                     if (event == WEBKIT_LOAD_COMMITTED) page->impl_->clicksSent = 0;
                     page->deliver([event](WebPageClient* client) {
                       if (!client) return;
                       if (event == WEBKIT_LOAD_STARTED) client->pageLoadStarted();
                       if (event == WEBKIT_LOAD_REDIRECTED) client->pageLoadRedirected();
                       if (event == WEBKIT_LOAD_COMMITTED) client->pageLoadCommitted();
                       if (event == WEBKIT_LOAD_FINISHED) client->pageLoadFinished();
                     });
                   }),
                   this);
  g_signal_connect(impl_->view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data) -> gboolean {
                     auto* page = static_cast<WebPage*>(data);
                     // Converted now, because the GError and the URI belong to the signal emission
                     // and may be gone by the time a deferred call runs.
                     auto failure = errorFromGError(error, uri ? uri : "");
                     page->deliver([failure, event](WebPageClient* client) {
                       // The flag is true when the load failed before its document was committed,
                       // false when part of the new page was already in place.
                       if (client) client->pageLoadFailed(failure, event != WEBKIT_LOAD_COMMITTED);
                     });
                     // TRUE marks the failure as handled, which keeps WebKit from showing its own
                     // error page.
                     return TRUE;
                   }),
                   this);
  g_signal_connect(impl_->view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     auto* page = static_cast<WebPage*>(data);
                     page->deliver([](WebPageClient* client) {
                       // Reported as a failure after commit, since the document that was on screen
                       // is lost with its process.
                       if (client) client->pageLoadFailed(NSError::withDescription(WebEngineErrorDomain, 2, "web process ended"), false);
                     });
                   }),
                   this);
  struct Property {
    const char* signal;
    const char* key;
  };
  static const Property kProperties[] = {
      {"notify::title", "title"}, {"notify::uri", "URL"}, {"notify::estimated-load-progress", "estimatedProgress"}};
  for (const auto& property : kProperties) {
    g_signal_connect(impl_->view, property.signal, G_CALLBACK(+[](GObject*, GParamSpec* spec, gpointer data) {
                       auto* page = static_cast<WebPage*>(data);
                       std::string name = g_param_spec_get_name(spec);
                       // The handler is a captureless C callback shared by the three signals, so
                       // it works out the key from the property that changed: "uri" becomes "URL".
                       std::string key = name == "title" ? "title" : name == "uri" ? "URL" : "estimatedProgress";
                       page->deliver([key](WebPageClient* client) {
                         if (client) client->pagePropertyChanged(key);
                       });
                     }),
                     this);
  }
  gtk_widget_show_all(impl_->window);
}

// The void pointer still shares ownership of the PendingDecision, so a client that drops its
// callback without calling it refuses the navigation. Without a client the navigation is allowed.
void WebPage::decideWhenAsked(const WebNavigation& navigation, std::shared_ptr<void> decision) {
  auto pending = std::static_pointer_cast<PendingDecision>(decision);
  std::weak_ptr<bool> alive = impl_->alive;
  deliver([this, alive, navigation, pending](WebPageClient* client) {
    // The call may outlive the page, and the counter lives in Impl.
    if (!alive.expired()) --impl_->navigationsAsking;
    if (!client) return pending->decide(true);
    client->decideNavigation(navigation, [pending](bool allow) { pending->decide(allow); });
  });
}

// Events also queue after deferral has ended while older ones still wait. If a load start is
// waiting for its flush and a title change arrives, the title goes behind it and the client sees
// both in order.
void WebPage::deliver(std::function<void(WebPageClient*)> call) {
  if (!impl_->deferring && impl_->deferred.empty()) return call(client_);
  impl_->deferred.push_back(std::move(call));
}

void WebPage::setDeferringEvents(bool deferring) {
  impl_->deferring = deferring;
  if (deferring || impl_->deferred.empty() || impl_->flushScheduled) return;
  impl_->flushScheduled = true;
  std::weak_ptr<bool> alive = impl_->alive;
  // On a later turn: the caller may be in the middle of drawing.
  DispatchQueue::main()->async([this, alive] {
    if (alive.expired()) return;
    impl_->flushScheduled = false;
    // Deferral was switched on again before this turn came. The queue stays, and the next
    // setDeferringEvents(false) can post a new flush because the flag was just cleared.
    if (impl_->deferring) return;
    // Moved out first, so that events raised by these calls do not grow the vector being walked.
    auto calls = std::move(impl_->deferred);
    impl_->deferred.clear();
    for (auto& call : calls) call(client_);
  });
}

WebPage::~WebPage() {
  // Done first, so that loadingCount() no longer visits a page that is being taken apart.
  livePages().erase(this);
  // Whatever waits for an answer gets one.
  auto calls = std::move(impl_->deferred);
  // A null client tells a queued call to settle by itself: navigations are decided and script
  // messages get a null reply. This runs while Impl is still whole, because the calls lower its
  // counters.
  for (auto& call : calls) call(nullptr);
  client_ = nullptr;
  *impl_->alive = false;
  if (impl_->session) impl_->session->invalidateAndCancel();
  // Must come before stop_loading and the window's destruction, which could otherwise emit signals
  // into a half-destroyed page.
  g_signal_handlers_disconnect_by_data(impl_->view, this);
  // Message handlers carry their own data; matching by signal id drops them all.
  g_signal_handlers_disconnect_matched(impl_->contentManager, G_SIGNAL_MATCH_ID,
                                       g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER),
                                       0, nullptr, nullptr, nullptr);
  // Somebody else may still hold the view; from here fromView() answers nullptr for it.
  g_object_set_data(G_OBJECT(impl_->view), kPageKey, nullptr);
  webkit_web_view_stop_loading(impl_->view);
  // Destroying the window also takes the view out of it. Our own reference keeps the view valid up
  // to the unref on the next line.
  gtk_widget_destroy(impl_->window);
  g_object_unref(impl_->view);
  if (impl_->bridgeScript) webkit_user_script_unref(impl_->bridgeScript);
  g_object_unref(impl_->contentManager);
  // Pairs with pageCreated() in the constructor. It comes last because the engine pumps GLib only
  // while a page is registered.
  WebEngine::shared().pageDestroyed();
}

// Sizes the widget in pixels and zooms by the same factor, so the layout keeps its width: 320 at
// scale 2 gives 640 pixels at zoom 2, still 320 CSS pixels. A scale that is zero or negative
// counts as 1, and neither side goes below one pixel.
void WebPage::setSize(double width, double height, double scale) {
  impl_->scale = scale > 0 ? scale : 1;
  int pixelWidth = std::max(1, static_cast<int>(std::lround(width * impl_->scale)));
  int pixelHeight = std::max(1, static_cast<int>(std::lround(height * impl_->scale)));
  gtk_widget_set_size_request(GTK_WIDGET(impl_->view), pixelWidth, pixelHeight);
  gtk_window_resize(GTK_WINDOW(impl_->window), pixelWidth, pixelHeight);
  webkit_web_view_set_zoom_level(impl_->view, impl_->scale);
}

namespace {

// "text/html; charset=utf-8" → "utf-8"; "" when none is named.
std::string charsetOf(const std::string& contentType) {
  size_t at = contentType.find("charset=");
  if (at == std::string::npos) return "";
  // Skips the eight characters of "charset=". With `charset="utf-8"; x=1` the cut at the semicolon
  // leaves the quoted name, and the quotes go last.
  std::string charset = contentType.substr(at + 8);
  size_t end = charset.find(';');
  if (end != std::string::npos) charset.resize(end);
  if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') charset = charset.substr(1, charset.size() - 2);
  return charset;
}

}  // namespace

// Decides the path in loadRequest(). An empty method counts as GET, while a GET with a body does
// not qualify.
bool WebPage::webKitSends(const NSURLRequest& request) {
  const std::string& method = request.HTTPMethod();
  return (method.empty() || method == "GET") && request.HTTPBody().size() == 0;
}

// Only stores the list. It takes effect with the next loadRequest() or loadHTML(), so call it
// before the load it is meant for.
void WebPage::confineFileDocumentsTo(std::vector<std::string> directories) {
  impl_->fileDirectories = std::move(directories);
}

void WebPage::applyFileDocumentRules() {
  auto& engine = WebEngine::shared();
  void* rules = engine.fileDocumentRules(impl_->fileDirectories);
  // Rules that could not be compiled fall back to the strictest we have.
  if (!rules) rules = engine.fileDocumentRules({});
  // When no rules could be had, the filters already in place stay; when they are the ones applied,
  // there is nothing to do.
  if (!rules || rules == impl_->appliedRules) return;
  // Filters on a manager add up, so the old list must go or its blocks would still hold under the
  // new one.
  webkit_user_content_manager_remove_all_filters(impl_->contentManager);
  webkit_user_content_manager_add_filter(impl_->contentManager, static_cast<WebKitUserContentFilter*>(rules));
  impl_->appliedRules = rules;
}

// The rules are applied before either path starts, so the document is already confined when its
// first resource is requested. A request without a URL loads about:blank.
void WebPage::loadRequest(const NSURLRequest& request) {
  applyFileDocumentRules();
  if (!webKitSends(request)) return sendRequest(request);
  std::string url = request.URL() ? request.URL()->absoluteString() : "about:blank";
  WebKitURIRequest* made = webkit_uri_request_new(url.c_str());
  // WebKit has headers only for HTTP requests, so this is null for a file or "about:" URL and the
  // request's fields are then left out.
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(made)) {
    for (const auto& [name, value] : request.allHTTPHeaderFields()) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  webkit_web_view_load_request(impl_->view, made);
  g_object_unref(made);
}

void WebPage::sendRequest(const NSURLRequest& request) {
  // WebKit's loads are GETs without a body; this one is asked about like any
  // navigation, sent by our own session, and its reply shown as the page.
  WebNavigation navigation;
  navigation.request = request;
  navigation.url = request.URL() ? request.URL()->absoluteString() : "";
  // Starting another such load makes earlier ones stale, both those waiting for the client's
  // answer and those waiting for a reply.
  uint64_t load = ++impl_->sentLoads;
  std::weak_ptr<bool> alive = impl_->alive;
  // The client may call this at once or much later, so refusal, the page's end and a newer load
  // are all tested here before anything is sent.
  auto send = [this, alive, load, request](bool allow) {
    if (!allow || alive.expired() || load != impl_->sentLoads) return;
    if (!impl_->session) {
      // Made on first use and kept for later loads. Replies arrive on the main queue because the
      // callback calls WebKit.
      impl_->session = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(),
                                                              nullptr, NSOperationQueue::mainQueue());
    }
    auto task = impl_->session->dataTaskWithRequest(
        request, [this, alive, load](const Data& body, const Ref<NSURLResponse>& response, const Ref<NSError>& error) {
          // Tested a second time, since the page may have gone or a newer load begun while the
          // request was on its way.
          if (alive.expired() || load != impl_->sentLoads) return;
          if (error || !response) {
            if (client_) client_->pageLoadFailed(error ? error : NSError::withDescription(NSURLErrorDomain, -1, "no reply"), true);
            return;
          }
          // The reply's own URL becomes the page's address and the base for its relative links. A
          // reply without a MIME type is shown as HTML.
          std::string url = response->URL() ? response->URL()->absoluteString() : "about:blank";
          std::string mime = response->MIMEType().empty() ? "text/html" : response->MIMEType();
          std::string charset;
          if (auto* http = dynamic_cast<NSHTTPURLResponse*>(response.get())) {
            charset = charsetOf(http->valueForHTTPHeaderField("Content-Type"));
          }
          // Set right before the load whose decision consumes it. The comparison is exact, so it
          // must be the same string that load_bytes receives below.
          impl_->preapprovedURL = url;
          // Copies the body, which need not outlive this callback.
          GBytes* bytes = g_bytes_new(body.bytes(), body.size());
          webkit_web_view_load_bytes(impl_->view, bytes, mime.c_str(), charset.empty() ? nullptr : charset.c_str(),
                                     url.c_str());
          g_bytes_unref(bytes);
        });
    task->resume();
  };
  // As in decideWhenAsked(), a page without a client lets the navigation go ahead.
  if (client_) {
    client_->decideNavigation(navigation, send);
  } else {
    send(true);
  }
}

// The rules matter here too, because a file base URL makes the markup a file's document. An empty
// base is passed as null, leaving the choice to WebKit.
void WebPage::loadHTML(const std::string& html, const std::string& baseURL) {
  applyFileDocumentRules();
  webkit_web_view_load_html(impl_->view, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
}

void WebPage::stopLoading() { webkit_web_view_stop_loading(impl_->view); }

bool WebPage::isLoading() const { return webkit_web_view_is_loading(impl_->view); }

// WebKit has no URI before the first load; that reads as the empty string.
std::string WebPage::url() const {
  const char* uri = webkit_web_view_get_uri(impl_->view);
  return uri ? uri : "";
}

std::string WebPage::title() const {
  const char* title = webkit_web_view_get_title(impl_->view);
  return title ? title : "";
}

double WebPage::estimatedProgress() const { return webkit_web_view_get_estimated_load_progress(impl_->view); }

// Runs in the page's own script world, unlike callInOwnWorld(). The completion may be empty, and
// it can run after this WebPage is destroyed, so callers must not capture page state unguarded.
void WebPage::evaluateJavaScript(const std::string& script, std::function<void(const WebScriptResult&)> completion) {
  struct Call {
    std::function<void(const WebScriptResult&)> completion;
  };
  auto* call = new Call{std::move(completion)};
  ++awaitedAnswers;
  webkit_web_view_evaluate_javascript(
      impl_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        // Lowered before the completion runs, so a completion that reads answersAwaited() does not
        // count itself.
        --awaitedAnswers;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        WebScriptResult converted = scriptResultFromJSC(value, error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        if (call->completion) call->completion(converted);
      },
      call);
}

// After two clicks the script polls every 10 ms, up to 100 times, until the watcher has counted
// two. A click that lands inside a frame is not counted by the main document, so the wait then
// lasts its full second. Both counts restart when a new document commits.
void WebPage::afterScheduledTasks(std::function<void(bool)> completion) {
  // Two turns of the page's timers, in a world of our own so that no page
  // script stands in for setTimeout: a zero-delay task scheduled before this
  // call, such as the navigation a link's script starts, runs first.
  // The clicks sent come first, for a second of real time at most.
  callInOwnWorld("function turn(ms){return new Promise(function(r){setTimeout(r,ms);});}"
                 "for(var i=0;i<100&&typeof qorClickCount==='function'&&qorClickCount()<" +
                     std::to_string(impl_->clicksSent) + ";i++)await turn(10);await turn(0);await turn(0);return true;",
                 std::move(completion));
}

// A broken picture's rejection is caught per image, so it cannot end the wait for the others.
// Without images the promise settles at once. Reaching the time cap still completes with true;
// false means the script itself could not run.
void WebPage::afterImagesDecoded(std::function<void(bool)> completion) {
  // decode() settles once the picture can be painted without waiting, or
  // could not be had; an image whose source never answers is given up on.
  callInOwnWorld("var all=Promise.all(Array.prototype.map.call(document.images,function(i){"
                 "return i.decode().catch(function(){});}));"
                 "await Promise.race([all,new Promise(function(r){setTimeout(r," +
                     std::to_string(kImageDecodeCapMilliseconds) + ");})]);return true;",
                 std::move(completion));
}

// The body is that of an async function, so it may use await, and WebKit calls back once its
// promise settles. It runs in the watcher's world, which is what makes qorClickCount visible to
// afterScheduledTasks().
void WebPage::callInOwnWorld(const std::string& body, std::function<void(bool)> completion) {
  auto* call = new std::function<void(bool)>(std::move(completion));
  ++awaitedAnswers;
  webkit_web_view_call_async_javascript_function(
      impl_->view, body.c_str(), static_cast<gssize>(body.size()), nullptr, kActivationWorld, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> call(static_cast<std::function<void(bool)>*>(data));
        --awaitedAnswers;
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // Says only that the body ran to its end; the value it returned is not looked at.
        const bool ran = value && !error;
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        if (*call) (*call)(ran);
      },
      call);
}

// Scripts add up and run in the page's own world, in the top frame, from the next document on; the
// one already loaded is not touched.
void WebPage::addDocumentStartScript(const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(impl_->contentManager, script);
  webkit_user_script_unref(script);
}

// Keeps at most one bridge script: a new source replaces the old one and an empty source just
// removes it. The change shows from the next document on.
void WebPage::setBridgeScript(const std::string& source) {
  if (impl_->bridgeScript) {
    webkit_user_content_manager_remove_script(impl_->contentManager, impl_->bridgeScript);
    webkit_user_script_unref(impl_->bridgeScript);
    impl_->bridgeScript = nullptr;
  }
  if (source.empty()) return;
  impl_->bridgeScript = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(impl_->contentManager, impl_->bridgeScript);
}

// One exists for each connected name, owned by the signal connection and deleted when that is
// disconnected. The bare page pointer holds because the destructor disconnects these handlers.
struct WebPage::MessageHandler {
  WebPage* page;
  std::string name;
};

// Passes a page's message to the client, with a callback that settles the promise the page is
// waiting on. The client must call it in the end: until then the promise stays pending and the
// references taken here are held.
int WebPage::answerScriptMessage(void*, void* scriptValue, void* scriptReply, void* data) {
  auto* value = static_cast<JSCValue*>(scriptValue);
  auto* reply = static_cast<WebKitScriptMessageReply*>(scriptReply);
  auto* handler = static_cast<MessageHandler*>(data);
  Value body = scriptResultFromJSC(value, nullptr).value;
  // The reply and the script context are borrowed from the signal. The answer may come later, so
  // both are referenced here and released by the first answer.
  webkit_script_message_reply_ref(reply);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  // Shared, because copies of the callback must agree on whether the promise has been settled.
  auto answered = std::make_shared<bool>(false);
  auto answer = [reply, context, answered](const Value& result, const std::string& error) {
    // A page's promise settles once; later answers are dropped.
    if (*answered) return;
    *answered = true;
    // A non-empty error rejects the promise; otherwise the result goes back through JSON, and one
    // that cannot be written as JSON becomes null.
    if (!error.empty()) {
      webkit_script_message_reply_return_error_message(reply, error.c_str());
    } else {
      std::string json = NSJSONSerialization::dataWithJSONObject(result).value_or("null");
      JSCValue* made = jsc_value_new_from_json(context, json.c_str());
      webkit_script_message_reply_return_value(reply, made);
      g_object_unref(made);
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
  handler->page->deliver([name = handler->name, body, answer](WebPageClient* client) {
    // The page is going away: resolve with null so that the promise and the references do not
    // linger.
    if (!client) return answer(Value(), "");
    client->pageScriptMessage(name, body, answer);
  });
  // Tells WebKit that the reply will be given, now or later.
  return TRUE;
}

void WebPage::addMessageHandler(const std::string& name) {
  using Handler = MessageHandler;
  // The name as signal detail makes the handler fire for its own messages only.
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect_data(
      impl_->contentManager, signal.c_str(),
      G_CALLBACK(answerScriptMessage),
      new Handler{this, name}, +[](gpointer data, GClosure*) { delete static_cast<Handler*>(data); },
      GConnectFlags(0));
  // Registered after the signal is connected, so that no message can arrive while nobody listens.
  webkit_user_content_manager_register_script_message_handler_with_reply(impl_->contentManager, name.c_str(), nullptr);
}

// Captures the visible part of the page in device pixels, so setSize()'s scale shows in the
// image's dimensions. On failure the completion gets an empty image reference rather than no call.
void WebPage::takeSnapshot(std::function<void(Ref<CGImage>)> completion) {
  struct Call {
    std::function<void(Ref<CGImage>)> completion;
  };
  auto* call = new Call{std::move(completion)};
  ++awaitedAnswers;
  webkit_web_view_get_snapshot(
      impl_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        --awaitedAnswers;
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        Ref<CGImage> image;
        if (surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
          // Cairo may still hold drawing back; the flush completes it before the pixels are read
          // directly.
          cairo_surface_flush(surface);
          int width = cairo_image_surface_get_width(surface);
          int height = cairo_image_surface_get_height(surface);
          int stride = cairo_image_surface_get_stride(surface);
          const unsigned char* bytes = cairo_image_surface_get_data(surface);
          if (bytes && width > 0 && height > 0 && CGImageSizeIsAllowed(width, height)) {
            std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
            bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
            for (int y = 0; y < height; ++y) {
              // The stride is in bytes and may exceed width * 4, so rows are found through it,
              // while the copy is packed without gaps.
              const auto* row = reinterpret_cast<const uint32_t*>(bytes + static_cast<size_t>(y) * stride);
              // In RGB24 the top byte of a pixel is undefined, so alpha is forced to full:
              // 0x00123456 becomes 0xFF123456. Other pixels are copied as they are.
              for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = opaque ? row[x] | 0xFF000000u : row[x];
            }
            image = CGImage::create(width, height, std::move(pixels), opaque);
          }
        }
        if (surface) cairo_surface_destroy(surface);
        if (error) g_error_free(error);
        if (call->completion) call->completion(image);
      },
      call);
}

// Takes CSS pixels and returns before the scroll has happened; the script counts in
// answersAwaited() until it has run.
void WebPage::setScrollOffset(double x, double y) {
  evaluateJavaScript("window.scrollTo(" + std::to_string(x) + "," + std::to_string(y) + ")", nullptr);
}

// Takes the point in unscaled page units: (10, 20) at scale 2 is sent as (20, 40) in the widget's
// pixels.
void WebPage::click(double x, double y) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(impl_->view));
  // An unrealized view has no window to receive events. Leaving before the count rises keeps
  // afterScheduledTasks() from waiting for a click that was never sent.
  if (!window) return;
  ++impl_->clicksSent;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free() releases the event's window, so the event needs a reference of its own.
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x * impl_->scale;
    event->button.y = y * impl_->scale;
    event->button.button = 1;
    if (pointer) gdk_event_set_device(event, pointer);
    gtk_widget_event(GTK_WIDGET(impl_->view), event);
    gdk_event_free(event);
  }
}
