#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// The web-analytics client, a recording stand-in: hits are dictionaries of
// parameters ("&t" the hit type, "&ec"/"&ea"/"&el"/"&ev" of events,
// "&utc"/"&utv"/"&utt"/"&utl" of timings, and any the caller sets), and each
// tracker keeps the hits sent through it, with its own parameters ("&uid")
// merged in. Trackers take hits from any thread.

// Assembles one hit; not shared between threads.
class WebAnalyticsHitBuilder : public NSObject {
 public:
  // An event hit; absent label and value are left out.
  static Ref<WebAnalyticsHitBuilder> createEvent(const std::string& category, const std::string& action,
                                                 const std::optional<std::string>& label = std::nullopt,
                                                 const std::optional<double>& value = std::nullopt);
  // A timing hit whose "&utt" holds `intervalMilliseconds` as a number.
  static Ref<WebAnalyticsHitBuilder> createTiming(const std::string& category, double intervalMilliseconds,
                                                  const std::string& name,
                                                  const std::optional<std::string>& label = std::nullopt);

  // Sets a parameter; a null value removes it.
  void set(const std::string& parameter, const Value& value);
  // The parameter's value, null when unset.
  Value get(const std::string& parameter) const;
  // The hit's parameters.
  Value build() const { return parameters_; }

 private:
  Value parameters_ = Value::Dictionary{};
};

class WebAnalyticsTracker : public NSObject {
 public:
  explicit WebAnalyticsTracker(std::string trackingID) : trackingID_(std::move(trackingID)) {}

  const std::string& trackingID() const { return trackingID_; }
  // Parameters sent with every later hit; a null value clears one.
  void set(const std::string& parameter, const Value& value);
  Value get(const std::string& parameter) const;
  bool allowIDFACollection() const;
  void setAllowIDFACollection(bool allow);
  // Records the hit with the tracker's parameters under its own.
  void send(const Value& hit);
  std::vector<Value> sentHits() const;
  void clearSentHits();

 private:
  const std::string trackingID_;
  mutable std::mutex mutex_;
  Value parameters_ = Value::Dictionary{};
  bool allowIDFACollection_ = true;
  std::vector<Value> hits_;
};

class WebAnalyticsClient : public NSObject {
 public:
  static Ref<WebAnalyticsClient> sharedInstance();

  bool trackUncaughtExceptions() const;
  void setTrackUncaughtExceptions(bool track);
  // The one tracker of the id, made on first use.
  Ref<WebAnalyticsTracker> trackerWithTrackingID(const std::string& trackingID);
  // Forgets every tracker and setting (tests).
  void reset();

 private:
  mutable std::mutex mutex_;
  bool trackUncaughtExceptions_ = true;
  std::map<std::string, Ref<WebAnalyticsTracker>, std::less<>> trackers_;
};
