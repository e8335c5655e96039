/*
 * These tests drive the last page of a publication through its life: bound to a chapter and a
 * controller, it waits in state 0 or shows an owned book at once, then changes as request answers
 * come in. The fixture hands those answers to the page directly, so no server is involved. Time
 * comes from a manual clock and delayed work from the main queue, so a test has to advance the
 * clock and pump before it reads the result. A recording delegate shows what the page reported
 * back. Call bind before the report helpers, because they build their requests from the bound
 * controller's context.
 */
#include "reader/pages/LXReaderPublicationEndingPageView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/core/requests/LXReaderRequestCoordinator.h"
#include "tests/reader/pages/PagesTestSupport.h"

namespace {

// All bits set, so no real chapter count can collide with it. The tests also use it as a
// publication status that the page must not take as an answer.
constexpr uint64_t kNotReported = ~uint64_t{0};

// Keeps what the page reports, in order of arrival. Purchasables are kept as raw pointers for
// identity checks, so the publication must still be alive when a test compares them.
class RecordingEndingDelegate : public LXReaderPublicationEndingPageViewDelegate {
 public:
  std::vector<LXReaderQorPurchasable*> downloads;
  std::vector<LXReaderQorPurchasable*> purchases;
  std::vector<float> ratings;
  std::vector<CGPoint> ratingTaps;
  int subscriptions = 0;
  void readerPublicationEndingPageViewDidSubscribe(LXReaderPublicationEndingPageView&) override { ++subscriptions; }
  void readerPublicationEndingPageViewDidInitiateDownloadingPurchasable(LXReaderPublicationEndingPageView&,
                                                                        LXReaderQorPurchasable& p) override {
    downloads.push_back(&p);
  }
  void readerPublicationEndingPageViewDidPurchasePurchasable(LXReaderPublicationEndingPageView&,
                                                             LXReaderQorPurchasable& p) override {
    purchases.push_back(&p);
  }
  void readerPublicationEndingPageViewDidRateWithValue(LXReaderPublicationEndingPageView&, float value) override {
    ratings.push_back(value);
  }
  void readerPublicationEndingPageViewDidClickRatingViewAtPoint(LXReaderPublicationEndingPageView&, CGPoint p) override {
    ratingTaps.push_back(p);
  }
};

class LXReaderPublicationEndingPageViewTest : public ::testing::Test {
 protected:
  // The members below are already built when this body runs. The frame is set before the page
  // enters the window, so its first layout has a real size, 375 by 667.
  LXReaderPublicationEndingPageViewTest() {
    setenv("LC_ALL", "en_US.UTF-8", 1);
    window->makeKeyAndVisible();
    page->setFrame(CGRectMake(0, 0, 375, 667));
    window->addSubview(page);
  }
  // Runs work still queued on the main queue while the fixture's members exist; a block left
  // behind could otherwise run during a later test.
  void TearDown() override { pumpMainUntilIdle(); }

  // Attaches the page to a fresh controller for the publication. Delegate and chapter go in first,
  // so both are in place when the controller arrives and the page starts its work. Calling it a
  // second time rebinds the same page to a new context.
  void bind(const Ref<FakePublication>& publication) {
    page->setDelegate(delegate);
    page->setChapter(LXReaderQorChapter::publicationEndingPlaceholderChapter());
    controller = controllerFor(publication);
    page->setViewController(controller);
    settle();
  }
  // The order matters: moving the clock makes delayed work due, pumping runs it, and the layout
  // pass then places views which that work added. Frames read before the last step could be stale.
  void settle() {
    clock.advance(0.3);
    pumpMainUntilIdle();
    page->layoutIfNeeded();
  }
  // Makes an answer object for the current context. The controller is null until bind has run, so
  // calling this earlier would dereference null.
  template <class R>
  Ref<R> request() {
    return std::make_shared<R>(controller->context());
  }
  // Calls the page's own callback instead of going through the coordinator. With the defaults the
  // chapter counts stay unreported and no bundle is on offer, which is the shape of an answer for
  // a plain book.
  void reportPurchase(uint64_t status, uint64_t complete = kNotReported, uint64_t expected = kNotReported,
                      bool bundled = false) {
    auto answer = request<LXReaderPublicationPurchaseStatusRefreshingRequest>();
    answer->numberOfCompleteChapters = complete;
    answer->numberOfExpectedChapters = expected;
    answer->bundledPurchaseAvailable = bundled;
    page->readerRequestDidRefreshPublicationPurchaseStatus(*answer, status);
    settle();
  }
  // Not a number stands for a user who has not rated yet; other values are fractions of the full
  // row, so 0.8 is four stars of five.
  void reportRating(double value) {
    page->readerRequestDidRetrievePublicationUserRating(*request<LXReaderPublicationUserRatingRetrievingRequest>(), value);
    settle();
  }

  // Declared first because members are built in declaration order: the driver below takes both
  // this clock and the window. Destruction runs in reverse, so the clock also outlives them.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  UITouchDriver driver{window, clock.clock()};
  Ref<LXReaderPublicationEndingPageView> page = std::make_shared<LXReaderPublicationEndingPageView>();
  Ref<RecordingEndingDelegate> delegate = std::make_shared<RecordingEndingDelegate>();
  Ref<FakeController> controller;
};

// Each row pairs one server answer with the expected state and sections. For a composite
// publication the counts decide whether it is finished: 30 of 30 gives states 3 to 5, 12 of 30
// gives 6 to 8. With status 1, a bundled offer then decides on the purchase button, so 12 of 30
// with a bundle is state 7. In these rows the rating section is absent exactly where the purchase
// button is present.
TEST_F(LXReaderPublicationEndingPageViewTest, PurchaseStatusChoosesStateAndSections) {
  const struct {
    bool composite;
    uint64_t status;
    uint64_t complete, expected;
    bool bundled;
    uint64_t state, subscription, rating;
    bool purchase;
    const char* information;
  } rows[] = {
      {false, 1, kNotReported, kNotReported, false, 2, 0, 0, true, "End of the free sample"},
      {false, 0, kNotReported, kNotReported, false, 1, 0, 1, false, "The End"},  // a book reported owned: owned
      {true, 0, 30, 30, false, 3, 0, 1, false, "The End"},
      {true, 1, 30, 30, true, 4, 0, 0, true, "The End"},
      {true, 1, 30, 30, false, 5, 0, 1, false, "The End"},
      {true, 0, 12, 30, false, 6, 1, 1, false, "To be continued"},
      {true, 1, 12, 30, true, 7, 1, 0, true, "To be continued"},
      {true, 1, 12, 30, false, 8, 1, 1, false, "To be continued"},
  };
  for (const auto& row : rows) {
    auto publication = std::make_shared<FakePublication>();
    publication->composite = row.composite;
    publication->status = std::nullopt;  // not said: ask the server
    // A new page for each row, so that state 0 below is a true starting point and not left over
    // from the row before.
    page = std::make_shared<LXReaderPublicationEndingPageView>();
    page->setFrame(CGRectMake(0, 0, 375, 667));
    window->addSubview(page);
    bind(publication);
    EXPECT_EQ(page->state(), 0u);
    // The request must be pending before the answer is reported; it proves that the page asked by
    // itself.
    ASSERT_TRUE(controller->context()->requestCoordinator()->requestOfClass<LXReaderPublicationPurchaseStatusRefreshingRequest>());
    reportPurchase(row.status, row.complete, row.expected, row.bundled);
    EXPECT_EQ(page->state(), row.state) << "row for state " << row.state;
    EXPECT_EQ(page->subscriptionState(), row.subscription) << row.state;
    EXPECT_EQ(page->userRatingState(), row.rating) << row.state;
    EXPECT_EQ(page->purchaseButton() != nullptr, row.purchase) << row.state;
    ASSERT_TRUE(page->informationLabel());
    EXPECT_EQ(page->informationLabel()->text(), row.information);
    // The line about chapters still being written belongs to the unfinished states 6, 7 and 8.
    EXPECT_EQ(page->writingLabel() != nullptr, row.state >= 6);
    EXPECT_FALSE(page->activityIndicatorView());
    // The window holds its subviews, so without this the pages of earlier rows would pile up under
    // the next one.
    page->removeFromSuperview();
  }
}

// The fake's default status already says that the book is owned. The page can therefore enter
// state 1 at binding, and the rating is the one of the two requests it has to make.
TEST_F(LXReaderPublicationEndingPageViewTest, OwnedBookShowsRatingWithoutAskingForItsStatus) {
  bind(std::make_shared<FakePublication>());
  EXPECT_EQ(page->state(), 1u);
  EXPECT_EQ(page->userRatingState(), 1u);
  auto coordinator = controller->context()->requestCoordinator();
  EXPECT_FALSE(coordinator->requestOfClass<LXReaderPublicationPurchaseStatusRefreshingRequest>());
  EXPECT_TRUE(coordinator->requestOfClass<LXReaderPublicationUserRatingRetrievingRequest>());
}

// Walks through state 7, where writing progress, subscription and purchase are shown together and
// the rating is left out.
TEST_F(LXReaderPublicationEndingPageViewTest, UnfinishedBuyableSerialShowsProgressSubscriptionAndPurchase) {
  auto serial = std::make_shared<FakePublication>();
  serial->composite = true;
  serial->status = kNotReported;
  bind(serial);
  reportPurchase(1, 12, 30, true);
  EXPECT_EQ(page->informationLabel()->text(), "To be continued");
  EXPECT_EQ(page->writingLabel()->text(), "Writing\u2026 12 published out of 30.");
  // The sections are stacked from top to bottom, each placed from the bottom edge of the one above
  // with gaps of 40, 60 and 10. A change in one height moves everything below it, which is why the
  // checks are relative after the first.
  EXPECT_EQ(page->informationLabel()->frame().origin.y, 140);
  EXPECT_EQ(page->writingLabel()->frame().origin.y, CGRectGetMaxY(page->informationLabel()->frame()) + 40);
  EXPECT_EQ(page->subscriptionContainerView()->frame().origin.y, CGRectGetMaxY(page->writingLabel()->frame()) + 60);
  EXPECT_EQ(page->purchaseButton()->frame().origin.y, CGRectGetMaxY(page->subscriptionContainerView()->frame()) + 10);
  EXPECT_EQ(page->purchaseButton()->frame().size.height, 35);
  EXPECT_FALSE(page->ratingContainerView());
  EXPECT_EQ(CGRectGetMaxX(page->writingImageView()->frame()) + 6, page->writingLabel()->frame().origin.x);

  // The price arrives; a failed price request leaves the ellipsis.
  EXPECT_EQ(page->purchaseButton()->attributedTitle()->string(), "Buy | \u2026");
  page->readerRequestDidFailToRetrievePublicationPrice(*request<LXReaderPublicationPriceRetrievingRequest>());
  EXPECT_EQ(page->purchaseButton()->attributedTitle()->string(), "Buy | \u2026");
  page->readerRequestDidRetrievePublicationPrice(*request<LXReaderPublicationPriceRetrievingRequest>(),
                                                 LXDecimalNumber::cents(1800));
  EXPECT_EQ(page->purchaseButton()->attributedTitle()->string(), "Buy | 18.00");

  // Subscription: the offer, then the count once subscribed.
  auto subscription = request<LXReaderPublicationSubscriptionStatusRefreshingRequest>();
  subscription->numberOfSubscriptions = 41;
  page->readerRequestDidRefreshPublicationSubscriptionStatus(*subscription);
  settle();
  EXPECT_EQ(page->subscriptionState(), 2u);
  EXPECT_FALSE(page->subscriptionButton()->isHidden());
  EXPECT_EQ(page->subscriptionButton()->attributedTitle()->string(), "Subscribe | 41");
  // Sends the control event straight to the buttons, so the check does not depend on hit testing
  // or on where the layout put them.
  page->subscriptionButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  page->purchaseButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(delegate->subscriptions, 1);
  ASSERT_EQ(delegate->purchases.size(), 1u);
  EXPECT_EQ(delegate->purchases[0], static_cast<LXReaderQorPurchasable*>(serial.get()));
  subscription->subscribed = true;
  subscription->numberOfSubscriptions = 42;
  // Reloading returns the section from state 2 to its waiting state 1, where it stays until the
  // next answer is delivered.
  page->reloadSubscriptionStatus();
  EXPECT_EQ(page->subscriptionState(), 1u);
  page->readerRequestDidRefreshPublicationSubscriptionStatus(*subscription);
  settle();
  EXPECT_EQ(page->subscriptionLabel()->text(), "42 subscribers | Subscribed");
  // The setter refreshes the label at once, without a new request or a pump, and picks the
  // singular for 1.
  page->setNumberOfSubscriptions(1);
  EXPECT_EQ(page->subscriptionLabel()->text(), "1 subscriber | Subscribed");
}

// Status 2 is no final answer for the page: it asks the delegate for the download once and stays
// in state 0 with the activity indicator running.
TEST_F(LXReaderPublicationEndingPageViewTest, OwnedElsewhereAsksForTheDownloadAndKeepsLoading) {
  auto book = std::make_shared<FakePublication>();
  book->status = kNotReported;
  bind(book);
  reportPurchase(2);
  EXPECT_EQ(page->state(), 0u);
  ASSERT_EQ(delegate->downloads.size(), 1u);
  EXPECT_EQ(delegate->downloads[0], static_cast<LXReaderQorPurchasable*>(book.get()));
  EXPECT_TRUE(page->activityIndicatorView());
}

TEST_F(LXReaderPublicationEndingPageViewTest, RatingThenUnratedAndTapsOnlyOnAnExistingRating) {
  bind(std::make_shared<FakePublication>());
  reportRating(std::nan(""));
  ASSERT_EQ(page->userRatingState(), 2u);
  // Taken in window coordinates because the touch driver works there. The same rectangle serves
  // for the later tap on the stars.
  const CGRect stars = page->ratingView()->convertRectToView(page->ratingView()->bounds(), window.get());

  // Three stars: the delegate hears 0.6; 0.1 s later the stars are unrated again.
  driver.tap(CGPointMake(stars.origin.x + 58, CGRectGetMidY(stars)));
  pumpMainUntilIdle();
  ASSERT_EQ(delegate->ratings.size(), 1u);
  EXPECT_FLOAT_EQ(delegate->ratings[0], 0.6f);
  EXPECT_TRUE(delegate->ratingTaps.empty());  // state 2: the page's tap does not see it
  EXPECT_FLOAT_EQ(page->ratingView()->value(), 0.6f);
  clock.advance(0.1);
  // The reset is due 0.1 s after the touch ends and arrives through the main queue, so the test
  // waits for its effect instead of assuming that one pump is enough.
  ASSERT_TRUE(pumpMainUntil([&] { return page->ratingView()->value() == 0; }));
  EXPECT_TRUE(std::isnan(page->userRatingValue()));
  EXPECT_EQ(page->userRatingState(), 2u);

  // The user's own rating: the stars show it and a tap on them reaches the page.
  page->reloadUserRating();
  // While the rating is fetched again the section waits in state 1; the answer 0.8 then leads to
  // state 3, and 0.8 times 5 lights four stars.
  EXPECT_EQ(page->userRatingState(), 1u);
  reportRating(0.8);
  ASSERT_EQ(page->userRatingState(), 3u);
  EXPECT_EQ(page->ratingLabel()->text(), "My rating");
  EXPECT_EQ(page->ratingView()->numberOfHighlightedPentagrams(), 4u);
  driver.tap(CGPointMake(CGRectGetMidX(stars), CGRectGetMidY(stars)));
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->ratingTaps.size(), 1u);
  // Elsewhere on the page a tap is not a rating tap.
  driver.tap(CGPointMake(10, 10));
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->ratingTaps.size(), 1u);
}

TEST_F(LXReaderPublicationEndingPageViewTest, ResetAfterRatingSkipsAPageBoundElsewhere) {
  bind(std::make_shared<FakePublication>());
  reportRating(std::nan(""));
  // Plays the end of a rating gesture without touches: the value is set and the callback called by
  // hand, which starts the delayed reset.
  page->ratingView()->setValue(0.6f);
  page->ratingViewDidEndTracking(*page->ratingView());
  // Rebound before the reset runs: the new binding's rating stays.
  auto other = controllerFor(std::make_shared<FakePublication>());
  page->setViewController(other);
  controller = other;
  settle();
  reportRating(0.4);
  clock.advance(0.1);
  // Give the stale reset every chance to arrive: a later one of ours lands after it.
  bool later = false;
  // The block writes to a local variable, so the wait below must see it run before the test
  // returns.
  DispatchQueue::main()->after(0.05, [&] { later = true; });
  clock.advance(0.1);
  ASSERT_TRUE(pumpMainUntil([&] { return later; }));
  EXPECT_FLOAT_EQ(page->userRatingValue(), 0.4f);
}

TEST_F(LXReaderPublicationEndingPageViewTest, OldContextsRequestNeverReachesAReboundPage) {
  auto serial = std::make_shared<FakePublication>();
  serial->composite = true;
  serial->status = kNotReported;
  bind(serial);
  // Holding the old context keeps its coordinator and request reachable after the page has moved
  // on, so the observer count can still be read.
  auto oldContext = controller->context();
  auto oldRequest =
      oldContext->requestCoordinator()->requestOfClass<LXReaderPublicationPurchaseStatusRefreshingRequest>();
  ASSERT_TRUE(oldRequest);
  EXPECT_EQ(oldRequest->numberOfRequestObservers(), 1u);
  bind(serial);  // a new context
  // Rebinding must detach the page from the old request, even for the same publication; an answer
  // for the old context could otherwise change the new binding.
  EXPECT_EQ(oldRequest->numberOfRequestObservers(), 0u);
  EXPECT_EQ(page->state(), 0u);
}

// EXPECT_DEATH runs its statement in a child process, so the one page can serve all three checks.
// The pattern is a regular expression, hence the escaped full stop.
TEST(LXReaderPublicationEndingPageViewDeathTest, StatesOutsideTheTablesStop) {
  auto page = std::make_shared<LXReaderPublicationEndingPageView>();
  EXPECT_DEATH(page->setState(9), "Unrecognized state 9\\.");
  EXPECT_DEATH(page->setSubscriptionState(4), "Unrecognized subscription state 4\\.");
  EXPECT_DEATH(page->setUserRatingState(5), "Unrecognized user rating state 5\\.");
}

}  // namespace
