/*
 * Maps a reading position to its two outside forms, the database row and the upload JSON; the
 * device fields and the synced flag go into the row but not the JSON.
 */
#include "data/LXProgress.h"

#include "foundation/ZKISO8601DateFormatting.h"

const DBTable& LXProgress::table() {
  // Built once, on the first call, and kept for later ones.
  static const DBTable* table = makeDBTable<LXProgress>(
      "LXProgress",
      {dbColumn("ID", &LXProgress::ID_), dbColumn("worksID", &LXProgress::worksID_),
       dbColumn("packageID", &LXProgress::packageID_), dbColumn("paragraphID", &LXProgress::paragraphID_),
       dbColumn("paragraphOffset", &LXProgress::paragraphOffset_), dbColumn("deviceType", &LXProgress::deviceType_),
       dbColumn("deviceID", &LXProgress::deviceID_), dbColumn("updateTime", &LXProgress::updateTime_),
       dbColumn("synced", &LXProgress::synced_)});
  return *table;
}

Value LXProgress::syncEntity() const {
  return Value::dictionary({
      {"paragraph_id", paragraphID_},
      {"paragraph_offset", paragraphOffset_},
      {"package_id", packageID_},
      {"update_time", zk_ISO8601Representation(updateTime_)},
  });
}

Ref<LXProgress> LXProgress::progressWithNewID(DBDatabase& database) {
  // A fresh identifier matches no stored row, so this creates one.
  return database.findOrCreate<LXProgress>(Value(DBDatabase::uniqueIdentifier()));
}
