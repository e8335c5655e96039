#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/LXRemoteReview.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/JSONModel.h"

class LXWorks;

// One table-of-contents entry of a works profile.
struct LXJSONWorksToc : JSONModel<LXJSONWorksToc> {
  std::string abstract;
  uint64_t level = 0;
  std::string packageID;
  std::string paragraphID;
  std::string title;
  std::optional<Date> updateTime;
  static const JSONModelSchema<LXJSONWorksToc>& schema();
};

// The writing schedule of a serial.
struct LXJSONWorksSchedule : JSONModel<LXJSONWorksSchedule> {
  uint64_t numberOfChapters = 0;         // "plan_num"
  uint64_t numberOfWrittenChapters = 0;  // "written_num"
  static const JSONModelSchema<LXJSONWorksSchedule>& schema();
};

struct LXJSONWorksPromotion : JSONModel<LXJSONWorksPromotion> {
  std::string remark;
  uint64_t price = 0;  // cents
  std::optional<Date> beginTime;
  std::optional<Date> endTime;  // none: open-ended
  static const JSONModelSchema<LXJSONWorksPromotion>& schema();
};

struct LXJSONWorksGift : JSONModel<LXJSONWorksGift> {
  std::string from;
  std::string note;
  static const JSONModelSchema<LXJSONWorksGift>& schema();
};

// A works as the server's replies describe it (lists, profiles, purchases, gifts).
struct LXJSONWorks : JSONModel<LXJSONWorks> {
  static constexpr uint64_t kIdentityGallery = 0x10;
  static constexpr uint64_t kIdentityComposite = 0x80;
  static constexpr uint64_t kIdentitySerial = 0x08;

  uint64_t ID = 0;
  std::string title;
  uint64_t identities = 0;
  std::optional<std::string> subtitle;
  std::optional<std::string> author;
  std::optional<std::string> translator;
  uint64_t agentID = 0;
  std::optional<std::string> publisher;
  std::optional<std::string> coverURL;
  std::optional<std::string> unit;
  uint64_t kind = 0;
  uint64_t rootKind = 0;  // 0 original works, 1 book, 2 magazine
  std::optional<std::string> categoryText;
  bool isSalable = false;
  bool isOnPre = false;
  std::optional<std::string> abstract;
  JSONLazyModelArray<LXJSONWorksToc> toc;  // converted on first read
  Ref<LXJSONWorksSchedule> schedule;
  std::optional<Value> price;  // list price in cents
  Ref<LXJSONWorksPromotion> promotion;
  std::optional<std::string> averageRating;
  std::optional<Value> ratingCount;
  std::optional<Value> subscriptionCount;
  std::optional<Value> underlineCount;
  std::optional<Value> annotationCount;
  std::optional<Value> bookmarkCount;
  bool hasSubscribed = false;
  std::optional<Date> lastPurchaseTime;
  std::optional<Value> hasOwned;
  Ref<LXJSONWorksGift> gift;
  Ref<LXRemoteReview> review;

  bool isOriginWorks() const { return rootKind == 0; }
  bool isBook() const { return rootKind == 1; }
  bool isMagazine() const { return rootKind == 2; }
  bool isGeneral() const { return (identities & (kIdentityComposite | kIdentityGallery)) == 0; }
  bool isGallery() const { return (identities & kIdentityGallery) != 0; }
  bool isSerial() const { return (identities & 0x88) == 0x88; }
  bool isColumn() const { return (identities & 0x88) == 0x80; }
  bool isGift() const { return gift != nullptr; }
  bool isOwned() const { return hasOwned && hasOwned->asBool(); }
  // The price in cents that applies at `now`: the promotion's while it runs.
  // None without a list price.
  std::optional<uint64_t> currentPriceInCents(Date now = Date::now()) const;
  // The same as a decimal amount in yuan, "12.99"; none without a list price.
  std::optional<std::string> currentPrice(Date now = Date::now()) const;
  // The works' page on the store's web host: "<scheme>://<host>/ebook/<id>/".
  std::string worksURL() const;
  // Always all ones: the reader decides ownership from the profile, not here.
  uint64_t purchasableStatus() const { return ~uint64_t{0}; }

  // A server works model from an installed works' manifest; none when the
  // manifest lacks a required key.
  static Ref<LXJSONWorks> instanceFromManifest(const Value& manifest, Ref<NSError>* error = nullptr);
  // The same from an installed works; none without a readable manifest.
  static Ref<LXJSONWorks> instanceFromLXWorks(const Ref<LXWorks>& works, Ref<NSError>* error = nullptr);

  static const JSONModelSchema<LXJSONWorks>& schema();
};
