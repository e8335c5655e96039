/*
 * Shows a gift pack to its giver, with a list of recipients that grows as the page is scrolled,
 * and lets the giver share the pack or change its message. The pack is read first, then the
 * template, then the first page of recipients, whose arrival ends the loading state. A reader who
 * turns out to be a recipient is moved to the received gift's page instead. The pack's data in
 * giftPackInfo_ feeds rendering, sharing and editing, while pagination_ holds the list's position
 * and a version number that voids outdated replies.
 */
#include "gifts/LXGiftPackViewController.h"

#include <algorithm>

#include "gifts/LXGiftViewController.h"

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "app/LXRouter.h"
#include "data/LXWorks.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/share/LXShareSheet.h"
#include "ui/widgets/LXURLUtilities.h"
#include "web/router/LXBlockRoutes.h"
#include "web/router/LXRouteScreens.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

// Shared by the base class setup and the URIs in bridgeMembers, so that the page's actions are
// addressed to this screen.
constexpr const char* kPackHost = "gift_pack_view_controller";
// How soon a handover put off by a running transition is tried again.
constexpr double kHandOverRetrySeconds = 0.1;

}  // namespace


// --- Screen

Ref<LXGiftPackViewController> LXGiftPackViewController::initWithGiftPackIdentifier(const std::string& identifier) {
  // Callers have to expect nullptr. The check comes before construction, so an identifier of the
  // wrong form does not reach a request path.
  if (!LXBlockRoutes::isGiftPackCode(identifier)) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Gift pack: identifier refused");
    return nullptr;
  }
  return std::make_shared<LXGiftPackViewController>(identifier);
}

LXGiftPackViewController::LXGiftPackViewController(std::string identifier)
    : LXTemplateScreen({kClassName, "gift-pack-view-controller.title-label.text",
                        "gift-pack-view-controller.refresh-button.title", LXScreenButtonRole::Pop, kPackHost, "gift-pack"}),
      identifier_(std::move(identifier)) {}

void LXGiftPackViewController::registerScreen() {
  LXRouteScreens::registerInitializer(kClassName, kInitializer, [](const Value& arguments) -> Ref<UIViewController> {
    const std::string* identifier = arguments["giftPackIdentifier"].stringIf();
    return identifier ? initWithGiftPackIdentifier(*identifier) : nullptr;
  });
}

void LXGiftPackViewController::viewDidLoad() {
  LXTemplateScreen::viewDidLoad();
  Weak<LXGiftPackViewController> weak = weakSelfAs<LXGiftPackViewController>();
  // The footer is attached after the base class has made the web view, and hidden at once: it
  // appears when a page of recipients shows that more follow. The handler is weak because the
  // scroll view belongs to this screen.
  addInfiniteScrollingWithActionHandler(*webView()->scrollView(), [weak] {
    if (auto self = weak.lock()) self->loadMoreRecipients();
  });
  setShowsFooter(false);
  startLoading(false);
}

bool LXGiftPackViewController::showsInfiniteScrolling() const {
  // The leading :: picks the free function; without it the name would find this method, which
  // takes no arguments.
  return webView() && webView()->scrollView() && ::showsInfiniteScrolling(*webView()->scrollView());
}

void LXGiftPackViewController::setShowsFooter(bool shows) {
  if (webView() && webView()->scrollView()) setShowsInfiniteScrolling(*webView()->scrollView(), shows);
}

void LXGiftPackViewController::stopFooter() {
  if (!webView() || !webView()->scrollView()) return;
  if (auto* footer = infiniteScrollingView(*webView()->scrollView())) footer->stopAnimating();
}

void LXGiftPackViewController::loadFirstStep() {
  // A pack already read is not asked for again, so a retry after a failed template load repeats
  // just the template step.
  if (giftPackInfo_.isDictionary()) return loadTemplate();
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return setShowsErrorView(true, true);
  Weak<LXGiftPackViewController> weak = weakSelfAs<LXGiftPackViewController>();
  session->GET(
      "gifts/packs/" + zk_stringByAddingPercentEncoding(identifier_), Value(),
      [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!reply.isDictionary()) return self->setShowsErrorView(true, true);
        // Decided before the pack is stored. For a recipient giftPackInfo_ stays unset and the
        // template is not loaded, so the giver's page is not drawn on the way to the gift.
        if (self->isRecipientOf(reply)) {
          // Handed over once the screen is in place: a navigation mid-push takes no new stack.
          self->recipientPack_ = reply;
          return self->handOverToRecipient();
        }
        self->giftPackInfo_ = reply;
        self->loadTemplate();
      },
      [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        if (auto self = weak.lock()) self->setShowsErrorView(true, true);
      });
}

bool LXGiftPackViewController::isRecipientOf(const Value& pack) const {
  // The pack's link reaches its recipients too: to anybody but its giver it
  // is the gift to take, on the received gift page of its code.
  const Ref<LXUser> user = LXAppContext::sharedContext()->user();
  const Value& giver = pack["giver"].isDictionary() ? pack["giver"]["id"] : Value();
  const std::string* code = pack["hash_code"].stringIf();
  // Every part must hold: with giver 7 and user 9 and a valid code the answer is yes. If nobody is
  // signed in, the giver has no numeric ID or the code has another form, the answer is no and the
  // pack page is shown.
  return user && giver.isNumber() && giver.asUInt64() != user->ID() && code && LXBlockRoutes::isGiftUUID(*code);
}

void LXGiftPackViewController::viewDidAppear(bool animated) {
  LXTemplateScreen::viewDidAppear(animated);
  // The reply may come before or after the screen appears, so both places call the handover, and
  // the later one finds its conditions met.
  handOverToRecipient();
}

void LXGiftPackViewController::handOverToRecipient() {
  UINavigationController* navigation = navigationController();
  // Does nothing unless a pack is waiting and this screen is on top. With another screen above it,
  // replacing the last entry would remove the wrong one; the pack is kept for the next appearance.
  if (recipientPack_.isNull() || !navigation || navigation->topViewController().get() != this) return;
  if (navigation->isTransitioning()) {
    // The push that brought the screen ends after its appearance: right after that, then.
    Weak<LXGiftPackViewController> weak = weakSelfAs<LXGiftPackViewController>();
    DispatchQueue::main()->after(kHandOverRetrySeconds, [weak] {
      if (auto self = weak.lock()) self->handOverToRecipient();
    });
    return;
  }
  // The code is known to be a string here, because isRecipientOf checked it before recipientPack_
  // was set.
  Ref<LXGiftViewController> gift = LXGiftViewController::initWithGiftUUID(recipientPack_["hash_code"].string());
  // Emptied before the stack changes, so that a delayed retry or another appearance cannot hand
  // over twice.
  recipientPack_ = Value();
  if (!gift) return;
  gift->setThemeStyle(themeStyle());
  std::vector<Ref<UIViewController>> screens = navigation->viewControllers();
  // Takes this screen's own place in the stack instead of pushing on top, so going back from the
  // gift leads to the screen before the pack.
  screens.back() = gift;
  navigation->setViewControllers(screens, false);
}

// The activity indicator is left on here; reloadRecipients takes it away once the first page of
// the list is in.
void LXGiftPackViewController::templateDidLoad() { renderGiftPack(); }

void LXGiftPackViewController::renderGiftPack() {
  evaluate(pageCall("renderGiftPack", giftPackInfo_));
  // The recipients are read again after each rendering of the pack, including the one that follows
  // a changed message.
  reloadRecipients();
}

std::optional<Value> LXGiftPackViewController::packID() const {
  const Value& id = giftPackInfo_.isDictionary() ? giftPackInfo_["id"] : Value();
  uint64_t number = 0;
  // The ID may arrive as a string or as a number. Either must scan as an unsigned integer, but it
  // is returned in the form it came in, so the request sends it back unchanged.
  if (id.isString() ? zk_scanUnsignedIntegerValue(id.string(), &number) : zk_scanUnsignedIntegerValue(giftPackInfo_, &number, "id"))
    return id;
  return std::nullopt;
}

bool LXGiftPackViewController::applyRecipients(const Ref<NSHTTPURLResponse>& response, const Value& reply, bool append) {
  // A reply that is not an array is refused before pagination_ is touched, so the same position
  // can be asked for again.
  if (!reply.isArray()) return false;
  const uint64_t count = reply.count();
  pagination_.start += count;
  uint64_t total = 0;
  if (response && zk_scanUnsignedIntegerValue(response->valueForHTTPHeaderField("X-Count"), &total))
    pagination_.total = total;
  // A short page is the last, whatever the count says.
  if (count < pagination_.limit) pagination_.total = pagination_.start;
  evaluate(append ? pageCall("renderRecipientsList", reply, "append") : pageCall("renderRecipientsList", reply));
  return true;
}

void LXGiftPackViewController::reloadRecipients() {
  // The footer is stopped and hidden first, so scrolling does not ask for a further page while the
  // list is being started over.
  stopFooter();
  setShowsFooter(false);
  pagination_.start = 0;
  pagination_.limit = kPageSize;
  // The largest value stands for a total not known yet: without an X-Count header, start stays
  // below it and the footer remains until a short page comes.
  pagination_.total = ~uint64_t{0};
  // Raising the version makes replies to earlier requests fail the comparison below, so an old
  // page is not mixed into the new list.
  const uint64_t version = ++pagination_.version;
  auto session = LXAppContext::sharedContext()->apiSession();
  std::optional<Value> id = packID();
  Weak<LXGiftPackViewController> weak = weakSelfAs<LXGiftPackViewController>();
  auto failed = [weak, version] {
    auto self = weak.lock();
    if (!self || version != self->pagination_.version) return;
    // While the indicator is still up the page has not been shown yet, so the error view takes its
    // place. Later a brief status is enough, and the pack on display stays.
    if (self->showsActivityIndicatorView()) return self->setShowsErrorView(true, true);
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self->hudThemeStyle());
  };
  if (!session || !id) return failed();
  session->GET(
      "gifts", Value::dictionary({{"pack_id", *id}, {"start", uint64_t{0}}, {"limit", kPageSize}}),
      [weak, version, failed](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        auto self = weak.lock();
        if (!self || version != self->pagination_.version) return;
        if (!self->applyRecipients(response, reply, false)) return failed();
        if (self->showsActivityIndicatorView()) self->setShowsActivityIndicatorView(false, true);
        self->setShowsFooter(self->pagination_.start < self->pagination_.total);
      },
      [failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { failed(); });
}

void LXGiftPackViewController::loadMoreRecipients() {
  // Raised here too: if scrolling asks twice for the same start, just the reply to the later
  // request is appended, and the page is not listed double.
  const uint64_t version = ++pagination_.version;
  auto session = LXAppContext::sharedContext()->apiSession();
  std::optional<Value> id = packID();
  Weak<LXGiftPackViewController> weak = weakSelfAs<LXGiftPackViewController>();
  auto failed = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The footer keeps its place after a failure and start has not moved, so scrolling again
    // repeats the same request.
    self->stopFooter();
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("Network failure"), self->hudThemeStyle());
  };
  if (!session || !id) return failed();
  session->GET(
      "gifts", Value::dictionary({{"pack_id", *id}, {"start", pagination_.start}, {"limit", pagination_.limit}}),
      [weak, version, failed](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
        auto self = weak.lock();
        if (!self || version != self->pagination_.version) return;
        // Start and total are updated inside applyRecipients, so the footer's visibility below has
        // to be worked out after this call.
        if (!self->applyRecipients(response, reply, true)) return failed();
        self->stopFooter();
        self->setShowsFooter(self->pagination_.start < self->pagination_.total);
      },
      [failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { failed(); });
}

// --- Page bridge and actions

std::map<std::string, JSContext::Function> LXGiftPackViewController::bridgeMembers() {
  // As with any page bridge here, these return URIs and act on nothing; the two that name
  // kPackHost come back through performAction.
  return {
      {"works_uri", worksURI},
      {"share_uri",
       [](const std::vector<std::string>& arguments) {
         return shareFrameURI(std::string(kPackHost) + "/send_gift", bridgeArgument(arguments, 0));
       }},
      {"update_message_uri",
       [](const std::vector<std::string>&) { return std::string("qor://") + kPackHost + "/update_message"; }},
      {"alert_uri",
       [](const std::vector<std::string>& arguments) {
         return "qor://show_alert?title=" + zk_stringByAddingPercentEncoding(bridgeArgument(arguments, 0)) +
                "&message=" + zk_stringByAddingPercentEncoding(bridgeArgument(arguments, 1)) +
                "&acknowledgeButtonTitle=" + zk_stringByAddingPercentEncoding(bridgeArgument(arguments, 2));
       }},
  };
}

bool LXGiftPackViewController::performAction(const std::string& path, const std::string& url) {
  // False covers both an unknown path and a share request that could not be carried out.
  if (path == "/send_gift") return sendGift(url);
  if (path == "/update_message") {
    openComposer();
    return true;
  }
  return false;
}

bool LXGiftPackViewController::sendGift(const std::string& url) {
  auto query = lx_dictionaryRepresentationOfURLQuery(url);
  auto found = query.find("shareButtonFrame");
  if (found == query.end() || found->second.empty()) return false;
  const CGRect rect = CGRectFromString(found->second);
  // The share sheet needs a place to point at, so a frame that is missing, unreadable or without
  // area refuses the action, as does a pack not loaded yet.
  if (CGRectIsEmpty(rect) || !giftPackInfo_.isDictionary()) return false;
  auto item = std::make_shared<_LXGiftPackActivityItemSource>(giftPackInfo_);
  item->setThemeStyle(themeStyle());
  // The page gives the button's frame in the scroll view's coordinates. It is converted to the
  // screen's view, or the sheet would be anchored wrongly once the page is scrolled.
  const CGRect from = webView()->scrollView()->convertRectToView(rect, view().get());
  Weak<LXGiftPackViewController> weak = weakSelfAs<LXGiftPackViewController>();
  auto sheet = LXShowShareSheet(item, themeStyle(), from, view(), *this, [weak](const Ref<UIViewController>& sheet) {
    if (auto self = weak.lock()) self->presentThroughRoot(sheet);
  }, lx_localizedString("gift-pack-view-controller.send-gift-activity-title"),
     lx_localizedString("gift-pack-view-controller.send-gift-activity-description"));
  shareSheet_ = sheet;
  return true;
}

void LXGiftPackViewController::openComposer() {
  const std::string* message = giftPackInfo_.isDictionary() ? giftPackInfo_["message"].stringIf() : nullptr;
  // No default is passed, so in contrast to the gift note page an emptied field cannot be
  // confirmed: canSubmit finds no message. A pack without a message opens the composer with no
  // editable message, which also selects the other title.
  composer_ = LXGiftMessageComposeViewController::initWithEditableMessage(
      message ? std::optional<std::string>(*message) : std::nullopt, std::nullopt);
  composer_->setDelegate(Weak<LXGiftMessageComposeViewControllerDelegate>(selfAs<LXGiftPackViewController>()));
  composer_->setThemeStyle(themeStyle());
  presentThroughRoot(composer_);
}

void LXGiftPackViewController::giftMessageComposeViewControllerDidFinishWithResult(
    LXGiftMessageComposeViewController& composer, LXGiftMessageComposeResult result) {
  // A strong reference keeps the composer alive through this method; the request's handlers below
  // hold it weakly instead.
  Ref<LXGiftMessageComposeViewController> sheet = composer.selfAs<LXGiftMessageComposeViewController>();
  // Cancelled and Unchanged need no request, so the sheet closes at once. A changed message keeps
  // it open until the server has answered.
  if (result != LXGiftMessageComposeResultChanged) {
    if (auto presenting = sheet->presentingViewController()) presenting->dismissViewControllerAnimated(true);
    return;
  }
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return;
  // Asking for the view could load it, so the loaded state is tested first.
  if (sheet->isViewLoaded()) sheet->view()->endEditing(true);
  // One update at a time: confirm stays off until the reply.
  sheet->setSending(true);
  LXSimpleProgressHUD::showWithThemeStyle(hudThemeStyle());
  Weak<LXGiftPackViewController> weak = weakSelfAs<LXGiftPackViewController>();
  Weak<LXGiftMessageComposeViewController> weakSheet = sheet;
  auto failed = [weak, weakSheet] {
    // The progress HUD goes first, since dismissing it afterwards would take the error status away
    // as well. The sheet stays open with its text and confirm is enabled again, so the reader can
    // retry.
    LXSimpleProgressHUD::dismiss();
    if (auto sheet = weakSheet.lock()) sheet->setSending(false);
    if (auto self = weak.lock())
      LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("gift-pack-view-controller.status.didFailToUpdateMessage"),
                                               self->hudThemeStyle());
  };
  session->PUT(
      "gifts/packs/" + zk_stringByAddingPercentEncoding(identifier_),
      Value::dictionary({{"message", sheet->message().value_or("")}}),
      [weak, weakSheet, failed](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        if (!reply.isDictionary()) return failed();
        // The reply replaces the whole pack, not just the message, so it has to carry every field
        // the page, the sharing and packID read.
        self->giftPackInfo_ = reply;
        self->renderGiftPack();
        LXSimpleProgressHUD::dismiss();
        auto sheet = weakSheet.lock();
        if (!sheet) return;
        sheet->setSending(false);
        auto presenting = sheet->presentingViewController();
        if (!presenting) return;
        // The success status waits for the end of the dismissal, so it appears over the pack page
        // and not over the closing sheet. If the sheet is gone already, no status is shown.
        presenting->dismissViewControllerAnimated(true, [weak] {
          if (auto self = weak.lock())
            LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("gift-pack-view-controller.status.didUpdateMessage"),
                                                       self->hudThemeStyle());
        });
      },
      [failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { failed(); });
}
