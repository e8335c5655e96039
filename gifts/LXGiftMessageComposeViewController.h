#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uikit/UIAlertController.h"
#include "ui/share/LXComposeViewController.h"

class LXGiftMessageComposeViewController;

enum LXGiftMessageComposeResult : uint64_t {
  LXGiftMessageComposeResultCancelled = 0,
  LXGiftMessageComposeResultChanged = 1,
  LXGiftMessageComposeResultUnchanged = 2,
};

class LXGiftMessageComposeViewControllerDelegate {
 public:
  virtual ~LXGiftMessageComposeViewControllerDelegate() = default;
  virtual void giftMessageComposeViewControllerDidFinishWithResult(LXGiftMessageComposeViewController& composer,
                                                                   LXGiftMessageComposeResult result) = 0;
};

// The sheet on which a gift's message is written: the compose look with the
// counter always shown. It sends nothing and never dismisses itself; its
// delegate hears the choice, reads `message` and dismisses it. An empty text
// stands for the default message. Main thread only.
class LXGiftMessageComposeViewController : public LXComposeViewController {
 public:
  static Ref<LXGiftMessageComposeViewController> initWithEditableMessage(std::optional<std::string> editableMessage,
                                                                        std::optional<std::string> defaultMessage);
  LXGiftMessageComposeViewController(std::optional<std::string> editableMessage,
                                     std::optional<std::string> defaultMessage);

  void setDelegate(Weak<LXGiftMessageComposeViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::optional<std::string>& editableMessage() const { return editableMessage_; }
  const std::optional<std::string>& defaultMessage() const { return defaultMessage_; }
  // The text when there is some, else (also before the view loads) the default.
  std::optional<std::string> message() const;
  // Shown while the caller sends the message: confirm stays off.
  void setSending(bool sending);
  const Ref<UIAlertController>& unsavedContentsAlert() const { return alert_; }

  void viewDidLoad() override;
  bool canSubmit() override;
  void didClickConfirmationButton();
  void didClickCancellationButton();
  std::string className() const override { return "LXGiftMessageComposeViewController"; }

 private:
  void finish(LXGiftMessageComposeResult result);

  Weak<LXGiftMessageComposeViewControllerDelegate> delegate_;
  std::optional<std::string> editableMessage_;
  std::optional<std::string> defaultMessage_;
  Ref<UIAlertController> alert_;
  bool sending_ = false;
};
