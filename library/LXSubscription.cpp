#include "library/LXSubscription.h"

#include "foundation/HVKLogger.h"

const JSONModelSchema<LXSubscription>& LXSubscription::schema() {
  static const JSONModelSchema<LXSubscription> schema = [] {
    JSONModelSchema<LXSubscription> s;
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

std::vector<Ref<LXSubscription>> LXSubscription::arrayOfModelsFromDictionaries(const Value& reply) {
  std::vector<Ref<LXSubscription>> models;
  const Value::Array* items = reply.arrayIf();
  if (!items) return models;
  for (const Value& item : *items) {
    const Value* works = item.isDictionary() ? item.find("works_id") : nullptr;
    if (works && works->isNull()) continue;
    Ref<NSError> error;
    if (Ref<LXSubscription> model = initWithDictionary(item, &error)) {
      models.push_back(std::move(model));
    } else {
      HVKLogger::sharedLogger()->logWithLevel(4, "%s: %s", "Dropped a subscription",
                                              error ? error->localizedDescription().c_str() : "");
    }
  }
  return models;
}
