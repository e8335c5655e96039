/*
 * Fans each usage event out to three receivers and turns a begin/end pair into one timing hit.
 * Set-up runs once, publishing a configured tracker and creating the table of pending hits; the
 * later calls take whichever of the two they need and skip the tracker step when it is absent.
 * Tracking information is first reduced to a dictionary, so the text line, the JSON label and the
 * hit parameters come from the same value. The tracker pointer is guarded by a mutex, while the
 * timing table has no lock of its own.
 */
#include "shell/analytics/LXAnalyticsFacade.h"

#include <cmath>
#include <cstdio>

#include "app/LXEnvProduction.h"
#include "net/stats/HVKMobileStat.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/net/NSJSONSerialization.h"
#include "shell/analytics/LXScreenAnalytics.h"

namespace {

// Lets the callers use dictionaryItems() and description() without testing the type: a null, a
// string or an array becomes an empty dictionary.
Value dictionaryOrEmpty(const Value& trackingInfo) {
  return trackingInfo.isDictionary() ? trackingInfo : Value(Value::Dictionary{});
}

// Milliseconds since 2001-01-01 on the clock in use.
double absoluteMilliseconds() { return Date(Clock::currentTime()).timeIntervalSinceReferenceDate() * 1000; }

void addParameters(WebAnalyticsHitBuilder& builder, const Value& info) {
  for (const auto& [key, value] : info.dictionaryItems()) builder.set(key, value);
}

}  // namespace

LXAnalyticsStatistics LXAnalyticsStatistics::mobileStat() {
  LXAnalyticsStatistics statistics;
  statistics.start = [](const std::string& key, const std::string& name) {
    HVKMobileStat::startWithAppkey(key, name, std::nullopt);
  };
  // The library takes a signed number; IDs up to 2^63 - 1 pass through the cast unchanged.
  statistics.bindUser = [](uint64_t userID) { HVKMobileStat::bindUserUID(static_cast<int64_t>(userID), std::nullopt); };
  statistics.unbindUser = [] { HVKMobileStat::unBindUser(); };
  statistics.event = [](const std::string& name, const Label& label) { HVKMobileStat::event(name, label); };
  statistics.beginEvent = [](const std::string& name, const Label& label) { HVKMobileStat::beginEvent(name, label); };
  statistics.endEvent = [](const std::string& name, const Label& label) { HVKMobileStat::endEvent(name, label); };
  return statistics;
}

LXAnalyticsFacade::LXAnalyticsFacade(LXAnalyticsStatistics statistics) : statistics_(std::move(statistics)) {}

std::string LXAnalyticsFacade::label(const Value& trackingInfo) {
  return NSJSONSerialization::dataWithJSONObject(dictionaryOrEmpty(trackingInfo)).value_or("{}");
}

void LXAnalyticsFacade::crashLog(const std::string& line) {
  // The reporter is looked up for each line; when there is none, the line is dropped.
  if (auto reporter = LXNeighbours::shared<LXCrashReporter>(LXCrashReporter::kClassName)) reporter->log(line);
}

// Returns its own reference, taken under the lock, so the caller can send without holding the
// mutex.
Ref<WebAnalyticsTracker> LXAnalyticsFacade::tracker() const {
  std::lock_guard lock(trackerMutex_);
  return tracker_;
}

void LXAnalyticsFacade::performSetup() {
  // A second call does nothing, and a concurrent one waits until the first has finished.
  std::call_once(setupOnce_, [this] {
    // The key is the API client's id, as the bundle's environment settings give it.
    LXEnvProduction environment(LXEnvProduction::mainBundleSettings(), "");
    statistics_.start(environment.APIClientID(), kStatisticsAppName);
    auto tracker = WebAnalyticsClient::sharedInstance()->trackerWithTrackingID(kTrackingID);
    tracker->setAllowIDFACollection(false);
    tracker->set("&aiid", Value());
    {
      // Published after it is configured, so a thread logging meanwhile finds either no tracker or
      // a complete one.
      std::lock_guard lock(trackerMutex_);
      tracker_ = tracker;
    }
    timings_.emplace();
  });
}

void LXAnalyticsFacade::bindUserID(uint64_t userID) {
  auto tracker = this->tracker();
  // User ID 0 stands for nobody signed in; LXAppDelegate passes it when the context has no user.
  if (userID == 0) {
    statistics_.unbindUser();
    if (tracker) tracker->set("&uid", Value());
    return;
  }
  statistics_.bindUser(userID);
  if (tracker) tracker->set("&uid", std::to_string(userID));
}

void LXAnalyticsFacade::logWithoutInfo(const std::string& eventName) {
  crashLog("--- event --- " + eventName);
  statistics_.event(eventName, std::nullopt);
  if (auto tracker = this->tracker()) tracker->send(WebAnalyticsHitBuilder::createEvent(kCategory, eventName)->build());
}

void LXAnalyticsFacade::log(const std::string& eventName, const Value& trackingInfo) {
  Value info = dictionaryOrEmpty(trackingInfo);
  crashLog("--- event --- " + eventName + ": " + info.description());
  statistics_.event(eventName, label(info));
  if (auto tracker = this->tracker()) {
    auto builder = WebAnalyticsHitBuilder::createEvent(kCategory, eventName);
    addParameters(*builder, info);
    tracker->send(builder->build());
  }
}

void LXAnalyticsFacade::beginEvent(const std::string& eventName, const Value& trackingInfo) {
  Value info = dictionaryOrEmpty(trackingInfo);
  crashLog("--- begin event --- " + eventName + ": " + info.description());
  statistics_.beginEvent(eventName, label(info));
  if (!timings_) return;
  // Until the end arrives, the hit's time field holds the start in absolute milliseconds, not a
  // duration; endEvent reads it back as "&utt". A second begin under the same name replaces the
  // pending hit, and the earlier start is lost.
  auto builder = WebAnalyticsHitBuilder::createTiming(kCategory, absoluteMilliseconds(), eventName);
  addParameters(*builder, info);
  (*timings_)[eventName] = builder;
}

void LXAnalyticsFacade::endEvent(const std::string& eventName, const Value& trackingInfo) {
  Value info = dictionaryOrEmpty(trackingInfo);
  crashLog("--- end event --- " + eventName + ": " + info.description());
  statistics_.endEvent(eventName, label(info));
  if (!timings_) return;
  auto pending = timings_->find(eventName);
  // An end without a begin has reached the crash log and the statistics library by now, but makes
  // no timing hit.
  if (pending == timings_->end()) return;
  // Takes a reference before the erase, which destroys the one in the table. With the entry gone,
  // a repeated end sends no second hit.
  Ref<WebAnalyticsHitBuilder> builder = pending->second;
  timings_->erase(pending);
  const Value start = builder->get("&utt");
  double startMilliseconds = start.asDouble();
  // The clock keeps seconds since 1970 in a double, good to about a tenth of a
  // microsecond at today's dates: whole microseconds keep that noise out of the text.
  double elapsed = std::round((absoluteMilliseconds() - startMilliseconds) * 1000) / 1000;
  // A start at 1000 ms and an end at 3500.25 ms give 2500.25, written as "2500.250000".
  char text[64];
  std::snprintf(text, sizeof text, "%f", elapsed);
  builder->set("&utt", std::string(text));
  // Added to the builder that already has the begin's parameters, so one hit carries both sets.
  addParameters(*builder, info);
  if (auto tracker = this->tracker()) tracker->send(builder->build());
}

void LXAnalyticsFacadeInstall() {
  LXNeighbours::registerClass(LXAnalytics::kClassName, [] { return std::make_shared<LXAnalyticsFacade>(); });
  LXAutomatedEventTrackingInstall();
}
