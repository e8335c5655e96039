/*
 * Turns one decoded JSON thread into an LXFeedback; each failed check returns nullptr, so a caller
 * never sees a partly filled thread.
 */
#include "feedback/LXFeedback.h"

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKTypedDictionaryReads.h"

Ref<LXFeedback> LXFeedback::initWithDictionary(const Value& dictionary) {
  uint64_t ID = 0;
  if (!zk_scanUnsignedIntegerValue(dictionary, &ID, "id")) return nullptr;
  // Both flags must be present as numbers: a missing one fails the whole thread instead of
  // counting as false.
  const Value* closed = zk_objectOfClass(dictionary, ZKValueClass::Number, "is_closed");
  const Value* unread = zk_objectOfClass(dictionary, ZKValueClass::Number, "has_unread_followup");
  const Value* text = zk_objectOfClass(dictionary, ZKValueClass::String, "text");
  const Value* createTime = zk_objectOfClass(dictionary, ZKValueClass::String, "create_time");
  if (!closed || !unread || !text || !createTime) return nullptr;

  auto feedback = std::make_shared<LXFeedback>();
  feedback->ID_ = ID;
  feedback->closed_ = closed->asBool();
  feedback->hasUnreadFollowup_ = unread->asBool();
  feedback->text_ = text->string();
  std::optional<Date> date = zk_dateByParsingISO8601Representation(createTime->string());
  if (!date) return nullptr;
  feedback->createTime_ = *date;

  // The same object describes the opening message too, so its id is overwritten first; otherwise
  // that message would carry the thread's ID.
  Value opening = dictionary;
  opening.set("id", Value("0"));
  feedback->firstFeedback_ = LXFeedbackFollowup::initWithDictionary(opening);
  if (!feedback->firstFeedback_) return nullptr;
  return feedback;
}
