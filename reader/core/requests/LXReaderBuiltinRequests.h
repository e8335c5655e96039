#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/LXAPITask.h"
#include "data/LXDecimalNumber.h"
#include "data/LXJSONWorks.h"
#include "data/LXWorks.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/context/LXExtendedReaderContext.h"
#include "reader/core/requests/LXReaderRequest.h"

// The reader's questions about the open works, asked through the app context's
// API session. Each request's context is an LXExtendedReaderContext.

// 0: bought, here too; 1: not bought; 2: bought on the server but not the copy
// here (a book bought whole, or a serial whose copy here is not marked owned).
enum LXReaderPublicationPurchaseStatus : uint64_t {
  LXReaderPublicationPurchaseStatusPurchased = 0,
  LXReaderPublicationPurchaseStatusNotPurchased = 1,
  LXReaderPublicationPurchaseStatusPurchasedElsewhere = 2,
  LXReaderPublicationPurchaseStatusUnknown = ~uint64_t{0},
};

// 0: not yet known; 1: for sale (prices and texts filled); 2: readable.
enum LXReaderChapterPurchaseStatus : uint64_t {
  LXReaderChapterPurchaseStatusUnknown = 0,
  LXReaderChapterPurchaseStatusForSale = 1,
  LXReaderChapterPurchaseStatusReadable = 2,
};

// The operation of every built-in request: it works on the context's works and
// holds its server task, which a cancel cancels too.
class LXReaderBuiltinRequestOperation : public LXReaderRequestOperation {
 public:
  using LXReaderRequestOperation::LXReaderRequestOperation;
  void cancel() override;
  // Read on the main thread: nullptr once cancelled or without an extended context.
  Ref<LXExtendedReaderContext> extendedContext();
  Ref<LXWorks> works();

 protected:
  // Whether an answer for the works may still be published.
  bool stillWanted(const Ref<LXWorks>& works);
  using SourceCall = Ref<LXAPITask> (LXAPISession::*)(uint64_t, LXAPITask::Success, LXAPITask::Failure);
  // The common start: asks the server through `call` for the context's works
  // and holds the task; the answer comes to the two hooks below, on main.
  void startWithCall(SourceCall call);
  virtual void didReceiveReply(const Ref<LXWorks>& works, const Value& reply) = 0;
  virtual void didFailForWorks(const Ref<LXWorks>& works);

 private:
  std::mutex taskMutex_;
  Ref<LXAPITask> task_;
};

// --- The works-profile requests.

class LXReaderPublicationUserRatingRetrievingRequest;
class LXReaderPublicationUserRatingRetrievingRequestObserver : public virtual LXReaderRequestObserver {
 public:
  virtual void readerRequestDidRetrievePublicationUserRating(LXReaderPublicationUserRatingRetrievingRequest& request,
                                                            double userRating) = 0;
  virtual void readerRequestDidFailToRetrievePublicationUserRating(
      LXReaderPublicationUserRatingRetrievingRequest& request) = 0;
};

// The user's own rating, from 0 to 1 (stars × 0.2); NaN without a review. Also
// sets the context's review id (0 without a review).
class LXReaderPublicationUserRatingRetrievingRequest : public LXReaderRequest {
 public:
  using LXReaderRequest::LXReaderRequest;
  std::optional<double> userRating;
  void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) override;

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override;
};

class LXReaderPublicationSubscriptionStatusRefreshingRequest;
class LXReaderPublicationSubscriptionStatusRefreshingRequestObserver : public virtual LXReaderRequestObserver {
 public:
  virtual void readerRequestDidRefreshPublicationSubscriptionStatus(
      LXReaderPublicationSubscriptionStatusRefreshingRequest& request) = 0;
  virtual void readerRequestDidFailToRefreshPublicationSubscriptionStatus(
      LXReaderPublicationSubscriptionStatusRefreshingRequest& request) = 0;
};

class LXReaderPublicationSubscriptionStatusRefreshingRequest : public LXReaderRequest {
 public:
  using LXReaderRequest::LXReaderRequest;
  bool subscribed = false;
  uint64_t numberOfSubscriptions = ~uint64_t{0};
  bool isSubscribed() const { return subscribed; }
  void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) override;

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override;
};

class LXReaderPublicationPurchaseStatusRefreshingRequest;
class LXReaderPublicationPurchaseStatusRefreshingRequestObserver : public virtual LXReaderRequestObserver {
 public:
  virtual void readerRequestDidRefreshPublicationPurchaseStatus(
      LXReaderPublicationPurchaseStatusRefreshingRequest& request, uint64_t purchaseStatus) = 0;
  virtual void readerRequestDidFailToRefreshPublicationPurchaseStatus(
      LXReaderPublicationPurchaseStatusRefreshingRequest& request) = 0;
};

// Whether the works is bought on the server and here; for a serial also its
// chapter counts and whether it can be bought whole.
class LXReaderPublicationPurchaseStatusRefreshingRequest : public LXReaderRequest {
 public:
  using LXReaderRequest::LXReaderRequest;
  uint64_t purchaseStatus = LXReaderPublicationPurchaseStatusUnknown;
  uint64_t numberOfCompleteChapters = ~uint64_t{0};
  uint64_t numberOfExpectedChapters = ~uint64_t{0};
  bool bundledPurchaseAvailable = false;
  bool isBundledPurchaseAvailable() const { return bundledPurchaseAvailable; }
  void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) override;

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override;
};

class LXReaderPublicationPriceRetrievingRequest;
class LXReaderPublicationPriceRetrievingRequestObserver : public virtual LXReaderRequestObserver {
 public:
  virtual void readerRequestDidRetrievePublicationPrice(LXReaderPublicationPriceRetrievingRequest& request,
                                                        const std::optional<LXDecimalNumber>& price) = 0;
  virtual void readerRequestDidFailToRetrievePublicationPrice(LXReaderPublicationPriceRetrievingRequest& request) = 0;
};

// The price now (a running promotion's or the list price); nullopt without one.
class LXReaderPublicationPriceRetrievingRequest : public LXReaderRequest {
 public:
  using LXReaderRequest::LXReaderRequest;
  std::optional<LXDecimalNumber> price;
  void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) override;

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override;
};

// --- The cover.
class LXReaderPublicationCoverLoadingRequest;
class LXReaderPublicationCoverLoadingRequestObserver : public virtual LXReaderRequestObserver {
 public:
  virtual void readerRequestDidLoadPublicationCover(LXReaderPublicationCoverLoadingRequest& request,
                                                    const Ref<UIImage>& coverImage) = 0;
  virtual void readerRequestDidFailToLoadPublicationCover(LXReaderPublicationCoverLoadingRequest& request) = 0;
};

// The works' cover image, through the cover loader (memory, disk, network).
class LXReaderPublicationCoverLoadingRequest : public LXReaderRequest {
 public:
  using LXReaderRequest::LXReaderRequest;
  Ref<UIImage> coverImage;
  void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) override;

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override;
};

// --- Package updates.

class LXReaderPublicationCheckingForUpdatesRequest;
class LXReaderPublicationCheckingForUpdatesRequestObserver : public virtual LXReaderRequestObserver {
 public:
  virtual void readerRequestDidCheckForUpdates(LXReaderPublicationCheckingForUpdatesRequest& request,
                                               bool needsUpdating) = 0;
  virtual void readerRequestDidFailToCheckForUpdates(LXReaderPublicationCheckingForUpdatesRequest& request) = 0;
};

// Whether the server has other packages than the manifest here: another count,
// or another etag where the manifest has one.
class LXReaderPublicationCheckingForUpdatesRequest : public LXReaderRequest {
 public:
  using LXReaderRequest::LXReaderRequest;
  bool needsUpdating = false;
  void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) override;

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override;
};

// --- What one chapter costs (made and held by its user, not coordinated).

class LXReaderChapterMerchantInformationRetrievingRequest;
class LXReaderChapterMerchantInformationRetrievingRequestObserver : public virtual LXReaderRequestObserver {
 public:
  virtual void readerRequestDidRetrieveChapterMerchantInformation(
      LXReaderChapterMerchantInformationRetrievingRequest& request) = 0;
  virtual void readerRequestDidFailToRetrieveChapterMerchantInformation(
      LXReaderChapterMerchantInformationRetrievingRequest& request) = 0;
};

class LXReaderChapterMerchantInformationRetrievingRequest : public LXReaderRequest {
 public:
  LXReaderChapterMerchantInformationRetrievingRequest(const Ref<LXReaderContext>& context, Ref<LXChapter> chapter)
      : LXReaderRequest(context), chapter_(std::move(chapter)) {}
  const Ref<LXChapter>& chapter() const { return chapter_; }

  std::optional<std::string> chapterTitle;
  std::optional<std::string> chapterAbstract;
  std::optional<Date> chapterPublicationDate;
  std::optional<LXDecimalNumber> publicationPrice;
  std::optional<LXDecimalNumber> chapterPrice;
  uint64_t chapterPurchaseStatus = LXReaderChapterPurchaseStatusUnknown;
  void invokeRequestObserver(LXReaderRequestObserver& observer, LXReaderRequestState state) override;

  // Reads the sales reply into the fields; false when it does not list the
  // chapter, or lists it priced while the manifest here does not.
  bool checkChapterMerchantInformationWithDictionary(const Value& sales, LXWorks& works);

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override;

 private:
  bool fillChapterMetaInfo(LXWorks& works);
  Ref<LXChapter> chapter_;
};

// Whether the server's etags (one per package, in order) differ from the manifest's.
bool LXReaderWorksNeedsUpdating(const Value* manifest, const Value& serverEtags);
