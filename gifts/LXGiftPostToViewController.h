#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/share/LXComposeViewController.h"
#include "ui/share/ZKActivity.h"

// What a gift post shows under the text: a gift box with the book's cover
// standing in it, the title line and the message. Main thread only.
class _LXGiftPostToViewController_PreviewView : public UIView, public ZKThemeStyleObserving {
 public:
  static Ref<_LXGiftPostToViewController_PreviewView> create();
  _LXGiftPostToViewController_PreviewView();

  const std::optional<std::string>& publicationCoverURL() const { return coverURL_; }
  // Shows the placeholder, then the cover once it arrives while still asked for.
  void setPublicationCoverURL(std::optional<std::string> url);
  const std::optional<std::string>& previewTitle() const { return title_; }
  void setPreviewTitle(std::optional<std::string> title);
  const std::optional<std::string>& previewDescription() const { return description_; }
  void setPreviewDescription(std::optional<std::string> description);

  const Ref<UIImageView>& giftBoxView() const { return giftBoxView_; }
  const Ref<UIImageView>& coverView() const { return coverView_; }
  const Ref<UILabel>& titleLabel() const { return titleLabel_; }
  const Ref<UILabel>& descriptionLabel() const { return descriptionLabel_; }

  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXGiftPostToViewController_PreviewView"; }

 private:
  void build();
  void loadCover();
  void showCover(const Ref<UIImage>& image);

  std::optional<std::string> coverURL_;
  std::optional<std::string> title_;
  std::optional<std::string> description_;
  Ref<UIImageView> giftBoxView_;
  Ref<UIImageView> coverView_;
  Ref<UILabel> titleLabel_;
  Ref<UILabel> descriptionLabel_;
};

// The sheet that posts a gift pack or a received gift to the publisher's
// network (with the 140-character counter; an empty text may go) or to Weibo
// (prefilled with a default text, selected whole). The post is a plain POST to
// the gift's "rec" path; success closes the sheet, failure keeps the text.
// Cancelling an edited text asks first. Main thread only.
class LXGiftPostToViewController : public LXComposeViewController {
 public:
  static constexpr const char* kClassName = "LXGiftPostToViewController";
  static constexpr uint64_t kMaximumLength = 140;

  // nullptr unless the activity posts to the publisher's network or Weibo.
  static Ref<LXGiftPostToViewController> initWithActivity(const Ref<ZKActivity>& activity, bool giftPack,
                                                          Value giftInfo);
  LXGiftPostToViewController(Ref<ZKActivity> activity, bool giftPack, Value giftInfo);

  const Ref<ZKActivity>& activity() const { return activity_; }
  bool isGiftPack() const { return giftPack_; }
  const Value& giftInfo() const { return giftInfo_; }
  // The Weibo text, nullopt for the publisher's network.
  const std::optional<std::string>& defaultText() const { return defaultText_; }
  // The POST path, nullopt when the gift's code or uuid is no valid one.
  std::optional<std::string> requestPath() const;
  // nullptr until the view is loaded.
  const Ref<_LXGiftPostToViewController_PreviewView>& previewView() const { return previewView_; }
  const Ref<ZKSeparatorView>& textViewSeparatorView() const { return textViewSeparatorView_; }
  const Ref<UIAlertController>& unsavedContentsAlert() const { return alert_; }

  void viewDidLoad() override;
  void zk_willBePresentedAnimated(bool animated) override;
  bool canSubmit() override;
  void didClickConfirmationButton();
  void didClickCancellationButton();
  std::string className() const override { return kClassName; }

 protected:
  void themeStyleDidChange() override;

 private:
  bool postsToWeibo() const;
  std::string makeDefaultText() const;
  void fillPreview();
  void post();
  void dismissThenFinish();

  Ref<ZKActivity> activity_;
  bool giftPack_ = false;
  Value giftInfo_;
  std::optional<std::string> defaultText_;
  Ref<ZKSeparatorView> textViewSeparatorView_;
  Ref<_LXGiftPostToViewController_PreviewView> previewView_;
  Ref<UIAlertController> alert_;
};
