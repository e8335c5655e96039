#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/uikit/UINavigationController.h"

class MFMailComposeViewController;

enum MFMailComposeResult : int64_t {
  MFMailComposeResultCancelled = 0,
  MFMailComposeResultSaved = 1,
  MFMailComposeResultSent = 2,
  MFMailComposeResultFailed = 3,
};

class MFMailComposeViewControllerDelegate {
 public:
  virtual ~MFMailComposeViewControllerDelegate() = default;
  // The composer does not dismiss itself; the delegate does.
  virtual void didFinishWithResult(MFMailComposeViewController& controller, MFMailComposeResult result,
                                   const Ref<NSError>& error) = 0;
};

// The system's mail composer, a recording stand-in: it keeps what the caller
// filled in and shows it under a bar with Cancel and Send; Send or a test's
// finishWithResult reports the result to the delegate. Nothing is sent.
class MFMailComposeViewController : public UINavigationController {
 public:
  struct Attachment {
    Data data;
    std::string mimeType;
    std::string fileName;
  };

  static Ref<MFMailComposeViewController> create();
  // Whether the device has a mail account; tests change it (yes by default).
  static bool canSendMail();
  static void setCanSendMail(bool can);

  Ref<MFMailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_.lock(); }
  void setMailComposeDelegate(const Ref<MFMailComposeViewControllerDelegate>& delegate) { delegate_ = delegate; }

  void setToRecipients(std::vector<std::string> recipients);
  void setCcRecipients(std::vector<std::string> recipients) { cc_ = std::move(recipients); }
  void setBccRecipients(std::vector<std::string> recipients) { bcc_ = std::move(recipients); }
  void setSubject(std::string subject);
  void setMessageBody(std::string body, bool isHTML);
  void addAttachmentData(Data data, std::string mimeType, std::string fileName);

  const std::vector<std::string>& toRecipients() const { return to_; }
  const std::vector<std::string>& ccRecipients() const { return cc_; }
  const std::vector<std::string>& bccRecipients() const { return bcc_; }
  const std::string& subject() const { return subject_; }
  const std::string& messageBody() const { return body_; }
  bool isHTML() const { return html_; }
  const std::vector<Attachment>& attachments() const { return attachments_; }

  // The user ended the composer: reported once to the delegate.
  void finishWithResult(MFMailComposeResult result);
  bool isFinished() const { return finished_; }

 private:
  void refresh();

  Weak<MFMailComposeViewControllerDelegate> delegate_;
  std::vector<std::string> to_, cc_, bcc_;
  std::string subject_, body_;
  bool html_ = false;
  std::vector<Attachment> attachments_;
  bool finished_ = false;
  Ref<UIViewController> screen_;
  Ref<UILabel> summary_;
};
