#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/LXProgress.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/sqlite/DBDatabase.h"

// Posted on the saving thread when this device's position of a works changed,
// the store as object and the works id under "WorksID".
inline constexpr const char* LocalProgressUpdatedNotification = "LocalProgressUpdatedNotification";
inline constexpr const char* LXProgressWorksIDUserInfoKey = "WorksID";

// The reading positions of one works: this device's (device type 0, at most one
// row, made by the first save) and the newest one the server reported for
// another device. One shared store per works while someone holds it. No queue:
// everything runs on the caller's thread; the two saves of a store never
// interleave. A store that outlived the database it was made on (the user's
// runtime was torn down) answers nothing rather than read the next user's file.
class LXProgressManager : public NSObject {
 public:
  // The live store of the works, or a new one.
  static Ref<LXProgressManager> managerWithWorksID(uint64_t worksID, DBDatabase& database = DBDatabase::shared());
  // Forgets every store; stores held elsewhere live on but are no longer handed out.
  static void flushCachedManagers();
  // Works whose positions are not all synced.
  static std::vector<uint64_t> worksIDWithUnmergedChangesets(DBDatabase& database = DBDatabase::shared());
  // The server's "device_type" text by its first letter: a or p 1, g 2, w 3, anything else 4.
  static uint64_t deviceTypeWithServerText(std::string_view text);

  LXProgressManager(uint64_t worksID, DBDatabase& database);

  uint64_t worksID() const { return worksID_; }
  // This device's row, or none.
  Ref<LXProgress> currentProgress();
  // The newest row of another device, or none.
  Ref<LXProgress> remoteProgress();
  // Saves this device's position; the row, or none when the save failed. An
  // unchanged position changes nothing and posts nothing.
  Ref<LXProgress> saveProgressWithPackageID(int64_t packageID, int64_t paragraphID, int64_t paragraphOffset);
  // Adopts another row's position as this device's.
  bool updateCurrentProgressWithProgress(const Ref<LXProgress>& progress);
  // Stores the server's position as the one other device's row, replacing any
  // earlier one whatever the times; none when ignored or the save failed.
  Ref<LXProgress> saveProgressWithJSONObject(const Value& object);
  // Marks this device's row synced after its upload, unless a newer position
  // (another update time) was saved while the upload was under way.
  bool markProgressSynced(const Ref<LXProgress>& row, Date uploadedUpdateTime);

 private:
  // Whether the database is still the one the store was made on.
  bool isCurrent() const;
  void postUpdated();

  const uint64_t worksID_;
  DBDatabase& database_;
  const uint64_t generation_;
  ZKHandoffLock lock_{0};
};
