/*
 * Builds the texts that pass between the profile screen and its web page, and converts the values
 * behind them. The page script first sets the addresses as globals and then calls renderSections
 * with the works, so the sections can use the addresses as soon as they are drawn. The bridge
 * functions work the other way, turning arguments from the page into addresses. The functions keep
 * no state of their own.
 */
#include "web/profile/LXWorksProfilePage.h"

#include <cmath>
#include <vector>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "ui/LXLocalizedString.h"
#include "web/base/LXWebViewController.h"

namespace {

constexpr unsigned kErrorLevel = 3;
constexpr const char* kActionHost = "web_action";

std::string argument(const std::vector<std::string>& arguments, size_t index) {
  // Arguments the page leaves off read as empty strings, so short calls are allowed.
  return index < arguments.size() ? arguments[index] : std::string();
}

// "key=value" with the value percent-escaped.
std::string pair(const char* key, const std::string& value) {
  return std::string(key) + "=" + zk_stringByAddingPercentEncoding(value);
}

}  // namespace

std::string LXWorksProfilePageScript(const LXRouter& router, uint64_t worksID, const std::string& title,
                                     const std::string& worksJSON) {
  static constexpr std::string_view kFormat =
      "window.review_uri = '%@&id=review_id';window.add_review_uri = '%@';window.review_list_uri = '%@';"
      "window.my_notes_uri = '%@';window.subscribe_uri = '%@';window.unsubscribe_uri = '%@';"
      "window.read_uri = '%@';window.purchase_uri = '%@';window.download_uri = '%@';window.works_uri='%@';"
      "window.chapter_reader_uri='qor://open_composite_web_reader?worksID=works_id&chapterID=chapter_id';"
      "window.chapter_list_uri='%@';window.add_reminder_uri='%@';window.remove_reminder_uri='%@';"
      "window.add_cart_uri='%@';window.remove_cart_uri='%@';renderSections('%@');";
  Value id(static_cast<unsigned long long>(worksID));
  Value withTitle = Value::dictionary({{"worksID", id}, {"title", title}});
  // These addresses carry no parameters. The screen picks the method by path alone, so a path used
  // here needs the same key in the table of handleWebViewActionWithURL.
  auto action = [&](const char* path) { return router.uriWithRoute(path, Value(), "qor", kActionHost); };
  // The values fill the "%@" marks from left to right, sixteen of each, so a new global needs its
  // value at the same position in this list. Texts that may hold quotes, such as the title and the
  // JSON, are escaped because each mark stands inside a single-quoted literal.
  return lx_filledFormat(kFormat, {
                           stringAsJSONParameter(router.uriWithRoute("/review/", withTitle, "", 1)),
                           router.uriWithRoute("/review/add/", Value::dictionary({{"worksID", id}}), "", 1),
                           stringAsJSONParameter(router.uriWithRoute("/review_list/", withTitle, "", 1)),
                           action("/note"),
                           action("/subscribe"),
                           action("/unsubscribe"),
                           action("/read"),
                           action("/purchase"),
                           action("/download"),
                           router.uriWithRoute("/profile/",
                                               Value::dictionary({{"worksID", "works_id"}, {"title", "works_title"}})),
                           action("/chapter_list"),
                           action("/add_reminder"),
                           action("/remove_reminder"),
                           action("/add_to_cart"),
                           action("/remove_from_cart"),
                           stringAsJSONParameter(worksJSON),
                       });
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
std::map<std::string, JSContext::Function> LXWorksProfileBridgeFunctions() {
  std::map<std::string, JSContext::Function> functions;
  functions["gift_note_uri"] = [](const std::vector<std::string>& a) {
    std::string query = pair("publicationID", argument(a, 0));
    // Empty optional arguments drop their key altogether: ("42", "", "home") gives
    // "publicationID=42&referrer=home".
    if (!argument(a, 1).empty()) query += "&" + pair("eventID", argument(a, 1));
    if (!argument(a, 2).empty()) query += "&" + pair("referrer", argument(a, 2));
    return "qor://modal/gift-note?" + query;
  };
  functions["open_uri"] = [](const std::vector<std::string>& a) {
    std::string query = pair("url", argument(a, 0));
    if (!argument(a, 1).empty()) query += "&" + pair("referrer", argument(a, 1));
    return "qor://open_url?" + query;
  };
  functions["alert_uri"] = [](const std::vector<std::string>& a) {
    // Here all three keys are sent even when their values are empty.
    return "qor://show_alert?" + pair("title", argument(a, 0)) + "&" + pair("message", argument(a, 1)) + "&" +
           pair("acknowledgeButtonTitle", argument(a, 2));
  };
  return functions;
}
QOR_END_IGNORING_GCC_BUG_105651

std::string LXWorksProfileDownloadStatusWord(std::optional<uint64_t> shelfState) {
  // A missing state and state 0 differ: no shelf item gives "download", while 0 gives
  // "downloaded".
  if (!shelfState) return "download";
  switch (*shelfState) {
    case 0: return "downloaded";
    case 1: return "pending";
    case 2: return "downloading";
    case 3: return "pause";
    case 4: return "error";
  }
  ZKFatal("Unrecognized state %lu.", static_cast<unsigned long>(*shelfState));
}

uint64_t LXWorksProfileProgressPercent(bool indeterminate, double fractionCompleted) {
  if (indeterminate || std::isnan(fractionCompleted)) return 0;
  // Clamping comes before scaling, so 1.2 gives 100 and -0.1 gives 0; 0.456 becomes 45.6 and
  // rounds to 46.
  double clamped = std::min(1.0, std::max(0.0, fractionCompleted));
  return static_cast<uint64_t>(std::lround(clamped * 100));
}

std::optional<uint64_t> LXWorksProfilePublicationID(const Value& value) {
  // A number is taken without a range check, and 0 is a possible result, so callers must rule out
  // 0 themselves.
  if (value.isNumber()) return value.asUInt64();
  uint64_t id = 0;
  if (const std::string* text = value.stringIf(); text && zk_scanUnsignedIntegerValue(*text, &id)) return id;
  HVKLogger::sharedLogger()->logWithLevel(kErrorLevel, "Unrecognized publication id value \"%s\".",
                                          value.description().c_str());
  return std::nullopt;
}
