/*
 * Shows one gift on a template page: the gift's record is fetched first, then the template is
 * loaded, and the record is handed to the page's renderGift function. The page answers through
 * links built by the bridge functions, and performAction turns their paths into sharing or taking.
 * Both depend on giftInfo_, which must hold a dictionary before either does anything; a successful
 * take replaces it and draws the page again. Network replies hold the screen weakly, so one that
 * arrives after the screen has gone is dropped.
 */
#include "gifts/LXGiftViewController.h"

#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "data/LXWorks.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/LXShareSheet.h"
#include "ui/widgets/LXURLUtilities.h"
#include "web/router/LXBlockRoutes.h"
#include "web/router/LXRouteScreens.h"

namespace {

constexpr const char* kGiftHost = "gift_view_controller";
constexpr const char* kTakenText = "The book is in your library";
constexpr const char* kTakeFailedText = "The gift could not be taken";

}  // namespace

// --- Screen

Ref<LXGiftViewController> LXGiftViewController::initWithGiftUUID(const std::string& uuid) {
  // The uuid becomes part of the request paths, so a malformed one stops here. Callers must be
  // ready for nullptr; the constructor itself checks nothing.
  if (!LXBlockRoutes::isGiftUUID(uuid)) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Gift: uuid refused");
    return nullptr;
  }
  return std::make_shared<LXGiftViewController>(uuid);
}

LXGiftViewController::LXGiftViewController(std::string uuid)
    : LXTemplateScreen({kClassName, "gift-view-controller.title-label.text", "gift-view-controller.refresh-button.title",
                        LXScreenButtonRole::Pop, kGiftHost, "gift"}),
      uuid_(std::move(uuid)) {}

void LXGiftViewController::registerScreen() {
  // Arguments without a string under "giftUUID" give nullptr, just as a refused uuid does.
  LXRouteScreens::registerInitializer(kClassName, kInitializer, [](const Value& arguments) -> Ref<UIViewController> {
    const std::string* uuid = arguments["giftUUID"].stringIf();
    return uuid ? initWithGiftUUID(*uuid) : nullptr;
  });
}

void LXGiftViewController::viewDidLoad() {
  LXTemplateScreen::viewDidLoad();
  shareButton_ = LXScreenImageButton::create(LXScreenButtonRole::Share);
  Weak<LXGiftViewController> weak = weakSelfAs<LXGiftViewController>();
  shareButton_->addTarget(shareButton_, "_didClickShareButton:withEvent:", UIControlEventTouchUpInside,
                          [weak](UIResponder&, NSObject*, UIEvent*) {
                            auto self = weak.lock();
                            // The button's frame is in its superview's coordinates, so without a
                            // superview there is nothing to convert from and the tap is ignored.
                            if (!self || !self->shareButton_->superview()) return;
                            self->showShareSheet(self->shareButton_->superview()->convertRectToView(
                                self->shareButton_->frame(), self->view().get()));
                          });
  // A sheet without the gift would share nothing: usable once it has loaded.
  shareButton_->setEnabled(giftInfo_.isDictionary());
  titleBar()->setRightButton(shareButton_);
  startLoading(false);
}

void LXGiftViewController::loadFirstStep() {
  // Fetched once: a retry after a failed template only loads it again.
  if (giftInfo_.isDictionary()) return loadTemplate();
  auto session = LXAppContext::sharedContext()->apiSession();
  // No session counts as a failed load, and the reader sees the error view.
  if (!session) return setShowsErrorView(true, true);
  Weak<LXGiftViewController> weak = weakSelfAs<LXGiftViewController>();
  session->GET(
      "gifts/" + zk_stringByAddingPercentEncoding(uuid_), Value(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        // Anything but a dictionary is a failure. giftInfo_ is left as it was, so the next call of
        // this method fetches the gift again instead of going on to the template.
        if (!reply.isDictionary()) return self->setShowsErrorView(true, true);
        self->giftInfo_ = reply;
        if (self->shareButton_) self->shareButton_->setEnabled(true);
        self->loadTemplate();
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) self->setShowsErrorView(true, true);
      });
}

void LXGiftViewController::templateDidLoad() {
  // The template is loaded only after giftInfo_ was filled, so the page never draws without a
  // gift. The activity indicator goes once the drawing call has been made.
  evaluate(pageCall("renderGift", giftInfo_));
  setShowsActivityIndicatorView(false, true);
}

// These functions only build addresses for the page's links. Nothing happens until a link is
// followed and its path reaches performAction or the router.
std::map<std::string, JSContext::Function> LXGiftViewController::bridgeMembers() {
  return {
      {"works_uri", worksURI},
      {"share_uri",
       [](const std::vector<std::string>& arguments) {
         return shareFrameURI(std::string(kGiftHost) + "/share", bridgeArgument(arguments, 0));
       }},
      {"owned_list_uri", [](const std::vector<std::string>&) { return std::string("qor://p/purchased"); }},
      {"take_uri", [](const std::vector<std::string>&) { return std::string("qor://") + kGiftHost + "/take"; }},
      {"open_uri",
       [](const std::vector<std::string>& arguments) {
         // The address travels as a value inside another query, so it is percent-encoded to keep
         // its own separators from ending that value early. The referrer gets the same treatment,
         // and is left out altogether when empty.
         std::string uri = "qor://open_url?url=" + zk_stringByAddingPercentEncoding(bridgeArgument(arguments, 0));
         const std::string referrer = bridgeArgument(arguments, 1);
         if (!referrer.empty()) uri += "&referrer=" + zk_stringByAddingPercentEncoding(referrer);
         return uri;
       }},
  };
}

// The result tells whether the action was handled. "/take" counts as handled even when takeGift
// decides to do nothing.
bool LXGiftViewController::performAction(const std::string& path, const std::string& url) {
  if (path == "/take") return takeGift(), true;
  if (path != "/share") return false;
  auto query = lx_dictionaryRepresentationOfURLQuery(url);
  auto found = query.find("shareButtonFrame");
  // The page must send the rectangle of its share button, since the sheet needs something to point
  // at. A missing, empty or zero-sized one leaves the action unhandled.
  if (found == query.end() || found->second.empty()) return false;
  const CGRect rect = CGRectFromString(found->second);
  if (CGRectIsEmpty(rect) || !giftInfo_.isDictionary()) return false;
  // The rectangle is measured in the scrolled page, so converting from the scroll view takes the
  // scroll offset out: with the page scrolled by 300, a button at 500 is pointed at 200 below the
  // web view's top.
  showShareSheet(webView()->scrollView()->convertRectToView(rect, view().get()));
  return true;
}

void LXGiftViewController::takeGift() {
  auto session = LXAppContext::sharedContext()->apiSession();
  // taking_ lets one request run at a time, so a double tap does not post twice. Both reply
  // handlers clear it.
  if (!session || taking_ || !giftInfo_.isDictionary()) return;
  taking_ = true;
  Weak<LXGiftViewController> weak = weakSelfAs<LXGiftViewController>();
  session->POST(
      "gifts/" + zk_stringByAddingPercentEncoding(uuid_) + "/take", Value::Dictionary{},
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the reply is looked at, so an unusable reply still leaves the reader free
        // to try again.
        self->taking_ = false;
        if (!reply.isDictionary()) return LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString(kTakeFailedText), self->themeStyle());
        // The reply replaces the whole record, so a later share uses the gift as it stands after
        // the take.
        self->giftInfo_ = reply;
        self->evaluate(pageCall("renderGift", reply));
        LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString(kTakenText), self->themeStyle());
        // The copy is the reader's now: the library and Mine count it.
        const Value& works = reply["works"].isDictionary() ? reply["works"]["id"] : Value();
        // A reply without a numeric works id still counts as a successful take; only the
        // notification is left out.
        if (works.isNumber())
          NSNotificationCenter::defaultCenter()->postNotificationName(LXTeleportDidPurchase, nullptr,
                                                                      Value::dictionary({{"worksID", works}}));
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        self->taking_ = false;
        // The server says why (taken already, none left, the giver's own).
        const std::string* message = reply.isDictionary() ? reply["message"].stringIf() : nullptr;
        // A missing or empty message falls back to the general failure text, so the reader never
        // gets a blank notice.
        LXSimpleProgressHUD::showErrorWithStatus(message && !message->empty() ? *message : lx_localizedString(kTakeFailedText),
                                                 self->themeStyle());
      });
}

void LXGiftViewController::showShareSheet(CGRect rect) {
  // Checked here as well because the title bar button calls this without going through
  // performAction.
  if (!giftInfo_.isDictionary()) return;
  auto item = std::make_shared<_LXGiftActivityItemSource>(giftInfo_);
  item->setThemeStyle(themeStyle());
  Weak<LXGiftViewController> weak = weakSelfAs<LXGiftViewController>();
  shareSheet_ = LXShowShareSheet(item, themeStyle(), rect, view(), *this, [weak](const Ref<UIViewController>& sheet) {
    if (auto self = weak.lock()) self->presentThroughRoot(sheet);
  });
}
