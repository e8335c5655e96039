/*
 * Answers the store, library, review, credit and feedback requests of a small server out of maps
 * held in memory. loadFixture fills those maps from the fixture and adds generated works and
 * reviews, so it has to run before requests are served. serve merges the query and a JSON body
 * into one dictionary and picks a handler by the path's first segments. A handler returns true
 * once it has written an answer, a refusal included, and false to leave the request to its caller.
 * The Context brings the signed-in user, the fixture's works and the purchases, while reviews,
 * comments, feedback and attachments draw their new ids from the one counter nextID_.
 */
#include "tools/publisher/CatalogueRoutes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/Data.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIImage.h"
#include "tools/publisher/PublisherReplies.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/StoreCategoryNodes.h"
#include "tools/publisher/WorksPrice.h"

namespace {

using publisher::decimalID;
using publisher::amountIsShown;
using publisher::notFound;
using publisher::ok;
using publisher::reply;
using publisher::textParameter;
using publisher::unsignedParameter;

// The refusals of a purchase, past the account codes (100-127) the app reads
// as sign-in failures: 130 the balance falls short, 131 the works is owned
// already, 132 the "amount" the buyer was shown is not the price now (the
// buyer bills again), 133 a gift purchase came under a request key that was
// asked after, and answered as nothing bought, before it arrived.
constexpr uint64_t kCodeNotEnoughCredit = 130;
constexpr uint64_t kCodeAlreadyOwned = 131;
constexpr uint64_t kCodePriceChanged = publisher::kCodePriceChanged;
constexpr uint64_t kCodeGiftPurchaseGivenUp = 133;
// Counted in bytes, not characters. A POST with a longer key is refused, and a GET with one is
// answered without the key being kept, so the set of closed keys holds no entry above this size.
constexpr size_t kMaximumRequestKeyBytes = 128;
// Lists answer this many entries at most per request.
constexpr size_t kPageSize = 20;
// The store's own works are numbered from here, clear of the fixture's.
constexpr uint64_t kFirstStoreWorksID = 3001;
constexpr const char* LXStoreSectionFields = "id,title,author,abstract,cover_url,price";

// Attachments are PNG pictures the help desk can show: the header is read
// before anything is decoded, so a huge picture costs nothing.
constexpr size_t kAttachmentMaximumBytes = size_t(10) << 20;
// Both limits are needed: a square of 8192 by 8192 passes the side limit but has 67108864 pixels.
// At the full width of 8192, a height of 4882 (39993344 pixels) still passes and 4883 (40001536)
// does not.
constexpr uint32_t kAttachmentMaximumSide = 8192;
constexpr uint64_t kAttachmentMaximumPixels = 40000000;

// Returns null for a picture that is accepted, otherwise the reason as a string literal the caller
// need not free. The checks run from cheap to costly, and widthOut and heightOut are written only
// when all of them pass.
const char* attachmentProblem(const std::string& contentType, const std::string& content, uint32_t* widthOut,
                              uint32_t* heightOut) {
  static const std::string_view signature("\x89PNG\r\n\x1a\n", 8);
  if (contentType != "image/png") return "only image/png is taken";
  if (content.size() > kAttachmentMaximumBytes) return "the file is larger than 10 MiB";
  // The 24 bytes are the signature (8), the first chunk's length (4), its type "IHDR" (4), the
  // width (4) and the height (4). The size test has to come first: it keeps the compare at 12 and
  // the reads at 16 to 23 inside the content.
  if (content.size() < 24 || content.compare(0, 8, signature) != 0 || content.compare(12, 4, "IHDR") != 0)
    return "the file is not a PNG picture";
  // PNG stores its numbers with the highest byte first: 00 00 01 02 reads as 258. Without the cast
  // to unsigned char, a byte of 0x80 or more could be sign-extended and overwrite the higher bits
  // already gathered.
  auto be32 = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(content[at + i]);
    return value;
  };
  const uint32_t width = be32(16), height = be32(20);
  if (width == 0 || height == 0 || width > kAttachmentMaximumSide || height > kAttachmentMaximumSide ||
      uint64_t(width) * height > kAttachmentMaximumPixels)
    return "the picture is too large";
  // A correct header says nothing about the rest of the file, so the picture is decoded as the
  // last test. By now its dimensions are known to be within the limits, which bounds the memory
  // the decoding takes.
  if (!UIImage::imageWithData(Data(std::string_view(content)))) return "the picture cannot be decoded";
  *widthOut = width;
  *heightOut = height;
  return nullptr;
}

// The HTTP status is 400 whatever the code; the "code" in the body tells the cases apart, even for
// 403. Returning true lets a handler end with "return refuse(...)", as the request is then
// answered.
bool refuse(httplib::Response& response, uint64_t code, const std::string& message) {
  reply(response, 400, Value::dictionary({{"code", Value(static_cast<unsigned long long>(code))}, {"message", message}}));
  return true;
}

// uint64_t is a different built-in type from one platform to the next, so the cast makes the same
// Value constructor apply on all of them.
Value number(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

std::string now() { return zk_ISO8601Representation(Date::now()); }

// How many store works a category or topic list holds: categories 21 and 22
// 25 and 30, topic 42 twelve, other categories ten; nothing for other lists.
std::optional<size_t> storeListWorksCount(const Value& parameters) {
  const std::string type = textParameter(parameters, "type");
  const uint64_t id = unsignedParameter(parameters, "id");
  // Zero and no value mean different things to serveWorks. A topic other than 42 gives 0, an empty
  // store list with an "X-Count" of 0; a type other than "topic" and "kind" gives no value, and
  // serveWorks goes on to list the fixture's works.
  if (type == "topic") return id == 42 ? 12 : 0;
  if (type != "kind") return std::nullopt;
  if (id == 21) return 25;
  if (id == 22) return 30;
  return 10;
}

// The listed fields of a works, in the order asked; none listed: all of them.
Value project(const Value& works, const std::string& fields) {
  if (fields.empty()) return works;
  Value out = Value::Dictionary();
  size_t start = 0;
  // The comparison is "<=" so that the loop's end comes from stepping past the last name. For
  // "id,title" (8 bytes) start goes 0, 3, 9: the last name ends at the string's size, and one more
  // puts start beyond it.
  while (start <= fields.size()) {
    size_t comma = fields.find(',', start);
    if (comma == std::string::npos) comma = fields.size();
    std::string name = fields.substr(start, comma - start);
    // A name the works does not have is left out of the answer rather than sent as null, so a
    // caller may ask for fields that only some works carry.
    if (const Value* item = works.find(name)) out.set(name, *item);
    start = comma + 1;
  }
  return out;
}

// Compares byte by byte, so in the C locale case is ignored for ASCII letters and other UTF-8 text
// has to match exactly. An empty word matches every text, which makes a search without a word list
// everything. The casts are needed because std::tolower is undefined for negative values.
bool containsFolded(const std::string& text, const std::string& word) {
  if (word.empty()) return true;
  auto found = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return found != text.end();
}

}  // namespace

// Each list of the fixture is optional: where the key holds no array, the loop runs over an empty
// one. Entries are stored by id, so of two with the same id the later one stays.
void CatalogueRoutes::loadFixture(const Value& fixture) {
  for (const Value& agent : fixture["agents"].arrayIf() ? fixture["agents"].arrayItems() : Value::Array())
    agents_[agent["id"].asUInt64()] = agent;
  for (const Value& chapter : fixture["chapters"].arrayIf() ? fixture["chapters"].arrayItems() : Value::Array())
    chapters_[chapter["id"].asUInt64()] = chapter;
  for (const Value& works : fixture["unlisted_works"].arrayIf() ? fixture["unlisted_works"].arrayItems() : Value::Array())
    unlistedWorks_[works["id"].asUInt64()] = works;
  for (const Value& user : fixture["users"].arrayIf() ? fixture["users"].arrayItems() : Value::Array()) {
    // Writes the balance that credit() reads and serveCredit lowers. The same loop notes the id in
    // fixtureUsers_, which sets these accounts apart from ones made while the server runs.
    credits_[user["id"].asUInt64()] = user["credit"].asUInt64();
    fixtureUsers_.insert(user["id"].asUInt64());
    // Accounts of the fixture have given and received before, unless it says not.
    if (!user["gift_history"].isBool() || user["gift_history"].asBool()) withGiftHistory_.insert(user["id"].asUInt64());
  }
  // What the fixture's accounts did before, oldest first; an account made later has no past.
  for (const auto& [key, records] : {std::pair{"past_deposits", &deposits_}, std::pair{"past_purchases", &purchaseHistory_}})
    for (const Value& record : fixture[key].arrayIf() ? fixture[key].arrayItems() : Value::Array()) {
      // dictionaryItems below needs a dictionary, so any other record is passed over instead of
      // ending the load.
      if (!record.isDictionary()) continue;
      // The record's "user_id" becomes the key of the map and is left out of the stored entry, so
      // an entry later listed to its user does not carry it. Appending keeps the fixture's order,
      // oldest first.
      Value entry = Value::Dictionary{};
      for (const auto& [field, item] : record.dictionaryItems())
        if (field != "user_id") entry.set(field, item);
      (*records)[record["user_id"].asUInt64()].push_back(std::move(entry));
    }
  // The store's shelf beyond the fixture: 45 tales for search and author pages
  // to page through, the first 18 by author 7 (20 with the fixture's two).
  for (uint64_t n = 1; n <= 45; ++n) {
    uint64_t agent = n <= 18 ? 7 : 8;
    // Tale n gets the id 3000 + n and the price 300 + n. Tale 18 is works 3018 at 318 by author 7,
    // and tale 19 is works 3019 at 319 by author 8.
    storeWorks_[kFirstStoreWorksID + n - 1] = Value::dictionary({
        {"id", number(kFirstStoreWorksID + n - 1)},
        {"title", "Tale of the Harbour " + std::to_string(n)},
        {"author", agent == 7 ? "Ada Brook" : "Lin Wei"},
        {"agent_id", number(agent)},
        {"abstract", "A short tale of the harbour town, part " + std::to_string(n) + "."},
        {"root_kind", number(1)},
        {"is_salable", true},
        {"has_set_price", true},
        {"price", number(300 + n)},
        {"average_rating", number(4)},
        {"rating_count", number(n)},
    });
    // Every third tale is free for a while, for the lists' promotion and price filters.
    if (n % 3 == 0)
      storeWorks_[kFirstStoreWorksID + n - 1].set(
          "promotion", Value::dictionary({{"remark", "Free this season"},
                                          {"price", number(0)},
                                          {"begin_time", "2026-01-01T00:00:00+0000"}}));
  }
  // The reviews are generated rather than read, so they are there whatever the fixture holds.
  seedReviews();
  for (const Value& thread : fixture["feedback"].arrayIf() ? fixture["feedback"].arrayItems() : Value::Array()) {
    Feedback feedback;
    feedback.userID = thread["user_id"].asUInt64();
    // The thread is copied first and the copy is trimmed below. "followups" and "user_id" move
    // into fields of their own: follow-ups have their own path, and the user id decides who may
    // see the thread, so neither belongs in the JSON that is sent.
    feedback.json = thread;
    auto& items = feedback.json.dictionaryItems();
    for (const char* key : {"followups", "user_id"})
      if (auto found = items.find(key); found != items.end()) items.erase(found);
    if (const Value::Array* followups = thread["followups"].arrayIf()) feedback.followups = *followups;
    feedback_[thread["id"].asUInt64()] = feedback;
  }
}

// Reviews take the ids 1 to 45, the comments 101 to 145 and the readers 2001 to 2045. nextID_ has
// to count beyond these: a new review stored under a seeded id would replace the seeded one.
void CatalogueRoutes::seedReviews() {
  // Works 1 has 45 reviews by readers of its own, three server pages at 20 a
  // page; review 7 carries 45 comments, three comment pages.
  constexpr uint64_t kSeededReviews = 45;
  constexpr uint64_t kCommentedReview = 7;
  const std::string kSeedTime = "2026-01-05T09:30:00+0000";
  for (uint64_t n = 1; n <= kSeededReviews; ++n) {
    // Each review has a reader of its own, which keeps the rule serveReviews relies on, one review
    // per user and works.
    uint64_t reader = 2000 + n;
    Review review;
    review.userID = reader;
    // The remainders spread the values so that the sort orders have something to do: useful_count
    // runs from 0 to 3 and the rating from 1 to 5. Review 7 gets 3 useful votes (7 % 4) and a
    // rating of 3 (5 - 7 % 5), and many reviews tie.
    review.json = Value::dictionary({{"id", number(n)},
                                     {"content", "Review " + std::to_string(n) + " of the sample: the harbour chapters " +
                                                     (n % 2 ? "carry the book." : "could be shorter.")},
                                     {"useful_count", number(n % 4)},
                                     {"rating", number(5 - n % 5)},
                                     {"create_time", kSeedTime},
                                     {"update_time", kSeedTime},
                                     {"works_id", number(1)},
                                     {"has_purchased", 1},
                                     {"author", Value::dictionary({{"id", number(reader)},
                                                                   {"name", "Reader " + std::to_string(n)},
                                                                   {"avatar", ""}})}});
    reviews_[n] = std::move(review);
  }
  // Indexing would create an empty review if the id were not there, so the commented review has to
  // be one of those seeded above, and this line has to follow the loop.
  Review& commented = reviews_[kCommentedReview];
  for (uint64_t n = 1; n <= 45; ++n) {
    uint64_t id = 100 + n;
    // Nine readers, 2001 to 2009, take turns: comment 8 is by 2009 and comment 9 by 2001 again.
    uint64_t reader = 2000 + (n % 9) + 1;
    commented.comments[id] = Value::dictionary(
        {{"id", number(id)},
         {"content", "Comment " + std::to_string(n) + " on the review."},
         {"create_time", kSeedTime},
         {"user", Value::dictionary({{"id", number(reader)},
                                     {"name", "Reader " + std::to_string(reader - 2000)},
                                     {"avatar", ""}})}});
    // The comment's JSON goes out as it is; this second map is what a deletion checks to tell
    // whose words they are. The two maps have to be filled and emptied together.
    commented.commenters[id] = reader;
  }
}

// An account without an entry has a balance of 0. Looking it up with find adds no entry, so asking
// for a balance leaves the map unchanged.
uint64_t CatalogueRoutes::credit(uint64_t userID) const {
  auto found = credits_.find(userID);
  return found == credits_.end() ? 0 : found->second;
}

// Hands out a copy, empty for a user without devices, so the caller's set does not change when a
// device is registered or removed later.
std::set<std::string> CatalogueRoutes::pushDevices(uint64_t userID) const {
  auto found = pushDevices_.find(userID);
  return found == pushDevices_.end() ? std::set<std::string>() : found->second;
}

void CatalogueRoutes::record(const std::string& method, const std::vector<std::string>& segments,
                             const Value& parameters) {
  std::string path;
  // Joins the segments without a leading slash: "works", "1" and "rec" become "works/1/rec".
  for (const auto& segment : segments) path += (path.empty() ? "" : "/") + segment;
  recorded_.push_back({method, path, parameters});
}

// The first map that has the id wins: the fixture's works, the store's, the unlisted ones, then
// the chapters if they are asked for. The pointer leads into that map, so it is good only while
// the entry stays there, and null means no map has the id.
const Value* CatalogueRoutes::catalogueWorks(uint64_t id, const Context& context, bool chapters) const {
  if (auto found = context.works.find(id); found != context.works.end()) return &found->second;
  if (auto found = storeWorks_.find(id); found != storeWorks_.end()) return &found->second;
  if (auto found = unlistedWorks_.find(id); found != unlistedWorks_.end()) return &found->second;
  if (!chapters) return nullptr;
  if (auto found = chapters_.find(id); found != chapters_.end()) return &found->second;
  return nullptr;
}

// Builds the works as this user sees it, on a copy, so nothing of it is kept between requests. An
// unknown id gives a null Value, which a caller that makes a list has to keep out by checking the
// id first.
Value CatalogueRoutes::profile(uint64_t worksID, const Context& context) const {
  const Value* works = catalogueWorks(worksID, context);
  if (!works) return Value();
  Value out = withCurrentPromotion(*works);
  out.dictionaryItems().erase("packages");
  const auto& bought = context.purchases[context.userID];
  auto purchase = bought.find(worksID);
  // Owning is having an entry among the purchases, whatever the entry says. The purchase time and
  // the gift are added only if the entry has them, so has_owned may be true with neither present.
  out.set("has_owned", purchase != bought.end());
  if (purchase != bought.end()) {
    if (const Value* time = purchase->second.find("purchase_time")) out.set("last_purchase_time", *time);
    if (const Value* gift = purchase->second.find("gift")) out.set("gift", *gift);
  }
  const std::vector<uint64_t> inCart = cart(context.userID);
  out.set("in_cart", std::find(inCart.begin(), inCart.end(), worksID) != inCart.end());
  auto subscribed = subscriptions_.find(context.userID);
  out.set("has_subscribed", subscribed != subscriptions_.end() && subscribed->second.count(worksID) != 0);
  uint64_t subscribers = 0;
  // A user's set holds a works at most once, so each user adds 0 or 1 and the sum is the number of
  // subscribers, not of requests made.
  for (const auto& [user, ids] : subscriptions_) subscribers += ids.count(worksID);
  out.set("subscription_count", number(subscribers));
  for (const auto& [id, review] : reviews_)
    if (review.userID == context.userID && review.json["works_id"].asUInt64() == worksID)
      out.set("review", reviewJSON(review, context.userID));
  return out;
}

// "voted" depends on who asks and "comment_count" changes with every comment, so both are worked
// out for each answer. Keeping them in review.json would mean updating them in each place that
// touches the voters or comments.
Value CatalogueRoutes::reviewJSON(const Review& review, uint64_t userID) const {
  Value out = review.json;
  out.set("voted", review.voters.count(userID) != 0);
  out.set("comment_count", number(review.comments.size()));
  return out;
}

Value CatalogueRoutes::worksList(const std::vector<uint64_t>& ids, const Value& parameters,
                                 const Context& context) const {
  // Start counts works and not pages. With 45 ids, a start of 40 gives the last 5 and a start of
  // 45 an empty list. A limit of 50 is cut to 20. The answer shows only the page, so callers put
  // the full count into "X-Count" themselves.
  uint64_t start = unsignedParameter(parameters, "start");
  uint64_t limit = std::min<uint64_t>(unsignedParameter(parameters, "limit", kPageSize), kPageSize);
  std::string fields = textParameter(parameters, "x_includes");
  Value list = Value::Array();
  for (size_t i = start; i < ids.size() && list.count() < limit; ++i) {
    auto stored = storeWorks_.find(ids[i]);
    // Store works go out with just their promotion brought up to date, without has_owned, in_cart
    // and the other fields of profile. The fields are picked last, so "x_includes" can name those
    // profile adds.
    list.append(project(stored != storeWorks_.end() ? withCurrentPromotion(stored->second) : profile(ids[i], context), fields));
  }
  return list;
}

// A list's works as its filters leave them: "promotion_only" keeps the works
// on promotion, "min_price" and "max_price" bound the price that applies (the
// promotion's), and "sort" orders them by the store's ranking ("hot", the
// listed order), newest first ("new") or by price, ties by id.
std::vector<uint64_t> CatalogueRoutes::filteredStoreList(std::vector<uint64_t> ids, const Value& parameters) const {
  // at() throws for an id that is not the store's, so the ids handed in have to come from
  // storeWorks_. The return type is spelled out because the lambda would otherwise return a copy
  // of the works.
  auto works = [this](uint64_t id) -> const Value& { return storeWorks_.at(id); };
  auto price = [&](uint64_t id) { return currentWorksPrice(works(id)); };
  const Value& promotionOnly = parameters["promotion_only"];
  auto lowered = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  // The parameter arrives as text from a query and possibly as a number from a JSON body. Any
  // number but 0 switches the filter on, while text has to be "1" or "true" in any case, so "TRUE"
  // counts and "2" does not.
  const std::string promotionText = lowered(textParameter(parameters, "promotion_only"));
  const bool onPromotion =
      promotionOnly.isNumber() ? promotionOnly.asUInt64() != 0 : promotionText == "1" || promotionText == "true";
  const bool bounded = parameters.find("min_price") != nullptr;
  const uint64_t minimum = unsignedParameter(parameters, "min_price");
  // A missing max_price becomes the largest 64-bit value, so a min_price sent alone sets no upper
  // bound.
  const uint64_t maximum = unsignedParameter(parameters, "max_price", ~uint64_t{0});
  // Both tests use the price and promotion of this moment. While its promotion runs, works 3003
  // counts as 0 and not as its listed 303, so a min_price of 300 drops it.
  std::erase_if(ids, [&](uint64_t id) {
    if (onPromotion && currentPromotion(works(id)).isNull()) return true;
    return bounded && (price(id) < minimum || price(id) > maximum);
  });
  const std::string sort = lowered(textParameter(parameters, "sort"));
  // No dates are compared: the higher id counts as the newer works. An unknown sort word leaves
  // the list in the order it came.
  if (sort == "new") std::sort(ids.begin(), ids.end(), std::greater<>());
  if (sort == "price_asc" || sort == "price_desc") {
    const bool ascending = sort == "price_asc";
    // The stable sort leaves works of equal price in the order they came in. That order is by id
    // as long as the caller lists them so, and it holds for the falling sort too, which is why the
    // comparison is turned round and not the result.
    std::stable_sort(ids.begin(), ids.end(), [&](uint64_t a, uint64_t b) {
      return ascending ? price(a) < price(b) : price(a) > price(b);
    });
  }
  return ids;
}

Value CatalogueRoutes::storeSectionWorks(size_t section, const Context& context) const {
  // Each section shows three works, the fixture's first, then the store's.
  std::vector<uint64_t> ids;
  for (const auto& [id, works] : context.works) ids.push_back(id);
  for (const auto& [id, works] : storeWorks_) ids.push_back(id);
  Value list = Value::Array();
  // The position wraps round the list: with 47 works, section 15 shows positions 45, 46 and 0.
  // With fewer than three works a section repeats one. The test for an empty list keeps the
  // remainder from dividing by zero.
  for (size_t i = 0; i < 3 && !ids.empty(); ++i)
    list.append(project(profile(ids[(section * 3 + i) % ids.size()], context), LXStoreSectionFields));
  return list;
}

bool CatalogueRoutes::serveStoreIndex(const Value& parameters, httplib::Response& response, Context& context) {
  std::string name = textParameter(parameters, "name");
  // A category's landing page goes by the category's id instead of a name.
  std::optional<std::string> categoryName;
  // A name goes first: the id is looked at only when the name is missing or empty. Category 21
  // becomes the page "category-21", which matches none of the tab names below.
  if (name.empty() && parameters.find("id")) {
    categoryName = storeCategoryName(unsignedParameter(parameters, "id"));
    if (!categoryName) return notFound(response);
    name = "category-" + textParameter(parameters, "id");
  }
  if (name.empty()) return refuse(response, 125, "a store page name is required");
  // The three store tabs have pages of their own lengths; any other name is a
  // one-section page.
  struct Page {
    const char* name;
    const char* title;
    size_t sections;
  } pages[] = {{"origin_works", "Articles", 7}, {"book", "Books", 12}, {"magazine", "Magazines", 3}};
  std::string title = "Store: " + name;
  size_t count = 1;
  for (const Page& page : pages)
    if (name == page.name) title = page.title, count = page.sections;
  // A page whose texts a careless page would run as markup or script.
  if (name == "hostile") title = "'</script><b>bold</b>\u2028\u2029 \U0001F4DA";
  // This comes after the tab lookup so that a category's own name and its 12 sections replace the
  // default title and single section.
  if (categoryName) title = *categoryName, count = 12;
  Value all = Value::Array();
  for (size_t i = 0; i < count; ++i) {
    std::string sectionTitle = name == "hostile" ? title : title + " " + std::to_string(i + 1);
    all.append(Value::dictionary({{"id", number(i + 1)},
                                  {"name", name + "-" + std::to_string(i + 1)},
                                  {"title", sectionTitle},
                                  {"works", storeSectionWorks(i, context)}}));
  }
  Value slice = all;
  // Without "start" the whole page is sent at once. With it, a page of 7 sections asked from 5
  // with a limit of 5 gives the two with ids 6 and 7. "total" stays at 7 either way, so the caller
  // can tell that it has reached the end.
  if (parameters.find("start")) {
    uint64_t start = unsignedParameter(parameters, "start");
    uint64_t limit = unsignedParameter(parameters, "limit", count);
    slice = Value::Array();
    for (uint64_t i = start; i < count && slice.count() < limit; ++i) slice.append(all.arrayItems()[i]);
  }
  return ok(response, Value::dictionary({{"name", name},
                                         {"title", title},
                                         {"total", number(count)},
                                         {"widget_list", slice}}));
}

// Routes are tried from top to bottom and the first match answers, so the order of the tests below
// is part of how they work: exact paths stand above the handlers that take a whole first segment.
bool CatalogueRoutes::serve(const std::vector<std::string>& s, const httplib::Request& request,
                            httplib::Response& response, Context& context) {
  Value parameters = Value::Dictionary();
  // A query key given more than once keeps the value met first, as later ones find it already set.
  for (const auto& [key, value] : request.params)
    if (!parameters.find(key)) parameters.set(key, value);
  // Fields of a JSON body are set after the query's and replace those of the same name. A body
  // that does not parse, or is not a dictionary, adds nothing and is no error. Multipart bodies
  // carry files and are left out.
  if (!request.body.empty() && !request.is_multipart_form_data()) {
    auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
    if (body && body->isDictionary())
      for (const auto& [key, value] : body->dictionaryItems()) parameters.set(key, value);
  }
  const std::string& method = request.method;
  // s[0] is read right after this, so a path without segments has to leave here.
  if (s.empty()) return false;
  const std::string& head = s[0];
  if (head == "check_version" && s.size() == 1 && method == "GET")
    return ok(response, Value::dictionary({{"version", "0.1"}, {"has_update", false}}));
  if (head == "reviews") return serveReviews(s, method, parameters, response, context);
  if (head == "search" && method == "GET") {
    if (s.size() == 2 && s[1] == "hot_words") return ok(response, Value::array({"sample", "serial"}));
    bool library = s.size() == 2 && s[1] == "library";
    if (s.size() != 1 && !library) return notFound(response);
    std::string word = textParameter(parameters, "word");
    std::vector<uint64_t> ids;
    for (const auto& [id, works] : context.works) {
      // A library search looks only through the fixture's works that the user owns. It answers
      // before the store's works are added further down, so a store tale does not turn up in it.
      if (library && !context.purchases[context.userID].count(id)) continue;
      if (containsFolded(textParameter(works, "title"), word) || containsFolded(textParameter(works, "author"), word))
        ids.push_back(id);
    }
    if (library) {
      response.set_header("X-Count", std::to_string(ids.size()));
      return ok(response, worksList(ids, parameters, context));
    }
    for (const auto& [id, works] : storeWorks_)
      if (containsFolded(textParameter(works, "title"), word) || containsFolded(textParameter(works, "author"), word))
        ids.push_back(id);
    response.set_header("X-Count", std::to_string(ids.size()));
    return ok(response, worksList(ids, parameters, context));
  }
  // Has to be tested before serveWorks, which reads the second segment as a number and would
  // return false for "kinds".
  if (head == "works" && s.size() == 2 && s[1] == "kinds" && method == "GET")
    return ok(response, storeCategoryNodes(storeCategoriesSwapped_));
  // Goes before serveWorks so that its paths come first. False means it has written nothing, and
  // the request moves on to the next test.
  if (serveSubscriptions(s, method, parameters, response, context)) return true;
  if (head == "works") return serveWorks(s, method, parameters, response, context);
  if (head == "column" && s.size() == 2 && s[1] == "mapping" && method == "GET") {
    // An empty id matches nothing. Without that check it would match the first works that has no
    // column_id, whose text reads as empty too.
    std::string columnID = textParameter(parameters, "id");
    for (const auto& [id, works] : context.works)
      if (!columnID.empty() && textParameter(works, "column_id") == columnID)
        return ok(response, project(Value::dictionary({{"id", number(id)}}), textParameter(parameters, "x_includes")));
    return notFound(response);
  }
  if (head == "mine" || head == "feeds") return serveMine(s, method, parameters, response, context);
  if (head == "wishlist" && s.size() == 1) return serveCart(method, parameters, response, context);
  if (head == "purchases" && s.size() == 2 && s[1] == "bill" && method == "POST") return serveBill(parameters, response, context);
  // Has to stand above the general "credit" line: serveCredit answers not found for paths it does
  // not know, so the request would end there.
  if (head == "credit" && s.size() == 2 && s[1] == "batch_purchase" && method == "POST")
    return serveBatchPurchase(parameters, response, context);
  if (head == "credit") return serveCredit(s, method, parameters, response, context);
  if (head == "purchases" && s.size() == 1 && method == "GET") return serveHistory(head, parameters, response, context);
  // These reports are only noted for later inspection and answered with an empty dictionary. The
  // middle segment of an annotation's path is not looked up, so a report for an unknown annotation
  // is taken as well.
  if ((head == "url" && s.size() == 2 && s[1] == "rec" && method == "POST") ||
      (head == "annotations" && s.size() == 3 && s[2] == "rec" && method == "POST")) {
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  if (head == "push_notification" && s.size() == 3 && s[1] == "ios_device") {
    // The devices form a set per user, so registering one twice keeps one entry and removing an
    // unknown one changes nothing. Other methods leave before the call is recorded.
    if (method == "PUT") pushDevices_[context.userID].insert(s[2]);
    else if (method == "DELETE") pushDevices_[context.userID].erase(s[2]);
    else return notFound(response);
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  if (head == "store" && s.size() == 2 && s[1] == "index" && method == "GET")
    return serveStoreIndex(parameters, response, context);
  if (head == "page_meta" && s.size() == 1 && method == "GET") {
    std::string name = textParameter(parameters, "name");
    if (name != "column" && name != "orvane") return notFound(response);
    Value tags = Value::Array();
    const char* titles[] = {"Ongoing", "Finished", "Staff picks"};
    // The second page starts three sections further on, so "column" shows list positions 0 to 8
    // and "orvane" 9 to 17, different works as long as the list is long enough not to wrap.
    for (size_t i = 0; i < 3; ++i)
      tags.append(Value::dictionary({{"id", number(i + 1)}, {"title", titles[i]}, {"works", storeSectionWorks(i + (name == "orvane" ? 3 : 0), context)}}));
    return ok(response, Value::dictionary({{"name", name}, {"title", name == "column" ? "Column" : "Orvane"}, {"tags", tags}}));
  }
  if (head == "agents" && s.size() == 2 && method == "GET") {
    // An id that is not a number ends as the same not-found answer as an agent nobody has, since
    // both lead to the end iterator.
    auto id = decimalID(s[1]);
    auto agent = id ? agents_.find(*id) : agents_.end();
    return agent == agents_.end() ? notFound(response) : ok(response, agent->second);
  }
  if (head == "feedback_ng") return serveFeedback(s, method, parameters, response, context);
  if (head == "gifts") return serveGifts(s, method, parameters, response, context);
  if (head == "attachments" && s.size() == 1 && method == "POST") {
    if (!request.is_multipart_form_data() || !request.has_file("file"))
      return refuse(response, 125, "a file part is required");
    auto file = request.get_file_value("file");
    uint32_t width = 0, height = 0;
    // Every check is made before an id is taken or anything stored, so a refused upload leaves no
    // trace in the maps.
    if (const char* problem = attachmentProblem(file.content_type, file.content, &width, &height))
      return refuse(response, 125, problem);
    uint64_t id = nextID_++;
    // The picture is served without a sign-in: its random name keeps it from other readers.
    const std::string served = "/uploads/" + randomToken() + ".png";
    // The key is the path alone, as uploadedFile is asked for it. baseURL is added only in the
    // JSON that goes to the client.
    attachmentFiles_[served] = file.content;
    Value attachment = Value::dictionary({{"id", number(id)},
                                          {"url", context.baseURL + served},
                                          {"thumbnail_url", context.baseURL + served},
                                          {"mime_type", "image/png"},
                                          {"filename", file.filename},
                                          {"content_type", file.content_type},
                                          {"size", number(file.content.size())},
                                          {"width", number(width)},
                                          {"height", number(height)}});
    attachments_[id] = attachment;
    // Kept apart from the attachment's JSON, so the uploader is not sent out. serveFeedback needs
    // it to recognise which posted ids belong to the user who posts them.
    attachmentUploaders_[id] = context.userID;
    return ok(response, attachment);
  }
  return false;
}

bool CatalogueRoutes::serveReviews(const std::vector<std::string>& s, const std::string& method,
                                   const Value& parameters, httplib::Response& response, Context& context) {
  uint64_t user = context.userID;
  if (s.size() == 1 && method == "GET") {
    uint64_t worksID = unsignedParameter(parameters, "works_id");
    // Pointers are sorted instead of copies of the reviews. They hold because nothing in this
    // branch adds or removes a review.
    std::vector<const Review*> matching;
    for (const auto& [id, review] : reviews_)
      if (review.json["works_id"].asUInt64() == worksID) matching.push_back(&review);
    // The sort is stable, so reviews with equal votes stay in the order of the map. Sorting comes
    // before paging: start counts positions in the sorted list, and each request sorts anew, so a
    // vote between two pages can shift a review across them.
    if (textParameter(parameters, "order") == "useful")
      std::stable_sort(matching.begin(), matching.end(), [](const Review* a, const Review* b) {
        return a->json["useful_count"].asUInt64() > b->json["useful_count"].asUInt64();
      });
    if (textParameter(parameters, "order") == "score")
      std::stable_sort(matching.begin(), matching.end(), [](const Review* a, const Review* b) {
        return a->json["rating"].asUInt64() > b->json["rating"].asUInt64();
      });
    response.set_header("X-Count", std::to_string(matching.size()));
    uint64_t start = unsignedParameter(parameters, "start");
    uint64_t limit = std::min<uint64_t>(unsignedParameter(parameters, "limit", kPageSize), kPageSize);
    Value list = Value::Array();
    for (size_t i = start; i < matching.size() && list.count() < limit; ++i) list.append(reviewJSON(*matching[i], user));
    return ok(response, list);
  }
  if (s.size() == 1 && method == "POST") {
    uint64_t worksID = unsignedParameter(parameters, "works_id");
    // Only the fixture's works take reviews; the id of a store tale, a chapter or an unlisted
    // works is refused here.
    if (!context.works.count(worksID)) return refuse(response, 125, "unknown works");
    uint64_t rating = unsignedParameter(parameters, "rating");
    if (rating > 5) return refuse(response, 125, "a rating is 0 to 5");
    // One review per user and works: writing again replaces the text.
    for (auto& [id, review] : reviews_) {
      if (review.userID == user && review.json["works_id"].asUInt64() == worksID) {
        // The request calls the text "comment", while the stored and answered field is "content".
        // The id, create_time, votes and comments stay as they were when a review is written
        // again.
        review.json.set("content", textParameter(parameters, "comment"));
        review.json.set("rating", number(rating));
        review.json.set("update_time", now());
        return ok(response, reviewJSON(review, user));
      }
    }
    uint64_t id = nextID_++;
    Review review;
    review.userID = user;
    // "has_purchased" is settled at this moment. Buying the works later does not change it, nor
    // does writing the review again.
    review.json = Value::dictionary({{"id", number(id)},
                                     {"content", textParameter(parameters, "comment")},
                                     {"useful_count", number(0)},
                                     {"rating", number(rating)},
                                     {"create_time", now()},
                                     {"update_time", now()},
                                     {"works_id", number(worksID)},
                                     {"has_purchased", context.purchases[user].count(worksID) ? 1 : 0},
                                     {"author", context.userSummary(user)}});
    // The local review is empty after the move, so the answer is built from the stored one through
    // this reference.
    auto& stored = reviews_[id] = std::move(review);
    return ok(response, reviewJSON(stored, user));
  }
  if (s.size() == 2 && s[1] == "mine" && method == "GET") {
    uint64_t worksID = unsignedParameter(parameters, "works_id");
    for (const auto& [id, review] : reviews_)
      if (review.userID == user && review.json["works_id"].asUInt64() == worksID)
        return ok(response, reviewJSON(review, user));
    return notFound(response);
  }
  auto reviewID = s.size() >= 2 ? decimalID(s[1]) : std::nullopt;
  auto found = reviewID ? reviews_.find(*reviewID) : reviews_.end();
  // A bare "reviews" path with a method other than GET and POST is left to the caller with false,
  // while an id that is malformed or unknown is answered as not found.
  if (found == reviews_.end()) return s.size() >= 2 ? notFound(response) : false;
  Review& review = found->second;
  if (s.size() == 2 && method == "GET") return ok(response, reviewJSON(review, user));
  if (s.size() == 2 && method == "DELETE") {
    if (review.userID != user) return refuse(response, 403, "not your review");
    // Voters, comments and their authors are part of the Review and go with it. The reference
    // "review" is dead from here on, so nothing may read it after this line.
    reviews_.erase(found);
    return ok(response, Value::Dictionary());
  }
  if (s.size() == 3 && s[2] == "comments" && method == "GET") {
    uint64_t start = unsignedParameter(parameters, "start");
    uint64_t limit = std::min<uint64_t>(unsignedParameter(parameters, "limit", kPageSize), kPageSize);
    response.set_header("X-Count", std::to_string(review.comments.size()));
    Value list = Value::Array();
    size_t index = 0;
    // The map has no access by position, so the loop counts along. For review 7 with its 45
    // comments, a start of 40 gives the last 5.
    for (const auto& [id, comment] : review.comments)
      if (index++ >= start && list.count() < limit) list.append(comment);
    return ok(response, list);
  }
  if (s.size() == 3 && s[2] == "comments" && method == "POST") {
    std::string content = textParameter(parameters, "content");
    if (content.empty()) return refuse(response, 125, "a comment has content");
    uint64_t id = nextID_++;
    Value comment = Value::dictionary(
        {{"id", number(id)}, {"content", content}, {"create_time", now()}, {"user", context.userSummary(user)}});
    review.comments[id] = comment;
    review.commenters[id] = user;
    return ok(response, comment);
  }
  if (s.size() == 4 && s[2] == "comments" && method == "DELETE") {
    auto commentID = decimalID(s[3]);
    if (!commentID || !review.comments.count(*commentID)) return notFound(response);
    // A review's owner may clear the talk under it; anyone else only their own words.
    auto author = review.commenters.find(*commentID);
    const bool ownComment = author != review.commenters.end() && author->second == user;
    if (!ownComment && review.userID != user) return refuse(response, 403, "not your comment");
    // Both maps drop the id, so the record of who wrote it does not outlive the comment.
    review.comments.erase(*commentID);
    review.commenters.erase(*commentID);
    return ok(response, Value::Dictionary());
  }
  if (s.size() == 3 && s[2] == "vote" && (method == "PUT" || method == "DELETE")) {
    // The count starts from the seeded votes of readers who never sign in: a
    // vote moves it by one, a repeated vote or withdrawal not at all.
    const uint64_t count = review.json["useful_count"].asUInt64();
    // insert and erase report whether they changed the set, and only then does the count move.
    // From a seeded 3, a vote gives 4, the same vote again leaves 4, and withdrawing gives 3. The
    // test of count against 0 keeps the unsigned number from wrapping.
    if (method == "PUT" && review.voters.insert(user).second) review.json.set("useful_count", number(count + 1));
    if (method == "DELETE" && review.voters.erase(user) && count > 0)
      review.json.set("useful_count", number(count - 1));
    return ok(response, reviewJSON(review, user));
  }
  if (s.size() == 3 && s[2] == "rec" && method == "POST") {
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  return notFound(response);
}

bool CatalogueRoutes::serveWorks(const std::vector<std::string>& s, const std::string& method,
                                 const Value& parameters, httplib::Response& response, Context& context) {
  uint64_t user = context.userID;
  if (s.size() == 1 && method == "GET") {
    std::vector<uint64_t> ids;
    if (textParameter(parameters, "type") == "agent") {
      // An author's works: the fixture's and the store's, counted in "X-Count".
      uint64_t agentID = unsignedParameter(parameters, "id");
      for (const auto& [id, works] : context.works)
        if (works["agent_id"].asUInt64() == agentID) ids.push_back(id);
      for (const auto& [id, works] : storeWorks_)
        if (works["agent_id"].asUInt64() == agentID) ids.push_back(id);
      response.set_header("X-Count", std::to_string(ids.size()));
      return ok(response, worksList(ids, parameters, context));
    }
    // An empty optional means that no store list was asked for, and the works of the fixture are
    // listed below. A value of 0 is still a list and ends in here.
    if (auto listed = storeListWorksCount(parameters)) {
      // Category and topic lists: the store's works; category 22 sends no count.
      for (const auto& [id, works] : storeWorks_)
        if (ids.size() < *listed) ids.push_back(id);
      // The list is cut to its length before it is filtered. Category 21 takes the first 25 tales,
      // so "promotion_only" leaves the 8 whose number divides by three, not the 15 on the whole
      // shelf, and "X-Count" says 8.
      ids = filteredStoreList(std::move(ids), parameters);
      if (!(textParameter(parameters, "type") == "kind" && unsignedParameter(parameters, "id") == 22))
        response.set_header("X-Count", std::to_string(ids.size()));
      return ok(response, worksList(ids, parameters, context));
    }
    for (const auto& [id, works] : context.works) ids.push_back(id);
    return ok(response, worksList(ids, parameters, context));
  }
  if (s.size() == 2 && s[1] == "list_meta" && method == "GET") {
    if (textParameter(parameters, "type") == "topic")
      return ok(response, Value::dictionary({{"title", "Long summer reads"},
                                             {"description", "Books for the long days"},
                                             {"need_filter", 0}}));
    // A category's list is headed by the category's own name.
    if (textParameter(parameters, "type") == "kind") {
      const std::string title = storeCategoryName(unsignedParameter(parameters, "id")).value_or("Category");
      return ok(response, Value::dictionary({{"title", title}, {"description", ""}, {"need_filter", 1}}));
    }
    return ok(response, Value::dictionary({{"title", "All works"}, {"count", number(context.works.size())}}));
  }
  if (s.size() == 2 && s[1] == "library" && method == "GET") {
    std::set<uint64_t> excluded;
    std::string text = textParameter(parameters, "excluded_works_ids");
    size_t start = 0;
    while (start < text.size()) {
      size_t comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      // Pieces that are not numbers are passed over, so "12,x,15" excludes 12 and 15 and the
      // request still succeeds.
      if (auto id = decimalID(text.substr(start, comma - start))) excluded.insert(*id);
      start = comma + 1;
    }
    std::vector<uint64_t> ids;
    // A purchase whose works is in none of the maps searched is left out, as worksList would put a
    // null entry in its place. The count in "X-Count" follows the same rule, so it matches what
    // can be paged through.
    for (const auto& [id, purchase] : context.purchases[user])
      if (!excluded.count(id) && catalogueWorks(id, context)) ids.push_back(id);
    response.set_header("X-Count", std::to_string(ids.size()));
    return ok(response, worksList(ids, parameters, context));
  }
  auto worksID = s.size() >= 2 ? decimalID(s[1]) : std::nullopt;
  // A chapter's answer is shorter than a profile: the chapter itself and two flags, with no cart,
  // review or subscriber count. If the fixture has a works of the same id, that works is answered
  // instead.
  if (worksID && s.size() == 2 && method == "GET" && !context.works.count(*worksID))
    if (auto chapter = chapters_.find(*worksID); chapter != chapters_.end()) {
      Value out = chapter->second;
      out.set("has_owned", context.purchases[user].count(*worksID) != 0);
      out.set("has_subscribed", false);
      return ok(response, project(out, textParameter(parameters, "x_includes")));
    }
  // A column chapter is recommended as a works of its own.
  if (worksID && s.size() == 3 && s[2] == "rec" && method == "POST" && !context.works.count(*worksID) &&
      chapters_.count(*worksID)) {
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  const Value* works = worksID ? catalogueWorks(*worksID, context) : nullptr;
  if (!works) return false;  // the server's own answer
  uint64_t id = *worksID;
  if (s.size() == 2 && method == "GET") return ok(response, project(profile(id, context), textParameter(parameters, "x_includes")));
  if (s.size() != 3) return false;
  const std::string& what = s[2];
  if (what == "agent" && method == "GET") {
    auto agent = agents_.find((*works)["agent_id"].asUInt64());
    return agent == agents_.end() ? notFound(response) : ok(response, agent->second);
  }
  if (what == "similar" && method == "GET") {
    std::vector<uint64_t> ids;
    // Similar is simply each of the fixture's works but this one, in the map's order.
    for (const auto& [other, works] : context.works)
      if (other != id) ids.push_back(other);
    return ok(response, worksList(ids, parameters, context));
  }
  if (what == "tags" && method == "GET") return ok(response, Value::array({"sample", "fiction"}));
  if (what == "subscription" || what == "notifiee") {
    // Both paths do the same thing to different sets. Indexing gives a user without a set an empty
    // one, and repeating a PUT or a DELETE changes nothing, so a client may send either again.
    auto& set = what == "subscription" ? subscriptions_[user] : reminders_[user];
    if (method == "PUT") set.insert(id);
    else if (method == "DELETE") set.erase(id);
    else return notFound(response);
    return ok(response, Value::Dictionary());
  }
  if ((what == "rec" || what == "share_piece" || what == "erratum") && method == "POST") {
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  return false;
}

bool CatalogueRoutes::serveCredit(const std::vector<std::string>& s, const std::string& method,
                                  const Value& parameters, httplib::Response& response, Context& context) {
  uint64_t user = context.userID;
  if (s.size() == 1 && method == "GET") return ok(response, Value::dictionary({{"balance", number(credit(user))}}));
  if (s.size() == 2 && s[1] == "deposit" && method == "POST") return serveDeposit(parameters, response, context);
  if (s.size() == 2 && s[1] == "deposits" && method == "GET") return serveHistory("deposits", parameters, response, context);
  if (s.size() == 3 && s[1] == "purchase" && method == "POST") {
    // A works or a column's chapter, as the bill found it.
    auto worksID = decimalID(s[2]);
    const Value* works = worksID ? purchasable(*worksID, context, false) : nullptr;
    if (!works) return notFound(response);
    // All refusals come before the first change, so a refused purchase costs nothing and grants
    // nothing. An owned works is reported ahead of a changed price or a short balance.
    if (context.purchases[user].count(*worksID)) return refuse(response, kCodeAlreadyOwned, "already owned");
    if (!forSale(*works)) return refuse(response, 125, "this works is not for sale");
    uint64_t cost = currentWorksPrice(*works);
    // Checked before the balance, so a buyer who saw an old price learns of the new one even when
    // the credit would not cover it.
    if (!amountIsShown(parameters, cost)) return refuse(response, kCodePriceChanged, "the price is not the amount shown");
    if (credit(user) < cost) return refuse(response, kCodeNotEnoughCredit, "not enough credit");
    // The test above makes sure that cost is not larger than the balance; otherwise this unsigned
    // subtraction would wrap to a huge credit.
    credits_[user] = credit(user) - cost;
    grantWorks(*worksID, cost, context);
    context.purchases[user][*worksID].set("secretly", number(unsignedParameter(parameters, "secretly")));
    return ok(response, Value::dictionary({{"works_id", number(*worksID)}, {"credit_left", number(credit(user))}}));
  }
  // A gift purchase names itself with a request key: a repeat of the key (an
  // answer lost, the app quit) answers the pack it made, and buys nothing more;
  // asked with GET, the key tells whether it made one.
  const std::string requestKey = s.size() == 2 && s[1] == "purchase_gift" ? textParameter(parameters, "request_key") : "";
  if (!requestKey.empty()) {
    // The key is looked up together with the user, so two buyers who pick the same text do not see
    // each other's packs.
    auto made = giftPurchaseKeys_.find({user, requestKey});
    if (made != giftPurchaseKeys_.end() && (method == "POST" || method == "GET"))
      return ok(response, giftPacks_.at(made->second));
    // The question is an outcome: the purchase, held or late on the way, never
    // buys once its buyer heard that nothing was bought.
    if (method == "GET" && requestKey.size() <= kMaximumRequestKeyBytes) closedGiftPurchaseKeys_.insert({user, requestKey});
    if (method == "GET") return notFound(response);
    if (method == "POST" && closedGiftPurchaseKeys_.count({user, requestKey}))
      return refuse(response, kCodeGiftPurchaseGivenUp, "this purchase was given up");
  }
  if (s.size() == 2 && s[1] == "purchase_gift" && method == "POST") {
    if (requestKey.size() > kMaximumRequestKeyBytes) return refuse(response, 125, "a request key is at most 128 bytes");
    uint64_t worksID = unsignedParameter(parameters, "works_id");
    uint64_t quantity = unsignedParameter(parameters, "quantity");
    const Value* works = purchasable(worksID, context, true);
    if (!works) return notFound(response);
    if (!forSale(*works)) return refuse(response, 125, "this works is not for sale");
    // Besides ruling out an empty gift, the upper limit bounds the multiplication of price and
    // quantity below.
    if (quantity == 0 || quantity > 1000) return refuse(response, 125, "a quantity is 1 to 1000");
    const uint64_t event = unsignedParameter(parameters, "event_id");
    // Ids from 1 to 99 name a gift event and bind the purchase to its remaining copies. Any other
    // value, 0 included, is bought as a plain gift without such a limit.
    const bool underEvent = event >= 1 && event <= 99;
    if (underEvent && quantity > giftEvent(event)["available_amount"].asUInt64())
      return refuse(response, 125, "the gift event has fewer copies left");
    // The amount to confirm is that of all the copies together: 3 copies at 318 need an "amount"
    // of 954.
    uint64_t cost = currentWorksPrice(*works) * quantity;
    if (!amountIsShown(parameters, cost)) return refuse(response, kCodePriceChanged, "the price is not the amount shown");
    if (credit(user) < cost) return refuse(response, kCodeNotEnoughCredit, "not enough credit");
    credits_[user] = credit(user) - cost;
    // Counted only when the credit has been taken, so a refused purchase does not use up the
    // event's copies.
    if (underEvent) giftEventCopiesGiven_[event] += quantity;
    recordPurchase(user, *works, cost, quantity,
                   Value::dictionary({{"quantity", number(quantity)}, {"message", textParameter(parameters, "message")}}));
    record(method, s, parameters);
    Value pack = makeGiftPack(worksID, quantity, parameters, context);
    // The key is tied to the pack at the very end. A purchase refused on the way, for a changed
    // price or a short balance, leaves its key unused, and the buyer can send it again with the
    // right amount.
    if (!requestKey.empty()) giftPurchaseKeys_[{user, requestKey}] = pack["id"].asUInt64();
    return ok(response, pack);
  }
  return notFound(response);
}

// The pointer leads into attachmentFiles_ and is null for an unknown path. The path has to be the
// stored form, starting with "/uploads/" and without the server's base URL.
const std::string* CatalogueRoutes::uploadedFile(const std::string& path) const {
  auto found = attachmentFiles_.find(path);
  return found == attachmentFiles_.end() ? nullptr : &found->second;
}

// No value means that the user has no thread at all, and 0 that there are threads with nothing
// unread. Each thread counts once, however many follow-ups wait in it.
std::optional<uint64_t> CatalogueRoutes::unreadFeedbackCount(uint64_t userID) const {
  std::optional<uint64_t> count;
  for (const auto& [id, thread] : feedback_) {
    if (thread.userID != userID) continue;
    count = count.value_or(0) + (thread.json["has_unread_followup"].asBool() ? 1 : 0);
  }
  return count;
}

bool CatalogueRoutes::serveFeedback(const std::vector<std::string>& s, const std::string& method,
                                    const Value& parameters, httplib::Response& response, Context& context) {
  uint64_t user = context.userID;
  // Fixture attachments name files of the server by path.
  auto absolute = [&context](Value message) {
    if (!message.isDictionary()) return message;
    auto found = message.dictionaryItems().find("attachments");
    if (found == message.dictionaryItems().end() || !found->second.isArray()) return message;
    for (Value& attachment : found->second.arrayItems()) {
      for (const char* key : {"url", "thumbnail_url"}) {
        const std::string* url = attachment.isDictionary() ? attachment[key].stringIf() : nullptr;
        if (url && !url->empty() && (*url)[0] == '/') attachment.set(key, context.baseURL + *url);
      }
    }
    return message;
  };
  // Posted ids name the caller's uploads the help desk shows; anything else
  // stays as sent, so another reader's upload is neither shown nor confirmed.
  auto uploaded = [this, user](const Value& ids) {
    if (!ids.isArray()) return ids;
    Value resolved = Value::Array();
    for (const Value& id : ids.arrayItems()) {
      auto found = id.isNumber() ? attachments_.find(id.asUInt64()) : attachments_.end();
      auto uploader = found == attachments_.end() ? attachmentUploaders_.end() : attachmentUploaders_.find(found->first);
      const bool own = uploader != attachmentUploaders_.end() && uploader->second == user;
      resolved.append(own ? found->second : id);
    }
    return resolved;
  };
  if (s.size() == 1 && method == "GET") {
    // Newest first.
    Value list = Value::Array();
    // The map is ordered by id and nextID_ counts up, so walking it backwards gives the threads
    // made later first.
    for (auto it = feedback_.rbegin(); it != feedback_.rend(); ++it)
      if (it->second.userID == user) list.append(absolute(it->second.json));
    return ok(response, list);
  }
  if (s.size() == 1 && method == "POST") {
    std::string text = textParameter(parameters, "text");
    if (text.empty()) return refuse(response, 125, "feedback has text");
    uint64_t id = nextID_++;
    Feedback thread;
    thread.userID = user;
    // A new thread starts as read with nothing unread, because its only text is the user's own.
    thread.json = Value::dictionary({{"id", number(id)},
                                     {"text", text},
                                     {"create_time", now()},
                                     {"read", true},
                                     {"is_closed", false},
                                     {"has_unread_followup", false},
                                     {"user", context.userSummary ? context.userSummary(user) : Value::Dictionary()}});
    if (const Value* contact = parameters.find("contact")) thread.json.set("contact", *contact);
    if (const Value* attachments = parameters.find("attachments")) thread.json.set("attachments", uploaded(*attachments));
    feedback_[id] = thread;
    return ok(response, thread.json);
  }
  auto id = s.size() >= 2 ? decimalID(s[1]) : std::nullopt;
  auto found = id ? feedback_.find(*id) : feedback_.end();
  // Another user's thread gets the same answer as a missing one, so the reply does not tell
  // whether the id exists. Everything below can take it that the thread belongs to the caller.
  if (found == feedback_.end() || found->second.userID != user) return notFound(response);
  Feedback& thread = found->second;
  if (s.size() == 2 && method == "GET") return ok(response, absolute(thread.json));
  if (s.size() == 2 && method == "DELETE") {
    feedback_.erase(found);
    return ok(response, Value::Dictionary());
  }
  if (s.size() == 3 && s[2] == "followups" && method == "GET") {
    Value list = Value::Array();
    for (const Value& followup : thread.followups) list.append(absolute(followup));
    return ok(response, list);
  }
  if (s.size() == 3 && s[2] == "followups" && method == "POST") {
    std::string text = textParameter(parameters, "text");
    if (text.empty()) return refuse(response, 125, "a follow-up has text");
    Value followup = Value::dictionary({{"id", number(nextID_++)},
                                        {"text", text},
                                        {"create_time", now()},
                                        {"user", context.userSummary ? context.userSummary(user) : Value::Dictionary()}});
    if (const Value* attachments = parameters.find("attachments")) followup.set("attachments", uploaded(*attachments));
    // The user's own follow-up leaves the read marks alone, so writing one neither adds to the
    // unread count nor clears it.
    thread.followups.push_back(followup);
    return ok(response, followup);
  }
  if (s.size() == 3 && s[2] == "read" && method == "PUT") {
    // Both marks are set together: "read" is what the thread shows, while "has_unread_followup" is
    // the one unreadFeedbackCount adds up.
    thread.json.set("read", true);
    thread.json.set("has_unread_followup", false);
    return ok(response, Value::Dictionary());
  }
  return notFound(response);
}
