/*
 * Shows a book cover with a shadow and an optional corner mark, starting from a placeholder image.
 * A new URL cancels the load in progress before the next one starts, and layout rebuilds the
 * shadow path to fit the bounds. The mark's image view doubles as the sample flag, so no separate
 * boolean has to be kept in step.
 */
#include "shell/shelf/_LXShelfItemCoverView.h"

#include "platform/imageloading/UIImageViewImageLoading.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIScreen.h"
#include "shell/shelf/_LXShelfHoldFirm.h"

namespace {

constexpr CGColor kShadowColor{2 / 3.0, 2 / 3.0, 2 / 3.0, 1};
constexpr CGSize kShadowOffset{1, 1};
constexpr double kShadowRadiusInPixels = 3;

}  // namespace

Ref<_LXShelfItemCoverView> _LXShelfItemCoverView::create() { return std::make_shared<_LXShelfItemCoverView>(); }

_LXShelfItemCoverView::_LXShelfItemCoverView() : UIImageView(CGRectZero) {
  // Matches the initial null coverURL_, for which setCoverURL(nullptr) returns early without
  // setting an image.
  setImage(_defaultCoverImage());
  CALayer& shadow = *layer();
  shadow.setShadowColor(kShadowColor);
  shadow.setShadowOpacity(1);
  shadow.setShadowOffset(kShadowOffset);
  shadow.setShadowRadius(kShadowRadiusInPixels / UIScreen::mainScreen()->scale());
}

Ref<UIImage> _LXShelfItemCoverView::_defaultCoverImage() { return UIImage::imageNamed("cover_default_80"); }

void _LXShelfItemCoverView::layoutSubviews() {
  UIImageView::layoutSubviews();
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  // A shadow path does not follow the layer's size, so it is made anew at each layout; actions are
  // off so that it changes at once with the bounds.
  CGPath path;
  path.addRect(bounds());
  layer()->setShadowPath(path);
  CATransaction::commit();
}

void _LXShelfItemCoverView::setCoverURL(const Ref<NSURL>& url) {
  if (url == coverURL_) return;
  // Comes before the new load, so that a slow earlier one cannot put its cover over the newer
  // choice.
  cancelImageLoad(*this);
  coverURL_ = url;
  if (!url) {
    setImage(_defaultCoverImage());
    return;
  }
  setImageWithURL(*this, url, _defaultCoverImage(),
                  ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies);
}

void _LXShelfItemCoverView::setSample(bool sample) {
  // Past this test with sample false, isSample() was true, so the image view exists and can be
  // removed without a null check.
  if (sample == isSample()) return;
  if (!sample) {
    sampleImageView_->removeFromSuperview();
    sampleImageView_ = nullptr;
    return;
  }
  if (!sampleImageView_) {
    sampleImageView_ = UIImageView::create(UIImage::imageNamed("ic_sample"));
    sampleImageView_->setContentMode(UIViewContentModeScaleAspectFit);
    lx_holdIntrinsicSizeFirmly(*sampleImageView_);
    sampleImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(sampleImageView_);
    const Ref<UIView> cover = selfAs<UIView>();
    // Only the corner is pinned; width and height come from the image's intrinsic size, held at
    // required priority.
    NSLayoutConstraint::activateConstraints(
        {NSLayoutConstraint::constraintWithItem(sampleImageView_, NSLayoutAttributeTop, NSLayoutRelationEqual, cover,
                                                NSLayoutAttributeTop, 1, 0),
         NSLayoutConstraint::constraintWithItem(sampleImageView_, NSLayoutAttributeTrailing, NSLayoutRelationEqual,
                                                cover, NSLayoutAttributeTrailing, 1, 0)});
  }
  sampleImageView_->setHidden(false);
}
