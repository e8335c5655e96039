#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "account/avatar/LXEditAvatarPromptPresentation.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIImagePickerController.h"
#include "ui/look/ZKThemeStyle.h"

// Replaces the signed-in user's avatar: asks for the camera or the photo
// library, lets the user crop in the picker, holds the picture to 5000 pixels
// a side and uploads it as a JPEG. A plain object that its prompt, then its
// picker, keep alive; the upload depends on neither. Main thread.
class LXEditAvatarController : public NSObject,
                               public _LXEditAvatarPromptPresentationControllerDelegate,
                               public UIImagePickerControllerDelegate {
 public:
  // Picked files larger than this are refused unread.
  static constexpr size_t kMaximumPickedFileSize = size_t(20) << 20;
  static constexpr const char* kGenericFailureKey = "edit-avatar-controller.failed-to-update-avatar";

  ZKThemeStyle themeStyle() const { return _themeStyle; }
  // Passed on to a prompt still up.
  void setThemeStyle(ZKThemeStyle style);

  // Shows the prompt (a sheet on phones, a popover at `sourceView` on
  // tablets); nothing while this controller's prompt is still up.
  void presentFromViewController(const Ref<UIViewController>& from, const Ref<UIView>& sourceView,
                                 const Ref<UIView>& containerView, bool animated);
  // The prompt now up, nullptr once it has gone.
  Ref<_LXEditAvatarPromptPresentationController> presentationController() const {
    return _presentationController.lock();
  }

  // The size a picked image of `size` points at `scale` is redrawn at, held
  // within floor(5000 / scale) points a side with its aspect kept and not
  // rounded; nothing when it fits as it is.
  static std::optional<CGSize> fittedSizeForImageSize(CGSize size, double scale);
  // The text key for a failed upload: the server's code only from a 400 reply.
  static std::string failureMessageKeyForCode(std::optional<int64_t> code);
  // A picked file's picture: PNG or JPEG within the decoder's caps and
  // kMaximumPickedFileSize; nullptr for anything else.
  static Ref<UIImage> imageWithPickedFileData(const Data& data);

  // The user picked a file in `picker`: a picture goes the way of any pick;
  // anything else closes the picker with the general failure and sends nothing.
  void didPickFileData(UIImagePickerController& picker, const Data& data);

  void editAvatarPromptPresentationControllerDidClickCameraButton(_LXEditAvatarPromptPresentationController& prompt,
                                                                  UIButton& button, UIEvent* event) override;
  void editAvatarPromptPresentationControllerDidClickLibraryButton(_LXEditAvatarPromptPresentationController& prompt,
                                                                   UIButton& button, UIEvent* event) override;
  void didFinishPickingMediaWithInfo(UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override;
  void imagePickerControllerDidCancel(UIImagePickerController& picker) override;

 private:
  void checkSourceType(UIImagePickerControllerSourceType sourceType);
  static void upload(const Ref<UIImage>& image, ZKThemeStyle style);

  Weak<_LXEditAvatarPromptPresentationController> _presentationController;
  Weak<UIViewController> _fromViewController;
  ZKThemeStyle _themeStyle = 0;
  // Set while the picker is up.
  Ref<LXEditAvatarController> _pickerHold;
};
