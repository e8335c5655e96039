#pragma once

#include <map>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

class UIImagePickerController;

enum UIImagePickerControllerSourceType : int64_t {
  UIImagePickerControllerSourceTypePhotoLibrary = 0,
  UIImagePickerControllerSourceTypeCamera = 1,
  UIImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";

// The picked images by the keys above.
using UIImagePickerControllerInfo = std::map<std::string, Ref<UIImage>>;

class UIImagePickerControllerDelegate {
 public:
  virtual ~UIImagePickerControllerDelegate() = default;
  virtual void didFinishPickingMediaWithInfo(UIImagePickerController& picker, const UIImagePickerControllerInfo& info) = 0;
  // By default the picker is dismissed.
  virtual void imagePickerControllerDidCancel(UIImagePickerController& picker);
};

// The system's picture picker, a recording stand-in: it shows a plain screen
// under a bar with a Cancel button; a test (or script) picks an image for the
// user with pickImage, or cancels.
class UIImagePickerController : public UINavigationController {
 public:
  static Ref<UIImagePickerController> create();

  // Whether the device has the source; tests change it (all are there by default).
  static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
  static void setSourceTypeAvailable(UIImagePickerControllerSourceType type, bool available);

  UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
  // A source the device lacks is refused (logged) and the type stays.
  void setSourceType(UIImagePickerControllerSourceType type);
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  Ref<UIImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<UIImagePickerControllerDelegate>& delegate) { delegate_ = delegate; }

  // The user chose `image`: the delegate gets it as the original and, when
  // editing is allowed, its centred square as the edited image.
  void pickImage(const Ref<UIImage>& image);
  void cancel();

 private:
  UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary;
  bool allowsEditing_ = false;
  Weak<UIImagePickerControllerDelegate> delegate_;
};
