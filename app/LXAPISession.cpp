/*
 * Runs the signed-in state of one API user: it builds the HTTP manager from the stored tokens,
 * creates tasks, and moves the status between expired, authenticating, authorized and refreshing.
 * A task that meets an expired access token comes back through handleAccessTokenExpiredTask, waits
 * in the pending queue during one shared refresh, and is then restarted or failed. Sign-ins write
 * the storage first and then call setupHttpSession, which reads the tokens back from it.
 * handoffLock_ covers the status together with the pending queue, and fieldsMutex_ covers the
 * manager, storage, user ID and age.
 */
#include "app/LXAPISession.h"

#include "app/LXHTTPHeaderFields.h"
#include "app/LXJSONResponseSerializer.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

Ref<NSError> requestRefusedError() {
  return NSError::withDescription(LXAPISessionErrorDomain, 1, "The session is expired or signing in.");
}

// An HTTP 400 reply's "code" when it lies in 100-127, else 0.
int64_t oauthCode(const Ref<NSURLResponse>& response, const Value& reply) {
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  if (!http || http->statusCode() != 400 || reply.isNull()) return 0;
  int64_t code = 0;
  if (!zk_scanIntegerValue(reply, &code, "code")) return 0;
  return code >= 100 && code <= 127 ? code : 0;
}

// Read when a configuration is built, so a new value reaches only managers created afterwards; an
// HTTP manager already in use keeps its old limit until setupHttpSession replaces it.
std::atomic<double> resourceTimeout{LXAPISession::kResourceTimeoutInterval};

// An API request ends in a time-out after this long in all, however slowly
// its body keeps trickling in; the idle limit alone never fires then.
Ref<NSURLSessionConfiguration> apiSessionConfiguration() {
  // The timeout is set on a copy, which leaves the configuration object it came from unchanged.
  Ref<NSURLSessionConfiguration> configuration = NSURLSessionConfiguration::ephemeralSessionConfiguration()->copy();
  configuration->setTimeoutIntervalForResource(resourceTimeout.load());
  return configuration;
}

// A field that is absent, not a string or empty gives nullopt, so callers test for a usable token
// in one step and an empty token never counts as one.
std::optional<std::string> stringField(const Value& reply, const char* key) {
  const std::string* text = reply[key].stringIf();
  return text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

Ref<NSError> LXAPISessionUnsavedSignInError(LXAPISessionStorageProblem problem) {
  return NSError::withDescription(LXAPISessionErrorDomain, LXAPISessionErrorSignInNotSaved, describeUnsavedSignIn(problem));
}

// The counterpart of LXAPISessionUnsavedSignInError: it gives back the description only when both
// domain and code match, and "" for a null error or one of another kind, so a caller can pass in
// whatever a sign-in failure delivered.
std::string LXAPISessionUnsavedSignInCause(const Ref<NSError>& error) {
  if (!error || error->domain() != LXAPISessionErrorDomain || error->code() != LXAPISessionErrorSignInNotSaved) return "";
  return error->localizedDescription();
}

// The fields are filled before setupHttpSession because it reads the UDID, the environment and the
// storage. The session must already be owned by a Ref at that point: set-up can end in
// expireWithReason, which takes a Ref to the session for its notifications.
Ref<LXAPISession> LXAPISession::initWithUDID(std::string UDID, Ref<LXEnv> env, Ref<LXAPISessionStorage> storage) {
  auto session = std::make_shared<LXAPISession>();
  session->cache_ = LXAPICache::init();
  session->UDID_ = std::move(UDID);
  session->env_ = std::move(env);
  session->storage_ = std::move(storage);
  session->setupHttpSession();
  return session;
}

double LXAPISession::resourceTimeoutInterval() { return resourceTimeout.load(); }

void LXAPISession::setResourceTimeoutInterval(double seconds) { resourceTimeout.store(seconds); }

// Gives a bare manager with the overall timeout and the reply size limit. Request headers and
// serializers are left to the caller, which is why setupHttpSession and the sign-in code each add
// their own.
Ref<HTTPSessionManager> LXAPISession::sessionManager(Ref<NSURL> baseURL) {
  auto manager = HTTPSessionManager::managerWithBaseURL(std::move(baseURL), apiSessionConfiguration());
  manager->setMaximumResponseLength(kMaximumReplyLength);
  return manager;
}

std::string LXAPISession::identifier() const { return storage()->identifier(); }

uint64_t LXAPISession::userID() const {
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  return userID_;
}

// Returns a Ref taken under the lock, so a caller goes on with the same storage even if obsolete()
// swaps the field meanwhile. fieldsMutex_ is not recursive: code that already holds it must read
// storage_ directly, not through this method.
Ref<LXAPISessionStorage> LXAPISession::storage() const {
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  return storage_;
}

int64_t LXAPISession::age() const {
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  return age_;
}

Ref<HTTPSessionManager> LXAPISession::httpSession() const {
  std::lock_guard<std::mutex> lock(fieldsMutex_);
  return httpSession_;
}

// Two session objects are equal when their storages carry the same identifier, whatever their
// status or tokens.
bool LXAPISession::isEqual(const Ref<LXAPISession>& other) const {
  return other && (other.get() == this || other->identifier() == identifier());
}

// --- Set-up and status --------------------------------------------------------

void LXAPISession::setupHttpSession() {
  // The new manager is completed in a local variable and installed only at the end, so other
  // threads get either the old one or the finished one from httpSession(). Each call builds a new
  // manager from what the storage holds now, so it must run after the tokens are written.
  auto manager = sessionManager(env_->APIBaseURL());
  manager->setResponseSerializer(LXJSONResponseSerializer::serializer());
  auto serializer = HTTPRequestSerializer::JSONSerializer();
  for (const auto& [name, value] : LXHTTPHeaderFields::allHTTPHeaderFields())
    serializer->setValueForHTTPHeaderField(value, name);
  serializer->setValueForHTTPHeaderField("application/json", "Content-Type");
  serializer->setValueForHTTPHeaderField(UDID_, "X-UDID");
  // Set after the common headers, so an environment header of the same name replaces the common
  // one.
  for (const auto& [name, value] : env_->APIAdditionalHeaders()) serializer->setValueForHTTPHeaderField(value, name);
  manager->setRequestSerializer(serializer);

  auto storage = this->storage();
  std::optional<std::string> accessToken = storage->accessToken();
  uint64_t userID = 0;
  if (accessToken) {
    if (!storage->isActive()) storage->setActive(true);
    userID = storage->userID();
    // The bearer header needs both a token and a user ID; with user ID 0 the manager is still
    // installed, but without authorization.
    if (userID != 0) serializer->setValueForHTTPHeaderField("Bearer " + *accessToken, "Authorization");
  }
  // A damaged key store lost the tokens, not the user: the user's own data
  // stays readable, unauthorised, until the user signs in again.
  const bool keyStoreDamaged = !accessToken && storage->problem() == LXAPISessionStorageProblem::keyStoreDamaged;
  if (keyStoreDamaged) {
    if (!storage->isActive()) storage->setActive(true);
    userID = storage->userID();
  }
  {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    // The age counts set-ups. Tasks carry the age they were created at, which lets
    // handleAccessTokenExpiredTask tell a task sent with the current tokens from one sent before
    // the last refresh.
    ++age_;
    httpSession_ = manager;
    // In the remaining case, no token and an undamaged key store, userID_ keeps the value it had.
    if (accessToken || keyStoreDamaged) userID_ = userID;
  }
  // Without a token the status is left as it is, also for a damaged key store whose user ID was
  // just restored.
  if (!accessToken) return;
  if (userID != 0) {
    setStatus(LXAPISessionStatusAuthorized);
    return;
  }
  // A store that could not be opened says nothing about the sign-in: the
  // session stays unauthorised with its tokens kept for a later run.
  if (auto problem = storage->problem(); problem != LXAPISessionStorageProblem::none) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Session store unavailable: %s",
                                            describeSessionStorageProblem(problem));
    return;
  }
  // Reached with a token, no user ID and a storage that reports no problem: the token belongs to
  // nobody known, so the session ends. This has to stay outside the locked block above, since
  // expireWithReason takes fieldsMutex_ again through storage().
  expireWithReason(1);
}

// The status is atomic but is still written under handoffLock_, because startTask checks it and
// queues a task as one step. A write outside the lock could fall between the two.
void LXAPISession::setStatus(LXAPISessionStatus status) {
  ZKHandoffLockGuard guard(handoffLock_);
  status_.store(status, std::memory_order_relaxed);
}

bool LXAPISession::isInStatus(LXAPISessionStatus status) const {
  // The lock is not declared mutable, so a const method has to cast to take it; the session's
  // visible state does not change.
  ZKHandoffLockGuard guard(const_cast<ZKHandoffLock&>(handoffLock_));
  return status_.load(std::memory_order_relaxed) == status;
}

// Compares and sets in one locked step, so when several threads attempt the same transition
// exactly one gets true. The single refresh and the single running sign-in both rest on this.
bool LXAPISession::setStatusFromStatus(LXAPISessionStatus status, LXAPISessionStatus expected) {
  ZKHandoffLockGuard guard(handoffLock_);
  if (status_.load(std::memory_order_relaxed) != expected) return false;
  status_.store(status, std::memory_order_relaxed);
  return true;
}

// --- Requests -------------------------------------------------------------------

Ref<LXAPITask> LXAPISession::apiTaskWithMethod(const std::string& method, const std::string& URL,
                                               const Value& parameters, const NSHTTPHeaderFields& headers,
                                               LXAPITask::BodyConstructionBlock block, LXAPITask::Success success,
                                               LXAPITask::Failure failure, bool autoStart) {
  // Only the expired and authenticating states refuse a request. During a refresh the task is
  // created as usual and startTask parks it.
  LXAPISessionStatus status = this->status();
  if (status == LXAPISessionStatusExpired || status == LXAPISessionStatusAuthenticating) {
    // The failure block runs later on the main queue, after this method has returned nullptr, and
    // gets a null task. Callers must therefore accept both a null result and a null task.
    if (failure) DispatchQueue::main()->async([failure] { failure(nullptr, requestRefusedError(), nullptr, Value()); });
    return nullptr;
  }
  auto task = std::make_shared<LXAPITask>();
  // Stamped at creation, not at start: a task built before a refresh and started after it carries
  // the older age.
  task->setSessionAge(age());
  task->setSession(selfAs<LXAPISession>());
  task->setMethod(method);
  task->setUrl(URL);
  task->setHeaders(headers);
  task->setBodyConstructionBlock(std::move(block));
  task->setParameters(parameters);
  task->setSuccessBlock(std::move(success));
  task->setFailureBlock(std::move(failure));
  // With autoStart false the caller can finish configuring the task and must then start it through
  // startTask, as the cached GET does.
  if (autoStart) startTask(task);
  return task;
}

Ref<LXAPITask> LXAPISession::apiTaskWithMethod(const std::string& method, const std::string& URL,
                                               const Value& parameters, const NSHTTPHeaderFields& headers,
                                               LXAPITask::Success success, LXAPITask::Failure failure, bool autoStart) {
  return apiTaskWithMethod(method, URL, parameters, headers, nullptr, std::move(success), std::move(failure),
                           autoStart);
}

Ref<LXAPITask> LXAPISession::GET(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                                 LXAPITask::Failure failure) {
  return apiTaskWithMethod("GET", URL, parameters, {}, std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::GET(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                                 LXAPITask::Success success, LXAPITask::Failure failure) {
  return apiTaskWithMethod("GET", URL, parameters, headers, std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::POST(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                                  LXAPITask::Failure failure) {
  return apiTaskWithMethod("POST", URL, parameters, {}, std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::POST(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                                  LXAPITask::Success success, LXAPITask::Failure failure) {
  return apiTaskWithMethod("POST", URL, parameters, headers, std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::POST(const std::string& URL, const Value& parameters,
                                  LXAPITask::BodyConstructionBlock block, LXAPITask::Success success,
                                  LXAPITask::Failure failure) {
  return apiTaskWithMethod("POST", URL, parameters, {}, std::move(block), std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::PUT(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                                 LXAPITask::Failure failure) {
  return apiTaskWithMethod("PUT", URL, parameters, {}, std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::PUT(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                                 LXAPITask::Success success, LXAPITask::Failure failure) {
  return apiTaskWithMethod("PUT", URL, parameters, headers, std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::DELETE(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                                    LXAPITask::Failure failure) {
  return apiTaskWithMethod("DELETE", URL, parameters, {}, std::move(success), std::move(failure), true);
}

Ref<LXAPITask> LXAPISession::DELETE(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                                    LXAPITask::Success success, LXAPITask::Failure failure) {
  return apiTaskWithMethod("DELETE", URL, parameters, headers, std::move(success), std::move(failure), true);
}

// Only the two policies tested below read the cache. Under another policy the request ignores what
// is cached, yet its reply is still stored under cacheKey, so a later cached read can use it.
Ref<LXAPITask> LXAPISession::GET(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                                 LXAPITask::Success success, LXAPITask::Failure failure, const std::string& cacheKey,
                                 double cacheDuration, uint64_t cachePolicy) {
  std::optional<Value> cached;
  bool cachedNull = false;
  if (cachePolicy == LXAPICachePolicyCacheOnly) {
    // An expired entry counts as a miss here, because the two-argument form of objectForKey
    // without the flag does not allow expired data.
    cached = cache_->objectForKey(cacheKey);
    cachedNull = !cached;
  } else if (cachePolicy == LXAPICachePolicyCacheElseNetwork) {
    cached = cache_->objectForKey(cacheKey);
  }
  auto cache = cache_;
  // A failed request also drops the entry under its key, so later cached reads do not go on
  // serving data the server no longer confirms. The wrapper holds the cache and not the session,
  // and runs for a request refused by the session status as well.
  LXAPITask::Failure failureWrapper = [cache, cacheKey, failure](const Ref<LXAPITask>& task, const Ref<NSError>& error,
                                                                 const Ref<NSHTTPURLResponse>& response,
                                                                 const Value& reply) {
    cache->removeObjectForKey(cacheKey);
    if (failure) failure(task, error, response, reply);
  };
  LXAPITask::Success successWrapper = [cache, cacheKey, cacheDuration, success, failure](
                                          const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>& response,
                                          const Value& reply) {
    // A response marks a reply from the network, and only that is stored. A reply without one is
    // passed on without being stored again, so reading a cached value does not extend its
    // lifetime: an entry stored for 60 seconds still expires 60 seconds after it was fetched.
    if (response) {
      cache->setObject(reply, cacheKey, cacheDuration);
      if (success) success(task, response, reply);
    } else if (task && task->cachedResponseIsNull()) {
      if (failure)
        failure(task, NSError::withDescription(LXAPITaskErrorDomain, 0, "No cached reply."), nullptr, Value());
    } else if (success) {
      success(task, nullptr, reply);
    }
  };
  // Created without starting, because the cached value and the miss flag must be on the task
  // before it runs.
  auto task = apiTaskWithMethod("GET", URL, parameters, headers, std::move(successWrapper), std::move(failureWrapper),
                                false);
  if (!task) return nullptr;
  task->setCachedResponseObject(cached);
  task->setCachedResponseIsNull(cachedNull);
  startTask(task);
  return task;
}

void LXAPISession::startTask(const Ref<LXAPITask>& task) {
  {
    // The status check and the queueing share one lock with the status changes. A task is thus
    // either queued before the refresh ends, and picked up by the resume that follows, or it sees
    // the new status and starts at once; it cannot be left behind in the queue. The lock is
    // released before resume().
    ZKHandoffLockGuard guard(handoffLock_);
    if (status_.load(std::memory_order_relaxed) == LXAPISessionStatusRefreshing) {
      pendingQueue_.push_back(task);
      return;
    }
  }
  task->resume();
}

// --- Pending queue and refresh ----------------------------------------------------

void LXAPISession::addPendingTask(const Ref<LXAPITask>& task) {
  ZKHandoffLockGuard guard(handoffLock_);
  pendingQueue_.push_back(task);
}

// Swaps the whole queue out under the lock. Two threads draining at once cannot both get the same
// task, and the callers restart or fail the tasks with the lock released, so those may queue
// again.
std::vector<Ref<LXAPITask>> LXAPISession::takePendingQueue() {
  std::vector<Ref<LXAPITask>> queue;
  ZKHandoffLockGuard guard(handoffLock_);
  queue.swap(pendingQueue_);
  return queue;
}

// Fails each waiting task in a main-queue block of its own, with no error, response or reply. The
// blocks are handed out from a global queue, so the caller, often in the middle of expiring the
// session, returns before any of them needs to have run.
void LXAPISession::clearPendingQueue() {
  auto queue = takePendingQueue();
  if (queue.empty()) return;
  DispatchQueue::global()->async([queue = std::move(queue)] {
    for (const auto& task : queue)
      DispatchQueue::main()->async([task] { task->callFailure(nullptr, nullptr, Value()); });
  });
}

void LXAPISession::resumePendingQueue() {
  // The loop runs over a queue already taken, so a task that is queued again during its restart
  // waits for the next drain and does not prolong this one.
  for (const auto& task : takePendingQueue()) task->restart();
}

void LXAPISession::handleAccessTokenExpiredTask(const Ref<LXAPITask>& task) {
  // The task is queued before the status is looked at, so whichever branch or thread drains the
  // queue next finds it there.
  addPendingTask(task);
  // Suppose two tasks created at age 3 both meet an expired token. The first moves the status to
  // refreshing and starts the refresh; the second fails that transition, matches no branch and
  // waits. A third one that reports after the refresh, when the age is 4, skips this branch and is
  // restarted with the new tokens.
  if (task->sessionAge() == age() && setStatusFromStatus(LXAPISessionStatusRefreshing, LXAPISessionStatusAuthorized)) {
    refreshAuthentication();
  } else if (isInStatus(LXAPISessionStatusAuthorized)) {
    resumePendingQueue();
  } else if (isInStatus(LXAPISessionStatusExpired)) {
    clearPendingQueue();
  }
}

// Used for the token refresh. The manager is separate from httpSession_, so the authorization
// header set up there, with its outdated token, is not copied to this request. The serializer
// passed in is modified and then belongs to the manager.
Ref<HTTPSessionManager> LXAPISession::authenticationManager(Ref<HTTPRequestSerializer> serializer) const {
  auto manager = sessionManager();
  for (const auto& [name, value] : LXHTTPHeaderFields::allHTTPHeaderFields())
    serializer->setValueForHTTPHeaderField(value, name);
  serializer->setValueForHTTPHeaderField(UDID_, "X-UDID");
  manager->setRequestSerializer(serializer);
  return manager;
}

// Expects the status to be refreshing already, as handleAccessTokenExpiredTask sets it. While the
// session lives, every outcome must leave that state, since new tasks pile up in the queue until
// it ends: success restarts them, and expireWithReason fails them.
void LXAPISession::refreshAuthentication() {
  auto storage = this->storage();
  std::optional<std::string> refreshToken = storage->refreshToken();
  if (!refreshToken) {
    expireWithReason(1);
    return;
  }
  Value fields = Value::dictionary({{"grant_type", "refresh_token"},
                                    {"refresh_token", *refreshToken},
                                    {"client_id", env_->APIClientID()},
                                    {"client_secret", env_->APIClientSecret()}});
  auto manager = authenticationManager(HTTPRequestSerializer::serializer());
  auto request = manager->requestSerializer()->requestWithMethod("POST", env_->APIAuthURL()->absoluteString(), fields);
  // The running request does not keep the session alive. If the session is gone when the reply
  // comes, the reply is dropped and no tokens are written.
  Weak<LXAPISession> weakSelf = selfAs<LXAPISession>();
  manager
      ->dataTaskWithRequest(*request,
                            [weakSelf](const Ref<NSURLResponse>&, const Value& reply, const Ref<NSError>& error) {
                              auto self = weakSelf.lock();
                              if (!self) return;
                              if (error) {
                                HVKLogger::sharedLogger()->logWithLevel(4, "Token refresh failed: %s",
                                                                        error->description().c_str());
                                self->expireWithReason(1);
                                return;
                              }
                              uint64_t replyUserID = 0;
                              auto accessToken = stringField(reply, "access_token");
                              auto storage = self->storage();
                              // The reply must name the user this storage belongs to. With 42
                              // stored, a reply for 43, or one without a readable ID, expires the
                              // session, so one user's tokens never end up beside another user's
                              // data.
                              if (!zk_scanUnsignedIntegerValue(reply, &replyUserID, "halvik_user_id") ||
                                  replyUserID != storage->userID() || !accessToken) {
                                self->expireWithReason(1);
                                return;
                              }
                              // Both tokens go into the storage before setupHttpSession, which
                              // builds the new authorization header from there.
                              storage->setAccessToken(accessToken);
                              storage->setRefreshToken(stringField(reply, "refresh_token"));
                              self->setupHttpSession();
                              // Conditional on purpose of order: setupHttpSession may already have
                              // authorized or expired the session, and an expiry must not be
                              // overwritten. The waiting tasks restart only after this, so they
                              // find the new manager and do not queue themselves again.
                              self->setStatusFromStatus(LXAPISessionStatusAuthorized, LXAPISessionStatusRefreshing);
                              self->resumePendingQueue();
                              // The run goes on with them from memory; the user
                              // hears now, not at the next start, that they are not kept.
                              if (const auto unsaved = storage->tokensUnsavedBecause();
                                  unsaved != LXAPISessionStorageProblem::none) {
                                HVKLogger::sharedLogger()->logWithLevel(3, "Refreshed tokens not kept: %s",
                                                                        describeUnsavedSignIn(unsaved));
                                NSNotificationCenter::defaultCenter()->postNotificationName(
                                    LXAPISessionTokensNotSavedNotification, self,
                                    Value::dictionary({{"problem", static_cast<unsigned long long>(unsaved)}}));
                              }
                            })
      ->resume();
}

// --- Sign-in ----------------------------------------------------------------------

bool LXAPISession::enterAuthenticationWithFailure(const SignInFailure& failure) {
  // A sign-in can start only from the expired state, which also covers a session nobody has signed
  // in to yet. A second attempt while one is running is refused through the failure block and
  // leaves the running one alone. After true the status is authenticating, and the caller must see
  // that it is left again.
  if (setStatusFromStatus(LXAPISessionStatusAuthenticating, LXAPISessionStatusExpired)) return true;
  if (failure) {
    DispatchQueue::main()->async([failure] {
      failure(NSError::withDescription(LXAPISessionErrorDomain, 2, "The session is already signed in."));
    });
  }
  return false;
}

void LXAPISession::leaveAuthenticationWithStatus(LXAPISessionStatus status) { setStatus(status); }

void LXAPISession::authenticateWithUsername(const std::string& username, const std::string& password,
                                            SignInSuccess success, SignInFailure failure) {
  // The status is claimed before the request is built, so two quick calls cannot both send
  // credentials.
  if (!enterAuthenticationWithFailure(failure)) return;
  Value fields = Value::dictionary({{"grant_type", "password"},
                                    {"username", username},
                                    {"password", password},
                                    {"client_id", env_->APIClientID()},
                                    {"client_secret", env_->APIClientSecret()}});
  authenticateWithURLRequest(HTTPRequestSerializer::serializer()->requestWithMethod(
                                 "POST", env_->APIAuthURL()->absoluteString(), fields),
                             std::move(success), std::move(failure));
}

void LXAPISession::authenticateWithOpenID(const std::string& openID, const std::string& openIDAccessToken,
                                          const std::string& openIDApplicationID, const std::string& openIDType,
                                          const std::string& openIDSource, SignInSuccess success,
                                          SignInFailure failure) {
  // The same claim and the same hand-over as the password sign-in; only the grant type and its
  // fields differ.
  if (!enterAuthenticationWithFailure(failure)) return;
  Value fields = Value::dictionary({{"grant_type", "openid"},
                                    {"openid", openID},
                                    {"openid_access_token", openIDAccessToken},
                                    {"openid_appid", openIDApplicationID},
                                    {"openid_type", openIDType},
                                    {"source", openIDSource},
                                    {"client_id", env_->APIClientID()},
                                    {"client_secret", env_->APIClientSecret()}});
  authenticateWithURLRequest(HTTPRequestSerializer::serializer()->requestWithMethod(
                                 "POST", env_->APIAuthURL()->absoluteString(), fields),
                             std::move(success), std::move(failure));
}

void LXAPISession::authenticateAnonymousWithSucess(SignInSuccess success, SignInFailure failure) {
  authenticateAnonymousWithCaptchaID(std::nullopt, std::nullopt, std::move(success), std::move(failure));
}

void LXAPISession::authenticateAnonymousWithCaptchaID(const std::optional<std::string>& captchaID,
                                                      const std::optional<std::string>& captchaCode,
                                                      SignInSuccess success, SignInFailure failure) {
  if (!enterAuthenticationWithFailure(failure)) return;
  Value fields = Value::dictionary({{"key", env_->APIClientID()}, {"secret", env_->APIClientSecret()}});
  // The captcha fields travel together or not at all: a code given without an ID is ignored, and
  // an ID without a code still sends both.
  if (captchaID) {
    fields.set("captcha_id", *captchaID);
    fields.set("captcha_code", captchaCode.value_or(std::string()));
  }
  // The anonymous endpoint gets its fields as JSON, while the password and open-ID sign-ins use
  // the plain serializer.
  authenticateWithURLRequest(HTTPRequestSerializer::JSONSerializer()->requestWithMethod(
                                 "POST", env_->APIAnonymousAuthURL()->absoluteString(), fields),
                             std::move(success), std::move(failure));
}

// The common end of all three sign-ins. It is entered with the status at authenticating and moves
// it to authorized or back to expired before it queues the caller's block on the main queue.
void LXAPISession::authenticateWithURLRequest(std::optional<NSURLRequest> request, SignInSuccess success,
                                              SignInFailure failure) {
  if (!request) {
    // Without this step the status would stay at authenticating, and every later request and
    // sign-in would be refused.
    leaveAuthenticationWithStatus(LXAPISessionStatusExpired);
    if (failure)
      DispatchQueue::main()->async(
          [failure] { failure(NSError::withDescription(LXAPISessionOAuthErrorDomain, 0, "The sign-in request cannot be built.")); });
    return;
  }
  // The request was built by a fresh serializer that knows nothing of this session, so the common
  // headers and the device header are added to it directly.
  for (const auto& [name, value] : LXHTTPHeaderFields::allHTTPHeaderFields())
    request->setValueForHTTPHeaderField(value, name);
  request->setValueForHTTPHeaderField(UDID_, "X-UDID");
  auto manager = sessionManager();
  Weak<LXAPISession> weakSelf = selfAs<LXAPISession>();
  manager
      ->dataTaskWithRequest(*request, [weakSelf, success, failure](const Ref<NSURLResponse>& response,
                                                                   const Value& reply, const Ref<NSError>& error) {
        auto self = weakSelf.lock();
        if (!self) return;
        uint64_t userID = 0;
        auto accessToken = stringField(reply, "access_token");
        // All four conditions must hold. A reply with status 200 but user ID 0 or no token is
        // treated as a failed sign-in.
        bool granted = !error && zk_scanUnsignedIntegerValue(reply, &userID, "halvik_user_id") && userID != 0 &&
                       accessToken;
        if (!granted) {
          // The status goes back first, so the failure block can start another sign-in at once.
          self->leaveAuthenticationWithStatus(LXAPISessionStatusExpired);
          // A reply without a user or a token grants nothing, whatever its status.
          // No answer at all is no refusal: the server was never heard.
          const bool unheard = error && !std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
          Value userInfo = Value::dictionary(
              {{NSLocalizedDescriptionKey, unheard ? "The server could not be reached."
                                           : error ? "The sign-in was refused."
                                                   : "The sign-in reply grants no user."}});
          // The server's own words say why ("wrong user name or password").
          if (const std::string* reason = reply.isDictionary() ? reply["message"].stringIf() : nullptr)
            userInfo.set(NSLocalizedFailureReasonErrorKey, *reason);
          else if (unheard && !error->localizedDescription().empty())
            userInfo.set(NSLocalizedFailureReasonErrorKey, error->localizedDescription());
          // The code is taken from the reply only when the request itself failed. An HTTP 400 with
          // code 120 gives 120; a 400 with code 300, a 401, or a successful reply without a user
          // gives 0. The transport error, if there is one, is kept as the underlying error.
          auto oauthError = NSError::create(LXAPISessionOAuthErrorDomain, error ? oauthCode(response, reply) : 0,
                                            userInfo, error);
          // Below warning: the caller tells the user, once.
          HVKLogger::sharedLogger()->logWithLevel(5, "Sign-in failed: %s", oauthError->description().c_str());
          if (failure) DispatchQueue::main()->async([failure, oauthError] { failure(oauthError); });
          return;
        }
        auto storage = self->storage();
        // The storage is made active before anything is written to it, and the tokens and user ID
        // are written before the checks below, which judge the result of these writes.
        storage->setActive(true);
        storage->setAccessToken(accessToken);
        storage->setRefreshToken(stringField(reply, "refresh_token"));
        storage->setUserID(userID);
        // Asked of the storage itself: the token must read back as it was given.
        LXAPISessionStorageProblem unsaved =
            storage->accessToken() == accessToken ? storage->problem() : LXAPISessionStorageProblem::notWritable;
        // Three answers are combined: whether the token reads back, whether the storage reports a
        // problem, and whether it reports unsaved data. The first one that objects gives the
        // reason, so a token that reads back differently yields notWritable even if the storage
        // names no problem itself.
        if (unsaved == LXAPISessionStorageProblem::none) unsaved = storage->unsavedBecause();
        if (unsaved != LXAPISessionStorageProblem::none) {
          // A sign-in the device does not keep would be gone at the next start,
          // and with it the session it replaced: it is refused, naming why,
          // and what it wrote is taken back.
          storage->setActive(false);
          // No set-up has run for the refused sign-in, so the HTTP manager, the user ID and the
          // age are still those from before it.
          self->leaveAuthenticationWithStatus(LXAPISessionStatusExpired);
          auto notSaved = LXAPISessionUnsavedSignInError(unsaved);
          HVKLogger::sharedLogger()->logWithLevel(3, "Sign-in not kept: %s", describeUnsavedSignIn(unsaved));
          if (failure) DispatchQueue::main()->async([failure, notSaved] { failure(notSaved); });
          return;
        }
        self->setupHttpSession();
        self->setStatus(LXAPISessionStatusAuthorized);
        // Queued after the status is authorized, so requests made from the success block are
        // accepted.
        if (success) DispatchQueue::main()->async([success, reply] { success(reply); });
      })
      ->resume();
}

// Takes over the tokens of a registration reply without a sign-in request and without passing
// through the authenticating state. The status follows from setupHttpSession: a token with a user
// ID authorizes the session, a token with user ID 0 in a sound storage expires it, and a reply
// without a token leaves the status as it was.
void LXAPISession::grantAuthorizationWithHVKRegisterResponse(const Value& response) {
  auto storage = this->storage();
  storage->setActive(true);
  uint64_t userID = 0;
  zk_scanUnsignedIntegerValue(response, &userID, "halvik_user_id");
  storage->setUserID(userID);
  storage->setAccessToken(stringField(response, "access_token"));
  storage->setRefreshToken(stringField(response, "refresh_token"));
  setupHttpSession();
}

// --- Lifecycle --------------------------------------------------------------------

void LXAPISession::expireWithReason(uint64_t reason) {
  auto center = NSNotificationCenter::defaultCenter();
  auto self = selfAs<LXAPISession>();
  Value info = Value::dictionary({{"reason", reason}});
  // Posted before anything changes, so observers can still read the old status and the active
  // storage.
  center->postNotificationName(LXAPISessionWillExpireNotification, self, info);
  // The status changes before the queue is cleared. From here startTask queues nothing more, and a
  // task that reports an expired token late sees this status and clears the queue itself.
  setStatus(LXAPISessionStatusExpired);
  storage()->setActive(false);
  clearPendingQueue();
  center->postNotificationName(LXAPISessionDidExpireNotification, self, info);
}

// Ends the session without the two expiry notifications. If it is already expired nothing happens,
// so a second call is harmless to the storage.
void LXAPISession::obsolete() {
  {
    // Check and change are one locked step, so of two simultaneous calls only one goes on to swap
    // the storage.
    ZKHandoffLockGuard guard(handoffLock_);
    if (status_.load(std::memory_order_relaxed) == LXAPISessionStatusExpired) return;
    status_.store(LXAPISessionStatusExpired, std::memory_order_relaxed);
  }
  clearPendingQueue();
  Ref<LXAPISessionStorage> old;
  {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    old = storage_;
    // The session switches to the snapshot before the old storage is deactivated, so callers of
    // storage() from now on read the snapshot and not the object being shut down. The old one is
    // deactivated outside the lock.
    storage_ = old->snapshot();
  }
  old->setActive(false);
}

// Reads from whichever storage is current, so after obsolete() this reads the snapshot.
std::optional<Value> LXAPISession::sessionObjectForKey(const std::string& key) const {
  return storage()->objectForKey(key);
}

// Writes to the current storage too; after obsolete() the value goes to the snapshot and no longer
// to the storage the session started with.
void LXAPISession::setSessionObject(const std::optional<Value>& object, const std::string& key) {
  storage()->setObject(object, key);
}
