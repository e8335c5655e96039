/*
 * Turns a tab number into a store name, asks the API session for that store's sections and passes
 * them on with the name of the template. Two loads share these steps: one takes a slice and
 * reports the total, the other takes a whole page under a cache policy. Both check the sections
 * before answering. An unknown tab, a lack of session, a failed request and an unreadable reply
 * all end the same way, with no template name and a null value.
 */
#include "store/home/LXStoreHomeManager.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "platform/dispatch/DispatchQueue.h"

namespace {

constexpr const char* kStoreHomeTemplateName = "store-index";

// A page with sections the store cannot draw is refused, not shown blank.
bool readableSections(const Value* sections) {
  // The pointer is tested first, as a reply may come without "widget_list".
  return sections && lx_checkReplyRows(*sections, kLXStoreSectionFields, "Store section").whole();
}

}  // namespace

std::optional<std::string> LXStoreHomeManager::storeNameWithIdentifier(uint64_t identifier) {
  switch (identifier) {
    case 0: return "origin_works";
    case 1: return "book";
    case 2: return "magazine";
    default: return std::nullopt;
  }
}

std::optional<std::string> LXStoreHomeManager::lx_templateNameWithIdentifier(uint64_t identifier) {
  // These are the same tabs as in storeNameWithIdentifier; a new tab has to be added in both.
  if (identifier > 2) return std::nullopt;
  return kStoreHomeTemplateName;
}

void LXStoreHomeManager::loadDataWithIdentitier(uint64_t identifier, uint64_t start, uint64_t limit,
                                                SliceCompletion completion) {
  auto name = storeNameWithIdentifier(identifier);
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!name || !session) {
    // Callers count on an answer on a later turn, as from the network.
    DispatchQueue::main()->async([completion] {
      if (completion) completion(std::nullopt, Value(), 0);
    });
    return;
  }
  Weak<LXStoreHomeManager> weakSelf = selfAs<LXStoreHomeManager>();
  // Success and failure share one record, so the completion can run only once.
  auto pending = std::make_shared<SliceCompletion>(std::move(completion));
  auto finish = [pending](const std::optional<std::string>& templateName, const Value& sections, uint64_t total) {
    // The completion is moved out and the record cleared before the call, so a second run, even
    // one from inside the completion, finds nothing to call.
    SliceCompletion completion = std::move(*pending);
    *pending = nullptr;
    if (completion) completion(templateName, sections, total);
  };
  Teleport::loadStoreHomeWithName(
      session, *name, start, limit,
      [weakSelf, finish, identifier](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weakSelf.lock();
        const Value* sections = reply.isDictionary() ? reply.find("widget_list") : nullptr;
        const Value* total = reply.isDictionary() ? reply.find("total") : nullptr;
        // A manager that is gone by now still answers, as a failure. A missing or non-numeric
        // total fails the whole slice, since the caller could not tell where paging ends.
        if (!self || !readableSections(sections) || !total || !total->isNumber())
          return finish(std::nullopt, Value(), 0);
        finish(lx_templateNameWithIdentifier(identifier), *sections, total->asUInt64());
      },
      [finish](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        finish(std::nullopt, Value(), 0);
      });
}

void LXStoreHomeManager::loadDataWithIdentitier(uint64_t identifier, uint64_t loadType, PageCompletion completion) {
  auto name = storeNameWithIdentifier(identifier);
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!name || !session) {
    DispatchQueue::main()->async([completion] {
      if (completion) completion(std::nullopt, Value());
    });
    return;
  }
  // A refresh skips the cache; every other load type may be served from it.
  uint64_t cachePolicy =
      loadType == LXStoreHomeLoadTypeRefresh ? LXAPICachePolicyNetworkOnly : LXAPICachePolicyCacheElseNetwork;
  // Captured strongly by the callbacks, unlike in the slice load, so they keep the manager alive
  // while they wait for the reply.
  Ref<LXStoreHomeManager> self = selfAs<LXStoreHomeManager>();
  Teleport::loadStoreHomeWithName(
      session, *name, cachePolicy,
      [self, completion, identifier](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        const Value* sections = reply.isDictionary() ? reply.find("widget_list") : nullptr;
        if (!completion) return;
        if (!readableSections(sections)) return completion(std::nullopt, Value());
        completion(lx_templateNameWithIdentifier(identifier), *sections);
      },
      [self, completion](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (completion) completion(std::nullopt, Value());
      });
}
