#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/LXShareItemMaker.h"

// The share item of one chapter of a column, for the share sheet of the
// composite web reader and of the reader's column chapters: the publisher's
// network and Weibo get the chapter's compose screen, WeChat a message of the
// chapter's page, the copy its address.
class LXCompositeWebReaderActivityItemSource : public LXActivityItemSource {
 public:
  static Ref<LXCompositeWebReaderActivityItemSource> initWithChapterID(
      uint64_t chapterID, std::string chapterTitle, std::string chapterAuthor, std::string chapterAbstract,
      uint64_t columnID, std::string publicationTitle, Ref<UIImage> publicationCoverImage, bool publicationSerial);
  explicit LXCompositeWebReaderActivityItemSource(LXCompositeChapterShare chapter) : chapter_(std::move(chapter)) {}

  uint64_t chapterID() const { return chapter_.chapterID; }
  const std::string& chapterTitle() const { return chapter_.chapterTitle; }
  const std::string& chapterAuthor() const { return chapter_.chapterAuthor; }
  const std::string& chapterAbstract() const { return chapter_.chapterAbstract; }
  uint64_t columnID() const { return chapter_.columnID; }
  const std::string& publicationTitle() const { return chapter_.publicationTitle; }
  const Ref<UIImage>& publicationCoverImage() const { return chapter_.publicationCoverImage; }
  bool isPublicationSerial() const { return chapter_.publicationSerial; }

  // The compose screen of the two posting activities (the registered
  // "LXShareCompositeChapterViewController", else a placeholder of it; the
  // item's theme style goes with the arguments); the base's answer otherwise.
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  // WeChat: the chapter's message to a chat or the moments; the copy: the
  // chapter's page address. Others go to the base.
  void performActivity(ZKActivity& activity) override;

  // The chapter's page: "https://<web host>/reader/column/<column>/chapter/<chapter>/".
  std::string chapterPageURL() const;

 private:
  LXCompositeChapterShare chapter_;
};
