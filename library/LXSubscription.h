#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JSONModel.h"

// One subscription to a serial works, current or past, as "subscriptions"
// lists it.
class LXSubscription : public JSONModel<LXSubscription> {
 public:
  int32_t id = 0;
  uint64_t worksId = 0;
  std::optional<std::string> title;
  std::optional<std::string> coverUrl;
  std::optional<std::string> author;
  bool hasFinished = false;
  bool isCanceled = false;

  static const JSONModelSchema<LXSubscription>& schema();
  // The elements of a reply, in order, those whose "works_id" is null left
  // out; nullopt when the reply is no array or another element does not map.
  static std::optional<std::vector<Ref<LXSubscription>>> arrayOfModelsFromDictionaries(const Value& reply);
};
