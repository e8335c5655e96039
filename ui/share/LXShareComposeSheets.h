#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/LXWorks.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "reader/core/chapter/LXWorksContext.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/LXComposeViewController.h"
#include "ui/share/ZKActivity.h"

// The compose sheets that post a passage, an illustration or an annotation to
// the publisher's network or Weibo: a compose sheet bound to the activity that
// opened it, whose type says where the post goes (1 the publisher's network,
// 2 Weibo, 0 anything else) and whether the 140-character limit applies.
class LXShareComposeSheet : public LXComposeViewController {
 public:
  const Ref<ZKActivity>& activity() const { return activity_; }
  uint64_t destination() const;
  void viewDidLoad() override;
  // Posts the comment with the shared thing; the submit button's action.
  virtual void lx_submit() {}
  void lx_dismiss() { lx_dismissWithCompletion(nullptr); }
  void lx_dismissWithCompletion(std::function<void()> completion);

 protected:
  void setActivity(const Ref<ZKActivity>& activity) { activity_ = activity; }
  // The title key, "%@" standing for the activity's title; "" sets no title.
  virtual std::string titleKey() const { return ""; }
  // The text a sheet without a look of its own shows.
  virtual std::string summary() const { return ""; }
  // Ends editing and posts through `send`; once posted the sheet closes and
  // says "Share succeeded".
  void postShare(const std::function<void(PostReply reply)>& send);
  // Posts the comment with a passage of the works ("works/ID/share_piece").
  void postSharedPiece(uint64_t worksID, uint64_t chapterID, uint64_t startParagraphID, uint64_t startOffset,
                       uint64_t endParagraphID, uint64_t endOffset);

 private:
  Ref<ZKActivity> activity_;
};

// "<title>", a line feed and the passage, grey in the info font with 6 points
// between lines and cut at the end; with an underline colour only the passage
// is underlined.
Ref<NSAttributedString> lx_attributedPassageText(const std::string& worksTitle, const std::string& passage,
                                                 const Ref<UIColor>& underlineColor);
// The same look under any first line: the line, a line feed and the passage.
Ref<NSAttributedString> lx_attributedPreviewText(const std::string& firstLine, const std::string& passage,
                                                 const Ref<UIColor>& underlineColor = nullptr);
// A label of at most three lines filling `accessory` within the page inset
// at the sides and the small content inset above and below.
Ref<UILabel> lx_passageLabel(UIView& accessory);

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
  // The chapter's package id in a composite works; all ones otherwise.
  uint64_t chapterID() const { return chapterID_; }
  const std::string& worksTitle() const { return worksTitle_; }
  const Ref<UILabel>& contentLabel() const { return contentLabel_; }
  // "<title>", a line feed and the passage, only the passage underlined.
  Ref<NSAttributedString> attributedContentLabelText() const;

  void viewDidLoad() override;
  void lx_submit() override;

 protected:
  std::string titleKey() const override { return "LXUnderlineShareViewController.titleLabel.text[activityTitle=%@]"; }

 private:
  Ref<LXWorks> works_;
  std::string content_;
  LXReaderExternalLocation externalLocation_;
  uint64_t chapterID_ = ~0ull;
  std::string worksTitle_;
  Ref<UILabel> contentLabel_;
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
  // "Taken from <title>" with the shortened title.
  const std::string& shareTitle() const { return shareTitle_; }
  const Ref<UILabel>& contentLabel() const { return contentLabel_; }
  // nullptr without an image.
  const Ref<UIScrollView>& illusScrollView() const { return illusScrollView_; }
  const Ref<UIImageView>& illusView() const { return illusView_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void lx_submit() override;

 protected:
  std::string titleKey() const override { return "LXIllusPageShareViewController.titleLabel.text[activityTitle=%@]"; }

 private:
  std::string shareTitle_;
  Ref<UILabel> contentLabel_;
  Ref<UIScrollView> illusScrollView_;
  Ref<UIImageView> illusView_;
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
  void viewDidLoad() override;

 private:
  Ref<LXWorksContext> worksContext_;
  LXReaderExternalLocation externalLocation_;
  std::string content_;
  uint64_t themeStyleType_ = 0;
  std::function<void()> finished_;
};
