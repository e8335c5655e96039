#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/LXAPISession.h"
#include "app/LXAPITask.h"
#include "platform/uikit/UIImage.h"

// The catalogue of named server calls: each turns typed arguments into one
// request of the session (path, verb, parameters, cache key and lifetime) and
// announces the changes it made once they succeeded. Callbacks and
// notifications arrive on the main queue. Numbers go as unsigned integers,
// Booleans as 0 or 1.

// Notifications (posted without object unless said; userInfo values are numbers).
inline constexpr const char* LXTeleportDidMigrateAccountNotification = "LXTeleportDidMigrateAccountNotification";  // object: the session
inline constexpr const char* LXTeleportDidAddReview = "LXTeleportDidAddReview";  // "worksID", "ReviewJSONObject"
inline constexpr const char* LXTeleportDidAddReviewComment = "LXTeleportDidAddReviewComment";  // "reviewID", "ReviewCommentJSONObject"
inline constexpr const char* LXTeleportDidRemoveReview = "LXTeleportDidRemoveReview";  // "worksID", "reviewID"
inline constexpr const char* LXTeleportDidAddVoteNotification = "LXTeleportDidAddVoteNotification";
inline constexpr const char* LXTeleportDidRemoveVoteNotification = "LXTeleportDidRemoveVoteNotification";
inline constexpr const char* LXTeleportDidFlushWorksProfile = "LXTeleportDidFlushWorksProfile";  // "worksID"
inline constexpr const char* LXTeleportDidSubscribe = "LXTeleportDidSubscribe";      // "worksID"
inline constexpr const char* LXTeleportDidUnsubscribe = "LXTeleportDidUnsubscribe";  // "worksID"
inline constexpr const char* LXTeleportDidPurchase = "LXTeleportDidPurchase";        // "worksID"
// "worksID", the event id (all ones when none), the gift pack id (absent when the
// reply named none).
inline constexpr const char* LXTeleportDidPurchaseGiftNotification = "LXTeleportDidPurchaseGiftNotification";
inline constexpr const char* LXTeleportEventIDUserInfoKey = "LXTeleportEventIDUserInfoKey";
inline constexpr const char* LXTeleportGiftPackIDUserInfoKey = "LXTeleportGiftPackIDUserInfoKey";
inline constexpr const char* LXTeleportDidDeleteFeedbackNotification = "LXTeleportDidDeleteFeedbackNotification";
inline constexpr const char* LXTeleportDidPostFeedbackNotification = "LXTeleportDidPostFeedbackNotification";
inline constexpr const char* LXTeleportDidPostFeedbackFollowupNotification = "LXTeleportDidPostFeedbackFollowupNotification";
inline constexpr const char* LXTeleportDidMarkFeedbackAsReadNotification = "LXTeleportDidMarkFeedbackAsReadNotification";

// Works fields of store lists and of the user's library ("x_includes").
inline constexpr const char* LXTeleportStoreListFields =
    "id,title,root_kind,subtitle,author,abstract,is_salable,has_set_price,promotion,price,cover_url,average_rating,rating_count";
inline constexpr const char* LXTeleportLibraryFields =
    "title,subtitle,author,identities,last_purchase_time,has_owned,has_subscribed,gift,id,bookmark_count,underline_count,review,cover_url";

// Sharing destination bits of the recommend calls.
enum LXTeleportDestination : uint64_t {
  LXTeleportDestinationBroadcast = 1,  // the publisher's network
  LXTeleportDestinationWeibo = 2,
};

// What the catalogue uses of services above it (the context's user, analytics,
// the Weibo bridge). The context registers its own; the defaults refresh the
// user by GETting "people", log nothing, hold no Weibo token and no unread count.
struct LXTeleportServices {
  std::function<void(const Ref<LXAPISession>&)> refreshUser;
  std::function<void(const std::string& eventName, const Value& trackingInfo)> logEvent;
  std::function<std::string()> weiboToken;                 // "" when none
  std::function<int64_t()> numberOfUnreadFeedback;         // -1 when not loaded
  std::function<void(int64_t)> setNumberOfUnreadFeedback;
};
LXTeleportServices& LXTeleportSharedServices();
// The defaults again.
void LXTeleportResetServices();

namespace Teleport {

using Success = LXAPITask::Success;
using Failure = LXAPITask::Failure;
using Session = Ref<LXAPISession>;
// (task, response, reply) of a completion handler.
using Completion = Success;
using IDCompletion = std::function<void(uint64_t)>;

// --- Account
void checkVersionWithSuccess(const Session& s, Success success, Failure failure);
Ref<LXAPITask> migrateAnonymousDataWithAPISession(const Session& s, const Session& anonymous, Success success,
                                                  Failure failure);
// POST "account/migrate_credits" {"token"} as above: the anonymous user's
// balance and payments alone go to the account; the reply {"moved", "balance"}
// gives the cents moved and the account's balance.
Ref<LXAPITask> migrateAnonymousCreditsWithAPISession(const Session& s, const Session& anonymous, Success success,
                                                     Failure failure);
void getUser(const Session& s, uint64_t userID, Success success, Failure failure);
void getCurrentUserInfoWithSuccess(const Session& s, Success success, Failure failure);
// GET "people/unread": the unread notifications, feeds and feedback with their times.
void getNumberOfUnreadNotificationsWithSuccess(const Session& s, Success success, Failure failure);

// --- Reviews
Ref<LXAPITask> getReviewsWithWorksID(const Session& s, uint64_t worksID, uint64_t start, uint64_t limit,
                                     const std::optional<std::string>& order, Success success, Failure failure);
void getReview(const Session& s, uint64_t reviewID, Success success, Failure failure);
void getMyReviewWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure);
void getReviewCommentsByReviewID(const Session& s, uint64_t reviewID, uint64_t start, Success success, Failure failure);
Ref<LXAPITask> addComment(const Session& s, const std::string& content, uint64_t reviewID, Success success,
                          Failure failure);
void writeReviewWithComment(const Session& s, const std::string& comment, uint64_t worksID, uint64_t rating,
                            bool tweetToHalvik, bool tweetToWeibo, Success success, Failure failure);
void voteForReview(const Session& s, uint64_t reviewID, bool voted, bool isUseful, Success success, Failure failure);
Ref<LXAPITask> deleteReviewWithID(const Session& s, uint64_t reviewID, uint64_t worksID, Success success,
                                  Failure failure);
Ref<LXAPITask> deleteCommentWithID(const Session& s, uint64_t commentID, uint64_t reviewID, Success success,
                                   Failure failure);

// --- Search
Ref<LXAPITask> searchWorksWithWord(const Session& s, const std::string& word, uint64_t start, Success success,
                                   Failure failure);
void searchMyWorksWithWord(const Session& s, const std::string& word, uint64_t start, Success success, Failure failure);
Ref<LXAPITask> getHotWordsWithSuccess(const Session& s, Success success, Failure failure);

// --- Works
void getMyWorksWithStart(const Session& s, uint64_t start, Success success, Failure failure);
void getMyWorksWithStart(const Session& s, uint64_t start, const std::vector<uint64_t>& excludedWorksIDs,
                         Success success, Failure failure);
Ref<LXAPITask> getWorksProfileWithID(const Session& s, uint64_t worksID, Success success, Failure failure);
// With fields: answered from a cached full profile when there is one.
Ref<LXAPITask> getWorksProfileWithID(const Session& s, uint64_t worksID, const std::vector<std::string>& fields,
                                     Success success, Failure failure);
Ref<LXAPITask> getWorksPurchaseInfomationWithID(const Session& s, uint64_t worksID, Success success, Failure failure);
// Each completion runs once, with the id or 0.
Ref<LXAPITask> getWorksIDWithColumnID(const Session& s, uint64_t columnID, IDCompletion completion);
Ref<LXAPITask> getColumnIDWithWorksID(const Session& s, uint64_t worksID, IDCompletion completion);
void flushWorksProfileCacheWithID(const Session& s, uint64_t worksID);
Ref<LXAPITask> getAgentInfoWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure);
Ref<LXAPITask> getSimilarWorksWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure);
Ref<LXAPITask> getWorksTagsWithWorksID(const Session& s, uint64_t worksID, Success success, Failure failure);
Ref<LXAPITask> subscribeWorksWithID(const Session& s, uint64_t worksID, Success success, Failure failure);
Ref<LXAPITask> unsubscribeWorksWithID(const Session& s, uint64_t worksID, Success success, Failure failure);
Ref<LXAPITask> addReminderForWorksWithID(const Session& s, uint64_t worksID, Completion completionHandler,
                                         Failure failureHandler);
Ref<LXAPITask> removeReminderForWorksWithID(const Session& s, uint64_t worksID, Completion completionHandler,
                                            Failure failureHandler);
Ref<LXAPITask> getWorksEtagsWithID(const Session& s, uint64_t worksID, Success success, Failure failure);

// --- Purchases (credits)
// `amount`: the price in cents the buyer was shown; the server refuses the
// purchase (code kPurchasePriceChangedCode) when its price differs.
void purchaseWorksWithID(const Session& s, uint64_t worksID, bool secretly, Success success, Failure failure,
                         std::optional<uint64_t> amount = std::nullopt);
// The server's refusal of a purchase whose amount is not its price: bill again.
constexpr int64_t kPurchasePriceChangedCode = 132;
// A purchase whose answer was lost is settled by asking whether the works is
// owned now: owned, its success runs as if answered (reply: the profile); not
// owned, its failure with the transport's error; no word from the server
// either, its failure with an error of this domain: whether it went through
// is not known yet.
inline constexpr const char* kLXTeleportPurchaseOutcomeUnknownDomain = "LXTeleportPurchaseOutcomeUnknown";
// How long after such a failure a screen asks the server again.
inline constexpr double kPurchaseOutcomeCheckSeconds = 5;
// Asks again after such a failure: owned, announced as a purchase and
// `success`; not owned, `failure` with no error; unknown, as above.
void checkWorksPurchaseWithID(const Session& s, uint64_t worksID, Success success, Failure failure);
// Buys the cart's works at `amount` cents ("credit/batch_purchase"); the
// reply's "results" say which were sold. An answer lost is settled as a single
// works' is, by asking whether each is owned now: any owned, `success` runs
// with a reply marking the owned ones purchased; none, `failure` with the
// transport's error; no word, `failure` with an unknown-outcome error.
// checkCartPurchaseWithIDs asks again (none owned: `failure` with no error).
void purchaseCartWorksWithIDs(const Session& s, const std::vector<uint64_t>& ids, uint64_t amount, Success success,
                              Failure failure);
void checkCartPurchaseWithIDs(const Session& s, const std::vector<uint64_t>& ids, Success success, Failure failure);
// `eventID` all ones: no event. The purchase carries a "request_key", kept
// (under kLXPendingGiftPurchasesKey) until an answer tells its outcome; the
// same purchase made again meanwhile sends the same key. `amount`: the total
// in cents the buyer was shown, refused as a single works' is.
Ref<LXAPITask> purchasePublicationGiftWithID(const Session& s, uint64_t worksID, uint64_t numberOfPublications,
                                             const std::string& message, uint64_t eventID, Completion completionHandler,
                                             Failure failureHandler, std::optional<uint64_t> amount = std::nullopt);
// Asks the server what became of the session user's gift purchases left
// without an answer (the app quit or the connection broke): each pack made is
// announced as a purchase is and handed to `bought`; a key the server made no
// pack under is forgotten, as nothing was charged.
void findOutcomesOfGiftPurchases(const Session& s, std::function<void(const Value& pack)> bought);
// A gift purchase whose answer was lost is settled by asking the server what
// it made under the purchase's key: a pack, its completion runs with the pack;
// none, its failure with the transport's error; no word, its failure with an
// error of kLXTeleportPurchaseOutcomeUnknownDomain whose user info holds the
// key under this name. checkGiftPurchase asks again after such an error.
inline constexpr const char* kLXTeleportGiftPurchaseKeyUserInfoKey = "request_key";
void checkGiftPurchase(const Session& s, const Ref<NSError>& unknownOutcome, Completion completion, Failure failure);
inline constexpr const char* kLXPendingGiftPurchasesKey = "LXPendingGiftPurchases";

// --- Recommending and sharing
void tweetReview(const Session& s, uint64_t reviewID, const std::string& content, uint64_t destination,
                 Success success, Failure failure);
void tweetWorks(const Session& s, uint64_t worksID, const std::string& content, uint64_t destination,
                Success success, Failure failure);
// `chapterID` all ones: no chapter.
void tweetWorksPieceWithWorksID(const Session& s, uint64_t worksID, uint64_t chapterID, uint64_t startParagraphID,
                                uint64_t startOffset, uint64_t endParagraphID, uint64_t endOffset,
                                const std::string& text, uint64_t destination, Success success, Failure failure);
void shareURL(const Session& s, const std::string& absoluteURL, const std::string& text, bool shouldShareToHalvik,
              bool shouldShareToWeibo, Completion completionHandler, Failure failureHandler);
void shareCompositeChapterWithID(const Session& s, uint64_t chapterID, const std::string& text,
                                 bool shouldShareToHalvik, bool shouldShareToWeibo, Completion completionHandler,
                                 Failure failureHandler);
void shareAnnotationWithUUID(const Session& s, const std::string& UUID, const std::string& text,
                             bool shouldShareToHalvik, bool shouldShareToWeibo, Completion completionHandler,
                             Failure failureHandler);
Ref<LXAPITask> tweetWorksErratumWithWorksID(const Session& s, uint64_t worksID, const std::string& note,
                                            uint64_t startParagraphID, uint64_t startOffset, uint64_t endParagraphID,
                                            uint64_t endOffset, Success success, Failure failure);

// --- Push registration (no callbacks)
Ref<LXAPITask> registerPushServiceWithToken(const Session& s, const std::string& token);
Ref<LXAPITask> unregisterPushServiceWithToken(const Session& s, const std::string& token);

// --- Store lists
Ref<LXAPITask> loadStoreHomeWithName(const Session& s, const std::string& name, uint64_t cachePolicy, Success success,
                                     Failure failure);
// `start` all ones sends neither start nor limit; `limit` 0 or all ones is left out.
Ref<LXAPITask> loadStoreHomeWithName(const Session& s, const std::string& name, uint64_t start, uint64_t limit,
                                     Success success, Failure failure);
// One slice of a category's landing page, never cached.
Ref<LXAPITask> loadStoreCategoryIndexWithID(const Session& s, uint64_t categoryID, uint64_t start, uint64_t limit,
                                            Success success, Failure failure);
Ref<LXAPITask> worksListWithParams(const Session& s, const Value& params, uint64_t start, uint64_t limit,
                                   Success success, Failure failure);
Ref<LXAPITask> worksListInfoWithParams(const Session& s, const Value& params, Success success, Failure failure);
Ref<LXAPITask> agentInfoWithAgentID(const Session& s, uint64_t agentID, Success success, Failure failure);
// The store's category nodes ("works/kinds"), never cached.
Ref<LXAPITask> getStoreCategoriesWithSuccess(const Session& s, Success success, Failure failure);

// --- Help-desk feedback
Ref<LXAPITask> getFeedbackListWithSuccess(const Session& s, Success success, Failure failure);
Ref<LXAPITask> getFeedbackWithID(const Session& s, uint64_t feedbackID, Success success, Failure failure);
Ref<LXAPITask> getFeedbackFollowupsWithFeedbackID(const Session& s, uint64_t feedbackID, Success success,
                                                  Failure failure);
Ref<LXAPITask> deleteFeedbackWithID(const Session& s, uint64_t feedbackID, Success success, Failure failure);
Ref<LXAPITask> postFeedbackWithText(const Session& s, const std::string& text,
                                    const std::optional<std::string>& contact, const std::optional<Value>& attachments,
                                    Success success, Failure failure);
Ref<LXAPITask> postFeedbackFollowupWithFeedbackID(const Session& s, uint64_t feedbackID, const std::string& text,
                                                  const std::optional<Value>& attachments, Success success,
                                                  Failure failure);
Ref<LXAPITask> putFeedbackReadForID(const Session& s, uint64_t feedbackID, Success success, Failure failure);
Ref<LXAPITask> postImageAttachment(const Session& s, const Ref<UIImage>& image, Success success, Failure failure);

// One path segment of caller text: "/", "?" and dot segments cannot reach another path.
std::string pathSegment(std::string_view text);

}  // namespace Teleport
