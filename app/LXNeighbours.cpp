#include "app/LXNeighbours.h"

#include <map>
#include <set>

#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXRouter.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Every name in `standIns` also has a factory, since the two are filled together and a real
// registration takes the name out of `standIns` alone. `asked` may hold names that have no
// factory.
struct Registry {
  std::mutex mutex;
  std::map<std::string, LXNeighbours::Factory, std::less<>> factories;
  std::map<std::string, Ref<NSObject>, std::less<>> instances;
  std::set<std::string, std::less<>> standIns;
  std::set<std::string, std::less<>> asked;
  std::set<std::string, std::less<>> reported;
  bool loud = false;

  // Takes no lock itself: the caller either holds `mutex`, as reset() does, or is still the only
  // one to know the object, as in registry(). `asked` and `loud` are left alone and so outlive a
  // reset.
  void installDefaults() {
    factories.clear();
    instances.clear();
    standIns.clear();
    reported.clear();
    factories[LXAnalytics::kClassName] = [] { return std::make_shared<LXRecordingAnalytics>(); };
    factories[LXCrashReporter::kClassName] = [] { return std::make_shared<LXRecordingCrashReporter>(); };
    factories[LXNotificationManager::kClassName] = [] { return std::make_shared<LXNotificationManager>(); };
    factories[LXRouter::kClassName] = [] { return std::make_shared<LXRouter>(); };
    factories[LXWeiboShareManager::kClassName] = [] { return std::make_shared<LXWeiboShareManager>(); };
    factories[LXWeixinShareManager::kClassName] = [] { return std::make_shared<LXWeixinShareManager>(); };
    factories[LXCreditManager::kClassName] = [] {
      auto manager = std::make_shared<LXCreditManager>();
      // The session is read when the provider is called, not when the manager is made, so a
      // manager that lives through a session change gets the new one.
      manager->setSessionProvider([] { return LXAppContext::sharedContext()->apiSession(); });
      return manager;
    };
    for (const auto& [name, factory] : factories) standIns.insert(name);
    // The credit manager is this layer's own.
    standIns.erase(LXCreditManager::kClassName);
  }
};

// The static's initializer runs once even when several threads come first together. The object is
// never deleted, so destructors that run at exit can still use it.
Registry& registry() {
  static Registry* shared = [] {
    auto* made = new Registry();
    made->installDefaults();
    return made;
  }();
  return *shared;
}

// Receivers can count on a dictionary: a null, a string or a number becomes an empty one.
Value dictionaryOrEmpty(const Value& trackingInfo) {
  return trackingInfo.isDictionary() ? trackingInfo : Value(Value::Dictionary{});
}

Ref<LXAnalytics> sharedAnalytics() { return LXNeighbours::shared<LXAnalytics>(LXAnalytics::kClassName); }

}  // namespace

namespace LXNeighbours {

bool isRegistered(const std::string& className) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.asked.insert(className);
  return shared.factories.count(className) != 0;
}

// Replaces whatever held the name and drops its cached instance, so that the next shared() uses
// the new factory. Callers that hold the old instance keep it. If the cache had the last
// reference, the destructor runs here under the mutex and must not call back into the registry.
void registerClass(const std::string& className, Factory factory) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.factories[className] = std::move(factory);
  shared.instances.erase(className);
  shared.standIns.erase(className);
}

void registerStandIn(const std::string& className, Factory factory) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  if (shared.factories.count(className) != 0) return;
  shared.factories[className] = std::move(factory);
  shared.instances.erase(className);
  shared.standIns.insert(className);
}

// Answers whether no real class holds the name, so a name without a factory counts too. With the
// defaults, LXRouter gives true and LXCreditManager false. Unlike isRegistered(), it does not note
// the name as asked for.
bool isStandIn(const std::string& className) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  return shared.standIns.count(className) != 0 || shared.factories.count(className) == 0;
}

void setStandInsLoud(bool loud) {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.loud = loud;
}

void noteStandInAnswered(const std::string& className) {
  auto& shared = registry();
  {
    std::lock_guard lock(shared.mutex);
    shared.asked.insert(className);
    // `loud` is tested first, so a name answered while quiet does not enter `reported` and can
    // still be warned about once `loud` is set.
    if (!shared.loud || !shared.reported.insert(className).second) return;
  }
  HVKLogger::sharedLogger()->logWithLevel(3, "Nothing registered the class \"%s\": a stand-in answers for it.",
                                          className.c_str());
}

// Joins the names asked for with those that have a factory; the set removes duplicates and leaves
// them sorted.
std::vector<std::string> classNames() {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  std::set<std::string, std::less<>> names = shared.asked;
  for (const auto& [name, factory] : shared.factories) names.insert(name);
  return {names.begin(), names.end()};
}

Ref<NSObject> make(const std::string& className) {
  Factory factory;
  bool standIn = false;
  {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.asked.insert(className);
    auto found = shared.factories.find(className);
    if (found == shared.factories.end()) return nullptr;
    // Copied, so that the factory can run without the mutex and survives another thread replacing
    // it meanwhile.
    factory = found->second;
    standIn = shared.standIns.count(className) != 0;
  }
  // Has to wait until the block above has released the mutex, because this call locks it again.
  if (standIn) noteStandInAnswered(className);
  return factory ? factory() : nullptr;
}

Ref<NSObject> shared(const std::string& className) {
  auto& shared = registry();
  {
    std::lock_guard lock(shared.mutex);
    if (auto found = shared.instances.find(className); found != shared.instances.end()) return found->second;
  }
  // Made outside the lock: a maker may look up another neighbour.
  Ref<NSObject> made = make(className);
  // A failure is not cached, so a class registered later is found by the next call.
  if (!made) return nullptr;
  std::lock_guard lock(shared.mutex);
  // Two threads may both have made an instance. emplace keeps the first one stored and returns it
  // to both; the second object is dropped.
  return shared.instances.emplace(className, made).first->second;
}

void reset() {
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  shared.installDefaults();
}

}  // namespace LXNeighbours

// --- LXAnalytics ---------------------------------------------------------------

void LXAnalytics::setup() {
  if (auto analytics = sharedAnalytics()) analytics->performSetup();
}

void LXAnalytics::setUserID(uint64_t userID) {
  if (auto analytics = sharedAnalytics()) analytics->bindUserID(userID);
}

// Without tracking info the event goes to logWithoutInfo, not to log with an empty dictionary, so
// a receiver can treat the two differently.
void LXAnalytics::logWithEventName(const std::string& eventName) {
  if (auto analytics = sharedAnalytics()) analytics->logWithoutInfo(eventName);
}

void LXAnalytics::logWithEventName(const std::string& eventName, const Value& trackingInfo) {
  if (auto analytics = sharedAnalytics()) analytics->log(eventName, dictionaryOrEmpty(trackingInfo));
}

void LXAnalytics::beginEventWithName(const std::string& eventName, const Value& trackingInfo) {
  if (auto analytics = sharedAnalytics()) analytics->beginEvent(eventName, dictionaryOrEmpty(trackingInfo));
}

void LXAnalytics::endEventWithName(const std::string& eventName, const Value& trackingInfo) {
  if (auto analytics = sharedAnalytics()) analytics->endEvent(eventName, dictionaryOrEmpty(trackingInfo));
}

void LXRecordingAnalytics::log(const std::string& eventName, const Value& trackingInfo) {
  record("log", eventName, trackingInfo);
}
void LXRecordingAnalytics::beginEvent(const std::string& eventName, const Value& trackingInfo) {
  record("begin", eventName, trackingInfo);
}
void LXRecordingAnalytics::endEvent(const std::string& eventName, const Value& trackingInfo) {
  record("end", eventName, trackingInfo);
}

// Normalizes the info again, since the virtual methods can also be called directly, past the
// static ones that already did so.
void LXRecordingAnalytics::record(const char* kind, const std::string& eventName, const Value& trackingInfo) {
  std::lock_guard lock(mutex_);
  events_.push_back({kind, eventName, dictionaryOrEmpty(trackingInfo)});
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<LXRecordingAnalytics::Event> LXRecordingAnalytics::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void LXRecordingAnalytics::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

// --- LXCrashReporter -------------------------------------------------------------

void LXCrashReporter::recordNonFatalError(const Ref<NSError>& error, const Value& additionalUserInfo) {
  // Checked before the lookup, so a null error does not cause a reporter to be made.
  if (!error) return;
  if (auto reporter = LXNeighbours::shared<LXCrashReporter>(kClassName))
    reporter->recordError(error, dictionaryOrEmpty(additionalUserInfo));
}

void LXRecordingCrashReporter::recordError(const Ref<NSError>& error, const Value& additionalUserInfo) {
  std::lock_guard lock(mutex_);
  records_.push_back({error, dictionaryOrEmpty(additionalUserInfo)});
}

void LXRecordingCrashReporter::log(const std::string& line) {
  std::lock_guard lock(mutex_);
  logLines_.push_back(line);
}

void LXRecordingCrashReporter::setUserIdentifier(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  userIdentifier_ = identifier;
}

void LXRecordingCrashReporter::setUserName(const std::string& name) {
  std::lock_guard lock(mutex_);
  userName_ = name;
}

std::vector<std::string> LXRecordingCrashReporter::logLines() const {
  std::lock_guard lock(mutex_);
  return logLines_;
}

std::string LXRecordingCrashReporter::userIdentifier() const {
  std::lock_guard lock(mutex_);
  return userIdentifier_;
}

std::string LXRecordingCrashReporter::userName() const {
  std::lock_guard lock(mutex_);
  return userName_;
}

std::vector<LXRecordingCrashReporter::Record> LXRecordingCrashReporter::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

// Clears only the records and log lines; the user identifier and name stay set.
void LXRecordingCrashReporter::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
  logLines_.clear();
}

// --- LXNotificationManager --------------------------------------------------------

LXNotificationManager::LXNotificationManager() {
  auto center = NSNotificationCenter::defaultCenter();
  for (const char* name : {LXAppContextWillChangeAPISessionNotification, LXAppContextDidChangeAPISessionNotification})
    center->addObserver(
        this, [this](const Ref<NSNotification>& note) { sessionWillOrDidChange(note->name()); }, name);
}

// The observer blocks hold a bare `this`, so they must be removed before the object goes.
LXNotificationManager::~LXNotificationManager() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXNotificationManager::sessionWillOrDidChange(const std::string& name) {
  std::lock_guard lock(mutex_);
  observed_.push_back(name);
}

std::vector<std::string> LXNotificationManager::observedNotifications() const {
  std::lock_guard lock(mutex_);
  return observed_;
}

bool LXNotificationManager::isRemoteNotificationPerAppEnabled() const {
  return !LXAppContext::sharedContext()->conf()->isPushNotificationDisabled();
}

// --- LXWeiboShareManager ---------------------------------------------------------

Ref<LXWeixinShareManager> LXWeixinShareManager::sharedManager() {
  return LXNeighbours::shared<LXWeixinShareManager>(kClassName);
}

Ref<LXWeixinShareRequest> LXWeixinShareManager::underlineRequest(const LXWeixinWorks& works,
                                                                 const std::string& content,
                                                                 const std::optional<std::string>& abstract) {
  // The content stands in only when there is no abstract at all: nullopt gives the content, while
  // an empty string is kept as an empty description.
  return std::make_shared<LXWeixinShareRequest>(
      LXWeixinRequest{works.title, abstract.value_or(content), works.webpageURL, nullptr});
}

LXWeixinRequest LXWeixinShareManager::illusRequest(const Ref<UIImage>& illus, const std::string& worksTitle) {
  return {worksTitle, "", "", illus};
}

Ref<LXWeixinShareRequest> LXWeixinShareManager::sharingRequestForURL(const std::string& url,
                                                                     const std::optional<std::string>& title,
                                                                     const std::optional<std::string>& description,
                                                                     const Ref<UIImage>& image) {
  auto request = std::make_shared<LXWeixinShareRequest>(
      LXWeixinRequest{title.value_or(""), description.value_or(""), url, nullptr});
  // The image travels as the thumbnail beside the request, whose own image stays null;
  // illusRequest() puts its picture in the request itself.
  request->thumbnail = image;
  return request;
}

Ref<LXWeixinShareRequest> LXWeixinShareManager::sharingRequestForCompositeChapter(
    uint64_t, const std::string& chapterTitle, const std::string&, const std::string& chapterAbstract, uint64_t,
    const std::string&, const Ref<UIImage>& publicationCoverImage, bool) {
  auto request = std::make_shared<LXWeixinShareRequest>(LXWeixinRequest{chapterTitle, chapterAbstract, "", nullptr});
  request->thumbnail = publicationCoverImage;
  return request;
}

// Always null, so callers must be ready to have no request to send.
Ref<LXWeixinShareRequest> LXWeixinShareManager::sharingRequestForGiftPack(bool, const Value&) { return nullptr; }

// Only stores the request with its destination, in order of arrival, for sentRequests() to return.
void LXWeixinShareManager::tweetRequest(const LXWeixinRequest& request, uint64_t destination) {
  std::lock_guard lock(mutex_);
  sent_.push_back({request, destination});
}

std::vector<LXWeixinShareManager::Sent> LXWeixinShareManager::sentRequests() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

Ref<LXWeiboShareManager> LXWeiboShareManager::sharedManager() {
  return LXNeighbours::shared<LXWeiboShareManager>(kClassName);
}

std::string LXWeiboShareManager::token() const { return {}; }

// The completion runs before this returns, on the caller's thread, with the count already raised;
// an empty one is skipped.
void LXWeiboShareManager::logoutWithCompletion(std::function<void(bool)> completion) {
  ++logoutCount_;
  if (completion) completion(true);
}
