#include "web/reader/LXCompositeWebReaderActivityItemSource.h"

#include "data/LXWorks.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIPasteboard.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "web/router/LXRouteScreens.h"
#include "web/router/LXRoutePlaceholderViewController.h"

namespace {

Value number(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

}  // namespace

Ref<LXCompositeWebReaderActivityItemSource> LXCompositeWebReaderActivityItemSource::initWithChapterID(
    uint64_t chapterID, std::string chapterTitle, std::string chapterAuthor, std::string chapterAbstract,
    uint64_t columnID, std::string publicationTitle, Ref<UIImage> publicationCoverImage, bool publicationSerial) {
  auto item = std::make_shared<LXCompositeWebReaderActivityItemSource>();
  item->chapterID_ = chapterID;
  item->chapterTitle_ = std::move(chapterTitle);
  item->chapterAuthor_ = std::move(chapterAuthor);
  item->chapterAbstract_ = std::move(chapterAbstract);
  item->columnID_ = columnID;
  item->publicationTitle_ = std::move(publicationTitle);
  item->publicationCoverImage_ = std::move(publicationCoverImage);
  item->publicationSerial_ = publicationSerial;
  return item;
}

std::string LXCompositeWebReaderActivityItemSource::chapterPageURL() const {
  std::string path = "/reader/column/" + std::to_string(columnID_) + "/chapter/" + std::to_string(chapterID_) + "/";
  // The web host of the store's pages; chapter pages are always asked for over https.
  Ref<NSURL> web = NSURL::URLWithString(LXWorks::storeWebURLWithPath(path));
  if (!web) return "https://" + path;
  std::string authority = web->host();
  if (web->port()) authority += ":" + std::to_string(*web->port());
  return "https://" + authority + path;
}

Ref<UIViewController> LXCompositeWebReaderActivityItemSource::activityViewControllerForActivity(
    const std::string& activityType) const {
  if (activityType != kPostToHalvik && activityType != kPostToSinaWeibo) return nullptr;
  static constexpr const char* kClass = "LXShareCompositeChapterViewController";
  static constexpr const char* kInitializer = "initWithActivity:chapterID:chapterTitle:chapterAuthor:chapterAbstract:";
  Value arguments = Value::dictionary({{"activity", activityType},
                                       {"chapterID", number(chapterID_)},
                                       {"chapterTitle", chapterTitle_},
                                       {"chapterAuthor", chapterAuthor_},
                                       {"chapterAbstract", chapterAbstract_},
                                       {"themeStyle", number(themeStyle_)}});
  auto screen = LXRouteScreens::make(kClass, kInitializer, arguments);
  if (!screen) screen = std::make_shared<LXRoutePlaceholderViewController>(kClass, kInitializer, arguments);
  return screen;
}

bool LXCompositeWebReaderActivityItemSource::performActivity(const std::string& activityType) const {
  if (activityType == kCopyToPasteboard) {
    UIPasteboard::generalPasteboard()->setURL(chapterPageURL());
    LXSimpleProgressHUD::showSuccessWithStatus("Copy succeeded", themeStyle_);
    return true;
  }
  // The WeChat messages need the WeChat bridge, which has not landed: like any
  // other activity they finish without success rather than pretend.
  return false;
}
