// The reading-position routes of the publisher server: POST and GET
// works/<id>/progress. Positions are kept per user, works and device; a GET
// answers the one received last, whichever device sent it, and 404 when the
// works has none.
#include "platform/dispatch/Clock.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/PublisherReplies.h"

#include <strings.h>

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/Data.h"

using publisher::decimalID;
using publisher::fail;
using publisher::reply;

// Holds one position per device, so a new one from the same device replaces the old. Two records
// of arrival are kept: the counter decides which is latest even when clock times are equal, and
// the time serves comparisons with a moment given from outside.
struct PublisherServer::ProgressState {
  struct Position {
    Value object;           // as a GET answers it
    uint64_t received = 0;  // order of arrival
    double receivedAt = 0;  // server time of arrival, seconds since 1970
  };
  // user -> works -> device -> position
  std::map<uint64_t, std::map<uint64_t, std::map<std::string, Position>>> positions;
  uint64_t nextArrival = 1;
};

namespace {

// Ignores case.
bool contains(const std::string& text, const char* needle) { return strcasestr(text.c_str(), needle) != nullptr; }

// What kind of device sent the request, told by its User-Agent; the client
// reads the first letter.
std::string deviceTypeOfUserAgent(const std::string& userAgent) {
  // The order matters: browsers on these devices also send "Mozilla", so testing for it first
  // would report an iPhone's browser as "web".
  if (contains(userAgent, "iPad") || contains(userAgent, "iPhone") || contains(userAgent, "iPod")) return "apple";
  if (contains(userAgent, "Android")) return "google";
  if (contains(userAgent, "Mozilla")) return "web";
  return "other";
}

}  // namespace

// Returns false for other paths and for methods other than GET and POST; bad ids and bad bodies
// are answered here and return true.
bool PublisherServer::serveProgressAPI(const std::vector<std::string>& segments, const httplib::Request& request,
                                       httplib::Response& response, uint64_t userID) {
  if (segments.size() != 3 || segments[0] != "works" || segments[2] != "progress") return false;
  // Made on the first progress request; worksWithProgressReceivedAfter has to allow for its
  // absence.
  if (!progressState_) progressState_ = std::make_shared<ProgressState>();
  auto worksID = decimalID(segments[1]);
  if (!worksID) {
    reply(response, 404, Value::dictionary({{"message", "no such works"}}));
    return true;
  }
  // This creates an empty entry even for a GET. Both readers treat a works without devices as
  // having no position.
  auto& devices = progressState_->positions[userID][*worksID];

  if (request.method == "GET") {
    // Arrival order decides, not update_time: if one device's position arrives fourth and
    // another's fifth with an older update_time, the fifth is answered.
    const ProgressState::Position* latest = nullptr;
    for (const auto& [device, position] : devices)
      if (!latest || position.received > latest->received) latest = &position;
    if (!latest)
      reply(response, 404, Value::dictionary({{"message", "no position"}}));
    else
      reply(response, 200, latest->object);
    return true;
  }
  if (request.method != "POST") return false;

  // The device id becomes a map key, so it must be present and at most 256 bytes long.
  std::string device = request.get_header_value("X-UDID");
  if (device.empty() || device.size() > 256) {
    fail(response, 125, "X-UDID is required");
    return true;
  }
  auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
  int64_t packageID = 0, paragraphID = 0, offset = 0;
  std::optional<Date> updateTime;
  // Nothing is stored unless all four fields can be read. The last test guards the dereference of
  // updateTime below.
  if (!body || !body->isDictionary() || !zk_scanIntegerValue(*body, &packageID, "package_id") ||
      !zk_scanIntegerValue(*body, &paragraphID, "paragraph_id") ||
      !zk_scanIntegerValue(*body, &offset, "paragraph_offset") || !zk_scanDate(*body, &updateTime, "update_time") ||
      !updateTime) {
    fail(response, 125, "package_id, paragraph_id, paragraph_offset and update_time are required");
    return true;
  }
  // Built once for both the store and the reply, so a later GET repeats what this POST answered,
  // with update_time in the server's own format.
  Value object = Value::dictionary({{"device_id", device},
                                    {"device_type", deviceTypeOfUserAgent(request.get_header_value("User-Agent"))},
                                    {"package_id", packageID},
                                    {"paragraph_id", paragraphID},
                                    {"paragraph_offset", offset},
                                    {"update_time", zk_ISO8601Representation(*updateTime)}});
  devices[device] = {object, progressState_->nextArrival++, Clock::currentTime()};
  reply(response, 200, object);
  return true;
}

// Uses find throughout, so asking creates no entries. The ids come out in ascending order, and a
// position received exactly at `time` is not included.
std::vector<uint64_t> PublisherServer::worksWithProgressReceivedAfter(uint64_t userID, double time) const {
  std::vector<uint64_t> works;
  if (!progressState_) return works;
  auto user = progressState_->positions.find(userID);
  if (user == progressState_->positions.end()) return works;
  for (const auto& [worksID, devices] : user->second)
    for (const auto& [device, position] : devices)
      if (position.receivedAt > time) {
        works.push_back(worksID);
        // One newer device is enough; without the break a works would be listed once for each.
        break;
      }
  return works;
}
