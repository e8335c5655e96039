/*
 * Records usage events to files on disk and posts those files to a collector, with HVKMobileStat
 * as a static front that forwards to one shared HVKMobileStatImp. A start has to come first: it
 * stores the key and name, sets the started flag and asks the collector whether it takes events
 * and how often. Events pass through recordEvent into the event storage; lifecycle notifications,
 * a network change or the timer then start an upload, which turns a file into a multipart POST on
 * a queue that runs one operation at a time. A posted file is deleted, while a failed post leaves
 * it for a later upload. The user and app values sit behind a mutex because the network queue
 * reads them too; the upload time belongs to the main thread, so completion blocks are sent there.
 */
#include "net/stats/HVKMobileStat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "net/shared/HVKDataAdditions.h"
#include "net/shared/HVKDigest.h"
#include "net/shared/HVKSharedUDID.h"
#include "net/stats/HVKAppInfo.h"
#include "net/stats/HVKDeviceInfo.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

constexpr const char* kServiceAvailableKey = "com.halvik.mobileStat.isServiceAvailable";
constexpr const char* kUploadIntervalKey = "com.halvik.mobileStat.upload_interval";
constexpr const char* kFirstLaunchKey = "com.halvik.stat.first_launch";
constexpr const char* kUploadTimeKey = "com.halvik.stat.normal_events_upload_time";
// A format string, not finished text: the caller has to pass a function name and a line number, in
// that order.
constexpr const char* kShouldStartFirst = "[ERROR] %s(%d): !!!!!!!!!!! Error: Should start HVKMobileStat first !!!!!!!!";

std::mutex settingsMutex;
// An unset variable and an empty one are treated alike, and both leave collectorURL at its
// default. The environment is read once, while static objects are initialised, so a later change
// to the variable has no effect; setCurrent is the way to change the settings afterwards.
HVKStatSettings initialSettings() {
  HVKStatSettings settings;
  if (const char* url = std::getenv("QOR_STATS_URL"); url && *url) settings.collectorURL = url;
  return settings;
}

HVKStatSettings settingsValue = initialSettings();

std::mutex sharedImpMutex;
Ref<HVKMobileStatImp> sharedImp;

// Used for the completion blocks of a file upload, which touch state that belongs to the main
// thread. The block runs later, after the caller has moved on, so it must not capture references
// to locals.
void onMain(std::function<void()> block) { DispatchQueue::main()->async(std::move(block)); }

// Runs a public entry point, logging whatever it throws.
template <class Body>
void guarded(const char* function, int line, Body body) {
  // The body runs before this returns, which is why callers can capture their arguments by
  // reference. The second handler takes thrown values that don't derive from std::exception.
  try {
    body();
  } catch (const std::exception& error) {
    NSLog("[ERROR] %s(%d): ex: %s", function, line, error.what());
  } catch (...) {
    NSLog("[ERROR] %s(%d): ex: %s", function, line, "unknown exception");
  }
}

}  // namespace

// --- settings and configuration ----------------------------------------------------

HVKStatSettings HVKStatSettings::current() {
  // Returns a copy, so the caller reads it without the lock and a later setCurrent doesn't alter
  // it.
  std::lock_guard<std::mutex> lock(settingsMutex);
  return settingsValue;
}

void HVKStatSettings::setCurrent(const HVKStatSettings& settings) {
  // Replaces the whole struct. To change one field, take current(), edit the copy and pass it
  // back, or the other fields fall back to their defaults.
  std::lock_guard<std::mutex> lock(settingsMutex);
  settingsValue = settings;
}

HVKStatConfig& HVKStatConfig::localConfig() {
  // Allocated once and not deleted, so it stays usable while other static objects are destroyed at
  // exit. The constructor calls reload(), so the first use already sees the stored values.
  static HVKStatConfig* config = new HVKStatConfig();
  return *config;
}

void HVKStatConfig::reload() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // boolForKey gives false for a missing key, which would read as a service that is switched off.
  // The null check keeps a fresh install on true until the collector has answered.
  serviceAvailable_ = defaults->objectForKey(kServiceAvailableKey).isNull() ? true : defaults->boolForKey(kServiceAvailableKey);
  intervalSeconds_ = defaults->objectForKey(kUploadIntervalKey).isNull() ? 0 : defaults->integerForKey(kUploadIntervalKey);
}

void HVKStatConfig::synchronize() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setBool(serviceAvailable(), kServiceAvailableKey);
  defaults->setInteger(intervalSeconds(), kUploadIntervalKey);
  defaults->synchronize();
}

// --- the shared instance -----------------------------------------------------------

Ref<HVKMobileStatImp> HVKMobileStatImp::sharedInstance() {
  // The constructor runs under this lock, and std::mutex is not recursive: code reached from the
  // constructor must not call sharedInstance() on the same thread, or it deadlocks.
  std::lock_guard<std::mutex> lock(sharedImpMutex);
  if (!sharedImp) sharedImp = std::make_shared<HVKMobileStatImp>();
  return sharedImp;
}

void HVKMobileStatImp::resetSharedInstanceForTesting() {
  // The instance is moved out under the lock, which leaves sharedImp null for the next use. The
  // wait happens after the lock is released, so an operation still on the queue can call
  // sharedInstance() without blocking on it.
  Ref<HVKMobileStatImp> imp;
  {
    std::lock_guard<std::mutex> lock(sharedImpMutex);
    imp = std::move(sharedImp);
  }
  if (!imp) return;
  imp->networkQueue_->waitUntilAllOperationsAreFinished();
  if (imp->timer_) imp->timer_->invalidate();
  NSNotificationCenter::defaultCenter()->removeObserver(imp.get());
}

HVKMobileStatImp::HVKMobileStatImp() : networkQueue_(NSOperationQueue::create()) {
  // One operation at a time, so operations for log files run one after another instead of side by
  // side.
  networkQueue_->setMaxConcurrentOperationCount(1);
  initNotifications();
  initReachability();
}

HVKMobileStatImp::~HVKMobileStatImp() {
  // The observer blocks capture a raw `this`, so they have to be gone before the object is.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  if (timer_) timer_->invalidate();
}

void HVKMobileStatImp::initNotifications() {
  auto center = NSNotificationCenter::defaultCenter();
  // These blocks don't keep the object alive. Each registration uses `this` as the observer, which
  // lets a single removeObserver call drop them all.
  center->addObserver(this, [this](const Ref<NSNotification>& n) { appDidFinishLaunching(n); },
                      UIApplicationDidFinishLaunchingNotification);
  center->addObserver(this, [this](const Ref<NSNotification>& n) { appWillEnterForeground(n); },
                      UIApplicationWillEnterForegroundNotification);
  center->addObserver(this, [this](const Ref<NSNotification>& n) { appDidEnterBackground(n); },
                      UIApplicationDidEnterBackgroundNotification);
  center->addObserver(this, [this](const Ref<NSNotification>& n) { appWillTerminated(n); },
                      UIApplicationWillTerminateNotification);
  center->addObserver(this, [this](const Ref<NSNotification>& n) { reachabilityChanged(n); },
                      kHvkReachabilityChangedNotification);
}

void HVKMobileStatImp::initReachability() {
  internetReachability_ = HvkReachability::reachabilityForInternetConnection();
  internetReachability_->startNotifier();
  wifiReachability_ = HvkReachability::reachabilityForLocalWiFi();
  wifiReachability_->startNotifier();
  // Stores a first status now, because reachabilityChanged updates it on later changes only.
  HVKAppInfo::setCurrentNetworkStatus(statusByWifiAndInternetReachability());
}

uint32_t HVKMobileStatImp::statusByWifiAndInternetReachability() const {
  // Wi-Fi is asked first because the internet check also succeeds on Wi-Fi: with both reachable
  // the result is 2, with internet alone 1, with neither 0.
  if (wifiReachability_->currentReachabilityStatus() != HvkReachabilityStatusNotReachable) return 2;
  if (internetReachability_->currentReachabilityStatus() != HvkReachabilityStatusNotReachable) return 1;
  return 0;
}

bool HVKMobileStatImp::internetReachable() const {
  // Asks the internet check alone. Local Wi-Fi without internet gives status 2 above and still
  // false here, and uploads go by this answer.
  return internetReachability_->currentReachabilityStatus() != HvkReachabilityStatusNotReachable;
}

std::optional<std::string> HVKMobileStatImp::apikey() const {
  // This getter and the four below return copies made under the lock, so a request being built on
  // the network queue can't see a value half changed by a bind or a start.
  std::lock_guard<std::mutex> lock(mutex_);
  return apikey_;
}
std::optional<std::string> HVKMobileStatImp::appname() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appname_;
}
std::string HVKMobileStatImp::channel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return channel_;
}
std::optional<int64_t> HVKMobileStatImp::userUID() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return userUID_;
}
std::optional<std::string> HVKMobileStatImp::md5Token() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return md5Token_;
}

void HVKMobileStatImp::bindUserUID(int64_t userUID, const std::optional<std::string>& token) {
  std::lock_guard<std::mutex> lock(mutex_);
  userUID_ = userUID;
  // Only the MD5 digest of the token is kept, not the token itself. A null token clears the digest
  // of an earlier user.
  md5Token_ = token ? std::optional<std::string>(hvk_md5(*token)) : std::nullopt;
}

void HVKMobileStatImp::unBindUser() {
  std::lock_guard<std::mutex> lock(mutex_);
  userUID_.reset();
  md5Token_.reset();
}

void HVKMobileStatImp::setLocation(Ref<CLLocation> location) {
  std::lock_guard<std::mutex> lock(mutex_);
  currentLocation_ = std::move(location);
}

std::string HVKMobileStatImp::appNameOrDisplayName() const {
  // A name that is set but empty still counts as set and is returned as "". The display name is
  // used only while there is no name at all.
  if (auto name = appname()) return *name;
  return HVKAppInfo::getAppDisplayName().value_or("");
}

// --- start and lifecycle -----------------------------------------------------------

void HVKMobileStatImp::startWithAppkey(const std::optional<std::string>& key, const std::optional<std::string>& name,
                                       std::optional<int64_t> userUID, const std::string& channel,
                                       bool askCollector) {
  // Returns before anything is stored, so a bad call leaves an earlier start as it was.
  if (!key || !name) {
    NSLog("[ERROR] %s(%d): App key or name should not be nil", __func__, __LINE__);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    apikey_ = key;
    channel_ = channel;
    appname_ = name;
    // Overwrites the earlier user even when the argument is null, so a second start without a user
    // clears the ID.
    userUID_ = userUID;
  }
  // Set after the values, so code that sees started() also finds the key and name, and before the
  // check, because sendRequestServiceAvailable returns at once when not started.
  started_ = true;
  if (askCollector) sendRequestServiceAvailable();
}

void HVKMobileStatImp::appDidFinishLaunching(const Ref<NSNotification>& notification) {
  if (!started()) {
    NSLog(kShouldStartFirst, __func__, __LINE__);
    return;
  }
  auto defaults = NSUserDefaults::standardUserDefaults();
  std::string label = labelForLaunchNotification(notification);
  // The presence of the key is the mark, whatever its value, so "appFirstLaunch" is recorded once
  // for as long as the defaults survive.
  if (defaults->objectForKey(kFirstLaunchKey).isNull()) {
    event("appFirstLaunch", label, 1);
    defaults->setInteger(1, kFirstLaunchKey);
  }
  // The upload waits for queued writes, so a first-launch event recorded above can go out with it.
  // "appLaunch" is recorded afterwards and waits for a later upload.
  uploadAllEvents();
  event("appLaunch", label, 1);
}

std::string HVKMobileStatImp::labelForLaunchNotification(const Ref<NSNotification>& notification) {
  // Builds "name=value|" pieces in a fixed order. A URL with the query a=1 opened by com.demo.app
  // gives "query=a=1|source=com.demo.app|". With no notification, or no dictionary in it, the
  // label is empty.
  std::string label;
  if (!notification) return label;
  const Value& options = notification->userInfo();
  if (!options.isDictionary()) return label;
  if (const Value* url = options.find(UIApplicationLaunchOptionsURLKey); url && url->isString()) {
    Ref<NSURL> parsed = NSURL::URLWithString(url->string());
    if (parsed && !parsed->query().empty()) label += "query=" + parsed->query() + "|";
  }
  // Source names shorter than 10 characters are left out: com.demo.app has 12 and is kept, while
  // com.a.b has 7 and is dropped.
  if (const Value* source = options.find(UIApplicationLaunchOptionsSourceApplicationKey);
      source && source->isString() && source->string().size() >= 10)
    label += "source=" + source->string() + "|";
  if (const Value* remote = options.find(UIApplicationLaunchOptionsRemoteNotificationKey); remote && !remote->isNull())
    label += "notification=remote|";
  if (const Value* local = options.find(UIApplicationLaunchOptionsLocalNotificationKey); local && !local->isNull())
    label += "notification=local|";
  return label;
}

void HVKMobileStatImp::appWillEnterForeground(const Ref<NSNotification>&) {
  if (!started()) {
    NSLog(kShouldStartFirst, __func__, __LINE__);
    return;
  }
  // Runs before "appLaunch" is recorded, so that event belongs to the next upload.
  uploadAllEventsIfNeeded();
  event("appLaunch", "foreground", 1);
}

void HVKMobileStatImp::appDidEnterBackground(const Ref<NSNotification>&) {
  // Comes first because the writes and the upload below run while the app is already in the
  // background.
  HVKMobileStatUtils::startBackgroundTask();
  // Written synchronously: the process may be suspended before a queued write gets its turn.
  event("appTerminal", "background", 1, true);
  clearOldNormalEventsIfNeeded();
  NSUserDefaults::standardUserDefaults()->synchronize();
  uploadAllEvents();
}

void HVKMobileStatImp::appWillTerminated(const Ref<NSNotification>&) {
  // Written synchronously too, since the process is about to end. No upload is started here, so
  // the event stays in its file for a later run.
  event("appTerminal", std::nullopt, 1, true);
  clearOldNormalEventsIfNeeded();
  NSUserDefaults::standardUserDefaults()->synchronize();
}

void HVKMobileStatImp::reachabilityChanged(const Ref<NSNotification>&) {
  uint32_t status = statusByWifiAndInternetReachability();
  // Stored before the upload starts, so the new status is already in place when the upload code
  // runs.
  HVKAppInfo::setCurrentNetworkStatus(status);
  if (status != 0) uploadAllEventsIfNeeded();
}

void HVKMobileStatImp::setupUploaderTimer() {
  int64_t interval = HVKStatConfig::localConfig().intervalSeconds();
  // The old timer is stopped first, so repeated answers from the collector don't leave several
  // timers running. An interval below 1 then ends with no timer at all.
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  if (interval < 1) return;
  // The period is at least 30 seconds: an interval of 10 gives 30, and 120 stays 120.
  float period = std::max(static_cast<float>(interval), 30.0f);
  // The timer repeats, and a strong reference in its block would keep the object alive for as long
  // as the timer runs.
  std::weak_ptr<HVKMobileStatImp> weak = selfAs<HVKMobileStatImp>();
  timer_ = NSTimer::scheduledTimer(period, true, [weak](const Ref<NSTimer>&) {
    if (auto self = weak.lock()) self->uploadAllEvents();
  });
}

void HVKMobileStatImp::saveServiceAvailable(bool available, int64_t intervalSeconds) {
  HVKStatConfig& config = HVKStatConfig::localConfig();
  config.setServiceAvailable(available);
  config.setIntervalSeconds(intervalSeconds);
  config.synchronize();
  // Called after the interval is stored, because setupUploaderTimer reads it back from the config.
  // With interval 0 this stops the running timer.
  setupUploaderTimer();
}

// --- events ------------------------------------------------------------------------

std::shared_ptr<HVKStatEvent> HVKMobileStatImp::_createEvent() const {
  auto event = std::make_shared<HVKStatEvent>();
  event->net = HVKAppInfo::getNet();
  Ref<CLLocation> location;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes a reference under the lock and reads the coordinate after it, so setLocation can swap
    // the location meanwhile. With a null or invalid location the event keeps its default
    // coordinates.
    location = currentLocation_;
  }
  if (location && CLLocationCoordinate2DIsValid(location->coordinate())) {
    event->longitude = location->coordinate().longitude;
    event->latitude = location->coordinate().latitude;
  }
  return event;
}

void HVKMobileStatImp::logEvent(const std::shared_ptr<HVKStatEvent>& event, bool syncWrite) {
  auto storage = HVKMobileStatEventStorage::sharedInstance();
  if (syncWrite) {
    storage->writelEventToDisk(event);
  } else {
    storage->asyncWritelEventToDisk(event);
  }
}

void HVKMobileStatImp::recordEvent(const std::string& name, const std::optional<std::string>& label,
                                   const std::optional<std::string>& action, int64_t count, bool isSync) {
  // event, beginEvent and endEvent all pass through here, so an event recorded before a start is
  // logged and dropped, not held back.
  if (!apikey()) {
    NSLog("[ERROR] %s(%d): App api key should not be nil", __func__, __LINE__);
    return;
  }
  auto event = _createEvent();
  event->name = name;
  // A null label leaves the event's default in place, whereas a null action is assigned as it is.
  if (label) event->label = label;
  event->action = action;
  event->count = count;
  logEvent(event, isSync);
}

void HVKMobileStatImp::event(const std::string& name, const std::optional<std::string>& label, int64_t count,
                             bool isSync) {
  recordEvent(name, label, std::nullopt, count, isSync);
}

// Timed events carry no count; the collector pairs them.
void HVKMobileStatImp::beginEvent(const std::string& name, const std::optional<std::string>& label) {
  recordEvent(name, label, "beginEvent", 0, false);
}

void HVKMobileStatImp::endEvent(const std::string& name, const std::optional<std::string>& label) {
  recordEvent(name, label, "endEvent", 0, false);
}

void HVKMobileStatImp::clearOldNormalEventsIfNeeded() {
  int64_t removed = HVKMobileStatEventStorage::sharedInstance()->clearOldNormalLogFiles();
  // Leaves a trace of the loss in the statistics: 3 deleted files are recorded as
  // "event_file_deleted" with the label "n_3". Nothing is recorded when no file was removed.
  if (removed >= 1) event("event_file_deleted", "n_" + std::to_string(removed), 1);
}

// --- uploads -----------------------------------------------------------------------

void HVKMobileStatImp::uploadAllNormalEvents() {
  // Nothing goes out before a start: the collector needs the key and the name.
  if (!started() || !internetReachable()) return;
  // No collector is a setting, not a failure: the files wait for one.
  if (!HVKStatSettings::hasCollector()) return;
  try {
    // The success block may run long after this call, so it holds the object weakly and does
    // nothing once the object is gone.
    std::weak_ptr<HVKMobileStatImp> weak = selfAs<HVKMobileStatImp>();
    auto storage = HVKMobileStatEventStorage::sharedInstance();
    // An upload takes every event recorded before it: writes still queued land
    // first, so none of them slips into a file that is already on its way.
    storage->waitUntilAllWritesAreFinished();
    // Oldest files are queued first. Each file has its own operation and outcome, so one that
    // fails doesn't hold back the others.
    for (const std::string& path : storage->sortedPathsOfNormalLogFilesByTimeIncrease()) {
      sendEventsInFile(
          path, networkQueue_,
          [weak] {
            auto self = weak.lock();
            if (!self) return;
            double now = Clock::currentTime();
            // Runs on the main thread, through onMain, once for each file that was sent. With
            // several files the last success sets the time.
            self->lastUploadTime_ = now;
            NSUserDefaults::standardUserDefaults()->setObject(Value(Date(now)), kUploadTimeKey);
          },
          nullptr);
    }
  } catch (const std::exception& error) {
    NSLog("[ERROR] %s(%d): ex : %s", __func__, __LINE__, error.what());
  }
}

void HVKMobileStatImp::uploadAllEventsIfNeeded() {
  int64_t interval = HVKStatConfig::localConfig().intervalSeconds();
  // Without an interval from the collector, an hour has to pass. At interval 0, an upload 1000
  // seconds ago blocks this one and one 3601 seconds ago lets it through; exactly 3600 still
  // blocks.
  double threshold = interval < 1 ? 3600 : static_cast<double>(interval);
  // The absolute difference also lets an upload through when the clock was set back by more than
  // the threshold. With no upload yet in this process there is nothing to compare, so the call
  // goes ahead.
  if (lastUploadTime_ && std::fabs(Clock::currentTime() - *lastUploadTime_) <= threshold) return;
  uploadAllEvents();
}

std::optional<Value> HVKMobileStatImp::events2Dictionary(const Value::Array& events) const {
  // No events means no document, so callers have to handle nullopt.
  if (events.empty()) return std::nullopt;
  Value appInfo = HVKAppInfo::toMutableDic();
  if (std::string ch = channel(); !ch.empty()) appInfo.set("ch", ch);
  if (auto uid = userUID()) appInfo.set("ui", *uid);
  // The result has the shape {"logs": [{"ai": {...}, "di": {...}, "ets": [events]}]}. "ch" and
  // "ui" are added to "ai" only when there is a channel or a user. The user is the one bound now,
  // not the one bound when the events were recorded.
  Value log = Value::dictionary({{"ai", appInfo}, {"di", HVKDeviceInfo::infoDic()}, {"ets", Value(events)}});
  return Value::dictionary({{"logs", Value::array({log})}});
}

std::optional<Value> HVKMobileStatImp::event2Dictionary(HVKStatEvent& event) const {
  return events2Dictionary(Value::Array{event.toMutableDictionary()});
}

void HVKMobileStatImp::sendEventsInFile(const std::string& path, const Ref<NSOperationQueue>& queue, Block succeed,
                                        Block failure) {
  auto storage = HVKMobileStatEventStorage::sharedInstance();
  // The path is marked before the operation is queued, so another upload pass that starts
  // meanwhile skips the file and doesn't send its events twice.
  if (storage->isSendingEventLogFile(path)) return;
  storage->addSendingPath(path);
  // A strong reference here, unlike the weak one in the success block: the object has to live
  // until its queued operation has run.
  auto self = selfAs<HVKMobileStatImp>();
  queue->addOperationWithBlock([self, path, succeed, failure] { self->sendEventsInFile(path, succeed, failure); });
}

void HVKMobileStatImp::sendEventsInFile(const std::string& path, Block succeed, Block failure) {
  auto storage = HVKMobileStatEventStorage::sharedInstance();
  // Asked again when the operation runs, because the network, the collector's answer or the file
  // itself may have changed while it waited in the queue.
  if (!isServiceAvailable() || !internetReachable() || !NSFileManager::defaultManager()->fileExistsAtPath(path))
    return;
  Value events = NSPropertyListSerialization::propertyListWithContentsOfFile(path);
  if (!events.isArray() || events.arrayItems().empty()) {
    // Content that isn't an array, or is an empty one, has nothing to send. Deleting the file
    // stops later uploads from picking it up again.
    storage->deleteEventLogFile(path);
    NSLog("[ERROR] %s(%d): Empty events at path %s", __func__, __LINE__, path.c_str());
    if (failure) onMain(failure);
    return;
  }
  // Marks the path for callers that use this overload directly; by way of the queue it is marked
  // already.
  storage->addSendingPath(path);

  std::optional<Data> gzipped;
  if (std::optional<Value> document = events2Dictionary(events.arrayItems())) {
    if (std::optional<std::string> json = NSJSONSerialization::dataWithJSONObject(*document)) {
      gzipped = hvk_gzipDeflate(Data(*json));
    } else {
      NSLog("Got an error: %s", "the events are not JSON");
    }
  }
  std::string base = HVKStatSettings::current().collectorURL;
  NSURLRequest request(NSURL::URLWithString(base), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                       KorvelConnection::kTimeoutSeconds);
  writePostBodyToRequest(request, requestParams(), gzipped);

  auto connection = KorvelConnection::create();
  connection->sendRequeset(
      request, false,
      [storage, path, succeed](const Ref<KorvelConnection>&) {
        // The file goes only once the post has succeeded, and before the success block is queued.
        storage->deleteEventLogFile(path);
        if (succeed) onMain(succeed);
      },
      [storage, path, failure](const Ref<KorvelConnection>& finished) {
        // The file stays on disk and loses its mark, so a later upload can take it again.
        storage->removeSendingPath(path);
        // The batch carries the user's and the device's identifiers: only the
        // file and the outcome go to the log.
        long long status = finished->response() ? static_cast<long long>(finished->response()->statusCode()) : 0;
        // The function name is spelled out because __func__ inside a lambda names the lambda's
        // call operator. Status 0 stands for no response at all.
        NSLog("[ERROR] %s(%d): Failed to send events in file %s, status %lld", "sendEventsInFile", __LINE__,
              path.c_str(), status);
        if (failure) onMain(failure);
      });
}

Value HVKMobileStatImp::requestParams() const {
  Value params = Value(Value::Dictionary{});
  params.set("app_name", appNameOrDisplayName());
  params.set("apikey", apikey().value_or(""));
  // A missing user and a missing or empty token are left out of the request, while a missing key
  // is sent as "". Both the multipart body and the query string are built from these fields, and
  // "ltime" is taken at the call, so build them anew for each request.
  if (auto uid = userUID()) params.set("userid", std::to_string(*uid));
  if (auto token = md5Token(); token && !token->empty()) params.set("token", *token);
  params.set("did", HVKSharedUDID::sharedUDID());
  params.set("ltime", HVKMobileStatUtils::localTimeStringForNow());
  return params;
}

std::string HVKMobileStatImp::writePostBodyToRequest(NSURLRequest& request, const Value& bodyParams,
                                                     const std::optional<Data>& gzipData,
                                                     const std::string& dataParamName, const std::string& filename) {
  // Random numbers make it unlikely that the boundary also occurs in the content, which would cut
  // a part short. The header and the delimiters below must use this same string.
  std::string boundary = "------" + std::to_string(::random()) + "__" + std::to_string(::random()) + "__" +
                         std::to_string(::random());
  request.setHTTPMethod("POST");
  request.setValueForHTTPHeaderField("multipart/form-data; boundary=" + boundary, "Content-type");
  MutableData body;
  if (bodyParams.isDictionary()) {
    for (const auto& [name, value] : bodyParams.dictionaryItems()) {
      // A delimiter is a line break, two hyphens and the boundary; the blank line after the part's
      // headers starts its content. Numbers and other values that aren't strings are written
      // through description().
      body.append("\r\n--" + boundary + "\r\n");
      body.append("Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n");
      body.append(value.isString() ? value.string() : value.description());
    }
  }
  if (gzipData) {
    body.append("\r\n--" + boundary + "\r\n");
    body.append("Content-Disposition: form-data; name=\"" + dataParamName + "\"; filename=\"" + filename + "\"\r\n");
    body.append("Content-Type: application/octet-stream\r\n\r\n");
    body.append(*gzipData);
  }
  // The two extra hyphens after the boundary mark the end of the whole body. It is written even
  // when there are no parts before it.
  body.append("\r\n--" + boundary + "--\r\n");
  request.setHTTPBody(body.freeze());
  return boundary;
}

std::string HVKMobileStatImp::generateRequestUrl() const {
  std::string url = HVKStatSettings::current().collectorURL;
  Value params = requestParams();
  bool first = true;
  for (const auto& [name, value] : params.dictionaryItems()) {
    // The first pair follows "?" and the later ones "&", as in ?apikey=k1&app_name=Demo. Names and
    // values are both escaped, so a value such as a&b stays in one piece.
    url += first ? "?" : "&";
    first = false;
    url += HVKMobileStatUtils::urlEscapeString(Value(name)) + "=" + HVKMobileStatUtils::urlEscapeString(value);
  }
  return url;
}

void HVKMobileStatImp::sendEventRequest(const std::shared_ptr<HVKStatEvent>& event, const Ref<NSOperationQueue>& queue) {
  auto self = selfAs<HVKMobileStatImp>();
  queue->addOperationWithBlock([self, event] { self->syncSendEventRequest(event); });
}

void HVKMobileStatImp::syncSendEventRequest(const std::shared_ptr<HVKStatEvent>& event) {
  auto storage = HVKMobileStatEventStorage::sharedInstance();
  if (!event) return;
  // An event that can't be sent now is written to disk and goes out with a later file upload. The
  // post's failure block below does the same.
  if (!started() || !HVKStatSettings::hasCollector() || !isServiceAvailable() || !internetReachable()) {
    storage->asyncWritelEventToDisk(event);
    return;
  }
  std::optional<Value> document = event2Dictionary(*event);
  std::optional<std::string> json = document ? NSJSONSerialization::dataWithJSONObject(*document) : std::nullopt;
  // The JSON is a form value: escaped, so that its & and = cannot end it.
  std::string body = "logs=" + HVKMobileStatUtils::urlEscapeString(Value(json.value_or("")));
  auto connection = KorvelConnection::create();
  connection->post(generateRequestUrl(), body, false, nullptr,
                   [storage, event](const Ref<KorvelConnection>&) { storage->asyncWritelEventToDisk(event); });
}

// --- availability ------------------------------------------------------------------

void HVKMobileStatImp::sendRequestServiceAvailable() {
  std::optional<std::string> key = apikey();
  // No request is made in these cases, so finishedChecks_ doesn't move: waiting for it to rise
  // after such a call would not end.
  if (!started() || !key || !HVKStatSettings::hasCollector()) return;
  // Every value is escaped: a name or key holding & or = would otherwise end its field.
  std::string url = HVKStatSettings::current().collectorURL + "/check2?app_name=" +
                    HVKMobileStatUtils::urlEscapeString(Value(appNameOrDisplayName())) +
                    "&apikey=" + HVKMobileStatUtils::urlEscapeString(Value(*key)) +
                    "&sdkVersion=" + HVKMobileStatUtils::urlEscapeString(Value(HVKAppInfo::getSDkVersion())) +
                    "&did=" + HVKMobileStatUtils::urlEscapeString(Value(HVKSharedUDID::sharedUDID()));
  std::weak_ptr<HVKMobileStatImp> weak = selfAs<HVKMobileStatImp>();
  KorvelConnection::create()->get(
      url, Value(), true,
      [weak](const Ref<KorvelConnection>& connection) {
        auto self = weak.lock();
        if (!self) return;
        // Handled before the counter goes up, so whoever sees the new count also finds the answer
        // applied. Failed checks are counted as well but leave the stored config alone.
        self->handleCheck2Response(connection);
        ++self->finishedChecks_;
      },
      [weak](const Ref<KorvelConnection>&) {
        if (auto self = weak.lock()) ++self->finishedChecks_;
      });
}

void HVKMobileStatImp::handleCheck2Response(const Ref<KorvelConnection>& connection) {
  // {"on": 1, "time_limit": 120} saves true and 120 and starts a 120-second timer. An array
  // returns early and keeps the old config, whereas an answer without a numeric "on", or one that
  // isn't JSON, counts as off.
  std::optional<Value> answer = NSJSONSerialization::JSONObjectWithData(connection->responseData().copy());
  if (answer && answer->isArray()) {
    NSLog("[ERROR] %s(%d): ex : %s", __func__, __LINE__, "the answer is an array");
    return;
  }
  int64_t on = 0;
  int64_t interval = 0;
  if (answer && answer->isDictionary()) {
    if (const Value* value = answer->find("on"); value && value->isNumber()) on = value->asInt64();
    // The interval is read only when "on" is not 0, so {"on": 0, "time_limit": 120} saves false
    // and 0, which also stops the timer.
    if (const Value* value = answer->find("time_limit"); on != 0 && value && value->isNumber())
      interval = value->asInt64();
  }
  if (on != 0) {
    saveServiceAvailable(true, interval);
  } else {
    saveServiceAvailable(false, 0);
  }
}

// --- public face -------------------------------------------------------------------

std::string HVKMobileStat::publishChannel() {
  Value channel = NSBundle::mainBundle()->objectForInfoDictionaryKey("HVKPublishChannel");
  if (!channel.isString() || channel.string().empty()) return "AppStore";
  return channel.string();
}

void HVKMobileStat::startWithAppkey(const std::optional<std::string>& key, const std::optional<std::string>& name,
                                    std::optional<int64_t> userUID) {
  startWithAppkey(key, name, userUID, publishChannel());
}

void HVKMobileStat::startWithAppkey(const std::optional<std::string>& key, const std::optional<std::string>& name,
                                    std::optional<int64_t> userUID, const std::string& channel) {
  // __PRETTY_FUNCTION__ and __LINE__ expand here, so the log names this entry point and not
  // guarded. The call leaves askCollector at true, so starting this way also runs the availability
  // check.
  guarded(__PRETTY_FUNCTION__, __LINE__,
          [&] { HVKMobileStatImp::sharedInstance()->startWithAppkey(key, name, userUID, channel); });
}

void HVKMobileStat::bindUserUID(int64_t userUID, const std::optional<std::string>& token) {
  guarded(__PRETTY_FUNCTION__, __LINE__, [&] { HVKMobileStatImp::sharedInstance()->bindUserUID(userUID, token); });
}

void HVKMobileStat::unBindUser() {
  guarded(__PRETTY_FUNCTION__, __LINE__, [&] { HVKMobileStatImp::sharedInstance()->unBindUser(); });
}

void HVKMobileStat::setLocation(Ref<CLLocation> location) {
  HVKMobileStatImp::sharedInstance()->setLocation(std::move(location));
}

void HVKMobileStat::event(const std::string& name, const std::optional<std::string>& label, int64_t count) {
  guarded(__PRETTY_FUNCTION__, __LINE__, [&] { HVKMobileStatImp::sharedInstance()->event(name, label, count); });
}

void HVKMobileStat::beginEvent(const std::string& name, const std::optional<std::string>& label) {
  guarded(__PRETTY_FUNCTION__, __LINE__, [&] { HVKMobileStatImp::sharedInstance()->beginEvent(name, label); });
}

void HVKMobileStat::endEvent(const std::string& name, const std::optional<std::string>& label) {
  guarded(__PRETTY_FUNCTION__, __LINE__, [&] { HVKMobileStatImp::sharedInstance()->endEvent(name, label); });
}
