#include "tools/publisher/WorksPrice.h"

#include <optional>
#include <string>

#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/foundation/Date.h"

namespace {

// A bound the promotion gives; a bound that cannot be read closes the promotion,
// since a sale nobody can date is no sale.
std::optional<double> bound(const Value& promotion, const char* key, bool* readable) {
  const Value* item = promotion.find(key);
  if (!item || item->isNull()) return std::nullopt;
  const std::string* text = item->stringIf();
  std::optional<Date> date = text ? zk_dateByParsingISO8601Representation(*text) : std::nullopt;
  if (!date) {
    *readable = false;
    return std::nullopt;
  }
  return date->timeIntervalSince1970();
}

}  // namespace

Value currentPromotion(const Value& works) {
  const Value* promotion = works.isDictionary() ? works.find("promotion") : nullptr;
  if (!promotion || !promotion->isDictionary() || !(*promotion)["price"].isNumber()) return Value();
  bool readable = true;
  const std::optional<double> begin = bound(*promotion, "begin_time", &readable);
  const std::optional<double> end = bound(*promotion, "end_time", &readable);
  const double now = Date::now().timeIntervalSince1970();
  // Without a begin time the app shows the list price, so the server charges it.
  if (!readable || !begin || now < *begin || (end && now >= *end)) return Value();
  return *promotion;
}

uint64_t currentWorksPrice(const Value& works) {
  const Value promotion = currentPromotion(works);
  return promotion.isNull() ? works["price"].asUInt64() : promotion["price"].asUInt64();
}

Value withCurrentPromotion(Value works) {
  if (works.isDictionary() && works.find("promotion") && currentPromotion(works).isNull())
    works.dictionaryItems().erase("promotion");
  return works;
}
