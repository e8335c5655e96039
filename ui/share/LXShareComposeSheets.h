#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/LXWorks.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/ZKActivity.h"

// The compose sheets that post a passage, an illustration or an annotation to
// the publisher's network or Weibo. The screens that own them register their
// classes under these names; until then these plain sheets keep what they
// were given and show its text.
class LXShareComposeSheet : public UIViewController {
 public:
  const Ref<ZKActivity>& activity() const { return activity_; }
  ZKThemeStyle themeStyle() const { return themeStyle_; }
  void setThemeStyle(ZKThemeStyle style) { themeStyle_ = style; }
  void viewDidLoad() override;

 protected:
  void setActivity(const Ref<ZKActivity>& activity) { activity_ = activity; }
  // The text the plain sheet shows.
  virtual std::string summary() const = 0;

 private:
  Ref<ZKActivity> activity_;
  ZKThemeStyle themeStyle_ = ZKThemeStyleLight;
};

class LXUnderlineShareViewController : public LXShareComposeSheet {
 public:
  static constexpr const char* kClassName = "LXUnderlineShareViewController";
  static Ref<LXUnderlineShareViewController> create(const Ref<ZKActivity>& activity, const Ref<LXWorks>& works,
                                                    const std::string& content,
                                                    const LXReaderExternalLocation& externalLocation);
  virtual void initWithActivity(const Ref<ZKActivity>& activity, const Ref<LXWorks>& works, const std::string& content,
                                const LXReaderExternalLocation& externalLocation);
  const Ref<LXWorks>& works() const { return works_; }
  const std::string& content() const { return content_; }
  const LXReaderExternalLocation& externalLocation() const { return externalLocation_; }

 protected:
  std::string summary() const override { return content_; }

 private:
  Ref<LXWorks> works_;
  std::string content_;
  LXReaderExternalLocation externalLocation_;
};

class LXIllusPageShareViewController : public LXShareComposeSheet {
 public:
  static constexpr const char* kClassName = "LXIllusPageShareViewController";
  static Ref<LXIllusPageShareViewController> create(const Ref<ZKActivity>& activity, uint64_t paragraphID,
                                                    uint64_t chapterID, uint64_t worksID, const std::string& worksTitle,
                                                    const Ref<UIImage>& illus);
  virtual void initWithActivity(const Ref<ZKActivity>& activity, uint64_t paragraphID, uint64_t chapterID,
                                uint64_t worksID, const std::string& worksTitle, const Ref<UIImage>& illus);
  uint64_t paragraphID() const { return paragraphID_; }
  // All ones for a book.
  uint64_t chapterID() const { return chapterID_; }
  uint64_t worksID() const { return worksID_; }
  const std::string& worksTitle() const { return worksTitle_; }
  const Ref<UIImage>& illus() const { return illus_; }

 protected:
  std::string summary() const override { return worksTitle_; }

 private:
  uint64_t paragraphID_ = 0;
  uint64_t chapterID_ = ~0ull;
  uint64_t worksID_ = 0;
  std::string worksTitle_;
  Ref<UIImage> illus_;
};

// The annotation sheet used to post an annotation: the user edits the text
// and sends; the handler is told each time the user sends.
class LXShareAnnotationViewController : public LXShareComposeSheet {
 public:
  static constexpr const char* kClassName = "LXShareAnnotationViewController";
  static Ref<LXShareAnnotationViewController> create(const Ref<ZKActivity>& activity,
                                                     const Ref<LXWorksContext>& worksContext,
                                                     const LXReaderExternalLocation& externalLocation);
  virtual void initWithActivity(const Ref<ZKActivity>& activity, const Ref<LXWorksContext>& worksContext,
                                const LXReaderExternalLocation& externalLocation);
  const Ref<LXWorksContext>& worksContext() const { return worksContext_; }
  const LXReaderExternalLocation& externalLocation() const { return externalLocation_; }
  const std::string& content() const { return content_; }
  void setContent(const std::string& content) { content_ = content; }
  // 0 light, 1 dark.
  uint64_t themeStyleType() const { return themeStyleType_; }
  void setThemeStyleType(uint64_t type) { themeStyleType_ = type; }
  void setDidFinishComposingAnnotationHandler(std::function<void()> handler) { finished_ = std::move(handler); }
  // The user sends what was composed.
  void finishComposing();

 protected:
  std::string summary() const override { return content_; }

 private:
  Ref<LXWorksContext> worksContext_;
  LXReaderExternalLocation externalLocation_;
  std::string content_;
  uint64_t themeStyleType_ = 0;
  std::function<void()> finished_;
};
