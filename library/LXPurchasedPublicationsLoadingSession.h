#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/LXAPITask.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

class LXPurchasedPublicationsLoadingSession;

// The listing of the works the user owns that are not on the shelf, or not
// usefully: U+FFFC, "$LXMyPublicationsExcludingLocalPublicationsSearchPattern$",
// U+FFFC, which nobody can type.
inline constexpr const char* LXMyPublicationsExcludingLocalPublicationsSearchPattern =
    "\xEF\xBF\xBC$LXMyPublicationsExcludingLocalPublicationsSearchPattern$\xEF\xBF\xBC";

// Every method is optional; the page handed over is the page just received.
class LXPurchasedPublicationsLoadingSessionDelegate {
 public:
  virtual ~LXPurchasedPublicationsLoadingSessionDelegate() = default;
  virtual void purchasedPublicationsLoadingSessionDidLoadMorePublications(LXPurchasedPublicationsLoadingSession*,
                                                                          const Value::Array& /*page*/) {}
  virtual void purchasedPublicationsLoadingSessionDidFinishLoadingPublications(LXPurchasedPublicationsLoadingSession*,
                                                                               const Value::Array& /*page*/) {}
  virtual void purchasedPublicationsLoadingSessionDidFailToLoadPublications(LXPurchasedPublicationsLoadingSession*,
                                                                            const Ref<NSError>& /*error*/) {}
};

// The two library calls of the API session, replaceable so that a test can
// answer them from memory. Callbacks arrive on main.
struct LXPurchasedLibraryRequests {
  using Success = LXAPITask::Success;
  using Failure = LXAPITask::Failure;
  std::function<void(uint64_t start, const std::vector<uint64_t>& excludedWorksIDs, Success, Failure)> getMyWorks;
  std::function<void(const std::string& word, uint64_t start, Success, Failure)> searchMyWorks;

  // The shared app context's API session, taken at each call.
  static LXPurchasedLibraryRequests appContext();
};

// Loads the owned works of one listing page by page from the server and keeps
// every work loaded so far. Main thread only.
class LXPurchasedPublicationsLoadingSession : public std::enable_shared_from_this<LXPurchasedPublicationsLoadingSession> {
 public:
  static constexpr uint64_t kUnknownCount = UINT64_MAX;
  // No listing goes beyond this, whatever the server counts.
  static constexpr uint64_t kMaximumNumberOfPublications = 100000;
  static constexpr const char* kErrorDomain = "LXPurchasedPublicationsLoadingSessionErrorDomain";
  static constexpr int64_t kErrorNotAList = 1;
  // An element of the page is not a works object.
  static constexpr int64_t kErrorUnreadableWorks = 2;

  // No pattern (or an empty one): every owned work; the excluding constant:
  // the owned works off the shelf; anything else: a search word. The shelf of
  // the excluding listing is read here, once, so that offsets stay put while
  // the shelf changes.
  static Ref<LXPurchasedPublicationsLoadingSession> initWithDelegate(
      const Weak<LXPurchasedPublicationsLoadingSessionDelegate>& delegate,
      const std::optional<std::string>& searchPattern = std::nullopt,
      LXPurchasedLibraryRequests requests = LXPurchasedLibraryRequests::appContext());

  LXPurchasedPublicationsLoadingSession(const LXPurchasedPublicationsLoadingSession&) = delete;
  LXPurchasedPublicationsLoadingSession& operator=(const LXPurchasedPublicationsLoadingSession&) = delete;

  // Asks for the next page; ignored while a page is on its way and once finished.
  void loadMore();

  const std::optional<std::string>& searchPattern() const { return searchPattern_; }
  bool isExcludingLocalPublications() const { return excluding_; }
  // The excluded works ids of the excluding listing.
  const std::vector<uint64_t>& excludedWorksIDs() const { return excludedWorksIDs_; }
  uint64_t numberOfExpectedPublications() const { return numberOfExpectedPublications_; }
  const Value::Array& publications() const { return publications_; }
  uint64_t numberOfLoadedPublications() const { return publications_.size(); }
  bool isReady() const { return numberOfExpectedPublications_ != kUnknownCount; }
  bool isFinished() const;
  bool isLoading() const { return loading_; }

  // The total an "X-Count" header gives: a missing or non-numeric header reads 0,
  // "-1" reads unknown.
  static uint64_t countFromHeader(const std::string& header, bool present);

 private:
  LXPurchasedPublicationsLoadingSession() = default;
  void didReceive(const Ref<NSHTTPURLResponse>& response, const Value& reply);
  void didFail(const Ref<NSError>& error);

  Weak<LXPurchasedPublicationsLoadingSessionDelegate> delegate_;
  LXPurchasedLibraryRequests requests_;
  std::optional<std::string> searchPattern_;
  bool excluding_ = false;
  std::vector<uint64_t> excludedWorksIDs_;

  uint64_t numberOfExpectedPublications_ = kUnknownCount;
  Value::Array publications_;
  bool loading_ = false;
  // The server answered an empty page before its own total: nothing more comes.
  bool exhausted_ = false;
};
