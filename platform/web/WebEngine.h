#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The one web engine of the process: GTK started with gtk_init_check on the main
// thread (never gtk_main), WebKit's context with its data under APP_HOME and the
// "qor" scheme. While web pages exist, each turn of the main run loop iterates
// GLib's default context without blocking. Main thread only.
class WebEngine {
 public:
  static WebEngine& shared();

  // Asked as each web view is made, with a way to read WebKit's own user agent
  // from a probe page (nullopt without a display); answers the User-Agent of
  // pages made from then on ("" keeps WebKit's). The app's layer sets it at
  // start; it does not start the engine.
  using UserAgentPreparer =
      std::function<std::string(const std::function<std::optional<std::string>()>& evaluateSystemUserAgent)>;
  static void setUserAgentPreparer(UserAgentPreparer preparer);
  // Runs the preparer, if any, for a web view being made.
  static void prepareUserAgentForNewView();

  // Whether GTK found a display. Without one, pages are never made and loads
  // fail with "no display".
  bool hasDisplay() const { return hasDisplay_; }
  // The User-Agent of every page made from now on ("" keeps WebKit's own);
  // brackets, which HTTP allows only in comments, are sent as parentheses.
  const std::string& userAgent() const { return userAgent_; }
  void setUserAgent(std::string userAgent) { userAgent_ = std::move(userAgent); }

  // Iterates GLib (only GLib: our own queues and timers wait) until `done`
  // holds or `capSeconds` of real time passed; returns `done()`. For the calls
  // that must answer synchronously.
  bool iterateUntil(const std::function<bool()>& done, double capSeconds);

  // The rules (a WebKitUserContentFilter*) under which a document from a
  // file (the app's templates) loads nothing but files under `directories`
  // and the app's own "qor", data and blob URLs: no other file, no other
  // host, in frames neither. With no directory, every file but still no
  // other host. Compiled once per list and kept; nullptr when WebKit could
  // not compile them.
  void* fileDocumentRules(const std::vector<std::string>& directories);

  // The WebKit context (a WebKitWebContext*), for pages.
  void* context() const { return context_; }
  // Pages register so that GLib is pumped only while one exists.
  void pageCreated();
  void pageDestroyed();

 private:
  WebEngine();
  bool hasDisplay_ = false;
  void* context_ = nullptr;
  std::string userAgent_;
  int pages_ = 0;
  std::map<std::vector<std::string>, void*> fileDocumentRules_;
  uint64_t pollSource_ = 0;
};

// The error domain and code of a load that could not start for want of a display.
inline constexpr const char* WebEngineErrorDomain = "WebEngineErrorDomain";
inline constexpr int WebEngineErrorNoDisplay = 1;
