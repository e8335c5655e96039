/*
 * Tests the image picker from presentation to dismissal, and the permission requests for photos
 * and the camera. The picker tests show a controller in a window, then advance a manual clock and
 * pump the main queue so that transitions finish before anything is checked. The permission test
 * sets the stored status and the user's answer beforehand, then waits for the reply through a
 * promise. Source availability and permissions are static state shared by the whole process, so
 * the tests put them back when they are done.
 */
#include "platform/uikit/UIImagePickerController.h"

#include <future>

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/AVCaptureDevice.h"
#include "platform/uikit/PHPhotoLibrary.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

// Draws at scale 1, so the size in points is also the size in pixels.
Ref<UIImage> picture(double width, double height) {
  UIGraphicsBeginImageContextWithOptions({width, height}, true, 1);
  UIGraphicsGetCurrentContext()->setFillColor({0.2, 0.4, 0.8, 1});
  UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, width, height));
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

class Receiver : public UIImagePickerControllerDelegate {
 public:
  // Keeps a copy of the info for the checks and dismisses the picker itself, because with a
  // delegate set that is the delegate's task.
  void didFinishPickingMediaWithInfo(UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override {
    received = info;
    picker.dismissViewControllerAnimated(true);
  }
  UIImagePickerControllerInfo received;
};

TEST(UIImagePickerControllerTest, APickedImageReachesTheDelegateWithItsCrop) {
  // Declared before any controller, so the animated transitions run on the manual clock from the
  // start.
  ScopedManualClock clock;
  auto root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  auto receiver = std::make_shared<Receiver>();
  Ref<UIImagePickerController> picker = UIImagePickerController::create();
  picker->setDelegate(receiver);
  picker->setSourceType(UIImagePickerControllerSourceTypeCamera);
  picker->setAllowsEditing(true);
  root->presentViewController(picker, true);
  // The presentation is animated: advancing the clock takes it past its end, and pumping runs the
  // work this queued. The same pair follows the pick, to complete the dismissal.
  clock.clock().advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(picker->topViewController()->title(), "Camera");
  picker->pickImage(picture(40, 30));
  clock.clock().advance(1);
  pumpMainUntilIdle();
  // Editing is allowed, so the info holds both the original and the edited image; each is looked
  // up below.
  ASSERT_EQ(receiver->received.size(), 2u);
  EXPECT_EQ(receiver->received[UIImagePickerControllerOriginalImage]->size(), (CGSize{40, 30}));
  // The crop is a square with the picture's shorter side, so 40 by 30 becomes 30 by 30.
  EXPECT_EQ(receiver->received[UIImagePickerControllerEditedImage]->size(), (CGSize{30, 30}));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST(UIImagePickerControllerTest, AMissingSourceIsRefusedAndCancelDismisses) {
  ScopedManualClock clock;
  UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera, false);
  EXPECT_FALSE(UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera));
  Ref<UIImagePickerController> picker = UIImagePickerController::create();
  picker->setSourceType(UIImagePickerControllerSourceTypeCamera);
  // Setting an unavailable source leaves the picker on the photo library.
  EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceTypePhotoLibrary);
  // Availability belongs to the class and not to this picker, so it must be restored for the tests
  // that run later.
  UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera, true);

  auto root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  // Without animation the clock needn't move; pumping the queue is enough.
  root->presentViewController(picker, false);
  pumpMainUntilIdle();
  ASSERT_EQ(root->presentedViewController(), picker);
  // Without a delegate, Cancel dismisses the picker itself.
  picker->topViewController()->navigationItem()->rightBarButtonItem()->sendAction();
  clock.clock().advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST(MediaAuthorizationTest, TheUserIsAskedOnlyWhileUndetermined) {
  struct Row {
    const char* sentence;
    PHAuthorizationStatus status;
    // What the simulated user would say. In the rows that must not ask, it differs from the
    // expected result, so a needless question would show up in the status as well as in the count.
    PHAuthorizationStatus answer;
    PHAuthorizationStatus result;
    int asked;
  };
  const std::vector<Row> rows = {
      {"undetermined asks the user, who allows", PHAuthorizationStatusNotDetermined, PHAuthorizationStatusAuthorized,
       PHAuthorizationStatusAuthorized, 1},
      {"undetermined asks the user, who refuses", PHAuthorizationStatusNotDetermined, PHAuthorizationStatusDenied,
       PHAuthorizationStatusDenied, 1},
      {"denied is answered without asking", PHAuthorizationStatusDenied, PHAuthorizationStatusAuthorized,
       PHAuthorizationStatusDenied, 0},
      {"restricted is answered without asking", PHAuthorizationStatusRestricted, PHAuthorizationStatusAuthorized,
       PHAuthorizationStatusRestricted, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sentence);
    // Sets the request count back to zero, so that each row counts only its own question.
    PHPhotoLibrary::reset();
    PHPhotoLibrary::setAuthorizationStatus(row.status);
    PHPhotoLibrary::setUserAnswer(row.answer);
    std::promise<std::pair<PHAuthorizationStatus, bool>> answer;
    PHPhotoLibrary::requestAuthorization(
        [&](PHAuthorizationStatus s) { answer.set_value({s, isMainThread()}); });
    // Blocks the main thread until the answer arrives. An answer posted to the main queue would
    // therefore never come, and the test would hang here.
    auto [got, onMain] = answer.get_future().get();
    EXPECT_FALSE(onMain) << "the answer comes on a background queue";
    EXPECT_EQ(got, row.result);
    // The user's answer is stored, so later calls see it without asking again.
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), row.result);
    EXPECT_EQ(PHPhotoLibrary::requestCount(), row.asked);
  }
  PHPhotoLibrary::reset();

  AVCaptureDevice::reset();
  AVCaptureDevice::setUserGrants(false);
  std::promise<bool> granted;
  AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [&](bool g) { granted.set_value(g); });
  EXPECT_EQ(granted.get_future().get(), false);
  EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusDenied);
  // Permission is kept per media type: refusing video leaves audio undetermined.
  EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusNotDetermined);
  // Video is already denied, so this second request doesn't ask and the count stays at 1. It also
  // shows that a request may come without a callback.
  AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, nullptr);
  EXPECT_EQ(AVCaptureDevice::requestCount(), 1);
  AVCaptureDevice::reset();
}

}  // namespace
