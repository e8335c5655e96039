/*
 * Fetches an author's information and pages through the author's works over the app's API session.
 * A page request starts at offset_, which grows by the works each good reply brings, so the next
 * call continues where the last reply ended. The X-Count header of the reply decides whether more
 * follow.
 */
#include "store/home/LXStoreAgentWorksListManager.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/dispatch/DispatchQueue.h"

LXStoreAgentWorksListManager::LXStoreAgentWorksListManager(uint64_t agentID)
    : agentID_(agentID),
      params_(Value::dictionary({{"id", Value(static_cast<unsigned long long>(agentID))}, {"type", "agent"}})) {}

void LXStoreAgentWorksListManager::fetchListInfoWithCompletion(InfoCompletion completion) {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    // The answer is put off to a later turn of the main queue, so the completion does not run
    // inside the caller's own call.
    DispatchQueue::main()->async([completion] {
      if (completion) completion(Value());
    });
    return;
  }
  Teleport::agentInfoWithAgentID(
      session, agentID_,
      [completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (completion) completion(reply);
      },
      [completion](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (completion) completion(Value());
      });
}

void LXStoreAgentWorksListManager::loadPageWithCompletion(PageCompletion completion) {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    DispatchQueue::main()->async([completion] {
      if (completion) completion(Value(), false);
    });
    return;
  }
  Weak<LXStoreAgentWorksListManager> weakSelf = selfAs<LXStoreAgentWorksListManager>();
  // Limit 0 sends no "limit": the server's page size applies.
  Teleport::worksListWithParams(
      session, params_, offset_, 0,
      [weakSelf, completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        // Once the manager is gone, neither branch calls the completion.
        auto self = weakSelf.lock();
        if (!self) return;
        size_t received = reply.isArray() ? reply.count() : 0;
        self->offset_ += received;
        // Without a readable X-Count there is no next page. With a count of 45 and pages of 20,
        // the offsets 20 and 40 leave more to load and 45 ends the list; an empty page ends it
        // too, whatever the count says.
        uint64_t total = 0;
        std::string count = response ? response->valueForHTTPHeaderField("X-Count") : std::string();
        bool hasCount = !count.empty() && zk_scanUnsignedIntegerValue(count, &total);
        bool hasMore = hasCount && received > 0 && self->offset_ < total;
        // A reply that isn't an array is passed on as an empty last page, not as a failure.
        if (completion) completion(reply.isArray() ? reply : Value(Value::Array()), hasMore);
      },
      [weakSelf, completion](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                             const Value&) {
        if (!weakSelf.lock()) return;
        if (completion) completion(Value(), false);
      });
}
