#include "social/LXSocialNeighbours.h"

#include "app/LXNeighbours.h"
#include "social/bridges/LXSocialBridges.h"
#include "social/compose/LXErratumViewController.h"
#include "social/compose/LXShareLinkSheets.h"
#include "social/compose/LXWorksShareViewController.h"
#include "ui/share/LXShareComposeSheets.h"
#include "ui/share/ZKActivity.h"
#include "web/router/LXRouteScreens.h"

namespace {

bool lx_socialRouteScreenIsOwn(const std::string& className, const std::string& initializer) {
  for (const LXRouteScreens::Entry& entry : LXRouteScreens::entries())
    if (entry.className == className && entry.initializer == initializer) return !entry.standIn;
  return false;
}

template <class T>
void lx_socialRegisterClass(const std::string& className) {
  if (LXNeighbours::isRegistered(className) && !LXNeighbours::isStandIn(className)) return;
  LXNeighbours::registerClass(className, [] { return std::make_shared<T>(); });
}

}  // namespace

// The activity a share item names by its type; nullptr for a type no vendor activity has.
Ref<ZKActivity> lx_socialActivityOfType(const Value& type) {
  // The string is read only after this check, so a missing or numeric type ends here.
  if (!type.isString()) return nullptr;
  const auto& makers = ZKVendorActivities::dictionaryOfClassesForVendorActivities();
  auto found = makers.find(type.string());
  return found == makers.end() ? nullptr : found->second();
}

void LXSocialRegisterNeighbours() {
  LXSocialRegisterBridges();
  lx_socialRegisterClass<LXUnderlineShareViewController>(LXUnderlineShareViewController::kClassName);
  lx_socialRegisterClass<LXIllusPageShareViewController>(LXIllusPageShareViewController::kClassName);
  lx_socialRegisterClass<LXErratumViewController>(LXErratumViewController::kClassName);
  if (!lx_socialRouteScreenIsOwn(LXWorksShareViewController::kClassName, LXWorksShareViewController::kInitializer))
    LXRouteScreens::registerInitializer(
        LXWorksShareViewController::kClassName, LXWorksShareViewController::kInitializer,
        [](const Value& arguments) -> Ref<UIViewController> {
          Ref<ZKActivity> activity = lx_socialActivityOfType(arguments["activity"]);
          // worksID is required and must be a number; without it, or with an unknown activity, the
          // route gets no sheet.
          if (!activity || !arguments["worksID"].isNumber()) return nullptr;
          auto sheet = LXWorksShareViewController::initWithActivity(activity, arguments["worksID"].asUInt64());
          // The theme is optional: without a number the sheet keeps the style it was made with.
          if (arguments["themeStyle"].isNumber()) sheet->setThemeStyle(arguments["themeStyle"].asUInt64());
          return sheet;
        });
  if (!lx_socialRouteScreenIsOwn(LXShareURLViewController::kClassName, LXShareURLViewController::kInitializer))
    LXRouteScreens::registerInitializer(
        LXShareURLViewController::kClassName, LXShareURLViewController::kInitializer,
        [](const Value& arguments) -> Ref<UIViewController> {
          Ref<ZKActivity> activity = lx_socialActivityOfType(arguments["activity"]);
          if (!activity || !arguments["URL"].isString()) return nullptr;
          const Value& title = arguments["URLTitle"];
          auto sheet = LXShareURLViewController::initWithActivity(activity, arguments["URL"].string(),
                                                                  title.isString() ? title.string() : "");
          // A null sheet is passed on as it is, so the theme is set only when there is one.
          if (sheet && arguments["themeStyle"].isNumber()) sheet->setThemeStyle(arguments["themeStyle"].asUInt64());
          return sheet;
        });
  if (!lx_socialRouteScreenIsOwn(LXShareCompositeChapterViewController::kClassName,
                                 LXShareCompositeChapterViewController::kInitializer))
    LXRouteScreens::registerInitializer(
        LXShareCompositeChapterViewController::kClassName, LXShareCompositeChapterViewController::kInitializer,
        [](const Value& arguments) -> Ref<UIViewController> {
          Ref<ZKActivity> activity = lx_socialActivityOfType(arguments["activity"]);
          if (!activity || !arguments["chapterID"].isNumber()) return nullptr;
          // Texts that are missing or not strings become empty; only the activity and chapterID
          // are treated as required.
          auto text = [&arguments](const char* key) {
            return arguments[key].isString() ? arguments[key].string() : std::string();
          };
          auto sheet = LXShareCompositeChapterViewController::initWithActivity(
              activity, arguments["chapterID"].asUInt64(), text("chapterTitle"), text("chapterAuthor"),
              text("chapterAbstract"));
          if (arguments["themeStyle"].isNumber()) sheet->setThemeStyle(arguments["themeStyle"].asUInt64());
          return sheet;
        });
}
