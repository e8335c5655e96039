/*
 * Maps a JSON reply to subscription models through a schema built once, and refuses the whole page
 * when an entry cannot be read, apart from those it leaves out on purpose.
 */
#include "library/LXSubscription.h"

#include "foundation/HVKLogger.h"

const JSONModelSchema<LXSubscription>& LXSubscription::schema() {
  static const JSONModelSchema<LXSubscription> schema = [] {
    JSONModelSchema<LXSubscription> s;
    // The mapper links underscore keys to the camel case names below, so works_id fills worksId.
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    s.add("id", &LXSubscription::id, true)
        .add("worksId", &LXSubscription::worksId, true)
        .add("title", &LXSubscription::title, false)
        .add("coverUrl", &LXSubscription::coverUrl, false)
        .add("author", &LXSubscription::author, false)
        .add("hasFinished", &LXSubscription::hasFinished, true)
        .add("isCanceled", &LXSubscription::isCanceled, true);
    return s;
  }();
  return schema;
}

std::optional<std::vector<Ref<LXSubscription>>> LXSubscription::arrayOfModelsFromDictionaries(const Value& reply) {
  const Value::Array* items = reply.arrayIf();
  if (!items) return std::nullopt;
  std::vector<Ref<LXSubscription>> models;
  for (size_t index = 0; index < items->size(); ++index) {
    const Value& item = (*items)[index];
    const Value* works = item.isDictionary() ? item.find("works_id") : nullptr;
    // This looks at the raw reply, hence works_id and not worksId. Of three items, a null works_id
    // in the second gives two models, while an unreadable second gives nullopt. A missing works_id
    // is not skipped but goes on to the mapping. An empty array gives an empty vector.
    if (works && works->isNull()) continue;
    Ref<NSError> error;
    Ref<LXSubscription> model = initWithDictionary(item, &error);
    if (!model) {
      // A page with a hole would pass for a shorter list than the server holds.
      HVKLogger::sharedLogger()->logWithLevel(3, "Subscription %zu of %zu cannot be read (%s); the page is refused.",
                                              index, items->size(),
                                              error ? error->localizedDescription().c_str() : "");
      return std::nullopt;
    }
    models.push_back(std::move(model));
  }
  return models;
}
