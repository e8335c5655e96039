/*
 * Builds path strings from two roots fixed at construction and a user id set later. setUserID
 * derives the home and cache paths, and the per-user methods start from these or return nullopt
 * while they are unset. Paths inside a works directory go through inWorks and download paths
 * through inCache, so each layout is written in one place. Nothing here touches the disk, so a
 * returned path need not exist.
 */
#include "app/LXFileRouter.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

Ref<LXFileRouter> LXFileRouter::init() { return std::make_shared<LXFileRouter>(); }

// The roots are taken when the router is made rather than once per process, so
// that a router follows the app home of the run (tests move APP_HOME between
// cases); within one run they never change.
LXFileRouter::LXFileRouter()
    : documentsRoot_(documentsDirectory()),
      cachesRoot_(stringByAppendingPathComponent(cachesDirectory(), NSBundle::mainBundle()->bundleIdentifier())) {}

void LXFileRouter::setUserID(uint64_t userID) {
  // A new router already has id 0, so setUserID(0) on it returns here and the per-user paths stay
  // nullopt.
  if (userID == userID_) return;
  userID_ = userID;
  const std::string users = "users/" + std::to_string(userID);
  homePath_ = stringByAppendingPathComponent(documentsRoot_, users);
  // Home and cache share the "users/<id>" tail under different roots; for id 7 both end in
  // "users/7". They are set together, so one is never present without the other.
  cachePath_ = stringByAppendingPathComponent(cachesRoot_, users);
}

std::string LXFileRouter::sessionRootPath() const { return stringByAppendingPathComponent(documentsRoot_, "sessions"); }

std::string LXFileRouter::sharedCachePath() const { return stringByAppendingPathComponent(cachesRoot_, "shared"); }

std::optional<std::string> LXFileRouter::unsentRowsPath() const {
  // The home path serves only as the sign that a user is set; the result lies outside it.
  if (!homePath_) return std::nullopt;
  return stringByAppendingPathComponent(documentsRoot_, "unsent/" + std::to_string(userID_) + ".sqlite");
}

std::optional<std::string> LXFileRouter::sqlitePath() const {
  if (!homePath_) return std::nullopt;
  return stringByAppendingPathComponent(*homePath_, "db.sqlite");
}

std::optional<std::string> LXFileRouter::rootPathForWorks() const {
  if (!homePath_) return std::nullopt;
  return stringByAppendingPathComponent(*homePath_, "publications");
}

// Works paths are appended text, not joined components: the directory keeps
// its trailing slash, and callers rely on it.
std::optional<std::string> LXFileRouter::inWorks(uint64_t worksID, const std::string& tail) const {
  if (!homePath_) return std::nullopt;
  // For works 12 an empty tail gives "<home>/publications/works_12/" and the tail "3" gives the
  // same text followed by "3". The "publications" part must match rootPathForWorks.
  return *homePath_ + "/publications/works_" + std::to_string(worksID) + "/" + tail;
}

std::optional<std::string> LXFileRouter::inCache(const std::string& tail) const {
  if (!cachePath_) return std::nullopt;
  return *cachePath_ + "/downloading/" + tail;
}

std::optional<std::string> LXFileRouter::pathForWorksID(uint64_t worksID) const { return inWorks(worksID, ""); }

std::optional<std::string> LXFileRouter::manifestPathForWorksID(uint64_t worksID) const {
  return inWorks(worksID, "manifest");
}

std::optional<std::string> LXFileRouter::pendingManifestPathForWorksID(uint64_t worksID) const {
  // Sits beside "manifest" under its own name, so writing it leaves the current manifest alone.
  return inWorks(worksID, "manifest.new");
}

std::optional<std::string> LXFileRouter::contentPathForWorksID(uint64_t worksID, uint64_t chapterID) const {
  // The bare chapter number is the content file. Its version and cache files add a leading dot and
  // a suffix: chapter 3 has "3", ".3.ver" and ".3.cache", which cannot clash with each other or
  // with the manifests.
  return inWorks(worksID, std::to_string(chapterID));
}

std::optional<std::string> LXFileRouter::contentVersionPathForWorksID(uint64_t worksID, uint64_t chapterID) const {
  return inWorks(worksID, "." + std::to_string(chapterID) + ".ver");
}

std::optional<std::string> LXFileRouter::cachePathForWorksID(uint64_t worksID, uint64_t chapterID) const {
  return inWorks(worksID, "." + std::to_string(chapterID) + ".cache");
}

std::optional<std::string> LXFileRouter::contentDownloadPathForWorksID(uint64_t worksID) const {
  return inCache(std::to_string(worksID));
}

std::optional<std::string> LXFileRouter::contentDownloadPathForWorksID(uint64_t worksID, uint64_t chapterID) const {
  // The underscore keeps the ids apart: works 1 chapter 23 is "1_23" and works 12 chapter 3 is
  // "12_3", where plain digits would give "123" for both. It also sets a chapter's file apart from
  // the whole works' package, named by the works id alone.
  return inCache(std::to_string(worksID) + "_" + std::to_string(chapterID));
}

QOR_END_IGNORING_GCC_BUG_105651
