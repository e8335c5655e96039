#include "platform/web/WebEngine.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/web/WebPage.h"

namespace {

// While pages exist a turn of the main loop waits at most this long, so that
// WebKit's replies reach GLib's sources promptly.
constexpr double kPageIdleWaitSeconds = 0.005;
// One poll runs at most this many GLib dispatches, so a busy page cannot hold
// our own queues back.
constexpr int kDispatchesPerPoll = 64;

void finishSchemeRequest(WebKitURISchemeRequest* request, const WebSchemeReply& reply) {
  GBytes* bytes = g_bytes_new(reply.body.bytes(), reply.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(reply.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, reply.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Pages of other origins (files, the loopback server) load "qor" URLs by XHR.
  if (!reply.allowOrigin.empty()) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", reply.allowOrigin.c_str());
  }
  soup_message_headers_append(headers, "Content-Type", reply.contentType.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The body WebKit holds in memory for the request; "" when there is none or
// it is larger than a "qor" URL takes.
std::string requestBody(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return "";
  std::string body(WebSchemeRequest::kMaximumBodyBytes + 1, '\0');
  gsize read = 0;
  bool whole = g_input_stream_read_all(stream, body.data(), body.size(), &read, nullptr, nullptr) &&
               read <= WebSchemeRequest::kMaximumBodyBytes;
  g_object_unref(stream);
  if (!whole) return "";
  body.resize(read);
  return body;
}

void answerSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  WebPage* page = WebPage::fromView(webkit_uri_scheme_request_get_web_view(request));
  auto answer = [request](WebPageClient* client, const WebSchemeRequest& asked) {
    std::optional<WebSchemeReply> reply;
    if (client) reply = client->pageSchemeRequest(asked);
    if (!reply) reply = WebSchemeReply{404, "text/plain; charset=utf-8", Data(std::string("not found"))};
    finishSchemeRequest(request, *reply);
    g_object_unref(request);
  };
  g_object_ref(request);
  WebSchemeRequest asked;
  asked.url = webkit_uri_scheme_request_get_uri(request);
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) asked.method = method;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) asked.origin = origin;
  }
  asked.body = requestBody(request);
  if (!page) return answer(nullptr, asked);
  page->deliver([answer, asked](WebPageClient* client) { answer(client, asked); });
}

}  // namespace

namespace {

// Set once at start, read as views are made: main thread only.
WebEngine::UserAgentPreparer& userAgentPreparer() {
  static WebEngine::UserAgentPreparer preparer;
  return preparer;
}

// The first page starts WebKit's processes, which takes a while on a loaded machine.
constexpr double kProbeCapSeconds = 15;

std::optional<std::string> probeSystemUserAgent() {
  auto page = WebPage::create(nullptr);
  if (!page) return std::nullopt;
  // The reply may come after the cap, when the probe is gone.
  auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
  page->evaluateJavaScript("navigator.userAgent", [answer](const WebScriptResult& result) {
    *answer = result.error ? std::nullopt : std::optional<std::string>(result.text);
  });
  WebEngine::shared().iterateUntil([answer] { return answer->has_value(); }, kProbeCapSeconds);
  return answer->value_or(std::nullopt);
}

}  // namespace

void WebEngine::setUserAgentPreparer(UserAgentPreparer preparer) { userAgentPreparer() = std::move(preparer); }

void WebEngine::prepareUserAgentForNewView() {
  if (!userAgentPreparer()) return;
  std::string userAgent = userAgentPreparer()(probeSystemUserAgent);
  if (!userAgent.empty()) shared().setUserAgent(std::move(userAgent));
}

WebEngine& WebEngine::shared() {
  static WebEngine* engine = new WebEngine();  // lives as long as GTK does: to the end
  return *engine;
}

WebEngine::WebEngine() {
  // Without a session's runtime directory GLib makes one under HOME's .cache;
  // everything we write stays in the app's container, so it goes there.
  if (!g_getenv("XDG_RUNTIME_DIR")) {
    std::string runtime = NSTemporaryDirectory() + "runtime";
    g_mkdir_with_parents(runtime.c_str(), 0700);
    g_setenv("XDG_RUNTIME_DIR", runtime.c_str(), TRUE);
  }
  hasDisplay_ = gtk_init_check(nullptr, nullptr);
  if (!hasDisplay_) return;
  std::string data = libraryDirectory() + "/WebKit";
  std::string caches = cachesDirectory() + "/WebKit";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", caches.c_str(), nullptr);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, nullptr));
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "qor", answerSchemeRequest, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), "qor");
  context_ = context;
  // Pages take these as they are made; compiled now, before any page waits.
  fileDocumentRules({});
}

namespace {

// How long compiling the rules for file documents may take.
constexpr double kFilterCompileCapSeconds = 15;

// A file URL's prefix as a rule's regular expression: encoded as WebKit
// writes file URLs, then every character the rules' syntax reads escaped.
std::string fileURLPrefixPattern(const std::string& directory) {
  char* uri = g_filename_to_uri(directory.c_str(), nullptr, nullptr);
  if (!uri) return "";
  std::string url(uri);
  g_free(uri);
  if (!url.ends_with("/")) url += "/";
  std::string pattern = "^";
  for (char c : url) {
    if (std::string_view(".*+?^$[](){}|\\/").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

Value contentRule(const std::string& urlFilter, const char* action, bool fromFileDocuments) {
  Value trigger = Value::dictionary({{"url-filter", Value(urlFilter)}, {"url-filter-is-case-sensitive", Value(true)}});
  if (fromFileDocuments) trigger.set("if-top-url", Value::array({Value("^file:")}));
  return Value::dictionary({{"trigger", trigger}, {"action", Value::dictionary({{"type", Value(action)}})}});
}

}  // namespace

void* WebEngine::fileDocumentRules(const std::vector<std::string>& directories) {
  if (!hasDisplay_) return nullptr;
  if (auto found = fileDocumentRules_.find(directories); found != fileDocumentRules_.end()) return found->second;
  // Everything a file's document loads is refused, then the app's own kinds
  // of URL and the given directories are let through again.
  Value rules = Value::array({contentRule(".*", "block", true)});
  for (const char* scheme : {"^qor:", "^data:", "^blob:", "^about:"}) {
    rules.arrayItems().push_back(contentRule(scheme, "ignore-previous-rules", false));
  }
  if (directories.empty()) rules.arrayItems().push_back(contentRule("^file:", "ignore-previous-rules", false));
  for (const auto& directory : directories) {
    std::string pattern = fileURLPrefixPattern(directory);
    if (pattern.empty()) return nullptr;
    rules.arrayItems().push_back(contentRule(pattern, "ignore-previous-rules", false));
  }
  std::string json = NSJSONSerialization::dataWithJSONObject(rules).value_or("[]");

  struct Compile {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
  };
  auto compile = std::make_shared<Compile>();
  std::string storePath = cachesDirectory() + "/WebKit/ContentRules";
  std::string identifier = "qor-file-documents-" + std::to_string(fileDocumentRules_.size());
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(storePath.c_str());
  GBytes* source = g_bytes_new(json.data(), json.size());
  auto* held = new std::shared_ptr<Compile>(compile);
  webkit_user_content_filter_store_save(
      store, identifier.c_str(), source, nullptr,
      +[](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Compile>> call(static_cast<std::shared_ptr<Compile>*>(data));
        GError* error = nullptr;
        (*call)->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
        if (error) {
          g_warning("file document rules refused: %s", error->message);
          g_error_free(error);
        }
        (*call)->done = true;
      },
      held);
  g_bytes_unref(source);
  iterateUntil([compile] { return compile->done; }, kFilterCompileCapSeconds);
  g_object_unref(store);
  if (!compile->filter) return nullptr;
  fileDocumentRules_[directories] = compile->filter;
  return compile->filter;
}

bool WebEngine::iterateUntil(const std::function<bool()>& done, double capSeconds) {
  using Steady = std::chrono::steady_clock;
  auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(capSeconds));
  while (!done() && Steady::now() < deadline) {
    // A short timeout wakes the blocking iteration so the cap is kept.
    guint wake = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (GSource* source = g_main_context_find_source_by_id(nullptr, wake)) g_source_destroy(source);
  }
  return done();
}

void WebEngine::pageCreated() {
  // Pages of the web ask in the app's own languages ("Accept-Language"), the
  // ones its tables are read in, not in whatever the environment says; a
  // page made after the bundle changed asks in the new ones.
  std::vector<std::string> languages;
  for (const std::string& language : NSBundle::mainBundle()->preferredLocalizations())
    if (language != "Base") languages.push_back(language);
  std::vector<const char*> names;
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  if (context_ && names.size() > 1)
    webkit_web_context_set_preferred_languages(WEBKIT_WEB_CONTEXT(context_), names.data());
  if (pages_++ > 0) return;
  pollSource_ = RunLoop::main()->attachPollSource(
      [] {
        for (int i = 0; i < kDispatchesPerPoll && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
      },
      kPageIdleWaitSeconds);
}

void WebEngine::pageDestroyed() {
  if (--pages_ > 0) return;
  RunLoop::main()->detachPollSource(pollSource_);
  pollSource_ = 0;
}
