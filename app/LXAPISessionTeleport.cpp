// The works requests of the API session.
#include <string>

#include "app/LXAPISession.h"

namespace {

constexpr double kWorksProfileCacheAge = 300;
constexpr double kWorksSalesCacheAge = 30;

std::string worksPath(uint64_t worksID, const char* tail = "") { return "works/" + std::to_string(worksID) + tail; }

}  // namespace

Ref<LXAPITask> LXAPISession::getWorksProfileWithID(uint64_t worksID, LXAPITask::Success success,
                                                   LXAPITask::Failure failure) {
  const std::string path = worksPath(worksID);
  return GET(path, Value(), {}, std::move(success), std::move(failure), path, kWorksProfileCacheAge);
}

Ref<LXAPITask> LXAPISession::getWorksEtagsWithID(uint64_t worksID, LXAPITask::Success success,
                                                 LXAPITask::Failure failure) {
  return GET(worksPath(worksID, "/packages_etag"), Value(), std::move(success), std::move(failure));
}

Ref<LXAPITask> LXAPISession::getWorksPurchaseInfomationWithID(uint64_t worksID, LXAPITask::Success success,
                                                              LXAPITask::Failure failure) {
  const std::string path = worksPath(worksID, "/sales");
  return GET(path, Value(), {}, std::move(success), std::move(failure), path, kWorksSalesCacheAge);
}
