#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/LXAPITask.h"
#include "data/LXJSONWorks.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// Fetches what a works profile shows of one works: the works itself, its
// first reviews, its author or agent, similar works and tags, through the
// shared context's API session. Replies reach the caller as the server's JSON
// on the main queue. When loads of one kind overlap, only the newest request's
// reply is handed on, so an old answer never paints over a newer one.
class LXWorksProfileManager : public NSObject {
 public:
  // The reply, or null where a failure is reported.
  using Completion = std::function<void(const Value& reply)>;

  static Ref<LXWorksProfileManager> initWithWorksID(uint64_t worksID);
  // `worksID` stays 0 until the column's works is known.
  static Ref<LXWorksProfileManager> initWithColumnID(uint64_t columnID);

  uint64_t worksID() const { return worksID_; }
  uint64_t columnID() const { return columnID_; }
  // Built from the newest works reply; nullptr before one arrived.
  const Ref<LXJSONWorks>& works() const { return works_; }

  // The works dictionary, or null when the works (or the column's works) could not be had.
  void loadWorksMetaWithCompletion(Completion completion);
  // {"reviews": the first three by score, "reviews_count": the reply's "X-Count" (0 when absent)}.
  void loadReviewsWithCompletion(Completion completion);
  // The agent of the loaded works by its id, else the works' agent.
  void loadAgentInfoWithCompletion(Completion completion);
  void loadSimilarWorksWithCompletion(Completion completion);
  void loadTagsWithCompletion(Completion completion);
  // The four widget loaders call back only on success; a failure is logged at debug level.

  LXWorksProfileManager(uint64_t worksID, uint64_t columnID) : worksID_(worksID), columnID_(columnID) {}

 private:
  enum Kind { kWorks, kReviews, kAgent, kSimilar, kTags, kKinds };
  // Request counters per kind, shared with replies that must not keep the loader.
  using Generations = std::array<uint64_t, kKinds>;

  // Runs a widget request: the newest request of the kind delivers its reply;
  // a failure logs `failure` followed by the works id.
  using Request = std::function<void(LXAPITask::Success, LXAPITask::Failure)>;
  using Delivery = std::function<void(const Ref<NSHTTPURLResponse>& response, const Value& reply)>;
  void loadWidget(Kind kind, const char* failure, const Request& request, Delivery deliver);

  uint64_t worksID_ = 0;
  uint64_t columnID_ = 0;
  Ref<LXJSONWorks> works_;
  std::shared_ptr<Generations> generations_ = std::make_shared<Generations>(Generations{});
};
