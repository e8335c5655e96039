/*
 * Loads a works list from two requests plus the category tree and keeps the paging position
 * between calls. reloadData starts the three parts and counts them down in a shared Reload; the
 * last to end runs finishReload, which reports failure or derives the title, the description and
 * the first page. loadMoreData continues from the position the first page left in pagination_, so
 * reloadData has to come first. A reply whose version no longer matches pagination_.version is
 * dropped without running its completion, so callers must not wait for one.
 */
#include "store/works_list/LXStoreWorksListLoader.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "store/works_list/LXStoreWorksListParameters.h"

namespace {

constexpr uint64_t kWorksListPhonePageSize = 20;
constexpr uint64_t kWorksListPadPageSize = 40;
constexpr size_t kWorksListDescriptionTitles = 5;
// What a works must hold to be drawn and opened.
constexpr LXReplyField kWorksFields[] = {{"id", LXReplyFieldKind::Integer}};

}  // namespace

// One first-page load: the category update and the two requests it joins.
struct LXStoreWorksListLoader::Reload {
  uint64_t version = 0;
  // Parts still to end: the category tree, the information and the works. Each takes off one
  // whether it succeeded or failed.
  int pending = 3;
  // This and `works` stay empty when the request fails or the reply has the wrong shape, which is
  // how finishReload learns of a failure.
  std::optional<Value> info;
  std::optional<Value> works;
  // Set once a category list has looked up its category, even if that gave nullptr, so the handler
  // is told at most once per load.
  bool categoryFound = false;
  FirstPageCompletion completion;
};

Ref<LXStoreWorksListLoader> LXStoreWorksListLoader::initWithParameters(const Value& parameters,
                                                                       Ref<LXStoreCategoryListManager> manager) {
  return std::make_shared<LXStoreWorksListLoader>(parameters,
                                                  manager ? manager : LXStoreCategoryListManager::sharedManager());
}

// A value that is no dictionary becomes an empty one. criteria_ reads the member parameters_,
// since the argument may have been moved from; parameters_ must therefore stay declared before
// criteria_.
LXStoreWorksListLoader::LXStoreWorksListLoader(Value parameters, Ref<LXStoreCategoryListManager> manager)
    : parameters_(parameters.isDictionary() ? std::move(parameters) : Value(Value::Dictionary())),
      manager_(std::move(manager)),
      criteria_(LXStoreWorksListCriteriaByApplyingParameters(parameters_, {})) {}

Value LXStoreWorksListLoader::effectiveParameters() const {
  return LXStoreWorksListParametersByApplyingCriteria(parameters_, criteria_);
}

// Without a response or a readable count the total stays as it was; after a reload that is
// UINT64_MAX, so more pages are still offered.
void LXStoreWorksListLoader::readTotal(const Ref<NSHTTPURLResponse>& response) {
  if (!response) return;
  uint64_t total;
  if (zk_scanUnsignedIntegerValue(response->valueForHTTPHeaderField("X-Count"), &total)) pagination_.total = total;
}

// Runs up to twice per load: in reloadData if the tree is already known, and in finishReload, when
// the information can supply a title. Does nothing while the tree is unknown.
void LXStoreWorksListLoader::runCategoryStep(Reload& reload) {
  if (reload.categoryFound || !manager_->categories()) return;
  const std::string* type = parameters_["type"].stringIf();
  std::optional<uint64_t> id = LXStoreWorksListParameterID(parameters_);
  Ref<LXStoreCategory> category;
  if (type && *type == "kind" && id) {
    category = manager_->categoryWithID(*id);
    reload.categoryFound = true;
    criteria_.category = category;
    if (categoryHandler_) categoryHandler_(category);
  }
  // A subcategory is named after its parent; a first-level category is its own superior.
  if (Ref<LXStoreCategory> superior = category ? category->superior() : nullptr) {
    worksListTitle_ = superior->categoryName();
  } else if (reload.info) {
    const std::string* title = (*reload.info)["title"].stringIf();
    worksListTitle_ = title ? std::optional<std::string>(*title) : std::nullopt;
  } else {
    worksListTitle_.reset();
  }
}

void LXStoreWorksListLoader::reloadData(FirstPageCompletion completion) {
  pagination_.start = 0;
  pagination_.limit = DeviceProfile::current().isPad() ? kWorksListPadPageSize : kWorksListPhonePageSize;
  pagination_.total = UINT64_MAX;
  auto reload = std::make_shared<Reload>();
  reload->version = ++pagination_.version;
  reload->completion = std::move(completion);
  Weak<LXStoreWorksListLoader> weak = selfAs<LXStoreWorksListLoader>();
  // Gives the loader only while it is alive and this load is the newest. The weak pointer keeps
  // pending requests from extending the loader's life.
  auto current = [weak, reload]() -> Ref<LXStoreWorksListLoader> {
    auto self = weak.lock();
    return self && self->pagination_.version == reload->version ? self : nullptr;
  };
  auto done = [current, reload] {
    if (auto self = current(); self && --reload->pending == 0) self->finishReload(reload);
  };

  // With the tree at hand, pending drops from 3 to 2 before any request starts; otherwise the
  // update's completion takes off that one.
  if (manager_->categories()) {
    runCategoryStep(*reload);
    --reload->pending;
  } else {
    manager_->updateCategoriesWithCompletionHandler([done](const auto&) { done(); });
  }
  // The criteria may have just taken the category: the requests carry it.
  const Value parameters = effectiveParameters();
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    // Without a session both requests count as ended: 2 becomes 0, or 3 becomes 1 while the tree
    // is still loading. The queued block finishes the first case after reloadData has returned;
    // the category update finishes the second.
    reload->pending -= 2;
    DispatchQueue::main()->async([current, reload] {
      if (auto self = current(); self && reload->pending == 0) self->finishReload(reload);
    });
    return;
  }
  Teleport::worksListInfoWithParams(
      session, parameters,
      [current, reload, done](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (!current()) return;
        if (reply.isDictionary()) reload->info = reply;
        done();
      },
      [done](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { done(); });
  Teleport::worksListWithParams(
      session, parameters, pagination_.start, pagination_.limit,
      [current, reload, done](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        auto self = current();
        if (!self) return;
        // Works the list cannot draw leave the reload failed, not shown as fewer works.
        if (lx_checkReplyRows(reply, kWorksFields, "Works").whole()) {
          reload->works = reply;
          // Advances by the works received, not by the limit: 18 works leave start at 18 even if
          // 20 were asked for.
          self->pagination_.start += reply.count();
          self->readTotal(response);
        }
        done();
      },
      [done](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { done(); });
}

void LXStoreWorksListLoader::finishReload(const std::shared_ptr<Reload>& reload) {
  FirstPageCompletion completion = std::move(reload->completion);
  if (!reload->info || !reload->works || !manager_->categories()) {
    if (completion) completion(std::nullopt);
    return;
  }
  runCategoryStep(*reload);
  const std::string* description = (*reload->info)["description"].stringIf();
  if (description && !description->empty()) {
    worksListDescription_ = *description;
  } else {
    std::string titles;
    // A works without a title still adds its separating space: "A", none, "B" gives "A" and "B"
    // with two spaces between.
    for (size_t i = 0; i < reload->works->count() && i < kWorksListDescriptionTitles; ++i) {
      const std::string* title = reload->works->at(i)["title"].stringIf();
      if (i > 0) titles += ' ';
      if (title) titles += *title;
    }
    worksListDescription_ = titles;
  }
  const Value& needFilter = (*reload->info)["need_filter"];
  FirstPage page{*reload->info, *reload->works, needFilter.isNumber() && needFilter.asBool(),
                 pagination_.start < pagination_.total};
  if (completion) completion(page);
}

void LXStoreWorksListLoader::loadMoreData(PageCompletion completion) {
  // The new version also drops a reload still in flight, so call this once the first page is in.
  const uint64_t version = ++pagination_.version;
  Weak<LXStoreWorksListLoader> weak = selfAs<LXStoreWorksListLoader>();
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    DispatchQueue::main()->async([completion] {
      if (completion) completion(std::nullopt, true);
    });
    return;
  }
  Teleport::worksListWithParams(
      session, effectiveParameters(), pagination_.start, pagination_.limit,
      [weak, version, completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version) return;
        if (!lx_checkReplyRows(reply, kWorksFields, "Works").whole()) {
          if (completion) completion(std::nullopt, true);
          return;
        }
        // A failed page leaves start alone, so the next call asks for the same one. With a total
        // of 45, start goes 20, 40, 45, and only the last reports that nothing follows.
        self->pagination_.start += reply.count();
        self->readTotal(response);
        if (completion) completion(reply, self->pagination_.start < self->pagination_.total);
      },
      [weak, version, completion](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                  const Value&) {
        auto self = weak.lock();
        if (!self || self->pagination_.version != version) return;
        if (completion) completion(std::nullopt, true);
      });
}
