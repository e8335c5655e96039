/*
 * Builds a cart line from one reply dictionary. The initializer tests field after field and
 * returns nullptr at the first that is missing, of the wrong kind or unusable, so callers never
 * see a half-filled item. The promotion alone may be absent.
 */
#include "commerce/cart/LXStoreCartItem.h"

#include "commerce/cart/LXCommerceAmount.h"
#include "foundation/ZKTypedDictionaryReads.h"

Ref<LXStoreCartItem> LXStoreCartItem::initWithDictionaryRepresentation(const Value& dictionary) {
  if (!dictionary.isDictionary()) return nullptr;
  Ref<LXStoreCartItem> item(new LXStoreCartItem());
  if (!zk_scanUnsignedIntegerValue(dictionary, &item->publicationID_, "id")) return nullptr;
  const Value* title = zk_objectOfClass(dictionary, ZKValueClass::String, "title");
  if (!title) return nullptr;
  const Value* author = zk_objectOfClass(dictionary, ZKValueClass::String, "author");
  if (!author) return nullptr;
  const Value* price = zk_objectOfClass(dictionary, ZKValueClass::Number, "price");
  if (!price) return nullptr;
  const Value* coverURL = zk_objectOfClass(dictionary, ZKValueClass::String, "cover_url");
  if (!coverURL) return nullptr;
  item->publicationCoverURL_ = NSURL::URLWithString(*coverURL->stringIf());
  if (!item->publicationCoverURL_) return nullptr;
  const Value* salable = zk_objectOfClass(dictionary, ZKValueClass::Number, "is_salable");
  if (!salable) return nullptr;
  item->publicationSalable_ = salable->asDouble() != 0;
  // A price in float, negative or beyond range would be a wrong charge: the line goes.
  auto amount = lx_amountFromCents(*price);
  if (!amount) return nullptr;
  item->publicationPrice_ = *amount;
  // A named local, because the reference below may bind to it and is still read afterwards.
  const Value noPromotion = Value::Dictionary{};
  const Value& promotion = zk_objectOfClass(dictionary, ZKValueClass::Dictionary, "promotion", noPromotion);
  // Without a promotion the lookup finds nothing and the promotion price stays unset. A promotion
  // price that is no valid amount also leaves it unset, and the line survives at its normal price,
  // unlike a bad main price.
  if (const Value* promotionPrice = zk_objectOfClass(promotion, ZKValueClass::Number, "price"))
    item->publicationPromotionPrice_ = lx_amountFromCents(*promotionPrice);
  item->publicationTitle_ = *title->stringIf();
  item->publicationAuthor_ = *author->stringIf();
  return item;
}

Value LXStoreCartItem::valueForKey(const std::string& key) const {
  if (key == "publicationID") return Value(static_cast<unsigned long long>(publicationID_));
  return NSObject::valueForKey(key);
}
