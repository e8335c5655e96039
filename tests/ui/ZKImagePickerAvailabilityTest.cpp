/*
 * Checks whether an image picker source can be used, which depends on the device having it and on
 * the user's permission. Type 0 is the photo library, 1 the camera and 2 the saved photos. If the
 * matter is already decided, the answer comes before the call returns; otherwise the user is asked
 * and the answer follows on the main thread. Device and permission state is global, so it is reset
 * around each test and again for each table row.
 */
#include "ui/controllers/ZKImagePickerAvailability.h"

#include <optional>

#include <gtest/gtest.h>

#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/AVCaptureDevice.h"
#include "platform/uikit/PHPhotoLibrary.h"
#include "platform/uikit/UIImagePickerController.h"

namespace {

struct Answer {
  // Empty until the block has run, so a late answer can be told from a refusal.
  std::optional<bool> available;
  bool onMain = false;
};

class ZKImagePickerAvailabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    // Work still queued on the main thread runs before the state is reset, so it does not carry
    // over into the next test.
    pumpMainUntilIdle();
    reset();
  }
  static void reset() {
    PHPhotoLibrary::reset();
    AVCaptureDevice::reset();
    for (auto type : {UIImagePickerControllerSourceTypePhotoLibrary, UIImagePickerControllerSourceTypeCamera,
                      UIImagePickerControllerSourceTypeSavedPhotosAlbum}) {
      UIImagePickerController::setSourceTypeAvailable(type, true);
    }
  }
  // Asks and says whether the answer came before the call returned.
  bool ask(int64_t type, Answer& answer) {
    // The block holds the caller's Answer by reference, so that object has to live until the reply
    // has come.
    zk_checkAvailabilityForSourceType(type, [&](bool available) {
      answer.available = available;
      answer.onMain = isMainThread();
    });
    return answer.available.has_value();
  }
};

TEST_F(ZKImagePickerAvailabilityTest, DecidedAnswersComeAtOnceWithoutAsking) {
  struct Row {
    const char* what;
    int64_t type;
    std::function<void()> setUp;
    bool available;
  };
  // The rows for a missing source and for unknown types leave the permission undecided. That they
  // are still answered at once shows that the device is checked before any permission.
  const Row rows[] = {
      {"a device without a camera", 1,
       [] { UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceTypeCamera, false); }, false},
      {"camera access denied", 1,
       [] { AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusDenied); }, false},
      {"camera access restricted", 1,
       [] { AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusRestricted); }, false},
      {"camera access allowed", 1,
       [] { AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized); }, true},
      {"photo library denied", 0, [] { PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatusDenied); }, false},
      {"saved photos allowed", 2, [] { PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatusAuthorized); }, true},
      {"saved photos missing on the device", 2,
       [] { UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceTypeSavedPhotosAlbum, false); },
       false},
      {"a type that is no source", 7, [] {}, false},
      {"a negative type", -1, [] {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Returns both permissions to undecided and all sources to present. Without it, a denial set
    // by one row would decide the rows after it.
    reset();
    row.setUp();
    Answer answer;
    EXPECT_TRUE(ask(row.type, answer));
    EXPECT_EQ(answer.available, row.available);
    // The two counters are added because either service might have been asked; the sum has to be
    // 0.
    EXPECT_EQ(AVCaptureDevice::requestCount() + PHPhotoLibrary::requestCount(), 0);
  }
}

TEST_F(ZKImagePickerAvailabilityTest, UndecidedAccessAsksAndAnswersOnMain) {
  struct Row {
    const char* what;
    int64_t type;
    bool userAllows;
  };
  const Row rows[] = {
      {"the camera, allowed", 1, true},
      {"the camera, refused", 1, false},
      {"the library, allowed", 0, true},
      {"saved photos, refused", 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reset();
    // The user's reply is settled before the question is put, as the request takes it from here.
    // Both services get the same reply, so a row need not say which one it uses.
    AVCaptureDevice::setUserGrants(row.userAllows);
    PHPhotoLibrary::setUserAnswer(row.userAllows ? PHAuthorizationStatusAuthorized : PHAuthorizationStatusDenied);
    Answer answer;
    EXPECT_FALSE(ask(row.type, answer)) << "the user is asked first";
    // Stops the test if no answer arrives, since the next line reads the optional's value.
    ASSERT_TRUE(pumpMainUntil([&] { return answer.available.has_value(); }));
    EXPECT_EQ(*answer.available, row.userAllows);
    EXPECT_TRUE(answer.onMain);
    // One request in all: the source's own service is asked once and the other is left alone.
    EXPECT_EQ(AVCaptureDevice::requestCount() + PHPhotoLibrary::requestCount(), 1);
  }
}

}  // namespace
