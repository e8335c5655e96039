/*
 * Turns JSON feed replies into typed items, all or nothing. itemsFromReply builds each element
 * through LXUpdatedChapter::initWithValue, which builds its payload in turn, and a null from
 * either refuses the whole page. Objects are filled key by key but handed out only once complete,
 * so a caller never meets a half-read item.
 */
#include "library/LXUpdatedChapter.h"

#include <cmath>
#include <limits>

#include "foundation/HVKLogger.h"
#include "platform/foundation/JSONModel.h"

namespace {

// Writes `out` only on success. A missing key, a JSON null and a failed conversion all give false,
// and the field's type must match the converter's, since T is deduced from both.
template <class T>
bool read(const Value& object, const char* key, T& out, std::optional<T> (*convert)(const Value&)) {
  const Value* value = object.find(key);
  if (!value || value->isNull()) return false;
  std::optional<T> converted = convert(*value);
  if (!converted) return false;
  out = std::move(*converted);
  return true;
}

}  // namespace

Ref<LXUpdatedChapterPayload> LXUpdatedChapterPayload::initWithValue(const Value& value) {
  if (!value.isDictionary()) return nullptr;
  auto payload = std::make_shared<LXUpdatedChapterPayload>();
  const Value* price = value.find("price");
  if (!price || !price->isNumber()) return nullptr;
  const double amount = price->asDouble();
  // Tested before the cast, because converting a double beyond float's range is undefined in C++:
  // 1e39 is refused, as the largest float is about 3.4e38.
  if (!std::isfinite(amount) || std::fabs(amount) > std::numeric_limits<float>::max()) return nullptr;
  payload->price = float(amount);
  if (!read(value, "chapter_id", payload->chapterId, json_model::toUInt64) ||
      !read(value, "works_id", payload->worksId, json_model::toUInt64) ||
      !read(value, "works_title", payload->worksTitle, json_model::toString))
    return nullptr;
  return payload;
}

Ref<LXUpdatedChapter> LXUpdatedChapter::initWithValue(const Value& value) {
  if (!value.isDictionary()) return nullptr;
  auto item = std::make_shared<LXUpdatedChapter>();
  if (!read(value, "id", item->id, json_model::toInt32) || !read(value, "desc", item->desc, json_model::toString) ||
      !read(value, "cover", item->cover, json_model::toString) ||
      !read(value, "has_read", item->hasRead, json_model::toBool) ||
      !read(value, "publish_time", item->publishTime, json_model::toString))
    return nullptr;
  // The one optional key: missing or null leaves the title unset, but a value that cannot become
  // text refuses the item.
  if (const Value* title = value.find("title"); title && !title->isNull()) {
    std::optional<std::string> text = json_model::toString(*title);
    if (!text) return nullptr;
    item->title = std::move(*text);
  }
  const Value* payload = value.find("payload");
  item->payload = payload ? LXUpdatedChapterPayload::initWithValue(*payload) : nullptr;
  if (!item->payload) return nullptr;
  return item;
}

std::optional<std::vector<Ref<LXUpdatedChapter>>> LXUpdatedChapter::itemsFromReply(const Value& reply) {
  const Value::Array* elements = reply.arrayIf();
  if (!elements) return std::nullopt;
  std::vector<Ref<LXUpdatedChapter>> items;
  for (size_t index = 0; index < elements->size(); ++index) {
    Ref<LXUpdatedChapter> item = initWithValue((*elements)[index]);
    if (!item) {
      // A page with a hole would pass for a shorter feed than the server holds.
      HVKLogger::sharedLogger()->logWithLevel(3, "Feed item %zu of %zu cannot be read; the page is refused.", index,
                                              elements->size());
      return std::nullopt;
    }
    items.push_back(std::move(item));
  }
  return items;
}
