#pragma once

#include <string>

#include "platform/uikit/UIImageView.h"
#include "reader/pages/LXReaderPlaceholderPageView.h"
#include "ui/controls/LXReaderBorderedButton.h"

class LXReaderCorruptedPageView;

class LXReaderCorruptedPageViewDelegate {
 public:
  virtual ~LXReaderCorruptedPageViewDelegate() = default;
  // Whether the delegate answers the method below.
  virtual bool implementsDidInitiateDownloadingPurchasable() const { return true; }
  // Download again: the chapter of a serial, else the whole publication.
  virtual void readerCorruptedPageViewDidInitiateDownloadingPurchasable(LXReaderCorruptedPageView& /*page*/,
                                                                        LXReaderQorPurchasable& /*purchasable*/) {}
};

// Stands for a chapter whose content cannot be read: a mascot and a button
// that downloads it again.
class LXReaderCorruptedPageView : public LXReaderPlaceholderPageView {
 public:
  static constexpr const char* kClassName = "LXReaderCorruptedPageView";

  explicit LXReaderCorruptedPageView(std::string reuseIdentifier = {});
  std::string className() const override { return kClassName; }

  Ref<LXReaderCorruptedPageViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderCorruptedPageViewDelegate>& delegate);

  const Ref<UIImageView>& imageView() const { return imageView_; }
  const Ref<LXReaderBorderedButton>& button() const { return button_; }

 protected:
  void updateAppearanceForStyle(uint64_t style) override;
  void updatePageConstraints() override;

 private:
  void didClickButton();

  Weak<LXReaderCorruptedPageViewDelegate> delegate_;
  bool delegateDidInitiateDownloadingPurchasable_ = false;
  Ref<UIImageView> imageView_;
  Ref<LXReaderBorderedButton> button_;
  Ref<UIView> topLayoutGuideView_;
  Ref<UIView> bottomLayoutGuideView_;
  Ref<UIView> buttonSpacingGuideView_;
};
