/*
 * Builds analytics hits as dictionaries of parameters and keeps them in memory, one list per
 * tracker. A builder collects the fields of one hit, a tracker merges them over its own standing
 * parameters and appends the result, and the shared client hands out one tracker per tracking ID.
 * Nothing here goes over the network: sending a hit means recording it until the list is cleared.
 * Trackers and the client guard their state with a mutex; builders take no lock.
 */
#include "platform/net/WebAnalytics.h"

Ref<WebAnalyticsHitBuilder> WebAnalyticsHitBuilder::createEvent(const std::string& category, const std::string& action,
                                                                const std::optional<std::string>& label,
                                                                const std::optional<double>& value) {
  auto builder = std::make_shared<WebAnalyticsHitBuilder>();
  builder->set("&t", "event");
  builder->set("&ec", category);
  builder->set("&ea", action);
  // An absent label or value leaves its key out of the hit altogether.
  if (label) builder->set("&el", *label);
  if (value) builder->set("&ev", *value);
  return builder;
}

Ref<WebAnalyticsHitBuilder> WebAnalyticsHitBuilder::createTiming(const std::string& category,
                                                                 double intervalMilliseconds, const std::string& name,
                                                                 const std::optional<std::string>& label) {
  auto builder = std::make_shared<WebAnalyticsHitBuilder>();
  builder->set("&t", "timing");
  builder->set("&utc", category);
  builder->set("&utt", intervalMilliseconds);
  builder->set("&utv", name);
  if (label) builder->set("&utl", *label);
  return builder;
}

void WebAnalyticsHitBuilder::set(const std::string& parameter, const Value& value) {
  // Null removes the parameter, so it is not stored as a null entry.
  if (value.isNull())
    parameters_.dictionaryItems().erase(parameter);
  else
    parameters_.set(parameter, value);
}

Value WebAnalyticsHitBuilder::get(const std::string& parameter) const { return parameters_[parameter]; }

void WebAnalyticsTracker::set(const std::string& parameter, const Value& value) {
  std::lock_guard lock(mutex_);
  if (value.isNull())
    parameters_.dictionaryItems().erase(parameter);
  else
    parameters_.set(parameter, value);
}

Value WebAnalyticsTracker::get(const std::string& parameter) const {
  std::lock_guard lock(mutex_);
  return parameters_[parameter];
}

bool WebAnalyticsTracker::allowIDFACollection() const {
  std::lock_guard lock(mutex_);
  return allowIDFACollection_;
}

void WebAnalyticsTracker::setAllowIDFACollection(bool allow) {
  std::lock_guard lock(mutex_);
  allowIDFACollection_ = allow;
}

// The hit's entries override the tracker's: with "&ec" set to "a" on the tracker and "b" in the
// hit, "b" is recorded. A hit that is no dictionary records the tracker's parameters alone.
void WebAnalyticsTracker::send(const Value& hit) {
  std::lock_guard lock(mutex_);
  Value sent = parameters_;
  if (const auto* entries = hit.dictionaryIf())
    for (const auto& [key, value] : *entries) sent.set(key, value);
  // Set last, so neither the parameters nor the hit can replace the tracker's own ID.
  sent.set("&tid", trackingID_);
  hits_.push_back(std::move(sent));
}

std::vector<Value> WebAnalyticsTracker::sentHits() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, which later sends and clears do not affect.
  return hits_;
}

void WebAnalyticsTracker::clearSentHits() {
  std::lock_guard lock(mutex_);
  hits_.clear();
}

Ref<WebAnalyticsClient> WebAnalyticsClient::sharedInstance() {
  // Never deleted, so the client stays usable while other static objects are being destroyed at
  // exit.
  static const auto* shared = new Ref<WebAnalyticsClient>(std::make_shared<WebAnalyticsClient>());
  return *shared;
}

bool WebAnalyticsClient::trackUncaughtExceptions() const {
  std::lock_guard lock(mutex_);
  return trackUncaughtExceptions_;
}

void WebAnalyticsClient::setTrackUncaughtExceptions(bool track) {
  std::lock_guard lock(mutex_);
  trackUncaughtExceptions_ = track;
}

Ref<WebAnalyticsTracker> WebAnalyticsClient::trackerWithTrackingID(const std::string& trackingID) {
  std::lock_guard lock(mutex_);
  // Lookup and creation share one lock, so concurrent callers with the same ID get the same
  // tracker.
  auto& tracker = trackers_[trackingID];
  if (!tracker) tracker = std::make_shared<WebAnalyticsTracker>(trackingID);
  return tracker;
}

void WebAnalyticsClient::reset() {
  std::lock_guard lock(mutex_);
  trackUncaughtExceptions_ = true;
  // Trackers that callers still hold live on with their hits, but the next lookup of the same ID
  // makes a new one.
  trackers_.clear();
}
