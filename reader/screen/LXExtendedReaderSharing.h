#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/LXAnnotation.h"
#include "data/LXWorks.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "ui/share/LXActivityItemSource.h"
#include "ui/share/LXShareSheet.h"
#include "ui/share/ZKActivityViewController.h"

// The share items of the app's reader. Each answers the kit's activities for
// one thing shared: a compose sheet for the publisher's network and Weibo, a
// WeChat message for chats and moments (and, for an annotation, its web
// address for the copy).

// A selected passage; it never offers copying a link.
class _LXExtendedReaderUnderlineActivityItemSource : public LXActivityItemSource {
 public:
  _LXExtendedReaderUnderlineActivityItemSource(Ref<LXWorks> works, std::string content,
                                               const LXReaderExternalLocation& externalLocation);
  const Ref<LXWorks>& works() const { return works_; }
  const std::string& content() const { return content_; }
  const LXReaderExternalLocation& externalLocation() const { return externalLocation_; }

  bool canPerformActivity(const ZKActivity& activity) const override;
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  void performActivity(ZKActivity& activity) override;

 private:
  Ref<LXWorks> works_;
  std::string content_;
  LXReaderExternalLocation externalLocation_;
};

// An illustration; it never offers copying a link.
class _LXExtendedReaderIllusActivityItemSource : public LXActivityItemSource {
 public:
  // `chapterID`: the package of a column chapter, all ones for a book.
  _LXExtendedReaderIllusActivityItemSource(Ref<LXWorks> works, uint64_t paragraphID, uint64_t chapterID,
                                           Ref<UIImage> illus);
  const Ref<LXWorks>& works() const { return works_; }
  uint64_t paragraphID() const { return paragraphID_; }
  uint64_t chapterID() const { return chapterID_; }
  const Ref<UIImage>& image() const { return image_; }

  bool canPerformActivity(const ZKActivity& activity) const override;
  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  void performActivity(ZKActivity& activity) override;

 private:
  Ref<LXWorks> works_;
  uint64_t paragraphID_;
  uint64_t chapterID_;
  Ref<UIImage> image_;
};

// An annotation: posted from the annotation sheet, sent to WeChat, or its web
// address copied.
class _LXExtendedReaderAnnotationActivityItemSource : public LXActivityItemSource {
 public:
  _LXExtendedReaderAnnotationActivityItemSource(Ref<LXWorksContext> worksContext,
                                                const LXReaderExternalLocation& externalLocation,
                                                Ref<LXAnnotation> annotation);
  const Ref<LXWorksContext>& worksContext() const { return worksContext_; }
  const Ref<LXAnnotation>& annotation() const { return annotation_; }
  const LXReaderExternalLocation& externalLocation() const { return externalLocation_; }

  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  void performActivity(ZKActivity& activity) override;

 private:
  Ref<LXWorksContext> worksContext_;
  LXReaderExternalLocation externalLocation_;
  Ref<LXAnnotation> annotation_;
};

// The web address of an annotation's page on the publisher's site: by its
// server id once it has one, else by its UUID.
std::string LXExtendedReaderAnnotationURL(const LXAnnotation& annotation);

// Posts an annotation to the publisher's network and/or Weibo: an annotation
// the server does not know yet is uploaded first (with the works' other
// pending changes), then the post is sent. Nothing waits on a thread: the
// upload runs on a global queue, the post's answer comes on the main queue,
// and a post with no answer after `timeout` seconds counts as failed.
// `completion` runs once, on the main queue, with whether the post was made.
void LXExtendedReaderPostAnnotation(const Ref<LXLocalWorksContext>& worksContext, const Ref<LXAnnotation>& annotation,
                                    const std::string& text, bool toHalvik, bool toWeibo, double timeout,
                                    std::function<void(bool posted)> completion);

// Shares a selected passage: its characters (the end included) in a share
// sheet (LXShowShareSheet). Answers the sheet, nullptr when the location gives
// no text.
Ref<ZKActivityViewController> LXExtendedReaderSharePassage(LXWorksContext& worksContext,
                                                          const LXReaderExternalLocation& location, ZKThemeStyle style,
                                                          CGRect rect, const Ref<UIView>& view,
                                                          UIViewController& presenter,
                                                          const LXPresentShareSheet& present = nullptr);
