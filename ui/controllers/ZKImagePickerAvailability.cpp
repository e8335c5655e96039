/*
 * Answers whether a picker source can be used by asking three questions in turn: does the device
 * have it, has the user already decided, and if not, what does the user say now. The first two
 * answer directly on the calling thread. The last hands the completion to a system request, whose
 * reply goes through answerOnMain.
 */
#include "ui/controllers/ZKImagePickerAvailability.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/uikit/AVCaptureDevice.h"
#include "platform/uikit/PHPhotoLibrary.h"
#include "platform/uikit/UIImagePickerController.h"

namespace {

using Completion = std::function<void(bool)>;

// The system answers requests on a thread of its own; that thread waits
// until the main thread has run the completion.
void answerOnMain(const Completion& completion, bool available) {
  // A synchronous dispatch to the main queue from the main thread would deadlock, so there the
  // completion is called directly.
  if (isMainThread()) {
    completion(available);
  } else {
    DispatchQueue::main()->sync([&] { completion(available); });
  }
}

void _zk_checkCameraAvailability(Completion completion) {
  switch (AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo)) {
    case AVAuthorizationStatusRestricted:
    case AVAuthorizationStatusDenied:
      return completion(false);
    case AVAuthorizationStatusAuthorized:
      return completion(true);
    case AVAuthorizationStatusNotDetermined:
      break;
  }
  // Reached just for the undecided status; the other cases have returned with the completion
  // already called.
  AVCaptureDevice::requestAccessForMediaType(
      AVMediaTypeVideo, [completion = std::move(completion)](bool granted) { answerOnMain(completion, granted); });
}

// Systems before 8.0 would ask through the assets library; that road is not
// built, so every system asks the photo framework.
void _zk_checkPhotoLibraryAvailability(Completion completion, bool /*cameraRollOnly*/) {
  switch (PHPhotoLibrary::authorizationStatus()) {
    case PHAuthorizationStatusRestricted:
    case PHAuthorizationStatusDenied:
      return completion(false);
    case PHAuthorizationStatusAuthorized:
      return completion(true);
    case PHAuthorizationStatusNotDetermined:
      break;
  }
  PHPhotoLibrary::requestAuthorization([completion = std::move(completion)](PHAuthorizationStatus status) {
    answerOnMain(completion, status == PHAuthorizationStatusAuthorized);
  });
}

}  // namespace

void zk_checkAvailabilityForSourceType(int64_t sourceType, std::function<void(bool available)> completion) {
  // Calling an empty std::function throws, so a missing completion becomes one that does nothing.
  if (!completion) completion = [](bool) {};
  const auto type = UIImagePickerControllerSourceType(sourceType);
  // Comes before the permission checks, so the user is not asked about a source the device lacks.
  if (!UIImagePickerController::isSourceTypeAvailable(type)) return completion(false);
  switch (type) {
    case UIImagePickerControllerSourceTypePhotoLibrary:
    case UIImagePickerControllerSourceTypeSavedPhotosAlbum:
      return _zk_checkPhotoLibraryAvailability(std::move(completion),
                                               type == UIImagePickerControllerSourceTypeSavedPhotosAlbum);
    case UIImagePickerControllerSourceTypeCamera:
      return _zk_checkCameraAvailability(std::move(completion));
  }
  completion(false);
}
