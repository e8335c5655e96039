// The reader special-page demos of `qor ui-render`.
#include "tools/qor/ReaderPagesDemo.h"

#include <cstdlib>

#include "platform/dispatch/PumpMain.h"
#include "reader/core/chapter/LXChapter.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/pages/LXReaderCorruptedPageView.h"
#include "reader/pages/LXReaderGiftMessagePageView.h"
#include "reader/pages/LXReaderNotPurchasedPageView.h"
#include "reader/pages/LXReaderPublicationBeginningPageView.h"
#include "reader/pages/LXReaderPublicationEndingPageView.h"
#include "ui/ZKKitInstall.h"

namespace {

// A publication of fixed answers.
class DemoPublication : public NSObject, public LXReaderQorPublication {
 public:
  // `serial` switches three answers together: a serial is composite, not purchased and has
  // LXReaderQorNotFound as its purchasable status, while a single book is not composite, is
  // purchased and has status 0. The other answers are the same for both.
  explicit DemoPublication(bool serial) : serial_(serial) {}
  std::optional<uint64_t> purchasableStatus() const override {
    // Both branches return an optional that holds a value; LXReaderQorNotFound is such a value and
    // differs from an empty optional.
    return serial_ ? std::optional<uint64_t>(LXReaderQorNotFound) : std::optional<uint64_t>(0);
  }
  // The page under demo gets its chapter through setChapter, so the publication itself lists no
  // chapters and no contents, and the lookups by index return null.
  uint64_t numberOfChapters() override { return 0; }
  Ref<LXReaderQorChapter> chapterAtIndex(uint64_t) override { return nullptr; }
  uint64_t numberOfTableOfContentsItems() override { return 0; }
  Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemAtIndex(uint64_t) override { return nullptr; }
  // True in every demo, not just the gift page, so the gift texts and time below are there for
  // whichever page asks.
  bool isGiftedPublication() override { return true; }
  bool isCompositePublication() override { return serial_; }
  bool isPurchasedPublication() override { return !serial_; }
  bool hasPublicationSpecificThemeStyleType() override { return false; }
  bool needsInitiatePublicationDownloading() override { return false; }
  bool allowsPublicationTextSelection() override { return true; }
  uint64_t publicationCategory() override { return 1; }
  uint64_t publicationSpecificThemeStyleType() override { return 0; }
  std::string publicationTitle() override { return "The Harbour Ledger"; }
  std::optional<std::string> publicationSubtitle() override { return "A Winter of Accounts on the Northern Coast"; }
  std::optional<std::string> publicationAuthor() override { return "Ada Rowe"; }
  std::optional<std::string> publicationTranslator() override { return "Ben Ode"; }
  std::string publicationPublisher() override { return "Northern Press"; }
  std::string publicationProvider() override { return "Northern Press"; }
  std::string publicationURL() override { return ""; }
  std::string publicationGiftRecipient() override { return "Mia"; }
  std::string publicationGiftSender() override { return "Tom"; }
  std::string publicationGiftMessage() override {
    return "A book for the long evenings by the stove. The harbour in it is the one we walked past every winter; "
           "I hope you find the ledger before the ice does.";
  }
  // Noon UTC: the same calendar day in every time zone.
  std::optional<Date> publicationGiftTime() override { return Date(1699963200); }

 private:
  bool serial_;
};

// Gives the page its context through the LXReaderContextProvider interface, without a real view
// controller. It owns the context, so keeping this object keeps the context too.
class DemoController : public LXReaderContextProvider {
 public:
  explicit DemoController(Ref<LXReaderContext> context) : context_(std::move(context)) {}
  Ref<LXReaderContext> context() const override { return context_; }

 private:
  Ref<LXReaderContext> context_;
};

// Merchant information answered at once: for sale, both prices.
class DemoMerchantOperation : public LXReaderRequestOperation {
 public:
  using LXReaderRequestOperation::LXReaderRequestOperation;
  // Replaces the round trip to a server: the results are written straight into the request and the
  // operation completes within start(). The state changes last, so that whoever reacts to
  // completion finds the fields filled.
  void start() override {
    auto request = std::dynamic_pointer_cast<LXReaderChapterMerchantInformationRetrievingRequest>(this->request());
    // The base class holds the request under its general type. A request of another kind is left
    // untouched and the state does not move to completed.
    if (!request) return;
    request->chapterPurchaseStatus = LXReaderChapterPurchaseStatusForSale;
    request->chapterTitle = "Chapter Thirteen: The Thaw";
    request->chapterPublicationDate = Date(1699963200);
    request->chapterAbstract =
        "The ice breaks up a week early. Ada finds the second ledger wedged under the pier, its pages swollen, "
        "and learns that the harbour master has kept two sets of accounts for eleven winters.";
    // Amounts are given in cents: 1800 is 18.00 for the publication and 120 is 1.20 for the
    // chapter.
    request->publicationPrice = LXDecimalNumber::cents(1800);
    request->chapterPrice = LXDecimalNumber::cents(120);
    setState(LXReaderRequestStateCompleted);
  }
};

// Differs from its base only in the operation it makes; the fields that the operation fills are
// the inherited ones.
class DemoMerchantRequest : public LXReaderChapterMerchantInformationRetrievingRequest {
 public:
  using LXReaderChapterMerchantInformationRetrievingRequest::LXReaderChapterMerchantInformationRetrievingRequest;

 protected:
  Ref<LXReaderRequestOperation> makeOperation() override {
    return std::make_shared<DemoMerchantOperation>(selfAs<LXReaderRequest>());
  }
};

// First link of a chain: the page asks for a merchant request and gets a DemoMerchantRequest,
// which makes a DemoMerchantOperation, which answers at once. The rest of the page's behaviour is
// inherited.
class DemoNotPurchasedPage : public LXReaderNotPurchasedPageView {
 protected:
  Ref<LXReaderChapterMerchantInformationRetrievingRequest> makeMerchantInformationRequest(
      const Ref<LXReaderContext>& context, const Ref<LXChapter>& chapter) override {
    return LXReaderRequest::create<DemoMerchantRequest>(context, chapter);
  }
};

// The ending page's four questions, answered as the server would.
void answerEndingQuestions(LXReaderPublicationEndingPageView& page, const Ref<LXReaderContext>& context) {
  // The requests built here are never started. They only carry results into the page's own
  // callbacks, so their fields must be set before each call. The page needs its chapter and
  // controller by then, which readerSpecialPageDemo sees to.
  auto status = std::make_shared<LXReaderPublicationPurchaseStatusRefreshingRequest>(context);
  status->numberOfCompleteChapters = 12;
  status->numberOfExpectedChapters = 30;
  status->bundledPurchaseAvailable = true;
  page.readerRequestDidRefreshPublicationPurchaseStatus(*status, LXReaderPublicationPurchaseStatusNotPurchased);
  auto subscription = std::make_shared<LXReaderPublicationSubscriptionStatusRefreshingRequest>(context);
  subscription->numberOfSubscriptions = 2048;
  page.readerRequestDidRefreshPublicationSubscriptionStatus(*subscription);
  page.readerRequestDidRetrievePublicationPrice(*std::make_shared<LXReaderPublicationPriceRetrievingRequest>(context),
                                                LXDecimalNumber::cents(1800));
}

}  // namespace

Ref<UIWindow> readerSpecialPageDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive) {
  // The pictures are compared with goldens: prices and dates must not follow
  // the caller's locale.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  // Runs before any page or window is created.
  ZKKitInstall();
  Ref<LXReaderPlaceholderPageView> page;
  Ref<LXReaderQorChapter> chapter;
  bool serial = false;
  if (demo == "reader-beginning") {
    page = std::make_shared<LXReaderPublicationBeginningPageView>();
    chapter = LXReaderQorChapter::publicationBeginnningPlaceholderChapter();
  } else if (demo == "reader-ending") {
    page = std::make_shared<LXReaderPublicationEndingPageView>();
    chapter = LXReaderQorChapter::publicationEndingPlaceholderChapter();
    serial = true;
  } else if (demo == "reader-not-purchased") {
    // The subclass is needed here so that the merchant information comes from the demo operation.
    page = std::make_shared<DemoNotPurchasedPage>();
    // The other demos use placeholder chapters; this page's request is made for an LXChapter, so
    // it gets one.
    chapter = LXChapter::initWithWorksID(7, 13);
    serial = true;
  } else if (demo == "reader-gift") {
    page = std::make_shared<LXReaderGiftMessagePageView>();
    chapter = LXReaderQorChapter::giftMessagePlaceholderChapter();
  } else if (demo == "reader-corrupted") {
    page = std::make_shared<LXReaderCorruptedPageView>();
    chapter = LXReaderQorChapter::corruptionPlaceholderChapter();
  } else {
    // An unknown name ends here, before a window exists and with keepAlive unchanged.
    return nullptr;
  }
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  page->setFrame(window->bounds());
  window->addSubview(page);
  auto controller = std::make_shared<DemoController>(
      LXReaderContext::contextWithPublication(std::make_shared<DemoPublication>(serial)));
  // The controller is a local of this function. The caller has to hold keepAlive for as long as it
  // uses the window, or the controller and its hold on the context go away on return.
  keepAlive = controller;
  page->setThemeStyleType(dark ? 1 : 0);
  page->setChapter(chapter);
  page->setViewController(controller);
  // The cast is null for every page but the ending one, so the other demos skip this step.
  if (auto ending = std::dynamic_pointer_cast<LXReaderPublicationEndingPageView>(page)) {
    answerEndingQuestions(*ending, controller->context());
  }
  // Let the requests answer, then the 0.3 s fades run to their end.
  pumpMainUntilIdle();
  // The condition is never true, so the call runs for its full limit of 0.6 s, twice the length of
  // a fade. The pump before it lets the answers start their fades, and the one after it runs what
  // the fades' ends have queued.
  pumpMainUntil([] { return false; }, 0.6);
  pumpMainUntilIdle();
  page->layoutIfNeeded();
  return window;
}
