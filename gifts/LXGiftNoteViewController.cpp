/*
 * Gathers the works and, if there is one, the gift event, renders them into the page and carries
 * out what the page asks for. The page acts by opening URIs built in bridgeMembers, which come
 * back through performAction to the composer or to purchaseGift. A purchase passes a quantity
 * check and a confirmation before buy picks the event request or the purchase sheet. The pack's
 * page is opened from the purchase notification, not from the request's reply, so both routes end
 * in teleportDidPurchaseGift. The works, the event's figures and the written message are the state
 * these steps share.
 */
#include "gifts/LXGiftNoteViewController.h"

#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "commerce/purchase/LXPurchasablePlaceholders.h"
#include "commerce/purchase/LXPurchaseViewController.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "gifts/LXGiftPackViewController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/widgets/LXURLUtilities.h"
#include "web/router/LXRouteScreens.h"

namespace {

// Given to the base class and used in the URIs the page gets; the two must agree for the page's
// actions to arrive here.
constexpr const char* kNoteHost = "gift_note_view_controller";

// Keeps "no text" apart from an empty text: the page gets null for the first and a string for the
// second.
Value nullable(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

uint64_t unsignedArgument(const Value& arguments, const char* key, uint64_t fallback) {
  const Value& value = arguments[key];
  return value.isNumber() ? value.asUInt64() : fallback;
}

}  // namespace

Ref<LXGiftNoteViewController> LXGiftNoteViewController::initWithPublicationID(uint64_t publicationID, uint64_t eventID) {
  return std::make_shared<LXGiftNoteViewController>(publicationID, eventID);
}

LXGiftNoteViewController::LXGiftNoteViewController(uint64_t publicationID, uint64_t eventID)
    : LXTemplateScreen({kClassName, "gift-note-view-controller.title-label.text",
                        "gift-note-view-controller.refresh-button.title", LXScreenButtonRole::Cancellation, kNoteHost,
                        "gift-note"}),
      publicationID_(publicationID),
      eventID_(eventID),
      defaultMessage_(lx_localizedString("gift-note-view-controller.default-message")) {}

// The observer was added with this as its key, and is removed by the same key. Its block holds the
// screen weakly; a strong hold would keep this destructor from running.
LXGiftNoteViewController::~LXGiftNoteViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void LXGiftNoteViewController::registerScreen() {
  LXRouteScreens::registerInitializer(kClassName, kInitializer, [](const Value& arguments) -> Ref<UIViewController> {
    // A publication ID that is missing or not a number yields no screen, while a missing event ID
    // just means a gift without an event.
    if (!arguments["publicationID"].isNumber()) return nullptr;
    return initWithPublicationID(arguments["publicationID"].asUInt64(), unsignedArgument(arguments, "eventID", kNoEvent));
  });
}

void LXGiftNoteViewController::viewDidLoad() {
  LXTemplateScreen::viewDidLoad();
  Weak<LXGiftNoteViewController> weak = weakSelfAs<LXGiftNoteViewController>();
  // Observing starts before loading and lasts as long as the screen, so a purchase finished on a
  // sheet above this page is heard as well.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weak](const Ref<NSNotification>& note) {
        if (auto self = weak.lock()) self->teleportDidPurchaseGift(note->userInfo());
      },
      LXTeleportDidPurchaseGiftNotification);
  startLoading(false);
}

// --- Loading

void LXGiftNoteViewController::loadFirstStep() {
  // Also serves as the retry. Each part already read is kept, so after an error the next run asks
  // just for what is missing, and goes straight to the template when nothing is.
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return setShowsErrorView(true, true);
  Weak<LXGiftNoteViewController> weak = weakSelfAs<LXGiftNoteViewController>();
  auto failed = [weak](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
    if (auto self = weak.lock()) self->setShowsErrorView(true, true);
  };
  // Both requests may run side by side. If one fails the error view shows, and the other's reply
  // is still stored but cannot complete the data alone.
  const bool askWorks = !works_;
  const bool askEvent = hasEvent() && !eventRead();
  if (!askWorks && !askEvent) return loadTemplate();
  if (askWorks) {
    Teleport::getWorksProfileWithID(
        session, publicationID_,
        [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          auto self = weak.lock();
          if (!self) return;
          self->works_ = reply.isDictionary() ? LXJSONWorks::initWithDictionary(reply) : nullptr;
          if (!self->works_) return self->setShowsErrorView(true, true);
          self->didReadPart();
        },
        failed);
  }
  if (askEvent) {
    session->GET(
        "gifts/events/" + std::to_string(eventID_), Value(),
        [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
          auto self = weak.lock();
          if (!self) return;
          uint64_t amount = 0;
          // The amount is required. A reply equal to kNoEvent is turned down because that value
          // marks the amount as not read yet, and didReadPart would go on waiting.
          if (!reply.isDictionary() || !zk_scanUnsignedIntegerValue(reply, &amount, "available_amount") ||
              amount == kNoEvent)
            return self->setShowsErrorView(true, true);
          self->eventAvailableAmount_ = amount;
          // The price is optional: without it eventCopyPriceInCents falls back to the works' own
          // price, so a missing one is no error.
          uint64_t price = 0;
          if (zk_scanUnsignedIntegerValue(reply, &price, "price")) self->eventPriceInCents_ = price;
          // The event's wording replaces the localized default set in the constructor, unless it
          // is empty, which would leave buy with no fallback text.
          const std::string* text = reply["default_message"].stringIf();
          if (text && !text->empty()) self->defaultMessage_ = *text;
          self->didReadPart();
        },
        failed);
  }
}

void LXGiftNoteViewController::didReadPart() {
  // Whichever reply completes the data loads the page.
  if (works_ && (!hasEvent() || eventRead())) loadTemplate();
}

void LXGiftNoteViewController::templateDidLoad() {
  // The data is handed to the page before the indicator is taken away, so the reader is not shown
  // an unfilled template.
  render();
  setShowsActivityIndicatorView(false, true);
}

Value LXGiftNoteViewController::renderData() const {
  // Can be called before anything is loaded: unknown fields become null instead of being left out,
  // so the page finds the same keys each time.
  Value works = Value::dictionary({{"title", works_ ? Value(works_->title) : Value()},
                                   {"subtitle", works_ ? nullable(works_->subtitle) : Value()},
                                   {"cover", works_ ? nullable(works_->coverURL) : Value()}});
  // Null unless the event has been read, so the kNoEvent marker does not reach the page as a huge
  // number of copies.
  Value event = Value::dictionary({{"available_amount", hasEvent() && eventRead() ? Value(eventAvailableAmount_) : Value()}});
  const Ref<LXUser>& user = LXAppContext::sharedContext()->user();
  // The message is null until one has been confirmed in the composer. The default text is not part
  // of this object.
  return Value::dictionary({{"works", works},
                            {"event", event},
                            {"user", Value::dictionary({{"name", user ? Value(user->name()) : Value()}})},
                            {"message", nullable(message_)},
                            {"message_time", messageModificationDate_ ? Value(zk_ISO8601Representation(*messageModificationDate_))
                                                                     : Value()}});
}

void LXGiftNoteViewController::render() { evaluate(pageCall("renderGiftNote", renderData())); }

// --- Page bridge and actions

std::map<std::string, JSContext::Function> LXGiftNoteViewController::bridgeMembers() {
  // These functions just build URIs and change nothing here. The action happens when the page
  // opens the URI and performAction receives its path.
  return {
      {"update_message_uri",
       [](const std::vector<std::string>&) { return std::string("qor://") + kNoteHost + "/update_message"; }},
      {"purchase_gift_uri",
       [](const std::vector<std::string>& arguments) {
         // The page's number, as JSON text; anything but a count buys nothing later.
         std::string quantity = arguments.empty() ? std::string() : arguments[0];
         // A readable number is written back in plain decimal form. Other text is passed on
         // percent-encoded, and performAction then fails to scan it and returns false.
         uint64_t count = 0;
         if (zk_scanUnsignedIntegerValue(quantity, &count)) quantity = std::to_string(count);
         return std::string("qor://") + kNoteHost + "/purchase_gift?quantity=" + zk_stringByAddingPercentEncoding(quantity);
       }},
      {"toast_uri",
       [](const std::vector<std::string>& arguments) {
         // The page may pass fewer arguments than expected; a missing one becomes an empty string
         // rather than a read past the end.
         auto argument = [&](size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
         return "qor://show_toast?message=" + zk_stringByAddingPercentEncoding(argument(0)) +
                "&level=" + zk_stringByAddingPercentEncoding(argument(1));
       }},
  };
}

bool LXGiftNoteViewController::performAction(const std::string& path, const std::string& url) {
  // True tells the caller that the action was recognised. It does not say that a purchase went
  // ahead, as the result of purchaseGift is not passed on.
  if (path == "/update_message") {
    openComposer();
    return true;
  }
  if (path == "/purchase_gift") {
    auto query = lx_dictionaryRepresentationOfURLQuery(url);
    uint64_t quantity = 0;
    auto found = query.find("quantity");
    // The quantity comes out of a URL, so it is scanned again here and not taken as already
    // checked by the bridge function.
    if (found == query.end() || !zk_scanUnsignedIntegerValue(found->second, &quantity)) return false;
    purchaseGift(quantity);
    return true;
  }
  return false;
}

void LXGiftNoteViewController::openComposer() {
  // The two texts are passed separately: a message written earlier is put in the field for
  // editing, while the default serves as the placeholder and as the result of an empty field.
  auto composer = LXGiftMessageComposeViewController::initWithEditableMessage(message_, defaultMessage_);
  composer->setDelegate(Weak<LXGiftMessageComposeViewControllerDelegate>(selfAs<LXGiftNoteViewController>()));
  composer->setThemeStyle(themeStyle());
  presentThroughRoot(composer);
}

void LXGiftNoteViewController::giftMessageComposeViewControllerDidFinishWithResult(
    LXGiftMessageComposeViewController& composer, LXGiftMessageComposeResult result) {
  // Cancelled and Unchanged leave the message and its time as they were, so the time shown is that
  // of the last real change. The new text may be the default, if the reader confirmed an empty
  // field.
  if (result == LXGiftMessageComposeResultChanged) {
    message_ = composer.message();
    messageModificationDate_ = Date::now();
    render();
  }
  if (auto presenting = composer.presentingViewController()) presenting->dismissViewControllerAnimated(true);
}

bool LXGiftNoteViewController::purchaseGift(uint64_t quantity) {
  // A page may ask for any number: only what the gift allows, and only once the reader agreed.
  const uint64_t maximum = hasEvent() ? (eventRead() ? eventAvailableAmount_ : 0) : kMaximumQuantityWithoutEvent;
  // Without an event 99 copies pass and 100 are refused; with 5 left in the event, 6 are refused.
  // An event not read yet has a maximum of 0, so any quantity fails. The works must be known too,
  // as the confirmation names its title.
  if (quantity < 1 || quantity > maximum || !works_) {
    HVKLogger::sharedLogger()->logWithLevel(3, "Gift note: a purchase of %llu copies refused (at most %llu)",
                                            static_cast<unsigned long long>(quantity),
                                            static_cast<unsigned long long>(maximum));
    return false;
  }
  const std::string prefix = "gift-note-view-controller.purchase-confirmation-alert.";
  const std::string text = purchaseConfirmationText(quantity);
  purchaseAlert_ = UIAlertController::alertControllerWithTitle(lx_localizedString(prefix + "title"), text,
                                                               UIAlertControllerStyleAlert);
  // The alert is kept in a member, so its handlers hold the screen weakly to avoid a cycle. The
  // quantity is copied into the handler: what is bought is the number the reader saw.
  Weak<LXGiftNoteViewController> weak = weakSelfAs<LXGiftNoteViewController>();
  purchaseAlert_->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + "cancel-button.title"),
                                                           UIAlertActionStyleCancel, [weak](UIAlertAction&) {
                                                             if (auto self = weak.lock()) self->purchaseAlert_.reset();
                                                           }));
  purchaseAlert_->addAction(UIAlertAction::actionWithTitle(lx_localizedString(prefix + "buy-button.title"),
                                                           UIAlertActionStyleDefault, [weak, quantity](UIAlertAction&) {
                                                             auto self = weak.lock();
                                                             if (!self) return;
                                                             // Cleared before buying, so purchaseAlert() no
                                                             // longer reports a pending confirmation once the
                                                             // purchase starts.
                                                             self->purchaseAlert_.reset();
                                                             self->buy(quantity);
                                                           }));
  presentViewController(purchaseAlert_, true);
  return true;
}

std::optional<uint64_t> LXGiftNoteViewController::eventCopyPriceInCents() const {
  // Tests whether a price is present, not whether it is above zero: an event price of 0 is used as
  // it stands and does not fall back to the works' price.
  if (eventPriceInCents_) return eventPriceInCents_;
  if (works_) return works_->currentPriceInCents();
  return std::nullopt;
}

std::string LXGiftNoteViewController::purchaseConfirmationText(uint64_t quantity) const {
  const std::string prefix = "gift-note-view-controller.purchase-confirmation-alert.message";
  const std::string title = works_ ? works_->title : std::string();
  // The event's purchase is charged at once, with no sheet to show the bill:
  // the confirmation names the amount.
  std::optional<uint64_t> cents = hasEvent() ? eventCopyPriceInCents() : std::nullopt;
  uint64_t total = 0;
  // 3 copies at 250 cents give a total of 750. If the product does not fit in 64 bits the price is
  // dropped, and the text falls back to the wording without an amount instead of naming a wrapped
  // one.
  if (cents && __builtin_mul_overflow(*cents, quantity, &total)) cents.reset();
  if (cents) {
    const std::string amount = NSDecimalNumber::cents(total).stringWithFractionDigits(2);
    // The single-copy wording takes no number, so its arguments are the title and the amount; the
    // other wording takes the quantity first. The order has to match the placeholders in the
    // localized strings.
    if (quantity == 1) return lx_filledFormat(lx_localizedString(prefix + "[quantity=1, amount=%@]"), {title, amount});
    return lx_filledFormat(lx_localizedString(prefix + "[amount=%@]"), {std::to_string(quantity), title, amount});
  }
  return lx_filledFormat(lx_localizedQuantity(prefix, quantity), {title});
}

void LXGiftNoteViewController::buy(uint64_t quantity) {
  // The composer's own fallback when the reader wrote nothing.
  const std::string message = message_.value_or(defaultMessage_);
  // Without an event the purchase sheet takes over the rest, and this screen next hears of it
  // through the purchase notification.
  if (!hasEvent()) {
    auto sheet = LXPurchaseViewController::create(
        std::make_shared<LXPurchasablePlaceholderPublicationGift>(publicationID_, quantity, message));
    presentThroughRoot(sheet);
    return;
  }
  auto session = LXAppContext::sharedContext()->apiSession();
  // Checked before the progress HUD goes up, since without a request no reply would come to take
  // it down.
  if (!session) return;
  LXSimpleProgressHUD::showWithThemeStyle(hudThemeStyle());
  Weak<LXGiftNoteViewController> weak = weakSelfAs<LXGiftNoteViewController>();
  Teleport::purchasePublicationGiftWithID(session, publicationID_, quantity, message, eventID_, eventGiftBought(),
                                          eventGiftNotBought());
}

Teleport::Completion LXGiftNoteViewController::eventGiftBought() {
  Weak<LXGiftNoteViewController> weak = weakSelfAs<LXGiftNoteViewController>();
  return [weak](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
    // The HUD does not belong to the screen, so it is dismissed before the weak reference is
    // tried; otherwise it would stay up if the screen had gone.
    LXSimpleProgressHUD::dismiss();
    uint64_t packID = 0;
    // A reply with a pack ID needs nothing more here: teleportDidPurchaseGift opens the pack and
    // shows the success status, and a second status from here would double it.
    if (reply.isDictionary() && zk_scanUnsignedIntegerValue(reply, &packID, "id")) return;
    // Bought, but no pack page can follow: say so and where the gift is kept.
    if (auto self = weak.lock())
      LXSimpleProgressHUD::showSuccessWithStatus(lx_localizedString("purchase-view-controller.gift-completion-alert.title"),
                                                 self->hudThemeStyle());
  };
}

Teleport::Failure LXGiftNoteViewController::eventGiftNotBought() {
  Weak<LXGiftNoteViewController> weak = weakSelfAs<LXGiftNoteViewController>();
  return [weak](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>&, const Value&) {
    LXSimpleProgressHUD::dismiss();
    auto self = weak.lock();
    if (!self) return;
    // A missing error counts as a plain failure, so just the named domain leads to the later
    // check.
    if (!error || error->domain() != Teleport::kLXTeleportPurchaseOutcomeUnknownDomain) {
      LXSimpleProgressHUD::showErrorWithStatus(
          lx_localizedString("gift-note-view-controller.event-gift-purchase-failure-alert.title"), self->hudThemeStyle());
      return;
    }
    // The answer was lost and the server has not said yet: buying again could
    // charge twice, so the screen says so and asks again.
    LXSimpleProgressHUD::showErrorWithStatus(lx_localizedString("purchase-view-controller.unknown-outcome-alert.title"),
                                             self->hudThemeStyle());
    // The check gets the same error and fresh copies of both handlers. If its answer is again
    // unknown, this branch runs once more, so the asking repeats until there is a definite answer
    // or the screen is gone.
    DispatchQueue::main()->after(Teleport::kPurchaseOutcomeCheckSeconds, [weak, error] {
      auto self = weak.lock();
      if (!self) return;
      Teleport::checkGiftPurchase(LXAppContext::sharedContext()->apiSession(), error, self->eventGiftBought(),
                                  self->eventGiftNotBought());
    });
  };
}

void LXGiftNoteViewController::teleportDidPurchaseGift(const Value& userInfo) {
  uint64_t worksID = 0;
  uint64_t eventID = 0;
  uint64_t packID = 0;
  if (!zk_scanUnsignedIntegerValue(userInfo, &worksID, "worksID") ||
      !zk_scanUnsignedIntegerValue(userInfo, &eventID, LXTeleportEventIDUserInfoKey))
    return;
  // The notification is not tied to one screen, so both IDs must match. A page without an event
  // holds kNoEvent and therefore ignores an event purchase of the same works.
  if (worksID != publicationID_ || eventID != eventID_) return;
  // Bought, but no pack named: the purchase's own completion tells where it is.
  if (!zk_scanUnsignedIntegerValue(userInfo, &packID, LXTeleportGiftPackIDUserInfoKey)) return;
  const std::string status = lx_localizedString(hasEvent() ? "gift-note-view-controller.event-gift-purchase-completion-alert.title"
                                                           : "gift-note-view-controller.gift-purchase-completion-alert.title");
  auto pack = LXGiftPackViewController::initWithGiftPackIdentifier(std::to_string(packID));
  // The factory returns nullptr for an identifier it refuses, in which case no page is pushed.
  if (!pack) return;
  pack->setThemeStyle(themeStyle());
  auto root = lx_rootViewController(*this);
  if (!root) return;
  // Text and style are copied into the push's completion, so the status can be shown after the
  // transition even if this screen no longer exists.
  const ZKThemeStyle style = hudThemeStyle();
  root->lx_pushViewController(pack, true, [status, style] { LXSimpleProgressHUD::showSuccessWithStatus(status, style); });
}
