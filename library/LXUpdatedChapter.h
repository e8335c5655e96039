#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/dispatch/Ref.h"

// The chapter a feed item points to.
struct LXUpdatedChapterPayload {
  float price = 0;
  uint64_t chapterId = 0;
  uint64_t worksId = 0;
  std::string worksTitle;

  // nullptr when a required key is missing or of the wrong kind.
  static Ref<LXUpdatedChapterPayload> initWithValue(const Value& value);
};

// One item of the subscription update feed: a chapter published in a
// subscribed serial, read or not.
struct LXUpdatedChapter {
  int32_t id = 0;
  std::optional<std::string> title;
  std::string desc;
  std::string cover;
  bool hasRead = false;
  std::string publishTime;
  Ref<LXUpdatedChapterPayload> payload;

  // nullptr when a required key is missing or of the wrong kind.
  static Ref<LXUpdatedChapter> initWithValue(const Value& value);
  // The items of a reply in order; nullopt when the reply is no array or any
  // of its elements cannot be read.
  static std::optional<std::vector<Ref<LXUpdatedChapter>>> itemsFromReply(const Value& reply);
};
