#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSUserActivity.h"

class LXLocalShelfManager;
class LXRootViewController;

// The app's own activities: the bundle identifier followed by these.
inline constexpr const char* LXUserActivityReadingSuffix = ".activity-reading";
inline constexpr const char* LXUserActivityReadingWebSuffix = ".activity-reading-web";
inline constexpr const char* LXUserActivityBrowsingProfileSuffix = ".activity-browsing-profile";

// The number of a search-index identifier ("LXLocalShelfItem#" and the
// publication id, the prefix in any letter case, white space around allowed);
// nullopt for anything else.
std::optional<uint64_t> LXLocalShelfItemIDFromSearchableIdentifier(const std::string& identifier);

// Continues an activity handed over by another device, a browser or the
// system search: opens the reader, the web reader or the works profile through
// the router (once the welcome screen is gone), or hands a web page to the URL
// opener. Whether the app takes it; a malformed activity or one of another
// type is declined and opens nothing. Main thread.
bool LXContinueUserActivity(const Ref<NSUserActivity>& activity, const Ref<LXRootViewController>& root,
                            const Ref<LXLocalShelfManager>& shelfManager);
