/*
 * Implements the reader's built-in requests: rating, subscription, purchase status, price,
 * updates, cover and chapter sale details. Each request makes an operation, which captures the
 * works open at the start, asks the server or the cover loader, and checks on the answer that the
 * same works is still wanted. The result is written into the request's fields before the state is
 * set, because the observer callbacks read those fields. Profile-based requests share one
 * operation and differ only in the function that maps the reply.
 */
#include "reader/core/requests/LXReaderBuiltinRequests.h"

#include <cmath>

#include "app/LXAppContext.h"
#include "data/LXWorksCover.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/dispatch/DispatchQueue.h"

// --- The common operation ------------------------------------------------------

void LXReaderBuiltinRequestOperation::cancel() {
  LXReaderRequestOperation::cancel();
  Ref<LXAPITask> task;
  {
    // The task is copied under the lock and cancelled outside it, so nothing that cancelling sets
    // off runs while the mutex is held. It is nullptr when no server task has been stored, as for
    // the cover.
    std::lock_guard lock(taskMutex_);
    task = task_;
  }
  if (task) task->cancel();
}

Ref<LXExtendedReaderContext> LXReaderBuiltinRequestOperation::extendedContext() {
  // The context is read on the main thread while the caller waits, which is why the local can be
  // captured by reference. The result stays nullptr when the operation is cancelled, its request
  // is gone, or the context is not an extended one.
  Ref<LXExtendedReaderContext> context;
  LXReaderRunOnMainAndWait([&] {
    if (isCancelled()) return;
    if (Ref<LXReaderRequest> owner = request())
      context = std::dynamic_pointer_cast<LXExtendedReaderContext>(owner->context());
  });
  return context;
}

Ref<LXWorks> LXReaderBuiltinRequestOperation::works() {
  // The works is looked up afresh on each call, so the answer follows the context if it moves to
  // another works.
  Ref<LXExtendedReaderContext> context = extendedContext();
  return context ? context->works() : nullptr;
}

bool LXReaderBuiltinRequestOperation::stillWanted(const Ref<LXWorks>& works) {
  // Compares object identity, not ids. A context that has gone makes works() nullptr, which
  // differs from the works captured at the start, so late answers are dropped in that case too.
  return !isCancelled() && this->works() == works;
}

void LXReaderBuiltinRequestOperation::startWithCall(SourceCall call) {
  if (isCancelled()) return;
  Ref<LXWorks> works = this->works();
  if (!works) return;
  Ref<LXAPISession> api = LXAppContext::sharedContext()->apiSession();
  // Nobody signed in: there is nobody to ask.
  if (!api) return setState(LXReaderRequestStateFailed);
  // The callbacks hold the operation weakly, so an answer that arrives after it has gone does
  // nothing. They hold the works strongly, so the answer is matched against the works it was asked
  // for and not whichever is open by then.
  Weak<LXReaderBuiltinRequestOperation> weakSelf = weakSelfAs<LXReaderBuiltinRequestOperation>();
  Ref<LXAPITask> task = ((*api).*call)(
      works->ID(),
      [weakSelf, works](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        if (auto self = weakSelf.lock()) self->didReceiveReply(works, reply);
      },
      [weakSelf, works](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weakSelf.lock()) self->didFailForWorks(works);
      });
  // Only the store is locked; the request is sent before the mutex is taken. The mutex pairs this
  // write with the read in cancel, which may come from another thread.
  std::lock_guard lock(taskMutex_);
  task_ = std::move(task);
}

// The default fails without asking whether the works is still wanted; operations that need that
// check override it.
void LXReaderBuiltinRequestOperation::didFailForWorks(const Ref<LXWorks>&) { setState(LXReaderRequestStateFailed); }

namespace {

template <class Request>
Ref<Request> requestOf(LXReaderRequestOperation& operation) {
  // The cast is unchecked, so Request must be the class whose makeOperation built this operation.
  // A request that has gone comes back as nullptr.
  return std::static_pointer_cast<Request>(operation.request());
}

// Asks the works profile and hands it, mapped, to `apply` on main.
template <class Request>
class WorksProfileOperation : public LXReaderBuiltinRequestOperation {
 public:
  using Apply = void (*)(Request&, const LXJSONWorks&, LXWorks&, LXExtendedReaderContext&);
  WorksProfileOperation(const Ref<LXReaderRequest>& request, Apply apply)
      : LXReaderBuiltinRequestOperation(request), apply_(apply) {}

  void start() override { startWithCall(&LXAPISession::getWorksProfileWithID); }

  // Order matters: the mapping function fills the request first, and only then does the state
  // change to completed. A reply for a works that is no longer wanted is dropped without touching
  // the request or the state.
  void didReceiveReply(const Ref<LXWorks>& works, const Value& reply) override {
    if (!stillWanted(works)) return;
    Ref<LXJSONWorks> profile = LXJSONWorks::initWithDictionary(reply);
    Ref<Request> request = requestOf<Request>(*this);
    Ref<LXExtendedReaderContext> context = extendedContext();
    // A reply that cannot be read as a profile counts as a failure, just like a missing request or
    // context.
    if (!profile || !request || !context) return setState(LXReaderRequestStateFailed);
    apply_(*request, *profile, *works, *context);
    setState(LXReaderRequestStateCompleted);
  }

 private:
  // A plain function pointer, so the lambdas passed in must capture nothing; what they need comes
  // in as arguments.
  Apply apply_;
};

// The typed callbacks: the failure method for state 3, the success one for state 1.
template <class Protocol, class Request, class Success, class Failure>
void invokeTyped(LXReaderRequestObserver& observer, LXReaderRequestState state, Request& request, Success success,
                 Failure failure) {
  // An observer that does not implement this request's own protocol is skipped here and still gets
  // the general callback from the base call that follows in each caller. States other than failed
  // and completed invoke nothing typed.
  auto* typed = dynamic_cast<Protocol*>(&observer);
  if (!typed) return;
  if (state == LXReaderRequestStateFailed) failure(*typed, request);
  if (state == LXReaderRequestStateCompleted) success(*typed, request);
}

}  // namespace

// --- User rating -----------------------------------------------------------------

Ref<LXReaderRequestOperation> LXReaderPublicationUserRatingRetrievingRequest::makeOperation() {
  using Request = LXReaderPublicationUserRatingRetrievingRequest;
  return std::make_shared<WorksProfileOperation<Request>>(
      selfAs<LXReaderRequest>(), [](Request& request, const LXJSONWorks& profile, LXWorks&, LXExtendedReaderContext& context) {
        const Ref<LXRemoteReview>& review = profile.review;
        // The stored rating is scaled by a fifth in float and then widened: 8 becomes about 1.6,
        // with float rounding. Without a review the value is NaN, which must be tested with isnan
        // because it equals nothing, itself included.
        request.userRating = review ? static_cast<double>(static_cast<float>(review->rating) * 0.2f) : std::nan("");
        // The review id is handed to the context even when there is none, so 0 replaces an id left
        // from an earlier answer.
        context.setReviewID(review ? review->id : 0);
      });
}

void LXReaderPublicationUserRatingRetrievingRequest::invokeRequestObserver(LXReaderRequestObserver& observer,
                                                                          LXReaderRequestState state) {
  using Observer = LXReaderPublicationUserRatingRetrievingRequestObserver;
  // An empty rating is passed on as NaN, so the observer sees one form of "no rating". As in the
  // other requests here, the typed callback runs before the base's general one.
  invokeTyped<Observer>(
      observer, state, *this,
      [](Observer& o, auto& r) { o.readerRequestDidRetrievePublicationUserRating(r, r.userRating.value_or(std::nan(""))); },
      [](Observer& o, auto& r) { o.readerRequestDidFailToRetrievePublicationUserRating(r); });
  LXReaderRequest::invokeRequestObserver(observer, state);
}

// --- Subscription status ---------------------------------------------------------

Ref<LXReaderRequestOperation> LXReaderPublicationSubscriptionStatusRefreshingRequest::makeOperation() {
  using Request = LXReaderPublicationSubscriptionStatusRefreshingRequest;
  return std::make_shared<WorksProfileOperation<Request>>(
      selfAs<LXReaderRequest>(), [](Request& request, const LXJSONWorks& profile, LXWorks&, LXExtendedReaderContext&) {
        request.subscribed = profile.hasSubscribed;
        const std::optional<Value>& count = profile.subscriptionCount;
        // A count that is missing or not a number is reported as 0 and does not fail the request.
        request.numberOfSubscriptions = count && count->isNumber() ? count->asUInt64() : 0;
      });
}

void LXReaderPublicationSubscriptionStatusRefreshingRequest::invokeRequestObserver(LXReaderRequestObserver& observer,
                                                                                  LXReaderRequestState state) {
  using Observer = LXReaderPublicationSubscriptionStatusRefreshingRequestObserver;
  invokeTyped<Observer>(
      observer, state, *this, [](Observer& o, auto& r) { o.readerRequestDidRefreshPublicationSubscriptionStatus(r); },
      [](Observer& o, auto& r) { o.readerRequestDidFailToRefreshPublicationSubscriptionStatus(r); });
  LXReaderRequest::invokeRequestObserver(observer, state);
}

// --- Purchase status ---------------------------------------------------------------

Ref<LXReaderRequestOperation> LXReaderPublicationPurchaseStatusRefreshingRequest::makeOperation() {
  using Request = LXReaderPublicationPurchaseStatusRefreshingRequest;
  return std::make_shared<WorksProfileOperation<Request>>(
      selfAs<LXReaderRequest>(),
      [](Request& request, const LXJSONWorks& profile, LXWorks& works, LXExtendedReaderContext&) {
        // The server's ownership is asked first, and the local copy matters only for serials. For
        // example, a serial owned on the server but not here is PurchasedElsewhere, and one owned
        // in both places is Purchased.
        const bool serial = profile.isColumn() || profile.isSerial();
        if (!profile.isOwned())
          request.purchaseStatus = LXReaderPublicationPurchaseStatusNotPurchased;
        else if (!serial)
          // A book bought on the server always counts as bought elsewhere,
          // whatever the copy here says: its users then start an update.
          request.purchaseStatus = LXReaderPublicationPurchaseStatusPurchasedElsewhere;
        else
          request.purchaseStatus = works.isOwned() ? LXReaderPublicationPurchaseStatusPurchased
                                                   : LXReaderPublicationPurchaseStatusPurchasedElsewhere;
        // For a work that is not a serial the chapter counts and the bundle flag keep the values
        // they had, so they say nothing about a book.
        if (serial) {
          // A serial without a schedule reports 0 written and 0 expected chapters.
          request.numberOfCompleteChapters = profile.schedule ? profile.schedule->numberOfWrittenChapters : 0;
          request.numberOfExpectedChapters = profile.schedule ? profile.schedule->numberOfChapters : 0;
          request.bundledPurchaseAvailable = profile.isSalable;
        }
      });
}

void LXReaderPublicationPurchaseStatusRefreshingRequest::invokeRequestObserver(LXReaderRequestObserver& observer,
                                                                              LXReaderRequestState state) {
  using Observer = LXReaderPublicationPurchaseStatusRefreshingRequestObserver;
  invokeTyped<Observer>(
      observer, state, *this,
      [](Observer& o, auto& r) { o.readerRequestDidRefreshPublicationPurchaseStatus(r, r.purchaseStatus); },
      [](Observer& o, auto& r) { o.readerRequestDidFailToRefreshPublicationPurchaseStatus(r); });
  LXReaderRequest::invokeRequestObserver(observer, state);
}

// --- Price ---------------------------------------------------------------------------

Ref<LXReaderRequestOperation> LXReaderPublicationPriceRetrievingRequest::makeOperation() {
  using Request = LXReaderPublicationPriceRetrievingRequest;
  return std::make_shared<WorksProfileOperation<Request>>(
      selfAs<LXReaderRequest>(), [](Request& request, const LXJSONWorks& profile, LXWorks&, LXExtendedReaderContext&) {
        // The price is worked out for the moment the reply is handled, not for when the request
        // was made. When the profile yields none, the request still completes and the observer
        // receives an empty price.
        std::optional<uint64_t> cents = profile.currentPriceInCents(Date::now());
        request.price = cents ? std::optional(LXDecimalNumber::cents(*cents)) : std::nullopt;
      });
}

void LXReaderPublicationPriceRetrievingRequest::invokeRequestObserver(LXReaderRequestObserver& observer,
                                                                     LXReaderRequestState state) {
  using Observer = LXReaderPublicationPriceRetrievingRequestObserver;
  invokeTyped<Observer>(
      observer, state, *this, [](Observer& o, auto& r) { o.readerRequestDidRetrievePublicationPrice(r, r.price); },
      [](Observer& o, auto& r) { o.readerRequestDidFailToRetrievePublicationPrice(r); });
  LXReaderRequest::invokeRequestObserver(observer, state);
}

// --- Package updates -------------------------------------------------------------------

bool LXReaderWorksNeedsUpdating(const Value* manifest, const Value& serverEtags) {
  // Without a manifest or with an empty package list there is nothing to compare, so the answer is
  // no update.
  const Value::Array* packages = manifest ? (*manifest)["packages"].arrayIf() : nullptr;
  if (!packages || packages->empty()) return false;
  // Etags are matched by position, so differing counts already settle it: 3 packages here against
  // 4 etags on the server means an update. This test also keeps the index below within the
  // server's list.
  if (serverEtags.count() != packages->size()) return true;
  for (size_t i = 0; i < packages->size(); ++i) {
    const Value& local = (*packages)[i]["etag"];
    // A package without an etag here is no reason to update.
    if (local.isNull()) continue;
    // One differing position is enough. Because ids are not looked at, the same packages in
    // another order also count as changed.
    if (!(local == serverEtags.at(i))) return true;
  }
  return false;
}

namespace {

class CheckingForUpdatesOperation : public LXReaderBuiltinRequestOperation {
 public:
  using LXReaderBuiltinRequestOperation::LXReaderBuiltinRequestOperation;

  void start() override { startWithCall(&LXAPISession::getWorksEtagsWithID); }

  void didReceiveReply(const Ref<LXWorks>& works, const Value& reply) override {
    // The strong reference keeps the operation alive while the background job runs.
    auto self = selfAs<CheckingForUpdatesOperation>();
    // The manifest is read and compared on a background queue, so that work stays off the main
    // thread; only the result goes back to it.
    DispatchQueue::global(DispatchQueuePriority::Background)->async([self, works, reply] {
      if (!self->stillWanted(works)) return;
      Ref<const Value> manifest = works->manifest();
      const bool needsUpdating = LXReaderWorksNeedsUpdating(manifest.get(), reply);
      LXReaderRunOnMainAndWait([&] {
        auto request = requestOf<LXReaderPublicationCheckingForUpdatesRequest>(*self);
        // The flag is only raised here; a negative result leaves the request's value as it was.
        if (request && needsUpdating) request->needsUpdating = true;
        self->setState(LXReaderRequestStateCompleted);
      });
    });
  }

  void didFailForWorks(const Ref<LXWorks>& works) override {
    // The check is put off to a later main turn, so the failure is not reported from inside the
    // failure callback. The captured reference keeps the operation alive until then.
    LXReaderRunOnNextMainTurn([self = selfAs<CheckingForUpdatesOperation>(), works] {
      if (self->stillWanted(works)) self->setState(LXReaderRequestStateFailed);
    });
  }
};

}  // namespace

Ref<LXReaderRequestOperation> LXReaderPublicationCheckingForUpdatesRequest::makeOperation() {
  return std::make_shared<CheckingForUpdatesOperation>(selfAs<LXReaderRequest>());
}

void LXReaderPublicationCheckingForUpdatesRequest::invokeRequestObserver(LXReaderRequestObserver& observer,
                                                                        LXReaderRequestState state) {
  using Observer = LXReaderPublicationCheckingForUpdatesRequestObserver;
  invokeTyped<Observer>(
      observer, state, *this, [](Observer& o, auto& r) { o.readerRequestDidCheckForUpdates(r, r.needsUpdating); },
      [](Observer& o, auto& r) { o.readerRequestDidFailToCheckForUpdates(r); });
  LXReaderRequest::invokeRequestObserver(observer, state);
}

// --- The cover ---------------------------------------------------------------------------

namespace {

// No server task: a cancel only marks the operation, and a late image is dropped.
class CoverLoadingOperation : public LXReaderBuiltinRequestOperation {
 public:
  using LXReaderBuiltinRequestOperation::LXReaderBuiltinRequestOperation;

  void start() override {
    if (isCancelled()) return;
    Ref<LXWorks> works = this->works();
    if (!works) return;
    // Only a weak reference waits for the image, so a slow load does not keep the operation alive.
    Weak<CoverLoadingOperation> weakSelf = selfAs<CoverLoadingOperation>();
    lx_loadCoverImageForWorks(works, [weakSelf, works](Ref<UIImage> image) {
      // The image is handed over on the main thread, and whether it is wanted is decided there,
      // just before the request is written, so a works change during the load is noticed.
      LXReaderRunOnNextMainTurn([weakSelf, works, image] {
        auto self = weakSelf.lock();
        if (!self || !self->stillWanted(works)) return;
        // A missing image is a failure and leaves the request's cover untouched.
        if (!image) return self->setState(LXReaderRequestStateFailed);
        if (auto request = requestOf<LXReaderPublicationCoverLoadingRequest>(*self)) request->coverImage = image;
        self->setState(LXReaderRequestStateCompleted);
      });
    });
  }

  // Start sends no server call, so there is no reply to handle.
  void didReceiveReply(const Ref<LXWorks>&, const Value&) override {}
};

}  // namespace

Ref<LXReaderRequestOperation> LXReaderPublicationCoverLoadingRequest::makeOperation() {
  return std::make_shared<CoverLoadingOperation>(selfAs<LXReaderRequest>());
}

void LXReaderPublicationCoverLoadingRequest::invokeRequestObserver(LXReaderRequestObserver& observer,
                                                                  LXReaderRequestState state) {
  using Observer = LXReaderPublicationCoverLoadingRequestObserver;
  invokeTyped<Observer>(
      observer, state, *this,
      [](Observer& o, auto& r) { o.readerRequestDidLoadPublicationCover(r, r.coverImage); },
      [](Observer& o, auto& r) { o.readerRequestDidFailToLoadPublicationCover(r); });
  LXReaderRequest::invokeRequestObserver(observer, state);
}

// --- Chapter merchant information ----------------------------------------------------------

bool LXReaderChapterMerchantInformationRetrievingRequest::fillChapterMetaInfo(LXWorks& works) {
  // Finds the chapter's package in the local manifest by id and returns false, with no field
  // written, when it is not listed.
  Ref<const Value> manifest = works.manifest();
  const Value::Array* packages = manifest ? (*manifest)["packages"].arrayIf() : nullptr;
  if (!packages) return false;
  for (const Value& package : *packages) {
    if (package["id"].asUInt64() != chapter_->chapterID()) continue;
    const Value& payload = package["payload"];
    // A title or abstract that is missing or not a string leaves the field unchanged, whereas the
    // date below is cleared when it is not a string.
    if (const std::string* title = payload["title"].stringIf()) chapterTitle = *title;
    if (const std::string* abstract = payload["abstract"].stringIf()) chapterAbstract = *abstract;
    const Value& published = payload["publish_time"];
    chapterPublicationDate =
        published.isString() ? zk_dateByParsingISO8601Representation(published.string()) : std::nullopt;
    return true;
  }
  return false;
}

bool LXReaderChapterMerchantInformationRetrievingRequest::checkChapterMerchantInformationWithDictionary(
    const Value& sales, LXWorks& works) {
  // The cases run from the widest right to the narrowest: the whole work bought, then a book's
  // price, then the chapter's own entry. The return value tells whether a status was found; false
  // makes the operation fail. A purchase is recognised by its purchase_time being a string.
  const Value& whole = sales["works"];
  if (whole.isDictionary() && whole["purchase_time"].isString()) {
    chapterPurchaseStatus = LXReaderChapterPurchaseStatusReadable;
    return true;
  }
  if (!works.isComposite()) {
    // A book's chapters are sold only with the book: its price alone decides.
    if (!whole.isDictionary() || !whole["current_price"].isNumber()) return false;
    // A price of 0 means free to read, so no price or chapter details are filled in.
    if (whole["current_price"].asUInt64() == 0) {
      chapterPurchaseStatus = LXReaderChapterPurchaseStatusReadable;
      return true;
    }
    // The details are fetched before the price and status are set, so a chapter missing from the
    // manifest is not left marked for sale.
    if (!fillChapterMetaInfo(works)) return false;
    publicationPrice = LXDecimalNumber::cents(whole["current_price"].asUInt64());
    chapterPurchaseStatus = LXReaderChapterPurchaseStatusForSale;
    return true;
  }
  // A composite work sells chapters one by one, so this chapter's entry is looked up in the sales
  // reply by id; the first match wins.
  const Value* entry = nullptr;
  if (const Value::Array* packages = sales["packages"].arrayIf())
    for (const Value& package : *packages)
      if (package["id"].asUInt64() == chapter_->chapterID()) {
        entry = &package;
        break;
      }
  if (!entry) return false;
  if ((*entry)["purchase_time"].isString()) {
    chapterPurchaseStatus = LXReaderChapterPurchaseStatusReadable;
    return true;
  }
  const uint64_t cents = (*entry)["current_price"].asUInt64();
  if (cents == 0) {
    chapterPurchaseStatus = LXReaderChapterPurchaseStatusReadable;
    return true;
  }
  if (!fillChapterMetaInfo(works)) return false;
  // The price of the whole is optional here. With a chapter at 300 cents and the whole at 1900,
  // both are filled; without a price for the whole, only the chapter price is.
  if (whole.isDictionary() && whole["current_price"].isNumber())
    publicationPrice = LXDecimalNumber::cents(whole["current_price"].asUInt64());
  chapterPrice = LXDecimalNumber::cents(cents);
  chapterPurchaseStatus = LXReaderChapterPurchaseStatusForSale;
  return true;
}

namespace {

class MerchantInformationOperation : public LXReaderBuiltinRequestOperation {
 public:
  using LXReaderBuiltinRequestOperation::LXReaderBuiltinRequestOperation;

  void start() override { startWithCall(&LXAPISession::getWorksPurchaseInfomationWithID); }

  void didReceiveReply(const Ref<LXWorks>& works, const Value& reply) override {
    auto self = selfAs<MerchantInformationOperation>();
    // Reading the manifest and matching the chapter happen on a background queue. The local
    // `request` keeps the request alive while its fields are written.
    DispatchQueue::global(DispatchQueuePriority::Background)->async([self, works, reply] {
      if (!self->stillWanted(works)) return;
      auto request = requestOf<LXReaderChapterMerchantInformationRetrievingRequest>(*self);
      // The fields are written here, before the hop that publishes them.
      const bool known = request && request->checkChapterMerchantInformationWithDictionary(reply, *works);
      LXReaderRunOnMainAndWait(
          [&] { self->setState(known ? LXReaderRequestStateCompleted : LXReaderRequestStateFailed); });
    });
  }

  void didFailForWorks(const Ref<LXWorks>& works) override {
    // Unlike the default, a failure that belongs to a works no longer open is ignored.
    if (stillWanted(works)) setState(LXReaderRequestStateFailed);
  }
};

}  // namespace

Ref<LXReaderRequestOperation> LXReaderChapterMerchantInformationRetrievingRequest::makeOperation() {
  return std::make_shared<MerchantInformationOperation>(selfAs<LXReaderRequest>());
}

void LXReaderChapterMerchantInformationRetrievingRequest::invokeRequestObserver(LXReaderRequestObserver& observer,
                                                                               LXReaderRequestState state) {
  using Observer = LXReaderChapterMerchantInformationRetrievingRequestObserver;
  // The observer gets only the request and reads the status, prices and chapter details from its
  // fields.
  invokeTyped<Observer>(
      observer, state, *this, [](Observer& o, auto& r) { o.readerRequestDidRetrieveChapterMerchantInformation(r); },
      [](Observer& o, auto& r) { o.readerRequestDidFailToRetrieveChapterMerchantInformation(r); });
  LXReaderRequest::invokeRequestObserver(observer, state);
}
