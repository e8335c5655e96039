/*
 * Decides whether a download needs the cellular question, builds its localized texts and passes
 * one answer to the handler. Destruction counts as a refusal, so the handler hears back even when
 * no screen shows the question.
 */
#include "data/LXDownloadCellularQuestion.h"

#include "net/kit/ZKNetworkReachability.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSByteCountFormatter.h"

namespace {

std::string localized(std::string_view key) { return NSBundle::mainBundle()->localizedStringForKey(key); }

}  // namespace

bool LXDownloadCellularQuestion::isNeededForSize(uint64_t size, uint64_t reachabilityStatus) {
  return reachabilityStatus == ZKNetworkReachabilityStatusReachableViaWWAN && size >= kMinimumSize;
}

LXDownloadCellularQuestion::LXDownloadCellularQuestion(uint64_t size, std::function<void(bool)> handler)
    : size_(size),
      title_(localized("download.cellular-alert.title")),
      message_(localized("download.cellular-alert.message.size-%@")),
      cancelButtonTitle_(localized("download.cellular-alert.cancel-button.title")),
      confirmButtonTitle_(localized("download.cellular-alert.confirm-button.title")),
      handler_(std::move(handler)) {
  // Sizes beyond what a signed count holds are shown as its largest.
  const int64_t shown = size > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size);
  // A translation without the placeholder is shown unchanged.
  if (size_t at = message_.find("%@"); at != std::string::npos)
    message_.replace(at, 2, NSByteCountFormatter::stringFromByteCount(shown));
}

LXDownloadCellularQuestion::~LXDownloadCellularQuestion() { answer(false); }

void LXDownloadCellularQuestion::answer(bool download) {
  // The exchange tests and marks in one step, so of two threads answering at once only one goes
  // on.
  if (answered_.exchange(true)) return;
  // Moved to a local, so what the handler captured is released when this call ends.
  std::function<void(bool)> handler = std::move(handler_);
  if (handler) handler(download);
}
