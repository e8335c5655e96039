/*
 * Maps a bookmark between the database row, the JSON sent up and the JSON read from a server
 * listing. UUIDs go out in lower case and come in as upper case, so both directions must keep
 * their helper for the IDs to match.
 */
#include "data/LXBookmark.h"

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKTypedDictionaryReads.h"

const DBTable& LXBookmark::table() {
  // Built on the first call and not deleted here, so references handed out stay valid.
  static const DBTable* table = makeDBTable<LXBookmark>(
      "LXBookmark",
      {dbColumn("UUID", &LXBookmark::UUID_), dbColumn("worksID", &LXBookmark::worksID_),
       dbColumn("packageID", &LXBookmark::packageID_), dbColumn("paragraphID", &LXBookmark::paragraphID_),
       dbColumn("paragraphOffset", &LXBookmark::paragraphOffset_), dbColumn("updateTime", &LXBookmark::updateTime_),
       dbColumn("packageIndex", &LXBookmark::packageIndex_), dbColumn("paragraphIndex", &LXBookmark::paragraphIndex_),
       dbColumn("etag", &LXBookmark::etag_), dbColumn("deleted", &LXBookmark::deleted_),
       dbColumn("synced", &LXBookmark::synced_)});
  return *table;
}

Value LXBookmark::syncEntity() const {
  return Value::dictionary({
      {"uuid", lx_lowercaseUUID(UUID_)},
      {"works_id", worksID_},
      {"package_id", packageID_},
      {"paragraph_id", paragraphID_},
      {"paragraph_offset", paragraphOffset_},
      {"update_time", zk_ISO8601Representation(updateTime_)},
  });
}

std::optional<LXServerBookmark> LXServerBookmark::fromJSON(const Value& json) {
  const Value* uuid = zk_objectOfClass(json, ZKValueClass::String, "uuid");
  if (!uuid) return std::nullopt;
  LXServerBookmark out;
  out.UUID = lx_uppercaseUUID(uuid->string());
  // The scans' results are not checked: a field left unwritten keeps its default, 0 or nullopt,
  // and the bookmark is still returned.
  zk_scanIntegerValue(json, &out.packageID, "package_id");
  zk_scanIntegerValue(json, &out.paragraphID, "paragraph_id");
  zk_scanIntegerValue(json, &out.paragraphOffset, "paragraph_offset");
  zk_scanDate(json, &out.updateTime, "update_time");
  return out;
}
