#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "tools/loopback/LoopbackHTTPServer.h"
#include "tools/publisher/CatalogueRoutes.h"

// The coupon routes of the publisher server: GET purchases/coupon (paged with
// "start" and "limit", "filter" "available" or "unavailable", the total in
// "X-Count") and POST redeem {"code"}. A user's coupons come from the
// fixture's "coupons" counts. A redeemed code grants what its reply says, in
// the same step: "BOOK1" makes works 1 owned (refused to its owner),
// "CREDIT5" adds 5.00 to the balance; it then shows among the user's
// unavailable coupons as used, and no other coupon is touched. "SPRING16" has
// expired; any other code, or one the user redeemed before, is refused too,
// each as a business error whose message the app shows. Not locked: the
// server calls it with its lock held.
class CouponRoutes {
 public:
  void seed(uint64_t userID, const Value& counts);
  // {"available", "unavailable"} of a seeded user, null for anybody else.
  Value counts(uint64_t userID) const;
  // False when the path is neither route.
  bool serve(const std::vector<std::string>& segments, const httplib::Request& request, httplib::Response& response,
             CatalogueRoutes& catalogue, CatalogueRoutes::Context& context);

 private:
  struct Coupons {
    std::vector<Value> available;
    std::vector<Value> unavailable;
    std::set<std::string> redeemedCodes;
  };
  std::map<uint64_t, Coupons> coupons_;
};
