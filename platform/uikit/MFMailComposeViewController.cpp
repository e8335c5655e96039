/*
 * Builds a mail composer as a navigation controller around one screen, whose label shows a
 * plain-text preview of the recipients, subject and body. The setters for those three store their
 * value and run refresh(), which rebuilds the whole preview. Cancel and Send both end in
 * finishWithResult(), which passes the outcome to the delegate at most once. Setters rely on the
 * screen and label that create() makes, so a composer has to come from there.
 */
#include "platform/uikit/MFMailComposeViewController.h"

#include <atomic>

#include "platform/uikit/UIFont.h"

namespace {

// Atomic, so the flag can be read and changed from different threads without a lock.
std::atomic<bool>& canSend() {
  static std::atomic<bool> can{true};
  return can;
}

constexpr double kPadding = 16;

// The separator goes in only once there is text before it: {"a", "b"} gives "a, b", and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace

bool MFMailComposeViewController::canSendMail() { return canSend(); }
void MFMailComposeViewController::setCanSendMail(bool can) { canSend() = can; }

Ref<MFMailComposeViewController> MFMailComposeViewController::create() {
  auto composer = std::make_shared<MFMailComposeViewController>();
  composer->screen_ = std::make_shared<UIViewController>();
  composer->screen_->setTitle("New Message");
  Weak<MFMailComposeViewController> weak = composer;
  // The handlers hold the composer weakly because it owns the screen whose bar items keep them; a
  // strong reference would close a cycle and the composer would never be freed.
  auto finisher = [weak](MFMailComposeResult result) {
    return [weak, result](UIBarButtonItem&) {
      if (Ref<MFMailComposeViewController> c = weak.lock()) c->finishWithResult(result);
    };
  };
  const Ref<UINavigationItem>& item = composer->screen_->navigationItem();
  item->setLeftBarButtonItem(UIBarButtonItem::itemWithBarButtonSystemItem(UIBarButtonSystemItemCancel,
                                                                          finisher(MFMailComposeResultCancelled)));
  item->setRightBarButtonItem(UIBarButtonItem::itemWithTitle("Send", UIBarButtonItemStyleDone, finisher(MFMailComposeResultSent)));
  composer->summary_ = UILabel::create();
  composer->summary_->setNumberOfLines(0);
  composer->summary_->setFont(UIFont::systemFontOfSize(15));
  composer->setViewControllers({composer->screen_}, false);
  return composer;
}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
  to_ = std::move(recipients);
  refresh();
}

void MFMailComposeViewController::setSubject(std::string subject) {
  subject_ = std::move(subject);
  screen_->setTitle(subject_.empty() ? "New Message" : subject_);
  refresh();
}

void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  body_ = std::move(body);
  html_ = isHTML;
  refresh();
}

void MFMailComposeViewController::addAttachmentData(Data data, std::string mimeType, std::string fileName) {
  attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

void MFMailComposeViewController::refresh() {
  summary_->setText("To: " + joined(to_) + "\nSubject: " + subject_ + "\n\n" + body_);
  const Ref<UIView>& root = screen_->view();
  root->setBackgroundColor(UIColor::whiteColor());
  if (!summary_->superview()) root->addSubview(summary_);
  // The padding comes off both sides: a root 320 wide leaves 288 for the text. The label is then
  // measured at that width, with a height limit large enough not to matter.
  double width = root->bounds().size.width - 2 * kPadding;
  summary_->setFrame(CGRectMake(kPadding, kPadding, width, summary_->sizeThatFits({width, 1e6}).height));
}

void MFMailComposeViewController::finishWithResult(MFMailComposeResult result) {
  if (finished_) return;
  finished_ = true;
  // Set before the delegate runs, finished_ turns away a nested call; this reference keeps the
  // composer alive if the delegate drops the last other one.
  Ref<MFMailComposeViewController> keep = selfAs<MFMailComposeViewController>();
  if (Ref<MFMailComposeViewControllerDelegate> delegate = delegate_.lock()) delegate->didFinishWithResult(*this, result, nullptr);
}
