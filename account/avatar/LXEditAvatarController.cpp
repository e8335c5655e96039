/*
 * Takes a user from the choice of camera or library to an uploaded avatar. The prompt reports the
 * choice, the source's availability is checked, and the picker returns an edited image that is
 * shrunk if needed and sent as a multipart form. Ownership passes along the way: the prompt holds
 * this controller, then the availability callback does, then the controller holds itself until the
 * picker reports back. The upload is static and captures just values and the session manager, so
 * the controller may go while it runs. The progress overlay raised after picking is taken down on
 * each way out of the upload.
 */
#include "account/avatar/LXEditAvatarController.h"

#include <cmath>

#include "account/LXAccountUpdateRequest.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIWindow.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/ZKImagePickerAvailability.h"
#include "ui/controllers/ZKViewControllerAdditions.h"

namespace {

// Counted in pixels, while image sizes are in points, so it is divided by the image's scale before
// use.
constexpr double kEditAvatarMaximumPixelSide = 5000;

// The front-most screen of the key window, for alerts nobody presents.
Ref<UIViewController> editAvatarFrontViewController() {
  Ref<UIWindow> window = UIApplication::sharedApplication()->keyWindow();
  Ref<UIViewController> root = window ? window->rootViewController() : nullptr;
  if (!root) return nullptr;
  // The root stands in when the search for a deeper screen finds none; a null result means there
  // is no window or root to present on.
  Ref<UIViewController> front = zk_farthestDescendantViewController(*root);
  return front ? front : root;
}

void showEditAvatarUnavailableAlert(UIImagePickerControllerSourceType sourceType) {
  // Both alerts use the same key endings, so a new source needs just a prefix and its set of
  // texts.
  const std::string prefix = sourceType == UIImagePickerControllerSourceTypeCamera
                                 ? "edit-avatar-controller.camera-unavailable-alert."
                                 : "edit-avatar-controller.photo-library-unavailable-alert.";
  const Value name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
  // A bundle without a display name, or with one that is not a string, leaves the name in the
  // message empty.
  const std::string* displayName = name.stringIf();
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      lx_localizedString(prefix + "title"),
      lx_filledFormat(lx_localizedString(prefix + "message[CFBundleDisplayName=%@]"),
                      {displayName ? *displayName : std::string()}),
      UIAlertControllerStyleAlert);
  alert->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + "cancellation-button-title"),
                                                  UIAlertActionStyleCancel, nullptr));
  if (Ref<UIViewController> front = editAvatarFrontViewController()) front->presentViewController(alert, true);
}

}  // namespace

// The style is stored even with no prompt up, and the next presentation hands it on.
void LXEditAvatarController::setThemeStyle(ZKThemeStyle style) {
  if (style == _themeStyle) return;
  _themeStyle = style;
  if (auto prompt = _presentationController.lock()) prompt->setThemeStyle(style);
}

void LXEditAvatarController::presentFromViewController(const Ref<UIViewController>& from,
                                                       const Ref<UIView>& sourceView,
                                                       const Ref<UIView>& containerView, bool animated) {
  if (_presentationController.lock()) return;
  Ref<_LXEditAvatarPromptPresentationController> prompt;
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad)
    prompt = _LXEditAvatarPromptPopoverPresentationController::create();
  else
    prompt = _LXEditAvatarPromptSheetPresentationController::create();
  // Held weakly, because the prompt holds this controller and a strong reference back would keep
  // both alive for good.
  _presentationController = prompt;
  _fromViewController = from;
  prompt->setThemeStyle(_themeStyle);
  // Set apart from the delegate, which the prompt keeps weakly: this is the reference that keeps
  // the controller alive while the prompt is up.
  prompt->setEditAvatarController(selfAs<LXEditAvatarController>());
  prompt->setEditAvatarPromptPresentationControllerDelegate(selfAs<LXEditAvatarController>());
  prompt->presentFromViewController(from, sourceView, containerView, animated);
}

// The sheet calls this after it has gone, with a null event; the popover calls it while it is
// still closing, with the event of the tap.
void LXEditAvatarController::editAvatarPromptPresentationControllerDidClickCameraButton(
    _LXEditAvatarPromptPresentationController&, UIButton&, UIEvent*) {
  checkSourceType(UIImagePickerControllerSourceTypeCamera);
}

void LXEditAvatarController::editAvatarPromptPresentationControllerDidClickLibraryButton(
    _LXEditAvatarPromptPresentationController&, UIButton&, UIEvent*) {
  checkSourceType(UIImagePickerControllerSourceTypePhotoLibrary);
}

void LXEditAvatarController::checkSourceType(UIImagePickerControllerSourceType sourceType) {
  // The answer may come after the prompt has released this controller, so the callback carries a
  // strong reference to bridge the gap.
  Ref<LXEditAvatarController> strong = selfAs<LXEditAvatarController>();
  Weak<LXEditAvatarController> weak = strong;
  zk_checkAvailabilityForSourceType(sourceType, [strong, weak, sourceType](bool available) {
    auto self = weak.lock();
    if (!self) return;
    if (!available) {
      showEditAvatarUnavailableAlert(sourceType);
      return;
    }
    Ref<UIImagePickerController> picker = UIImagePickerController::create();
    picker->setDelegate(self);
    picker->setSourceType(sourceType);
    picker->setAllowsEditing(true);
    if (Ref<UIViewController> from = self->_fromViewController.lock()) from->presentViewController(picker, true);
    // The picker holds its delegate weakly: the controller keeps itself while the picker is up.
    self->_pickerHold = self;
  });
}

std::optional<CGSize> LXEditAvatarController::fittedSizeForImageSize(CGSize size, double scale) {
  // Rounded down so that the pixels stay within the cap: at scale 3 the limit is 1666 points, or
  // 4998 pixels. A scale of zero or less counts as 1.
  const double limit = std::floor(kEditAvatarMaximumPixelSide / (scale > 0 ? scale : 1));
  if (size.width <= limit && size.height <= limit) return std::nullopt;
  // Taken from the original size, because both steps below may apply. At scale 2 the limit is
  // 2500: 3000 x 4000 first becomes 2500 x 3333.3, then 1875 x 2500, still 3 to 4.
  const double aspect = size.width / size.height;
  CGSize fitted = size;
  if (fitted.width > limit) fitted = {limit, limit * size.height / size.width};
  if (fitted.height > limit) fitted = {limit * aspect, limit};
  return fitted;
}

// Several codes share a text. No code and an unlisted code give the same general message.
std::string LXEditAvatarController::failureMessageKeyForCode(std::optional<int64_t> code) {
  if (!code) return kGenericFailureKey;
  switch (*code) {
    case 111:
    case 112: return "halvik-accounts-error.rate_limit_exceeded";
    case 120: return "halvik-accounts-error.username_password_mismatch";
    case 128: return "halvik-accounts-error.user_locked";
    case 1003:
    case 9003: return "halvik-accounts-error.image_too_large";
    case 1004:
    case 9021: return "halvik-accounts-error.has_ban_word";
    case 1008:
    case 1009:
    case 9008:
    case 9009: return "halvik-accounts-error.image_format_unknown";
    case 9030: return "halvik-accounts-error.screenname_too_long";
    default: return kGenericFailureKey;
  }
}

// The size limit is 20 MiB, or 20971520 bytes, and a file of exactly that size still passes.
Ref<UIImage> LXEditAvatarController::imageWithPickedFileData(const Data& data) {
  // The decoder reads the header first and refuses sides and areas over its
  // caps before it allocates; damaged files end in its error handler.
  if (data.size() == 0 || data.size() > kMaximumPickedFileSize) return nullptr;
  return UIImage::imageWithData(data);
}

void LXEditAvatarController::didPickFileData(UIImagePickerController& picker, const Data& data) {
  if (Ref<UIImage> image = imageWithPickedFileData(data)) {
    // The hold stays in place here, since the picker is still up and has yet to report the pick.
    picker.pickImage(image);
    return;
  }
  // Moved into a local, which clears the member and still keeps this object alive to the end of
  // the method, where its style is read. The cancel and finish handlers do the same.
  Ref<LXEditAvatarController> keep = std::move(_pickerHold);
  picker.dismissViewControllerAnimated(true, nullptr);
  LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(kGenericFailureKey), _themeStyle);
}

void LXEditAvatarController::imagePickerControllerDidCancel(UIImagePickerController& picker) {
  Ref<LXEditAvatarController> keep = std::move(_pickerHold);
  UIImagePickerControllerDelegate::imagePickerControllerDidCancel(picker);
}

void LXEditAvatarController::didFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                           const UIImagePickerControllerInfo& info) {
  Ref<LXEditAvatarController> keep = std::move(_pickerHold);
  picker.dismissViewControllerAnimated(true, nullptr);
  const auto edited = info.find(UIImagePickerControllerEditedImage);
  // Only the edited image is used. Without one the picker closes with no upload and no message.
  if (edited == info.end() || !edited->second) return;
  Ref<UIImage> image = edited->second;
  LXSimpleProgressHUD::showWithThemeStyle(_themeStyle);
  if (std::optional<CGSize> fitted = fittedSizeForImageSize(image->size(), image->scale())) {
    // The context takes points and the image's own scale, so 2500 points at scale 2 give 5000
    // pixels. Should the redraw yield nothing, the image goes on at its first size.
    UIGraphicsBeginImageContextWithOptions(*fitted, false, image->scale());
    image->drawInRect(CGRectMake(0, 0, fitted->width, fitted->height));
    Ref<UIImage> redrawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    if (redrawn) image = redrawn;
  }
  upload(image, _themeStyle);
}

void LXEditAvatarController::upload(const Ref<UIImage>& image, ZKThemeStyle style) {
  // Takes the progress overlay down before the error goes up, and holds the style by value because
  // no controller is at hand here.
  const auto fail = [style](std::optional<int64_t> code) {
    LXSimpleProgressHUD::dismiss();
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(failureMessageKeyForCode(code)), style);
  };
  Ref<HTTPSessionManager> manager = LXAccountUpdateSessionManager();
  if (!manager) {
    // Nothing goes out without a token: the user is asked to sign in.
    fail(std::nullopt);
    if (Ref<UIViewController> front = editAvatarFrontViewController())
      LXSignInGuard::shared()->ensureLoginWithAction(*front, [] {});
    return;
  }
  const Data jpeg = UIImageJPEGRepresentation(image, 1.0);
  // An image that cannot be encoded ends here, before any request is made.
  if (jpeg.size() == 0) {
    fail(std::nullopt);
    return;
  }
  manager->POST(
      LXAccountUpdateURLString("/account/update_avatar"), Value(),
      [jpeg](HTTPMultipartFormData& form) { form.appendPartWithFileData(jpeg, "avatar", "avatar.jpeg", "image/jpeg"); },
      [manager](const Ref<NSURLSessionDataTask>&, const Value&) {
        const Ref<LXAppContext> context = LXAppContext::sharedContext();
        // The user is read when the reply arrives, not when the upload began, and may be null by
        // then.
        if (const Ref<LXUser>& user = context->user()) user->updateWithContext(context);
        LXSimpleProgressHUD::dismiss();
      },
      [manager, fail](const Ref<NSURLSessionDataTask>& task, const Ref<NSError>&, const Value& body) {
        fail(LXAccountRefusalCode(task, body));
      });
}
