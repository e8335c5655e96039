#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/LXAPICache.h"
#include "app/LXAPISessionStorage.h"
#include "app/LXAPITask.h"
#include "app/LXEnv.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/net/HTTPSessionManager.h"

enum LXAPISessionStatus : uint64_t {
  LXAPISessionStatusExpired = 0,         // not signed in, expired or obsolete: requests refused
  LXAPISessionStatusAuthenticating = 1,  // a sign-in or registration is under way: requests refused
  LXAPISessionStatusRefreshing = 2,      // the access token is being refreshed: requests wait
  LXAPISessionStatusAuthorized = 3,      // requests go out at once
};

enum LXAPICachePolicy : uint64_t {
  LXAPICachePolicyCacheOnly = 0,
  LXAPICachePolicyCacheElseNetwork = 1,
  LXAPICachePolicyNetworkOnly = 2,  // as any other value
};

// Code 1: a request refused (expired or authenticating); code 2: a sign-in
// refused (the session is not expired); code 3: a sign-in the server granted
// but the device cannot keep, its description naming why.
inline constexpr const char* LXAPISessionErrorDomain = "com.halvik.read.api";
inline constexpr int64_t LXAPISessionErrorSignInNotSaved = 3;
// The code-3 error of a sign-in refused for that problem.
Ref<NSError> LXAPISessionUnsavedSignInError(LXAPISessionStorageProblem problem);
// The cause of a code-3 error, "" for any other error.
std::string LXAPISessionUnsavedSignInCause(const Ref<NSError>& error);
// A failed sign-in or registration; the code is the server's "code" of an
// HTTP 400 reply (100-127), else 0; the transport error is its underlying error.
inline constexpr const char* LXAPISessionOAuthErrorDomain = "com.halvik.read.oauth";
// Code 0: a cache-only GET without a usable cached reply.
inline constexpr const char* LXAPITaskErrorDomain = "LXAPITaskErrorDomain";

// Posted with the session as object and "reason" (0 asked for, 1 authorisation
// lost) in the user info, on the expiring thread.
inline constexpr const char* LXAPISessionWillExpireNotification = "APISessionWillExpire";
inline constexpr const char* LXAPISessionDidExpireNotification = "APISessionDidExpire";
// Posted with the session as object when refreshed tokens serve from memory
// only, the key store having refused them; "problem": the
// LXAPISessionStorageProblem (a number) that says why.
inline constexpr const char* LXAPISessionTokensNotSavedNotification = "APISessionTokensNotSaved";

// The authorised client of the server API, bound to one credential storage:
// signs in, sends every request as an LXAPITask with the bearer token, parks
// requests while an expired access token is refreshed, expires when the server
// withdraws the authorisation, and answers GETs from its response cache.
// Callbacks run on the main queue.
class LXAPISession : public NSObject {
 public:
  using SignInSuccess = std::function<void(const Value& reply)>;
  using SignInFailure = std::function<void(const Ref<NSError>& error)>;

  // Seconds a sign-in or API request may take in all, its body included.
  static constexpr double kResourceTimeoutInterval = 60;
  static double resourceTimeoutInterval();
  // Applies to sessions set up and sign-ins started afterwards; tests shorten it.
  static void setResourceTimeoutInterval(double seconds);
  // The longest reply body read from the API and the account service: far
  // above any real reply. A longer one is a failed request, refused as soon as
  // its announced length or the bytes read pass it.
  static constexpr uint64_t kMaximumReplyLength = 16ull << 20;
  // What every request of the API and of the account service goes through:
  // ephemeral (its cache lives in memory only), ending at the deadline above,
  // and refusing replies longer than kMaximumReplyLength.
  static Ref<HTTPSessionManager> sessionManager(Ref<NSURL> baseURL = nullptr);

  // Runs the HTTP session set-up: stored tokens with a user id authorise at once.
  static Ref<LXAPISession> initWithUDID(std::string UDID, Ref<LXEnv> env, Ref<LXAPISessionStorage> storage);
  LXAPISession() = default;
  // A session over `storage` alone, for a subclass that answers its requests itself.
  explicit LXAPISession(Ref<LXAPISessionStorage> storage) : storage_(std::move(storage)) {}

  // The storage's identifier.
  std::string identifier() const;
  LXAPISessionStatus status() const { return static_cast<LXAPISessionStatus>(status_.load(std::memory_order_relaxed)); }
  uint64_t userID() const;
  const Ref<LXAPICache>& cache() const { return cache_; }
  Ref<LXAPISessionStorage> storage() const;
  int64_t age() const;
  const std::string& UDID() const { return UDID_; }
  const Ref<LXEnv>& env() const { return env_; }
  Ref<HTTPSessionManager> httpSession() const;
  // The same session, or another with the same identifier.
  bool isEqual(const Ref<LXAPISession>& other) const;

  // --- Requests: none (and failure with code 1 on a later main turn) when refused.
  Ref<LXAPITask> apiTaskWithMethod(const std::string& method, const std::string& URL, const Value& parameters,
                                   const NSHTTPHeaderFields& headers, LXAPITask::BodyConstructionBlock block,
                                   LXAPITask::Success success, LXAPITask::Failure failure, bool autoStart);
  Ref<LXAPITask> apiTaskWithMethod(const std::string& method, const std::string& URL, const Value& parameters,
                                   const NSHTTPHeaderFields& headers, LXAPITask::Success success,
                                   LXAPITask::Failure failure, bool autoStart);
  Ref<LXAPITask> GET(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                     LXAPITask::Failure failure);
  Ref<LXAPITask> GET(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                     LXAPITask::Success success, LXAPITask::Failure failure);
  Ref<LXAPITask> POST(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                      LXAPITask::Failure failure);
  Ref<LXAPITask> POST(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                      LXAPITask::Success success, LXAPITask::Failure failure);
  Ref<LXAPITask> POST(const std::string& URL, const Value& parameters, LXAPITask::BodyConstructionBlock block,
                      LXAPITask::Success success, LXAPITask::Failure failure);
  Ref<LXAPITask> PUT(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                     LXAPITask::Failure failure);
  Ref<LXAPITask> PUT(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                     LXAPITask::Success success, LXAPITask::Failure failure);
  Ref<LXAPITask> DELETE(const std::string& URL, const Value& parameters, LXAPITask::Success success,
                        LXAPITask::Failure failure);
  Ref<LXAPITask> DELETE(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                        LXAPITask::Success success, LXAPITask::Failure failure);
  // A GET answered from the cache by policy; a reply from the server is kept
  // for `cacheDuration` seconds, any failure removes the entry.
  Ref<LXAPITask> GET(const std::string& URL, const Value& parameters, const NSHTTPHeaderFields& headers,
                     LXAPITask::Success success, LXAPITask::Failure failure, const std::string& cacheKey,
                     double cacheDuration, uint64_t cachePolicy = LXAPICachePolicyCacheElseNetwork);
  // Sends the task, or queues it while the token is refreshed.
  void startTask(const Ref<LXAPITask>& task);

  // --- The reader's questions about one works; virtual so that a test can answer them.
  // "works/<id>": the works profile, kept in the response cache for 300 seconds.
  virtual Ref<LXAPITask> getWorksProfileWithID(uint64_t worksID, LXAPITask::Success success,
                                               LXAPITask::Failure failure);
  // "works/<id>/packages_etag": one etag per package, in package order; never cached.
  virtual Ref<LXAPITask> getWorksEtagsWithID(uint64_t worksID, LXAPITask::Success success,
                                             LXAPITask::Failure failure);
  // "works/<id>/sales": what is bought and what costs what, kept for 30 seconds.
  virtual Ref<LXAPITask> getWorksPurchaseInfomationWithID(uint64_t worksID, LXAPITask::Success success,
                                                          LXAPITask::Failure failure);

  // --- Sign-in: only from status 0; otherwise failure with code 2.
  void authenticateWithUsername(const std::string& username, const std::string& password, SignInSuccess success,
                                SignInFailure failure);
  void authenticateWithOpenID(const std::string& openID, const std::string& openIDAccessToken,
                              const std::string& openIDApplicationID, const std::string& openIDType,
                              const std::string& openIDSource, SignInSuccess success, SignInFailure failure);
  void authenticateAnonymousWithSucess(SignInSuccess success, SignInFailure failure);
  // Both or neither of the captcha id and code.
  void authenticateAnonymousWithCaptchaID(const std::optional<std::string>& captchaID,
                                          const std::optional<std::string>& captchaCode, SignInSuccess success,
                                          SignInFailure failure);
  // Takes the tokens of a web sign-up reply without a request.
  void grantAuthorizationWithHVKRegisterResponse(const Value& response);

  // --- Lifecycle.
  void expire() { expireWithReason(0); }
  // Notifies, drops the credentials and fails the parked requests.
  void expireWithReason(uint64_t reason);
  // Cuts the session off its storage (kept readable as a snapshot) without notifying.
  void obsolete();

  std::optional<Value> sessionObjectForKey(const std::string& key) const;
  void setSessionObject(const std::optional<Value>& object, const std::string& key);

  // A reply of "code" 106: parks the task and refreshes the token once per age.
  void handleAccessTokenExpiredTask(const Ref<LXAPITask>& task);

 private:
  void setupHttpSession();
  void setStatus(LXAPISessionStatus status);
  bool isInStatus(LXAPISessionStatus status) const;
  bool setStatusFromStatus(LXAPISessionStatus status, LXAPISessionStatus expected);
  void addPendingTask(const Ref<LXAPITask>& task);
  std::vector<Ref<LXAPITask>> takePendingQueue();
  void clearPendingQueue();
  void resumePendingQueue();
  bool enterAuthenticationWithFailure(const SignInFailure& failure);
  void leaveAuthenticationWithStatus(LXAPISessionStatus status);
  void authenticateWithURLRequest(std::optional<NSURLRequest> request, SignInSuccess success, SignInFailure failure);
  void refreshAuthentication();
  // A manager of default settings with the common headers and "X-UDID", for
  // sign-in and refresh requests (no bearer, no extra headers).
  Ref<HTTPSessionManager> authenticationManager(Ref<HTTPRequestSerializer> serializer) const;

  std::atomic<uint64_t> status_{LXAPISessionStatusExpired};
  ZKHandoffLock handoffLock_{0};  // guards status_ changes and pendingQueue_
  std::vector<Ref<LXAPITask>> pendingQueue_;
  Ref<LXAPICache> cache_;
  std::string UDID_;
  Ref<LXEnv> env_;
  mutable std::mutex fieldsMutex_;  // the set-up's fields, read by tasks on any thread
  uint64_t userID_ = 0;
  Ref<LXAPISessionStorage> storage_;
  int64_t age_ = 0;
  Ref<HTTPSessionManager> httpSession_;
};
