#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JSONModel.h"

// A user as review and help-desk replies name one; plain keys.
struct LXRemoteUser : JSONModel<LXRemoteUser> {
  int32_t id = 0;
  std::string name;
  std::string avatar;  // image address
  static const JSONModelSchema<LXRemoteUser>& schema();
};

struct LXRemoteReviewComment : JSONModel<LXRemoteReviewComment> {
  int32_t id = 0;
  std::string content;
  std::string createTime;  // as sent
  Ref<LXRemoteUser> user;
  static const JSONModelSchema<LXRemoteReviewComment>& schema();
};

// A review of a works. `comments` is not read from JSON: screens fill it.
struct LXRemoteReview : JSONModel<LXRemoteReview> {
  uint64_t id = 0;
  std::string content;
  uint64_t usefulCount = 0;
  uint64_t commentCount = 0;
  bool voted = false;
  uint64_t rating = 0;
  std::string createTime;  // as sent
  std::string updateTime;  // as sent
  std::optional<Value> hasPurchased;  // a number, or none
  std::optional<Value> isPrivate;     // a number, or none
  Ref<LXRemoteUser> author;           // none when the reply names nobody
  uint64_t worksID = 0;
  std::vector<Ref<LXRemoteReviewComment>> comments;

  void setComments(std::vector<Ref<LXRemoteReviewComment>> list) { comments = std::move(list); }
  // Appends and counts one more comment.
  void addComment(Ref<LXRemoteReviewComment> comment);

  static const JSONModelSchema<LXRemoteReview>& schema();
};
