// The annotation sheet over the sample book of a signed-in reader: sharing
// choices by account and Weibo binding, remembered between sheets, the
// confirm and cancel rules, the keyboard, the excerpt label, the route.
#include <gtest/gtest.h>

#include <atomic>

#include "app/LXNeighbours.h"
#include "notes/LXNotesNeighbours.h"
#include "notes/LXWriteAnnotationViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGraphics.h"
#include "tests/notes/NotesBookFixture.h"
#include "tests/support/ColorContrast.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/share/ZKActivity.h"

namespace notes_test {
namespace {

using Sheet = LXWriteAnnotationViewController;

// A Weibo binding the test controls: a token, and authorisations it answers by hand.
class SheetTestWeibo : public LXWeiboShareManager {
 public:
  std::string token() const override { return token_; }
  // Keeps the completion instead of calling it, so a test decides when the authorisation ends and
  // with what result. A second request replaces the first.
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override {
    pending = std::move(completion);
  }
  std::string token_;
  std::function<void(bool)> pending;
};

// The smallest activity that the share sheet accepts. Its title is what the sheet's heading is
// checked against: "Network" gives "Share to Network".
class PostActivity : public ZKActivity {
 public:
  std::string activityType() const override { return ZKActivityTypePostToHalvik; }
  std::string activityTitle() const override { return "Network"; }
  Ref<UIImage> activityImage() const override { return nullptr; }
};

// Presents every sheet on one plain root controller, under a manual clock, so a presentation or
// dismissal is finished as soon as settleOnClock returns. Root can hold one sheet at a time, which
// is why the table tests close theirs at the end of each pass.
class LXWriteAnnotationViewControllerTest : public NotesBookTest {
 protected:
  void SetUp() override {
    NotesBookTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
    // looked for here before the context is used.
    if (HasFatalFailure()) return;
    LXNotesRegisterNeighbours();
    // Each lookup gets the same object, so a token set by a test, even after a sheet is open, is
    // what the sheet reads.
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [this] { return weibo; });
    // The reader has its chapters laid out when it asks for a sheet.
    Ref<LXExtendedReaderContext> reader = worksContext->readerContext();
    ASSERT_TRUE(reader);
    // The flag is shared with the completion rather than captured by reference: if the wait below
    // times out, a late callback still writes to live memory.
    auto built = std::make_shared<std::atomic<bool>>(false);
    reader->buildChapterNumberOfPagesCacheWithCompletion([built] { built->store(true); });
    ASSERT_TRUE(pumpMainUntil([&] { return built->load(); }, 60));
    // The chapter index is looked up from the package, not written down. The four numbers after it
    // are the ones the route test uses when it stores a note.
    const auto chapter = static_cast<uint64_t>(worksContext->indexWithPackageID(kChapterOne));
    passage = worksContext->readerCompatibleLocationWithExternalLocation({chapter, 111, 0, 111, 12});
  }
  void TearDown() override {
    // The bars hang on a static list, not on the window, so one left open would be counted by the
    // next test that checks that list.
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    window->setRootViewController(nullptr);
    // Runs what the dismissals left on the clock while the window, the root and the session still
    // exist. The base class takes its part down last.
    settleOnClock(clock.clock());
    NotesBookTest::TearDown();
  }

  Ref<Sheet> present(const Ref<Sheet>& sheet) {
    root->presentViewController(sheet, false);
    settleOnClock(clock.clock());
    // Layout is done here so that callers can read real frames and bounds at once, as the keyboard
    // and excerpt tests do.
    window->layoutIfNeeded();
    return sheet;
  }
  Ref<Sheet> composing() { return present(Sheet::composingAnnotationViewController(worksContext, passage)); }
  // The cast gives null both when nothing is presented and when something other than an alert is,
  // so the result also serves as the test for "did not ask".
  Ref<UIAlertController> alertOver(UIViewController& controller) {
    return std::dynamic_pointer_cast<UIAlertController>(controller.presentedViewController());
  }
  // Picks the action by position and passes on its title, so callers need no localized strings. In
  // the alerts that guard typed text, 0 discards and 1 keeps writing.
  void tap(UIAlertController& alert, size_t action) {
    ASSERT_TRUE(alert.selectActionWithTitle(alert.actions().at(action)->title()));
    settleOnClock(clock.clock());
  }
  // Pumps the main queue after dropping the session, so that an open sheet has reacted to the
  // change before the caller looks at it.
  void signOut() {
    context->setApiSession(nullptr);
    pumpMainUntilIdle();
  }
  static void store(const Value& items, const Value& visibility) {
    NSUserDefaults::standardUserDefaults()->setObject(items, Sheet::kSelectedItemsKey);
    NSUserDefaults::standardUserDefaults()->setObject(visibility, Sheet::kContentsVisibilityKey);
  }

  // Members are built in declaration order: the profile and the clock must be in force, and root
  // must exist, before showInWindow uses them. This phone is 375 points wide, the width the frames
  // below assume.
  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window = showInWindow(root);
  Ref<SheetTestWeibo> weibo = std::make_shared<SheetTestWeibo>();
  LXReaderExternalLocation passage;
};

// The dark sheet's title and text read at 4.5:1 on what lies behind them.
TEST_F(LXWriteAnnotationViewControllerTest, TheDarkSheetReadsAtFourAndAHalfToOne) {
  Ref<Sheet> sheet = composing();
  sheet->setThemeStyleType(1);
  window->layoutIfNeeded();
  EXPECT_GE(contrastRatio(sheet->titleLabel()->textColor()->CGColor(), sheet->view()->backgroundColor()->CGColor()),
            4.5);
  // The text view has a background of its own, so its text is measured against that and not
  // against the sheet's.
  EXPECT_GE(contrastRatio(sheet->textView()->textColor()->CGColor(), sheet->textView()->backgroundColor()->CGColor()),
            4.5);
}

TEST_F(LXWriteAnnotationViewControllerTest, SharingChoicesFollowTheAccountTheBindingAndWhatWasStored) {
  // Items are bit masks: 1 is the network, 4 is Weibo, 5 is both. Visibility 1 is public, 2
  // private. `selected` is what the bar marks, `items` what would really be shared: equal to
  // `selected` when public, 0 when private. So the anonymous row still marks the stored 5 but
  // shares 0. A stored value of the wrong type or range, such as "4" or 7, counts as nothing
  // stored.
  const struct {
    const char* name;
    bool signedIn;
    bool weiboBound;
    Value storedItems, storedVisibility;
    uint64_t enabled, selected, visibility, items;
  } cases[] = {
      {"anonymous, stored public", false, false, Value(uint64_t(5)), Value(uint64_t(1)), 0, 5, 2, 0},
      {"first use of an account", true, false, Value(), Value(), 1, 1, 1, 1},
      {"first use of an account bound to Weibo", true, true, Value(), Value(), 5, 5, 1, 5},
      {"stored private, Weibo off", true, true, Value(uint64_t(1)), Value(uint64_t(2)), 5, 1, 2, 0},
      {"stored public, Weibo off", true, true, Value(uint64_t(1)), Value(uint64_t(1)), 5, 1, 1, 1},
      {"stored values that are not choices", true, false, Value("x"), Value(uint64_t(7)), 1, 1, 1, 1},
      {"stored text is no number", true, false, Value("4"), Value("2"), 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The session carries over from row to row, so it is changed only where the row needs the
    // other state.
    if (!c.signedIn && context->user()) signOut();
    if (c.signedIn && !context->user()) {
      signIn("reader", "fixture-pass-1");
      // Waits for a user of account type, since the mere presence of a user does not show that the
      // account has arrived.
      ASSERT_TRUE(pumpMainUntil([&] { return context->user() && context->user()->type() == LXUser::kTypeAccount; }));
    }
    // The token and the stored choices must be in place before the sheet is built, because the
    // checks follow straight after it opens.
    weibo->token_ = c.weiboBound ? "bound" : "";
    store(c.storedItems, c.storedVisibility);
    auto sheet = composing();
    ZKSocialSharingBar& bar = *sheet->socialSharingBar();
    EXPECT_EQ(bar.allowedItems(), 5u);
    EXPECT_EQ(bar.enabledItems(), c.enabled);
    EXPECT_EQ(bar.selectedItems(), c.selected);
    EXPECT_EQ(sheet->contentsVisibility(), c.visibility);
    EXPECT_EQ(sheet->selectedSocialSharingBarItems(), c.items);
    // Frees root for the next row. Closing also stores this sheet's choices, which the next call
    // of store() overwrites.
    sheet->dismissViewControllerAnimated(false, nullptr);
    settleOnClock(clock.clock());
  }
}

TEST_F(LXWriteAnnotationViewControllerTest, ClosingRemembersTheChoicesForTheNextSheet) {
  weibo->token_ = "bound";
  auto first = composing();
  // Both values differ from what a bound account gets on first use, 5 and 1, so finding them on
  // the next sheet shows that they were remembered.
  first->socialSharingBar()->setSelectedItems(1);
  first->socialSharingBar()->setContentsVisibility(2);
  first->dismissViewControllerAnimated(false, nullptr);
  settleOnClock(clock.clock());
  auto next = composing();
  EXPECT_EQ(next->socialSharingBar()->selectedItems(), 1u);
  EXPECT_EQ(next->contentsVisibility(), 2u);
  // The network is still marked, but a private note shares nothing.
  EXPECT_EQ(next->selectedSocialSharingBarItems(), 0u);
}

TEST_F(LXWriteAnnotationViewControllerTest, CancelAsksOnlyWhenTheTextChanged) {
  // Two separate rules. Asking compares the text with the starting text exactly, so "a" becoming
  // "a " asks. Confirming needs something other than blanks, so " \n\t" asks but cannot be
  // confirmed, while an untouched "a" can be confirmed and closes without asking.
  const struct {
    const char* name;
    std::optional<std::string> editable;
    std::string typed;
    bool asks;
    bool confirmEnabled;
  } cases[] = {
      {"compose, nothing typed", std::nullopt, "", false, false},
      {"compose, typed", std::nullopt, "x", true, true},
      {"edit, untouched", std::string("a"), "a", false, true},
      {"edit, a blank added", std::string("a"), "a ", true, true},
      {"edit, cleared", std::string("a"), "", true, false},
      {"edit, blanks only", std::string("a"), " \n\t", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = present(c.editable ? Sheet::editingAnnotationViewController(worksContext, passage, *c.editable)
                                    : Sheet::composingAnnotationViewController(worksContext, passage));
    sheet->textView()->setText(c.typed);
    // UIKit reports typing to the delegate but not text set from code, so the call is made by
    // hand.
    sheet->textViewDidChange(*sheet->textView());
    EXPECT_EQ(sheet->confirmationButton()->isEnabled(), c.confirmEnabled);
    sheet->didClickCancellationButton();
    settleOnClock(clock.clock());
    Ref<UIAlertController> alert = alertOver(*sheet);
    EXPECT_EQ(alert != nullptr, c.asks);
    if (alert) {
      EXPECT_EQ(alert->actions().size(), 2u);
      tap(*alert, 1);  // keep writing
      EXPECT_EQ(root->presentedViewController(), sheet);
      // Keeping the text must not count as an answer for later: the second Cancel has to ask
      // again.
      sheet->didClickCancellationButton();
      settleOnClock(clock.clock());
      tap(*alertOver(*sheet), 0);  // discard
    }
    EXPECT_EQ(root->presentedViewController(), nullptr);
  }
}

TEST_F(LXWriteAnnotationViewControllerTest, ConfirmTellsTheHandlerElseTheDelegateAndNeverCloses) {
  struct Delegate : LXWriteAnnotationViewControllerDelegate {
    void writeAnnotationViewControllerDidFinishComposingAnnotation(LXWriteAnnotationViewController&) override {
      ++calls;
    }
    int calls = 0;
  };
  auto delegate = std::make_shared<Delegate>();
  auto sheet = composing();
  sheet->setDelegate(delegate);
  // Calls the method directly, past the button's enabled state, so the refusal of empty text is
  // checked in the method itself.
  sheet->didClickConfirmationButton();  // empty: nothing
  EXPECT_EQ(delegate->calls, 0);
  sheet->textView()->setText("worth it");
  sheet->didClickConfirmationButton();
  EXPECT_EQ(delegate->calls, 1);
  int handled = 0;
  // Once a handler is set it takes the delegate's place instead of joining it: `handled` goes to 1
  // and the delegate's count stays at 1.
  sheet->setDidFinishComposingAnnotationHandler([&] { ++handled; });
  sheet->didClickConfirmationButton();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(delegate->calls, 1);
  // Closing is left to whoever is told, so the sheet is still up after two accepted confirmations.
  EXPECT_EQ(root->presentedViewController(), sheet);

  // Sharing an annotation: an empty comment may be sent.
  auto sharing = present(Sheet::initWithWorksContext(worksContext, passage,
                                                     LXWriteAnnotationViewControllerOptionAllowsEmptyContent, {}));
  (void)sharing;
  // The first sharing sheet was asked for while the annotation sheet still occupied root. Root is
  // cleared and a new one presented, so the checks below run on a sheet that is really shown.
  root->dismissViewControllerAnimated(false, nullptr);
  settleOnClock(clock.clock());
  sharing = present(Sheet::initWithWorksContext(worksContext, passage,
                                                LXWriteAnnotationViewControllerOptionAllowsEmptyContent, {}));
  EXPECT_TRUE(sharing->confirmationButton()->isEnabled());
  sharing->setDidFinishComposingAnnotationHandler([&] { ++handled; });
  sharing->didClickConfirmationButton();
  EXPECT_EQ(handled, 2);
  // With only the empty-content option the sheet has no sharing bar, so callers must expect null
  // here.
  EXPECT_EQ(sharing->socialSharingBar(), nullptr);
}

TEST_F(LXWriteAnnotationViewControllerTest, TheReadersShareSheetSendsAnEmptyCommentWithTheExcerpt) {
  auto sheet = LXShareAnnotationViewController::create(std::make_shared<PostActivity>(), worksContext, passage);
  // The factory has to return the notes module's own subclass. The excerpt label and lx_submit are
  // reached through that type.
  auto ours = std::dynamic_pointer_cast<_LXNotesShareAnnotationViewController>(sheet);
  ASSERT_TRUE(ours);
  int sent = 0;
  sheet->setDidFinishComposingAnnotationHandler([&] { ++sent; });
  root->presentViewController(sheet, false);
  settleOnClock(clock.clock());
  window->layoutIfNeeded();
  EXPECT_EQ(sheet->titleLabel()->text(), "Share to Network");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  // Checked first, because the next line replaces a missing excerpt with "" and would then match
  // an empty label.
  EXPECT_NE(ours->abstractLabel()->text(), "");
  EXPECT_EQ(ours->abstractLabel()->text(), worksContext->displayStringWithExternalLocation(passage, true).value_or(""));
  ours->lx_submit();
  EXPECT_EQ(sent, 1);
  // An annotation's comment has no length limit.
  sheet->textView()->setText(std::string(600, 'x'));
  // The button's state is worked out in this call, so it must follow setText for the 600
  // characters to be judged.
  sheet->updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
}

// Cancel on the reader's share sheet keeps typed text as the annotation
// sheet does: it asks first, and only an untouched sheet closes at once.
TEST_F(LXWriteAnnotationViewControllerTest, TheReadersShareSheetAsksBeforeCancelDropsTypedText) {
  auto open = [&] {
    auto sheet = LXShareAnnotationViewController::create(std::make_shared<PostActivity>(), worksContext, passage);
    root->presentViewController(sheet, false);
    settleOnClock(clock.clock());
    window->layoutIfNeeded();
    return sheet;
  };
  // Goes through the button's control event, so the wiring from button to cancel rule is covered
  // as well.
  auto tapCancel = [&](LXShareAnnotationViewController& sheet) {
    sheet.cancelButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settleOnClock(clock.clock());
  };
  auto untouched = open();
  tapCancel(*untouched);
  EXPECT_EQ(root->presentedViewController(), nullptr) << "nothing typed: closes at once";

  auto typed = open();
  // No change notification follows, so Cancel has to read the text view itself to notice the text.
  typed->textView()->setText("a thought worth keeping");
  tapCancel(*typed);
  Ref<UIAlertController> alert = alertOver(*typed);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(),
            lx_localizedString("write-annotation-view-controller.cancelled-with-unsaved-contents-alert.title"));
  ASSERT_EQ(alert->actions().size(), 2u);
  tap(*alert, 1);  // keep writing
  EXPECT_EQ(root->presentedViewController(), typed);
  EXPECT_EQ(typed->textView()->text(), "a thought worth keeping");
  tapCancel(*typed);
  ASSERT_TRUE(alertOver(*typed));
  tap(*alertOver(*typed), 0);  // discard
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(LXWriteAnnotationViewControllerTest, AnAnonymousReaderGoingPublicIsAskedToSignInAndThenIsPublic) {
  signOut();
  auto sheet = composing();
  ZKSocialSharingBar& bar = *sheet->socialSharingBar();
  // Returning false refuses the change, and the alert comes up as a side effect. The visibility
  // must still be private, 2, while the question is open.
  EXPECT_FALSE(sheet->socialSharingBarShouldChangeContentsVisibility(bar, 1));
  EXPECT_EQ(sheet->contentsVisibility(), 2u);
  Ref<UIAlertController> alert = alertOver(*sheet);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), lx_localizedString("write-annotation-view-controller.halvik-not-signed-in-alert.title"));
  tap(*alert, 1);
  // Going private needs no account, so it is allowed at once.
  EXPECT_TRUE(sheet->socialSharingBarShouldChangeContentsVisibility(bar, 2));
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(pumpMainUntil([&] { return context->user() && context->user()->type() == LXUser::kTypeAccount; }));
  // The user's type can change before the sheet has heard of it. Draining the queue lets the sheet
  // update its bar and visibility, with no further tap.
  pumpMainUntilIdle();
  EXPECT_EQ(bar.enabledItems() & 1, 1u);
  EXPECT_EQ(bar.selectedItems() & 1, 1u);
  EXPECT_EQ(sheet->contentsVisibility(), 1u);
  EXPECT_EQ(sheet->selectedSocialSharingBarItems(), 1u);
}

TEST_F(LXWriteAnnotationViewControllerTest, SigningOutTakesTheNetworkAwayAndMakesTheNotePrivate) {
  auto sheet = composing();
  // Starts from a shared state, or the zeros after signing out would prove nothing.
  ASSERT_EQ(sheet->selectedSocialSharingBarItems(), 1u);
  signOut();
  EXPECT_EQ(sheet->socialSharingBar()->enabledItems() & 1, 0u);
  EXPECT_EQ(sheet->contentsVisibility(), 2u);
  EXPECT_EQ(sheet->selectedSocialSharingBarItems(), 0u);
}

TEST_F(LXWriteAnnotationViewControllerTest, BindingWeiboTurnsItsItemOnOnlyWhenItSucceeds) {
  // The failing pass goes first, so the bar that a success raises cannot disturb its expected
  // count of 0.
  for (bool success : {false, true}) {
    SCOPED_TRACE(success);
    auto sheet = composing();
    ZKSocialSharingBar& bar = *sheet->socialSharingBar();
    const uint64_t enabled = bar.enabledItems(), selected = bar.selectedItems();
    sheet->didSelectDisabledItemWithType(ZKSocialSharingBarItemTypeWeibo);
    Ref<UIAlertController> alert = alertOver(*sheet);
    ASSERT_TRUE(alert);
    tap(*alert, 0);
    ASSERT_TRUE(weibo->pending);
    auto pending = std::move(weibo->pending);
    // A moved-from std::function has an unspecified value, so it is cleared by hand. Otherwise the
    // check on `pending` in the next pass could be met by this one's leftover.
    weibo->pending = nullptr;
    pending(success);
    settleOnClock(clock.clock());
    // Success adds bit 4 to whatever was there, for example 1 becomes 5. The token is not set in
    // this test, so the change comes from the completion's result alone.
    EXPECT_EQ(bar.enabledItems(), success ? enabled | 4 : enabled);
    EXPECT_EQ(bar.selectedItems(), success ? selected | 4 : selected);
    EXPECT_EQ(LXReaderOneShotAlertController::oneShotAlertControllers().size(), success ? 1u : 0u);
    sheet->dismissViewControllerAnimated(false, nullptr);
    settleOnClock(clock.clock());
  }
}

TEST_F(LXWriteAnnotationViewControllerTest, TheKeyboardLiftsTheBottomOfTheBarOrTheExcerpt) {
  for (bool composes : {true, false}) {
    SCOPED_TRACE(composes);
    auto sheet = present(composes ? Sheet::composingAnnotationViewController(worksContext, passage)
                                  : Sheet::editingAnnotationViewController(worksContext, passage, "old"));
    const double height = sheet->view()->bounds().size.height;
    // The keyboard's top is 300 above the view's bottom, so the constraint moves by -300.
    sheet->zk_keyboardWillChangeToFrame({0, height - 300, 375, 300}, nullptr);
    EXPECT_EQ(sheet->bottomLayoutConstraint()->constant(), -300);
    // Here the keyboard starts 10 below the view. The overlap would be negative, and the constant
    // must stop at 0 rather than push the content down.
    sheet->zk_keyboardWillChangeToFrame({0, height + 10, 375, 300}, nullptr);
    EXPECT_EQ(sheet->bottomLayoutConstraint()->constant(), 0);
    sheet->dismissViewControllerAnimated(false, nullptr);
    settleOnClock(clock.clock());
  }
}

TEST_F(LXWriteAnnotationViewControllerTest, TheExcerptLabelMeasuresAndCutsItsPassage) {
  auto label = _LXWriteAnnotationViewController_AbstractLabel::create();
  // Without text the label takes no room at all, not even its insets.
  EXPECT_EQ(label->intrinsicContentSize().height, 0);
  // Width 0: every paragraph is one line; lines after the first take at
  // least the minimum line height.
  const double inset = 15;
  label->setText("one");
  const double oneLine = label->intrinsicContentSize().height;
  EXPECT_GT(oneLine, 2 * inset);
  label->setText("one\ntwo\nthree");
  EXPECT_EQ(label->intrinsicContentSize().height - oneLine, 2 * label->minimumLineHeight());
  // A width that is positive but vanishingly small must be treated like 0, not wrapped to.
  label->setPreferredMaxLayoutWidth(1e-17);
  EXPECT_EQ(label->intrinsicContentSize().height - oneLine, 2 * label->minimumLineHeight());

  // A long passage in a short label: the last line that fits ends in "…".
  std::string passageText;
  for (int i = 0; i < 400; ++i) passageText += "word ";
  label->setText(passageText);
  label->setPreferredMaxLayoutWidth(375);
  label->setFrame({0, 0, 375, 120});
  UIGraphicsBeginImageContextWithOptions({375, 120}, false, 1);
  label->drawRect(label->bounds());
  UIGraphicsEndImageContext();
  ASSERT_FALSE(label->drawnLines().empty());
  const Ref<CTLine>& last = label->drawnLines().back();
  EXPECT_LT(label->drawnLines().size(), 10u);
  // The last line stands for the rest of the passage, cut to the width.
  uint64_t shown = 0;
  for (const Ref<CTLine>& line : label->drawnLines()) shown += line->stringRange().length;
  // The passage is 400 times 5, or 2000 characters. The last line's range runs to the end of the
  // text although its drawing is cut, so the lengths add up to the whole.
  EXPECT_EQ(shown, passageText.size());
  // 375 less two insets of 15, the bar's 2 and a further 7 leaves 336, with 0.5 as tolerance.
  EXPECT_LE(last->typographicBounds(nullptr, nullptr, nullptr), 375 - 2 * inset - 2 - 7 + 0.5);
  EXPECT_EQ(label->drawnQuoteBar().origin.x, inset);
  EXPECT_EQ(label->drawnQuoteBar().size.width, 2);

  // Inside the sheet the excerpt takes at most half the text view.
  auto sheet = composing();
  sheet->abstractLabel()->setText(passageText);
  sheet->view()->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_LE(sheet->abstractLabel()->frame().size.height, sheet->textView()->frame().size.height / 2 + 0.5);
  // Rules out meeting the limit above with a label of no height.
  EXPECT_GT(sheet->abstractLabel()->frame().size.height, 0);
}

TEST_F(LXWriteAnnotationViewControllerTest, TheRouteComposesOrEditsAStoredNoteOfTheWorks) {
  Ref<LXAnnotation> stored = annotations->createNoteWithPackageID(kChapterOne, 111, 0, 111, 12, "stored note", 0);
  ASSERT_TRUE(stored);
  // A uuid alone decides that the sheet edits, even when no note of those works matches; the text
  // is then empty. One unreadable field, "12abc", voids the whole location instead of leaving a
  // partly filled one.
  const struct {
    const char* name;
    Value params;
    bool composes;
    std::string editable;
    LXReaderExternalLocation location;
  } cases[] = {
      {"compose", Value::dictionary({{"worksID", Value(kWorks)},
                                     {"location", Value::array({Value(uint64_t(1)), Value(uint64_t(111)),
                                                                Value(uint64_t(0)), Value(uint64_t(111)),
                                                                Value(uint64_t(12))})}}),
       true, "", {1, 111, 0, 111, 12}},
      {"a location with a bad field", Value::dictionary({{"location", Value::array({Value("1"), Value("12abc"),
                                                                                      Value("0"), Value("1"),
                                                                                      Value("2")})}}),
       true, "", {}},
      {"edit", Value::dictionary({{"worksID", Value(kWorks)}, {"uuid", Value(stored->UUID())}}), false,
       "stored note", {}},
      {"another works' note edits nothing", Value::dictionary({{"worksID", Value(uint64_t(2))},
                                                               {"uuid", Value(stored->UUID())}}),
       false, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built by class name and configured through setParams alone, the way a route does it. The
    // results are read without presenting the sheet.
    auto sheet = std::dynamic_pointer_cast<Sheet>(LXNeighbours::make<UIViewController>(Sheet::kClassName));
    ASSERT_TRUE(sheet);
    auto params = LXRouteQueryDictionary::create();
    params->updateWithDictionary(c.params);
    sheet->setParams(params);
    EXPECT_EQ(sheet->isComposing(), c.composes);
    EXPECT_EQ(sheet->content(), c.editable);
    EXPECT_EQ(sheet->externalLocation(), c.location);
    EXPECT_EQ(sheet->title(), lx_localizedString(c.composes ? "write-annotation-view-controller.title-label.text"
                                                              : "write-annotation-view-controller.non-composing-title-label.text"));
  }
}

}  // namespace
}  // namespace notes_test
