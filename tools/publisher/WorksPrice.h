#pragma once

#include <cstdint>

#include "platform/foundation/Value.h"

// One rule for what a works costs now, on the server's calendar (Date::now(),
// which `qor serve --date` moves): its "promotion" applies from its
// "begin_time" until before its "end_time" (which may be left out; one without
// a begin time never applies), and the
// cart, the profile, the bill and every purchase charge and show that price.

// The promotion when it applies now, else null.
Value currentPromotion(const Value& works);
// The promotion's price while it applies, else the list "price".
uint64_t currentWorksPrice(const Value& works);
// The works as replies show it: "promotion" left out when it does not apply now.
Value withCurrentPromotion(Value works);
