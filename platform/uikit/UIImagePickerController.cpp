/*
 * Builds a navigation stack of one plain screen with a Cancel button and reports picks and cancels
 * to a weakly held delegate. A pick leaves closing the picker to the delegate, while a cancel
 * closes it unless the delegate overrides that. Which sources are available is state of the whole
 * process behind a mutex, so a change counts for every picker.
 */
#include "platform/uikit/UIImagePickerController.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIGraphics.h"

namespace {

std::mutex& availabilityMutex() {
  static std::mutex m;
  return m;
}
// Holds the sources that are missing, so the empty set means that all are there.
std::set<int64_t>& missingSources() {
  static std::set<int64_t> missing;
  return missing;
}

// The picker's own screen: what stands where the photos would be.
class PickerScreen : public UIViewController {
 public:
  Ref<NSBundle> classBundle() const override { return nullptr; }
  void viewDidLoad() override { view()->setBackgroundColor(UIColor::colorWithWhite(0.93, 1)); }
};

// The centred square of an image, as the picker's crop gives by default.
Ref<UIImage> centredSquare(const Ref<UIImage>& image) {
  CGSize size = image->size();
  double side = std::min(size.width, size.height);
  // An image without area has no square to cut and is returned as it is.
  if (side <= 0) return image;
  UIGraphicsBeginImageContextWithOptions({side, side}, false, image->scale());
  // The whole image is drawn shifted, and the context's edges do the cropping: 100 x 60 points
  // give a side of 60 and an origin of (-20, 0), which cuts 20 points off the left and the right.
  image->drawInRect(CGRectMake(-(size.width - side) / 2, -(size.height - side) / 2, size.width, size.height));
  Ref<UIImage> square = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // Falls back to the uncropped image when no bitmap could be made.
  return square ? square : image;
}

}  // namespace

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController& picker) {
  picker.dismissViewControllerAnimated(true);
}

Ref<UIImagePickerController> UIImagePickerController::create() {
  auto picker = std::make_shared<UIImagePickerController>();
  auto screen = std::make_shared<PickerScreen>();
  screen->setTitle("Photos");
  // Weak because the picker owns the screen, whose button holds this handler; a strong reference
  // would close a cycle and keep the picker alive.
  Weak<UIImagePickerController> weak = picker;
  screen->navigationItem()->setRightBarButtonItem(
      UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemCancel, [weak](UIBarButtonItem&) {
        if (Ref<UIImagePickerController> p = weak.lock()) p->cancel();
      }));
  picker->setViewControllers({screen}, false);
  return picker;
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
  std::lock_guard lock(availabilityMutex());
  // The range check refuses numbers cast to the enum, which the set of missing sources would not
  // know.
  return type >= UIImagePickerControllerSourceTypePhotoLibrary && type <= UIImagePickerControllerSourceTypeSavedPhotosAlbum &&
         !missingSources().count(type);
}

// Pickers already set to the source keep it; availability is checked only in setSourceType.
void UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType type, bool available) {
  std::lock_guard lock(availabilityMutex());
  if (available) missingSources().erase(type);
  else missingSources().insert(type);
}

void UIImagePickerController::setSourceType(UIImagePickerControllerSourceType type) {
  if (!isSourceTypeAvailable(type)) {
    std::fprintf(stderr, "UIImagePickerController: source type %lld is not available\n", static_cast<long long>(type));
    return;
  }
  sourceType_ = type;
  if (Ref<UIViewController> top = topViewController()) {
    top->setTitle(type == UIImagePickerControllerSourceTypeCamera ? "Camera" : "Photos");
  }
}

void UIImagePickerController::pickImage(const Ref<UIImage>& image) {
  requireMainThread("UIImagePickerController::pickImage");
  Ref<UIImagePickerControllerDelegate> delegate = delegate_.lock();
  // Without a delegate a pick does nothing, whereas cancel still dismisses the picker.
  if (!delegate || !image) return;
  UIImagePickerControllerInfo info{{UIImagePickerControllerOriginalImage, image}};
  if (allowsEditing_) info[UIImagePickerControllerEditedImage] = centredSquare(image);
  // The delegate may drop the last other reference to the picker during the call; this one keeps
  // `*this` alive until it returns.
  Ref<UIImagePickerController> keep = selfAs<UIImagePickerController>();
  delegate->didFinishPickingMediaWithInfo(*this, info);
}

void UIImagePickerController::cancel() {
  Ref<UIImagePickerController> keep = selfAs<UIImagePickerController>();
  if (Ref<UIImagePickerControllerDelegate> delegate = delegate_.lock()) delegate->imagePickerControllerDidCancel(*this);
  else dismissViewControllerAnimated(true);
}
