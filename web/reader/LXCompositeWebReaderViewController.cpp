/*
 * Shows one chapter of a column as the publisher's web page, between a native title bar and
 * toolbar. Created with a chapter and either a works or a column id, the screen first looks up the
 * missing id, then asks for the profiles of works and chapter, and loads the page once both are
 * there. One set of loading states switches between page, indicator and error view. Navigations
 * pass through a single decision that keeps them in the page, hands them to the app's opener or
 * refuses them. Finished loads and dismissal begin and end the reading event and the hand-off
 * activity.
 */
#include "web/reader/LXCompositeWebReaderViewController.h"

#include <algorithm>

#include "app/LXAPISession.h"
#include "app/LXAPISessionStorage.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXScreenTracking.h"
#include "data/LXWorksCover.h"
#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKKVOController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURL.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/ZKViewControllerAdditions.h"
#include "ui/controls/LXScreenErrorView.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/share/LXShareSheet.h"
#include "web/base/LXNumberValue.h"
#include "web/base/LXPageKeyboard.h"
#include "web/base/LXScreenImageButton.h"
#include "web/browser/LXLegacyPublisherWebView.h"
#include "web/browser/LXPublisherPageRequest.h"
#include "web/reader/LXCompositeWebReaderActivityItemSource.h"
#include "web/router/LXRouteScreens.h"

namespace {

// The page's three address builders. Each argument is encoded, so an id
// such as "12&x=1" cannot add a parameter of its own.
constexpr const char* kBridgeScript = R"JS(
  var e = function (v) { return encodeURIComponent(String(v)); };
  window.qor_app = {
    get_column_purchase_uri: function (works_id) { return 'qor://purchase_works?worksID=' + e(works_id); },
    get_chapter_purchase_uri: function (works_id, chapter_id) {
      return 'qor://purchase_chapter?worksID=' + e(works_id) + '&chapterID=' + e(chapter_id);
    },
    get_chapter_reader_uri: function (works_id, chapter_id) {
      return 'qor://open_composite_web_reader?worksID=' + e(works_id) + '&chapterID=' + e(chapter_id);
    }
  };)JS";

// A missing argument or one that is not a number becomes kNone instead of a made-up id. The screen
// is still created then, and startLoading decides whether the remaining ids are enough or the
// error view is due.
uint64_t idArgument(const Value& arguments, const char* key) {
  const Value& value = arguments[key];
  return value.isNumber() ? value.asUInt64() : LXCompositeWebReaderViewController::kNone;
}

}  // namespace

Ref<LXCompositeWebReaderViewController> LXCompositeWebReaderViewController::initWithColumnID(uint64_t columnID,
                                                                                            uint64_t chapterID) {
  // The works id stays kNone until startLoading has looked it up. Tracking gets just the ids known
  // now, and the lookup's answer adds the other one later.
  auto screen = std::make_shared<LXCompositeWebReaderViewController>(kNone, columnID, chapterID);
  lx_updateTrackingInfo(*screen, Value::dictionary({{"columnID", lx_numberValue(columnID)},
                                                    {"chapterID", lx_numberValue(chapterID)}}));
  return screen;
}

Ref<LXCompositeWebReaderViewController> LXCompositeWebReaderViewController::initWithPublicationID(uint64_t publicationID,
                                                                                                 uint64_t chapterID) {
  auto screen = std::make_shared<LXCompositeWebReaderViewController>(publicationID, kNone, chapterID);
  lx_updateTrackingInfo(*screen, Value::dictionary({{"worksID", lx_numberValue(publicationID)},
                                                    {"chapterID", lx_numberValue(chapterID)}}));
  return screen;
}

// The initializer names and argument keys are the contract with the routes: a key spelled
// differently on either side reads as kNone, and the screen ends in its error view.
void LXCompositeWebReaderViewController::registerScreen() {
  LXRouteScreens::registerInitializer(kClassName, "initWithColumnID:chapterID:", [](const Value& a) -> Ref<UIViewController> {
    return initWithColumnID(idArgument(a, "columnID"), idArgument(a, "chapterID"));
  });
  LXRouteScreens::registerInitializer(kClassName, "initWithPublicationID:chapterID:",
                                      [](const Value& a) -> Ref<UIViewController> {
                                        return initWithPublicationID(idArgument(a, "publicationID"), idArgument(a, "chapterID"));
                                      });
}

LXCompositeWebReaderViewController::LXCompositeWebReaderViewController(uint64_t publicationID, uint64_t columnID,
                                                                       uint64_t chapterID)
    : publicationID_(publicationID), columnID_(columnID), chapterID_(chapterID) {}

LXCompositeWebReaderViewController::~LXCompositeWebReaderViewController() {
  // The purchase observer is registered under this address in viewDidLoad, so it has to go before
  // the address does.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

std::string LXCompositeWebReaderViewController::publisherDomain() const {
  return domain_.empty() ? LXPublisherDefaultDomain() : domain_;
}

std::string LXCompositeWebReaderViewController::networkBaseURL() const {
  return network_.empty() ? LXPublisherDefaultNetworkBaseURL() : network_;
}

const char* LXCompositeWebReaderViewController::bridgeScript() { return kBridgeScript; }

// viewDidLoad sets up one of two kinds of web view, and code that works with either asks here.
// Before viewDidLoad there is none and the result is null.
Ref<WebPageView> LXCompositeWebReaderViewController::pageView() const {
  if (webView_) return webView_;
  return uiWebView_;
}

// Needs a known column id, which is why loadWebView runs after the id lookup. Column 7 and chapter
// 12 give the network's base address followed by "/reader/column/7/chapter/12/".
std::string LXCompositeWebReaderViewController::chapterPageURL() const {
  return networkBaseURL() + "/reader/column/" + std::to_string(columnID_) + "/chapter/" + std::to_string(chapterID_) + "/";
}

// Can be called before the view exists: the style is kept, themeStyleDidChange returns early, and
// viewDidLoad applies it once the bars are made.
void LXCompositeWebReaderViewController::setThemeStyle(ZKThemeStyle style) {
  if (style == themeStyle_) return;
  themeStyle_ = style;
  themeStyleDidChange();
}

bool LXCompositeWebReaderViewController::showsErrorView() const { return states_ && states_->_showsErrorView(); }

bool LXCompositeWebReaderViewController::showsActivityIndicatorView() const {
  return states_ && states_->_showsActivityIndicatorView();
}

// The states exist from the end of viewDidLoad on; an earlier call is dropped, not remembered.
void LXCompositeWebReaderViewController::setShowsErrorView(bool shows, bool animated) {
  if (states_) states_->_setShowsErrorView(shows, animated);
}

void LXCompositeWebReaderViewController::setShowsActivityIndicatorView(bool shows, bool animated) {
  if (states_) states_->_setShowsActivityIndicatorView(shows, animated);
}

// Recognizers other than the screen's own tap are let through untouched. That comparison must come
// first: it also answers while the tap recognizer is not made yet, when there may be no toolbar to
// ask. The own tap is taken just inside a minimised toolbar, so elsewhere it leaves the page
// alone.
bool LXCompositeWebReaderViewController::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  if (&recognizer != tapGestureRecognizer_.get()) return true;
  return toolbar_->isMinimized() && toolbar_->pointInside(touch.locationInView(toolbar_.get()), nullptr);
}

void LXCompositeWebReaderViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto root = view();
  // The handlers below are stored by views and services that this screen owns or that outlive it.
  // A strong reference in them would keep the screen alive after it is closed, so each locks this
  // one and gives up when the screen is gone.
  Weak<LXCompositeWebReaderViewController> weak = selfAs<LXCompositeWebReaderViewController>();
  if (LXPublisherScreensUseLegacyWebView()) {
    makeLegacyWebView();
  } else {
    webView_ = WKWebView::create();
    webView_->setNavigationDelegate(Weak<WKNavigationDelegate>(selfAs<LXCompositeWebReaderViewController>()));
    webView_->setOpaque(false);
    webView_->setBackgroundColor(UIColor::clearColor());
    // A script at document start: an evaluation when a navigation starts would
    // reach the page that is leaving. Only the publisher's pages get it.
    webView_->addUserScriptAtDocumentStart(LXPublisherOnlyScript(publisherDomain(), kBridgeScript));
    // The newer web view reports progress through this observed property and not through its
    // delegate. The value is read afresh from the view, so the change record is not needed.
    zk_observeObject(this, webView_.get(), "estimatedProgress", NSKeyValueObservingOptionNew,
                     ZKKVOBlock([weak](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord&) {
                       if (auto self = weak.lock()) self->progressDidChange(self->webView_->estimatedProgress());
                     }));
  }
  // Addresses refused by this check join the same list that allowsNavigation writes to, so
  // refused_ covers both.
  LXRequireMainFrameTapForCommands(*pageView(), [weak](const std::string& url) {
    if (auto self = weak.lock()) self->refused_.push_back(url);
  });
  // The page goes in first. The title bar, toolbar, progress bar, error view and indicator are
  // added after it and therefore lie above it, which matters because the page fills the whole
  // screen beneath them.
  root->addSubview(pageView());
  if (Ref<UIScrollView> scroll = pageView()->scrollView()) {
    scroll->setBackgroundColor(pageView()->backgroundColor());
    scroll->setDecelerationRate(UIScrollViewDecelerationRateNormal);
    // The newer web view slows its page down faster than a native list; each
    // drag gives it the native rate back.
    scroll->panGestureRecognizer()->addTarget("_handleWebViewScrollViewPanGestureRecognizer:",
                                              [weak](UIGestureRecognizer& pan) {
                                                auto self = weak.lock();
                                                if (!self || !self->webView_ || pan.state() != UIGestureRecognizerStateBegan)
                                                  return;
                                                if (Ref<UIScrollView> scroll = self->webView_->scrollView())
                                                  scroll->setDecelerationRate(UIScrollViewDecelerationRateNormal);
                                              });
  }
  titleBar_ = LXScreenTitleBar::create();
  root->addSubview(titleBar_);
  cancellationButton_ = LXScreenImageButton::create(LXScreenButtonRole::Cancellation);
  cancellationButton_->addTarget(cancellationButton_, "_didClickCancellationButton:withEvent:",
                                 UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                   if (auto self = weak.lock()) popOrDismiss(*self);
                                 });
  titleBar_->setLeftButton(cancellationButton_);
  toolbar_ = _LXCompositeWebReaderViewController_Toolbar::create();
  toolbar_->coverButton()->addTarget(toolbar_->coverButton(), "_didClickCoverButton:withEvent:",
                                     UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                       auto self = weak.lock();
                                       // Opened by column id, the screen does not know the works
                                       // until the lookup has answered; a tap before that has no
                                       // profile to open and is ignored.
                                       if (!self || self->publicationID_ == kNone) return;
                                       self->open(LXAppContext::sharedContext()->router()->match(
                                                      "/profile/",
                                                      Value::dictionary({{"worksID", lx_numberValue(self->publicationID_)}})),
                                                  true);
                                     });
  toolbar_->openInButton()->addTarget(toolbar_->openInButton(), "_didClickOpenInButton:withEvent:",
                                      UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                        auto self = weak.lock();
                                        if (!self || self->publicationID_ == kNone) return;
                                        // The reader gets works and chapter, so that it can open
                                        // at the chapter shown here. It is presented over this
                                        // screen, while the cover button pushes its profile.
                                        self->open(LXAppContext::sharedContext()->router()->match(
                                                       "/reader/",
                                                       Value::dictionary({{"worksID", lx_numberValue(self->publicationID_)},
                                                                          {"chapterID", lx_numberValue(self->chapterID_)}})),
                                                   false);
                                      });
  toolbar_->shareButton()->addTarget(toolbar_->shareButton(), "_didClickShareButton:withEvent:",
                                     UIControlEventTouchUpInside, [weak](UIResponder&, NSObject*, UIEvent*) {
                                       auto self = weak.lock();
                                       // Title, author and abstract come from the chapter's
                                       // profile, so nothing can be shared before it has arrived.
                                       // The works profile may still be on its way: the item then
                                       // has an empty publication title and counts as not serial.
                                       // The cover is whatever image the button shows at that
                                       // moment.
                                       if (!self || !self->chapter_) return;
                                       auto item = LXCompositeWebReaderActivityItemSource::initWithChapterID(
                                           self->chapterID_, self->chapter_->title, self->chapter_->author.value_or(""),
                                           self->chapter_->abstract.value_or(""), self->columnID_,
                                           self->works_ ? self->works_->title : "",
                                           self->toolbar_->coverButton()->imageForState(UIControlStateNormal),
                                           self->works_ && self->works_->isSerial());
                                       UIView& button = *self->toolbar_->shareButton();
                                       Ref<UIView> superview = button.superview();
                                       // A frame is given in its superview's coordinates, while
                                       // the share sheet is anchored in the screen's view. Without
                                       // the conversion the rectangle would be off by the
                                       // toolbar's own position.
                                       const CGRect from = superview ? superview->convertRectToView(
                                                                           button.frame(), self->view().get())
                                                                     : button.frame();
                                       LXShowShareSheet(item, self->themeStyle_, from, self->view(), *self,
                                                        [weak](const Ref<UIViewController>& sheet) {
                                                          if (auto self = weak.lock()) self->open(sheet, false);
                                                        });
                                     });
  root->addSubview(toolbar_);
  // Meant to bring a minimised toolbar back; the screen keeps it whole, so the
  // action has nothing to do. The page keeps its touches.
  tapGestureRecognizer_ = std::make_shared<UITapGestureRecognizer>();
  tapGestureRecognizer_->addTarget("_handleTapGestureRecognizer:", [](UIGestureRecognizer&) {});
  tapGestureRecognizer_->setDelegate(selfAs<LXCompositeWebReaderViewController>());
  tapGestureRecognizer_->setCancelsTouchesInView(false);
  root->addGestureRecognizer(tapGestureRecognizer_);
  progressView_ = LXWebProgressBar::create();
  root->addSubview(progressView_);
  errorView_ = LXScreenErrorView::create("composite-web-reader-view-controller.refresh-button.title");
  // errorView_ is declared with a wider type that has no refresh button; the cast holds because
  // the line above has just created an LXScreenErrorView.
  std::static_pointer_cast<LXScreenErrorView>(errorView_)->refreshButton()->addTarget(
      errorView_, "_didClickRefreshButton:withEvent:", UIControlEventTouchUpInside,
      [weak](UIResponder&, NSObject*, UIEvent*) {
        if (auto self = weak.lock()) self->startLoading(true);
      });
  // Hidden by alpha alone, so that the states can fade it in.
  errorView_->setAlpha(0);
  root->addSubview(errorView_);
  activityIndicatorView_ = LXReaderActivityIndicatorView::create();
  activityIndicatorView_->setAlpha(0);
  root->addSubview(activityIndicatorView_);
  // Made after the views it switches, since it is handed them here, and before startLoading, whose
  // first step is to show the indicator through it.
  states_ = std::make_unique<LXScreenLoadingStates>(selfAs<UIViewController>(),
                                                    std::vector<Weak<UIView>>{pageView(), toolbar_}, errorView_,
                                                    activityIndicatorView_);
  themeStyleDidChange();
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weak](const Ref<NSNotification>& note) {
        // The id is read while the notification is at hand; comparing it and touching the screen
        // wait for the main queue. By then the screen may be gone, hence the second lock.
        uint64_t bought = note->userInfo()["worksID"].asUInt64();
        // Buying this chapter or its column changes both profiles and the page.
        DispatchQueue::main()->async([weak, bought] {
          auto self = weak.lock();
          if (!self || (bought != self->chapterID_ && bought != self->publicationID_)) return;
          // Both profiles must be dropped, as loadJSONWorks asks again just for those that are
          // null. With chapter 12 of works 34 on screen, a purchase of 12 or 34 gets here and one
          // of 50 does not.
          self->works_ = nullptr;
          self->chapter_ = nullptr;
          self->startLoading(true);
        });
      },
      LXTeleportDidPurchase);
  // Comes last because it needs the views, the states and the purchase observer in place. The
  // first load is not animated, as there is no earlier state to fade from.
  startLoading(false);
}

void LXCompositeWebReaderViewController::viewDidLayoutSubviews() {
  UIViewController::viewDidLayoutSubviews();
  const CGRect b = view()->bounds();
  titleBar_->placeInScreen(b.size.width, lx_statusBarHeight(*this));
  double toolbarHeight = toolbar_->intrinsicContentSize().height;
  toolbar_->setFrame({0, b.size.height - toolbarHeight, b.size.width, toolbarHeight});
  progressView_->placeOnLine(titleBar_->separatorView()->frame().origin.y, b.size.width);
  Ref<WebPageView> page = pageView();
  // The page shrinks by what the keyboard covers: a screen 800 high with an overlap of 300 leaves
  // 500. The lower bound of 0 keeps a passing layout, such as one during a rotation, from giving a
  // negative height.
  page->setFrame({b.origin, {b.size.width, std::max(0.0, b.size.height - keyboardOverlap_)}});
  if (auto scroll = page->scrollView()) {
    // The page runs beneath both bars, and the insets keep its first and last lines clear of them.
    // With the title bar ending at 64, bounds starting at 0 and a toolbar 49 high, they are 64
    // above and 49 below. The indicators get the same insets, so that they end where the content
    // does.
    const UIEdgeInsets insets{CGRectGetMaxY(titleBar_->frame()) - b.origin.y, 0, toolbarHeight, 0};
    scroll->setContentInset(insets);
    scroll->setScrollIndicatorInsets(insets);
  }
  errorView_->sizeToFit();
  errorView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
  activityIndicatorView_->sizeToFit();
  activityIndicatorView_->setCenter({CGRectGetMidX(b), CGRectGetMidY(b)});
}

// Starts or repeats the whole load; the first showing, the refresh button and a purchase all come
// through here. What is already known is kept: with both ids at hand no lookup is made, and
// loadJSONWorks in turn skips the profiles it has. After a mere page failure a refresh therefore
// goes straight to the page.
void LXCompositeWebReaderViewController::startLoading(bool animated) {
  // Showing the indicator fades the error view out with the page.
  setShowsActivityIndicatorView(true, animated);
  auto session = LXAppContext::sharedContext()->apiSession();
  Weak<LXCompositeWebReaderViewController> weak = selfAs<LXCompositeWebReaderViewController>();
  // The chapter is required, but one of works and column is enough, because each can be looked up
  // from the other. A repeat cannot help with a missing id, though it can once a session exists.
  if (chapterID_ == kNone || (publicationID_ == kNone && columnID_ == kNone) || !session) {
    return setShowsErrorView(true, animated);
  }
  if (publicationID_ != kNone && columnID_ != kNone) return loadJSONWorks();
  if (publicationID_ != kNone) {
    Teleport::getColumnIDWithWorksID(session, publicationID_, [weak, animated](uint64_t columnID) {
      auto self = weak.lock();
      if (!self) return;
      // An answer of 0 means that no column was found. It is not stored, so a refresh makes the
      // lookup again.
      if (columnID == 0) return self->setShowsErrorView(true, animated);
      self->columnID_ = columnID;
      lx_updateTrackingInfo(*self, Value::dictionary({{"columnID", lx_numberValue(columnID)}}));
      self->loadJSONWorks();
    });
    return;
  }
  // Reached with just the column known, the mirror image of the branch above. The works id found
  // here also brings the toolbar's cover and open-in buttons to life.
  Teleport::getWorksIDWithColumnID(session, columnID_, [weak, animated](uint64_t worksID) {
    auto self = weak.lock();
    if (!self) return;
    if (worksID == 0) return self->setShowsErrorView(true, animated);
    self->publicationID_ = worksID;
    lx_updateTrackingInfo(*self, Value::dictionary({{"worksID", lx_numberValue(worksID)}}));
    self->loadJSONWorks();
  });
}

// Expects both ids to be known, since the works profile is asked for by one and the page address
// is built from the other.
void LXCompositeWebReaderViewController::loadJSONWorks() {
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return setShowsErrorView(true, true);
  Weak<LXCompositeWebReaderViewController> weak = selfAs<LXCompositeWebReaderViewController>();
  // Shared by both requests. One failure is enough for the error view, but a profile that did
  // arrive is kept, so a refresh asks just for the one still missing.
  auto failed = [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
    if (auto self = weak.lock()) self->setShowsErrorView(true, true);
  };
  // Both profiles are asked for at once; whichever answers second loads the page.
  if (!works_) {
    Teleport::getWorksProfileWithID(
        session, publicationID_,
        [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          auto self = weak.lock();
          if (!self) return;
          self->works_ = LXJSONWorks::initWithDictionary(reply);
          if (!self->works_) return self->setShowsErrorView(true, true);
          // Each answer checks for the other one before loading, so the order of arrival does not
          // matter. If the chapter comes first its handler finds no works and waits, and this line
          // loads the page; the other way round this check fails and the chapter's handler does
          // it.
          if (self->chapter_) self->loadWebView();
          self->setTitle();
          self->loadPublicationCover();
        },
        failed);
  }
  // A chapter kept from an earlier try needs no request. With the works there too the page loads
  // at once; otherwise the works request just sent will find the chapter and load it.
  if (chapter_) {
    if (works_) loadWebView();
    return;
  }
  Teleport::getWorksProfileWithID(
      session, chapterID_,
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        self->chapter_ = LXJSONWorks::initWithDictionary(reply);
        if (!self->chapter_) return self->setShowsErrorView(true, true);
        if (self->works_) self->loadWebView();
      },
      failed);
}

// Needs works_, because the wording depends on whether the works is a serial; it is called from
// the works answer, after the null check.
void LXCompositeWebReaderViewController::setTitle() {
  const char* key = works_->isSerial() ? "composite-web-reader-view-controller.title-label.text[publicationIsSerial=YES]"
                                       : "composite-web-reader-view-controller.title-label.text[publicationIsSerial=NO]";
  titleBar_->titleLabel()->setText(NSBundle::mainBundle()->localizedStringForKey(key, ""));
}

// A works without a cover address, or with an empty or unreadable one, leaves the button as it is,
// and so does an image that fails to load. A cover that arrives is also the one the share item
// takes from the button.
void LXCompositeWebReaderViewController::loadPublicationCover() {
  Ref<NSURL> url = works_->coverURL && !works_->coverURL->empty() ? NSURL::URLWithString(*works_->coverURL) : nullptr;
  if (!url) return;
  Weak<LXCompositeWebReaderViewController> weak = selfAs<LXCompositeWebReaderViewController>();
  lx_loadCoverImageWithURL(url, [weak](Ref<UIImage> cover) {
    auto self = weak.lock();
    if (self && cover) self->toolbar_->coverButton()->setCoverImage(cover);
  });
}

void LXCompositeWebReaderViewController::loadWebView() {
  auto request = LXPublisherPageRequest(chapterPageURL(), publisherDomain(), networkBaseURL(),
                                        LXEnvProduction::sharedEnv()->APIClientID(), LXPublisherAccessToken());
  if (!request) return setShowsErrorView(true, true);
  // Counted once the request could be built, so a try that ends in the error view above is not a
  // page load.
  ++pageLoads_;
  if (webView_) webView_->loadRequest(*request);
  if (uiWebView_) uiWebView_->loadRequest(*request);
}

// WebKit requires the handler to be called exactly once for each action; the decision is made at
// once, so one call covers every outcome.
void LXCompositeWebReaderViewController::decidePolicyForNavigationAction(
    WKWebView& web, const WKNavigationAction& action, std::function<void(WKNavigationActionPolicy)> decisionHandler) {
  decisionHandler(allowsNavigation(action.request, action.navigationType, web.URL()) ? WKNavigationActionPolicy::Allow
                                                                                    : WKNavigationActionPolicy::Cancel);
}

// True lets the page load the address; false means that it was refused or that the app has opened
// it instead. shown is the address of the page asking, which decides whether that page may give
// the app commands.
bool LXCompositeWebReaderViewController::allowsNavigation(const NSURLRequest& request, WKNavigationType type,
                                                          const std::string& shown) {
  const Ref<NSURL>& target = request.URL();
  if (!target) return false;
  std::string address = target->absoluteString();
  std::string scheme = target->scheme();
  // Schemes are compared without regard to case, so "HTTPS" counts as web. The unsigned parameter
  // matters: std::tolower is undefined for a negative char other than EOF.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool web_ = scheme == "http" || scheme == "https";
  // Every scheme of the app opens its screens, so a page off the publisher's hosts reaches none of them.
  if (LXWebCommandNeedsMainFrameTap(address) && !shown.empty() && !LXIsPublisherPageURL(shown, publisherDomain())) {
    NSLog("Web reader: refused %s from %s", address.c_str(), shown.c_str());
    refused_.push_back(address);
    return false;
  }
  const bool tapped = type == WKNavigationType::LinkActivated;
  // The page's own web loads (the sign-in redirect among them) stay in it.
  if (!tapped && web_) return true;
  Value options = LXWebNavigationOpenerOptions(tapped, kClassName, shown);
  if (LXURLOpener::sharedOpener()->zk_openURL(address, options)) return false;
  return web_;
}

void LXCompositeWebReaderViewController::progressDidChange(double progress) { progressView_->setProgress(progress); }

void LXCompositeWebReaderViewController::didStartProvisionalNavigation(WKWebView&) { pageDidStartLoad(); }

void LXCompositeWebReaderViewController::didFinishNavigation(WKWebView&) { pageDidFinishLoad(); }

void LXCompositeWebReaderViewController::pageDidStartLoad() {
  // The page takes over from the indicator; the progress bar tells the rest.
  setShowsActivityIndicatorView(false, true);
}

void LXCompositeWebReaderViewController::pageDidFinishLoad() {
  // Finishing can happen many times, for a refresh or a followed link, but reading counts as one
  // event. The flag stays set until dismissal, which pairs this beginning with one end.
  if (!beginningEventSent_) {
    beginningEventSent_ = true;
    LXAnalytics::beginEventWithName("open" + lx_screenName(), lx_trackingInfo(*this), LXAppContext::sharedContext());
  }
  if (!zk_isSystemVersionAtLeast("8.0")) return;
  // Each finished load makes a new activity, and the previous one is ended first so that two are
  // never left standing. The ids are known here, as the chapter's page could not have been asked
  // for without them.
  if (userActivity_) userActivity_->invalidate();
  userActivity_ = NSUserActivity::create(NSBundle::mainBundle()->bundleIdentifier() + ".activity-reading-web");
  userActivity_->setUserInfo(Value::dictionary({{"publicationID", lx_numberValue(publicationID_)},
                                                {"columnID", lx_numberValue(columnID_)},
                                                {"chapterID", lx_numberValue(chapterID_)}}));
  userActivity_->setWebpageURL(chapterPageURL());
  userActivity_->becomeCurrent();
}

void LXCompositeWebReaderViewController::zk_willBePresentedAnimated(bool animated) {
  themeStyleDidChange();
  ZKPresentationHooks::zk_willBePresentedAnimated(animated);
}

void LXCompositeWebReaderViewController::zk_willBeDismissedAnimated(bool animated) {
  // Asking an unloaded screen for its view would load it, and with it start the whole chain of
  // requests, just to close it.
  if (isViewLoaded()) view()->endEditing(true);
  ZKPresentationHooks::zk_willBeDismissedAnimated(animated);
}

void LXCompositeWebReaderViewController::zk_wasDismissedAnimated(bool animated) {
  if (userActivity_) {
    userActivity_->invalidate();
    userActivity_ = nullptr;
  }
  // A screen closed before any page finished has no beginning to match, so no end is sent.
  // Clearing the flag lets a later showing of the same screen start an event of its own.
  if (beginningEventSent_) {
    beginningEventSent_ = false;
    LXAnalytics::endEventWithName("open" + lx_screenName(), lx_trackingInfo(*this), LXAppContext::sharedContext());
  }
  ZKPresentationHooks::zk_wasDismissedAnimated(animated);
}

void LXCompositeWebReaderViewController::zk_keyboardWillChangeToFrame(CGRect frame,
                                                                      const ZKKeyboardAnimateHandler& animate) {
  // The overlap must be stored before the layout is asked for, because viewDidLayoutSubviews reads
  // it to size the page.
  keyboardOverlap_ = LXKeyboardOverlap(*view(), frame);
  LXLayOutWithKeyboard(*this, animate);
}

void LXCompositeWebReaderViewController::didFailProvisionalNavigation(WKWebView&, const Ref<NSError>& error) {
  pageDidFailLoad(error);
}

// Failures before and after the page's first content both end here. A missing error object still
// counts as a failure and shows the error view.
void LXCompositeWebReaderViewController::pageDidFailLoad(const Ref<NSError>& error) {
  // A load replaced by a newer one is no failure of the page.
  if (error && error->code() == -999) return;
  setShowsErrorView(true, true);
}

void LXCompositeWebReaderViewController::didFailNavigation(WKWebView& web, const Ref<NSError>& error) {
  didFailProvisionalNavigation(web, error);
}

// A null screen is ignored and leaves no record. The class name is noted before the way of opening
// is chosen, so opened_ also covers screens presented from here because there is no root
// controller.
void LXCompositeWebReaderViewController::open(const Ref<UIViewController>& screen, bool push) {
  if (!screen) return;
  opened_.push_back(screen->className());
  auto root = lx_rootViewController(*this);
  if (!root) return presentViewController(screen, true);
  if (push) root->lx_pushViewController(screen, true);
  else root->lx_presentViewController(screen, true);
}

// Runs again before each presentation and whenever the style changes. It uses the title bar and
// the indicator without a check, so viewDidLoad must have made both before calling it.
void LXCompositeWebReaderViewController::themeStyleDidChange() {
  if (!isViewLoaded()) return;
  zk_setThemeStyle(*view(), themeStyle_);
  const bool dark = themeStyle_ == ZKThemeStyleDark;
  view()->setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  titleBar_->applyTheme(dark);
  activityIndicatorView_->setStyle(dark ? 1 : 0);
}
