// The app's route table and the publisher's web addresses that lead into it.

#include "web/router/LXAppRouter.h"
#include "web/router/LXBlockRoutes.h"

void LXAppRouter::setupRoutes() {
  registerRoute("/welcome/", std::string("LXWelcomeViewController"));
  registerRoute("/settings/", std::string("LXSettingsViewController"));
  registerRoute("/notification/", std::string("LXNotificationListViewController"));
  registerRoute("/balance/", std::string("LXAccountBalanceViewController"));
  registerRoute("/works_list/", Handler(LXBlockRoutes::worksList));
  registerRoute("/store_index/", Handler(LXBlockRoutes::storeIndex));
  registerRoute("/agent/", std::string("LXStoreAgentViewController"));
  registerRoute("/store/category/", std::string("LXStoreCategoryListViewController"));
  registerRoute("/reader/", std::string("LXExtendedReaderViewController"));
  registerRoute("/profile/", std::string("LXWorksProfileViewController"));
  registerRoute("/notes/", std::string("LXNotesViewController"));
  registerRoute("/review_list/", std::string("LXReviewListViewController"));
  registerRoute("/review/", std::string("LXReviewDetailViewController"));
  registerRoute("/review/add/", std::string("LXWriteReviewViewController"));
  registerRoute("/review/comment/add/", std::string("LXReviewWriteCommentViewController"));
  registerRoute("/annotation/", std::string("LXAnnotationViewController"));
  registerRoute("/annotation/add/", std::string("LXWriteAnnotationViewController"));
  registerRoute("/erratum/", std::string("LXErratumViewController"));
  registerRoute("/subscription_updates/", std::string("LXSubscriptionUpdateViewController"));
  registerRoute("/subscription/", std::string("LXManageSubscriptionViewController"));
  registerRoute("/column/", std::string("LXStoreColumnHomeViewController"));
  registerRoute("/orvane/", std::string("LXStoreOrvaneHomeViewController"));
  registerRoute("/composite_web_reader/", Handler(LXBlockRoutes::compositeWebReader));
  registerRoute("/purchased/", Handler(LXBlockRoutes::purchased));
  registerRoute("/gift-list/", Handler(LXBlockRoutes::giftList));
  registerRoute("/gift-pack/", Handler(LXBlockRoutes::giftPack));
  registerRoute("/gift-note/", Handler(LXBlockRoutes::giftNote));
  registerRoute("/gift/", Handler(LXBlockRoutes::gift));
  registerRoute("/purchase/", Handler(LXBlockRoutes::purchase));
  registerRoute("/coupon-list/", Handler(LXBlockRoutes::couponList));
  registerRoute("/coupon-redeem/", Handler(LXBlockRoutes::couponRedeem));
  registerRoute("/coupon-faq/", Handler(LXBlockRoutes::couponFAQ));
  registerRoute("/feedback_list/", std::string("LXFeedbackViewController"));
  registerRoute("/feedback/", std::string("LXFeedbackFollowupViewController"));
  registerRoute("/feedback_create/", std::string("LXFeedbackComposeViewController"));
}

void LXAppRouter::setupWebURLs() {
  const std::string noScheme;
  registerWebURLWithPattern(webURLPattern("/ebook/([0-9]+)/?"), uriWithRoute("/profile/", Value(), noScheme, 0),
                            {"worksID"});
  registerWebURLWithPattern(webURLPattern("/column/([0-9]+)(?:/chapter/([0-9]+))?/?"),
                            uriWithRoute("/profile/", Value(), noScheme, 0), {"columnID", "chapterID"});
  registerWebURLWithPattern(webURLPattern("/reader/ebook/([0-9]+)/?"), uriWithRoute("/reader/", Value(), noScheme, 1),
                            {"worksID"});
  registerWebURLWithPattern(webURLPattern("/reader/column/([0-9]+)(?:/chapter/([0-9]+))?/?"),
                            uriWithRoute("/composite_web_reader/", Value(), noScheme, 1), {"columnID", "chapterID"});
  setupWebURLsForGift();
}

void LXAppRouter::setupWebURLsForGift() {
  const std::string noScheme;
  // The gift lists show received gifts on tab 0 and sent packs on tab 1.
  registerWebURLWithPattern(webURLPattern("/account/gifts/packs/?"),
                            uriWithRoute("/gift-list/", Value::dictionary({{"tab", "1"}}), noScheme, 0), {});
  registerWebURLWithPattern(webURLPattern("/account/gifts/received/?"),
                            uriWithRoute("/gift-list/", Value::dictionary({{"tab", "0"}}), noScheme, 0), {});
  registerWebURLWithPattern(webURLPattern("/gift/pack/([A-Za-z0-9]+)/?"), uriWithRoute("/gift-pack/", Value(), noScheme, 0),
                            {"identifier"});
  registerWebURLWithPattern(webURLPattern("/gift/([A-Fa-f0-9-]+)/?"), uriWithRoute("/gift/", Value(), noScheme, 0),
                            {"uuid"});
}
