#pragma once

#include <optional>
#include <string>
#include <vector>

#include "account/LXAccountFormControls.h"
#include "feedback/LXFeedback.h"
#include "feedback/LXFeedbackImageCollectionView.h"
#include "feedback/LXFeedbackSubmission.h"
#include "platform/foundation/Data.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UITextField.h"
#include "ui/share/LXComposeViewController.h"

class ZKSeparatorView;

// The contact field: a phone pad with "done", the account forms' insets,
// caret and clear button, 45 or 47 points tall.
class _LXFeedbackComposeViewController_ContactTextField : public LXAccountEntryTextField {
 public:
  static Ref<_LXFeedbackComposeViewController_ContactTextField> create();
  _LXFeedbackComposeViewController_ContactTextField();

  CGSize intrinsicContentSize() const override;
  // Places the clear button before editing starts.
  bool becomeFirstResponder() override;
  void zk_themeStyleDidChange() override;
};

// The help desk's compose sheet: a new feedback with an optional phone
// number, or a reply to `feedbackToReply`, each with up to nine pictures.
// Confirming uploads the pictures, then posts once; on success the sheet
// leaves and a message says so, on failure it keeps everything.
class LXFeedbackComposeViewController : public LXComposeViewController,
                                        public LXFeedbackImageCollectionViewDelegate,
                                        public UITextFieldDelegate,
                                        public UIImagePickerControllerDelegate {
 public:
  static constexpr const char* kClassName = "LXFeedbackComposeViewController";
  static constexpr size_t kMaximumImageCount = 9;
  // Picked pictures past these are refused rather than decoded whole.
  static constexpr double kMaximumPickedImageSide = 8192;
  static constexpr double kMaximumPickedImagePixels = 40e6;

  static Ref<LXFeedbackComposeViewController> create();

  // Read when the view loads: set it before.
  const Ref<LXFeedback>& feedbackToReply() const { return feedbackToReply_; }
  void setFeedbackToReply(const Ref<LXFeedback>& feedback) { feedbackToReply_ = feedback; }
  bool isReplyMode() const { return feedbackToReply_ != nullptr; }

  // nullptr until the view is loaded; the contact field also in reply mode.
  const Ref<LXFeedbackImageCollectionView>& imageCollectionView() const { return imageCollectionView_; }
  const Ref<_LXFeedbackComposeViewController_ContactTextField>& contactTextField() const { return contactTextField_; }
  const Ref<ZKSeparatorView>& textViewSeparatorView() const { return textViewSeparatorView_; }
  const Ref<ZKSeparatorView>& imageCollectionSeparatorView() const { return imageCollectionSeparatorView_; }
  const Ref<ZKSeparatorView>& contactTextFieldSeparatorView() const { return contactTextFieldSeparatorView_; }

  bool isValidPost() const;
  bool isValidContact() const;
  // One phone number from the first character to the last; "" passes.
  static bool isValidContactText(const std::string& contact);
  // Whether a picked picture is small enough to keep.
  static bool isAcceptablePickedImage(const Ref<UIImage>& image);

  void viewDidLoad() override;
  bool canSubmit() override;
  void textViewDidChange(UITextView& textView) override;
  void didClickConfirmationButton();
  void didClickCancellationButton();

  bool textFieldShouldReturn(UITextField& textField) override;
  void imageCollectionViewDidTapAddImageButton(LXFeedbackImageCollectionView& view, UIButton& button) override;
  void imageCollectionViewDidTapImageAtIndex(LXFeedbackImageCollectionView& view, uint64_t index,
                                             const std::vector<LXFeedbackImageSource>& imageSources) override;
  void imageCollectionViewDidDeleteImageAtIndex(LXFeedbackImageCollectionView& view, uint64_t index) override;
  void didFinishPickingMediaWithInfo(UIImagePickerController& picker, const UIImagePickerControllerInfo& info) override;
  // A file the user chose in the picker: decoded within the picker's caps.
  void didPickFileData(UIImagePickerController& picker, const Data& data);

  std::string className() const override { return kClassName; }

 protected:
  void themeStyleDidChange() override;

 private:
  void updateConfirmationButton();
  void addPickedImage(const Ref<UIImage>& image);
  void showPhotoLibraryUnavailableAlert();
  void sendFeedbackWithAttachmentList(const std::optional<Value>& attachments, const PostReply& reply);

  Ref<LXFeedback> feedbackToReply_;
  Ref<LXFeedbackImageCollectionView> imageCollectionView_;
  Ref<_LXFeedbackComposeViewController_ContactTextField> contactTextField_;
  Ref<ZKSeparatorView> textViewSeparatorView_;
  Ref<ZKSeparatorView> imageCollectionSeparatorView_;
  Ref<ZKSeparatorView> contactTextFieldSeparatorView_;
};
