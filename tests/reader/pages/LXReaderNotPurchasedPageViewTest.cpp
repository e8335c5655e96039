/*
 * These tests follow a page that offers a chapter or a whole publication for sale once a merchant
 * request has answered. A page subclass replaces the request with a scripted one, whose operation
 * fills in the answer at once and then sets the final state. The answer travels over the main
 * queue and a timed fade, so the fixture pumps the queue and moves a manual clock before a test
 * looks at the page. The script is copied when the request is made, so a test has to change it
 * before binding the controller. A recording delegate shows what the page hands over for download
 * or purchase.
 */
#include "reader/pages/LXReaderNotPurchasedPageView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/pages/LXReaderHVKCoinTextAttachment.h"
#include "tests/reader/pages/PagesTestSupport.h"

namespace {

// What the scripted merchant request answers.
struct MerchantScript {
  // A failing script moves the request to its failed state and fills in none of the fields below.
  bool fails = false;
  uint64_t status = LXReaderChapterPurchaseStatusForSale;
  std::optional<std::string> title = "Chapter Twelve";
  std::optional<std::string> abstract = "The ledger turns up under the ice.";
  // This instant is 2023-11-14 22:13:20 UTC, late enough that a zone two hours to the east already
  // shows the 15th; the fixture therefore fixes the zone.
  std::optional<Date> date = Date(1700000000);
  std::optional<LXDecimalNumber> publicationPrice = LXDecimalNumber::cents(1800);
  std::optional<LXDecimalNumber> chapterPrice = LXDecimalNumber::cents(300);
};

// Answers from a script inside start(), with no network and no delay, so the order of events is
// left to the main queue the tests pump.
class ScriptedOperation : public LXReaderRequestOperation {
 public:
  ScriptedOperation(const Ref<LXReaderRequest>& request, MerchantScript script)
      : LXReaderRequestOperation(request), script_(std::move(script)) {}
  void start() override {
    auto request = std::dynamic_pointer_cast<LXReaderChapterMerchantInformationRetrievingRequest>(this->request());
    // For a request of another type the operation does nothing and leaves its state as it was.
    if (!request) return;
    if (script_.fails) {
      setState(LXReaderRequestStateFailed);
      return;
    }
    request->chapterPurchaseStatus = script_.status;
    request->chapterTitle = script_.title;
    request->chapterAbstract = script_.abstract;
    request->chapterPublicationDate = script_.date;
    request->publicationPrice = script_.publicationPrice;
    request->chapterPrice = script_.chapterPrice;
    // Set last: code that reacts to the completed state reads the fields above, and would find
    // them unfilled if the state changed first.
    setState(LXReaderRequestStateCompleted);
  }

 private:
  MerchantScript script_;
};

// Keeps the real request's type and fields but swaps the operation that does the work for the
// scripted one.
class ScriptedMerchantRequest : public LXReaderChapterMerchantInformationRetrievingRequest {
 public:
  ScriptedMerchantRequest(const Ref<LXReaderContext>& context, Ref<LXChapter> chapter, MerchantScript script)
      : LXReaderChapterMerchantInformationRetrievingRequest(context, std::move(chapter)), script_(std::move(script)) {}

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override {
    return std::make_shared<ScriptedOperation>(selfAs<LXReaderRequest>(), script_);
  }

 private:
  MerchantScript script_;
};

// The page under test with one change: it makes scripted requests and counts them, which lets a
// test prove that none, or no second one, was made.
class ScriptedPage : public LXReaderNotPurchasedPageView {
 public:
  MerchantScript script;
  int requests = 0;

 protected:
  Ref<LXReaderChapterMerchantInformationRetrievingRequest> makeMerchantInformationRequest(
      const Ref<LXReaderContext>& context, const Ref<LXChapter>& chapter) override {
    ++requests;
    // The script is passed by value, so a request keeps the answer it was made with even if the
    // page's script changes afterwards.
    return LXReaderRequest::create<ScriptedMerchantRequest>(context, chapter, script);
  }
};

// Records both kinds of hand-over in order. The download method is optional and can be switched
// off by a flag; the purchase method has no such query.
class RecordingDelegate : public LXReaderNotPurchasedPageViewDelegate {
 public:
  bool downloads = true;
  std::vector<LXReaderQorPurchasable*> downloaded;
  std::vector<LXReaderQorPurchasable*> purchased;
  bool implementsDidInitiateDownloadingPurchasable() const override { return downloads; }
  void readerNotPurchasedPageViewDidInitiateDownloadingPurchasable(LXReaderNotPurchasedPageView&,
                                                                   LXReaderQorPurchasable& purchasable) override {
    downloaded.push_back(&purchasable);
  }
  void readerNotPurchasedPageViewDidPurchasePurchasable(LXReaderNotPurchasedPageView&,
                                                        LXReaderQorPurchasable& purchasable) override {
    purchased.push_back(&purchasable);
  }
};

class LXReaderNotPurchasedPageViewTest : public ::testing::Test {
 protected:
  // The members declared below are initialised before this body runs, so the serial, page and
  // window already exist here.
  LXReaderNotPurchasedPageViewTest() {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    serial->composite = true;
    // This status makes the serial count as not bought; the test with a bought publication sets 0
    // instead.
    serial->status = LXReaderQorNotFound;
    page->setFrame(CGRectMake(0, 0, 375, 667));
    window->addSubview(page);
  }
  // Runs what is still queued while the fixture's members exist, so that no leftover block reaches
  // the next test.
  void TearDown() override { pumpMainUntilIdle(); }

  // The controller comes last because binding it starts the request; by then the delegate and
  // chapter must be in place to take part in the answer.
  void bind() {
    page->setDelegate(delegate);
    page->setChapter(chapter);
    controller = controllerFor(serial);
    page->setViewController(controller);
    settle();
  }
  // Lets the request answer and the fade run to its end.
  void settle() {
    // The first pump delivers the answer, which starts the fade; the clock then passes the fade's
    // end, and the second pump runs what was waiting for it. Layout comes last, since the answer
    // decides which buttons are shown.
    pumpMainUntilIdle();
    clock.advance(0.3);
    pumpMainUntilIdle();
    page->layoutIfNeeded();
  }

  // Declared first, so it is in place before the window and page are built and is destroyed after
  // them.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  Ref<ScriptedPage> page = std::make_shared<ScriptedPage>();
  Ref<FakePublication> serial = std::make_shared<FakePublication>();
  Ref<LXChapter> chapter = LXChapter::initWithWorksID(7, 12);
  Ref<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  Ref<FakeController> controller;
};

TEST_F(LXReaderNotPurchasedPageViewTest, OfferShowsBothButtonsAtTheBottom) {
  EXPECT_TRUE(page->isLoading());
  bind();
  EXPECT_FALSE(page->isLoading());
  // The buttons stand 10 points apart: 561 + 35 = 596, and the next starts at 606. That one ends
  // at 641, 26 points above the page's lower edge.
  EXPECT_EQ(page->publicationPurchaseButton()->frame().origin.y, 561);
  EXPECT_EQ(page->chapterPurchaseButton()->frame().origin.y, 606);
  EXPECT_EQ(page->publicationPurchaseButton()->frame().size.height, 35);
  EXPECT_EQ(page->chapterPurchaseButton()->frame().size.height, 35);
  EXPECT_EQ(page->abstractLabel()->frame().origin.y, 40);
  EXPECT_EQ(page->abstractLabel()->text(), "Chapter Twelve\nPublished on 2023-11-14\nThe ledger turns up under the ice.");

  auto title = page->chapterPurchaseButton()->attributedTitle();
  EXPECT_EQ(title->utf16(), u"Buy this chapter | \uFFFC 3.00");
  // "Buy this chapter" has 16 characters and " | " three, so the coin is at index 19.
  auto coin = title->attributeAtIndexAs<LXReaderHVKCoinTextAttachment>(NSAttachmentAttributeName, 19);
  ASSERT_TRUE(coin);
  // The coin is bound to the button that shows it, the place where it looks up its text and thus
  // its font and colour.
  EXPECT_EQ(coin->container(), page->chapterPurchaseButton());
  EXPECT_EQ(page->publicationPurchaseButton()->attributedTitle()->string(), "Buy all chapters | \uFFFC 18.00");

  // Taps hand over the publication and the chapter.
  page->publicationPurchaseButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  page->chapterPurchaseButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_EQ(delegate->purchased.size(), 2u);
  EXPECT_EQ(delegate->purchased[0], static_cast<LXReaderQorPurchasable*>(serial.get()));
  EXPECT_EQ(delegate->purchased[1], static_cast<LXReaderQorPurchasable*>(chapter.get()));
}

TEST_F(LXReaderNotPurchasedPageViewTest, WithoutPublicationPriceTheChapterButtonFollowsTheInformation) {
  // Changed before bind(), because the request takes its copy of the script there.
  page->script.publicationPrice = std::nullopt;
  page->script.abstract = std::nullopt;
  bind();
  EXPECT_TRUE(page->publicationPurchaseButton()->isHidden());
  EXPECT_EQ(page->chapterPurchaseButton()->frame().origin.y, 606);
  EXPECT_EQ(page->chapterPurchaseButton()->frame().origin.y, CGRectGetMaxY(page->informationLabel()->frame()) + 25);
  // Without an abstract the whole label stays empty, although the script still supplies a title
  // and a date.
  EXPECT_EQ(page->abstractLabel()->text(), "");
}

TEST_F(LXReaderNotPurchasedPageViewTest, ABookNotBoughtOffersItselfAlone) {
  // A book's chapters are sold with the book: the request brings its price only.
  serial->composite = false;
  page->script.chapterPrice = std::nullopt;
  bind();
  EXPECT_EQ(page->requests, 1);
  EXPECT_FALSE(page->isLoading());
  EXPECT_TRUE(page->chapterPurchaseButton()->isHidden());
  EXPECT_FALSE(page->publicationPurchaseButton()->isHidden());
  // The single button takes the lower place at 606, where the chapter button stands in an offer
  // with two.
  EXPECT_EQ(page->publicationPurchaseButton()->frame().origin.y, 606);
  EXPECT_EQ(page->publicationPurchaseButton()->frame().origin.y, CGRectGetMaxY(page->informationLabel()->frame()) + 25);
  page->publicationPurchaseButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_EQ(delegate->purchased.size(), 1u);
  EXPECT_EQ(delegate->purchased[0], static_cast<LXReaderQorPurchasable*>(serial.get()));
}

TEST_F(LXReaderNotPurchasedPageViewTest, PricesHaveTwoFractionDigitsOrAnEllipsis) {
  // The first two numbers are mantissa and exponent: 5 * 10^-1 is 0.50 and 123456 * 10^-2 is
  // 1,234.56. The grouping comma comes from the locale set by the fixture. A missing price and a
  // not-a-number price give the same ellipsis.
  const struct {
    std::optional<LXDecimalNumber> price;
    const char* expected;
  } rows[] = {{LXDecimalNumber::cents(300), "3.00"},
              {LXDecimalNumber{5, -1, false}, "0.50"},
              {LXDecimalNumber{123456, -2, false}, "1,234.56"},
              {std::nullopt, "\u2026"},
              {LXDecimalNumber::notANumber(), "\u2026"}};
  for (const auto& row : rows) EXPECT_EQ(LXReaderNotPurchasedPageView::stringForPrice(row.price), row.expected);
}

TEST_F(LXReaderNotPurchasedPageViewTest, ReadableChapterIsHandedToTheDelegateAndThePageKeepsLoading) {
  page->script.status = LXReaderChapterPurchaseStatusReadable;
  bind();
  ASSERT_EQ(delegate->downloaded.size(), 1u);
  EXPECT_EQ(delegate->downloaded[0], static_cast<LXReaderQorPurchasable*>(chapter.get()));
  // A readable chapter has nothing to sell, so the page leaves its offer hidden and goes on
  // loading after telling the delegate.
  EXPECT_TRUE(page->isLoading());
  EXPECT_TRUE(page->chapterPurchaseButton()->isHidden());
}

TEST_F(LXReaderNotPurchasedPageViewTest, DelegateWithOnlyThePurchaseMethodIgnoresReadable) {
  page->script.status = LXReaderChapterPurchaseStatusReadable;
  // Without the download method the readable answer is dropped quietly, and the page still does
  // not fall back to an offer.
  delegate->downloads = false;
  bind();
  EXPECT_TRUE(delegate->downloaded.empty());
  EXPECT_TRUE(page->isLoading());
}

TEST_F(LXReaderNotPurchasedPageViewTest, FailureAndBoughtPublicationsKeepLoading) {
  page->script.fails = true;
  bind();
  EXPECT_TRUE(page->isLoading());

  // A publication bought as a whole asks nothing and waits for the reload.
  auto bought = std::make_shared<ScriptedPage>();
  serial->status = 0;
  auto controller = controllerFor(serial);
  bought->setChapter(chapter);
  bought->setViewController(controller);
  pumpMainUntilIdle();
  EXPECT_EQ(bought->requests, 0);
  EXPECT_TRUE(bought->isLoading());
}

TEST_F(LXReaderNotPurchasedPageViewTest, ThemeSwitchWhileOfferingRebuildsWithoutLoading) {
  bind();
  page->setThemeStyleType(1);
  EXPECT_FALSE(page->isLoading());
  // Still one request: the new style is applied to the answer the page already holds.
  EXPECT_EQ(page->requests, 1);
  auto color = page->abstractLabel()->attributedText()->attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, 0);
  EXPECT_EQ(color->CGColor(), LXReaderPlaceholderPageView::foregroundColorForStyle(1)->CGColor());
  EXPECT_EQ(page->informationLabel()->textColor()->CGColor(), LXReaderPlaceholderPageView::foregroundColorForStyle(1)->CGColor());
  EXPECT_EQ(page->chapterPurchaseButton()->style(), 1u);
}

TEST_F(LXReaderNotPurchasedPageViewTest, RebindingDropsTheOldRequest) {
  page->setChapter(chapter);
  controller = controllerFor(serial);
  // The first request is made here and carries the chapter price of 300; nothing has been pumped
  // yet, so its answer has not arrived.
  page->setViewController(controller);
  // Rebound before the first request answered: only the new one reaches the page.
  page->script.chapterPrice = LXDecimalNumber::cents(700);
  // The first controller stays alive in the fixture, so the old answer must be dropped because of
  // the rebinding and not because its controller is gone.
  auto other = controllerFor(serial);
  page->setViewController(other);
  pumpMainUntilIdle();
  EXPECT_EQ(page->requests, 2);
  ASSERT_TRUE(page->chapterPrice());
  // 300 here would mean that the first request's answer had reached the page.
  EXPECT_EQ(page->chapterPrice()->mantissa, 700);
}

}  // namespace
