/*
 * Draws one subscription row: a cover at the left, title over author beside it, and a status at
 * the right. The constructor builds the subviews once, setupWithSubscription fills them for each
 * row, and layoutSubviews places them by hand from the sizes of their texts. The bottom separator
 * is held by constraints instead. The cover and separator helpers are free functions that work on
 * whatever view they are given.
 */
#include "library/LXSubscriptionCell.h"

#include <cmath>

#include "platform/imageloading/UIImageViewImageLoading.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIScreen.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "social/compose/LXWorksShareViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutAnchor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kCoverWidth = 40;
constexpr double kCoverHeight = 60;
constexpr double kSpacing = 10;
constexpr double kLineSpacing = 8;

}  // namespace

Ref<LXSubscriptionCell> LXSubscriptionCell::create() { return std::make_shared<LXSubscriptionCell>(); }

LXSubscriptionCell::LXSubscriptionCell() {
  setBackgroundColor(zk_lightBackgroundColor());
  setSelectionStyle(UITableViewCellSelectionStyleNone);
  coverView_ = UIImageView::create();
  lx_setCoverShadow(*coverView_);
  // Font sizes are read once, when the cell is made, while the page inset is read again at each
  // layout.
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  titleLabel_ = UILabel::create();
  titleLabel_->setFont(zk_boldSystemFontOfSize(constants.textSize()));
  titleLabel_->setTextColor(zk_blackColor());
  authorLabel_ = UILabel::create();
  statusLabel_ = UILabel::create();
  for (const Ref<UILabel>& label : {authorLabel_, statusLabel_}) {
    label->setFont(zk_systemFontOfSize(constants.infoTextSize()));
    label->setTextColor(zk_grayColor());
  }
  UIView& content = *contentView();
  content.addSubview(coverView_);
  content.addSubview(titleLabel_);
  content.addSubview(authorLabel_);
  content.addSubview(statusLabel_);
  bottomSeparatorView_ = lx_addBottomSeparator(content);
}

void lx_setCoverShadow(UIImageView& cover) {
  CALayer& shadow = *cover.layer();
  // The 3.0 keeps the division in floating point; 2 / 3 in integers would be 0 and give black.
  shadow.setShadowColor(UIColor::colorWithRed(2 / 3.0, 2 / 3.0, 2 / 3.0, 1)->CGColor());
  shadow.setShadowOffset({1, 1});
  shadow.setShadowOpacity(1);
  // Dividing by the screen scale keeps the radius at 3 pixels: 1.5 points at scale 2, 1 point at
  // scale 3.
  shadow.setShadowRadius(3 / UIScreen::mainScreen()->scale());
}

void lx_setCoverImage(UIImageView& cover, const std::string& address) {
  // Covers come only over http(s): a server-given address never reads a local file.
  Ref<NSURL> url = NSURL::URLWithString(address);
  const std::string scheme = url ? url->scheme() : "";
  if (scheme == "http" || scheme == "https") {
    setImageWithURL(cover, url, lx_defaultSmallCoverImage(),
                    ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies);
  } else {
    // Cancelled before the placeholder is set, or the earlier image could arrive late and replace
    // it. An address that does not parse ends here too, with an empty scheme.
    cancelImageLoad(cover);
    cover.setImage(lx_defaultSmallCoverImage());
  }
}

Ref<ZKSeparatorView> lx_addBottomSeparator(UIView& content) {
  Ref<ZKSeparatorView> separator = ZKSeparatorView::create();
  separator->setSeparatorAxis(0);
  separator->setSeparatorSizeClass(1);
  separator->setSeparatorColors({zk_lightGrayColor(), zk_whiteColor()});
  // Otherwise the autoresizing mask would add constraints that clash with those below. The
  // separator must also be inside content before they are activated, as they need a common
  // ancestor.
  separator->setTranslatesAutoresizingMaskIntoConstraints(false);
  content.addSubview(separator);
  zk_setActive(zk_leadingAnchor(*separator)->constraintEqualToAnchor(zk_leadingAnchor(content)), true);
  zk_setActive(zk_trailingAnchor(*separator)->constraintEqualToAnchor(zk_trailingAnchor(content)), true);
  zk_setActive(zk_bottomAnchor(*separator)->constraintEqualToAnchor(zk_bottomAnchor(content)), true);
  return separator;
}

void LXSubscriptionCell::setupWithSubscription(const LXSubscription& subscription, bool isSubscribing) {
  lx_setCoverImage(*coverView_, subscription.coverUrl.value_or(""));
  titleLabel_->setText(subscription.title.value_or(""));
  authorLabel_->setText(subscription.author.value_or(""));
  statusLabel_->setHidden(isSubscribing);
  if (!isSubscribing) {
    std::string status;
    // Finished wins when both flags are set. With neither, the text is emptied, so a reused cell
    // does not keep an old status.
    if (subscription.hasFinished) status = lx_localizedString("Finished");
    else if (subscription.isCanceled) status = lx_localizedString("Canceled");
    statusLabel_->setText(status);
  }
  setNeedsLayout();
}

void LXSubscriptionCell::layoutSubviews() {
  UITableViewCell::layoutSubviews();
  const double W = bounds().size.width;
  const double H = bounds().size.height;
  const double P = lx_currentLayoutConstants().pageInset();
  coverView_->setFrame({{P, std::round((H - kCoverHeight) / 2)}, {kCoverWidth, kCoverHeight}});
  // An explicit path spares Core Animation from deriving the shadow from the layer's contents; it
  // has to follow the cover's bounds.
  CGPath path;
  path.addRect(coverView_->bounds());
  coverView_->layer()->setShadowPath(path);
  statusLabel_->sizeToFit();
  titleLabel_->sizeToFit();
  authorLabel_->sizeToFit();
  const CGSize status = statusLabel_->bounds().size;
  const double titleHeight = titleLabel_->bounds().size.height;
  const double authorHeight = authorLabel_->bounds().size.height;
  const double coverMaxX = CGRectGetMaxX(coverView_->frame());
  // Centres the two lines as a block: with H 80, a title 20 high and an author 16 high, titleY is
  // (80 - 8 - 20 - 16) / 2 = 18 and the author starts at 46.
  const double titleY = std::round((H - kLineSpacing - titleHeight - authorHeight) / 2);
  // With W 320, P 15 and a status 50 wide, the cover ends at 55, so the text is 190 wide and runs
  // from 65 to 255, where the status begins.
  const double textWidth = W - kSpacing - coverMaxX - P - status.width;
  titleLabel_->setFrame({{coverMaxX + kSpacing, titleY}, {textWidth, titleHeight}});
  authorLabel_->setFrame({{coverMaxX + kSpacing, titleY + titleHeight + kLineSpacing}, {textWidth, authorHeight}});
  statusLabel_->setFrame({{W - P - status.width, titleY + std::round((titleHeight - status.height) / 2)}, status});
}

void LXSubscriptionCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  // Keeps the old row's cover from landing in the cell once it serves another row.
  cancelImageLoad(*coverView_);
}

// The selection style is none, so the highlight is shown here by background colour, at once
// whatever the animated argument says.
void LXSubscriptionCell::setHighlighted(bool highlighted, bool) {
  setBackgroundColor(highlighted ? zk_whiteColor() : zk_lightBackgroundColor());
}
