#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/share/LXComposeViewController.h"
#include "ui/share/ZKActivity.h"

// The sheets that post a web link or a chapter of a serial with an optional
// comment: the compose sheet's bar and text over one block that says what is
// shared (at most half as tall as the text), confirm allowed with an empty
// text. Cancel with text asks before the text is lost. Success closes the
// sheet without a word; a post to Weibo without a Weibo token sends nothing
// and says so.
class LXShareLinkSheet : public LXComposeViewController {
 public:
  const Ref<ZKActivity>& activity() const { return activity_; }
  bool shouldShareToHalvik() const;
  bool shouldShareToWeibo() const;
  const Ref<UIView>& abstractView() const { return abstractView_; }
  // The unsaved-contents alert while it is up, else nullptr.
  Ref<UIAlertController> unsavedContentsAlert() const { return alert_.lock(); }

  void viewDidLoad() override;
  bool canSubmit() override { return !isPosting() && isViewLoaded(); }
  void didClickConfirmationButton();
  void didClickCancellationButton();

 protected:
  void setActivity(const Ref<ZKActivity>& activity) { activity_ = activity; }
  virtual std::string titleKey() const = 0;
  // "write-annotation-view-controller" or "share-composite-chapter-view-controller".
  virtual std::string alertKeyPrefix() const = 0;
  virtual Ref<UIView> makeAbstractView() = 0;
  virtual void send(const std::string& text, bool toHalvik, bool toWeibo, PostReply reply) = 0;

 private:
  Ref<ZKActivity> activity_;
  Ref<UIView> abstractView_;
  Weak<UIAlertController> alert_;
};

// Posts a web page ("url/rec").
class LXShareURLViewController : public LXShareLinkSheet {
 public:
  static constexpr const char* kClassName = "LXShareURLViewController";
  static constexpr const char* kInitializer = "initWithActivity:URL:URLTitle:";
  // nullptr (logged) unless the URL is an absolute http or https address.
  static Ref<LXShareURLViewController> initWithActivity(const Ref<ZKActivity>& activity, const std::string& URL,
                                                        const std::string& URLTitle);
  const std::string& URL() const { return url_; }
  const std::string& URLTitle() const { return urlTitle_; }
  // The title, or the address when there is none.
  const Ref<UILabel>& linkLabel() const { return linkLabel_; }
  std::string className() const override { return kClassName; }

 protected:
  std::string titleKey() const override { return "LXShareURLViewController.titleLabel.text[activityTitle=%@]"; }
  std::string alertKeyPrefix() const override { return "write-annotation-view-controller"; }
  Ref<UIView> makeAbstractView() override;
  void send(const std::string& text, bool toHalvik, bool toWeibo, PostReply reply) override;

 private:
  std::string url_;
  std::string urlTitle_;
  Ref<UILabel> linkLabel_;
};

// Posts a chapter of a serial ("works/CHAPTER/rec").
class LXShareCompositeChapterViewController : public LXShareLinkSheet {
 public:
  static constexpr const char* kClassName = "LXShareCompositeChapterViewController";
  static constexpr const char* kInitializer =
      "initWithActivity:chapterID:chapterTitle:chapterAuthor:chapterAbstract:";
  static Ref<LXShareCompositeChapterViewController> initWithActivity(const Ref<ZKActivity>& activity,
                                                                     uint64_t chapterID,
                                                                     const std::string& chapterTitle,
                                                                     const std::string& chapterAuthor,
                                                                     const std::string& chapterAbstract);
  uint64_t chapterID() const { return chapterID_; }
  const Ref<UILabel>& abstractLabel() const { return abstractLabel_; }
  // The title in bold on one line, the author below it; a missing one is an empty line.
  Ref<NSAttributedString> attributedAbstractText() const;
  std::string className() const override { return kClassName; }

 protected:
  void themeStyleDidChange() override;
  std::string titleKey() const override {
    return "LXShareCompositeChapterViewController.titleLabel.text[activityTitle=%@]";
  }
  std::string alertKeyPrefix() const override { return "share-composite-chapter-view-controller"; }
  Ref<UIView> makeAbstractView() override;
  void send(const std::string& text, bool toHalvik, bool toWeibo, PostReply reply) override;

 private:
  uint64_t chapterID_ = 0;
  std::string chapterTitle_;
  std::string chapterAuthor_;
  std::string chapterAbstract_;
  Ref<UILabel> abstractLabel_;
};
