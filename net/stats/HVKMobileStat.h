#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/stats/HVKMobileStatEventStorage.h"
#include "net/stats/HvkReachability.h"
#include "net/stats/KorvelConnection.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/CLLocation.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSOperationQueue.h"

// Where statistics go and what the command-line front end starts with.
struct HVKStatSettings {
  // The collector's base URL: https, no path, no trailing slash. Empty when
  // none is configured (the process starts with QOR_STATS_URL): events then
  // stay in their files and nothing is sent.
  std::string collectorURL;
  std::string appKey;
  std::string appName;

  static HVKStatSettings current();
  static bool hasCollector() { return !current().collectorURL.empty(); }
  static void setCurrent(const HVKStatSettings& settings);
};

// The collector's last answer, kept in the user defaults.
class HVKStatConfig {
 public:
  static HVKStatConfig& localConfig();
  // Reads the stored answer again (tests that change the app home).
  void reload();

  bool serviceAvailable() const { return serviceAvailable_.load(); }
  void setServiceAvailable(bool available) { serviceAvailable_ = available; }
  int64_t intervalSeconds() const { return intervalSeconds_.load(); }
  void setIntervalSeconds(int64_t seconds) { intervalSeconds_ = seconds; }
  void synchronize();

 private:
  HVKStatConfig() { reload(); }
  std::atomic<bool> serviceAvailable_{true};
  std::atomic<int64_t> intervalSeconds_{0};
};

// The usage-statistics library's one object: start, lifecycle, events and
// uploads. Meant for the main thread; uploads run on its network queue.
class HVKMobileStatImp : public NSObject {
 public:
  static Ref<HVKMobileStatImp> sharedInstance();
  // Ends the shared instance (its timer, observers and queues) so that the next
  // use makes a new one (tests).
  static void resetSharedInstanceForTesting();

  HVKMobileStatImp();
  ~HVKMobileStatImp() override;

  // `askCollector` false starts without the availability check (recording
  // only, as the command line does).
  void startWithAppkey(const std::optional<std::string>& key, const std::optional<std::string>& name,
                       std::optional<int64_t> userUID, const std::string& channel, bool askCollector = true);
  // Availability checks that ended, answered or failed (main thread).
  uint64_t finishedChecks() const { return finishedChecks_; }
  bool started() const { return started_.load(); }
  std::optional<std::string> apikey() const;
  std::optional<std::string> appname() const;
  std::string channel() const;
  std::optional<int64_t> userUID() const;
  std::optional<std::string> md5Token() const;
  void bindUserUID(int64_t userUID, const std::optional<std::string>& token);
  void unBindUser();
  void setLocation(Ref<CLLocation> location);
  std::optional<double> lastUploadTime() const { return lastUploadTime_; }
  const Ref<NSOperationQueue>& networkQueue() const { return networkQueue_; }
  const Ref<NSTimer>& timer() const { return timer_; }
  const Ref<HvkReachability>& internetReachability() const { return internetReachability_; }
  const Ref<HvkReachability>& wifiReachability() const { return wifiReachability_; }
  uint32_t statusByWifiAndInternetReachability() const;

  // Lifecycle (the notifications call them).
  void appDidFinishLaunching(const Ref<NSNotification>& notification);
  void appWillEnterForeground(const Ref<NSNotification>& notification);
  void appDidEnterBackground(const Ref<NSNotification>& notification);
  void appWillTerminated(const Ref<NSNotification>& notification);
  void reachabilityChanged(const Ref<NSNotification>& notification);
  static std::string labelForLaunchNotification(const Ref<NSNotification>& notification);

  void setupUploaderTimer();
  void saveServiceAvailable(bool available, int64_t intervalSeconds);

  // Events.
  void event(const std::string& name, const std::optional<std::string>& label, int64_t count, bool isSync = false);
  void beginEvent(const std::string& name, const std::optional<std::string>& label);
  void endEvent(const std::string& name, const std::optional<std::string>& label);
  std::shared_ptr<HVKStatEvent> _createEvent() const;
  void clearOldNormalEventsIfNeeded();

  // Uploads.
  void uploadAllEvents() { uploadAllNormalEvents(); }
  void uploadAllNormalEvents();
  void uploadAllEventsIfNeeded();
  std::optional<Value> events2Dictionary(const Value::Array& events) const;
  std::optional<Value> event2Dictionary(HVKStatEvent& event) const;
  using Block = std::function<void()>;
  void sendEventsInFile(const std::string& path, const Ref<NSOperationQueue>& queue, Block succeed, Block failure);
  void sendEventsInFile(const std::string& path, Block succeed, Block failure);
  Value requestParams() const;
  // The multipart body; returns the boundary.
  static std::string writePostBodyToRequest(NSURLRequest& request, const Value& bodyParams,
                                            const std::optional<Data>& gzipData,
                                            const std::string& dataParamName = "ziplogs",
                                            const std::string& filename = "ziplog.txt.gz");
  std::string generateRequestUrl() const;
  void sendEventRequest(const std::shared_ptr<HVKStatEvent>& event, const Ref<NSOperationQueue>& queue);
  void syncSendEventRequest(const std::shared_ptr<HVKStatEvent>& event);

  // The availability check.
  void sendRequestServiceAvailable();
  void handleCheck2Response(const Ref<KorvelConnection>& connection);
  bool isServiceAvailable() const { return HVKStatConfig::localConfig().serviceAvailable(); }

 private:
  void initNotifications();
  void initReachability();
  bool internetReachable() const;
  std::string appNameOrDisplayName() const;
  void logEvent(const std::shared_ptr<HVKStatEvent>& event, bool syncWrite);
  void recordEvent(const std::string& name, const std::optional<std::string>& label,
                   const std::optional<std::string>& action, int64_t count, bool isSync);

  std::atomic<bool> started_{false};
  mutable std::mutex mutex_;  // the values below, read on the network queue too
  std::optional<std::string> apikey_;
  std::optional<std::string> appname_;
  std::string channel_;
  std::optional<int64_t> userUID_;
  std::optional<std::string> md5Token_;
  Ref<CLLocation> currentLocation_;

  std::optional<double> lastUploadTime_;  // main thread
  uint64_t finishedChecks_ = 0;           // main thread
  Ref<NSOperationQueue> networkQueue_;
  Ref<NSTimer> timer_;  // main thread
  Ref<HvkReachability> internetReachability_;
  Ref<HvkReachability> wifiReachability_;
};

// The public face of the library; every call catches what goes wrong inside.
struct HVKMobileStat {
  // The channel comes from the main bundle's "HVKPublishChannel" ("AppStore"
  // without a non-empty string there).
  static void startWithAppkey(const std::optional<std::string>& key, const std::optional<std::string>& name,
                              std::optional<int64_t> userUID);
  static void startWithAppkey(const std::optional<std::string>& key, const std::optional<std::string>& name,
                              std::optional<int64_t> userUID, const std::string& channel);
  static std::string publishChannel();
  static void bindUserUID(int64_t userUID, const std::optional<std::string>& token);
  static void unBindUser();
  static void setLocation(Ref<CLLocation> location);
  static void event(const std::string& name, const std::optional<std::string>& label = std::nullopt,
                    int64_t count = 1);
  static void beginEvent(const std::string& name, const std::optional<std::string>& label = std::nullopt);
  static void endEvent(const std::string& name, const std::optional<std::string>& label = std::nullopt);
};
