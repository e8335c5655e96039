/*
 * Fills the two placeholders of a localised format in order, version first and build second, once
 * both strings are known to be present and non-empty.
 */
#include "shell/root/LXDisplayVersionString.h"

std::optional<std::string> lx_displayVersionString(const NSBundle& bundle) {
  const Value buildValue = bundle.objectForInfoDictionaryKey(kCFBundleVersionKey);
  const Value versionValue = bundle.objectForInfoDictionaryKey(kCFBundleShortVersionStringKey);
  const std::string* build = buildValue.stringIf();
  const std::string* version = versionValue.stringIf();
  if (!build || build->empty() || !version || version->empty()) return std::nullopt;
  std::string text = NSBundle::mainBundle()->localizedStringForKey("Version %@ (%@)", "");
  size_t from = 0;
  for (const std::string* value : {version, build}) {
    size_t at = text.find("%@", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, *value);
    // The search goes on behind the inserted text, so a value that itself contains "%@" is not
    // filled again.
    from = at + value->size();
  }
  return text;
}
