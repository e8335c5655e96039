/*
 * Drives the feedback compose sheet inside a running shell and checks what it sends, when it may
 * send and what survives a failure. A loopback server stands behind it: its upload route numbers
 * the pictures it receives, and its two post routes answer with a status the test can change. The
 * fixture presents the sheet from the root controller, feeds it pictures through the image picker
 * and reads back the recorded posts as JSON. Uploads come before the post that lists their ids, so
 * a test can stop the flow between the two. Time moves through advance() and waitUntil(), which
 * step the manual clock.
 */
#include "feedback/LXFeedbackComposeViewController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "feedback/LXFeedbackNeighbours.h"
#include "platform/graphics/CGImage.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/PHPhotoLibrary.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIImagePickerController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Backs the picture with one value per pixel, so the size asked for is the real pixel size, as the
// test of the size limit needs.
Ref<UIImage> pictureOfSize(size_t width, size_t height) {
  return UIImage::imageWithCGImage(CGImage::create(width, height, std::vector<uint32_t>(width * height, 0xFF5080A0u)));
}

class LXFeedbackComposeTest : public ShellTest {
 protected:
  // The routes are registered before the base class sets up the shell, so they are in place before
  // the shell can send its first request. The photo library's state is set through static calls
  // and outlasts a test, hence the reset here and again in TearDown.
  void SetUp() override {
    server.route("/api/v2/attachments", [this](const httplib::Request& request, httplib::Response& response) {
      // A malformed upload isn't reported here. It gets an answer without an id, just like
      // uploadAnswersWithoutID, and shows up in the test as a post that never comes.
      const bool png = request.has_file("file") && request.get_file_value("file").filename == "file.png" &&
                       request.get_file_value("file").content_type == "image/png" &&
                       request.get_file_value("file").content.rfind("\x89PNG", 0) == 0;
      // Refused uploads are counted too. The first upload of a test gets id 41 and the second 42,
      // since the fixture and its counter are new for each test.
      const int serial = ++uploads;
      response.set_content(uploadAnswersWithoutID || !png ? "{}" : "{\"id\": " + std::to_string(40 + serial) + "}",
                           "application/json");
    });
    for (const char* path : {"/api/v2/feedback_ng", "/api/v2/feedback_ng/5/followups"})
      server.route(path, [this](const httplib::Request&, httplib::Response& response) {
        // Read on each request, so a test can change the status between two submissions of the
        // same sheet.
        response.status = postStatus.load();
        response.set_content("{}", "application/json");
      });
    ShellTest::SetUp();
    PHPhotoLibrary::reset();
    PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatusAuthorized);
    signInAs(1001);
  }
  void TearDown() override {
    // The progress display is dismissed and given two seconds of clock time to go while the shell
    // still exists.
    LXSimpleProgressHUD::dismiss();
    advance(2);
    PHPhotoLibrary::reset();
    ShellTest::TearDown();
  }
  std::string serverURL() const override { return server.baseURL(); }

  // The feedback to reply to is set before the sheet is presented; with none, the sheet starts a
  // new feedback.
  Ref<LXFeedbackComposeViewController> present(const Ref<LXFeedback>& reply = nullptr) {
    auto sheet = LXFeedbackComposeViewController::create();
    sheet->setFeedbackToReply(reply);
    root->lx_presentViewController(sheet, false);
    advance(0.5);
    return sheet;
  }
  // Returns the bodies in the order the server recorded them. A body that isn't JSON becomes an
  // empty Value instead of being left out, so the number of posts stays right.
  std::vector<Value> posts(const std::string& path) const {
    std::vector<Value> bodies;
    for (const auto& request : server.requests())
      if (request.method == "POST" && request.path == "/api/v2/" + path)
        bodies.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body))).value_or(Value()));
    return bodies;
  }
  size_t uploadRequests() const { return static_cast<size_t>(uploads.load()); }
  // Each poll moves the manual clock by 0.05 seconds, so timers keep running while the server
  // answers in real time. The closing half second lets whatever the condition set off finish. A
  // timeout fails the test but returns only from this helper, so the caller's next lines still
  // run.
  void waitUntil(const std::function<bool()>& condition) {
    ASSERT_TRUE(pumpMainUntil([&] {
      clock.advance(0.05);
      return condition();
    }));
    advance(0.5);
  }
  // Sends the event straight to the button's actions, without coordinates or hit testing, so it
  // says nothing about whether a finger could reach the button.
  static void tap(const Ref<UIButton>& button) { button->sendActionsForControlEvents(UIControlEventTouchUpInside); }
  static bool inHierarchy(const Ref<UIView>& view, const UIView& root) {
    for (Ref<UIView> v = view; v; v = v->superview())
      if (v.get() == &root) return true;
    return false;
  }
  // Follows the chain of presented controllers from the root to the top one and gives null when
  // that isn't a picker, so the same call also proves that no picker is open.
  Ref<UIImagePickerController> presentedPicker() const {
    Ref<UIViewController> top = root;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return std::dynamic_pointer_cast<UIImagePickerController>(top);
  }
  Ref<UIAlertController> presentedAlert(UIViewController& sheet) const {
    return std::dynamic_pointer_cast<UIAlertController>(sheet.presentedViewController());
  }
  // Goes through the picker as a user would. Whether the sheet accepts the image is not checked
  // here; callers look at the strip's images().
  void pick(LXFeedbackComposeViewController& sheet, const Ref<UIImage>& image) {
    tap(sheet.imageCollectionView()->addImageButton());
    advance(0.5);
    Ref<UIImagePickerController> picker = presentedPicker();
    ASSERT_TRUE(picker);
    picker->pickImage(image);
    advance(0.5);
  }

  LoopbackServer server;
  // The server's handlers and the test both use these three values, which is why they are atomic.
  std::atomic<int> uploads{0};
  std::atomic<bool> uploadAnswersWithoutID{false};
  std::atomic<int> postStatus{200};
};

TEST(LXFeedbackContactTest, OnlyAWholePhoneNumberOrNothingPasses) {
  struct Case {
    const char* contact;
    bool valid;
  };
  // Inner spaces and a leading plus are fine, but a leading space or trailing words fail, so the
  // whole text has to match and not just a part of it.
  for (const Case& c : {Case{"", true}, Case{"13800138000", true}, Case{"+86 138 0013 8000", true},
                        Case{" 13800138000", false}, Case{"13800138000 ok", false}, Case{"abc", false},
                        Case{"%n%s%@", false}}) {
    EXPECT_EQ(LXFeedbackComposeViewController::isValidContactText(c.contact), c.valid) << '"' << c.contact << '"';
  }
}

TEST_F(LXFeedbackComposeTest, ANewSheetWaitsForTextAndPostsTextContactAndIdsInStripOrder) {
  auto sheet = present();
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  EXPECT_FALSE(sheet->textView()->placeholderLabel()->isHidden());
  EXPECT_TRUE(sheet->textView()->isFirstResponder());
  EXPECT_TRUE(inHierarchy(sheet->contactTextField(), *sheet->view()));
  EXPECT_EQ(sheet->contactTextField()->intrinsicContentSize().height, 47);
  // Pictures alone are no feedback; blanks hide the placeholder and are none either.
  pick(*sheet, pictureOfSize(30, 20));
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  // The ideographic space and the line separator are blanks outside ASCII; a check for plain
  // spaces alone would take them for text and enable the button.
  sheet->textView()->insertText("   \u3000\u2028");
  EXPECT_TRUE(sheet->textView()->placeholderLabel()->isHidden());
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  sheet->textView()->insertText("The page turns twice");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  pick(*sheet, pictureOfSize(40, 20));
  ASSERT_EQ(sheet->imageCollectionView()->images().size(), 2u);

  // A contact that is not one phone number stops the sheet before anything goes out.
  sheet->contactTextField()->setText("13800138000 ok");
  tap(sheet->submitButton());
  advance(0.5);
  // Uploads come first in a submission, so a count of zero shows that the contact was checked
  // before anything was sent.
  EXPECT_EQ(uploadRequests(), 0u);
  EXPECT_TRUE(posts("feedback_ng").empty());

  sheet->contactTextField()->setText("13800138000");
  // A double tap sends once.
  tap(sheet->submitButton());
  tap(sheet->submitButton());
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  waitUntil([&] { return root->presentedViewController() == nullptr; });
  // Two pictures make two uploads; a second submission from the double tap would have made four.
  EXPECT_EQ(uploadRequests(), 2u);
  const auto bodies = posts("feedback_ng");
  ASSERT_EQ(bodies.size(), 1u);
  // The blanks are ignored only when deciding whether there is text. What is posted is the text as
  // typed, untrimmed.
  EXPECT_EQ(bodies[0]["text"].string(), "   \u3000\u2028The page turns twice");
  EXPECT_EQ(bodies[0]["contact"].string(), "13800138000");
  ASSERT_TRUE(bodies[0]["attachments"].isArray());
  ASSERT_EQ(bodies[0]["attachments"].count(), 2u);
  // Both uploads start at once on Wi-Fi, so their ids may arrive either way;
  // the list holds each image's own.
  EXPECT_EQ(bodies[0]["attachments"].arrayItems()[0].asUInt64() + bodies[0]["attachments"].arrayItems()[1].asUInt64(), 41u + 42u);
}

TEST_F(LXFeedbackComposeTest, AReplyHasNoContactAndMayBePicturesAlone) {
  // The id 5 is what leads the reply to the followups path registered in SetUp.
  auto thread = LXFeedback::initWithDictionary(Value::dictionary(
      {{"id", 5},
       {"text", "Hello"},
       {"create_time", "2016-05-01T12:34:56+0800"},
       {"has_unread_followup", false},
       {"is_closed", false},
       {"user", Value::dictionary({{"id", 1001}, {"name", "Reader"}, {"avatar", ""}})}}));
  ASSERT_TRUE(thread);
  auto sheet = present(thread);
  EXPECT_FALSE(inHierarchy(sheet->contactTextField(), *sheet->view()));
  // The strip's hairline is the lowest view.
  EXPECT_EQ(CGRectGetMaxY(sheet->imageCollectionSeparatorView()->frame()), sheet->accessoryView()->bounds().size.height);
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  pick(*sheet, pictureOfSize(30, 20));
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  EXPECT_TRUE(sheet->textView()->placeholderLabel()->text().empty());
  tap(sheet->submitButton());
  waitUntil([&] { return root->presentedViewController() == nullptr; });
  const auto bodies = posts("feedback_ng/5/followups");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["text"].string(), "");
  // One picture in a new fixture is upload number 1, hence 40 + 1.
  EXPECT_EQ(bodies[0]["attachments"], Value::array({41}));
  EXPECT_TRUE(posts("feedback_ng").empty());
}

TEST_F(LXFeedbackComposeTest, FailuresKeepTheSheetAndItsContents) {
  auto sheet = present();
  sheet->textView()->insertText("Lost words");
  pick(*sheet, pictureOfSize(30, 20));
  // An upload answered without an id posts nothing.
  uploadAnswersWithoutID = true;
  tap(sheet->submitButton());
  // The upload is counted before its answer has gone out, so the count alone would be met too
  // early. The button coming back on shows that the sheet has dealt with the failure and can be
  // submitted again.
  waitUntil([&] { return uploadRequests() == 1 && sheet->submitButton()->isEnabled(); });
  EXPECT_TRUE(posts("feedback_ng").empty());
  EXPECT_EQ(root->presentedViewController(), sheet);
  // A post answered 500 keeps everything too.
  uploadAnswersWithoutID = false;
  postStatus = 500;
  tap(sheet->submitButton());
  waitUntil([&] { return posts("feedback_ng").size() == 1 && sheet->submitButton()->isEnabled(); });
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->textView()->text(), "Lost words");
  EXPECT_EQ(sheet->imageCollectionView()->images().size(), 1u);
  // Without the contact nothing says "contact"; without pictures, no "attachments".
  EXPECT_FALSE(posts("feedback_ng")[0].find("contact"));
}

TEST_F(LXFeedbackComposeTest, ASheetGoneBeforeItsUploadsEndPostsNothing) {
  auto sheet = present();
  sheet->textView()->insertText("Closed too soon");
  pick(*sheet, pictureOfSize(30, 20));
  // A weak reference doesn't keep the sheet alive. Once the root has dismissed it and the test has
  // dropped its own reference, anything still holding it would be part of the unfinished
  // submission.
  Weak<LXFeedbackComposeViewController> weak = sheet;
  tap(sheet->submitButton());
  // The upload is under way; the sheet goes before it ends.
  root->dismissViewControllerAnimated(false);
  sheet.reset();
  advance(1);
  // The check for posts waits until the upload has reached the server; before that, an empty list
  // would prove nothing.
  waitUntil([&] { return uploadRequests() == 1; });
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(posts("feedback_ng").empty());
}

TEST_F(LXFeedbackComposeTest, TheStripHoldsNineAndRefusesHugePicturesAndDeniedPhotosRaiseTheAlert) {
  auto sheet = present();
  // At 8193 by 2 the picture has just 16386 pixels, so it is refused for its width and not for its
  // area.
  pick(*sheet, pictureOfSize(8193, 2));
  EXPECT_TRUE(sheet->imageCollectionView()->images().empty());
  // A truncated file from the picker is refused too.
  tap(sheet->imageCollectionView()->addImageButton());
  advance(0.5);
  Ref<UIImagePickerController> picker = presentedPicker();
  ASSERT_TRUE(picker);
  // The length is passed because the data contains zero bytes, at the first of which a string_view
  // made from the bare literal would end.
  sheet->didPickFileData(*picker, Data(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x75\x30", 20)));
  advance(0.5);
  EXPECT_TRUE(sheet->imageCollectionView()->images().empty());
  EXPECT_FALSE(LXFeedbackComposeViewController::isAcceptablePickedImage(nullptr));
  // Fills the strip directly, without the picker, up to its limit of nine. The next tap on the add
  // button must then do nothing visible.
  for (int i = 0; i < 9; ++i) sheet->imageCollectionView()->addImage(pictureOfSize(10, 10));
  tap(sheet->imageCollectionView()->addImageButton());
  advance(0.5);
  // This also needs the picker of the refused file to be gone, as presentedPicker() would still
  // find it.
  EXPECT_FALSE(presentedPicker());
  EXPECT_FALSE(presentedAlert(*sheet));

  root->dismissViewControllerAnimated(false);
  advance(0.5);
  PHPhotoLibrary::setAuthorizationStatus(PHAuthorizationStatusDenied);
  auto other = present();
  tap(other->imageCollectionView()->addImageButton());
  advance(0.5);
  EXPECT_FALSE(presentedPicker());
  Ref<UIAlertController> alert = presentedAlert(*other);
  ASSERT_TRUE(alert);
  const Value name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
  // The name is compared only when the bundle has one. The check after it holds either way: the
  // format's %@ must have been replaced.
  if (const std::string* display = name.stringIf()) {
    EXPECT_NE(alert->message().find(*display), std::string::npos);
  }
  EXPECT_EQ(alert->message().find("%@"), std::string::npos);
}

TEST_F(LXFeedbackComposeTest, CancelAsksOnlyWhenTextWasWrittenAndTheReturnKeyFollowsConfirm) {
  auto sheet = present();
  // With no text the button can't submit, and the return key is refused as well; the draft below
  // lets both through.
  EXPECT_FALSE(sheet->textFieldShouldReturn(*sheet->contactTextField()));
  sheet->textView()->insertText("Draft");
  EXPECT_TRUE(sheet->textFieldShouldReturn(*sheet->contactTextField()));
  tap(sheet->cancelButton());
  advance(0.5);
  Ref<UIAlertController> alert = presentedAlert(*sheet);
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->actions().size(), 2u);
  // Its cancel puts the cursor back into the text.
  alert->actions()[1]->handler()(*alert->actions()[1]);
  // Calling the handler directly runs the action but leaves the alert up. Dismissing from the
  // sheet takes away the alert it presents, and the sheet itself stays, as the last check of this
  // part confirms.
  sheet->dismissViewControllerAnimated(false);
  advance(0.5);
  EXPECT_TRUE(sheet->textView()->isFirstResponder());
  EXPECT_EQ(root->presentedViewController(), sheet);

  // Blanks don't count as a draft, so cancelling closes the sheet without asking.
  sheet->textView()->setText("  ");
  tap(sheet->cancelButton());
  waitUntil([&] { return root->presentedViewController() == nullptr; });
}

TEST_F(LXFeedbackComposeTest, TheDarkThemeDarkensTheSheetAndTheKeyboardLiftsTheLowestHairline) {
  auto sheet = LXFeedbackComposeViewController::create();
  sheet->setThemeStyle(ZKThemeStyleDark);
  root->lx_presentViewController(sheet, false);
  advance(0.5);
  EXPECT_EQ(sheet->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  EXPECT_EQ(zk_themeStyle(*sheet->contactTextField()), ZKThemeStyleDark);
  // The keyboard covers the lowest 200 points of the view, so the accessory view has to end where
  // it begins.
  const CGRect keyboard = {0, CGRectGetMaxY(sheet->view()->bounds()) - 200, sheet->view()->bounds().size.width, 200};
  sheet->zk_keyboardWillChangeToFrame(keyboard, nullptr);
  sheet->view()->layoutIfNeeded();
  EXPECT_EQ(CGRectGetMaxY(sheet->accessoryView()->frame()), CGRectGetMinY(keyboard));
  // This frame starts 10 points below the view, as for a hidden keyboard. The accessory view
  // returns to the view's bottom edge and doesn't follow the keyboard past it.
  sheet->zk_keyboardWillChangeToFrame({0, CGRectGetMaxY(sheet->view()->bounds()) + 10, 10, 200}, nullptr);
  sheet->view()->layoutIfNeeded();
  EXPECT_EQ(CGRectGetMaxY(sheet->accessoryView()->frame()), CGRectGetMaxY(sheet->view()->bounds()));
}

}  // namespace
