#pragma once

#include <cstdint>
#include <string_view>

#include "app/LXRouter.h"

// The routes whose handler builds its screen itself, because the screen needs
// a dedicated initialiser or a choice between screens. Each returns nullptr
// when the parameters make no screen. Screens come from LXRouteScreens and
// LXNeighbours.
namespace LXBlockRoutes {

// The identifier the servers use for "none".
inline constexpr uint64_t kNoIdentifier = UINT64_MAX;

// A route identifier: a non-negative integral number, or a string that is
// wholly one unsigned decimal integer in range, surrounded at most by spaces
// and tabs (and line breaks when `alsoLineBreaks`). Signs, exponents,
// hexadecimal, trailing text and overflow all count as absent.
bool scanIdentifier(const Value& value, uint64_t* identifier, bool alsoLineBreaks = false);
// A gift pack's identifier or hash code as it may stand in a request path or
// a link: 1 to 64 ASCII letters and digits.
bool isGiftPackCode(std::string_view code);
// A gift's uuid as it may stand in a request path or a link: 1 to 64
// hexadecimal digits and hyphens.
bool isGiftUUID(std::string_view uuid);

Ref<UIViewController> worksList(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> storeIndex(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> compositeWebReader(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> purchased(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> giftList(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> giftPack(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> giftNote(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> gift(const Ref<LXRouteQueryDictionary>& params);
// "worksID", "chapterID" (0 or none: the works itself), "darkOverlay".
Ref<UIViewController> purchase(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> couponList(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> couponRedeem(const Ref<LXRouteQueryDictionary>& params);
Ref<UIViewController> couponFAQ(const Ref<LXRouteQueryDictionary>& params);

}  // namespace LXBlockRoutes
