#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "app/LXNeighbours.h"
#include "platform/net/WebAnalytics.h"

// The statistics library as the facade calls it; the default goes to
// HVKMobileStat. Tests put a recorder in its place.
struct LXAnalyticsStatistics {
  using Label = std::optional<std::string>;
  std::function<void(const std::string& appKey, const std::string& appName)> start;
  std::function<void(uint64_t userID)> bindUser;
  std::function<void()> unbindUser;
  std::function<void(const std::string& name, const Label& label)> event;
  std::function<void(const std::string& name, const Label& label)> beginEvent;
  std::function<void(const std::string& name, const Label& label)> endEvent;

  static LXAnalyticsStatistics mobileStat();
};

// The one door for usage events, registered as "LXAnalytics": each event goes,
// in this order, to a line of the crash reporter's log, to the statistics
// library and to the web-analytics tracker. Timed events keep their start in a
// pending timing hit until their end. Before `setup` ran there are no tracker
// and no timing table, so events reach the crash log (and the statistics
// library, which refuses them) only. Plain events come from any thread; set-up,
// user binding and timed events from the main thread.
class LXAnalyticsFacade : public LXAnalytics {
 public:
  static constexpr const char* kTrackingID = "UA-58211306-1";
  static constexpr const char* kStatisticsAppName = "qor";
  static constexpr const char* kCategory = "default";

  explicit LXAnalyticsFacade(LXAnalyticsStatistics statistics = LXAnalyticsStatistics::mobileStat());

  void performSetup() override;
  void bindUserID(uint64_t userID) override;
  void logWithoutInfo(const std::string& eventName) override;
  void log(const std::string& eventName, const Value& trackingInfo) override;
  void beginEvent(const std::string& eventName, const Value& trackingInfo) override;
  void endEvent(const std::string& eventName, const Value& trackingInfo) override;

  // The tracker once set up, else nullptr.
  Ref<WebAnalyticsTracker> tracker() const;

  // The statistics label of tracking information: compact JSON of the
  // dictionary ("{}" for none).
  static std::string label(const Value& trackingInfo);

 private:
  static void crashLog(const std::string& line);

  LXAnalyticsStatistics statistics_;
  std::once_flag setupOnce_;
  mutable std::mutex trackerMutex_;
  Ref<WebAnalyticsTracker> tracker_;
  // Pending timing hits by event name; main thread. Absent before set-up.
  std::optional<std::map<std::string, Ref<WebAnalyticsHitBuilder>, std::less<>>> timings_;
};

// Registers the facade as "LXAnalytics" and starts logging a "visit" for each
// of the app's own screens that is presented or pushed.
void LXAnalyticsFacadeInstall();
