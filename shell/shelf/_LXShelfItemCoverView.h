#pragma once

#include "platform/net/NSURL.h"
#include "platform/uikit/UIImageView.h"

// A shelf entry's cover: the placeholder until the image downloader delivers
// the cover, a soft shadow on an explicit path, and the sample mark in the
// top right corner for sample editions.
class _LXShelfItemCoverView : public UIImageView {
 public:
  static Ref<_LXShelfItemCoverView> create();
  _LXShelfItemCoverView();

  // The placeholder cover, "cover_default_80".
  static Ref<UIImage> _defaultCoverImage();

  const Ref<NSURL>& coverURL() const { return coverURL_; }
  // Another object loads again, even when equal in value (the cache answers);
  // nullptr shows the placeholder.
  void setCoverURL(const Ref<NSURL>& url);
  bool isSample() const { return sampleImageView_ && !sampleImageView_->isHidden(); }
  void setSample(bool sample);
  const Ref<UIImageView>& sampleImageView() const { return sampleImageView_; }

  void layoutSubviews() override;
  std::string className() const override { return "_LXShelfItemCoverView"; }

 private:
  Ref<UIImageView> sampleImageView_;
  Ref<NSURL> coverURL_;
};
