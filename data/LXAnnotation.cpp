/*
 * Maps an annotation between its three forms: the database row, the JSON sent when syncing, and
 * the JSON received from the server. table() binds column names to members, syncEntity() writes a
 * local annotation out, and LXServerAnnotation::fromJSON() reads a server entity into a separate
 * struct without touching any stored annotation. The two JSON directions share key names and the
 * privacy letters, so a change to one usually needs the same change in the other.
 */
#include "data/LXAnnotation.h"

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKTypedDictionaryReads.h"

const DBTable& LXAnnotation::table() {
  using A = LXAnnotation;
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid and later calls reuse it.
  static const DBTable* table = makeDBTable<LXAnnotation>(
      "LXAnnotation",
      {dbColumn("UUID", &A::UUID_),
       dbColumn("worksID", &A::worksID_),
       dbColumn("packageID", &A::packageID_),
       dbColumn("paragraphIDOfStartPoint", &A::paragraphIDOfStartPoint_),
       dbColumn("paragraphOffsetOfStartPoint", &A::paragraphOffsetOfStartPoint_),
       dbColumn("paragraphIDOfEndPoint", &A::paragraphIDOfEndPoint_),
       dbColumn("paragraphOffsetOfEndPoint", &A::paragraphOffsetOfEndPoint_),
       dbColumn("note", &A::note_),
       dbColumn("type", &A::type_),
       dbColumn("privacy", &A::privacy_),
       dbColumn("createTime", &A::createTime_),
       dbColumn("updateTime", &A::updateTime_),
       dbColumn("packageIndex", &A::packageIndex_),
       dbColumn("paragraphIndexOfStartPoint", &A::paragraphIndexOfStartPoint_),
       dbColumn("paragraphIndexOfEndPoint", &A::paragraphIndexOfEndPoint_),
       dbColumn("etag", &A::etag_),
       dbColumn("deleted", &A::deleted_),
       dbColumn("synced", &A::synced_),
       dbColumn("annotationID", &A::annotationID_),
       dbColumn("userID", &A::userID_),
       dbColumn("noteUpdateTime", &A::noteUpdateTime_),
       dbColumn("pendingSocialSharingItems", &A::pendingSocialSharingItems_)});
  return *table;
}

Value LXAnnotation::syncEntity() const {
  // Privacy 1 goes out as P and any other value as X, the letters fromJSON reads back. An
  // annotation whose note has no time of its own sends its update time as note_update_time, so
  // that key is present in every entity.
  Value json = Value::dictionary({
      {"works_id", worksID_},
      {"uuid", UUID_},
      {"package_id", packageID_},
      {"start_paragraph_id", paragraphIDOfStartPoint_},
      {"start_offset", paragraphOffsetOfStartPoint_},
      {"end_paragraph_id", paragraphIDOfEndPoint_},
      {"end_offset", paragraphOffsetOfEndPoint_},
      {"privacy", privacy_ == 1 ? "P" : "X"},
      {"note_update_time", zk_ISO8601Representation(noteUpdateTime_.value_or(updateTime_))},
      {"update_time", zk_ISO8601Representation(updateTime_)},
      {"create_time", zk_ISO8601Representation(createTime_)},
  });
  // Without a note the key is left out altogether instead of being sent as null.
  if (note_) json.set("note", *note_);
  return json;
}

namespace {

// The first character of a text field, or the fallback when it is missing or
// not a text.
char firstCharacter(const Value& json, std::string_view key, char fallback) {
  const Value* text = zk_objectOfClass(json, ZKValueClass::String, key);
  if (!text) return fallback;
  // An empty text gives the null character, not the fallback, and front() is never called on an
  // empty string. So an empty privacy reads as 0, the same as a missing one, while an empty type
  // differs from a missing one.
  return text->string().empty() ? '\0' : text->string().front();
}

}  // namespace

std::optional<LXServerAnnotation> LXServerAnnotation::fromJSON(const Value& json) {
  const Value* uuid = zk_objectOfClass(json, ZKValueClass::String, "uuid");
  // The uuid is the one required field. The results of the scans below aren't checked, so a
  // missing number or date doesn't reject the entity.
  if (!uuid) return std::nullopt;
  LXServerAnnotation out;
  // One letter case for all server UUIDs, so the same annotation matches whichever case the server
  // sent.
  out.UUID = lx_uppercaseUUID(uuid->string());
  const Value& deleted = json["is_deleted"];
  // A missing flag, or one that isn't a number, such as a text, counts as not deleted.
  out.isDeleted = deleted.isNumber() ? deleted.asBool() : false;
  out.type = firstCharacter(json, "type", 'N') == 'N' ? LXAnnotationTypeAnnotation : LXAnnotationTypeUnderline;
  out.privacy = firstCharacter(json, "privacy", 'X') == 'P' ? 1 : 0;
  zk_scanIntegerValue(json, &out.packageID, "package_id");
  zk_scanIntegerValue(json, &out.paragraphIDOfStartPoint, "start_paragraph_id");
  zk_scanIntegerValue(json, &out.paragraphOffsetOfStartPoint, "start_offset");
  zk_scanIntegerValue(json, &out.paragraphIDOfEndPoint, "end_paragraph_id");
  zk_scanIntegerValue(json, &out.paragraphOffsetOfEndPoint, "end_offset");
  if (const Value* note = zk_objectOfClass(json, ZKValueClass::String, "note")) out.note = note->string();
  // The server's numeric id is kept apart from the UUID; syncEntity identifies an annotation by
  // the UUID and doesn't send this number.
  zk_scanUnsignedIntegerValue(json, &out.annotationID, "id");
  zk_scanUnsignedIntegerValue(json, &out.userID, "user_id");
  zk_scanDate(json, &out.createTime, "create_time");
  zk_scanDate(json, &out.updateTime, "update_time");
  zk_scanDate(json, &out.noteUpdateTime, "note_update_time");
  return out;
}
