/*
 * Fetches one listing in pages and appends each accepted page to publications_, whose size is the
 * start of the next request. initWithDelegate settles which request serves the listing, loadMore
 * sends it, and didReceive or didFail ends it and tells the delegate. The total read from the
 * first accepted reply makes the session ready and later decides when it is finished. One request
 * at most is on its way, guarded by loading_.
 */
#include "library/LXPurchasedPublicationsLoadingSession.h"

#include <charconv>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXReplyRows.h"
#include "data/LXLocalShelfManager.h"
#include "platform/net/NSURLResponse.h"

namespace {

// What a works must hold to be opened and downloaded; a title it lacks is left out.
constexpr LXReplyField kLibraryWorksFields[] = {{"id", LXReplyFieldKind::Integer}};

}  // namespace

LXPurchasedLibraryRequests LXPurchasedLibraryRequests::appContext() {
  LXPurchasedLibraryRequests requests;
  requests.getMyWorks = [](uint64_t start, const std::vector<uint64_t>& excluded, Success success, Failure failure) {
    Teleport::getMyWorksWithStart(LXAppContext::sharedContext()->apiSession(), start, excluded, std::move(success),
                                  std::move(failure));
  };
  requests.searchMyWorks = [](const std::string& word, uint64_t start, Success success, Failure failure) {
    Teleport::searchMyWorksWithWord(LXAppContext::sharedContext()->apiSession(), word, start, std::move(success),
                                    std::move(failure));
  };
  return requests;
}

Ref<LXPurchasedPublicationsLoadingSession> LXPurchasedPublicationsLoadingSession::initWithDelegate(
    const Weak<LXPurchasedPublicationsLoadingSessionDelegate>& delegate, const std::optional<std::string>& searchPattern,
    LXPurchasedLibraryRequests requests) {
  // The constructor is private, so std::make_shared cannot reach it.
  Ref<LXPurchasedPublicationsLoadingSession> session(new LXPurchasedPublicationsLoadingSession());
  session->delegate_ = delegate;
  session->requests_ = std::move(requests);
  if (searchPattern && !searchPattern->empty()) session->searchPattern_ = searchPattern;
  // An absent pattern compares unequal to the constant, so the plain listing never excludes
  // anything.
  session->excluding_ = session->searchPattern_ == LXMyPublicationsExcludingLocalPublicationsSearchPattern;
  // Items in a state from LXLocalShelfItemStatePaused upwards are not excluded, so their works
  // stay in the listing. Without a shelf nothing is excluded.
  if (session->excluding_) {
    if (auto shelf = LXAppContext::sharedContext()->shelfManager())
      for (const auto& item : shelf->items())
        if (item->state() < LXLocalShelfItemStatePaused) session->excludedWorksIDs_.push_back(item->publicationID());
  }
  return session;
}

bool LXPurchasedPublicationsLoadingSession::isFinished() const {
  // Before the first total there is nothing to compare with, so a new session is never finished.
  if (!isReady()) return false;
  // With a total of 45 and pages of 20, the sizes 20 and 40 go on and 45 ends the listing. A total
  // of 0 ends it at once.
  return exhausted_ || publications_.size() >= numberOfExpectedPublications_ ||
         publications_.size() >= kMaximumNumberOfPublications;
}

// Blanks around the number are dropped and the rest must be digits to the end, with an optional
// minus: " 42 " gives 42, "12a" and "+5" give 0.
uint64_t LXPurchasedPublicationsLoadingSession::countFromHeader(const std::string& header, bool present) {
  if (!present) return 0;
  size_t first = header.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  size_t last = header.find_last_not_of(" \t");
  const char* begin = header.data() + first;
  const char* end = header.data() + last + 1;
  int64_t value = 0;
  auto [at, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || at != end) {
    // Beyond the signed range the server still means a count.
    uint64_t large = 0;
    // Text that is no number fails here again and gives 0, as does a number too large for 64 bits.
    auto [atLarge, errorLarge] = std::from_chars(begin, end, large);
    return errorLarge == std::errc() && atLarge == end ? large : 0;
  }
  // Stored unsigned: -1 is the unknown count again, and so the next header decides.
  return static_cast<uint64_t>(value);
}

void LXPurchasedPublicationsLoadingSession::loadMore() {
  // A second request for the same start would bring the page twice.
  if (loading_ || isFinished()) return;
  // Set before the request is made: a request answered within the call clears it in didReceive,
  // and setting it afterwards would block every later page.
  loading_ = true;
  // A request on its way does not keep a dropped session alive; its reply then does nothing.
  Weak<LXPurchasedPublicationsLoadingSession> weak = weak_from_this();
  LXAPITask::Success success = [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response,
                                      const Value& reply) {
    if (auto self = weak.lock()) self->didReceive(response, reply);
  };
  LXAPITask::Failure failure = [weak](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>&,
                                      const Value&) {
    if (auto self = weak.lock()) self->didFail(error);
  };
  uint64_t start = publications_.size();
  // The excluding listing has a pattern too, but it goes out as a list of ids and its constant is
  // never sent as a search word. For the plain listing that list is empty.
  if (!searchPattern_ || excluding_)
    requests_.getMyWorks(start, excludedWorksIDs_, std::move(success), std::move(failure));
  else
    requests_.searchMyWorks(*searchPattern_, start, std::move(success), std::move(failure));
}

void LXPurchasedPublicationsLoadingSession::didReceive(const Ref<NSHTTPURLResponse>& response, const Value& reply) {
  // Both checks come before any row or total is stored, so a refused page leaves the listing as it
  // was and the next loadMore asks for the same start.
  const Value::Array* page = reply.arrayIf();
  if (!page) {
    didFail(NSError::withDescription(kErrorDomain, kErrorNotAList, "The library reply is not a list of works."));
    return;
  }
  // The next page starts after the works kept, so a page with a hole would
  // bring a works twice; one with no readable works is no empty library.
  if (!lx_checkReplyRows(reply, kLibraryWorksFields, "Library works").whole()) {
    didFail(NSError::withDescription(kErrorDomain, kErrorUnreadableWorks, "The library reply holds unreadable works."));
    return;
  }
  // Cleared before the delegate is told, so that it may call loadMore from its callback.
  loading_ = false;
  // The total is fixed by the first reply that gives one; after "-1" the next reply is read again.
  // A reply without the header counts as 0 and so ends the listing with this page.
  if (!isReady()) {
    bool present = false;
    std::string header;
    if (response) {
      auto found = response->allHeaderFields().find("X-Count");
      present = found != response->allHeaderFields().end();
      if (present) header = found->second;
    }
    numberOfExpectedPublications_ = countFromHeader(header, present);
  }
  // The inner minimum keeps the unsigned subtraction from wrapping. With 99990 works held there is
  // room for 10, so a page of 20 is cut to 10.
  size_t room = kMaximumNumberOfPublications - std::min<uint64_t>(publications_.size(), kMaximumNumberOfPublications);
  size_t taken = std::min(page->size(), room);
  publications_.insert(publications_.end(), page->begin(), page->begin() + static_cast<ptrdiff_t>(taken));
  // A server that counts more than it lists would otherwise be asked forever.
  if (page->empty() && isReady()) exhausted_ = true;
  // The delegate gets just the rows that were kept, so its pages add up to publications_.
  Value::Array received(page->begin(), page->begin() + static_cast<ptrdiff_t>(taken));
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (isFinished())
    delegate->purchasedPublicationsLoadingSessionDidFinishLoadingPublications(this, received);
  else
    delegate->purchasedPublicationsLoadingSessionDidLoadMorePublications(this, received);
}

// Rows and total stay, so a later loadMore repeats the failed page.
void LXPurchasedPublicationsLoadingSession::didFail(const Ref<NSError>& error) {
  loading_ = false;
  if (auto delegate = delegate_.lock()) delegate->purchasedPublicationsLoadingSessionDidFailToLoadPublications(this, error);
}
