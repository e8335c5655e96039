/*
 * Loads the server cart and adds or removes single works, with GET, POST and DELETE on one path.
 * Each call first builds a failed closure, so a missing session and a refused request end in the
 * same completion. A load checks the reply's lines and turns them into LXStoreCartItem objects. A
 * change ignores the body of a successful reply; it runs cartDidChange and then the completion.
 */
#include "commerce/cart/LXCommerceCartManager.h"

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXReplyRows.h"
#include "app/LXUser.h"
#include "ui/LXLocalizedString.h"

namespace {

constexpr const char* kCartPath = "wishlist";
// The promotion is requested here but is absent from kCartLineFields, because a line without one
// is still complete.
constexpr const char* kCartFields = "id,title,author,price,cover_url,is_salable,promotion";
// What a cart line must hold to be drawn and paid for. A line without its
// sale flag is no line of the cart, left out as the reader does, not one that
// cannot be read.
constexpr LXReplyField kCartLineFields[] = {
    {"id", LXReplyFieldKind::Integer},
    {"title", LXReplyFieldKind::Text},
    {"author", LXReplyFieldKind::Text},
    {"price", LXReplyFieldKind::Number},
    {"cover_url", LXReplyFieldKind::Text},
    {"is_salable", LXReplyFieldKind::Number, true},
};

void refreshUser() {
  auto context = LXAppContext::sharedContext();
  if (auto user = context->user()) user->updateWithContext(context);
}

// What a change that went through does before its completion.
void cartDidChange(uint64_t publicationID) {
  refreshUser();
  // The refresh above needs no session, the flush does. The cart screen listens for the flush, so
  // its reload has already started when a removal's completion runs.
  if (auto session = LXAppContext::sharedContext()->apiSession())
    Teleport::flushWorksProfileCacheWithID(session, publicationID);
}

Value worksIDParameter(uint64_t publicationID) {
  // The id travels as text, so 42 is sent as "42".
  return Value::dictionary({{"works_id", std::to_string(publicationID)}});
}

}  // namespace

void LXCommerceCartManager::loadCartItemsWithCompletionHandler(LoadCompletion completion) {
  auto failed = [completion] {
    if (completion) completion(std::nullopt, lx_localizedString("LXStoreCartManager.localizedErrorMessage.didFailToLoadCartItems"));
  };
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return failed();
  session->GET(
      kCartPath, Value::dictionary({{"x_includes", kCartFields}}),
      [completion, failed](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        // Lines none of which can be read are no empty cart: the load failed.
        const LXReplyRows lines = lx_checkReplyRows(reply, kCartLineFields, "Cart line");
        if (lines.failed()) return failed();
        // A successful load refreshes the user too, not just a change to the cart.
        refreshUser();
        std::vector<Ref<LXStoreCartItem>> items;
        // The item's own reading is stricter than the field check: a negative price is a number,
        // yet it gives no item. The result can therefore be shorter than lines.readable.
        for (const Value& line : lines.readable)
          if (auto item = LXStoreCartItem::initWithDictionaryRepresentation(line)) items.push_back(std::move(item));
        if (completion) completion(std::move(items), std::nullopt);
      },
      [failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { failed(); });
}

void LXCommerceCartManager::addCartItemWithPublicationID(uint64_t publicationID, Completion completion) {
  auto failed = [completion](const Value& reply) {
    const Value* type = reply.isDictionary() ? &reply["type"] : nullptr;
    const std::string* message = reply.isDictionary() ? reply["message"].stringIf() : nullptr;
    // The server's message is shown only for its business errors. A reply of type "qor_biz_error"
    // with the message "Sold out" shows "Sold out"; another type, or an empty or non-text message,
    // falls back to the localized text.
    bool business = type && type->stringIf() && *type->stringIf() == "qor_biz_error";
    if (completion)
      completion(business && message && !message->empty()
                     ? *message
                     : lx_localizedString("LXStoreCartManager.localizedErrorMessage.didFailToAddCartItem"));
  };
  auto session = LXAppContext::sharedContext()->apiSession();
  // There is no reply to quote without a session, so this ends in the localized text.
  if (!session) return failed(Value());
  session->POST(
      kCartPath, worksIDParameter(publicationID),
      [publicationID, completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        cartDidChange(publicationID);
        if (completion) completion(std::nullopt);
      },
      [failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        failed(reply);
      });
}

void LXCommerceCartManager::removeCartItemWithPublicationID(uint64_t publicationID, Completion completion) {
  // The server's own text is never shown for a removal.
  auto failed = [completion] {
    if (completion) completion(lx_localizedString("LXStoreCartManager.localizedErrorMessage.didFailToRemoveCartItem"));
  };
  auto session = LXAppContext::sharedContext()->apiSession();
  if (!session) return failed();
  session->DELETE(
      kCartPath, worksIDParameter(publicationID),
      [publicationID, completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) {
        cartDidChange(publicationID);
        if (completion) completion(std::nullopt);
      },
      [failed](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { failed(); });
}

void LXCommerceRegisterCartManager() {
  LXNeighbours::registerClass(LXStoreCartManager::kClassName,
                              [] { return std::static_pointer_cast<NSObject>(std::make_shared<LXCommerceCartManager>()); });
}
