/*
 * Loads the parts of a works profile through the session found at the time of each call, and drops
 * replies that a newer request of the same kind has overtaken. A manager made from a column first
 * asks for the column's works id, stores it, and then runs the works load again with it. The four
 * widget loaders share loadWidget, which numbers the request, guards the reply and logs a failure.
 * Load the works before the widgets: the worksID_ they send and the agent id they prefer both come
 * from that load.
 */
#include "web/profile/LXWorksProfileManager.h"

#include <string>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/net/NSURLResponse.h"

namespace {

constexpr uint64_t kReviewsLimit = 3;
constexpr const char* kReviewsOrder = "score";
constexpr unsigned kDebugLevel = 7;

// A profile the page cannot name is no profile: its actions would act on a blank page.
constexpr LXReplyField kProfileFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"title", LXReplyFieldKind::Text},
};

Ref<LXAPISession> session() { return LXAppContext::sharedContext()->apiSession(); }

}  // namespace

Ref<LXWorksProfileManager> LXWorksProfileManager::initWithWorksID(uint64_t worksID) {
  return std::make_shared<LXWorksProfileManager>(worksID, 0);
}

Ref<LXWorksProfileManager> LXWorksProfileManager::initWithColumnID(uint64_t columnID) {
  return std::make_shared<LXWorksProfileManager>(0, columnID);
}

void LXWorksProfileManager::loadWorksMetaWithCompletion(Completion completion) {
  auto api = session();
  // Each call takes the next number, and a reply counts only while that number is still the
  // newest. Two overlapping loads take 1 and 2; when reply 1 arrives the counter reads 2, so it is
  // dropped and its completion is not called.
  uint64_t asked = ++(*generations_)[kWorks];
  // The closures share the counters themselves, so the comparison stays valid even after the
  // manager is gone.
  auto generations = generations_;
  auto current = [generations, asked] { return (*generations)[kWorks] == asked; };
  if (worksID_ == 0) {
    // The column's works may never be asked for if the screen has gone meanwhile.
    Weak<LXWorksProfileManager> weak = selfAs<LXWorksProfileManager>();
    auto resolved = [weak, current, completion](uint64_t worksID) {
      auto self = weak.lock();
      if (!self || !current()) return;
      // The id is kept, so a later load skips the column lookup. A zero means the column has no
      // works to show and ends in a null reply.
      self->worksID_ = worksID;
      if (worksID == 0) {
        if (completion) completion(Value());
        return;
      }
      // The second pass takes a new number and, with worksID_ now nonzero, goes straight to the
      // profile request, so this recurses once at most.
      self->loadWorksMetaWithCompletion(completion);
    };
    if (!api) return resolved(0);
    Teleport::getWorksIDWithColumnID(api, columnID_, resolved);
    return;
  }
  if (!api) {
    if (completion) completion(Value());
    return;
  }
  // Unlike the column lookup, this request holds the manager until the reply has been stored in
  // works_. The session is held weakly and is needed again just for the flush.
  auto self = selfAs<LXWorksProfileManager>();
  Weak<LXAPISession> weakSession = api;
  Teleport::getWorksProfileWithID(
      api, worksID_,
      [self, current, completion, weakSession](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&,
                                               const Value& reply) {
        if (!current()) return;
        // The checker works on rows, so the single profile is wrapped in an array of one.
        if (!lx_checkReplyRows(Value::array({reply}), kProfileFields, "Works profile").whole()) {
          // Kept, the reply would answer the retry too.
          if (auto session = weakSession.lock()) Teleport::flushWorksProfileCacheWithID(session, self->worksID_);
          if (completion) completion(Value());
          return;
        }
        // A reply the model refuses still goes to the page; `works` then stays unset.
        self->works_ = LXJSONWorks::initWithDictionary(reply);
        if (completion) completion(reply);
      },
      [current, completion](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        // An overtaken failure is silent too, so it cannot put an error over a newer reply.
        if (!current()) return;
        if (completion) completion(Value());
      });
}

void LXWorksProfileManager::loadWidget(Kind kind, const char* failure, const Request& request, Delivery deliver) {
  uint64_t asked = ++(*generations_)[kind];
  auto generations = generations_;
  // The text is built before the request, because the failure closure holds no manager to ask for
  // the id. Failures are logged without the number check, so an overtaken one still appears.
  std::string message = std::string(failure) + " " + std::to_string(worksID_);
  request(
      [generations, kind, asked, deliver](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response,
                                          const Value& reply) {
        if ((*generations)[kind] == asked) deliver(response, reply);
      },
      [message](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        HVKLogger::sharedLogger()->logWithLevel(kDebugLevel, "%s", message.c_str());
      });
}

void LXWorksProfileManager::loadReviewsWithCompletion(Completion completion) {
  auto api = session();
  uint64_t worksID = worksID_;
  loadWidget(
      kReviews, "Failed to load review list for works",
      [api, worksID](auto success, auto failure) {
        // Without a session the failure closure runs inside this call, which logs the message and
        // leaves completion uncalled.
        if (!api) return failure(nullptr, nullptr, nullptr, Value());
        Teleport::getReviewsWithWorksID(api, worksID, 0, kReviewsLimit, std::string(kReviewsOrder), success, failure);
      },
      [completion](const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        uint64_t count = 0;
        if (response) zk_scanUnsignedIntegerValue(response->valueForHTTPHeaderField("X-Count"), &count);
        // A reply that is no array becomes an empty list, so "reviews" can be read as a list in
        // either case.
        Value reviews = reply.isArray() ? reply : Value(Value::Array());
        if (completion)
          completion(Value::dictionary({{"reviews", reviews}, {"reviews_count", Value(static_cast<unsigned long long>(count))}}));
      });
}

void LXWorksProfileManager::loadAgentInfoWithCompletion(Completion completion) {
  auto api = session();
  uint64_t worksID = worksID_;
  // Read when the call is made: before a works reply this is 0, and the request goes by the works
  // id instead.
  uint64_t agentID = works_ ? works_->agentID : 0;
  loadWidget(
      kAgent, "Failed to load agent info for works",
      [api, worksID, agentID](auto success, auto failure) {
        if (!api) return failure(nullptr, nullptr, nullptr, Value());
        if (agentID != 0) Teleport::agentInfoWithAgentID(api, agentID, success, failure);
        else Teleport::getAgentInfoWithWorksID(api, worksID, success, failure);
      },
      [completion](const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (completion) completion(reply);
      });
}

namespace {

// Hands the reply on as it came.
auto plainDelivery(LXWorksProfileManager::Completion completion) {
  return [completion](const Ref<NSHTTPURLResponse>&, const Value& reply) {
    if (completion) completion(reply);
  };
}

// A request of the works through `call`, failing at once without a session.
template <class Call>
auto worksRequest(Ref<LXAPISession> api, uint64_t worksID, Call call) {
  return [api, worksID, call](Teleport::Success success, Teleport::Failure failure) {
    if (!api) return failure(nullptr, nullptr, nullptr, Value());
    call(api, worksID, success, failure);
  };
}

}  // namespace

void LXWorksProfileManager::loadSimilarWorksWithCompletion(Completion completion) {
  loadWidget(kSimilar, "Failed to load similar works for works",
             worksRequest(session(), worksID_, &Teleport::getSimilarWorksWithWorksID), plainDelivery(completion));
}

void LXWorksProfileManager::loadTagsWithCompletion(Completion completion) {
  loadWidget(kTags, "Failed to load tags for works", worksRequest(session(), worksID_, &Teleport::getWorksTagsWithWorksID),
             plainDelivery(completion));
}
