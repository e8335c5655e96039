#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "app/LXAPISession.h"
#include "app/LXAPITask.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/foundation/NSOperation.h"

// What every sync operation shares: one works, a synchronous operation run on a
// kind queue of the sync manager, whose main() sends one request at a time
// through the session its provider gives (by default the shared app context's)
// and blocks its thread until the
// reply. Replies arrive on the main queue, so main() must never run on the main
// thread. The wait goes in slices of 100 ms and ends at the first slice after a
// cancellation; a reply arriving later touches nothing.
class LXSyncOperation : public NSOperation {
 public:
  // How one request ended.
  struct Reply {
    bool succeeded = false;
    Ref<NSHTTPURLResponse> response;  // none when no reply came
    Value JSON;
    Ref<NSError> error;
    // 0 without a reply.
    int64_t statusCode() const { return response ? response->statusCode() : 0; }
    bool isSuccess() const { return succeeded; }
  };
  // Sends one request with the callbacks given and returns its task (none when the
  // session refused it; the failure callback still comes).
  using Send = std::function<Ref<LXAPITask>(LXAPISession& session, LXAPITask::Success success,
                                            LXAPITask::Failure failure)>;
  using SessionProvider = std::function<Ref<LXAPISession>()>;

  static constexpr double kWaitSlice = 0.1;

  // How a refresh or fetch ended; uploads have none.
  enum class Outcome { none, fetched, skipped, failed };

  explicit LXSyncOperation(uint64_t worksID);

  uint64_t worksID() const { return worksID_; }
  // Cancels the operation, then the request in flight.
  void cancel() override;
  // The request in flight, or none.
  Ref<LXAPITask> task() const;
  // Where requests go; set before the operation is queued.
  void setSessionProvider(SessionProvider provider) { sessionProvider_ = std::move(provider); }
  // Read once the operation finished.
  Outcome outcome() const { return outcome_.load(); }

  // Every sync request carries the device's clock as "X-Device-Time", taken when
  // the request is built.
  static NSHTTPHeaderFields deviceTimeHeaders();

 protected:
  // Sends the request and waits for its reply. nullopt when the operation was
  // cancelled before a reply came, or when a failure came because of the
  // cancellation; without an API session, a failure without a reply.
  std::optional<Reply> performRequest(const Send& send);
  // Whether the user's database is still the one open when the operation was
  // made: after a teardown (or another user's sign-in) the operation must
  // neither read nor write it.
  bool isDatabaseCurrent() const;
  // Level 7, the works id in place of the one "%llu".
  void logWithWorksID(const char* format) const;
  // Level 7, `kind` in place of the "%s" and the works id in place of the "%lu"
  // after it.
  void logWithKindAndWorksID(const char* format, const char* kind) const;
  void setOutcome(Outcome outcome) { outcome_.store(outcome); }

 private:
  const uint64_t worksID_;
  const uint64_t databaseGeneration_;
  mutable std::mutex taskMutex_;
  Ref<LXAPITask> task_;
  SessionProvider sessionProvider_;
  std::atomic<Outcome> outcome_{Outcome::none};
};
