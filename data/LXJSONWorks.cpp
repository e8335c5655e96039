/*
 * Maps the JSON of a works and its nested parts onto typed members, and derives the price and
 * store page from the result. Each schema is a function-local static, built on first use, shared
 * from then on and handed out by const reference. Both factories end in the same dictionary
 * conversion, so an installed manifest passes the same required-key checks as a server reply. The
 * price methods build on each other: one chooses the amount in cents, the other only formats it.
 */
#include "data/LXJSONWorks.h"

#include <cstdio>

#include "app/LXEnvProduction.h"
#include "app/LXJSONDateTransformer.h"
#include "data/LXWorks.h"

const JSONModelSchema<LXJSONWorksToc>& LXJSONWorksToc::schema() {
  static const JSONModelSchema<LXJSONWorksToc> schema = [] {
    // Called while building the schemas that bind a Date member, here updateTime; the schedule and
    // gift schemas bind none and leave it out.
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXJSONWorksToc> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    // The general rule would turn "package_id" into "packageId", which is not the name added
    // below. These exceptions must follow the assignment above, which replaces the whole mapper.
    s.keyMapper.updateWithDictionary({{"package_id", "packageID"}, {"paragraph_id", "paragraphID"}});
    s.add("abstract", &LXJSONWorksToc::abstract, true)
        .add("level", &LXJSONWorksToc::level, true)
        .add("packageID", &LXJSONWorksToc::packageID, true)
        .add("paragraphID", &LXJSONWorksToc::paragraphID, true)
        .add("title", &LXJSONWorksToc::title, true)
        .add("updateTime", &LXJSONWorksToc::updateTime, false);
    return s;
  }();
  return schema;
}

const JSONModelSchema<LXJSONWorksSchedule>& LXJSONWorksSchedule::schema() {
  static const JSONModelSchema<LXJSONWorksSchedule> schema = [] {
    JSONModelSchema<LXJSONWorksSchedule> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    // Neither member name can be derived from its key, so both need an explicit entry.
    s.keyMapper.updateWithDictionary({{"plan_num", "numberOfChapters"}, {"written_num", "numberOfWrittenChapters"}});
    s.add("numberOfChapters", &LXJSONWorksSchedule::numberOfChapters, true)
        .add("numberOfWrittenChapters", &LXJSONWorksSchedule::numberOfWrittenChapters, true);
    return s;
  }();
  return schema;
}

const JSONModelSchema<LXJSONWorksPromotion>& LXJSONWorksPromotion::schema() {
  static const JSONModelSchema<LXJSONWorksPromotion> schema = [] {
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXJSONWorksPromotion> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    // The flag tells required keys (true) from optional ones. A promotion without a begin time
    // therefore still converts, but currentPriceInCents() never applies it.
    s.add("remark", &LXJSONWorksPromotion::remark, true)
        .add("price", &LXJSONWorksPromotion::price, true)
        .add("beginTime", &LXJSONWorksPromotion::beginTime, false)
        .add("endTime", &LXJSONWorksPromotion::endTime, false);
    return s;
  }();
  return schema;
}

const JSONModelSchema<LXJSONWorksGift>& LXJSONWorksGift::schema() {
  static const JSONModelSchema<LXJSONWorksGift> schema = [] {
    JSONModelSchema<LXJSONWorksGift> s;
    // Needs no key mapper: both keys are single lowercase words equal to the member names.
    s.add("from", &LXJSONWorksGift::from, true).add("note", &LXJSONWorksGift::note, true);
    return s;
  }();
  return schema;
}

const JSONModelSchema<LXJSONWorks>& LXJSONWorks::schema() {
  static const JSONModelSchema<LXJSONWorks> schema = [] {
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXJSONWorks> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    s.keyMapper.updateWithDictionary({{"id", "ID"}, {"agent_id", "agentID"}, {"cover_url", "coverURL"}});
    // Members with a true flag have no "absent" state, so a dictionary lacking one of their keys
    // is refused. The false ones are optionals, references or the lazy array, which can stay
    // empty.
    s.add("ID", &LXJSONWorks::ID, true)
        .add("title", &LXJSONWorks::title, true)
        .add("identities", &LXJSONWorks::identities, true)
        .add("subtitle", &LXJSONWorks::subtitle, false)
        .add("author", &LXJSONWorks::author, false)
        .add("translator", &LXJSONWorks::translator, false)
        .add("agentID", &LXJSONWorks::agentID, true)
        .add("publisher", &LXJSONWorks::publisher, false)
        .add("coverURL", &LXJSONWorks::coverURL, false)
        .add("unit", &LXJSONWorks::unit, false)
        .add("kind", &LXJSONWorks::kind, true)
        .add("rootKind", &LXJSONWorks::rootKind, true)
        .add("categoryText", &LXJSONWorks::categoryText, false)
        .add("isSalable", &LXJSONWorks::isSalable, true)
        .add("isOnPre", &LXJSONWorks::isOnPre, true)
        .add("abstract", &LXJSONWorks::abstract, false)
        .add("toc", &LXJSONWorks::toc, false)
        .add("schedule", &LXJSONWorks::schedule, false)
        .add("price", &LXJSONWorks::price, false)
        .add("promotion", &LXJSONWorks::promotion, false)
        .add("averageRating", &LXJSONWorks::averageRating, false)
        .add("ratingCount", &LXJSONWorks::ratingCount, false)
        .add("subscriptionCount", &LXJSONWorks::subscriptionCount, false)
        .add("underlineCount", &LXJSONWorks::underlineCount, false)
        .add("annotationCount", &LXJSONWorks::annotationCount, false)
        .add("bookmarkCount", &LXJSONWorks::bookmarkCount, false)
        .add("hasSubscribed", &LXJSONWorks::hasSubscribed, true)
        .add("lastPurchaseTime", &LXJSONWorks::lastPurchaseTime, false)
        .add("hasOwned", &LXJSONWorks::hasOwned, false)
        .add("gift", &LXJSONWorks::gift, false)
        .add("review", &LXJSONWorks::review, false);
    return s;
  }();
  return schema;
}

// A missing list price gives none even while a promotion runs.
std::optional<uint64_t> LXJSONWorks::currentPriceInCents(Date now) const {
  if (!price) return std::nullopt;
  uint64_t cents = price->asUInt64();
  // The begin is inclusive and the end exclusive: with a list price of 1299 and a promotion of
  // 999, the begin instant gives 999 and the end instant 1299 again. The promotion's price
  // replaces the list price without comparing the two, so a higher one would win too.
  if (promotion && promotion->beginTime && now >= *promotion->beginTime &&
      (!promotion->endTime || now < *promotion->endTime))
    cents = promotion->price;
  return cents;
}

std::optional<std::string> LXJSONWorks::currentPrice(Date now) const {
  auto cents = currentPriceInCents(now);
  if (!cents) return std::nullopt;
  char text[32];
  // Integer division and remainder avoid floating-point rounding, and %02 keeps the leading zero:
  // 1205 gives "12.05" and 5 gives "0.05". The largest uint64_t needs 21 characters and the
  // terminator, which fits the buffer.
  std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(*cents / 100),
                static_cast<unsigned long long>(*cents % 100));
  return std::string(text);
}

std::string LXJSONWorks::worksURL() const { return LXWorks::storeWebURLWithPath("/ebook/" + std::to_string(ID) + "/"); }

Ref<LXJSONWorks> LXJSONWorks::instanceFromManifest(const Value& manifest, Ref<NSError>* error) {
  return initWithDictionary(manifest, error);
}

Ref<LXJSONWorks> LXJSONWorks::instanceFromLXWorks(const Ref<LXWorks>& works, Ref<NSError>* error) {
  // A null works and one without a manifest take the same error path. The local reference keeps
  // the manifest alive during the conversion.
  Ref<const Value> manifest = works ? works->manifest() : nullptr;
  if (!manifest) {
    if (error) *error = NSError::withDescription("LXJSONWorks", 1, "The works has no manifest.");
    return nullptr;
  }
  return instanceFromManifest(*manifest, error);
}
