/*
 * Turns one decoded JSON object into a message of a thread and picks out the attachments that can
 * be shown as images; the required fields are checked before anything is allocated.
 */
#include "feedback/LXFeedbackFollowup.h"

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKTypedDictionaryReads.h"

Ref<LXFeedbackFollowup> LXFeedbackFollowup::initWithDictionary(const Value& dictionary) {
  uint64_t ID = 0;
  if (!zk_scanUnsignedIntegerValue(dictionary, &ID, "id")) return nullptr;
  const Value* user = zk_objectOfClass(dictionary, ZKValueClass::Dictionary, "user");
  const Value* createTime = zk_objectOfClass(dictionary, ZKValueClass::String, "create_time");
  if (!user || !createTime) return nullptr;
  std::optional<Date> date = zk_dateByParsingISO8601Representation(createTime->string());
  if (!date) return nullptr;

  auto followup = std::make_shared<LXFeedbackFollowup>();
  followup->ID_ = ID;
  followup->user_ = LXRemoteUser::initWithDictionary(*user);
  // An unreadable author does not cost the message, so user() is never null on a parsed one.
  if (!followup->user_) followup->user_ = std::make_shared<LXRemoteUser>();
  followup->createTime_ = *date;
  static const Value kNoText("");
  // A missing or non-string text becomes "" instead of rejecting the message.
  followup->text_ = zk_objectOfClass(dictionary, ZKValueClass::String, "text", kNoText).string();
  // Anything but an array of objects counts as no attachment.
  if (const Value* attachments = zk_objectOfClass(dictionary, ZKValueClass::Array, "attachments")) {
    for (const Value& item : attachments->arrayItems()) {
      if (!item.isDictionary()) continue;
      // An attachment that fails to parse is dropped; the others keep their order.
      if (Ref<LXFeedbackFollowupAttachment> attachment = LXFeedbackFollowupAttachment::initWithDictionary(item))
        followup->attachments_.push_back(std::move(attachment));
    }
  }
  return followup;
}

// Builds a new list on each call. Its indexes count images only: of a PDF, a PNG and a GIF, the
// PNG has index 0.
std::vector<Ref<LXFeedbackFollowupAttachment>> LXFeedbackFollowup::imageAttachments() const {
  std::vector<Ref<LXFeedbackFollowupAttachment>> images;
  for (const Ref<LXFeedbackFollowupAttachment>& attachment : attachments_)
    if (attachment->isImage()) images.push_back(attachment);
  return images;
}
