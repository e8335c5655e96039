// The photo library and capture device permission stand-ins share one store:
// the answers a test set, guarded because a caller may ask from any thread.
#include <map>
#include <mutex>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/AVCaptureDevice.h"
#include "platform/uikit/PHPhotoLibrary.h"

namespace {

// Both halves sit behind one mutex. `photos` and `capture` hold the current answers, while
// `photoAnswer` and `captureGrants` hold what a request will decide while the answer is still
// open. The initial values are repeated in the two reset() methods, so change them together.
struct Store {
  std::mutex mutex;
  PHAuthorizationStatus photos = PHAuthorizationStatusNotDetermined;
  PHAuthorizationStatus photoAnswer = PHAuthorizationStatusAuthorized;
  int photoRequests = 0;
  std::map<std::string, AVAuthorizationStatus> capture;
  bool captureGrants = true;
  int captureRequests = 0;
};

// Built on first use, which C++ makes safe when several threads arrive at once.
Store& store() {
  static Store s;
  return s;
}

}  // namespace

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
  std::lock_guard lock(store().mutex);
  return store().photos;
}

// Settles the status under the lock, then reports it asynchronously on the global queue. The
// handler is queued after the lock is released and gets the status copied at that moment, so a
// later change does not alter what it is told.
void PHPhotoLibrary::requestAuthorization(std::function<void(PHAuthorizationStatus)> handler) {
  PHAuthorizationStatus status;
  {
    std::lock_guard lock(store().mutex);
    Store& s = store();
    // Only an undecided status takes the prepared answer and counts as a request. With the
    // defaults, two calls in a row report authorized twice but leave the count at 1.
    if (s.photos == PHAuthorizationStatusNotDetermined) {
      ++s.photoRequests;
      s.photos = s.photoAnswer;
    }
    status = s.photos;
  }
  if (handler) DispatchQueue::global()->async([handler = std::move(handler), status] { handler(status); });
}

int PHPhotoLibrary::requestCount() {
  std::lock_guard lock(store().mutex);
  return store().photoRequests;
}

// Does not touch the request count. Setting the status back to not determined lets the next
// request decide again.
void PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatus status) {
  std::lock_guard lock(store().mutex);
  store().photos = status;
}

void PHPhotoLibrary::setUserAnswer(PHAuthorizationStatus answer) {
  std::lock_guard lock(store().mutex);
  store().photoAnswer = answer;
}

void PHPhotoLibrary::reset() {
  std::lock_guard lock(store().mutex);
  store().photos = PHAuthorizationStatusNotDetermined;
  store().photoAnswer = PHAuthorizationStatusAuthorized;
  store().photoRequests = 0;
}

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const std::string& mediaType) {
  std::lock_guard lock(store().mutex);
  auto it = store().capture.find(mediaType);
  // A media type with no entry reads as not determined, and looking it up this way adds none.
  return it == store().capture.end() ? AVAuthorizationStatusNotDetermined : it->second;
}

void AVCaptureDevice::requestAccessForMediaType(const std::string& mediaType, std::function<void(bool)> handler) {
  bool granted;
  {
    std::lock_guard lock(store().mutex);
    Store& s = store();
    // A type seen for the first time gets a zero-valued entry here, which the next test must
    // recognise as not determined. The reference writes the decision straight into the map.
    AVAuthorizationStatus& status = s.capture[mediaType];
    if (status == AVAuthorizationStatusNotDetermined) {
      ++s.captureRequests;
      status = s.captureGrants ? AVAuthorizationStatusAuthorized : AVAuthorizationStatusDenied;
    }
    // Every status other than authorized reaches the handler as false.
    granted = status == AVAuthorizationStatusAuthorized;
  }
  if (handler) DispatchQueue::global()->async([handler = std::move(handler), granted] { handler(granted); });
}

int AVCaptureDevice::requestCount() {
  std::lock_guard lock(store().mutex);
  return store().captureRequests;
}

void AVCaptureDevice::setAuthorizationStatus(const std::string& mediaType, AVAuthorizationStatus status) {
  std::lock_guard lock(store().mutex);
  store().capture[mediaType] = status;
}

void AVCaptureDevice::setUserGrants(bool grants) {
  std::lock_guard lock(store().mutex);
  store().captureGrants = grants;
}

// Forgets the decisions for all media types at once; the photo half of the store keeps its values.
void AVCaptureDevice::reset() {
  std::lock_guard lock(store().mutex);
  store().capture.clear();
  store().captureGrants = true;
  store().captureRequests = 0;
}
