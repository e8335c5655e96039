#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"

class WebPageView;

// Where the package lives and whom it asks.
struct LXWebTemplatesConfiguration {
  // The templates root (Application Support/CFBundleName/"web-templates").
  std::string rootPath;
  // The built-in package, "LXWebTemplates.bundle".
  std::string bundlePath;
  // The app's "CFBundleShortVersionString".
  std::string appVersion;
  // POST target of the update check: "/yelt_bundle" of the publisher's web host.
  Ref<NSURL> checkURL;
  // Package addresses may be http only when the server itself was set to http.
  bool allowsHTTPPackages = false;
  // Sent with the check and the download (the common headers).
  NSHTTPHeaderFields headers;
  // The session of both requests (tests trust their own authority).
  Ref<NSURLSessionConfiguration> sessionConfiguration;
};

// The versioned package of HTML templates: "0" built in, newer ones from the
// server, the one in use named by the link "default" in the root. Checks run
// at most hourly. One serial queue owns the check in flight, `version` and
// `lastCheckTime`; lookups only build paths and may come from any thread.
class LXWebTemplatesManager : public NSObject {
 public:
  // Refusals of a downloaded package.
  static constexpr uint64_t kMaximumDownloadBytes = uint64_t{32} << 20;
  static constexpr uint64_t kMaximumUnpackedBytes = uint64_t{128} << 20;
  static constexpr size_t kMaximumEntries = 4096;
  static constexpr double kCheckInterval = 3600;

  // The app's manager, made once with the app's configuration; sets itself up
  // and sends the first check.
  static Ref<LXWebTemplatesManager> sharedManager();
  // The launch call: makes the shared manager on a background queue.
  static void load();
  // The app's configuration (the main bundle, APP_HOME, the server environment).
  static LXWebTemplatesConfiguration defaultConfiguration();

  // A manager set up over the configuration (validated, loaded or
  // bootstrapped) that has sent no check yet; it checks whenever the shared
  // application becomes active. Where the storage refuses the set-up (a full
  // or read-only disk), the built-in files serve as version "0" and each
  // check first tries the set-up again.
  static Ref<LXWebTemplatesManager> create(LXWebTemplatesConfiguration configuration);
  ~LXWebTemplatesManager() override;

  // What a manager set up over the configuration would take as the version
  // in use and the last check, read without writing anything: a root that was
  // never set up (or would start over) reads as "0", never checked.
  struct StoredState {
    std::string version;
    Date lastCheckTime;
  };
  static StoredState storedState(const LXWebTemplatesConfiguration& configuration);

  // root/"default"/name[.type], unchecked; the built-in bundle's own file
  // while the root could not be set up.
  std::string pathForResource(const std::string& name, const std::string& type) const;
  Ref<NSURL> URLForResource(const std::string& name, const std::string& extension) const;
  // A file URL of an absolute path, every byte but [A-Za-z0-9/._~-] escaped.
  static Ref<NSURL> fileURLForPath(const std::string& path);
  // The script that turns a template page dark (the root element's class
  // "dark", which the package's style sheets follow) or back to light.
  static std::string themeScript(bool dark);

  // Confines a web view's file documents to the root and the built-in
  // bundle: a template reads no other file and asks no host. Its pages also
  // get the package's texts in the app's language. Main thread, before a
  // template loads.
  void confineTemplatePages(WebPageView& webView) const;

  std::string version() const;
  Date lastCheckTime() const;
  const std::string& rootPath() const { return configuration_.rootPath; }
  const std::string& bundlePath() const { return configuration_.bundlePath; }

  // Starts a check cycle unless one is in flight or the last was under an hour
  // ago. `finished` (on the manager's queue) gets what the cycle did:
  // "installed VERSION", "up to date", "throttled, N s left", "busy", or a
  // sentence of what failed; a write the storage refused ends the cycle with
  // its cause ("the disk is full", "the storage cannot be written") and
  // leaves the version in use as it was.
  void checkForUpdates(std::function<void(const std::string& outcome)> finished = nullptr);
  // The app became active: check again, from a background queue.
  void applicationDidBecomeActive();

  // Whether a version string may name a directory of the root: a plain name
  // starting with a letter or digit that none of the root's own entries
  // ("default", "metadata.plist" and its temporaries, staging, in any case) can take.
  static bool isAcceptableVersion(const std::string& version);
  // Installs a version from a zip (or, with "", the built-in files alone) into
  // the root and points "default" at it. Every template of the built-in bundle
  // must then be a readable file, and every page the zip brings HTML whose
  // named files are there; a zip's version must be above the one in use. A
  // refused package, or one the storage could not take (`refusal` then says
  // why: "the disk is full", ...), leaves nothing behind and the version in
  // use whole. On the manager's queue only.
  bool installPackage(const std::string& zipPath, const std::string& version, std::string* refusal = nullptr);
  // Whether a package of `version` would replace the one in use: only one above it does.
  bool isAboveVersionInUse(const std::string& version) const;

  // The manager's queue (tests wait on it).
  const Ref<DispatchQueue>& queue() const { return queue_; }

  explicit LXWebTemplatesManager(LXWebTemplatesConfiguration configuration);

 private:
  Ref<LXWebTemplatesManager> self() { return std::static_pointer_cast<LXWebTemplatesManager>(shared_from_this()); }
  void setUp();
  // The root could not be set up for `fault`: lookups go to the bundle.
  void serveBuiltInPackage(const std::string& fault);
  std::string setUpFault() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return setUpFault_;
  }
  // installPackage, with a refusal of the package apart from a `fault` of the storage.
  bool install(const std::string& zipPath, const std::string& version, std::string& refusal, std::string& fault);
  // Points "default" back at `previous` and removes `version`.
  void withdrawVersion(const std::string& version, const std::string& previous);
  void validateDefaultVersionOrEvictEverything();
  void loadMetadataOrBootstrap();
  void checkLocked(std::function<void(const std::string&)> finished);
  void handleCheckReply(const Data& body, const Ref<NSURLResponse>& response, const Ref<NSError>& error,
                        std::function<void(const std::string&)> finished);
  // `sha256` is empty when the reply named no digest.
  void downloadPackage(const Ref<NSURL>& url, const std::string& version, const std::string& sha256,
                       std::function<void(const std::string&)> finished);
  // Writes the check (and a new version in use) to the metadata; "" or why the storage refused it.
  std::string recordCheck(const std::string* version);
  // Holds the hour's throttle for this process alone, the check unrecorded.
  void throttleThisProcess();
  std::string metadataPath() const;

  LXWebTemplatesConfiguration configuration_;
  Ref<DispatchQueue> queue_;
  Ref<NSURLSession> session_;
  // Owned by queue_; version_ and lastCheckTime_ are also read elsewhere, under the lock.
  bool checkInFlight_ = false;
  mutable std::mutex stateMutex_;
  std::string version_;
  Date lastCheckTime_{0};
  // Why the set-up could not be completed ("" once it was).
  std::string setUpFault_;
  // Read by lookups from any thread.
  std::atomic<bool> servesBundle_{false};
};
