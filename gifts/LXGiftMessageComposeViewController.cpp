/*
 * Lets the reader edit one gift message and reports how the editing ended. viewDidLoad fills the
 * text view and refreshes the counter, canSubmit judges from both whether confirming is possible,
 * and the two button handlers turn the outcome into a result handed on through finish. The text
 * lives in the text view and is read afresh by message(), so the delegate has to ask for it while
 * the composer still exists.
 */
#include "gifts/LXGiftMessageComposeViewController.h"

#include "ui/LXLocalizedString.h"

namespace {

constexpr const char* kAlertKeys = "gift-message-compose-view-controller.cancelled-with-unsaved-contents-alert.";

}  // namespace

Ref<LXGiftMessageComposeViewController> LXGiftMessageComposeViewController::initWithEditableMessage(
    std::optional<std::string> editableMessage, std::optional<std::string> defaultMessage) {
  return std::make_shared<LXGiftMessageComposeViewController>(std::move(editableMessage), std::move(defaultMessage));
}

LXGiftMessageComposeViewController::LXGiftMessageComposeViewController(std::optional<std::string> editableMessage,
                                                                       std::optional<std::string> defaultMessage)
    : editableMessage_(std::move(editableMessage)), defaultMessage_(std::move(defaultMessage)) {
  // Full screen on every device, unlike the other compose sheets.
  setModalPresentationStyle(UIModalPresentationFullScreen);
}

std::optional<std::string> LXGiftMessageComposeViewController::message() const {
  if (textView()) {
    std::string text = textView()->text();
    if (!text.empty()) return text;
  }
  return defaultMessage_;
}

void LXGiftMessageComposeViewController::viewDidLoad() {
  // The base class runs first because the title label, text view and counter used below come from
  // it. The text goes in before the counter update at the end, or the counter would be refreshed
  // without it.
  LXComposeViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedString(editableMessage_ ? "gift-message-compose-view-controller.title-label.text[editableMessage!=nil]"
                                                           : "gift-message-compose-view-controller.title-label.text[editableMessage=nil]"));
  wireButtons(&LXGiftMessageComposeViewController::didClickCancellationButton,
              &LXGiftMessageComposeViewController::didClickConfirmationButton);
  textView()->setPlaceholderText(defaultMessage_.value_or(""));
  if (editableMessage_) textView()->setText(*editableMessage_);
  setShouldLimitMessageLength(true);
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
}

bool LXGiftMessageComposeViewController::canSubmit() {
  // A missing counter label refuses too, since the limit is read from it. An empty field can still
  // pass when there is a non-empty default; with no default it is refused. A text exactly at the
  // maximum is accepted.
  if (sending_ || !messageLengthCounterLabel()) return false;
  std::optional<std::string> text = message();
  if (!text || text->empty()) return false;
  return messageLengthCounterLabel()->lengthOfMessage() <= messageLengthCounterLabel()->maximumLengthOfMessage();
}

void LXGiftMessageComposeViewController::setSending(bool sending) {
  sending_ = sending;
  updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
}

void LXGiftMessageComposeViewController::finish(LXGiftMessageComposeResult result) {
  // The delegate is held weakly: if it is gone, the result is dropped.
  if (auto delegate = delegate_.lock()) delegate->giftMessageComposeViewControllerDidFinishWithResult(*this, result);
}

void LXGiftMessageComposeViewController::didClickConfirmationButton() {
  if (!canSubmit()) return;
  // Compares message() rather than the raw text. With no editable message, a default of "Enjoy"
  // and an empty field, "Enjoy" differs from no value, so the result is Changed.
  finish(message() == editableMessage_ ? LXGiftMessageComposeResultUnchanged : LXGiftMessageComposeResultChanged);
}

void LXGiftMessageComposeViewController::didClickCancellationButton() {
  // Here the raw text counts, so the default is not mistaken for an edit: an empty field with no
  // editable message compares "" with "" and closes without asking.
  const std::string text = textView() ? textView()->text() : std::string();
  const std::string editable = editableMessage_.value_or("");
  if (text == editable) {
    finish(LXGiftMessageComposeResultCancelled);
    return;
  }
  textView()->resignFirstResponder();
  const std::string prefix = kAlertKeys;
  alert_ = UIAlertController::alertControllerWithTitle(lx_localizedString(prefix + "title"),
                                                       lx_localizedString(prefix + "message"),
                                                       UIAlertControllerStyleAlert);
  // The screen owns the alert through alert_, so handlers holding the screen strongly would keep
  // both alive in a cycle.
  Weak<LXGiftMessageComposeViewController> weak = weakSelfAs<LXGiftMessageComposeViewController>();
  alert_->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + "delete-button.title"),
                                                   UIAlertActionStyleDefault, [weak](UIAlertAction&) {
                                                     if (auto self = weak.lock())
                                                       self->finish(LXGiftMessageComposeResultCancelled);
                                                   }));
  alert_->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + "cancel-button.title"),
                                                   UIAlertActionStyleCancel, [weak](UIAlertAction&) {
                                                     if (auto self = weak.lock()) self->textView()->becomeFirstResponder();
                                                   }));
  presentViewController(alert_, true);
}
