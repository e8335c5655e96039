#include "web/router/LXBlockRoutes.h"

#include <cmath>
#include <strings.h>

#include "app/LXNeighbours.h"
#include "web/router/LXRouteScreens.h"

namespace LXBlockRoutes {

namespace {

std::string_view trimmed(std::string_view text, std::string_view spaces) {
  size_t first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

bool scanDigits(std::string_view digits, uint64_t* identifier) {
  if (digits.empty()) return false;
  uint64_t result = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *identifier = result;
  return true;
}

// The plain dictionary of first values, as the blocks read them.
Value firstValues(const Ref<LXRouteQueryDictionary>& params) { return params->dictionaryByRemovingMultipleValues(); }

const std::string* nonEmptyString(const Value& value) {
  const std::string* text = value.stringIf();
  return text && !text->empty() ? text : nullptr;
}

Ref<UIViewController> plainScreen(const char* className) { return LXNeighbours::make<UIViewController>(className); }

}  // namespace

bool isGiftPackCode(std::string_view code) {
  if (code.empty() || code.size() > 64) return false;
  for (char c : code)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

bool isGiftUUID(std::string_view uuid) {
  if (uuid.empty() || uuid.size() > 64) return false;
  for (char c : uuid)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-')) return false;
  return true;
}

bool scanIdentifier(const Value& value, uint64_t* identifier, bool alsoLineBreaks) {
  switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::UInt:
      *identifier = value.asUInt64();
      return true;
    case Value::Type::Int:
      if (value.asInt64() < 0) return false;
      *identifier = static_cast<uint64_t>(value.asInt64());
      return true;
    case Value::Type::Double: {
      double number = value.asDouble();
      // 2^64 itself is out of range.
      if (!(number >= 0) || number >= 18446744073709551616.0 || std::floor(number) != number) return false;
      *identifier = static_cast<uint64_t>(number);
      return true;
    }
    case Value::Type::String:
      return scanDigits(trimmed(value.string(), alsoLineBreaks ? " \t\r\n\v\f" : " \t"), identifier);
    default:
      return false;
  }
}

Ref<UIViewController> worksList(const Ref<LXRouteQueryDictionary>& params) {
  return LXRouteScreens::make("LXStoreWorksListViewController", "initWithParameters:",
                              Value::dictionary({{"parameters", firstValues(params)}}));
}

Ref<UIViewController> storeIndex(const Ref<LXRouteQueryDictionary>& params) {
  uint64_t categoryID = kNoIdentifier;
  scanIdentifier(params->objectForKey("id"), &categoryID);
  if (categoryID != kNoIdentifier)
    return LXRouteScreens::make("LXStoreCategoryIndexViewController", "initWithCategoryID:",
                                Value::dictionary({{"categoryID", categoryID}}));
  auto screen = plainScreen("LXStoreIndexViewController");
  if (auto* receiver = dynamic_cast<LXRouteParametersReceiver*>(screen.get())) receiver->setParams(params);
  return screen;
}

Ref<UIViewController> compositeWebReader(const Ref<LXRouteQueryDictionary>& params) {
  uint64_t columnID = 0;
  uint64_t chapterID = 0;
  if (!scanIdentifier(params->objectForKey("columnID"), &columnID, true) ||
      !scanIdentifier(params->objectForKey("chapterID"), &chapterID, true))
    return nullptr;
  return LXRouteScreens::make("LXCompositeWebReaderViewController", "initWithColumnID:chapterID:",
                              Value::dictionary({{"columnID", columnID}, {"chapterID", chapterID}}));
}

Ref<UIViewController> purchased(const Ref<LXRouteQueryDictionary>&) { return plainScreen("LXPurchasedViewController"); }

Ref<UIViewController> giftList(const Ref<LXRouteQueryDictionary>& params) {
  uint64_t tab = kNoIdentifier;
  if (scanIdentifier(params->objectForKey("tab"), &tab) && (tab == 0 || tab == 1))
    return LXRouteScreens::make("LXGiftListViewController", "initWithIndexOfSelectedItem:",
                                Value::dictionary({{"indexOfSelectedItem", tab}}));
  return plainScreen("LXGiftListViewController");
}

Ref<UIViewController> giftPack(const Ref<LXRouteQueryDictionary>& params) {
  const std::string* identifier = nonEmptyString(params->objectForKey("identifier"));
  // It becomes part of request paths: a code of letters and digits only.
  if (!identifier || !isGiftPackCode(*identifier)) return nullptr;
  return LXRouteScreens::make("LXGiftPackViewController", "initWithGiftPackIdentifier:",
                              Value::dictionary({{"giftPackIdentifier", *identifier}}));
}

Ref<UIViewController> giftNote(const Ref<LXRouteQueryDictionary>& params) {
  uint64_t publicationID = 0;
  if (!scanIdentifier(params->objectForKey("publicationID"), &publicationID)) return nullptr;
  uint64_t eventID = kNoIdentifier;
  scanIdentifier(params->objectForKey("eventID"), &eventID);
  return LXRouteScreens::make("LXGiftNoteViewController", "initWithPublicationID:eventID:",
                              Value::dictionary({{"publicationID", publicationID}, {"eventID", eventID}}));
}

Ref<UIViewController> purchase(const Ref<LXRouteQueryDictionary>& params) {
  uint64_t worksID = 0;
  if (!scanIdentifier(params->objectForKey("worksID"), &worksID)) return nullptr;
  uint64_t chapterID = 0;
  scanIdentifier(params->objectForKey("chapterID"), &chapterID);
  const Value dark = params->objectForKey("darkOverlay");
  const std::string* darkText = dark.stringIf();
  const bool darkOverlay = (dark.isNumber() && dark.asUInt64() != 0) || (darkText && (*darkText == "1" || *darkText == "true"));
  return LXRouteScreens::make("LXPurchaseViewController", "initWithPurchasable:",
                              Value::dictionary({{"worksID", worksID},
                                                 {"chapterID", chapterID},
                                                 {"darkOverlay", darkOverlay}}));
}

Ref<UIViewController> gift(const Ref<LXRouteQueryDictionary>& params) {
  const std::string* uuid = nonEmptyString(params->objectForKey("uuid"));
  // It becomes part of request paths: hexadecimal digits and hyphens only.
  if (!uuid || !isGiftUUID(*uuid)) return nullptr;
  return LXRouteScreens::make("LXGiftViewController", "initWithGiftUUID:", Value::dictionary({{"giftUUID", *uuid}}));
}

Ref<UIViewController> couponList(const Ref<LXRouteQueryDictionary>& params) {
  if (const std::string* kind = nonEmptyString(params->objectForKey("kind"))) {
    int listKind = -1;
    if (strcasecmp(kind->c_str(), "available") == 0) listKind = 0;
    if (strcasecmp(kind->c_str(), "invalid") == 0) listKind = 1;
    if (listKind >= 0)
      return LXRouteScreens::make("LXCouponListViewController", "initWithCouponListKind:",
                                  Value::dictionary({{"couponListKind", listKind}}));
  }
  return plainScreen("LXCouponListViewController");
}

Ref<UIViewController> couponRedeem(const Ref<LXRouteQueryDictionary>&) {
  return plainScreen("LXCouponRedeemViewController");
}

Ref<UIViewController> couponFAQ(const Ref<LXRouteQueryDictionary>&) { return plainScreen("LXCouponFAQViewController"); }

}  // namespace LXBlockRoutes
