/*
 * Hands the JSON mapper one function that parses dates and one that formats them, under a once
 * flag so that concurrent first callers install them a single time.
 */
#include "app/LXJSONDateTransformer.h"

#include <mutex>

#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/foundation/JSONModel.h"

void LXInstallJSONDateTransformer() {
  static std::once_flag once;
  std::call_once(once, [] {
    JSONModelSetDateTransformer(JSONDateTransformer{
        [](std::string_view text) { return zk_dateByParsingISO8601Representation(text); },
        [](Date date) { return zk_ISO8601Representation(date); }});
  });
}
