#pragma once

#include <string>

#include "app/LXRemoteReview.h"
#include "data/LXJSONWorks.h"
#include "ui/share/LXActivityItemSource.h"

// The share item of a review: the publisher's network and Weibo get the
// review's share sheet, WeChat a message of the review's web page, the copy
// that page's address.
class _LXReviewDetailActivityItemSource : public LXActivityItemSource {
 public:
  // `works` may be null (its profile did not load): the texts then name no title.
  _LXReviewDetailActivityItemSource(Ref<LXRemoteReview> review, Ref<LXJSONWorks> works);

  const Ref<LXRemoteReview>& review() const { return review_; }
  const Ref<LXJSONWorks>& works() const { return works_; }
  // "https://<web host>/rating/<review>/".
  std::string reviewPageURL() const;

  Ref<UIViewController> activityViewControllerForActivity(ZKActivity& activity) override;
  void performActivity(ZKActivity& activity) override;

 private:
  Ref<LXRemoteReview> review_;
  Ref<LXJSONWorks> works_;
};
