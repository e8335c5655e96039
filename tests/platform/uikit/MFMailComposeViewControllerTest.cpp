/*
 * Presents the mail composer and the browser sheet from a root controller in a shown window,
 * presses their own navigation bar buttons and checks what the delegate hears. Both tests follow
 * one order: present with animation, settle the manual clock, act, then settle again before
 * reading what is still presented. One delegate object serves both sheets and asks each to dismiss
 * itself, so the report and the dismissal are checked together.
 */
#include "platform/uikit/MFMailComposeViewController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/SFSafariViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ShownWindow.h"

namespace {

// Dismisses what finished, as the app's shared delegates do.
class Closer : public MFMailComposeViewControllerDelegate, public SFSafariViewControllerDelegate {
 public:
  // Appends rather than keeping the last result, so a second report for one composer would show up
  // as an extra entry.
  void didFinishWithResult(MFMailComposeViewController& composer, MFMailComposeResult result, const Ref<NSError>&) override {
    results.push_back(result);
    composer.dismissViewControllerAnimated(true);
  }
  void safariViewControllerDidFinish(SFSafariViewController& safari) override {
    ++finished;
    safari.dismissViewControllerAnimated(true);
  }
  std::vector<MFMailComposeResult> results;
  int finished = 0;
};

// The clock is declared first, so it exists before the window and controllers are built and is
// destroyed after them.
class SystemSheetsTest : public ::testing::Test {
 public:
  void settle() {
    settleOnClock(clock.clock());
  }
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  Ref<Closer> closer = std::make_shared<Closer>();
};

TEST_F(SystemSheetsTest, TheMailComposerKeepsTheMessageAndReportsOnce) {
  EXPECT_TRUE(MFMailComposeViewController::canSendMail());
  Ref<MFMailComposeViewController> composer = MFMailComposeViewController::create();
  composer->setMailComposeDelegate(closer);
  composer->setToRecipients({"help@example.org"});
  composer->setSubject("Feedback");
  composer->setMessageBody("<p>Hello</p>", true);
  // The length 3 counts the letters of "log" without the terminating zero.
  composer->addAttachmentData(Data("log", 3), "text/plain", "log.txt");
  root->presentViewController(composer, true);
  settle();
  EXPECT_EQ(composer->topViewController()->title(), "Feedback");
  EXPECT_EQ(composer->toRecipients(), std::vector<std::string>{"help@example.org"});
  EXPECT_TRUE(composer->isHTML());
  // An assertion rather than an expectation, because the next line reads element 0 and must not
  // run on an empty list.
  ASSERT_EQ(composer->attachments().size(), 1u);
  EXPECT_EQ(composer->attachments()[0].fileName, "log.txt");
  // Send, as the bar's button does; a later Cancel is not reported.
  composer->topViewController()->navigationItem()->rightBarButtonItem()->sendAction();
  composer->finishWithResult(MFMailComposeResultCancelled);
  settle();
  EXPECT_EQ(closer->results, std::vector<MFMailComposeResult>{MFMailComposeResultSent});
  EXPECT_EQ(root->presentedViewController(), nullptr);

  // The flag is static and outlives this test, so it is put back to true at the end; the opening
  // check above relies on that value.
  MFMailComposeViewController::setCanSendMail(false);
  EXPECT_FALSE(MFMailComposeViewController::canSendMail());
  MFMailComposeViewController::setCanSendMail(true);
}

TEST_F(SystemSheetsTest, TheBrowsersDoneButtonDismissesItAndTellsTheDelegate) {
  Ref<SFSafariViewController> safari = SFSafariViewController::createWithURL("https://example.org/help");
  safari->setDelegate(closer);
  root->presentViewController(safari, true);
  settle();
  EXPECT_EQ(safari->URL(), "https://example.org/help");
  safari->topViewController()->navigationItem()->leftBarButtonItem()->sendAction();
  settle();
  // A count rather than a flag, so being told twice would fail as well.
  EXPECT_EQ(closer->finished, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
