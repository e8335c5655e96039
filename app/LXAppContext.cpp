#include "app/LXAppContext.h"

#include <filesystem>

#include "app/LXEnvProduction.h"
#include "app/LXMigration.h"
#include "app/LXNonFatalErrorReporting.h"
#include "app/LXPersistantAPISessionStorage.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "net/shared/HVKSharedUDID.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSURLCache.h"

Ref<LXAppContext> LXAppContext::sharedContext() {
  // Never destroyed: at exit its runtime would otherwise outlive the services it uses.
  static const auto* shared = new Ref<LXAppContext>(init());
  return *shared;
}

Ref<LXAppContext> LXAppContext::init() {
  // Stands in for the class-load hook: every session manager's failures are
  // reported from the moment the app has a context.
  LXNonFatalErrorReportingRegister();
  auto context = std::make_shared<LXAppContext>();
  Weak<LXAppContext> weak = context;
  NSNotificationCenter::defaultCenter()->addObserver(
      context.get(),
      [weak](const Ref<NSNotification>& notification) {
        if (auto self = weak.lock()) self->apiSessionDidExpire(notification);
      },
      LXAPISessionDidExpireNotification);
  return context;
}

LXAppContext::LXAppContext() {
  conf_ = LXConf::init();
  fileManager_ = LXFileManager::init();
  router_ = LXNeighbours::make<LXRouter>(LXRouter::kClassName);
  if (router_) {
    router_->setupRoutes();
    router_->setupWebURLs();
  }
  env_ = LXEnvProduction::sharedEnv();
  std::string bundleID = NSBundle::mainBundle()->bundleIdentifier();
  keychain_ = LXKeychain::initWithServiceName(bundleID, bundleID);
}

LXAppContext::~LXAppContext() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  if (userRuntime_) userRuntime_->stopSync();
}

std::optional<std::string> LXAppContext::sessionIdentifier() const {
  Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(LXAppContextSessionIDKey);
  if (const std::string* text = stored.stringIf()) return *text;
  return std::nullopt;
}

StorageFault LXAppContext::setSessionIdentifier(const std::optional<std::string>& identifier) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (identifier)
    defaults->setObject(*identifier, LXAppContextSessionIDKey);
  else
    defaults->removeObjectForKey(LXAppContextSessionIDKey);
  return defaults->synchronize() ? StorageFault::none : defaults->unsavedBecause();
}

std::string LXAppContext::UDID() const { return HVKSharedUDID::sharedUDID(); }

Ref<LXAPISession> LXAppContext::apiSession() const {
  std::lock_guard lock(apiSessionMutex_);
  return apiSession_;
}

uint64_t LXAppContext::userID() const {
  auto session = apiSession();
  return session ? session->userID() : 0;
}

void LXAppContext::restorePreviousAPISession() {
  auto identifier = sessionIdentifier();
  bool foundAgain = false;
  if ((!identifier || identifier->empty()) && NSUserDefaults::standardUserDefaults()->damagedFileKeptAside()) {
    // Damaged preferences lost the session's name, not the session.
    identifier = soleStoredSession();
    foundAgain = identifier.has_value();
    preferencesDamage_ = foundAgain ? "the preferences were damaged and are kept aside; the session was found again"
                                    : "the preferences were damaged and are kept aside; sign in again";
  }
  if (!identifier || identifier->empty()) return;
  if (auto current = apiSession(); current && current->identifier() == *identifier) return;
  // A session found again is named in the preferences anew.
  restoringPreviousAPISession_ = !foundAgain;
  setApiSession(apiSessionWithIdentifier(identifier));
  restoringPreviousAPISession_ = false;
}

std::optional<std::string> LXAppContext::soleStoredSession() const {
  std::optional<std::string> found;
  std::filesystem::file_time_type latest;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fileManager_->router()->sessionRootPath(), error)) {
    const std::string name = entry.path().filename().string();
    // Only a plain name is an identifier as it was given.
    if (!entry.is_directory(error) || sessionStoreDirectoryName(name) != name) continue;
    if (!keychain_->stringForKey(name + ":access_token")) continue;
    // Of sessions an earlier sign-in could not end, the last one used.
    const auto used = entry.last_write_time(error);
    if (found && used <= latest) continue;
    found = name;
    latest = used;
  }
  return found;
}

Ref<LXAPISession> LXAppContext::apiSessionWithIdentifier(const std::optional<std::string>& identifier) {
  auto storage = LXPersistantAPISessionStorage::initWithKeychain(keychain_, fileManager_->router()->sessionRootPath(),
                                                                 identifier);
  return LXAPISession::initWithUDID(UDID(), env_, storage);
}

void LXAppContext::setApiSession(Ref<LXAPISession> session) {
  Ref<LXAPISession> old = apiSession();
  if (old == session || (old && session && old->isEqual(session))) return;
  NSNotification::UserObjects sessions;
  if (session) sessions[LXAppContextNewAPISessionUserInfoKey] = session;
  if (old) sessions[LXAppContextOldAPISessionUserInfoKey] = old;
  auto center = NSNotificationCenter::defaultCenter();
  auto self = selfAs<LXAppContext>();
  center->postNotification(NSNotification::create(LXAppContextWillChangeAPISessionNotification, self, {}, sessions));
  {
    std::lock_guard lock(apiSessionMutex_);
    apiSession_ = session;
  }
  // A restored session is the one the preferences name: writing its name back
  // would only put back an older name over one another process wrote since.
  if (!restoringPreviousAPISession_)
    setSessionIdentifier(session ? std::optional<std::string>(session->identifier()) : std::nullopt);
  if (old) old->obsolete();
  if ((old ? old->userID() : 0) != (session ? session->userID() : 0)) updateUserRuntimeWithCompletion(nullptr);
  center->postNotification(NSNotification::create(LXAppContextDidChangeAPISessionNotification, self, {}, sessions));
}

void LXAppContext::purgeGlobalData() {
  Ref<LXAPISession> session = apiSession();
  if (!session) session = apiSessionWithIdentifier(sessionIdentifier());
  session->expire();
}

// --- The per-user runtime -----------------------------------------------------------

void LXAppContext::setupUserRuntime() {
  uint64_t id = userID();
  if (id == 0) return;
  auto self = selfAs<LXAppContext>();
  user_ = LXUser::userWithContext(self, true);
  fileManager_ = LXFileManager::init();
  fileManager_->router()->setUserID(id);
  fileManager_->setupUserDirectories();
  userDatabaseOpening_ = LXMigration::lx_openUserDatabaseAtPath(*fileManager_->router()->sqlitePath());
  // What an earlier sign-out kept goes back before the sync starts, which sends it.
  if (userDatabaseOpening_.opened && !userDatabaseOpening_.readOnly) {
    if (auto kept = fileManager_->router()->unsentRowsPath(); kept && !lx_restoreUnsentRows(DBDatabase::shared(), *kept))
      HVKLogger::sharedLogger()->logWithLevel(3, "The unsent rows kept at %s stay there for the next sign-in",
                                              kept->c_str());
  }
  // The shelf, then the download manager (6) and the sync manager (7).
  userRuntime_ = LXUserRuntime::make(self);
  notificationManager_ = LXNeighbours::make<LXNotificationManager>(LXNotificationManager::kClassName);
}

void LXAppContext::clearUserRuntime() {
  if (userRuntime_) userRuntime_->tearDown();
  userRuntime_.reset();
  notificationManager_.reset();
  if (DBDatabase::shared().isOpen()) DBDatabase::shared().close();
  userDatabaseOpening_ = {};
  fileManager_ = LXFileManager::init();
  user_.reset();
}

void LXAppContext::updateUserRuntimeWithCompletion(const std::function<void()>& completion) {
  clearUserRuntime();
  if (completion) completion();
  setupUserRuntime();
}

StorageFault LXAppContext::purgeUserData(bool discardUnsent) {
  uint64_t id = userID();
  if (id == 0) return StorageFault::none;
  if (StorageFault fault = stopSyncAndSetAsideUnsentRows(discardUnsent); fault != StorageFault::none) return fault;
  removeEveryShelfItem();
  Ref<LXFileManager> captured = fileManager_;
  updateUserRuntimeWithCompletion([captured, id] {
    captured->router()->setUserID(id);
    captured->cleanUpUserDirectories();
  });
  return StorageFault::none;
}

std::optional<std::string> LXAppContext::unsentRowsPath() const {
  // The runtime's router: during an expiry it still names the user going.
  return fileManager_ ? fileManager_->router()->unsentRowsPath() : std::nullopt;
}

LXUnsentRowCounts LXAppContext::unsentRows() const {
  if (userID() == 0 || !userDatabaseOpening_.opened) return {};
  return lx_countUnsentRows(DBDatabase::shared());
}

StorageFault LXAppContext::stopSyncAndSetAsideUnsentRows(bool discard) {
  if (userRuntime_) userRuntime_->stopSync();
  StorageFault fault = StorageFault::none;
  if (discard) {
    if (auto kept = unsentRowsPath()) NSFileManager::defaultManager()->removeItemAtPath(*kept);
  } else {
    fault = keepUnsentRows();
  }
  // Still signed in as before: the sync goes on.
  if (fault != StorageFault::none && userRuntime_) userRuntime_->resumeSync();
  return fault;
}

StorageFault LXAppContext::keepUnsentRows() const {
  auto kept = unsentRowsPath();
  if (!kept) return StorageFault::none;
  if (!userDatabaseOpening_.opened || !DBDatabase::shared().isOpen()) {
    // A database the storage would not open holds rows nobody can copy: it stays.
    auto database = fileManager_->router()->sqlitePath();
    bool onDisk = database && NSFileManager::defaultManager()->fileExistsAtPath(*database);
    if (!onDisk) return StorageFault::none;
    return userDatabaseOpening_.fault != StorageFault::none ? userDatabaseOpening_.fault : StorageFault::notWritable;
  }
  const LXUnsentRowCounts counts = lx_countUnsentRows(DBDatabase::shared());
  if (counts.readable() && !counts.any()) return StorageFault::none;
  return lx_keepUnsentRows(DBDatabase::shared(), *kept);
}

StorageFault LXAppContext::prepareSignOut(bool discardUnsent) {
  Ref<LXAPISession> session = apiSession();
  if (!session || userID() == 0) return StorageFault::none;
  if (StorageFault fault = stopSyncAndSetAsideUnsentRows(discardUnsent); fault != StorageFault::none) return fault;
  signOutPrepared_ = session;
  return StorageFault::none;
}

void LXAppContext::apiSessionDidExpire(const Ref<NSNotification>& notification) {
  // Identity, not equality: a session being built or already replaced is not ours.
  auto current = apiSession();
  if (!current || notification->object().get() != current.get()) return;
  Ref<LXFileManager> files = fileManager_;
  files->router()->setUserID(current->userID());
  // Withdrawn by the server: the home stays, unsent rows and all, for the next sign-in.
  bool keepsData = notification->userInfo()["reason"].asUInt64() == 1;
  const bool prepared = signOutPrepared_.lock() == current;
  signOutPrepared_.reset();
  if (!keepsData && !prepared) {
    // An expiry nobody readied (the start-up reset, a caller of expire): the
    // rows are kept here, and when they cannot be, the home stays with them.
    if (userRuntime_) userRuntime_->stopSync();
    if (StorageFault fault = keepUnsentRows(); fault != StorageFault::none) {
      HVKLogger::sharedLogger()->logWithLevel(3, "The unsent rows of user %llu could not be kept (%s): the home stays",
                                              static_cast<unsigned long long>(current->userID()),
                                              describeStorageFault(fault));
      keepsData = true;
    }
  }
  if (!keepsData) removeEveryShelfItem();
  // The runtime goes before its files: its workers and the open database would
  // otherwise write into a home being removed.
  clearUserRuntime();
  if (keepsData) {
    files->cleanUpUserCaches();
  } else {
    files->cleanUpUserDirectories();
  }
  // Replies loaded for this user are not the next one's to read.
  NSURLCache::sharedURLCache()->removeAllCachedResponses();
  // The preferences naming another session now means another process signed
  // in meanwhile: that session is the one to go on with, not a fresh one.
  restorePreviousAPISession();
  if (apiSession() == current) setApiSession(apiSessionWithIdentifier(std::nullopt));
}

void LXAppContext::removeEveryShelfItem() {
  if (userRuntime_) userRuntime_->removeEveryShelfItem();
}

Ref<LXLocalShelfManager> LXAppContext::shelfManager() const {
  return userRuntime_ ? userRuntime_->shelfManager() : nullptr;
}

Ref<LXDownloadManager> LXAppContext::downloadManager() const {
  return userRuntime_ ? userRuntime_->downloadManager() : nullptr;
}

Ref<LXSyncManager> LXAppContext::syncManager() const {
  return userRuntime_ ? userRuntime_->syncManager() : nullptr;
}

// --- Tracking information -------------------------------------------------------------

std::optional<Value> LXAppContext::trackingInfoWithCurrentContext() const {
  uint64_t id = userID();
  if (id == 0) return std::nullopt;
  uint8_t type = user_ ? user_->type() : LXUser::kTypeNotLoaded;
  return Value::dictionary({{"user_id", id}, {"user_type", static_cast<uint64_t>(type)}});
}

namespace {

Value mergedTrackingInfo(const Value& trackingInfo, const Ref<LXAppContext>& context) {
  Value merged = Value::Dictionary{};
  if (context)
    if (auto info = context->trackingInfoWithCurrentContext()) merged = *info;
  if (trackingInfo.isDictionary())
    for (const auto& [key, value] : trackingInfo.dictionaryItems()) merged.set(key, value);
  return merged;
}

}  // namespace

void LXAnalytics::logWithEventName(const std::string& eventName, const Ref<LXAppContext>& context) {
  logWithEventName(eventName, mergedTrackingInfo(Value(), context));
}

void LXAnalytics::logWithEventName(const std::string& eventName, const Value& trackingInfo,
                                   const Ref<LXAppContext>& context) {
  logWithEventName(eventName, mergedTrackingInfo(trackingInfo, context));
}

void LXAnalytics::beginEventWithName(const std::string& eventName, const Value& trackingInfo,
                                     const Ref<LXAppContext>& context) {
  beginEventWithName(eventName, mergedTrackingInfo(trackingInfo, context));
}

void LXAnalytics::endEventWithName(const std::string& eventName, const Value& trackingInfo,
                                   const Ref<LXAppContext>& context) {
  endEventWithName(eventName, mergedTrackingInfo(trackingInfo, context));
}
