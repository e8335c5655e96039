#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"

// Names every file and directory of one user, and the few all users share. It
// computes paths only; the file manager creates and deletes. Per-user paths are
// nullopt until a user id is set. Read from any thread; the user id is written
// only while no runtime uses the router.
class LXFileRouter : public NSObject {
 public:
  static Ref<LXFileRouter> init();
  LXFileRouter();

  uint64_t userID() const { return userID_; }
  // Replaces the home and cache paths when the id differs; the same id changes nothing.
  void setUserID(uint64_t userID);

  // <documents>/users/<id>
  const std::optional<std::string>& homePath() const { return homePath_; }
  // <caches>/<bundle identifier>/users/<id>
  const std::optional<std::string>& cachePath() const { return cachePath_; }

  // The same for every user.
  std::string sessionRootPath() const;  // <documents>/sessions
  std::string sharedCachePath() const;  // <caches>/<bundle identifier>/shared
  // <documents>/unsent/<id>.sqlite: what a sign-out kept of the user's rows the
  // server had not taken; outside the home, which the sign-out deletes.
  std::optional<std::string> unsentRowsPath() const;

  std::optional<std::string> sqlitePath() const;        // <home>/db.sqlite
  std::optional<std::string> rootPathForWorks() const;  // <home>/publications
  // <home>/publications/works_<works>/, with the trailing slash.
  std::optional<std::string> pathForWorksID(uint64_t worksID) const;
  std::optional<std::string> manifestPathForWorksID(uint64_t worksID) const;
  std::optional<std::string> pendingManifestPathForWorksID(uint64_t worksID) const;
  std::optional<std::string> contentPathForWorksID(uint64_t worksID, uint64_t chapterID) const;
  std::optional<std::string> contentVersionPathForWorksID(uint64_t worksID, uint64_t chapterID) const;
  std::optional<std::string> cachePathForWorksID(uint64_t worksID, uint64_t chapterID) const;
  // <cache>/downloading/<works>: a works' composite package while it downloads.
  std::optional<std::string> contentDownloadPathForWorksID(uint64_t worksID) const;
  // <cache>/downloading/<works>_<chapter>
  std::optional<std::string> contentDownloadPathForWorksID(uint64_t worksID, uint64_t chapterID) const;

 private:
  std::optional<std::string> inWorks(uint64_t worksID, const std::string& tail) const;
  std::optional<std::string> inCache(const std::string& tail) const;

  // The roots of the app home this router was made in.
  std::string documentsRoot_;
  std::string cachesRoot_;

  uint64_t userID_ = 0;
  std::optional<std::string> homePath_;
  std::optional<std::string> cachePath_;
};
