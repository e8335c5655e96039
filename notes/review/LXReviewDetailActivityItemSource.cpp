/*
 * Routes a chosen share activity for one review: compose activities open the review's own share
 * sheet, performWebpageActivity gets the page address and a WeChat request, and whatever neither
 * path handles goes to the base class.
 */
#include "notes/review/LXReviewDetailActivityItemSource.h"

#include "app/LXNeighbours.h"
#include "data/LXWeixinWorks.h"
#include "data/LXWorks.h"
#include "notes/review/LXReviewShareViewController.h"

// A null review becomes an empty one, so the methods dereference review_ without a check; works_
// may stay null and is tested at each use.
_LXReviewDetailActivityItemSource::_LXReviewDetailActivityItemSource(Ref<LXRemoteReview> review, Ref<LXJSONWorks> works)
    : review_(review ? std::move(review) : std::make_shared<LXRemoteReview>()), works_(std::move(works)) {}

std::string _LXReviewDetailActivityItemSource::reviewPageURL() const {
  // Review 42 gives the path "/rating/42/".
  return LXWorks::storeWebURLWithPath("/rating/" + std::to_string(review_->id) + "/");
}

Ref<UIViewController> _LXReviewDetailActivityItemSource::activityViewControllerForActivity(ZKActivity& activity) {
  if (!isComposeActivity(activity)) return LXActivityItemSource::activityViewControllerForActivity(activity);
  Ref<LXReviewShareViewController> sheet = LXReviewShareViewController::create(
      activity.selfAs<ZKActivity>(), review_, works_ ? works_->title : std::string());
  sheet->setThemeStyle(themeStyle());
  return sheet;
}

void _LXReviewDetailActivityItemSource::performActivity(ZKActivity& activity) {
  const bool done = performWebpageActivity(activity, reviewPageURL(), [this](LXWeixinShareManager& weixin) {
    const LXWeixinWorks works = works_ ? lx_weixinWorks(*works_) : LXWeixinWorks{};
    // The message carries plain values, and a review without an author gets an empty name.
    const std::string author = review_->author ? review_->author->name : "";
    return weixin.reviewRequest(works, LXWeixinReview{review_->id, author, review_->content});
  });
  if (!done) LXActivityItemSource::performActivity(activity);
}
