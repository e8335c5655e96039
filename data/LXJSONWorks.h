#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

// An amount as a decimal: mantissa × 10^exponent (prices are cents with
// exponent -2), or not a number.
struct LXDecimalNumber {
  int64_t mantissa = 0;
  int exponent = 0;
  bool isNaN = false;

  static LXDecimalNumber cents(uint64_t cents) { return {static_cast<int64_t>(cents), -2, false}; }
  static LXDecimalNumber notANumber() { return {0, 0, true}; }
  double doubleValue() const;
  // "12.5" for 1250 cents, "NaN" for not a number.
  std::string stringValue() const;
  bool operator==(const LXDecimalNumber& other) const;
};

// The user's own review of a works as the server describes it.
struct LXRemoteReview {
  uint64_t id = 0;
  uint64_t rating = 0;  // stars
};

// A works as the server's works profile describes it, so far as the reader asks.
class LXJSONWorks {
 public:
  // nullopt, with *error set, for a reply that is no works.
  static std::optional<LXJSONWorks> initWithDictionary(const Value& dictionary, Ref<NSError>* error = nullptr);

  uint64_t ID() const { return dictionary_["id"].asUInt64(); }
  uint64_t identities() const { return dictionary_["identities"].asUInt64(); }
  bool isOwned() const { return dictionary_["has_owned"].asBool(); }
  bool isColumn() const { return (identities() & 0x88) == 0x80; }
  bool isSerial() const { return (identities() & 0x88) == 0x88; }
  bool isSalable() const { return dictionary_["is_salable"].asBool(); }
  bool hasSubscribed() const { return dictionary_["has_subscribed"].asBool(); }
  std::optional<uint64_t> subscriptionCount() const;
  // From "schedule": "plan_num" and "written_num".
  uint64_t numberOfChapters() const { return dictionary_["schedule"]["plan_num"].asUInt64(); }
  uint64_t numberOfWrittenChapters() const { return dictionary_["schedule"]["written_num"].asUInt64(); }
  // The list price, or a promotion's while it runs at `now`; nullopt without a price.
  std::optional<LXDecimalNumber> currentPrice(Date now) const;
  std::optional<LXRemoteReview> review() const;

 private:
  explicit LXJSONWorks(Value dictionary) : dictionary_(std::move(dictionary)) {}
  Value dictionary_;
};
