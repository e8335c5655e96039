/*
 * Keeps this device's position in a works apart from the one received from the server, telling the
 * rows apart by device type. Local moves come in through saveProgressWithPackageID(), which leaves
 * the row unsynced and posts a notification; markProgressSynced() settles it after an upload.
 * Server positions come in through saveProgressWithJSONObject(), which replaces the earlier ones.
 * These three share lock_ and write nothing once isCurrent() is false.
 */
#include "data/LXProgressManager.h"

#include "app/LXAppContext.h"
#include "data/LXSharedStores.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

LXSharedStores<LXProgressManager>& progressManagers() {
  // Allocated and not freed, so the stores still exist while other statics are destroyed at exit.
  static auto* stores = new LXSharedStores<LXProgressManager>();
  return *stores;
}

constexpr uint64_t kThisDevice = 0;

std::string thisDeviceID() { return LXAppContext::sharedContext()->UDID(); }

}  // namespace

Ref<LXProgressManager> LXProgressManager::managerWithWorksID(uint64_t worksID, DBDatabase& database) {
  return progressManagers().storeWithWorksID(worksID, database);
}

void LXProgressManager::flushCachedManagers() { progressManagers().flush(); }

std::vector<uint64_t> LXProgressManager::worksIDWithUnmergedChangesets(DBDatabase& database) {
  std::vector<uint64_t> ids;
  for (const auto& row : database.query("select distinct worksID from LXProgress where synced = ? ", {Value(false)}))
    if (auto found = row.find("worksID"); found != row.end()) ids.push_back(found->second.asUInt64());
  return ids;
}

// Goes by the first letter alone and does not return 0, so a row from the server cannot pass for
// this device's. Empty text is caught first because front() needs at least one character.
uint64_t LXProgressManager::deviceTypeWithServerText(std::string_view text) {
  if (text.empty()) return 4;
  switch (text.front()) {
    case 'a':
    case 'p':
      return 1;
    case 'g':
      return 2;
    case 'w':
      return 3;
    default:
      return 4;
  }
}

LXProgressManager::LXProgressManager(uint64_t worksID, DBDatabase& database)
    : worksID_(worksID), database_(database), generation_(database.generation()) {}

// Compares with the generation noted at construction, so a manager from an earlier generation
// stays out of use even while the database is open.
bool LXProgressManager::isCurrent() const { return database_.isOpen() && database_.generation() == generation_; }

Ref<LXProgress> LXProgressManager::currentProgress() {
  if (!isCurrent()) return nullptr;
  return database_.first<LXProgress>("worksID=? and deviceType=?", {Value(worksID_), Value(kThisDevice)});
}

Ref<LXProgress> LXProgressManager::remoteProgress() {
  if (!isCurrent()) return nullptr;
  return database_.first<LXProgress>("worksID=? and deviceType<>? order by updateTime desc",
                                     {Value(worksID_), Value(kThisDevice)});
}

Ref<LXProgress> LXProgressManager::saveProgressWithPackageID(int64_t packageID, int64_t paragraphID,
                                                              int64_t paragraphOffset) {
  DBResult result;
  Ref<LXProgress> row;
  {
    // Held for this block only: the lock is released before postUpdated(), so observers called
    // from there do not run under it.
    ZKHandoffLockGuard guard(lock_);
    if (!isCurrent()) return nullptr;
    row = currentProgress();
    if (!row) {
      row = LXProgress::progressWithNewID(database_);
      row->setWorksID(worksID_);
      row->setDeviceType(kThisDevice);
      row->setDeviceID(thisDeviceID());
    }
    if (row->packageID() != packageID || row->paragraphID() != paragraphID ||
        row->paragraphOffset() != paragraphOffset) {
      row->setPackageID(packageID);
      row->setParagraphID(paragraphID);
      row->setParagraphOffset(paragraphOffset);
      // The calendar's now, as every mark carries: the app's clock runs ahead of
      // it whenever it is moved on, and another device compares by the calendar.
      row->setUpdateTime(Date::now());
      row->setSynced(false);
    }
    // Saved even when the position is the same; a result of no changes then returns the row
    // without a notification.
    result = database_.save(row);
  }
  if (result == DBResultNoChanges) return row;
  if (result != DBResultSucceeded) return nullptr;
  postUpdated();
  return row;
}

// Copies the position alone: this device's row keeps its own identity and takes a new time if the
// position differs. An unchanged position also returns true.
bool LXProgressManager::updateCurrentProgressWithProgress(const Ref<LXProgress>& progress) {
  if (!progress) return false;
  return saveProgressWithPackageID(progress->packageID(), progress->paragraphID(), progress->paragraphOffset()) !=
         nullptr;
}

Ref<LXProgress> LXProgressManager::saveProgressWithJSONObject(const Value& object) {
  if (!object.isDictionary()) return nullptr;
  const Value* deviceID = zk_objectOfClass(object, ZKValueClass::String, "device_id");
  std::string device = deviceID ? deviceID->string() : std::string();
  // This device's own position coming back must not stand beside the local row as a remote one.
  // Without a local row it is stored, under a non-zero type like other server positions.
  if (device == thisDeviceID() && currentProgress()) return nullptr;

  ZKHandoffLockGuard guard(lock_);
  if (!isCurrent()) return nullptr;
  Ref<LXProgress> row = LXProgress::progressWithNewID(database_);
  row->setWorksID(worksID_);
  int64_t number = 0;
  if (zk_scanIntegerValue(object, &number, "package_id")) row->setPackageID(number);
  if (zk_scanIntegerValue(object, &number, "paragraph_id")) row->setParagraphID(number);
  if (zk_scanIntegerValue(object, &number, "paragraph_offset")) row->setParagraphOffset(number);
  row->setDeviceID(device);
  row->setSynced(true);
  const Value* type = zk_objectOfClass(object, ZKValueClass::String, "device_type");
  row->setDeviceType(deviceTypeWithServerText(type ? type->string() : std::string_view()));
  std::optional<Date> updateTime;
  zk_scanDate(object, &updateTime, "update_time");
  if (updateTime) row->setUpdateTime(*updateTime);
  if (database_.save(row) != DBResultSucceeded) return nullptr;
  // Runs after the save succeeded, so a failed save leaves the earlier remote position in place.
  // The new row is spared by its ID and this device's row by its type.
  database_.executeUpdate("delete from LXProgress where ID<>? and worksID=? and deviceType<>?",
                          {Value(row->ID()), Value(worksID_), Value(kThisDevice)});
  return row;
}

bool LXProgressManager::markProgressSynced(const Ref<LXProgress>& row, Date uploadedUpdateTime) {
  ZKHandoffLockGuard guard(lock_);
  // If the upload carried time 100 and the reader moved on at 105, the times differ and the row
  // stays unsynced for the next upload.
  if (!row || !isCurrent() || row->updateTime() != uploadedUpdateTime) return false;
  row->setSynced(true);
  DBResult result = database_.save(row);
  return result == DBResultSucceeded || result == DBResultNoChanges;
}

void LXProgressManager::postUpdated() {
  NSNotificationCenter::defaultCenter()->postNotification(
      NSNotification::create(LocalProgressUpdatedNotification, selfAs<NSObject>(),
                             Value::dictionary({{LXProgressWorksIDUserInfoKey, worksID_}})));
}
