/*
 * Turns one chapter of a column into what a share activity needs. The values given at creation are
 * held in one struct and read by two paths: a compose activity gets a screen built from named
 * arguments, while a web page activity gets the chapter's address and, for WeChat, a message
 * request. An activity that neither path takes falls through to the base class.
 */
#include "web/reader/LXCompositeWebReaderActivityItemSource.h"

#include "app/LXNeighbours.h"
#include "data/LXWorks.h"
#include "platform/net/NSURL.h"
#include "ui/share/ZKActivity.h"
#include "web/base/LXNumberValue.h"
#include "web/router/LXRoutePlaceholderViewController.h"

Ref<LXCompositeWebReaderActivityItemSource> LXCompositeWebReaderActivityItemSource::initWithChapterID(
    uint64_t chapterID, std::string chapterTitle, std::string chapterAuthor, std::string chapterAbstract,
    uint64_t columnID, std::string publicationTitle, Ref<UIImage> publicationCoverImage, bool publicationSerial) {
  return std::make_shared<LXCompositeWebReaderActivityItemSource>(LXCompositeChapterShare{
      chapterID, std::move(chapterTitle), std::move(chapterAuthor), std::move(chapterAbstract), columnID,
      std::move(publicationTitle), std::move(publicationCoverImage), publicationSerial});
}

std::string LXCompositeWebReaderActivityItemSource::chapterPageURL() const {
  // Column 7 and chapter 12 give "/reader/column/7/chapter/12/", with both slashes at the ends.
  std::string path =
      "/reader/column/" + std::to_string(chapter_.columnID) + "/chapter/" + std::to_string(chapter_.chapterID) + "/";
  // The web host of the store's pages; chapter pages are always asked for over https.
  Ref<NSURL> web = NSURL::URLWithString(LXWorks::storeWebURLWithPath(path));
  if (!web) return "https://" + path;
  std::string authority = web->host();
  if (web->port()) authority += ":" + std::to_string(*web->port());
  return "https://" + authority + path;
}

Ref<UIViewController> LXCompositeWebReaderActivityItemSource::activityViewControllerForActivity(ZKActivity& activity) {
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  const std::string type = activity.activityType();
  static constexpr const char* kClass = "LXShareCompositeChapterViewController";
  static constexpr const char* kInitializer = "initWithActivity:chapterID:chapterTitle:chapterAuthor:chapterAbstract:";
  // The theme style travels as an extra argument, since the initializer's name has no part for it.
  Value arguments = Value::dictionary({{"activity", type},
                                       {"chapterID", lx_numberValue(chapter_.chapterID)},
                                       {"chapterTitle", chapter_.chapterTitle},
                                       {"chapterAuthor", chapter_.chapterAuthor},
                                       {"chapterAbstract", chapter_.chapterAbstract},
                                       {"themeStyle", lx_numberValue(themeStyle())}});
  return lx_routeScreenOrPlaceholder(kClass, kInitializer, arguments);
}

void LXCompositeWebReaderActivityItemSource::performActivity(ZKActivity& activity) {
  // The result tells whether the activity was handled here; on false the base class must still get
  // its turn.
  const bool done = performWebpageActivity(activity, chapterPageURL(), [this](LXWeixinShareManager& weixin) {
    return weixin.sharingRequestForCompositeChapter(chapter_.chapterID, chapter_.chapterTitle, chapter_.chapterAuthor,
                                                    chapter_.chapterAbstract, chapter_.columnID,
                                                    chapter_.publicationTitle, chapter_.publicationCoverImage,
                                                    chapter_.publicationSerial);
  });
  if (!done) LXActivityItemSource::performActivity(activity);
}
