#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tools/loopback/LoopbackHTTPServer.h"

// The coupon routes of the publisher server: GET purchases/coupon (paged with
// "start" and "limit", "filter" "available" or "unavailable", the total in
// "X-Count") and POST redeem {"code"}. A user's coupons come from the
// fixture's "coupons" counts; each redemption uses up one available coupon.
// Codes: "BOOK1" grants works 1, "CREDIT5" credit; any other code, or one
// already redeemed by the user, is a business error. Not locked: the server
// calls it with its lock held.
class CouponRoutes {
 public:
  void seed(uint64_t userID, const Value& counts);
  // {"available", "unavailable"} of a seeded user, null for anybody else.
  Value counts(uint64_t userID) const;
  // False when the path is neither route.
  bool serve(const std::vector<std::string>& segments, const httplib::Request& request, httplib::Response& response,
             uint64_t userID, const Value* grantedWorks);

 private:
  struct Coupons {
    std::vector<Value> available;
    std::vector<Value> unavailable;
    std::set<std::string> redeemedCodes;
  };
  std::map<uint64_t, Coupons> coupons_;
};
