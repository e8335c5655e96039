#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"
#include "ui/look/ZKThemeStyle.h"

// The share item of one chapter of a column, for the share sheet of the
// composite web reader and of the reader's column chapters. Activities are
// told by their type string.
class LXCompositeWebReaderActivityItemSource : public NSObject {
 public:
  static constexpr const char* kPostToHalvik = "ZKActivityTypePostToHalvik";
  static constexpr const char* kPostToSinaWeibo = "ZKActivityTypePostToSinaWeibo";
  static constexpr const char* kPostToWeChat = "ZKActivityTypePostToWeChat";
  static constexpr const char* kPostToWeChatMoments = "ZKActivityTypePostToWeChatMoments";
  static constexpr const char* kCopyToPasteboard = "ZKActivityTypeCopyToPasteboard";

  static Ref<LXCompositeWebReaderActivityItemSource> initWithChapterID(
      uint64_t chapterID, std::string chapterTitle, std::string chapterAuthor, std::string chapterAbstract,
      uint64_t columnID, std::string publicationTitle, Ref<UIImage> publicationCoverImage, bool publicationSerial);

  uint64_t chapterID() const { return chapterID_; }
  const std::string& chapterTitle() const { return chapterTitle_; }
  const std::string& chapterAuthor() const { return chapterAuthor_; }
  const std::string& chapterAbstract() const { return chapterAbstract_; }
  uint64_t columnID() const { return columnID_; }
  const std::string& publicationTitle() const { return publicationTitle_; }
  const Ref<UIImage>& publicationCoverImage() const { return publicationCoverImage_; }
  bool isPublicationSerial() const { return publicationSerial_; }
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style) { themeStyle_ = style; }

  // The compose screen of the two posting activities (the registered
  // "LXShareCompositeChapterViewController", else a placeholder of it; the
  // item's theme style goes with the arguments); nullptr for any other activity.
  Ref<UIViewController> activityViewControllerForActivity(const std::string& activityType) const;
  // Carries out an activity that needs no screen; whether it finished with success.
  bool performActivity(const std::string& activityType) const;

  // The chapter's page: "https://<web host>/reader/column/<column>/chapter/<chapter>/".
  std::string chapterPageURL() const;

  LXCompositeWebReaderActivityItemSource() = default;

 private:
  uint64_t chapterID_ = 0;
  std::string chapterTitle_;
  std::string chapterAuthor_;
  std::string chapterAbstract_;
  uint64_t columnID_ = 0;
  std::string publicationTitle_;
  Ref<UIImage> publicationCoverImage_;
  bool publicationSerial_ = false;
  ZKThemeStyle themeStyle_ = 0;
};
