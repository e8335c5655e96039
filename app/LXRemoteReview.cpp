/*
 * Tells the JSON layer how user, comment and review replies map to their structs, and keeps a
 * review's comment count in step when a comment is added locally. Each schema is a function-local
 * static, built on the first call and shared by later ones.
 */
#include "app/LXRemoteReview.h"

#include "app/LXJSONDateTransformer.h"

const JSONModelSchema<LXRemoteUser>& LXRemoteUser::schema() {
  static const JSONModelSchema<LXRemoteUser> schema = [] {
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXRemoteUser> s;
    // No key mapper is set, as these one-word keys have no underscores to convert.
    s.add("id", &LXRemoteUser::id, true).add("name", &LXRemoteUser::name, true).add("avatar", &LXRemoteUser::avatar, true);
    return s;
  }();
  return schema;
}

const JSONModelSchema<LXRemoteReviewComment>& LXRemoteReviewComment::schema() {
  static const JSONModelSchema<LXRemoteReviewComment> schema = [] {
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXRemoteReviewComment> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    s.add("id", &LXRemoteReviewComment::id, true)
        .add("content", &LXRemoteReviewComment::content, true)
        .add("createTime", &LXRemoteReviewComment::createTime, true)
        .add("user", &LXRemoteReviewComment::user, true);
    return s;
  }();
  return schema;
}

const JSONModelSchema<LXRemoteReview>& LXRemoteReview::schema() {
  static const JSONModelSchema<LXRemoteReview> schema = [] {
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXRemoteReview> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    // The general rule would turn "works_id" into "worksId", which is not the property's name, so
    // this pair is given explicitly.
    s.keyMapper.updateWithDictionary({{"works_id", "worksID"}});
    s.add("id", &LXRemoteReview::id, true)
        .add("content", &LXRemoteReview::content, true)
        .add("usefulCount", &LXRemoteReview::usefulCount, true)
        .add("commentCount", &LXRemoteReview::commentCount, true)
        .add("voted", &LXRemoteReview::voted, true)
        .add("rating", &LXRemoteReview::rating, true)
        .add("createTime", &LXRemoteReview::createTime, true)
        .add("updateTime", &LXRemoteReview::updateTime, true)
        .add("hasPurchased", &LXRemoteReview::hasPurchased, false)
        .add("isPrivate", &LXRemoteReview::isPrivate, false)
        .add("author", &LXRemoteReview::author, false)
        .add("worksID", &LXRemoteReview::worksID, true);
    return s;
  }();
  return schema;
}

// The count comes from the reply and can exceed the comments held here, so it is raised by one,
// not set to the list's size: with a count of 40 and 10 comments loaded, the result is 41 and 11.
// setComments() leaves the count alone.
void LXRemoteReview::addComment(Ref<LXRemoteReviewComment> comment) {
  comments.push_back(std::move(comment));
  ++commentCount;
}
