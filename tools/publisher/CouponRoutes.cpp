/*
 * Serves the coupon list and the redeeming of codes from per-user state in memory. seed fills a
 * user's two lists with generated coupons; serve either pages through one of them or checks a code
 * against a fixed table and grants works or credit through CatalogueRoutes. A redeemed code is
 * then kept twice: its text in redeemedCodes blocks a repeat, and a used coupon joins the
 * unavailable list that later listings and counts draw on. serve returns true once it has written
 * a reply, refusals included.
 */
#include "tools/publisher/CouponRoutes.h"

#include <algorithm>

#include "foundation/ZKStringUtilities.h"
#include "tools/publisher/PublisherReplies.h"

using publisher::reply;

namespace {

// Title and amount come from the same 1 + id % 5, so they agree: id 7003 gives 4, hence "¥4 off
// any book" and an amount of 400 cents.
Value makeCoupon(uint64_t id, bool available) {
  return Value::dictionary({{"id", id},
                            {"title", available ? "¥" + std::to_string(1 + id % 5) + " off any book" : "Expired"},
                            {"amount", static_cast<long long>(100 * (1 + id % 5))},
                            {"description", "For orders of ¥10 or more"},
                            {"expire_time", available ? "2027-06-30T23:59:59+0800" : "2026-01-31T23:59:59+0800"},
                            {"status", available ? "available" : "expired"}});
}

// A missing parameter and one the scan rejects both yield the fallback, so a malformed page
// request is served with the defaults instead of being refused.
uint64_t queryNumber(const httplib::Request& request, const char* name, uint64_t fallback) {
  uint64_t value = 0;
  if (!request.has_param(name) || !zk_scanUnsignedIntegerValue(request.get_param_value(name), &value)) return fallback;
  return value;
}

void businessError(httplib::Response& response, const std::string& message) {
  reply(response, 400, Value::dictionary({{"type", "qor_biz_error"}, {"message", message}}));
}

// The codes the server knows: what each grants, and whether it ran out.
struct RedeemCode {
  const char* code;
  uint64_t worksID;  // the works granted, 0 for credit
  uint64_t credit;   // cents added to the balance
  bool expired;
};
constexpr RedeemCode kRedeemCodes[] = {
    {"BOOK1", 1, 0, false},
    {"CREDIT5", 0, 500, false},
    {"SPRING16", 0, 300, true},
};

}  // namespace

void CouponRoutes::seed(uint64_t userID, const Value& counts) {
  if (!counts.isDictionary()) return;
  Coupons& coupons = coupons_[userID];
  const uint64_t available = counts["available"].asUInt64(), unavailable = counts["unavailable"].asUInt64();
  // Numbering runs on from the available coupons into the unavailable ones, so one call gives no
  // id twice: user 7 with counts 2 and 1 gets 7001, 7002 and then 7003.
  for (uint64_t i = 1; i <= available; ++i) coupons.available.push_back(makeCoupon(userID * 1000 + i, true));
  for (uint64_t i = 1; i <= unavailable; ++i)
    coupons.unavailable.push_back(makeCoupon(userID * 1000 + available + i, false));
}

Value CouponRoutes::counts(uint64_t userID) const {
  auto found = coupons_.find(userID);
  if (found == coupons_.end()) return Value();
  return Value::dictionary({{"available", static_cast<unsigned long long>(found->second.available.size())},
                            {"unavailable", static_cast<unsigned long long>(found->second.unavailable.size())}});
}

bool CouponRoutes::serve(const std::vector<std::string>& segments, const httplib::Request& request,
                         httplib::Response& response, CatalogueRoutes& catalogue, CatalogueRoutes::Context& context) {
  const uint64_t userID = context.userID;
  Coupons& coupons = coupons_[userID];
  if (segments.size() == 2 && segments[0] == "purchases" && segments[1] == "coupon" && request.method == "GET") {
    const bool available = request.get_param_value("filter") != "unavailable";
    const std::vector<Value>& list = available ? coupons.available : coupons.unavailable;
    // A start past the end is clamped and gives an empty page. The loop tests i - start < limit
    // because start + limit could wrap around for a huge limit.
    const uint64_t start = std::min<uint64_t>(queryNumber(request, "start", 0), list.size());
    const uint64_t limit = queryNumber(request, "limit", 10);
    Value page = Value::Array();
    for (uint64_t i = start; i < list.size() && i - start < limit; ++i) page.append(list[i]);
    response.set_header("X-Count", std::to_string(list.size()));
    reply(response, 200, page);
    return true;
  }
  if (segments.size() == 1 && segments[0] == "redeem" && request.method == "POST") {
    std::optional<Value> body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
    // An unparsable body or a code that is not a string becomes empty text, which matches no table
    // entry and is refused as unknown.
    const std::string code = body && (*body)["code"].isString() ? (*body)["code"].string() : std::string();
    const RedeemCode* known = nullptr;
    for (const RedeemCode& candidate : kRedeemCodes)
      if (code == candidate.code) known = &candidate;
    // businessError returns nothing, so the comma supplies the true that tells the caller a reply
    // was written.
    if (!known) return businessError(response, "No coupon has the code " + code), true;
    if (known->expired) return businessError(response, "This code has expired"), true;
    if (coupons.redeemedCodes.count(code)) return businessError(response, "This code has already been redeemed"), true;
    Value answer;
    if (known->worksID) {
      // Both refusals in this branch come before grantWorks and the insert into redeemedCodes, so
      // a refused code can be tried again later.
      const Value profile = catalogue.worksProfile(known->worksID, context);
      if (profile.isNull()) return businessError(response, "This code's book is no longer offered"), true;
      if (context.purchases[userID].count(known->worksID))
        return businessError(response, "“" + profile["title"].string() + "” is in your library already"), true;
      catalogue.grantWorks(known->worksID, 0, context);
      answer = Value::dictionary({{"type", 1}, {"works", Value::dictionary({{"id", profile["id"]}, {"title", profile["title"]}})}});
    } else {
      catalogue.setCredit(userID, catalogue.credit(userID) + known->credit);
      answer = Value::dictionary({{"type", 2}, {"credit", static_cast<unsigned long long>(known->credit)}});
    }
    // Inserting before the id is built makes the size count this code too: user 7's first redeemed
    // code becomes coupon 7901.
    coupons.redeemedCodes.insert(code);
    Value used = Value::dictionary({{"id", static_cast<unsigned long long>(userID * 1000 + 900 + coupons.redeemedCodes.size())},
                                    {"title", "Code " + code},
                                    {"amount", static_cast<unsigned long long>(known->credit)},
                                    {"description", known->worksID ? "A book for your library" : "Credit for your balance"},
                                    {"expire_time", "2027-06-30T23:59:59+0800"},
                                    {"status", "used"}});
    // At the front, so the newest used code heads the unavailable list.
    coupons.unavailable.insert(coupons.unavailable.begin(), used);
    reply(response, 200, answer);
    return true;
  }
  return false;
}
