// What the control center shows about buying the open publication: nothing,
// a "Purchased" label or the purchase button.
#include "foundation/HVKLogger.h"
#include "reader/core/requests/LXReaderRequestCoordinator.h"
#include "reader/screen/LXReaderViewController.h"

namespace {

enum ControlCenterPurchaseStatus : uint64_t { kShowsNothing = 0, kShowsPurchased = 1, kShowsPurchaseButton = 2 };

}  // namespace

void LXReaderViewController::updateControlCenterPurchaseStatus() {
  const Ref<LXReaderQorPublication> publication = context_->publication();
  const std::optional<uint64_t> status = publication->purchasableStatus();
  // A publication that does not say keeps what is shown.
  if (!status) return;
  switch (*status) {
    case 0:
      readerControlCenter_->setPurchaseStatus(publication->isPurchasedPublication() ? kShowsPurchased
                                                                                    : kShowsPurchaseButton);
      return;
    case 1: readerControlCenter_->setPurchaseStatus(kShowsPurchaseButton); return;
    case LXReaderQorNotFound: {
      // Bought elsewhere perhaps: the server tells, but not while a download
      // of it runs (or the app does not say whether one does).
      Ref<LXReaderViewControllerDelegate> delegate = this->delegate();
      std::optional<Ref<NSProgress>> pending =
          delegate ? delegate->pendingDownloadingProgressInReaderViewController(*this) : std::nullopt;
      if (!pending || *pending) return;
      context_->requestCoordinator()->addRequestObserver<LXReaderPublicationPurchaseStatusRefreshingRequest>(
          selfAs<LXReaderViewController>());
      readerControlCenter_->setPurchaseStatus(kShowsNothing);
      return;
    }
    default:
      // The status comes with the publication's data: an odd one keeps what is shown.
      HVKLogger::sharedLogger()->logWithLevel(4, "Unrecognized purchasable status %llu.",
                                              static_cast<unsigned long long>(*status));
      return;
  }
}

void LXReaderViewController::readerRequestDidRefreshPublicationPurchaseStatus(
    LXReaderPublicationPurchaseStatusRefreshingRequest& request, uint64_t purchaseStatus) {
  if (context_ && context_->publication()->isCompositePublication() && !request.isBundledPurchaseAvailable()) {
    readerControlCenter_->setPurchaseStatus(kShowsNothing);
    return;
  }
  switch (purchaseStatus) {
    case 1: readerControlCenter_->setPurchaseStatus(kShowsPurchaseButton); return;
    case 2:
      readerControlCenter_->setPurchaseStatus(kShowsPurchased);
      presentUpdatesAlertController(true, true);
      return;
    default:
      // The server's answer: an unexpected one changes nothing on screen.
      HVKLogger::sharedLogger()->logWithLevel(4, "Unexpected refreshed purchase status %llu.",
                                              static_cast<unsigned long long>(purchaseStatus));
      return;
  }
}
