/*
 * Follows an avatar change from the prompt through the picker to the upload, and checks what the
 * user sees when a step fails. presentPrompt() brings up the prompt, openLibraryPicker() goes on
 * to the picker, and pickAndWait() hands over an image and waits for a status message or a user
 * update. Permissions for photos and camera are shared state, granted in SetUp and reset in
 * TearDown. Messages are compared from a mark onwards, so markStatuses() has to run before the
 * step that may produce one. On a tablet the prompt is a popover, elsewhere a sheet.
 */
#include "account/avatar/LXEditAvatarController.h"

#include <zlib.h>

#include <cmath>

#include "account/avatar/LXEditAvatarPromptView.h"
#include "platform/uikit/AVCaptureDevice.h"
#include "platform/uikit/PHPhotoLibrary.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITouchDriver.h"
#include "tests/account/ProfileFixture.h"

namespace {

// Width and height are in points, so the bitmap has scale times as many pixels a side. The image
// has to be taken before the context is ended, and every begin needs its end.
Ref<UIImage> solidImage(double width, double height, double scale = 1) {
  UIGraphicsBeginImageContextWithOptions({width, height}, true, scale);
  UIColor::redColor()->setFill();
  UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, width, height));
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// A real PNG whose header claims another size, its checksum made good.
Data pngClaimingSize(uint32_t width, uint32_t height) {
  Data png = UIImagePNGRepresentation(solidImage(2, 2));
  std::vector<uint8_t> bytes(png.bytes(), png.bytes() + png.size());
  // PNG stores its numbers with the high byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0.
  const uint8_t sides[8] = {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                            uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height)};
  // Eight signature bytes, a four-byte length and the four-byte chunk type come first, so width
  // and height fill bytes 16 to 23.
  std::copy(sides, sides + 8, bytes.begin() + 16);
  // The header chunk's checksum covers its type and 13 data bytes, 17 in all from byte 12, and is
  // stored right after them at byte 29. With the old sum a decoder could refuse the file for its
  // checksum, and the claimed size would go untested.
  const uLong crc = crc32(0, bytes.data() + 12, 17);
  const uint8_t sum[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  std::copy(sum, sum + 4, bytes.begin() + 29);
  return Data(bytes.data(), bytes.size());
}

class LXEditAvatarControllerTest : public ProfileFixture {
 public:
  void SetUp() override {
    ProfileFixture::SetUp();
    PHPhotoLibrary::reset();
    AVCaptureDevice::reset();
    // With both sources granted, a tap in the prompt leads on without a permission question; a
    // test that wants a refusal sets it afterwards.
    PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatusAuthorized);
    AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusAuthorized);
  }
  void TearDown() override {
    ProfileFixture::TearDown();
    PHPhotoLibrary::reset();
    AVCaptureDevice::reset();
  }
  // The editor's prompt up over the root screen.
  Ref<LXEditAvatarController> presentPrompt() {
    auto editor = std::make_shared<LXEditAvatarController>();
    editor->presentFromViewController(root, root->view(), root->view(), true);
    advance(0.6);
    // The caller may drop this reference while the prompt is up, since the presented prompt keeps
    // the editor alive.
    return editor;
  }
  // The library chosen in the prompt, and the picker that came up.
  Ref<UIImagePickerController> openLibraryPicker() {
    auto editor = presentPrompt();
    Ref<_LXEditAvatarPromptPresentationController> prompt = editor->presentationController();
    EXPECT_TRUE(prompt);
    // ASSERT cannot be used in a function that returns a value, so a missing prompt is reported
    // above and passed on as null, which callers check.
    if (!prompt) return nullptr;
    prompt->editAvatarPromptView()->libraryButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(0.8);
    // The cast gives null if something other than a picker is up, such as an alert for a denied
    // source.
    return std::dynamic_pointer_cast<UIImagePickerController>(root->presentedViewController());
  }
  // Picks the image and waits for the upload's answer: a refusal's status, or the user's refresh.
  void pickAndWait(const Ref<UIImagePickerController>& picker, const Ref<UIImage>& image) {
    markStatuses();
    bool updated = false;
    // The observer is registered under the address of a local and writes to that local, so it must
    // be removed before this function returns.
    NSNotificationCenter::defaultCenter()->addObserver(
        &updated, [&](const Ref<NSNotification>&) { updated = true; }, LXUserUpdatedNotification);
    picker->pickImage(image);
    // The result of the wait is not checked here; after a timeout the caller's own expectations
    // fail.
    pumpMainUntil([&] { return !newStatus().empty() || updated; }, 20);
    NSNotificationCenter::defaultCenter()->removeObserver(&updated);
    waitForQuiet();
    advance(0.6);
  }
};

TEST_F(LXEditAvatarControllerTest, LargePicturesAreHeldToFiveThousandPixelsASide) {
  struct Case {
    CGSize size;
    double scale;
    std::optional<CGSize> sent;
  } cases[] = {
      {{6000, 4000}, 1, CGSize{5000, 5000 * 4000 / 6000.0}},
      {{5000, 5000}, 1, std::nullopt},
      {{3000, 2000}, 2, CGSize{2500, 2500 * 2000 / 3000.0}},
      {{1000, 1700}, 3, CGSize{1666 * 1000 / 1700.0, 1666}},
      {{1700, 1000}, 3, CGSize{1666, 1666 * 1000 / 1700.0}},
      {{400, 300}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<CGSize> fitted = LXEditAvatarController::fittedSizeForImageSize(c.size, c.scale);
    ASSERT_EQ(fitted.has_value(), c.sent.has_value()) << c.size.width << "x" << c.size.height;
    if (!fitted) continue;
    EXPECT_DOUBLE_EQ(fitted->width, c.sent->width);
    EXPECT_DOUBLE_EQ(fitted->height, c.sent->height);
  }
  // Plain figures, so that the formulas in the table are not checked merely against themselves:
  // 5000 * 4000 / 6000 is 3333.33, and 1666 * 1000 / 1700 is 980.
  EXPECT_NEAR(LXEditAvatarController::fittedSizeForImageSize({6000, 4000}, 1)->height, 3333.33, 0.01);
  EXPECT_NEAR(LXEditAvatarController::fittedSizeForImageSize({1000, 1700}, 3)->width, 980, 0.01);
}

TEST_F(LXEditAvatarControllerTest, ThePickedSquareIsUploadedAsAJPEGAndTheUserRefreshed) {
  signIn();
  auto picker = openLibraryPicker();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->allowsEditing());
  EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceTypePhotoLibrary);
  pickAndWait(picker, solidImage(60, 40));
  EXPECT_EQ(newStatus(), "");
  ASSERT_EQ(requestsTo("/account/update_avatar"), 1u);
  for (const auto& request : server->requests()) {
    if (request.path != "/account/update_avatar") continue;
    // rfind with start position 0 finds the text only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(request.header("Authorization").rfind("Bearer ", 0), 0u);
    EXPECT_NE(request.header("Content-Type").find("multipart/form-data"), std::string::npos);
  }
  const std::string avatar = LXAppContext::sharedContext()->user()->avatarURL();
  // The new address carries the user's ID, 1001, and is read from the shared user, so this also
  // proves that the user was refreshed after the upload.
  EXPECT_NE(avatar.find("/account/avatars/1001-"), std::string::npos) << avatar;
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(LXEditAvatarControllerTest, FailuresShowTheAvatarTableMessage) {
  signIn();
  struct Case {
    int status;
    std::string body;
    std::string key;
  } cases[] = {
      {400, R"({"code":1003})", "halvik-accounts-error.image_too_large"},
      {400, R"({"code":9003})", "halvik-accounts-error.image_too_large"},
      {400, R"({"code":1009})", "halvik-accounts-error.image_format_unknown"},
      {400, R"({"code":9030})", "halvik-accounts-error.screenname_too_long"},
      {400, R"({"code":111})", "halvik-accounts-error.rate_limit_exceeded"},
      {403, R"({"code":1003})", "edit-avatar-controller.failed-to-update-avatar"},
      {400, R"({"code":"1003"})", "edit-avatar-controller.failed-to-update-avatar"},
      {400, R"({"code":77})", "edit-avatar-controller.failed-to-update-avatar"},
  };
  for (const Case& c : cases) {
    server->scriptReply({"POST", "/account/update_avatar", c.status, c.body});
    auto picker = openLibraryPicker();
    ASSERT_TRUE(picker);
    pickAndWait(picker, solidImage(10, 10));
    EXPECT_EQ(newStatus(), lx_localizedString(c.key)) << c.status << " " << c.body;
    // Clears the message and lets time pass, so the next case starts with no HUD from this one.
    LXSimpleProgressHUD::dismiss();
    advance(3);
  }
}

TEST_F(LXEditAvatarControllerTest, NoNetworkGivesTheGenericMessage) {
  signIn();
  // The address is changed after signing in, so a session exists and the upload is the step that
  // fails to connect.
  useServer("http://127.0.0.1:1");
  auto picker = openLibraryPicker();
  ASSERT_TRUE(picker);
  markStatuses();
  picker->pickImage(solidImage(10, 10));
  ASSERT_TRUE(pumpMainUntil([&] { return !newStatus().empty(); }, 20));
  EXPECT_EQ(newStatus(), lx_localizedString("edit-avatar-controller.failed-to-update-avatar"));
}

TEST_F(LXEditAvatarControllerTest, AnUploadThatTricklesEndsAtTheAPIsDeadline) {
  signIn();
  LoopbackServer& trickling = useTricklingServer("/account/update_avatar");
  auto picker = openLibraryPicker();
  ASSERT_TRUE(picker);
  markStatuses();
  picker->pickImage(solidImage(10, 10));
  pumpMainUntil([&] { return !newStatus().empty(); }, 20);
  // One request shows that the upload did reach the server and was not tried again after the
  // deadline.
  EXPECT_EQ(trickling.requestCount(), 1u);
  EXPECT_EQ(newStatus(), lx_localizedString("edit-avatar-controller.failed-to-update-avatar"));
}

TEST_F(LXEditAvatarControllerTest, HostileFilesAreRefusedWithoutARequest) {
  signIn();
  const Data jpeg = UIImageJPEGRepresentation(solidImage(40, 40), 0.9);
  // A picture with detail, so that a cut falls in its scan data, which the
  // decoder would fill with grey.
  UIGraphicsBeginImageContextWithOptions({120, 120}, true, 1);
  for (int i = 0; i < 120; i += 3) {
    // Gives 40 stripes of differing colour and falling height. At i = 3 the parts are 111, 18 (273
    // less 255) and 39 out of 255.
    UIColor::colorWithRed((i * 37 % 255) / 255.0, (i * 91 % 255) / 255.0, (i * 13 % 255) / 255.0, 1)->setFill();
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(i, 0, 3, 120 - i));
  }
  const Data detailed = UIImageJPEGRepresentation(UIGraphicsGetImageFromCurrentImageContext(), 0.9);
  UIGraphicsEndImageContext();
  // The whole picture must decode, otherwise the refusals of its cut copies below would prove
  // nothing.
  ASSERT_TRUE(LXEditAvatarController::imageWithPickedFileData(detailed));
  struct Case {
    const char* name;
    Data data;
  } cases[] = {
      {"a truncated JPEG", Data(jpeg.bytes(), jpeg.size() / 2)},
      {"a JPEG cut in its picture data", Data(detailed.bytes(), detailed.size() * 3 / 4)},
      {"a JPEG without its last bytes", Data(detailed.bytes(), detailed.size() - 2)},
      {"a PNG claiming 100,000 x 100,000", pngClaimingSize(100000, 100000)},
      {"a zero-byte file", Data()},
      {"a text file named .jpg", Data("not a picture\n", 14)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LXEditAvatarController::imageWithPickedFileData(c.data)) << c.name;
    auto editor = presentPrompt();
    editor->presentationController()->editAvatarPromptView()->libraryButton()->sendActionsForControlEvents(
        UIControlEventTouchUpInside);
    advance(0.8);
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(root->presentedViewController());
    ASSERT_TRUE(picker) << c.name;
    markStatuses();
    // Hands the bytes to the editor directly, with the picker still up, since the editor has to
    // close it on a refusal too.
    editor->didPickFileData(*picker, c.data);
    advance(0.8);
    EXPECT_EQ(newStatus(), lx_localizedString("edit-avatar-controller.failed-to-update-avatar")) << c.name;
    EXPECT_EQ(root->presentedViewController(), nullptr) << c.name;
    LXSimpleProgressHUD::dismiss();
    advance(3);
  }
  EXPECT_EQ(requestsTo("/account/update_avatar"), 0u);
  // The uncut file is accepted, so its half was refused for being cut and not for what it shows.
  EXPECT_TRUE(LXEditAvatarController::imageWithPickedFileData(jpeg));
}

TEST_F(LXEditAvatarControllerTest, OnePromptAtATimeAndItHoldsTheEditor) {
  Weak<LXEditAvatarController> weak;
  {
    auto editor = presentPrompt();
    weak = editor;
    auto sheet = root->presentedViewController();
    ASSERT_TRUE(std::dynamic_pointer_cast<_LXEditAvatarPromptSheetPresentationController>(sheet));
    // A second call while the prompt is up must change nothing: the same sheet is still presented
    // afterwards.
    editor->presentFromViewController(root, root->view(), root->view(), true);
    advance(0.6);
    EXPECT_EQ(root->presentedViewController(), sheet);
  }
  // The test's own reference ended with the block above, so what keeps the editor alive now is the
  // sheet on screen.
  EXPECT_TRUE(weak.lock());
  auto sheet = std::dynamic_pointer_cast<_LXEditAvatarPromptSheetPresentationController>(root->presentedViewController());
  sheet->editAvatarPromptView()->cancellationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  // The local reference to the sheet has to go as well, and queued work has to run, before the
  // editor can be expected to be freed.
  sheet.reset();
  pumpMainUntilIdle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_FALSE(weak.lock());
}

TEST_F(LXEditAvatarControllerTest, ADeniedSourceShowsItsAlertAndNoPicker) {
  AVCaptureDevice::setAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusDenied);
  auto editor = presentPrompt();
  editor->presentationController()->editAvatarPromptView()->cameraButton()->sendActionsForControlEvents(
      UIControlEventTouchUpInside);
  advance(0.8);
  auto alert = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), lx_localizedString("edit-avatar-controller.camera-unavailable-alert.title"));
  // The message is built from a format, and no unfilled placeholder may reach the user.
  EXPECT_EQ(alert->message().find("%@"), std::string::npos);
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyleCancel);
}

TEST_F(LXEditAvatarControllerTest, ATapOnTheDimClosesTheSheetSilently) {
  auto editor = presentPrompt();
  auto sheet = std::dynamic_pointer_cast<_LXEditAvatarPromptSheetPresentationController>(root->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->backgroundView()->backgroundColor()->CGColor(), (CGColor{0, 0, 0, 0.5}));
  EXPECT_DOUBLE_EQ(sheet->contentView()->backgroundColor()->alpha(), 0.95);
  // The driver shares the fixture's clock, so advance() carries on from the time of the tap. The
  // point lies high on the screen, on the dim above the sheet.
  UITouchDriver touch(window, clock.clock());
  touch.tap({100, 100});
  advance(0.6);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // Closing the sheet must not ask for either permission.
  EXPECT_EQ(PHPhotoLibrary::requestCount(), 0);
  EXPECT_EQ(AVCaptureDevice::requestCount(), 0);
}

TEST_F(LXEditAvatarControllerTest, ThePromptMeasuresItsButtons) {
  struct Case {
    const char* device;
    double height;
    bool cancel;
  } cases[] = {{"iphone-4", 167, true}, {"iphone-4.7", 181, true}, {"ipad", 130, false}};
  for (const Case& c : cases) {
    ScopedDeviceProfile device(c.device);
    auto view = _LXEditAvatarPromptView::create();
    // The width of 320 is required, while the height of 0 has a priority of just 50, so the result
    // is the smallest height that the buttons allow.
    const CGSize size = view->systemLayoutSizeFittingSize({320, 0}, 1000, 50);
    EXPECT_DOUBLE_EQ(size.height, c.height) << c.device;
    // On a tablet a tap outside closes the popover, and the prompt has no cancel button.
    EXPECT_EQ(view->cancellationButton() != nullptr, c.cancel) << c.device;
    view->setFrame(CGRectMake(0, 0, 320, size.height));
    view->layoutIfNeeded();
    const double buttonHeight = view->cameraButton()->frame().size.height;
    EXPECT_DOUBLE_EQ(view->cameraButton()->layer()->cornerRadius(), std::round(buttonHeight / 2)) << c.device;
  }
}

TEST_F(LXEditAvatarControllerTest, OnATabletThePromptIsAPopoverAtTheButton) {
  ScopedDeviceProfile device("ipad");
  auto editor = std::make_shared<LXEditAvatarController>();
  auto source = std::make_shared<UIView>(CGRectMake(300, 200, 40, 40));
  root->view()->addSubview(source);
  editor->presentFromViewController(root, source, root->view(), true);
  advance(0.6);
  auto popover =
      std::dynamic_pointer_cast<_LXEditAvatarPromptPopoverPresentationController>(editor->presentationController());
  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->popoverController()->isPopoverVisible());
  EXPECT_EQ(popover->popoverController()->popoverContentSize(), (CGSize{322, 130}));
  CGRect rect = CGRectZero;
  Ref<UIView> view;
  // The source is moved while the popover is up. The callback must fill in its present frame, not
  // the one from the time of presenting, and give the root view as the view it is measured in.
  source->setFrame(CGRectMake(10, 20, 40, 40));
  popover->popoverControllerWillRepositionPopoverToRect(rect, view);
  EXPECT_EQ(rect, CGRectMake(10, 20, 40, 40));
  EXPECT_EQ(view, root->view());
  popover->dismissPopoverAnimated(false);
  // Once the popover is dismissed and this reference is gone, the still living editor must report
  // no prompt: it does not keep the prompt alive itself.
  popover.reset();
  pumpMainUntilIdle();
  EXPECT_FALSE(editor->presentationController());
}

TEST_F(LXEditAvatarControllerTest, OnATabletTheLibraryChoiceClosesThePopoverAndBringsThePicker) {
  ScopedDeviceProfile device("ipad");
  auto source = std::make_shared<UIView>(CGRectMake(300, 200, 40, 40));
  root->view()->addSubview(source);
  // Declared outside the block so that the popover can still be examined once the editor's local
  // reference has ended. The tap comes just before that, so the choice must reach the picker
  // without the caller holding the editor.
  Ref<UIPopoverController> popover;
  {
    auto editor = std::make_shared<LXEditAvatarController>();
    editor->presentFromViewController(root, source, root->view(), true);
    advance(0.6);
    auto prompt = editor->presentationController();
    ASSERT_TRUE(prompt);
    popover = std::dynamic_pointer_cast<_LXEditAvatarPromptPopoverPresentationController>(prompt)->popoverController();
    prompt->editAvatarPromptView()->libraryButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  }
  advance(0.8);
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_FALSE(popover->contentViewController()->view()->window());
  auto picker = std::dynamic_pointer_cast<UIImagePickerController>(root->presentedViewController());
  ASSERT_TRUE(picker);
  // Closes the picker and lets its dismissal finish, so that nothing is still presented when the
  // fixture is taken down.
  picker->cancel();
  advance(0.6);
}

}  // namespace
