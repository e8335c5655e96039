#pragma once

#include <functional>

#include "platform/dispatch/Ref.h"

class LXAppContext;
class LXDownloadManager;
class LXLocalShelfManager;
class LXSyncManager;

// The signed-in user's services that live above app/: the shelf, the download
// and sync managers and the per-works stores. The data layer registers how they
// are made at start, so that the context holds them without knowing them.
class LXUserRuntime {
 public:
  using Maker = std::function<Ref<LXUserRuntime>(const Ref<LXAppContext>& context)>;

  virtual ~LXUserRuntime() = default;

  // Replaces the maker; none leaves a signed-in context without these services.
  static void registerMaker(Maker maker);
  // Called by the context once the user's database is open; nullptr when no
  // maker is registered.
  static Ref<LXUserRuntime> make(const Ref<LXAppContext>& context);

  virtual const Ref<LXLocalShelfManager>& shelfManager() const = 0;
  virtual const Ref<LXDownloadManager>& downloadManager() const = 0;
  virtual const Ref<LXSyncManager>& syncManager() const = 0;

  // Stops the sync manager's steps, waiting for those under way: they must not
  // outlive the context whose session they use.
  virtual void stopSync() = 0;
  // Starts the stopped sync again, with a round at once.
  virtual void resumeSync() {}
  // Downloads go first, then sync; the per-works stores are dropped and the
  // user's database is closed. Nothing is usable afterwards.
  virtual void tearDown() = 0;
  // Takes every works off the shelf, before the user's directories go.
  virtual void removeEveryShelfItem() = 0;
};
