/*
 * Runs the sheet on which a new feedback, or a reply to an existing thread, is written and sent.
 * viewDidLoad() stacks an image strip and, for a new feedback, a contact field into an accessory
 * view that goes with the text. Submitting checks text and contact, uploads the picked images, and
 * then posts the text together with the resulting attachment list; the outcome goes back to the
 * base class through a reply callback. Picked images pass one common check before they enter the
 * strip, and changes to the strip re-evaluate the submit button. Button, alert, upload and
 * picker-availability callbacks hold the sheet weakly and do nothing to it once it is gone.
 */
#include "feedback/LXFeedbackComposeViewController.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cmath>

#include "account/avatar/LXEditAvatarController.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "feedback/LXFeedbackImageViewController.h"
#include "foundation/ZKStringUtilities.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAlertController.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controllers/ZKImagePickerAvailability.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

constexpr const char* kKeyPrefix = "feedback-compose-view-controller.";

std::string composeText(const std::string& key) { return lx_localizedString(kKeyPrefix + key); }

Ref<UIColor> composeGray(double value) { return UIColor::colorWithRed(value / 255, value / 255, value / 255, 1); }

// Leaves the colours unset; themeStyleDidChange() gives them to all three separators together.
Ref<ZKSeparatorView> makeSeparator() {
  Ref<ZKSeparatorView> separator = ZKSeparatorView::create();
  separator->setTranslatesAutoresizingMaskIntoConstraints(false);
  separator->setSeparatorAxis(0);
  separator->setSeparatorSizeClass(1);
  return separator;
}

// Gives null for a URL or an empty source, which is how the submission passes over everything that
// is not an image in memory.
Ref<UIImage> imageOf(const LXFeedbackImageSource& source) {
  const Ref<UIImage>* image = std::get_if<Ref<UIImage>>(&source);
  return image ? *image : nullptr;
}

}  // namespace

// --- Contact field

Ref<_LXFeedbackComposeViewController_ContactTextField> _LXFeedbackComposeViewController_ContactTextField::create() {
  auto field = std::make_shared<_LXFeedbackComposeViewController_ContactTextField>();
  field->setUp();
  return field;
}

_LXFeedbackComposeViewController_ContactTextField::_LXFeedbackComposeViewController_ContactTextField()
    : LXAccountEntryTextField("_LXFeedbackComposeViewController_ContactTextField",
                              std::string(kKeyPrefix) + "contact-text-field.placeholder-text", UIKeyboardTypePhonePad,
                              UIReturnKeyDone) {
  // The contact is optional, so the return key must stay usable while the field is empty; it
  // submits the sheet.
  setEnablesReturnKeyAutomatically(false);
}

// Only the height is fixed. The width comes from the column the field stands in, which in turn
// sets no height for it.
CGSize _LXFeedbackComposeViewController_ContactTextField::intrinsicContentSize() const {
  return {UIViewNoIntrinsicMetric, zk_deviceClassValue(45, 47)};
}

// Runs one layout pass with the right view switched on, so that it already has its place when
// editing begins. The mode goes back to while-editing before the base call; left at always, the
// view would stay visible without focus.
bool _LXFeedbackComposeViewController_ContactTextField::becomeFirstResponder() {
  setRightViewMode(UITextFieldViewModeAlways);
  layoutIfNeeded();
  setRightViewMode(UITextFieldViewModeWhileEditing);
  return LXAccountEntryTextField::becomeFirstResponder();
}

void _LXFeedbackComposeViewController_ContactTextField::zk_themeStyleDidChange() {
  // The base call comes first, because the light background set below has to replace the one it
  // applies.
  LXAccountEntryTextField::zk_themeStyleDidChange();
  // The sheet's field sits on the page's own white, not the forms' tinted one.
  if (zk_themeStyle(*this) != ZKThemeStyleDark) setBackgroundColor(zk_whiteColor());
}

// --- Sheet

Ref<LXFeedbackComposeViewController> LXFeedbackComposeViewController::create() {
  return std::make_shared<LXFeedbackComposeViewController>();
}

void LXFeedbackComposeViewController::viewDidLoad() {
  // Must run first: the buttons, the title label and the text view used below belong to the base
  // class.
  LXComposeViewController::viewDidLoad();
  // The handlers are stored in controls that the sheet itself owns. A strong reference in them
  // would form a cycle and keep the sheet alive.
  Weak<LXFeedbackComposeViewController> weak = weakSelfAs<LXFeedbackComposeViewController>();
  submitButton()->addTarget(selfAs<UIResponder>(), "_didClickConfirmationButton:withEvent:",
                            UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->didClickConfirmationButton();
                            });
  cancelButton()->addTarget(selfAs<UIResponder>(), "_didClickCancellationButton:withEvent:",
                            UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                              if (auto self = weak.lock()) self->didClickCancellationButton();
                            });
  titleLabel()->setText(composeText("title-label.text"));

  UITextView& text = *textView();
  const double fontSize = zk_deviceClassValue(15, 16);
  text.setFont(zk_systemFontOfSize(fontSize));
  // The placeholder gets the text's font, so that the first typed character does not change the
  // size of the line.
  textView()->placeholderLabel()->setFont(zk_systemFontOfSize(fontSize));
  const double vertical = zk_deviceClassValue(10, 12), horizontal = zk_deviceClassValue(15, 17);
  text.setTextContainerInset({vertical, horizontal, vertical, horizontal});
  // A reply never shows the placeholder.
  setPlaceholderText(isReplyMode() ? std::string() : composeText("text-view.placeholder-text"));

  Ref<UIView> accessory = UIView::create(CGRectZero);
  textViewSeparatorView_ = makeSeparator();
  imageCollectionView_ = LXFeedbackImageCollectionView::create();
  imageCollectionView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  imageCollectionView_->setDelegate(selfAs<LXFeedbackComposeViewController>());
  imageCollectionSeparatorView_ = makeSeparator();
  // The order of this list is the order on screen, from top to bottom.
  std::vector<Ref<UIView>> column = {textViewSeparatorView_, imageCollectionView_, imageCollectionSeparatorView_};
  contactTextField_ = _LXFeedbackComposeViewController_ContactTextField::create();
  contactTextField_->setTranslatesAutoresizingMaskIntoConstraints(false);
  contactTextField_->setDelegate(selfAs<LXFeedbackComposeViewController>());
  // The return key in the contact field goes through the submit button's own action, so both ways
  // of sending pass the same checks. textFieldShouldReturn() decides whether the key gets this
  // far.
  contactTextField_->addTarget(selfAs<UIResponder>(), "_didEndOnExitContactTextField:withEvent:",
                               UIControlEventEditingDidEndOnExit, [weak](UIResponder&, NSObject*, UIEvent*) {
                                 if (auto self = weak.lock())
                                   self->submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
                               });
  contactTextFieldSeparatorView_ = makeSeparator();
  // In a reply the contact field and its separator exist but are never put into the view. The
  // members are thus set in both modes, and code that must tell the modes apart asks isReplyMode()
  // rather than testing the field for null.
  if (!isReplyMode()) {
    column.push_back(contactTextField_);
    column.push_back(contactTextFieldSeparatorView_);
  }
  std::vector<Ref<NSLayoutConstraint>> constraints;
  // The item placed last, null before the first one. The first item hangs from the accessory's top
  // and each later one from the bottom of its predecessor.
  Ref<UIView> above;
  for (const Ref<UIView>& item : column) {
    accessory->addSubview(item);
    constraints.push_back(zk_leadingAnchor(*item)->constraintEqualToAnchor(zk_leadingAnchor(*accessory)));
    constraints.push_back(zk_trailingAnchor(*item)->constraintEqualToAnchor(zk_trailingAnchor(*accessory)));
    constraints.push_back(above ? zk_topAnchor(*item)->constraintEqualToAnchor(zk_bottomAnchor(*above))
                                : zk_topAnchor(*item)->constraintEqualToAnchor(zk_topAnchor(*accessory)));
    above = item;
  }
  // Closes the chain, so the accessory's height is the sum of its items. The last item is the
  // contact separator, or the image strip's separator in a reply.
  constraints.push_back(zk_bottomAnchor(*above)->constraintEqualToAnchor(zk_bottomAnchor(*accessory)));
  // Activated only after the loop, when all the items are subviews of the accessory and share an
  // ancestor with it.
  zk_activateConstraints(constraints);
  // Its bottom rides on the keyboard: the lowest hairline touches it.
  setAccessoryView(accessory);
}

void LXFeedbackComposeViewController::themeStyleDidChange() {
  LXComposeViewController::themeStyleDidChange();
  // The separators are created in viewDidLoad(); before that the pointers in the loop are null.
  if (!isViewLoaded()) return;
  const Ref<UIColor> color = themeStyle() == ZKThemeStyleDark ? composeGray(23) : zk_lightGrayColor();
  for (const Ref<ZKSeparatorView>& separator :
       {textViewSeparatorView_, imageCollectionSeparatorView_, contactTextFieldSeparatorView_})
    separator->setSeparatorColors({color});
}

// A new feedback needs text, however many images it has. A reply may consist of images alone.
// Before the view is loaded there is no text view and nothing counts as valid.
bool LXFeedbackComposeViewController::isValidPost() const {
  if (!textView()) return false;
  if (zk_effectiveLength(textView()->text()) != 0) return true;
  return isReplyMode() && imageCollectionView_ && !imageCollectionView_->images().empty();
}

// A reply carries no contact, so the field's content matters only for a new feedback.
bool LXFeedbackComposeViewController::isValidContact() const {
  return !contactTextField_ || isReplyMode() || isValidContactText(contactTextField_->text());
}

// Accepts an empty contact or one that is a valid phone number from its first byte to its last.
// The matcher also finds numbers inside longer text, hence the comparison at the end: "tel "
// followed by eleven digits matches at start 4 and is refused, and eleven digits with a trailing
// space have a match length of 11 against a size of 12.
bool LXFeedbackComposeViewController::isValidContactText(const std::string& contact) {
  if (contact.empty()) return true;
  using i18n::phonenumbers::PhoneNumberMatch;
  using i18n::phonenumbers::PhoneNumberMatcher;
  using i18n::phonenumbers::PhoneNumberUtil;
  // "CN" is the region assumed for a number written without a country code; numbers with a code of
  // their own are read by that code.
  PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), contact, "CN", PhoneNumberMatcher::VALID, 1);
  if (!matcher.HasNext()) return false;
  PhoneNumberMatch match;
  if (!matcher.Next(&match)) return false;
  return match.start() == 0 && static_cast<size_t>(match.length()) == contact.size();
}

// Measures the bitmap in pixels, not the image's size in points. Sides and area are limited
// separately: an image can keep both sides within bounds and still hold too many pixels. The
// product is formed in double, so large sides cannot overflow an integer.
bool LXFeedbackComposeViewController::isAcceptablePickedImage(const Ref<UIImage>& image) {
  if (!image || !image->CGImage()) return false;
  const double width = static_cast<double>(image->CGImage()->width());
  const double height = static_cast<double>(image->CGImage()->height());
  return width >= 1 && height >= 1 && width <= kMaximumPickedImageSide && height <= kMaximumPickedImageSide &&
         width * height <= kMaximumPickedImagePixels;
}

// False while a post is running, so a second tap cannot send the same feedback twice.
bool LXFeedbackComposeViewController::canSubmit() { return !isPosting() && isValidPost(); }

// Has to be called after each change to the image strip, because in a reply the images alone can
// decide whether sending is possible.
void LXFeedbackComposeViewController::updateConfirmationButton() {
  if (submitButton()) submitButton()->setEnabled(canSubmit());
}

void LXFeedbackComposeViewController::textViewDidChange(UITextView& changed) {
  // Changes in any other text view must not be taken for edits of the feedback text.
  if (&changed != textView().get()) return;
  LXComposeViewController::textViewDidChange(changed);
}

void LXFeedbackComposeViewController::didClickConfirmationButton() {
  // Checked again here, so that the submission does not depend on the button's enabled state being
  // up to date.
  if (!canSubmit()) return;
  // A bad contact does not disable the button; it is reported only now, and the sheet stays open
  // with everything entered.
  if (!isValidContact()) {
    LXSimpleProgressHUD::showErrorWithStatus(composeText("contact-invalid.message"), hudThemeStyle());
    return;
  }
  view()->endEditing(true);
  // The images are collected at the moment of the tap, so later changes to the strip do not affect
  // an upload under way.
  std::vector<Ref<UIImage>> images;
  for (const LXFeedbackImageSource& source : imageCollectionView_->images())
    if (Ref<UIImage> image = imageOf(source)) images.push_back(image);
  const long slots = LXFeedbackSubmission::slotsForReachabilityStatus(
      ZKNetworkReachability::sharedReachability()->reachabilityStatus());
  Weak<LXFeedbackComposeViewController> weak = weakSelfAs<LXFeedbackComposeViewController>();
  // The first callback does the work and reports through reply; the second closes the sheet and
  // shows the success message. Uploading comes before posting because the post needs the
  // attachment list that the upload yields.
  lx_post(
      [weak, images, slots](const PostReply& reply) {
        LXFeedbackSubmission::uploadAttachments(
            images, slots,
            [](const Ref<UIImage>& image, LXAPITask::Success success, LXAPITask::Failure failure) {
              // Scaled here, off the main thread; the session is asked on main.
              DispatchQueue::main()->async([image, success = std::move(success), failure = std::move(failure)] {
                // Asked for anew with each image, since the session may have ended since the tap.
                Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
                // Reports a failure instead of just returning, so that the upload is not left
                // waiting for an answer for this image.
                if (!session) return failure(nullptr, nullptr, nullptr, Value());
                Teleport::postImageAttachment(session, image, success, failure);
              });
            },
            [weak, reply](std::optional<Value> attachments) {
              Ref<LXFeedbackComposeViewController> self = weak.lock();
              // Gone: the overlay leaves, nothing is shown or posted.
              if (!self || !attachments) return reply(false);
              self->sendFeedbackWithAttachmentList(attachments, reply);
            });
      },
      [weak] {
        Ref<LXFeedbackComposeViewController> self = weak.lock();
        if (!self) return;
        // Read while the sheet still exists; the completion below holds only this value and can
        // run after the sheet has gone.
        const ZKThemeStyle style = self->hudThemeStyle();
        popOrDismiss(*self,
                     [style] { LXSimpleProgressHUD::showSuccessWithStatus(composeText("submission-alert.title"), style); });
      });
}

// Sends the text once the images are uploaded, as a follow-up if there is a thread to reply to and
// as a new feedback otherwise. A missing session, a failed request and a successful one each end
// in reply, which is how the base class learns the outcome.
void LXFeedbackComposeViewController::sendFeedbackWithAttachmentList(const std::optional<Value>& attachments,
                                                                     const PostReply& reply) {
  Ref<LXAPISession> session = LXAppContext::sharedContext()->apiSession();
  if (!session) return reply(false);
  const std::string text = textView()->text();
  std::optional<Value> list;
  // An empty or non-array value leaves the list unset, so a post without images carries no list
  // rather than an empty one.
  if (attachments && attachments->isArray() && attachments->count() > 0) list = attachments;
  auto success = [reply](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) { reply(true); };
  auto failure = [reply](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
    reply(false);
  };
  if (feedbackToReply_) {
    Teleport::postFeedbackFollowupWithFeedbackID(session, feedbackToReply_->ID(), text, list, success, failure);
    return;
  }
  std::optional<std::string> contact;
  // A blank contact is left unset instead of being sent as an empty string.
  if (contactTextField_ && zk_effectiveLength(contactTextField_->text()) != 0) contact = contactTextField_->text();
  Teleport::postFeedbackWithText(session, text, contact, list, success, failure);
}

// Closes at once when there is no text and asks first when there is some. Only the text counts
// here: images or a contact alone do not bring up the question.
void LXFeedbackComposeViewController::didClickCancellationButton() {
  // Captures nothing and takes the sheet as an argument, so the alert's action can use it with a
  // freshly locked pointer.
  auto dismiss = [](LXFeedbackComposeViewController& sheet) { popOrDismiss(sheet); };
  if (zk_effectiveLength(textView()->text()) == 0) return dismiss(*this);
  textView()->endEditing(true);
  Ref<UIAlertController> alert =
      UIAlertController::alertControllerWithTitle(composeText("cancelled-with-unsaved-contents-alert.title"),
                                                  composeText("cancelled-with-unsaved-contents-alert.message"),
                                                  UIAlertControllerStyleAlert);
  Weak<LXFeedbackComposeViewController> weak = weakSelfAs<LXFeedbackComposeViewController>();
  alert->addAction(UIAlertAction::actionWithTitle(
      composeText("cancelled-with-unsaved-contents-alert.delete-button.title"), UIAlertActionStyleDefault,
      [weak, dismiss](UIAlertAction&) {
        if (auto self = weak.lock()) dismiss(*self);
      }));
  alert->addAction(UIAlertAction::actionWithTitle(
      composeText("cancelled-with-unsaved-contents-alert.cancel-button.title"), UIAlertActionStyleCancel,
      [weak](UIAlertAction&) {
        // Staying on the sheet returns the focus to the text, since editing was ended before the
        // alert appeared.
        if (auto self = weak.lock()) self->textView()->becomeFirstResponder();
      }));
  presentViewController(alert, true);
}

bool LXFeedbackComposeViewController::textFieldShouldReturn(UITextField& field) {
  if (&field != contactTextField_.get()) return true;
  // Refusing the return while the submit button is disabled keeps the key from triggering the
  // field's exit action, and with it a submission.
  return submitButton() && submitButton()->isEnabled();
}

void LXFeedbackComposeViewController::imageCollectionViewDidTapAddImageButton(LXFeedbackImageCollectionView& view,
                                                                              UIButton&) {
  // Tested before the picker opens. addPickedImage() does not count again, so this is where the
  // limit is kept.
  if (view.images().size() >= kMaximumImageCount) {
    // Removes a message that may still be showing before the new one appears.
    LXSimpleProgressHUD::dismiss();
    LXSimpleProgressHUD::showErrorWithStatus(composeText("image-attachment-count-exceed-limit.message"),
                                             hudThemeStyle());
    return;
  }
  Weak<LXFeedbackComposeViewController> weak = weakSelfAs<LXFeedbackComposeViewController>();
  // The answer arrives in a callback, possibly after the sheet has closed, so the sheet is looked
  // up again before anything is presented.
  zk_checkAvailabilityForSourceType(UIImagePickerControllerSourceTypePhotoLibrary, [weak](bool available) {
    Ref<LXFeedbackComposeViewController> self = weak.lock();
    if (!self) return;
    if (!available) return self->showPhotoLibraryUnavailableAlert();
    Ref<UIImagePickerController> picker = UIImagePickerController::create();
    // The picker's result comes back to this sheet through didFinishPickingMediaWithInfo() or
    // didPickFileData().
    picker->setDelegate(self);
    picker->setSourceType(UIImagePickerControllerSourceTypePhotoLibrary);
    // Presents from the root controller where there is one and from the sheet itself otherwise.
    if (Ref<LXRootViewController> root = lx_rootViewController(*self))
      root->lx_presentViewController(picker, true);
    else
      self->presentViewController(picker, true);
  });
}

void LXFeedbackComposeViewController::showPhotoLibraryUnavailableAlert() {
  textView()->endEditing(true);
  const Value name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
  // Null when the bundle has no display name or it is not a string; the message is then filled
  // with an empty name.
  const std::string* displayName = name.stringIf();
  // The display name is filled in as a value: it never acts as a format.
  Ref<UIAlertController> alert = UIAlertController::alertControllerWithTitle(
      composeText("photo-library-unavailable-alert.title"),
      lx_filledFormat(composeText("photo-library-unavailable-alert.message[CFBundleDisplayName=%@]"),
                      {displayName ? *displayName : std::string()}),
      UIAlertControllerStyleAlert);
  Weak<LXFeedbackComposeViewController> weak = weakSelfAs<LXFeedbackComposeViewController>();
  alert->addAction(UIAlertAction::actionWithTitle(composeText("photo-library-unavailable-alert.cancellation-button-title"),
                                                  UIAlertActionStyleCancel, [weak](UIAlertAction&) {
                                                    if (auto self = weak.lock()) self->textView()->becomeFirstResponder();
                                                  }));
  presentViewController(alert, true);
}

void LXFeedbackComposeViewController::imageCollectionViewDidTapImageAtIndex(
    LXFeedbackImageCollectionView&, uint64_t index, const std::vector<LXFeedbackImageSource>& imageSources) {
  // An index past the end opens nothing, so the viewer starts on an existing image.
  if (index >= imageSources.size()) return;
  Ref<LXFeedbackImageViewController> viewer = LXFeedbackImageViewController::initWithImageSources(imageSources, index);
  // The viewer is given the sheet's theme before it is presented, so it appears in matching
  // colours from the start.
  viewer->setThemeStyle(themeStyle());
  if (Ref<LXRootViewController> root = lx_rootViewController(*this))
    root->lx_presentViewController(viewer, true);
  else
    presentViewController(viewer, true);
}

void LXFeedbackComposeViewController::imageCollectionViewDidDeleteImageAtIndex(LXFeedbackImageCollectionView&,
                                                                               uint64_t) {
  // Removing the last image can leave a reply without text empty, and so no longer sendable.
  updateConfirmationButton();
}

// Both picker paths end here, so the same size check covers library images and decoded files. A
// null image fails that check too and brings up the invalid-image message.
void LXFeedbackComposeViewController::addPickedImage(const Ref<UIImage>& image) {
  if (!imageCollectionView_) return;
  if (!isAcceptablePickedImage(image)) {
    LXSimpleProgressHUD::showErrorWithStatus(composeText("image-attachment-invalid.message"), hudThemeStyle());
    return;
  }
  imageCollectionView_->addImage(image);
  // In a reply, the first image can be enough to enable the button while the text is still empty.
  updateConfirmationButton();
}

void LXFeedbackComposeViewController::didFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                    const UIImagePickerControllerInfo& info) {
  // The picker closes first, whatever it delivered. A result without an original image then ends
  // quietly, without a message.
  picker.dismissViewControllerAnimated(true);
  const auto original = info.find(UIImagePickerControllerOriginalImage);
  if (original == info.end() || !original->second) return;
  addPickedImage(original->second);
}

void LXFeedbackComposeViewController::didPickFileData(UIImagePickerController& picker, const Data& data) {
  // Closes the picker before decoding, so that an error message about the file appears over the
  // sheet.
  picker.dismissViewControllerAnimated(true);
  // The decoder refuses what it cannot read or what is past its caps.
  addPickedImage(LXEditAvatarController::imageWithPickedFileData(data));
}
