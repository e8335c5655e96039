/*
 * Picks the language whose string table a template package can offer and turns that table into a
 * script defining a global object. Missing tables lead to an empty object, so the script always
 * assigns something.
 */
#include "web/base/LXWebTemplateTexts.h"

#include <filesystem>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

constexpr const char* kTextsTable = "LXWebTemplates";
constexpr const char* kFallbackLanguage = "en";

std::string tablePath(const std::string& packageDirectory, const std::string& language) {
  return packageDirectory + "/" + language + ".lproj/" + kTextsTable + ".strings";
}

// The error_code overload reports a missing directory as false instead of throwing.
bool hasTable(const std::string& packageDirectory, const std::string& language) {
  std::error_code error;
  return std::filesystem::is_regular_file(tablePath(packageDirectory, language), error);
}

}  // namespace

// The first match wins: with "de" then "fr" preferred and a package holding only "fr" and "en",
// the result is "fr".
std::string LXWebTemplateTextsLanguage(const std::string& packageDirectory) {
  for (const std::string& language : NSBundle::mainBundle()->preferredLocalizations())
    if (hasTable(packageDirectory, language)) return language;
  return hasTable(packageDirectory, kFallbackLanguage) ? kFallbackLanguage : "";
}

std::string LXWebTemplateTextsScript(const std::string& packageDirectory) {
  Value::Dictionary texts;
  const std::string language = LXWebTemplateTextsLanguage(packageDirectory);
  if (!language.empty()) {
    // A table that cannot be read leaves the pages their own English.
    if (auto bytes = NSFileManager::defaultManager()->contentsAtPath(tablePath(packageDirectory, language)))
      if (!parseStringsTable(bytes->view(), texts)) texts.clear();
  }
  // A failed serialisation also ends as an empty object, keeping the statement valid JavaScript.
  std::string json = NSJSONSerialization::dataWithJSONObject(Value(std::move(texts))).value_or("{}");
  return "window.qor_texts = " + json + ";";
}
