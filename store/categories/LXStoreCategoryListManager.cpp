/*
 * Fetches the store's category reply, turns its flat list of nodes into a two-level tree and hands
 * that tree to observers, notification listeners and completion handlers. A reload takes a number,
 * has its reply parsed on a background queue and comes back to the main queue, where applyReload
 * decides whether the result replaces the tree in place. The parsing step is static, so it shares
 * nothing with the stored tree or the reload counters.
 */
#include "store/categories/LXStoreCategoryListManager.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// The nodes a node's "child_ids" names that the table knows, in order, each
// once. Child ids must be numbers: a string there names nothing.
std::vector<const Value*> storeCategoryChildNodes(const Value& node,
                                                  const std::unordered_map<uint64_t, const Value*>& nodes) {
  // The pointers lead into the reply the table was built from, so the result must not outlive it.
  // With nodes 5 and 9 in the table, child_ids of [5, "9", 5, 7, 9] gives 5 and 9: the string, the
  // repeat and the unknown 7 drop out.
  std::vector<const Value*> children;
  const Value::Array* ids = node["child_ids"].arrayIf();
  if (!ids) return children;
  std::unordered_set<uint64_t> seen;
  for (const Value& item : *ids) {
    // Booleans are refused by name, so a true in the list cannot pass for an id.
    if (!item.isNumber() || item.isBool()) continue;
    uint64_t id = LXStoreCategoryIDValue(item);
    auto found = nodes.find(id);
    // A child named twice shows once.
    if (found == nodes.end() || !seen.insert(id).second) continue;
    children.push_back(found->second);
  }
  return children;
}

}  // namespace

Ref<LXStoreCategoryListManager> LXStoreCategoryListManager::sharedManager() {
  static Ref<LXStoreCategoryListManager> shared = init();
  return shared;
}

std::optional<LXStoreCategoryTree> LXStoreCategoryListManager::categoriesWithReply(const Value& reply) {
  const Value::Array* items = reply.arrayIf();
  if (!items) return std::nullopt;
  const Value* top = nullptr;
  std::unordered_map<uint64_t, const Value*> nodes;
  nodes.reserve(items->size());
  for (const Value& item : *items) {
    if (!item.isDictionary()) continue;
    // The first dictionary flagged as root becomes the top. The loop still runs to the end,
    // because the nodes it refers to may stand anywhere in the list.
    if (!top) {
      const Value& isRoot = item["is_root"];
      if (isRoot.isNumber() && isRoot.asBool()) top = &item;
    }
    uint64_t id = LXStoreCategoryIDValue(item["id"]);
    // Nodes without a readable id stay out of the table; otherwise they would share one key and a
    // child id could reach an unrelated node.
    if (id != kLXStoreCategoryUnreadableID) nodes.emplace(id, &item);  // the first with an id wins
  }
  if (!top) return std::nullopt;

  LXStoreCategoryTree tree;
  // Children of subcategories are never read, so the walk has two levels
  // whatever cycles the reply's lists make.
  for (const Value* node : storeCategoryChildNodes(*top, nodes)) {
    std::vector<Ref<LXStoreCategory>> subcategories;
    for (const Value* child : storeCategoryChildNodes(*node, nodes))
      if (auto subcategory = LXStoreCategory::initWithDictionaryRepresentation(*child))
        subcategories.push_back(std::move(subcategory));
    if (auto root = LXStoreRootCategory::initWithDictionaryRepresentation(*node, std::move(subcategories)))
      tree.push_back(std::move(root));
  }
  // An empty tree is reported as a failure, so applyReload keeps the categories already in place.
  if (tree.empty()) return std::nullopt;
  return tree;
}

void LXStoreCategoryListManager::updateCategoriesWithCompletionHandler(CompletionHandler handler) {
  // Numbers start at 1 while newestReloadApplied_ starts at 0, so the first reply to arrive passes
  // the order check.
  uint64_t reload = ++reloadsStarted_;
  Weak<LXStoreCategoryListManager> weakSelf = selfAs<LXStoreCategoryListManager>();
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) {
    // Callers count on an answer on a later turn, as from the network.
    DispatchQueue::main()->async([weakSelf, reload, handler] {
      if (auto self = weakSelf.lock()) self->applyReload(reload, std::nullopt, handler);
    });
    return;
  }
  Teleport::getStoreCategoriesWithSuccess(
      session,
      [weakSelf, reload, handler](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        // With the manager gone the reply is dropped unparsed and the handler is not called.
        if (weakSelf.expired()) return;
        DispatchQueue::global(QualityOfService::Default)->async([weakSelf, reload, handler, reply] {
          auto tree = categoriesWithReply(reply);
          DispatchQueue::main()->async([weakSelf, reload, handler, tree = std::move(tree)]() mutable {
            if (auto self = weakSelf.lock()) self->applyReload(reload, std::move(tree), handler);
          });
        });
      },
      [weakSelf, reload, handler](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&,
                                  const Value&) {
        if (auto self = weakSelf.lock()) self->applyReload(reload, std::nullopt, handler);
      });
}

void LXStoreCategoryListManager::applyReload(uint64_t reload, std::optional<LXStoreCategoryTree> tree,
                                             const CompletionHandler& handler) {
  auto center = NSNotificationCenter::defaultCenter();
  // A failure leaves newestReloadApplied_ alone, so an older reload still under way can apply: if
  // 2 fails first, 1 is later compared with 0 and gets in.
  if (!tree) {
    center->postNotificationName(LXStoreCategoryListManagerDidFailToUpdateCategoriesNotification,
                                 selfAs<NSObject>());
    if (handler) handler(std::nullopt);
    return;
  }
  // A reply that ends after a newer reload's was applied is out of date.
  if (reload < newestReloadApplied_) {
    // Once reload 3 has been applied, reload 2 ends here: its handler gets the tree of 3 and no
    // notification is posted.
    if (handler) handler(categories_);
    return;
  }
  // The number is raised and the tree replaced before the notification and the handler, so both
  // find the new categories when they read the manager.
  newestReloadApplied_ = reload;
  changeValueForKey("categories", [&] { categories_ = std::move(tree); });
  center->postNotificationName(LXStoreCategoryListManagerDidUpdateCategoriesNotification, selfAs<NSObject>());
  if (handler) handler(categories_);
}

Ref<LXStoreCategory> LXStoreCategoryListManager::categoryWithID(uint64_t categoryID) const {
  if (!categories_) return nullptr;
  for (const auto& root : *categories_) {
    if (root->categoryID() == categoryID) return root;
    for (const auto& subcategory : root->subcategories())
      if (subcategory->categoryID() == categoryID) return subcategory;
  }
  return nullptr;
}

Ref<LXStoreCategory> LXStoreCategoryListManager::superiorCategoryWithID(uint64_t categoryID) const {
  auto category = categoryWithID(categoryID);
  return category ? category->superior() : nullptr;
}
